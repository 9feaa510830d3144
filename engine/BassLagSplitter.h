#pragma once

#include "engine/RingDelay.h"

#include <vector>

namespace orukan
{

/** Splits one channel at 240 Hz and delays the low band against the high band ("Bass Lag").

    The split is a Kaiser-windowed linear-phase FIR low-pass (FilterDesign::kaiserLowPass), so low + (dry - low) rebuilds the
    input exactly when both are aligned: the dry signal is delayed by the filter's group delay M,
    which is also the splitter's latency. The low band then goes through a ring from which it is
    read at a fractional lag with cubic Lagrange interpolation.

    prepare() allocates; lowpassSample() and processSample() only index storage sized there.
*/
class BassLagSplitter
{
public:
    static constexpr double crossoverHz = 240.0;
    static constexpr double transitionWidthHz = 380.0;
    static constexpr double stopbandAttenuationDb = 70.0;
    static constexpr double minDesignRate = 8000.0;
    static constexpr int minFilterLength = 63;
    static constexpr int maxFilterLength = 2049;
    static constexpr int inputRingLength = 4096;
    static constexpr int minLagRingLength = 16384;

    // The engine asks for a lag of distance x bassLag x atmosphere / lagDivisor seconds, with
    // distance up to 150 m, bassLag up to 2 and atmosphere up to 1: at most 300 / 6000 = 0.05 s.
    static constexpr double lagDivisor = 6000.0;
    static constexpr double longestLagProduct = 300.0;

    /** Lags at or below this many samples mean "no lag"; fractions at or below it mean "whole". */
    static constexpr float lagEpsilon = 1.0e-6f;

    /** Designs the low-pass for the rate (raised to 8000 Hz when lower or not a number) and sizes
        and zeroes every buffer. */
    void prepare (double sampleRate);

    /** Zeroes the history and both rings without redesigning the filter. */
    void reset() noexcept;

    /** One step of the low-pass alone: the input's low band, delayed by the group delay M. */
    float lowpassSample (float x) noexcept;

    /** One step of the whole splitter: (input - low band) + low band delayed by lagSamples more,
        the whole delayed by getLatencySamples(). A lag at or below lagEpsilon (or not a number)
        returns the delayed input; a lag beyond the lag ring is cut to getMaxLagSamples(). */
    float processSample (float x, float lagSamples) noexcept;

    /** processSample for n consecutive samples: out[t] = processSample (in[t], lagSamples[t]),
        bit for bit, but the low-pass computes several outputs at once. in and out may be the
        same array. */
    void processBlock (const float* in, const float* lagSamples, float* out, int n) noexcept;

    /** The splitter's delay in samples, M = (N - 1) / 2. */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** The filter length N (odd, 63 .. 2049). */
    int getFilterLength() const noexcept { return length; }

    /** The low-pass taps, normalised to unity gain at DC. */
    const std::vector<float>& getCoefficients() const noexcept { return coeffs; }

    int getLagRingLength() const noexcept { return lowRing.getLength(); }

    /** The largest lag honoured: the lag ring's mask - 7, so the oldest interpolation tap stays
        clear of the slots the next pushes overwrite. */
    float getMaxLagSamples() const noexcept { return maxLagSamples; }

private:
    // Makes room for n more inputs in the linear history.
    void reserveHistory (int n) noexcept;

    // The output of one sample once the input and low band have been pushed into their rings.
    float combine (float low, float lagSamples) const noexcept;

    std::vector<float> coeffs;

    // The input history as one linear run: the N - 1 inputs before historyIndex, then room for
    // historyRun more. When the room is used up, the last N - 1 inputs move back to the start.
    // Every output of the filter, or a block of consecutive outputs, then reads contiguous taps.
    static constexpr int historyRun = 4096;
    std::vector<float> history;
    int historyIndex = 0;
    int length = 0;
    int half = 0;

    RingDelay inputRing;
    RingDelay lowRing;
    float maxLagSamples = 0.0f;

    int latencySamples = 0;
};

} // namespace orukan
