#include "tests/engine/EngineTestHelpers.h"

#include "engine/AirAbsorptionEq.h"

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

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();

/** The input delayed by the latency, non-finite samples as 0. */
std::vector<float> delayed (const std::vector<float>& input, int latency)
{
    std::vector<float> out (input.size(), 0.0f);
    for (size_t n = static_cast<size_t> (latency); n < input.size(); ++n)
    {
        const float x = input[n - static_cast<size_t> (latency)];
        out[n] = std::isfinite (x) ? x : 0.0f;
    }
    return out;
}

std::vector<float> runMono (const ParameterSnapshot& snapshot, const std::vector<float>& input, double rate = 48000.0)
{
    auto engine = preparedEngine (rate, snapshot, 1);
    std::vector<std::vector<float>> ch { input };
    runBlocks (engine, ch, 480);
    return ch[0];
}

int latencyAt (double rate)
{
    return preparedEngine (rate, earthReference()).getLatencySamples();
}

//==============================================================================
// Alignment of dry, wet and bypass

TEST (PropagationEngineChain, NeutralWetDryAndBypassAreAllTheInputDelayedByTheLatency)
{
    // With every stage neutral the wet path is only the two alignment delays, so fully wet, fully
    // dry and bypassed all give the same exact delay: dry and wet are phase-aligned at the mix.
    auto input = noiseSignal (4000, 11);
    input[100] = 0.9f; // an impulse, below the ceiling's knee

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto expected = delayed (input, latencyAt (rate));

        for (const auto& [dryWet, bypass] : { std::pair { 1.0f, 0.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f } })
        {
            auto s = earthReference();
            s.dryWet = dryWet;
            s.bypass = bypass;
            EXPECT_EQ (runMono (s, input, rate), expected) << dryWet << " " << bypass;
        }
    }
}

TEST (PropagationEngineChain, BypassHeldAtOneIsTheDelayedInputBitForBitWhateverTheSettings)
{
    auto input = noiseSignal (6000, 12, 2.0f); // loud enough that the ceiling would act if it ran
    input[10] = nanF;
    input[500] = inf;
    input[501] = -inf;

    auto s = everythingOn (150.0f);
    s.outputGain = 24.0f;
    s.bypass = 1.0f;
    EXPECT_EQ (runMono (s, input), delayed (input, latencyAt (48000.0)));
}

TEST (PropagationEngineChain, BypassCrossfadeReachesTheDrySignalWithinItsRamp)
{
    const auto input = noiseSignal (8000, 13);
    auto s = everythingOn();
    auto engine = preparedEngine (48000.0, s, 1);

    std::vector<std::vector<float>> warm { std::vector<float> (input.begin(), input.begin() + 2000) };
    runBlocks (engine, warm, 500);

    s.bypass = 1.0f;
    engine.setParameters (s);
    std::vector<std::vector<float>> ch { input };
    runBlocks (engine, ch, 500);

    // After the 720-sample ramp the output is the dry input of this run, delayed; the first
    // `latency` samples still carry the tail of the warm-up, so compare past both.
    const int latency = engine.getLatencySamples();
    const auto expected = delayed (input, latency);
    for (size_t n = 720 + static_cast<size_t> (latency); n < input.size(); ++n)
        ASSERT_EQ (ch[0][n], expected[n]) << n;

    // Inside the ramp the output differs from both ends.
    EXPECT_NE (ch[0][360], expected[360]);
}

TEST (PropagationEngineChain, HalfDryWetSumsBothPathsWithEqualPowerWeights)
{
    // With neutral stages D and E are equal, so the mix is D x (cos + sin) of pi/4.
    const auto input = noiseSignal (3000, 14, 0.5f);
    auto s = earthReference();
    s.dryWet = 0.5f;
    const auto out = runMono (s, input);
    const auto d = delayed (input, latencyAt (48000.0));

    const float weight = 0.70710677f;
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ (out[n], d[n] * weight + d[n] * weight) << n;
}

//==============================================================================
// Output stage

