/*
 * Checks the filter designers and the biquad that runs their output. Each designed section is held
 * against fixed reference coefficients, then its magnitude is checked at points where the right
 * answer follows from the design itself: DC, a corner, Nyquist, a peak centre. The Bessel function
 * is checked at a few points. The last test runs a real section with a sine, measures its gain
 * against the design's own magnitude, and fixes how coefficient writes and clearing treat the
 * section's running state.
 */
#include "tests/engine/DspTestSignals.h"

#include "engine/Biquad.h"
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <array>

namespace orukan
{
namespace
{

// Puts the five coefficients in a fixed order, b0, b1, b2, a1, a2, so the index printed by a
// failing check names which one differs.
std::array<double, 5> asArray (const BiquadCoefficients& c) { return { c.b0, c.b1, c.b2, c.a1, c.a2 }; }

// Each tolerance matches how many digits its reference values are written to: five decimals get
// 5e-6, seven get 1e-7. In both peaking cases b1 equals a1, so a mismatch there shows up twice.
TEST (FilterDesign, DesignsMatchReferenceCoefficientsAt48k)
{
    const struct
    {
        const char* name;
        BiquadCoefficients designed;
        std::array<double, 5> expected;
        double tolerance;
    } cases[] = {
        { "peak 1700 Hz, Q 4.5, +3.2 dB", FilterDesign::peaking (48000.0, 1700.0, 4.5, 3.2), { 1.00890, -1.91169, 0.95112, -1.91169, 0.96002 }, 5.0e-6 },
        { "peak 50 Hz, Q 1, +6 dB", FilterDesign::peaking (48000.0, 50.0, 1.0, 6.0), { 1.0023004, -1.9953345, 0.9930768, -1.9953345, 0.9953772 }, 1.0e-7 },
        { "shelf 7000 Hz, Q 1, -6 dB", FilterDesign::highShelf (48000.0, 7000.0, 1.0, -6.0), { 0.6093529, -0.4146188, 0.2391827, -1.0432038, 0.4771207 }, 1.0e-7 },
        { "low-pass 2200 Hz, Butterworth", FilterDesign::lowPass (48000.0, 2200.0, FilterDesign::butterworthQ), { 0.017147, 0.034293, 0.017147, -1.596929, 0.665516 }, 5.0e-7 },
    };

    for (const auto& c : cases)
    {
        // Labels any failure with the case name, because the loop otherwise gives every case the
        // same source line.
        SCOPED_TRACE (c.name);
        const auto got = asArray (c.designed);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (got[i], c.expected[i], c.tolerance) << i;
    }
}

TEST (FilterDesign, ButterworthQGivesAnAlphaDivisorOfExactlySqrtTwo)
{
    // Exact equality: doubling a double only shifts its exponent, so this holds only if
    // butterworthQ is bit for bit half of std::sqrt(2.0).
    EXPECT_EQ (2.0 * FilterDesign::butterworthQ, std::sqrt (2.0));
}

// Each point has a known value: a Butterworth low-pass passes DC at 0 dB and a high-pass passes
// Nyquist at 0 dB, both corners are at half power (-3.0103 dB), a peak reaches its full gain at
// its centre, and a shelf reaches its full gain at Nyquist. The corner tolerance is looser only
// because -3.0103 is rounded. The far-away peak only approaches 0 dB, hence 0.01.
TEST (FilterDesign, ResponsesAtAnalyticPoints)
{
    constexpr double rate = 44100.0;
    const struct
    {
        const char* name;
        BiquadCoefficients c;
        double frequency, responseDb, tolerance;
    } cases[] = {
        { "low-pass at DC", FilterDesign::lowPass (rate, 1000.0, FilterDesign::butterworthQ), 0.0, 0.0, 1.0e-9 },
        { "low-pass at its corner", FilterDesign::lowPass (rate, 1000.0, FilterDesign::butterworthQ), 1000.0, -3.0103, 1.0e-4 },
        { "high-pass at its corner", FilterDesign::highPass (rate, 180.0, FilterDesign::butterworthQ), 180.0, -3.0103, 1.0e-4 },
        { "high-pass at Nyquist", FilterDesign::highPass (rate, 180.0, FilterDesign::butterworthQ), rate / 2.0, 0.0, 1.0e-9 },
        { "peak at its centre", FilterDesign::peaking (rate, 640.0, 2.8, 4.2), 640.0, 4.2, 1.0e-9 },
        { "peak far away", FilterDesign::peaking (rate, 640.0, 2.8, 4.2), 20.0, 0.0, 0.01 },
        { "shelf at Nyquist", FilterDesign::highShelf (rate, 3000.0, 1.0, -12.0), rate / 2.0, -12.0, 1.0e-9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (FilterDesign::magnitudeDb (c.c, c.frequency, rate), c.responseDb, c.tolerance);
    }
}

TEST (FilterDesign, BesselI0MatchesKnownValues)
{
    const struct
    {
        double x, value, tolerance;
    } cases[] = { { 0.0, 1.0, 0.0 }, { 1.0, 1.2660658777520082, 1.0e-12 }, { 6.75526, 134.46733, 1.0e-5 }, { -2.0, 2.2795853023360673, 1.0e-12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_NEAR (FilterDesign::besselI0 (c.x), c.value, c.tolerance);
    }
}

TEST (Biquad, RunningSectionHasTheDesignedResponseAndKeepsStateAcrossCoefficientWrites)
{
    constexpr double rate = 48000.0;
    const auto design = FilterDesign::peaking (rate, 1000.0, 0.7, -9.0);

    Biquad section;
    section.setCoefficients (design);
    for (const double f : { 100.0, 1000.0, 4000.0 })
    {
        SCOPED_TRACE (f);
        // Clears the state before each tone, so the tail of the previous frequency does not leak
        // into this measurement.
        section.clear();
        // 4800 settle samples is 0.1 s at 48 kHz, enough for the transient to die out before the
        // one-second measuring window. Whole-hertz tones make that window a whole number of
        // cycles.
        const double measured = test::measureGainDb ([&section] (float x) { return section.processSample (x); }, f, rate, 4800);
        EXPECT_NEAR (measured, FilterDesign::magnitudeDb (design, f, rate), 0.01);
    }

    // One unit impulse leaves s1 and s2 non-zero, so the checks below can tell whether setIdentity
    // touched them.
    section.processSample (1.0f);
    const float s1 = section.s1, s2 = section.s2;
    section.setIdentity();
    EXPECT_EQ (section.s1, s1);
    EXPECT_EQ (section.s2, s2);
    section.clear();
    // Once the state is cleared and the coefficients are identity, the output must equal the input
    // exactly, with no state from before adding to it.
    EXPECT_EQ (section.processSample (0.25f), 0.25f);
}

} // namespace
} // namespace orukan
