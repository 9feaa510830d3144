#include "engine/BassLagSplitter.h"
#include "engine/AudioKernels.h"
#include "engine/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace orukan
{

namespace
{
    // Room kept behind the longest lag in the lag ring.
    constexpr int lagRingMargin = 16;

    // Converts a non-negative size to int, saturating, so absurd rates cannot overflow.
    int ceilToInt (double value, int limit) noexcept
    {
        const double up = std::ceil (value);
        return up < static_cast<double> (limit) ? static_cast<int> (up) : limit;
    }
} // namespace

void BassLagSplitter::prepare (double sampleRate)
{
    const double fs = sampleRate > minDesignRate ? sampleRate : minDesignRate;

    const auto taps = FilterDesign::kaiserLowPass (fs, crossoverHz, transitionWidthHz, stopbandAttenuationDb,
                                                   minFilterLength, maxFilterLength);
    const int n = static_cast<int> (taps.size());
    const int m = (n - 1) / 2;

    coeffs.resize (taps.size());
    std::transform (taps.begin(), taps.end(), coeffs.begin(), [] (double tap) { return static_cast<float> (tap); });

    history.assign (static_cast<size_t> (n - 1 + historyRun), 0.0f);
    historyIndex = n - 1;
    length = n;
    half = m;
    latencySamples = m;

    inputRing.prepare (inputRingLength);

    const int longestLag = ceilToInt (fs * longestLagProduct / lagDivisor, 1 << 29);
    lowRing.prepare (std::max (minLagRingLength, longestLag + lagRingMargin));
    maxLagSamples = static_cast<float> (lowRing.getMask() - 7);
}

void BassLagSplitter::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    historyIndex = length > 0 ? length - 1 : 0;
    inputRing.clear();
    lowRing.clear();
}

void BassLagSplitter::reserveHistory (int n) noexcept
{
    if (historyIndex + n <= static_cast<int> (history.size()))
        return;

    const int kept = length - 1;
    std::copy (history.begin() + (historyIndex - kept), history.begin() + historyIndex, history.begin());
    historyIndex = kept;
}

float BassLagSplitter::lowpassSample (float x) noexcept
{
    reserveHistory (1);
    float* const newest = history.data() + historyIndex;
    *newest = x;
    ++historyIndex;

    // The response is symmetric, so each coefficient multiplies the sum of its two mirrored inputs:
    // M + 1 multiplications instead of N. The terms are added in a fixed order, centre tap first.
    float low;
    AudioKernels::foldedFirBlock (newest, coeffs.data(), half, &low, 1);
    return low;
}

float BassLagSplitter::combine (float low, float lagSamples) const noexcept
{
    const float dry = inputRing.read (latencySamples);

    if (! (lagSamples > lagEpsilon))
        return dry;

    const float lag = std::min (lagSamples, maxLagSamples);
    const float high = dry - low;
    const int whole = static_cast<int> (std::floor (lag));
    const float frac = lag - static_cast<float> (whole);

    if (frac <= lagEpsilon)
        return high + lowRing.read (whole);

    // Cubic Lagrange interpolation on four taps around the lag. Past the first sample the point lies
    // between the middle two taps; within it there is no tap newer than read (0), so the four
    // newest are used.
    const int first = whole >= 1 ? whole - 1 : 0;
    const float t = whole >= 1 ? frac + 1.0f : frac;

    const float y0 = lowRing.read (first);
    const float y1 = lowRing.read (first + 1);
    const float y2 = lowRing.read (first + 2);
    const float y3 = lowRing.read (first + 3);

    const float l0 = -(t - 1.0f) * (t - 2.0f) * (t - 3.0f) / 6.0f;
    const float l1 = t * (t - 2.0f) * (t - 3.0f) / 2.0f;
    const float l2 = -t * (t - 1.0f) * (t - 3.0f) / 2.0f;
    const float l3 = t * (t - 1.0f) * (t - 2.0f) / 6.0f;

    return high + (l0 * y0 + l1 * y1 + l2 * y2 + l3 * y3);
}

float BassLagSplitter::processSample (float x, float lagSamples) noexcept
{
    // The filter and both rings advance on every sample, whatever the lag, so that nothing is
    // stale when the lag moves away from 0.
    inputRing.push (x);
    const float low = lowpassSample (x);
    lowRing.push (low);
    return combine (low, lagSamples);
}

void BassLagSplitter::processBlock (const float* in, const float* lagSamples, float* out, int n) noexcept
{
    for (int start = 0; start < n;)
    {
        const int count = std::min (n - start, historyRun);
        reserveHistory (count);

        // All the low-pass outputs of the run first: they depend on the inputs alone.
        float* const newest = history.data() + historyIndex;
        std::copy (in + start, in + start + count, newest);
        historyIndex += count;

        AudioKernels::foldedFirBlock (newest, coeffs.data(), half, out + start, count);

        // Then the rings and the lag, sample by sample, as processSample interleaves them. The
        // inputs are read back from the history, since out may be the input array.
        for (int t = 0; t < count; ++t)
        {
            inputRing.push (newest[t]);
            const float low = out[start + t];
            lowRing.push (low);
            out[start + t] = combine (low, lagSamples[start + t]);
        }
        start += count;
    }
}

} // namespace orukan
