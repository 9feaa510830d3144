/*
 * Checks how PropagationEngine settles its configuration and schedules its work, driving engines
 * built by the shared helpers and reading back their getters or processed buffers. The preparation
 * tests compare the clamped rate, block size and channel count, and the measured latencies,
 * against values worked out independently. The chunking, channel and invalid-call tests feed
 * identical noise through differently shaped calls and require identical or untouched output. The
 * refit tests step the engine one sample at a time, so that a samples-since-fit reading of zero
 * marks the exact sample counter at which the absorption equaliser was fitted.
 */
#include "tests/engine/EngineTestHelpers.h"

#include "engine/BassLagSplitter.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace orukan
{
namespace
{

using test::earthReference;
using test::noiseSignal;
using test::everythingOn;
using test::preparedEngine;
using test::runBlocks;

/** Steps a copy of a ramp towards a new target and counts the samples it takes. */
int rampLength (juce::SmoothedValue<float> ramp, float newTarget)
{
    // The ramp arrives by value, so the engine's own smoother is never advanced; setting a new
    // target starts the count from the current value.
    ramp.setTargetValue (newTarget);
    int steps = 0;
    // The one-million cap ends the loop even if a ramp never settles; a target equal to the
    // current value gives 0 steps.
    while (ramp.isSmoothing() && steps < 1000000)
    {
        ramp.getNextValue();
        ++steps;
    }
    // For a linear ramp the count is its length in samples: 50 ms at 48 kHz gives 2400, as the
    // tone column below expects.
    return steps;
}

//==============================================================================
// Preparation

TEST (PropagationEngine, PrepareRaisesRateAndBlockAndMeasuresTheLatencyOfBothDelays)
{
    // The rows show the block raised to at least 8192 (512 becomes 8192, 10000 stays), channels
    // held to 1 or 2 (6 becomes 2, 0 becomes 1), and the rate forced to 8000 when below 8 kHz or
    // not finite.
    const struct
    {
        double requestedRate, rate;
        int requestedBlock, block, requestedChannels, channels;
    } cases[] = {
        { 44100.0, 44100.0, 512, 8192, 2, 2 },
        { 48000.0, 48000.0, 8192, 8192, 1, 1 },
        { 96000.0, 96000.0, 10000, 10000, 6, 2 },
        { 0.0, 8000.0, 64, 8192, 0, 1 },
        { std::numeric_limits<double>::quiet_NaN(), 8000.0, 1, 8192, 2, 2 },
        // Below 8 kHz, and rates that are no rate at all, run at 8 kHz; an infinite one too.
        { 4000.0, 8000.0, 7, 8192, 2, 2 },
        { -48000.0, 8000.0, 64, 8192, 2, 2 },
        { std::numeric_limits<double>::infinity(), 8000.0, 64, 8192, 2, 2 },
        { -std::numeric_limits<double>::infinity(), 8000.0, 64, 8192, 2, 2 },
        // Above 384 kHz the rate is taken as it is.
        { 384000.0, 384000.0, 20000, 20000, 2, 2 },
        { 768000.0, 768000.0, 4096, 8192, 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requestedRate);
        // The engine's expectations are checked against c.rate, the rate it actually runs at, not
        // the requested one.
        auto engine = preparedEngine (c.requestedRate, earthReference(), c.requestedChannels, c.requestedBlock);
        EXPECT_EQ (engine.getSampleRate(), c.rate);
        EXPECT_EQ (engine.getMaxBlockSize(), c.block);
        EXPECT_EQ (engine.getNumChannels(), c.channels);

        // The oversampler's latency is measured by impulse; for this integer-latency design the
        // peak arrives where the oversampler says it does.
        juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
        // Prepared with 8192, the engine's minimum block, so both oversamplers are set up alike.
        reference.initProcessing (8192);
        // A tolerance of one sample allows for the engine rounding its impulse-measured peak
        // position.
        EXPECT_NEAR (engine.getOversamplerLatency(), reference.getLatencyInSamples(), 1.0);
        EXPECT_GT (engine.getOversamplerLatency(), 0);

        BassLagSplitter splitter;
        splitter.prepare (c.rate);
        // The total latency is the oversampler's plus the bass splitter's, with the splitter
        // prepared at the rate the engine runs at.
        EXPECT_EQ (engine.getLatencySamples(), engine.getOversamplerLatency() + splitter.getLatencySamples());
        // Every row's latency fits the smallest delay line, so all of them get 16384.
        EXPECT_EQ (engine.getDelayLineLength(), 16384);
    }
}

TEST (PropagationEngine, OversamplerLatencyIsTheSameAtEveryRate)
{
    // The oversampler's latency is counted in base-rate samples of a fixed filter design, so it
    // does not scale with the rate.
    const int at48k = preparedEngine (48000.0, earthReference()).getOversamplerLatency();
    for (const double rate : { 8000.0, 44100.0, 96000.0, 192000.0 })
        EXPECT_EQ (preparedEngine (rate, earthReference()).getOversamplerLatency(), at48k) << rate;
}

TEST (PropagationEngine, DelayLinesAreThePowerOfTwoAboveLatencyPlusHeadroom)
{
    const struct
    {
        int latency, length;
    } cases[] = { { 0, 16384 }, { 300, 16384 }, { 16320, 16384 }, { 16321, 32768 }, { 20000, 32768 } };

    for (const auto& c : cases)
    {
        RingDelay ring;
        // The rows place the step where latency plus 64 exceeds 16384: 16320 still fits, 16321
        // doubles to 32768, and 0 still gets the 16384 minimum.
        ring.prepare (PropagationEngine::delayLineRequest (c.latency));
        EXPECT_EQ (ring.getLength(), c.length) << c.latency;
    }
}

TEST (PropagationEngine, RampsStartSettledAtTheSnapshotWithTheirFixedLengths)
{
    const struct
    {
        double rate;
        int tone, mix, bypass, band;
    } cases[] = { { 44100.0, 2205, 882, 661, 1323 }, { 48000.0, 2400, 960, 720, 1440 } };

    // The order of values matches the engine's parameter indices 0 to 7, which the expected
    // lengths below follow.
    const auto snapshot = everythingOn (37.0f);
    const float values[] = { snapshot.distance, snapshot.atmosphere, snapshot.dust, snapshot.bassLag,
                             snapshot.helmet, snapshot.dryWet, snapshot.outputGain, snapshot.bypass };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto engine = preparedEngine (c.rate, snapshot);
        // The first five parameters take the tone ramp (50 ms), dry/wet and output gain the mix
        // ramp (20 ms), and bypass its own (15 ms): 2400, 960 and 720 samples at 48 kHz.
        const int expected[] = { c.tone, c.tone, c.tone, c.tone, c.tone, c.mix, c.mix, c.bypass };

        for (int i = 0; i < PropagationEngine::numParameters; ++i)
        {
            const auto& ramp = engine.getParameterSmoother (i);
            // Preparation jumps every ramp straight to the snapshot, so nothing glides from a
            // default on the first block.
            EXPECT_FALSE (ramp.isSmoothing()) << i;
            EXPECT_EQ (ramp.getCurrentValue(), values[i]) << i;
            // Offsetting the target by 0.5 forces a ramp, whose length is then counted.
            EXPECT_EQ (rampLength (ramp, values[i] + 0.5f), expected[i]) << i;
        }

        for (int band = 0; band < PropagationEngine::numBands; ++band)
        {
            const auto& ramp = engine.getBandGainSmoother (band);
            EXPECT_FALSE (ramp.isSmoothing());
            EXPECT_EQ (ramp.getCurrentValue(), engine.getBandGain (band));
            // The band gains use a 30 ms ramp: 1440 samples at 48 kHz and 1323 at 44.1 kHz.
            EXPECT_EQ (rampLength (ramp, ramp.getCurrentValue() + 1.0f), c.band);
        }

        EXPECT_EQ (engine.getLastFitDistance(), snapshot.distance);
        EXPECT_EQ (engine.getLastFitAtmosphere(), snapshot.atmosphere);
        // With every stage engaged, the fitted equaliser is not flat.
        EXPECT_FALSE (engine.isEqFlat());
    }
}

//==============================================================================
// Chunking and channels

TEST (PropagationEngine, OutputDoesNotDependOnHowTheHostCutsTheBlocks)
{
    // 20000 samples in one call run as chunks of 8192, 8192 and 3616; the result must be the one of
    // any other cut, down to single samples, since every stage streams.
    constexpr int total = 20000;
    const auto input = noiseSignal (total, 7);

    auto runWith = [&] (const std::vector<int>& cuts)
    {
        auto engine = preparedEngine (48000.0, everythingOn());
        // The right channel is a scaled and inverted copy of the left, so a mix-up of channels
        // would show.
        std::vector<std::vector<float>> ch { input, input };
        for (auto& x : ch[1])
            x *= -0.5f;

        size_t start = 0, k = 0;
        while (start < static_cast<size_t> (total))
        {
            // The cut patterns repeat in turn, and the last piece is trimmed to what remains.
            const int len = std::min (cuts[k++ % cuts.size()], total - static_cast<int> (start));
            float* p[] = { ch[0].data() + start, ch[1].data() + start };
            engine.process (p, 2, len);
            start += static_cast<size_t> (len);
        }
        // However the input is cut, the sample counter ends at the number of samples processed.
        EXPECT_EQ (engine.getSampleCounter(), total);
        return ch;
    };

    const auto whole = runWith ({ total });
    // Single-sample cuts, odd sizes, and 8191 followed by 2 all straddle the engine's internal
    // 8192-sample chunk boundaries.
    for (const auto& cuts : std::vector<std::vector<int>> { { 1 }, { 13, 1, 700 }, { 4096 }, { 8191, 2 } })
    {
        SCOPED_TRACE (cuts.front());
        const auto cut = runWith (cuts);
        for (size_t c = 0; c < 2; ++c)
            for (size_t n = 0; n < static_cast<size_t> (total); ++n)
                ASSERT_EQ (cut[c][n], whole[c][n]) << "channel " << c << " sample " << n;
    }
}

TEST (PropagationEngine, MonoIsChannelZeroOfStereoAndExtraChannelsAreUntouched)
{
    constexpr int total = 6000;
    const auto left = noiseSignal (total, 1);
    const auto right = noiseSignal (total, 2);

    auto stereo = preparedEngine (48000.0, everythingOn());
    std::vector<std::vector<float>> st { left, right };
    runBlocks (stereo, st, 512);

    auto mono = preparedEngine (48000.0, everythingOn(), 1);
    std::vector<std::vector<float>> mo { left };
    runBlocks (mono, mo, 512);
    // Channel 0 is processed independently of channel 1, so mono output equals the left channel of
    // stereo.
    EXPECT_EQ (mo[0], st[0]);

    auto five = preparedEngine (48000.0, everythingOn());
    std::vector<std::vector<float>> fv { left, right, left, right, left };
    // The engine is limited to two channels, so channels 2 to 4 must come back exactly as they
    // went in.
    runBlocks (five, fv, 512);
    EXPECT_EQ (fv[0], st[0]);
    EXPECT_EQ (fv[1], st[1]);
    EXPECT_EQ (fv[2], left);
    EXPECT_EQ (fv[3], right);
    EXPECT_EQ (fv[4], left);
}

TEST (PropagationEngine, InvalidCallsAndReleasedEngineLeaveAudioUntouched)
{
    const auto input = noiseSignal (1000, 3);
    auto engine = preparedEngine (48000.0, everythingOn());

    std::vector<float> a = input;
    float* p[] = { a.data() };
    // Zero channels, a null channel array and zero samples each return without writing any audio.
    engine.process (p, 0, 1000);
    engine.process (nullptr, 1, 1000);
    engine.process (p, 1, 0);
    EXPECT_EQ (a, input);

    engine.release();
    // Releasing the engine drops the maximum block size to 0, and processing then does nothing.
    EXPECT_EQ (engine.getMaxBlockSize(), 0);
    engine.process (p, 1, 1000);
    EXPECT_EQ (a, input);

    PropagationEngine neverPrepared;
    neverPrepared.process (p, 1, 1000);
    EXPECT_EQ (a, input);

    // Preparing again restores processing.
    engine.prepare (48000.0, 512, 1, everythingOn());
    // Preparing again brings processing back, so the buffer now changes.
    engine.process (p, 1, 1000);
    EXPECT_NE (a, input);
}

TEST (PropagationEngine, ResetRestartsNoiseGustsAndStateSoOutputRepeats)
{
    const auto input = noiseSignal (12000, 4);
    auto engine = preparedEngine (48000.0, everythingOn());

    std::vector<std::vector<float>> first { input, input };
    runBlocks (engine, first, 512);
    // The noise generator's state advances while audio runs, so matching it after the reset proves
    // the reset really happened.
    EXPECT_NE (engine.getNoise (0).getState(), DustNoise::noiseSeeds[0]);

    // Reset clears the sample counter and puts each noise generator back at its fixed seed.
    engine.reset();
    EXPECT_EQ (engine.getSampleCounter(), 0);
    EXPECT_EQ (engine.getNoise (0).getState(), 0x4F52554Bu);
    EXPECT_EQ (engine.getNoise (1).getState(), 0x414E3931u);

    std::vector<std::vector<float>> second { input, input };
    // A different block size after the reset still reproduces the first run exactly, because every
    // stateful part restarts.
    runBlocks (engine, second, 333);
    EXPECT_EQ (first, second);
}

//==============================================================================
// Refit of the absorption equaliser

TEST (PropagationEngine, RefitFiresOnlyWhenDistanceOrAtmosphereMoveBeyondTheThresholds)
{
    // Each pair of rows brackets the threshold at one point: a distance step of 0.003 refits at
    // 0.5 but 0.0015 does not; 0.06 refits at 100 but 0.04 does not; an atmosphere step of 0.0025
    // refits but 0.0015 does not.
    const struct
    {
        float fromDistance, fromAtmosphere, toDistance, toAtmosphere;
        bool refits;
    } cases[] = {
        { 0.5f, 1.0f, 0.503f, 1.0f, true },
        { 0.5f, 1.0f, 0.5015f, 1.0f, false },
        { 100.0f, 1.0f, 100.06f, 1.0f, true },
        { 100.0f, 1.0f, 100.04f, 1.0f, false },
        { 20.0f, 0.4f, 20.0f, 0.4025f, true },
        { 20.0f, 0.4f, 20.0f, 0.4015f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.toDistance << " " << c.toAtmosphere);
        auto from = earthReference();
        from.distance = c.fromDistance;
        from.atmosphere = c.fromAtmosphere;
        auto engine = preparedEngine (48000.0, from);

        auto to = from;
        to.distance = c.toDistance;
        to.atmosphere = c.toAtmosphere;
        engine.setParameters (to);

        // 8192 samples cover the 2048-sample wait and every ramp, so any refit that is due has
        // taken place.
        std::vector<std::vector<float>> silence (1, std::vector<float> (8192, 0.0f));
        runBlocks (engine, silence, 512);

        // A refit shows as the last fitted distance or atmosphere moving off the prepared values.
        const bool refitted = engine.getLastFitDistance() != c.fromDistance || engine.getLastFitAtmosphere() != c.fromAtmosphere;
        EXPECT_EQ (refitted, c.refits);
    }
}

TEST (PropagationEngine, FitsAreAtLeast2048SamplesApartOnThe32SampleGrid)
{
    // A distance sweep moves the inputs on every sample, so each fit comes as early as allowed.
    auto start = everythingOn (0.0f);
    auto engine = preparedEngine (48000.0, start, 1);

    std::vector<int64_t> fitCounters;
    float block[64] = {};
    float* p[] = { block };

    for (int b = 0; b < 400; ++b)
    {
        auto s = start;
        // The distance rises from 0 to 150 over 400 blocks of 64, and its ramp moves the fit
        // inputs on every sample.
        s.distance = 150.0f * static_cast<float> (b) / 400.0f;
        engine.setParameters (s);
        for (int i = 0; i < 64; ++i)
        {
            const auto counter = engine.getSampleCounter();
            // Processing single samples makes the counter recorded just before a zero
            // samples-since-fit reading the exact fit sample.
            engine.process (p, 1, 1);
            if (engine.getSamplesSinceFit() == 0)
                fitCounters.push_back (counter);
        }
    }

    ASSERT_GE (fitCounters.size(), 10u);
    // The first fit comes at sample 2048, since no fit is allowed sooner after preparation.
    EXPECT_EQ (fitCounters.front(), 2048);
    for (size_t k = 1; k < fitCounters.size(); ++k)
    {
        EXPECT_EQ (fitCounters[k] % 32, 0);
        // Because the inputs never stop moving, each fit falls exactly 2048 samples after the
        // previous one, on a multiple of 32.
        EXPECT_EQ (fitCounters[k] - fitCounters[k - 1], 2048);
    }
}

TEST (PropagationEngine, AMoveMadeDuringTheWaitIsFittedOnTheFirstAllowedSample)
{
    // The 50 ms distance ramp (2400 samples) is still running at the first allowed fit (2048), so
    // the end of the ramp is a move made during the wait: it is fitted at 4096, and then no more.
    auto s = earthReference();
    s.atmosphere = 1.0f;
    s.distance = 10.0f;
    auto engine = preparedEngine (48000.0, s, 1);
    s.distance = 30.0f;
    engine.setParameters (s);

    float x = 0.0f;
    float* p[] = { &x };
    std::vector<int64_t> fitCounters;
    for (int n = 0; n < 10000; ++n)
    {
        const auto counter = engine.getSampleCounter();
        // The buffer is silent, so only the parameter ramp can trigger fits.
        engine.process (p, 1, 1);
        if (engine.getSamplesSinceFit() == 0)
            fitCounters.push_back (counter);
    }

    // The ramp is still running at 2048 and ends at 2400, so its end is fitted at 4096; after that
    // nothing moves, so no further fit happens.
    EXPECT_EQ (fitCounters, (std::vector<int64_t> { 2048, 4096 }));
    EXPECT_EQ (engine.getLastFitDistance(), 30.0f);
}

} // namespace
} // namespace orukan