TEST (PropagationEngineChain, SoftCeilingIsTransparentBelowTheKneeAndNeverPassesOne)
{
    const struct
    {
        float in, out, tolerance;
    } cases[] = {
        { 0.5f, 0.5f, 0.0f },         { 0.95f, 0.95f, 0.0f },     { -0.95f, -0.95f, 0.0f },
        { 1.0f, 0.988080f, 1.0e-6f }, { -1.0f, -0.988080f, 1.0e-6f },
        { 1.2f, 0.999995f, 1.0e-6f }, { 1.4f, 1.0f, 0.0f },        { 1000.0f, 1.0f, 0.0f },
        { inf, 1.0f, 0.0f },          { -inf, -1.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (OutputStage::softCeiling (c.in), c.out, c.tolerance) << c.in;
}

TEST (PropagationEngineChain, OutputGainScalesTheMixBeforeTheCeiling)
{
    const struct
    {
        float gainDb, input, expected, tolerance;
    } cases[] = {
        { 24.0f, 0.01f, 0.158489f, 2.0e-6f },
        { -24.0f, 0.5f, 0.0315479f, 1.0e-6f },
        { 0.0000005f, 0.3f, 0.3f, 0.0f },       // within a millionth of a dB is exactly unity
        { 24.0f, 0.5f, 1.0f, 0.0f },             // 7.9 is far past the knee
        { -6.0f, 0.9f, 0.451070f, 1.0e-5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gainDb);
        auto s = earthReference();
        s.dryWet = 0.0f;
        s.outputGain = c.gainDb;
        const std::vector<float> input (2000, c.input);
        const auto out = runMono (s, input);
        EXPECT_NEAR (out.back(), c.expected, c.tolerance);
    }
}

TEST (PropagationEngineChain, NonFiniteInputGivesFiniteOutputWithinTheCeiling)
{
    auto input = noiseSignal (20000, 15, 4.0f);
    for (size_t n = 0; n < input.size(); n += 97)
        input[n] = (n % 2 == 0) ? nanF : ((n % 3 == 0) ? inf : -inf);

    for (const float gain : { 0.0f, 24.0f })
    {
        auto s = everythingOn (120.0f);
        s.outputGain = gain;
        for (const float out : runMono (s, input))
        {
            ASSERT_TRUE (std::isfinite (out));
            ASSERT_LE (std::abs (out), 1.0f);
        }
    }
}

//==============================================================================
// Stages switching off

TEST (PropagationEngineChain, DustZeroAddsNoNoiseAndFreezesTheGenerators)
{
    auto s = earthReference();
    auto engine = preparedEngine (48000.0, s);
    const auto seed0 = engine.getNoise (0).getState();

    std::vector<std::vector<float>> silence (2, std::vector<float> (4000, 0.0f));
    runBlocks (engine, silence, 256);
    EXPECT_EQ (engine.getNoise (0).getState(), seed0);
    for (const float x : silence[0])
        ASSERT_EQ (x, 0.0f);

    // Raised later, the noise continues from where it stood: the first dusty sample of channel 0
    // is the first value of the seeded sequence.
    s.dust = 1.0f;
    engine.setParameters (s);
    runBlocks (engine, silence, 256);
    EXPECT_NE (engine.getNoise (0).getState(), seed0);
    float peak = 0.0f;
    for (const float x : silence[0])
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 0.001f);
}

TEST (PropagationEngineChain, EarthAtmosphereSwitchesOffResonancesAndHelmetZeroItsColouring)
{
    auto s = everythingOn (100.0f);
    s.atmosphere = 0.0f;
    s.helmet = 0.0f;
    const auto engine = preparedEngine (48000.0, s);

    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (engine.getAtmosphereFilter (c, k).b0, 1.0f);
            EXPECT_EQ (engine.getAtmosphereFilter (c, k).a1, 0.0f);
            EXPECT_EQ (engine.getHelmetFilter (c, k).b0, 1.0f);
            EXPECT_EQ (engine.getHelmetFilter (c, k).a2, 0.0f);
        }
    }
}

