/*
 * Tests RingDelay sizing and its push and read timing, BassLagSplitter's filter design and signal
 * path, and PinkNoise's sequence and spectrum. The splitter checks compare against plain
 * references written here. The bare low-pass is checked against ReferenceLowPass. The full split
 * output is checked as the delayed input minus the low band plus a delayed or
 * Lagrange-interpolated low band. runSplitter gathers those three signals from two splitters
 * prepared alike. Inputs come from seeded noise, so every run sees the same samples.
 */
#include "tests/engine/DspTestSignals.h"

#include "engine/BassLagSplitter.h"
#include "engine/PinkNoise.h"
#include "engine/RingDelay.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <random>

namespace orukan
{
namespace
{

// Uniform in [-1, 1); the same seed always yields the same sequence.
std::vector<float> whiteNoise (size_t count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> out (count);
    for (auto& x : out)
        x = dist (rng);
    return out;
}

//==============================================================================
// RingDelay

TEST (RingDelay, LengthIsTheSmallestPowerOfTwoNotBelowTheRequestAndAtLeastTwo)
{
    // A request is rounded up to a power of two with a floor of 2: -5, 0 and 1 give 2, 1000 gives
    // 1024, and 16385 gives 32768. The mask is always length - 1.
    const struct
    {
        int request, length;
    } cases[] = { { -5, 2 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 4 }, { 1000, 1024 }, { 16384, 16384 }, { 16385, 32768 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        RingDelay ring;
        ring.prepare (c.request);
        EXPECT_EQ (ring.getLength(), c.length);
        EXPECT_EQ (ring.getMask(), c.length - 1);
    }
}

TEST (RingDelay, PushThenReadDelaysByExactlyTheDelayAndReadsZeroBeforeThat)
{
    RingDelay ring;
    ring.prepare (16);

    // Stale contents must not survive a clear.
    for (int n = 0; n < 40; ++n)
        ring.push (123.0f);
    // After 40 pushes of 123 into a 16-entry ring, every slot holds 123, so any read before a
    // delay has filled would show 123 if clear left it there.
    ring.clear();

    for (const int delay : { 0, 1, 5, 15 })
    {
        SCOPED_TRACE (delay);
        // Each delay starts from a copy of the cleared ring, so no delay sees pushes made for
        // another.
        RingDelay r = ring;

        for (int n = 0; n < 60; ++n)
        {
            r.push (static_cast<float> (n + 1));
            // read(delay) right after a push gives the value pushed delay pushes earlier, and 0
            // means the latest. With delay 5 at n = 7 it reads 3, the value pushed at n = 2.
            const float expected = n >= delay ? static_cast<float> (n + 1 - delay) : 0.0f;
            ASSERT_EQ (r.read (delay), expected) << "after push " << n;
        }
    }
}

TEST (RingDelay, DelaysOfTheLengthOrMoreWrap)
{
    RingDelay ring;
    ring.prepare (8);

    for (int n = 0; n < 20; ++n)
        ring.push (static_cast<float> (n));

    // With length 8 the delay is masked, so 8 reads the same slot as 0 and 11 the same as 3.
    EXPECT_EQ (ring.read (8), ring.read (0));
    EXPECT_EQ (ring.read (11), ring.read (3));
}

//==============================================================================
// BassLagSplitter: design

TEST (BassLagSplitter, FilterLengthFollowsTheRateOddAndWithin63To2049)
{
    const struct
    {
        double rate;
        int length;
    } cases[] = {
        { 8000.0, 93 },   { 44100.0, 503 },  { 48000.0, 547 },   { 96000.0, 1093 }, { 180000.0, 2047 },
        { 180040.0, 2049 }, { 192000.0, 2049 }, { 1.0e7, 2049 },
        // Rates at or below 8000 Hz, or not a number, design for 8000 Hz.
        { 4000.0, 93 },   { 0.0, 93 },        { -48000.0, 93 },   { std::numeric_limits<double>::quiet_NaN(), 93 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        BassLagSplitter splitter;
        splitter.prepare (c.rate);
        EXPECT_EQ (splitter.getFilterLength(), c.length);
        // Latency is half of one less than the odd length: 547 taps at 48 kHz give 273 samples.
        EXPECT_EQ (splitter.getLatencySamples(), (c.length - 1) / 2);
        EXPECT_EQ (splitter.getCoefficients().size(), static_cast<size_t> (c.length));
    }
}

TEST (BassLagSplitter, LagRingHolds16384EntriesUpTo327360HzThenGrows)
{
    const struct
    {
        double rate;
        int entries;
    } cases[] = { { 8000.0, 16384 }, { 48000.0, 16384 }, { 192000.0, 16384 }, { 327360.0, 16384 }, { 327400.0, 32768 }, { 384000.0, 32768 }, { 768000.0, 65536 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        BassLagSplitter splitter;
        splitter.prepare (c.rate);
        // The ring is 16384 entries up to 327360 Hz and grows past that. The usable lag is the
        // length minus 8, so 16376 samples at 48 kHz.
        EXPECT_EQ (splitter.getLagRingLength(), c.entries);
        EXPECT_EQ (splitter.getMaxLagSamples(), static_cast<float> (c.entries - 8));

        // The engine's longest lag, 0.05 s, is never cut.
        EXPECT_GE (splitter.getMaxLagSamples(), 0.05 * c.rate);
    }
}

TEST (BassLagSplitter, TapsAt48kAreSymmetricWithUnityDcGainAndTheExpectedCentreAndEnds)
{
    BassLagSplitter splitter;
    splitter.prepare (48000.0);
    const auto& taps = splitter.getCoefficients();
    const int n = splitter.getFilterLength();

    // Index 273 is the centre tap at 48 kHz, equal to the latency.
    EXPECT_NEAR (taps[273], 0.0100026, 5.0e-8);
    EXPECT_NEAR (taps.front(), 6.506e-6, 5.0e-10);
    EXPECT_NEAR (taps.back(), 6.506e-6, 5.0e-10);

    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Exact equality, not a tolerance, since the folded filter multiplies each mirrored pair
        // by one shared tap.
        EXPECT_EQ (taps[static_cast<size_t> (i)], taps[static_cast<size_t> (n - 1 - i)]) << i;
        sum += taps[static_cast<size_t> (i)];
    }
    // Taps summing to 1 mean unity gain at DC.
    EXPECT_NEAR (sum, 1.0, 1.0e-6);
}

TEST (BassLagSplitter, LowPassResponseAt48k)
{
    BassLagSplitter splitter;
    splitter.prepare (48000.0);
    const auto& taps = splitter.getCoefficients();

    EXPECT_NEAR (test::firResponseDb (taps, 0.0, 48000.0), 0.0, 1.0e-5);
    EXPECT_NEAR (test::firResponseDb (taps, 200.0, 48000.0), -3.0, 0.1);
    EXPECT_NEAR (test::firResponseDb (taps, 240.0, 48000.0), -6.0, 0.05);
    EXPECT_LT (test::firResponseDb (taps, 400.0, 48000.0), -42.0);

    double worstStopband = -1000.0;
    // The stopband is scanned in 5 Hz steps from 500 Hz to Nyquist, keeping the loudest point.
    for (double f = 500.0; f <= 24000.0; f += 5.0)
        worstStopband = std::max (worstStopband, test::firResponseDb (taps, f, 48000.0));
    EXPECT_LE (worstStopband, -74.9);

    // The running filter has the response its taps promise.
    for (const double f : { 60.0, 200.0, 240.0, 300.0 })
    {
        SCOPED_TRACE (f);
        // Resetting before each tone keeps the previous tone's history out of this measurement.
        splitter.reset();
        const double measured = test::measureGainDb ([&] (float x) { return splitter.lowpassSample (x); }, f, 48000.0, 4 * splitter.getFilterLength());
        EXPECT_NEAR (measured, test::firResponseDb (taps, f, 48000.0), 0.01);
    }
}

//==============================================================================
// BassLagSplitter: signal

// The low-pass written out plainly: a remainder per tap, the terms added in the same order as the
// folded filter (centre tap first, then each mirrored pair).
class ReferenceLowPass
{
public:
    explicit ReferenceLowPass (const std::vector<float>& taps) : coeffs (taps), history (taps.size(), 0.0f) {}

    float process (float x)
    {
        const int n = static_cast<int> (coeffs.size());
        const int m = (n - 1) / 2;
        // Looks samplesBack samples behind the newest write. Adding n before the second modulo
        // keeps the index non-negative, since % can return a negative value: with n = 547, index 0
        // and 273 back, the slot is 274.
        const auto back = [&] (int samplesBack) { return history[static_cast<size_t> (((index - samplesBack) % n + n) % n)]; };

        history[static_cast<size_t> (index)] = x;
        // The sum starts with the centre tap and then adds each mirrored pair. Float addition
        // depends on order, so only this order can match the folded filter bit for bit.
        float acc = coeffs[static_cast<size_t> (m)] * back (m);
        for (int i = 0; i < m; ++i)
            acc = acc + (back (i) + back (n - 1 - i)) * coeffs[static_cast<size_t> (i)];
        index = (index + 1) % n;
        return acc;
    }

private:
    std::vector<float> coeffs;
    std::vector<float> history;
    int index = 0;
};

TEST (BassLagSplitter, FoldedLowPassMatchesThePlainFilterBitForBit)
{
    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        BassLagSplitter splitter;
        splitter.prepare (rate);
        ReferenceLowPass reference (splitter.getCoefficients());

        // Several wraps of the history, from an odd offset.
        const auto input = whiteNoise (static_cast<size_t> (3 * splitter.getFilterLength() + 17), 7u);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (splitter.lowpassSample (input[i]), reference.process (input[i])) << "sample " << i;
    }
}

TEST (BassLagSplitter, WithoutLagTheOutputIsTheInputDelayedByTheLatency)
{
    BassLagSplitter splitter;
    splitter.prepare (48000.0);
    const int latency = splitter.getLatencySamples();
    ASSERT_EQ (latency, 273);

    const auto input = whiteNoise (3000, 11u);
    // Zero, a tiny lag, a negative lag and NaN are cycled per sample, and each must act as no lag
    // at all.
    const float noLags[] = { 0.0f, 1.0e-6f, -3.0f, std::numeric_limits<float>::quiet_NaN() };

    for (size_t i = 0; i < input.size(); ++i)
    {
        const float expected = i >= static_cast<size_t> (latency) ? input[i - static_cast<size_t> (latency)] : 0.0f;
        // With no lag, the split and rejoined bands must give back the input delayed by exactly
        // 273 samples, with zeros before that.
        ASSERT_EQ (splitter.processSample (input[i], noLags[i % 4]), expected) << "sample " << i;
    }
}

// Runs a splitter and a bare low-pass twin side by side, so each output can be checked against
// (dry - low) + the low band as the test reconstructs it.
struct SplitterRun
{
    // dry is the input delayed by the latency, low is the twin's low-pass output, and out is the
    // splitter's result for the same input.
    std::vector<float> dry, low, out;
};

SplitterRun runSplitter (double rate, float lag, const std::vector<float>& input)
{
    BassLagSplitter splitter, twin;
    splitter.prepare (rate);
    twin.prepare (rate);
    const size_t latency = static_cast<size_t> (splitter.getLatencySamples());

    SplitterRun run;
    for (size_t i = 0; i < input.size(); ++i)
    {
        // Zeros fill the first latency samples, matching the splitter's silent start.
        run.dry.push_back (i >= latency ? input[i - latency] : 0.0f);
        run.low.push_back (twin.lowpassSample (input[i]));
        run.out.push_back (splitter.processSample (input[i], lag));
    }
    return run;
}

TEST (BassLagSplitter, WholeSampleLagDelaysTheLowBandExactly)
{
    BassLagSplitter probe;
    probe.prepare (48000.0);
    const float maxLag = probe.getMaxLagSamples();
    // 16384 ring entries less 8.
    ASSERT_EQ (maxLag, 16376.0f);

    const struct
    {
        float lag;
        int expectedDelay;
    } cases[] = { { 1.0f, 1 }, { 7.0f, 7 }, { 1000.0f, 1000 }, { 1.0000005f, 1 }, { 2400.0f, 2400 }, { maxLag, 16376 },
                  // Longer lags are cut to the last safe one.
                  { 1.0e9f, 16376 }, { std::numeric_limits<float>::infinity(), 16376 } };

    const auto input = whiteNoise (20000, 3u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lag);
        const auto run = runSplitter (48000.0, c.lag, input);

        for (size_t i = 0; i < input.size(); ++i)
        {
            const size_t d = static_cast<size_t> (c.expectedDelay);
            const float lagged = i >= d ? run.low[i - d] : 0.0f;
            // The expected value is built with the same operations in the same order, so exact
            // equality holds.
            ASSERT_EQ (run.out[i], (run.dry[i] - run.low[i]) + lagged) << "sample " << i;
        }
    }
}

// Lagrange interpolation through four taps at whole delays, written from its definition.
double lagrangeAt (const std::array<double, 4>& nodes, const std::array<double, 4>& values, double at)
{
    double sum = 0.0;
    for (size_t j = 0; j < 4; ++j)
    {
        double weight = 1.0;
        // Each node's weight is the product over the other three nodes of (at - node m) / (node j
        // - node m).
        for (size_t m = 0; m < 4; ++m)
            if (m != j)
                weight *= (at - nodes[m]) / (nodes[j] - nodes[m]);
        sum += weight * values[j];
    }
    return sum;
}

TEST (BassLagSplitter, FractionalLagInterpolatesTheLowBandWithCubicLagrange)
{
    const float lags[] = { 0.25f, 0.5f, 0.999f, 1.5f, 2.5f, 3.3f, 100.7f, 16375.5f };
    const auto input = whiteNoise (20000, 5u);

    for (const float lag : lags)
    {
        SCOPED_TRACE (lag);
        const auto run = runSplitter (48000.0, lag, input);

        // Taps straddle the point; below one sample there is nothing newer than the latest sample.
        const int whole = static_cast<int> (std::floor (lag));
        // Nodes start one sample before the floor of the lag: 3.3 uses delays 2 to 5. Below 1, as
        // at 0.5, they start at delay 0 and use 0 to 3.
        const int first = std::max (whole - 1, 0);

        // Starting at first + 3 ensures all four taps index existing low-band samples.
        for (size_t i = static_cast<size_t> (first + 3); i < input.size(); ++i)
        {
            std::array<double, 4> nodes {}, values {};
            for (size_t t = 0; t < 4; ++t)
            {
                nodes[t] = static_cast<double> (first) + static_cast<double> (t);
                values[t] = run.low[i - static_cast<size_t> (first) - t];
            }

            const double expected = (run.dry[i] - run.low[i]) + lagrangeAt (nodes, values, lag);
            // The reference is computed in double and the splitter in float, hence the small
            // absolute tolerance.
            ASSERT_NEAR (run.out[i], expected, 2.0e-6) << "sample " << i;
        }
    }
}

TEST (BassLagSplitter, ConstantInputKeepsItsLevelAtAnyLag)
{
    for (const float lag : { 0.5f, 2.5f, 10.25f, 2400.0f })
    {
        SCOPED_TRACE (lag);
        BassLagSplitter splitter;
        splitter.prepare (48000.0);
        // Once the filter, the whole part of the lag and the four interpolation taps all see only
        // constant input, output should be settled. At lag 10.25 that is 547 + 10 + 4 = 561
        // samples.
        const int filled = splitter.getFilterLength() + static_cast<int> (lag) + 4;

        float out = 0.0f;
        for (int n = 0; n < filled + 100; ++n)
        {
            out = splitter.processSample (0.5f, lag);
            if (n >= filled)
            {
                // With unity DC gain the high band is zero and the delayed low band is 0.5, so the
                // output stays at 0.5 whatever the lag.
                ASSERT_NEAR (out, 0.5f, 2.0e-6f) << "sample " << n;
            }
        }
    }
}

TEST (BassLagSplitter, ResetSilencesWithoutRedesign)
{
    BassLagSplitter used, fresh;
    used.prepare (44100.0);
    fresh.prepare (44100.0);

    for (const float x : whiteNoise (5000, 9u))
        used.processSample (x, 33.3f);
    used.reset();

    // reset keeps the designed taps; only the running state is cleared.
    EXPECT_EQ (used.getCoefficients(), fresh.getCoefficients());
    for (const float x : whiteNoise (3000, 10u))
        ASSERT_EQ (used.processSample (x, 33.3f), fresh.processSample (x, 33.3f));
}

//==============================================================================
// PinkNoise

TEST (PinkNoise, SeedOneGivesTheKnownSequence)
{
    const uint32_t states[] = { 1015568748u, 1586005467u, 2165703038u, 3027450565u };
    const float outputs[] = { -0.86821f, -0.94198f, -0.58673f, 0.21216f };

    PinkNoise noise;
    noise.setSeed (1);

    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const float out = noise.nextSample();
        // Both the state after each step and the output are pinned; outputs to 1e-5.
        EXPECT_EQ (noise.getState(), states[i]);
        EXPECT_NEAR (out, outputs[i], 1.0e-5f);
    }
}

TEST (PinkNoise, FirstSampleIsTheFirstWhiteValueThroughTheFilterGain)
{
    // On the first step every filter state is zero, so the output is the white value times the sum
    // of the input gains: this pins the white mapping of the top 24 state bits.
    PinkNoise noise;
    noise.setSeed (1);
    // The seven input gains summed, one of them negative.
    const double inputGainSum = 0.0555179 + 0.0750759 + 0.153852 + 0.3104856 + 0.5329522 - 0.016898 + 0.5362;
    EXPECT_NEAR (noise.nextSample() / inputGainSum, -0.527089, 1.0e-6);
}

TEST (PinkNoise, SequenceDependsOnlyOnTheSeedAndZeroActsAsOne)
{
    const auto take = [] (PinkNoise& noise, int count)
    {
        std::vector<float> out;
        for (int i = 0; i < count; ++i)
            out.push_back (noise.nextSample());
        return out;
    };

    PinkNoise seededOne, seededZero, defaulted, reseeded;
    seededOne.setSeed (1);
    seededZero.setSeed (0);
    // A zero seed is stored as state 1, which is why it repeats seed 1's sequence.
    EXPECT_EQ (seededZero.getState(), 1u);

    // Drawing 1000 samples and then reseeding must restart the sequence completely.
    reseeded.setSeed (0x4F52554Bu);
    take (reseeded, 1000);
    reseeded.setSeed (1);

    const auto reference = take (seededOne, 1000);
    EXPECT_EQ (take (seededZero, 1000), reference);
    // A default-constructed generator matches seed 1.
    EXPECT_EQ (take (defaulted, 1000), reference);
    EXPECT_EQ (take (reseeded, 1000), reference);

    PinkNoise other;
    other.setSeed (0x414E3931u);
    // A different seed must give a different sequence.
    EXPECT_NE (take (other, 1000), reference);
}

TEST (PinkNoise, SpectrumFallsThreeDecibelsPerOctave)
{
    // Pink noise has a power density c / f. Average many windowed FFT frames, estimate c in each
    // octave from 62.5 Hz to 16 kHz at 48 kHz, and require the same c in all of them.
    constexpr int order = 12;
    // 4096-point frames at 48 kHz give bins about 11.72 Hz apart.
    constexpr int size = 1 << order;
    constexpr int frames = 600;
    constexpr double rate = 48000.0;

    juce::dsp::FFT fft (order);
    // The frequency-only transform works in place on a buffer of twice the size.
    std::vector<float> frame (2 * size);
    std::vector<double> power (size / 2 + 1, 0.0);

    PinkNoise noise;
    noise.setSeed (0x4F52554Bu);
    for (int i = 0; i < 10000; ++i)
        noise.nextSample(); // past the filter's start-up

    for (int f = 0; f < frames; ++f)
    {
        // The whole buffer is zeroed each frame, because the previous transform left data across
        // all of it.
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int n = 0; n < size; ++n)
            frame[static_cast<size_t> (n)] = noise.nextSample() * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * test::pi * n / size));

        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 0; k <= size / 2; ++k)
            power[static_cast<size_t> (k)] += static_cast<double> (frame[static_cast<size_t> (k)]) * frame[static_cast<size_t> (k)];
    }

    std::vector<double> octaveDb;
    // Eight octaves, from 62.5 to 125 Hz up to 8 to 16 kHz. The lowest holds only bins 6 to 10.
    for (double low = 62.5; low < 16000.0; low *= 2.0)
    {
        double sum = 0.0, pinkSum = 0.0;
        for (int k = 1; k <= size / 2; ++k)
        {
            const double f = k * rate / size;
            if (f >= low && f < 2.0 * low)
            {
                sum += power[static_cast<size_t> (k)];
                // Summing 1/f over the same bins turns each octave's power into an estimate of c
                // that does not depend on how many bins it holds.
                pinkSum += 1.0 / f;
            }
        }
        octaveDb.push_back (10.0 * std::log10 (sum / pinkSum));
    }

    for (size_t i = 1; i < octaveDb.size(); ++i)
    {
        SCOPED_TRACE (62.5 * std::pow (2.0, static_cast<double> (i)));
        // Every octave's estimate of c must be within 0.5 dB of the lowest octave's.
        EXPECT_NEAR (octaveDb[i], octaveDb[0], 0.5);
    }
}

} // namespace
} // namespace orukan
