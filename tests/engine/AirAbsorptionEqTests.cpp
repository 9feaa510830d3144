/*
 * Unit tests for AirAbsorptionEq, an equaliser of 24 peaking bands (indices 0 to 23) and one shelf
 * (index 24) whose gains are fitted to an absorption target in dB that depends on distance and
 * atmosphere. Each test prepares an equaliser at a sample rate, which builds the band centres, a
 * 120-point grid and the shelf frequency. fit then fills the target, the per-point weights and the
 * gains. The tests check those tables, the static target and weight functions, single-section
 * designs and responses, fitted results, the query accessors, and the static solver
 * solveLinearSystem, which works in place on a row-major matrix and leaves the solution in the
 * right-hand side.
 */
#include "tests/engine/DspTestSignals.h"

#include "engine/AirAbsorptionEq.h"
#include "engine/Biquad.h"

#include <gtest/gtest.h>

#include <limits>

namespace orukan
{
namespace
{

// Quiet NaN is fed in as a sample rate, an atmosphere, a distance and a matrix entry, to check
// that non-numbers fall back to defaults or are refused.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Builds and prepares an equaliser in one step and returns it by value, so each caller owns a
// fresh instance holding the tables that prepare builds.
AirAbsorptionEq preparedEq (double rate)
{
    AirAbsorptionEq eq;
    eq.prepare (rate);
    return eq;
}

//==============================================================================
// Tables built by prepare

TEST (AirAbsorptionEq, BandCentresGridAndShelfFollowTheSampleRate)
{
    // The cases fit a top band centre of min(14000, 0.45 × rate), a grid end of min(14000, 0.47 ×
    // rate) and a shelf of min(7000, top centre), with rates under 8000 or not a number raised to
    // 8000. For example, at 14000 Hz the top centre is 6300, the grid ends at 6580 and the shelf
    // drops to 6300.
    const struct
    {
        double rate, usedRate, topCentre, gridEnd, shelf;
    } cases[] = {
        { 48000.0, 48000.0, 14000.0, 14000.0, 7000.0 },
        { 96000.0, 96000.0, 14000.0, 14000.0, 7000.0 },
        { 30000.0, 30000.0, 13500.0, 14000.0, 7000.0 }, // only the band centres are below their cap
        { 14000.0, 14000.0, 6300.0, 6580.0, 6300.0 },
        { 8000.0, 8000.0, 3600.0, 3760.0, 3600.0 }, // the shelf sits on top of band 23
        { 4000.0, 8000.0, 3600.0, 3760.0, 3600.0 },
        { nan, 8000.0, 3600.0, 3760.0, 3600.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // Band 0 sits at 50 Hz and the grid starts at 40 Hz at every rate; only the upper ends
        // move.
        const auto eq = preparedEq (c.rate);
        EXPECT_EQ (eq.getSampleRate(), c.usedRate);
        EXPECT_NEAR (eq.getCentreHz (0), 50.0, 1.0e-9);
        EXPECT_NEAR (eq.getCentreHz (23), c.topCentre, 1.0e-9);
        ASSERT_EQ (eq.getGridHz().size(), 120u);
        EXPECT_NEAR (eq.getGridHz().front(), 40.0, 1.0e-9);
        EXPECT_NEAR (eq.getGridHz().back(), c.gridEnd, 1.0e-9);
        EXPECT_EQ (eq.getShelfHz(), c.shelf);

        // The 24 centres are geometrically spaced from 50 Hz to the top centre, so every neighbour
        // ratio equals (top / 50)^(1/23).
        for (int i = 1; i < 24; ++i)
            EXPECT_NEAR (eq.getCentreHz (i) / eq.getCentreHz (i - 1), std::pow (c.topCentre / 50.0, 1.0 / 23.0), 1.0e-12);
    }

    // At 48 kHz the ratio is 280^(1/23) ≈ 1.2776, which puts band 1 at 50 × 1.2776 ≈ 63.88 Hz and
    // band 12 at 50 × 280^(12/23) ≈ 945.69 Hz.
    const auto eq = preparedEq (48000.0);
    EXPECT_NEAR (eq.getCentreHz (1), 63.88, 0.005);
    EXPECT_NEAR (eq.getCentreHz (12), 945.69, 0.005);
}

TEST (AirAbsorptionEq, PrepareLeavesAFlatEqualiserAndAnUnpreparedOneFitsAt48k)
{
    auto eq = preparedEq (48000.0);
    // A fit at 50 m moves some gain past 0.04 dB; preparing again at another rate must then zero
    // every gain exactly, so isFlat passes even with a tolerance of 0.
    eq.fit (50.0, 1.0);
    ASSERT_FALSE (eq.isFlat (0.04));
    eq.prepare (44100.0);
    EXPECT_TRUE (eq.isFlat (0.0));

    // fit on an equaliser that was never prepared must behave as if prepare(48000) had run first:
    // the rate reads back as 48000 and the gains match bit for bit.
    AirAbsorptionEq unprepared;
    unprepared.fit (4.0, 1.0);
    auto reference = preparedEq (48000.0);
    reference.fit (4.0, 1.0);
    EXPECT_EQ (unprepared.getSampleRate(), 48000.0);
    EXPECT_EQ (unprepared.getGainsDb(), reference.getGainsDb());
}

//==============================================================================
// Absorption target

TEST (AirAbsorptionEq, TargetAndWeightsMatchTheAbsorptionModel)
{
    // The target scales with distance and is floored at -100 dB. At 14 kHz and atmosphere 1 it is
    // -3.867 dB at 1 m, so 150 m would fall far below the floor and reads exactly -100.
    const struct
    {
        double frequency, distance, atmosphere, target, tolerance, weight;
    } cases[] = {
        { 1000.0, 100.0, 1.0, -81.867, 0.0005, 0.7253 },
        { 1000.0, 100.0, 0.0, -0.35, 1.0e-9, 1.0 },
        { 10000.0, 150.0, 0.0, -16.602, 0.0005, 1.0 },
        { 14000.0, 150.0, 1.0, -100.0, 0.0, 0.02 }, // at the floor
        { 14000.0, 1.0, 1.0, -3.867, 0.0005, 1.0 },
        { 14000.0, 1.0, 0.0, -0.1833, 0.00005, 1.0 },
        // The atmosphere is clamped to 0..1, and one that is not a number counts as Earth.
        { 1000.0, 100.0, 3.0, -81.867, 0.0005, 0.7253 },
        { 1000.0, 100.0, -1.0, -0.35, 1.0e-9, 1.0 },
        { 1000.0, 100.0, nan, -0.35, 1.0e-9, 1.0 },
        { 0.0, 100.0, 1.0, 0.0, 0.0, 1.0 },
    };

    // A frequency of 0 gives a target of exactly 0 dB and full weight.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz, " << c.distance << " m, atmosphere " << c.atmosphere);
        const double target = AirAbsorptionEq::absorptionTargetDb (c.frequency, c.distance, c.atmosphere);
        EXPECT_NEAR (target, c.target, c.tolerance);
        EXPECT_NEAR (AirAbsorptionEq::targetWeight (target), c.weight, 0.00005);
    }
}

TEST (AirAbsorptionEq, WeightIsOneAboveMinus75AndFallsToTheFloor)
{
    // Between -75 and -100 dB the weight falls linearly as (target + 100) / 25. So -87.5 gives
    // 12.5 / 25 = 0.5, -99 gives 0.04 and -81.867 gives about 0.7253. The weight never drops below
    // 0.02, which -99.5 reaches and -100 is held at.
    const struct
    {
        double target, weight;
    } cases[] = { { 1.0, 1.0 }, { -74.99, 1.0 }, { -75.0, 1.0 }, { -87.5, 0.5 }, { -99.0, 0.04 }, { -99.5, 0.02 }, { -100.0, 0.02 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        EXPECT_NEAR (AirAbsorptionEq::targetWeight (c.target), c.weight, 1.0e-12);
    }
}

TEST (AirAbsorptionEq, FitComputesTargetAndWeightsOnTheGrid)
{
    auto eq = preparedEq (48000.0);
    eq.fit (150.0, 1.0);

    // Every grid point must carry exactly the value the static functions return. At 150 m the top
    // grid point, 14000 Hz at 48 kHz, sits on the -100 dB floor and gets the 0.02 minimum weight.
    const auto& grid = eq.getGridHz();
    for (size_t j = 0; j < grid.size(); ++j)
    {
        ASSERT_EQ (eq.getTargetDb()[j], AirAbsorptionEq::absorptionTargetDb (grid[j], 150.0, 1.0));
        ASSERT_EQ (eq.getWeights()[j], AirAbsorptionEq::targetWeight (eq.getTargetDb()[j]));
    }
    EXPECT_EQ (eq.getTargetDb().back(), -100.0);
    EXPECT_EQ (eq.getWeights().back(), 0.02);
}

//==============================================================================
// Sections

void expectCoefficients (const BiquadCoefficients& c, const double (&expected)[5], double tolerance)
{
    // Coefficients are compared in the order b0, b1, b2, a1, a2; the struct carries no a0 term, so
    // the designs are normalised to a0 = 1.
    EXPECT_NEAR (c.b0, expected[0], tolerance);
    EXPECT_NEAR (c.b1, expected[1], tolerance);
    EXPECT_NEAR (c.b2, expected[2], tolerance);
    EXPECT_NEAR (c.a1, expected[3], tolerance);
    EXPECT_NEAR (c.a2, expected[4], tolerance);
}

TEST (AirAbsorptionEq, SectionsAreTheCookbookPeakAndShelfWithQOfOne)
{
    const auto eq = preparedEq (48000.0);

    {
        SCOPED_TRACE ("band 0 at +6 dB");
        // In a peaking section b1 equals a1, as the expected values show. Band 0 lies at 50 Hz, so
        // its poles sit close to the unit circle and a2 is near 1.
        expectCoefficients (eq.computeCoefficients (0, 6.0), { 1.0023004, -1.9953345, 0.9930768, -1.9953345, 0.9953772 }, 1.0e-7);
    }
    {
        SCOPED_TRACE ("shelf at -6 dB");
        expectCoefficients (eq.computeCoefficients (24, -6.0), { 0.6093529, -0.4146188, 0.2391827, -1.0432038, 0.4771207 }, 1.0e-7);
    }

    // A gain of (almost) 0 designs the identity, whose response is 0 dB.
    for (const double g : { 0.0, 5.0e-9, -5.0e-9 })
    {
        SCOPED_TRACE (g);
        // Almost 0 means up to 5e-9 dB here, and the match is exact, with zero tolerance on every
        // coefficient and on the response.
        expectCoefficients (eq.computeCoefficients (7, g), { 1.0, 0.0, 0.0, 0.0, 0.0 }, 0.0);
        EXPECT_EQ (eq.bandResponseAtDb (7, g, 1000.0), 0.0);
    }
}

TEST (AirAbsorptionEq, SectionResponsesReachTheirGainWhereTheyShould)
{
    const auto eq = preparedEq (48000.0);

    // At this rate band 24 is the shelf at 7000 Hz and band 12 is the peak at 945.69 Hz, so each
    // case probes a section at DC, at Nyquist (24000 Hz), at its corner or at its centre.
    const struct
    {
        int band;
        double gain, frequency, responseDb, tolerance;
    } cases[] = {
        { 24, -6.0, 0.0, 0.0, 1.0e-9 },       // the shelf leaves DC alone
        { 24, -6.0, 24000.0, -6.0, 1.0e-9 },  // and reaches its gain at Nyquist
        { 24, 8.0, 24000.0, 8.0, 1.0e-9 },
        { 24, -6.0, 7000.0, -3.0, 0.01 },     // half the gain in dB at the corner
        { 12, 9.0, 945.69, 9.0, 0.001 },      // a peak reaches its gain at its centre
        { 0, -40.0, 50.0, -40.0, 1.0e-9 },
        // Deep cuts are floored at a magnitude of 1e-15, so nothing is -infinity.
        { 3, -40.0, 1.0e6, 0.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "band " << c.band << " at " << c.gain << " dB, " << c.frequency << " Hz");
        EXPECT_NEAR (eq.bandResponseAtDb (c.band, c.gain, c.frequency), c.responseDb, c.tolerance);
    }

    // All-zero coefficients have zero magnitude everywhere; the 1e-15 floor keeps the result at
    // 20·log10(1e-15) = -300 dB rather than -infinity.
    EXPECT_GE (FilterDesign::magnitudeDb (BiquadCoefficients { 0.0, 0.0, 0.0, 0.0, 0.0 }, 1000.0, 48000.0), -300.0);
}

TEST (AirAbsorptionEq, GridResponseEqualsThePointResponse)
{
    const auto eq = preparedEq (44100.0);
    // bandResponseDb fills a caller-sized vector of 120 entries, one per grid point, and must
    // agree with per-frequency evaluation to within 1e-9 dB.
    std::vector<double> grid (120);

    for (const int band : { 0, 11, 23, 24 })
    {
        SCOPED_TRACE (band);
        eq.bandResponseDb (band, -17.5, grid);
        for (size_t j = 0; j < grid.size(); ++j)
            ASSERT_NEAR (grid[j], eq.bandResponseAtDb (band, -17.5, eq.getGridHz()[j]), 1.0e-9) << j;
    }
}

//==============================================================================
// Fit

TEST (AirAbsorptionEq, FitAt48kMatchesTheReferenceGains)
{
    // Reference gains for the top peak and the shelf at two distances, each checked to 0.01 dB.
    const struct
    {
        double distance, band23, shelf;
    } cases[] = { { 4.0, -7.82, -5.54 }, { 150.0, -37.00, -35.79 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        auto eq = preparedEq (48000.0);
        eq.fit (c.distance, 1.0);
        EXPECT_NEAR (eq.getGainsDb()[23], c.band23, 0.01);
        EXPECT_NEAR (eq.getGainsDb()[24], c.shelf, 0.01);
    }

    auto eq = preparedEq (48000.0);
    eq.fit (4.0, 1.0);
    // At 4 m the lower 23 bands only cut, and by at most 3.4 dB, while the larger cuts land on
    // band 23 and the shelf.
    for (int band = 0; band <= 22; ++band)
    {
        SCOPED_TRACE (band);
        EXPECT_GE (eq.getGainsDb()[static_cast<size_t> (band)], -3.4);
        EXPECT_LE (eq.getGainsDb()[static_cast<size_t> (band)], 0.0);
    }
}

TEST (AirAbsorptionEq, FittedCurveFollowsTheTargetWhereItCountsFully)
{
    // Points near the -100 dB floor carry little weight and may be missed by decibels; points of
    // full weight must be matched closely.
    const struct
    {
        double rate, distance, atmosphere, worstErrorDb;
    } cases[] = { { 48000.0, 4.0, 1.0, 0.5 }, { 48000.0, 40.0, 0.5, 1.0 }, { 48000.0, 150.0, 1.0, 0.2 }, { 44100.0, 150.0, 0.0, 0.6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.distance << " m, atmosphere " << c.atmosphere);
        auto eq = preparedEq (c.rate);
        eq.fit (c.distance, c.atmosphere);

        // worst tracks the largest absolute error in dB over grid points of weight exactly 1,
        // measured against the response of the whole cascade.
        double worst = 0.0;
        for (size_t j = 0; j < eq.getGridHz().size(); ++j)
            if (eq.getWeights()[j] == 1.0)
                worst = std::max (worst, std::abs (eq.totalResponseAtDb (eq.getGridHz()[j]) - eq.getTargetDb()[j]));
        EXPECT_LT (worst, c.worstErrorDb);
    }
}

TEST (AirAbsorptionEq, FitIsRepeatableAndForgetsEarlierFits)
{
    auto eq = preparedEq (48000.0);
    eq.fit (37.0, 0.6);
    const auto first = eq.getGainsDb();

    // A fit at another distance in between must leave no trace: refitting 37 m gives gains
    // identical bit for bit to the first fit and to those of a fresh equaliser.
    eq.fit (120.0, 1.0);
    eq.fit (37.0, 0.6);
    EXPECT_EQ (eq.getGainsDb(), first);

    auto fresh = preparedEq (48000.0);
    fresh.fit (37.0, 0.6);
    EXPECT_EQ (fresh.getGainsDb(), first);
}

TEST (AirAbsorptionEq, TinyDistancesAndCurvesGiveAFlatEqualiserWithoutFitting)
{
    const struct
    {
        double distance, atmosphere;
        bool flat;
    } cases[] = {
        { 0.0, 1.0, true },     { 1.0e-8, 1.0, true }, { -10.0, 1.0, true }, { nan, 1.0, true },
        // The largest target is under 0.02 dB: 3.867 dB/m (Oruk) and 0.1833 dB/m (Earth) at 14 kHz.
        { 0.005, 1.0, true },   { 0.1, 0.0, true },
        { 0.0055, 1.0, false }, { 0.11, 0.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.distance << " m, atmosphere " << c.atmosphere);
        auto eq = preparedEq (48000.0);
        eq.fit (80.0, 1.0); // a fit never starts from the previous gains
        eq.fit (c.distance, c.atmosphere);
        // isFlat(0) is exact, so the flat cases must leave every gain at 0. For example, 0.005 m ×
        // 3.867 dB/m ≈ 0.0193 dB stays under the 0.02 dB limit, while 0.0055 m gives ≈ 0.0213 dB
        // and is fitted; even those fitted gains stay within 0.04 dB.
        EXPECT_EQ (eq.isFlat (0.0), c.flat);
        EXPECT_TRUE (eq.isFlat (0.04));
    }
}

TEST (AirAbsorptionEq, GainsNeverLeaveTheirBounds)
{
    // Sweeps rates, distances up to infinity and atmospheres. Every gain must be finite and lie
    // within -40..+12 dB for the peaks and -40..+8 dB for the shelf.
    for (const double rate : { 8000.0, 44100.0, 48000.0, 192000.0 })
    {
        for (const double distance : { 0.5, 4.0, 25.0, 80.0, 150.0, 1.0e4, std::numeric_limits<double>::infinity() })
        {
            for (const double atmosphere : { 0.0, 0.3, 1.0 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << distance << " m, atmosphere " << atmosphere);
                auto eq = preparedEq (rate);
                eq.fit (distance, atmosphere);

                for (int k = 0; k < 25; ++k)
                {
                    const double g = eq.getGainsDb()[static_cast<size_t> (k)];
                    ASSERT_TRUE (std::isfinite (g)) << k;
                    ASSERT_GE (g, -40.0) << k;
                    ASSERT_LE (g, k == 24 ? 8.0 : 12.0) << k;
                }
            }
        }
    }
}

TEST (AirAbsorptionEq, CascadeRunningAudioHasTheFittedResponse)
{
    // The fit's magnitude function must describe the filters as they run in single precision.
    auto eq = preparedEq (48000.0);
    eq.fit (40.0, 0.7);

    // The fitted coefficients are loaded into 25 float Biquad sections in band order, with the
    // shelf last.
    std::array<Biquad, 25> cascade;
    for (int k = 0; k < 25; ++k)
    {
        auto& s = cascade[static_cast<size_t> (k)];
        eq.getBandCoefficients (k, s.b0, s.b1, s.b2, s.a1, s.a2);
    }

    for (const double f : { 100.0, 1000.0, 5000.0, 12000.0 })
    {
        SCOPED_TRACE (f);
        // Clearing each section's state before every tone keeps the previous frequency's ringing
        // out of the measurement.
        for (auto& s : cascade)
            s.clear();

        const auto run = [&cascade] (float x)
        {
            for (auto& s : cascade)
                x = s.processSample (x);
            return x;
        };
        // measureGainDb is given the cascade, the frequency, the rate and a length of 48000
        // samples. Its result must lie within 0.05 dB of the double-precision prediction.
        EXPECT_NEAR (test::measureGainDb (run, f, 48000.0, 48000), eq.totalResponseAtDb (f), 0.05);
    }
}

//==============================================================================
// Queries

TEST (AirAbsorptionEq, QueriesMapOutOfRangeIndicesAsDocumented)
{
    auto eq = preparedEq (48000.0);
    eq.fit (150.0, 1.0);
    // The shelf needs a clearly non-zero gain, so that getBandGainDb(24) returning 0 shows the
    // shelf is excluded rather than flat.
    ASSERT_LT (eq.getGainsDb()[24], -1.0);

    // getBandGainDb serves the peaking bands only.
    for (const int band : { -1, 24, 25 })
        EXPECT_EQ (eq.getBandGainDb (band), 0.0) << band;
    EXPECT_EQ (eq.getBandGainDb (23), eq.getGainsDb()[23]);

    const auto coefficientsForGain = [&eq] (int band, float gain)
    {
        std::array<float, 5> c {};
        eq.getCoefficientsForGain (band, gain, c[0], c[1], c[2], c[3], c[4]);
        return c;
    };
    const auto bandCoefficients = [&eq] (int band)
    {
        std::array<float, 5> c {};
        eq.getBandCoefficients (band, c[0], c[1], c[2], c[3], c[4]);
        return c;
    };

    // Out-of-range indices design band 0 at the given gain.
    EXPECT_EQ (coefficientsForGain (-1, -4.5f), coefficientsForGain (0, -4.5f));
    EXPECT_EQ (coefficientsForGain (25, -4.5f), coefficientsForGain (0, -4.5f));
    // For getCoefficientsForGain, index 24 is in range and designs the shelf, unlike for
    // getBandGainDb.
    EXPECT_NE (coefficientsForGain (24, -4.5f), coefficientsForGain (0, -4.5f));

    // The gain is widened from float first, so the comparison checks the same design rounded to
    // float.
    const auto designed = eq.computeCoefficients (24, static_cast<double> (-4.5f));
    EXPECT_EQ (coefficientsForGain (24, -4.5f),
               (std::array<float, 5> { static_cast<float> (designed.b0), static_cast<float> (designed.b1), static_cast<float> (designed.b2),
                                       static_cast<float> (designed.a1), static_cast<float> (designed.a2) }));

    // The stored gains, rounded to float; out-of-range indices give the identity.
    for (const int band : { 0, 13, 24 })
        EXPECT_EQ (bandCoefficients (band), coefficientsForGain (band, static_cast<float> (eq.getGainsDb()[static_cast<size_t> (band)]))) << band;
    for (const int band : { -1, 25 })
        EXPECT_EQ (bandCoefficients (band), (std::array<float, 5> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f })) << band;
}

//==============================================================================
// Linear solver

TEST (AirAbsorptionEq, SolverSolvesWithPartialPivoting)
{
    // Each case gives an n×n row-major matrix, a right-hand side and the expected solution. The
    // solver overwrites both and leaves x in b, and n = 0 must still report success.
    const struct
    {
        const char* name;
        int n;
        std::vector<double> a, b, x;
    } cases[] = {
        { "diagonal", 2, { 2, 0, 0, 4 }, { 2, 2 }, { 1, 0.5 } },
        { "zero leading pivot", 2, { 0, 1, 1, 0 }, { 2, 3 }, { 3, 2 } },
        { "general 3x3", 3, { 2, 1, -1, -3, -1, 2, -2, 1, 2 }, { 8, -11, -3 }, { 2, 3, -1 } },
        { "empty", 0, {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The solver works in place, so each case solves copies of its constant data.
        auto a = c.a;
        auto b = c.b;
        ASSERT_TRUE (AirAbsorptionEq::solveLinearSystem (a, b, c.n));
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR (b[i], c.x[i], 1.0e-12) << i;
    }
}

TEST (AirAbsorptionEq, SolverPivotsOnTheFirstOfEqualMagnitudes)
{
    // Row 1 has the same magnitude in column 0 as row 0, so no swap happens; with a strictly
    // larger one it moves up. The eliminated matrix shows which row was chosen.
    std::vector<double> tie { 1, 1, -1, 1 }, tieB { 2, 0 };
    // With rows (1, 1) and (-1, 1), no swap occurs, so row 0 stays first and elimination zeroes
    // element 2. The solution is x = y = 1, since 1 + 1 = 2 and -1 + 1 = 0.
    ASSERT_TRUE (AirAbsorptionEq::solveLinearSystem (tie, tieB, 2));
    EXPECT_EQ (tie[0], 1.0);
    EXPECT_EQ (tie[2], 0.0);
    EXPECT_NEAR (tieB[0], 1.0, 1.0e-15);
    EXPECT_NEAR (tieB[1], 1.0, 1.0e-15);

    std::vector<double> larger { 1, 1, -2, 1 }, largerB { 2, -1 };
    ASSERT_TRUE (AirAbsorptionEq::solveLinearSystem (larger, largerB, 2));
    // Here row 1 starts with -2, which is larger in magnitude, so it is swapped up and element 0
    // reads -2. Again x = y = 1, since 1 + 1 = 2 and -2 + 1 = -1.
    EXPECT_EQ (larger[0], -2.0);
    EXPECT_NEAR (largerB[0], 1.0, 1.0e-15);
    EXPECT_NEAR (largerB[1], 1.0, 1.0e-15);
}

TEST (AirAbsorptionEq, SolverRefusesNearSingularSystems)
{
    // Rank deficiency leaves a zero second pivot after elimination (4 - 2 × 2 = 0). Pivots of
    // 1e-15 or 5e-15 and a NaN entry are also refused, so the acceptance threshold lies above
    // 5e-15 and at or below 1e-14.
    const struct
    {
        const char* name;
        std::vector<double> a;
    } cases[] = {
        { "rank deficient", { 1, 2, 2, 4 } },
        { "tiny pivot", { 1.0e-15, 0, 0, 1 } },
        { "tiny second pivot", { 1, 0, 0, 5.0e-15 } },
        { "not a number", { nan, 0, 0, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a = c.a;
        std::vector<double> b { 1, 1 };
        EXPECT_FALSE (AirAbsorptionEq::solveLinearSystem (a, b, 2));
    }

    // The smallest pivot still accepted.
    std::vector<double> a { 1.0e-14, 0, 0, 1 }, b { 1.0e-14, 3 };
    ASSERT_TRUE (AirAbsorptionEq::solveLinearSystem (a, b, 2));
    // The first unknown is 1e-14 / 1e-14 = 1, and it must be accurate to 1e-12 despite the small
    // pivot.
    EXPECT_NEAR (b[0], 1.0, 1.0e-12);
}

} // namespace
} // namespace orukan