TEST (PropagationEngineChain, EarthAtmosphereHasNoBassLagWhateverTheLagSetting)
{
    const auto input = noiseSignal (8000, 18);
    auto s = earthReference();
    s.distance = 150.0f;
    s.bassLag = 0.0f;
    const auto withoutLag = runMono (s, input);
    s.bassLag = 2.0f;
    EXPECT_EQ (runMono (s, input), withoutLag);
}

TEST (PropagationEngineChain, FullHelmetReplacesTheWetSignalBySaturationBoundedByTheDrive)
{
    // At helmet 1 the drive is 3.4, so the saturated signal stays within 1 / 3.4 (plus the small
    // ripple of the oversampling filters). Any share of the unsaturated wet signal would show as a
    // larger peak, since the loud 230 Hz tone is raised further by the helmet resonance.
    auto s = earthReference();
    s.helmet = 1.0f;
    const auto out = runMono (s, test::sine (230.0, 48000.0, 24000, 0.9f));

    float peak = 0.0f;
    for (size_t n = 12000; n < out.size(); ++n)
        peak = std::max (peak, std::abs (out[n]));
    EXPECT_LT (peak, 1.0f / 3.4f * 1.03f);
    EXPECT_GT (peak, 1.0f / 3.4f * 0.9f);

    // At helmet 0 nothing saturates: the same tone leaves at its own level.
    s.helmet = 0.0f;
    const auto clean = runMono (s, test::sine (230.0, 48000.0, 24000, 0.9f));
    float cleanPeak = 0.0f;
    for (size_t n = 12000; n < clean.size(); ++n)
        cleanPeak = std::max (cleanPeak, std::abs (clean[n]));
    EXPECT_NEAR (cleanPeak, 0.9f, 0.001f);
}

//==============================================================================
// Filter design

TEST (PropagationEngineDesign, CoefficientsMatchTheReferenceSets)
{
    const struct
    {
        const char* name;
        float distance, atmosphere, helmet;
        int set, section;
        float b0, b1, b2, a1, a2;
    } cases[] = {
        // The 1700 Hz atmosphere resonance at its full +3.2 dB (A = 1 from 80 m on).
        { "1700 Hz at 80 m", 80.0f, 1.0f, 0.0f, 0, 0, 1.00890f, -1.91169f, 0.95112f, -1.91169f, 0.96002f },
        { "1700 Hz at 150 m", 150.0f, 1.0f, 0.0f, 0, 0, 1.00890f, -1.91169f, 0.95112f, -1.91169f, 0.96002f },
        // The helmet low-pass closed down to 2200 Hz.
        { "helmet 1 low-pass", 4.0f, 0.0f, 1.0f, 1, 3, 0.017147f, 0.034293f, 0.017147f, -1.596929f, 0.665516f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = earthReference();
        s.distance = c.distance;
        s.atmosphere = c.atmosphere;
        s.helmet = c.helmet;
        const auto engine = preparedEngine (48000.0, s);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& q = c.set == 0 ? engine.getAtmosphereFilter (ch, c.section) : engine.getHelmetFilter (ch, c.section);
            EXPECT_NEAR (q.b0, c.b0, 1.0e-5f);
            EXPECT_NEAR (q.b1, c.b1, 1.0e-5f);
            EXPECT_NEAR (q.b2, c.b2, 1.0e-5f);
            EXPECT_NEAR (q.a1, c.a1, 1.0e-5f);
            EXPECT_NEAR (q.a2, c.a2, 1.0e-5f);
        }
    }
}

TEST (PropagationEngineDesign, ResonanceGainsFollowTheAtmosphereAmountAndCornersStayBelowTheCap)
{
    // Gains in dB read back from the designed sections; frequencies capped at 0.45 x rate.
    const struct
    {
        double rate;
        float distance, atmosphere, helmet;
        float atmosphereGainAt1700, helmetLowPassHz, dustLowPassHz, dustHighPassHz;
    } cases[] = {
        { 48000.0, 0.0f, 1.0f, 0.0f, 1.76f, 18000.0f, 4200.0f, 900.0f },
        { 48000.0, 4.0f, 1.0f, 0.0f, 3.2f * 0.5725f, 18000.0f, 4200.0f, 900.0f },
        { 48000.0, 40.0f, 0.0f, 0.0f, 0.0f, 18000.0f, 9000.0f, 180.0f },
        { 32000.0, 0.0f, 0.0f, 0.0f, 0.0f, 14400.0f, 9000.0f, 180.0f },
        { 8000.0, 0.0f, 0.0f, 0.0f, 0.0f, 3600.0f, 3600.0f, 180.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " " << c.distance << " " << c.atmosphere);
        auto s = earthReference();
        s.distance = c.distance;
        s.atmosphere = c.atmosphere;
        s.helmet = c.helmet;
        const auto engine = preparedEngine (c.rate, s);

        auto coefficients = [] (const Biquad& q)
        {
            BiquadCoefficients k;
            k.b0 = q.b0;
            k.b1 = q.b1;
            k.b2 = q.b2;
            k.a1 = q.a1;
            k.a2 = q.a2;
            return k;
        };

        EXPECT_NEAR (FilterDesign::magnitudeDb (coefficients (engine.getAtmosphereFilter (0, 0)), 1700.0, c.rate),
                     c.atmosphereGainAt1700, 0.01);

        // A Butterworth section is 3 dB down at its corner.
        EXPECT_NEAR (FilterDesign::magnitudeDb (coefficients (engine.getHelmetFilter (0, 3)), c.helmetLowPassHz, c.rate), -3.0103, 0.01);
        EXPECT_NEAR (FilterDesign::magnitudeDb (coefficients (engine.getDustFilter (0, 1)), c.dustLowPassHz, c.rate), -3.0103, 0.01);
        EXPECT_NEAR (FilterDesign::magnitudeDb (coefficients (engine.getDustFilter (0, 0)), c.dustHighPassHz, c.rate), -3.0103, 0.01);
    }
}

TEST (PropagationEngineDesign, CascadeIsFlatUpToFourHundredthsOfADecibelAndClearsOnce)
{
    auto engine = preparedEngine (48000.0, everythingOn (100.0f));
    ASSERT_FALSE (engine.isEqFlat());

    // Give the cascade some state, so the clear on becoming flat can be seen.
    std::vector<std::vector<float>> ch (2, noiseSignal (64, 16));
    runBlocks (engine, ch, 64);
    ASSERT_NE (engine.getBandFilter (0, 10).s1, 0.0f);

    const struct
    {
        float gain;
        bool flat;
    } cases[] = { { 0.0401f, false }, { -0.0401f, false }, { 0.04f, true }, { -0.04f, true }, { 0.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        std::array<float, PropagationEngine::numBands> gains {};
        gains[7] = c.gain;
        engine.setBandGainsForTest (gains, 100.0f, 1.0f, 0.7f);
        EXPECT_EQ (engine.isEqFlat(), c.flat);
    }

    // Became flat on the +0.04 case: every band state was cleared there.
    for (int ch2 = 0; ch2 < 2; ++ch2)
        for (int band = 0; band < PropagationEngine::numBands; ++band)
        {
            EXPECT_EQ (engine.getBandFilter (ch2, band).s1, 0.0f);
            EXPECT_EQ (engine.getBandFilter (ch2, band).s2, 0.0f);
        }
}

TEST (PropagationEngineDesign, EqualiserGoesFlatWhenTheSourceComesBackToZeroDistance)
{
    auto s = earthReference();
    s.atmosphere = 1.0f;
    s.distance = 50.0f;
    auto engine = preparedEngine (48000.0, s, 1);
    ASSERT_FALSE (engine.isEqFlat());

    s.distance = 0.0f;
    engine.setParameters (s);
    std::vector<std::vector<float>> ch { noiseSignal (20000, 17) };
    runBlocks (engine, ch, 512);

    EXPECT_TRUE (engine.isEqFlat());
    EXPECT_EQ (engine.getBandFilter (0, 3).s1, 0.0f);
}

//==============================================================================
// What a listener hears

double toneGainDb (const ParameterSnapshot& s, double frequencyHz, double rate = 48000.0)
{
    const int count = static_cast<int> (rate * 0.6);
    const auto input = test::sine (frequencyHz, rate, count, 0.25f);
    const auto output = runMono (s, input, rate);
    // Align the output with the input first, then read the steady state past the first 0.2 s.
    const int latency = latencyAt (rate);
    std::vector<float> aligned (output.begin() + latency, output.end());
    std::vector<float> source (input.begin(), input.end() - latency);
    return 20.0 * std::log10 (std::abs (test::toneResponse (source, aligned, frequencyHz, rate, static_cast<int> (rate * 0.2))));
}

TEST (PropagationEngineChain, DistanceTakesAwayHighsAsTheAbsorptionCurveSays)
{
    const struct
    {
        float atmosphere, nearDistance, farDistance;
        double frequency, tolerance;
    } cases[] = {
        { 1.0f, 1.0f, 100.0f, 10000.0, 3.0 },
        { 1.0f, 1.0f, 30.0f, 4000.0, 3.0 },
        { 0.0f, 1.0f, 100.0f, 10000.0, 3.0 },
        { 0.0f, 1.0f, 100.0f, 1000.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.atmosphere << " " << c.farDistance << " m " << c.frequency << " Hz");
        auto s = earthReference();
        s.atmosphere = c.atmosphere;
        s.distance = c.nearDistance;
        const double nearDb = toneGainDb (s, c.frequency);
        s.distance = c.farDistance;
        const double farDb = toneGainDb (s, c.frequency);

        const double expectedLoss = AirAbsorptionEq::absorptionTargetDb (c.frequency, c.nearDistance, c.atmosphere)
                                    - AirAbsorptionEq::absorptionTargetDb (c.frequency, c.farDistance, c.atmosphere);
        EXPECT_NEAR (nearDb - farDb, expectedLoss, c.tolerance);
    }

    // With an Earth atmosphere, 100 m barely touches 1 kHz.
    auto earth = earthReference();
    earth.distance = 100.0f;
    EXPECT_NEAR (toneGainDb (earth, 1000.0), 0.0, 0.5);
}

TEST (PropagationEngineChain, BassLagDelaysLowsAgainstHighsByTheExpectedSamples)
{
    // 10 m x 1 x Oruk atmosphere / 6000 s = 80 samples at 48 kHz, 160 at 96 kHz. The other stages
    // are the same with and without the lag, so the phase difference is the lag alone. Well inside
    // the low band (30 Hz) the whole tone is lagged; at 100 Hz, in the splitter's transition band, a
    // little of it stays in the high band, so the lag seen is slightly smaller; at 2 kHz none.
    const struct
    {
        double rate, frequency, lagSamples, tolerance;
    } cases[] = {
        { 48000.0, 30.0, 80.0, 0.5 },    { 48000.0, 100.0, 80.0, 3.0 },   { 48000.0, 2000.0, 0.0, 0.05 },
        { 96000.0, 30.0, 160.0, 1.0 },   { 96000.0, 100.0, 160.0, 6.0 },  { 96000.0, 2000.0, 0.0, 0.05 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " " << c.frequency);
        auto s = earthReference();
        s.atmosphere = 1.0f;
        s.distance = 10.0f;

        auto phaseDelay = [&] (float bassLag)
        {
            s.bassLag = bassLag;
            const int count = static_cast<int> (c.rate);
            const auto input = test::sine (c.frequency, c.rate, count, 0.25f);
            const auto output = runMono (s, input, c.rate);
            const auto h = test::toneResponse (input, output, c.frequency, c.rate, count / 2);
            return -std::arg (h) / (2.0 * test::pi * c.frequency / c.rate);
        };

        const double period = c.rate / c.frequency;
        const double lag = std::remainder (phaseDelay (1.0f) - phaseDelay (0.0f), period);
        EXPECT_NEAR (lag, c.lagSamples, c.tolerance);
        EXPECT_LE (lag, c.lagSamples + 0.5);
    }
}

} // namespace
} // namespace orukan
