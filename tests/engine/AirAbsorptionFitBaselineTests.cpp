/*
 * Checks the equaliser's fitted section gains, and the fit kernels they rest on, against
 * straightforward reference computations. The parameterised suite runs once for each parameter
 * value: for every rate, distance and atmosphere blend, it fits a ReferenceFit and a prepared
 * AirAbsorptionEq and compares every section gain. The kernel tests switch paths themselves with a
 * scoped baseline guard. They compare the decibel conversion, the summed peaking responses and the
 * peaking raise with std::log10 or std::log1p. The last two share a PeakingTable of e and s terms
 * laid out band by band.
 */
#include "tests/engine/InstructionSetTests.h"
#include "tests/support/ReferenceFit.h"
#include "engine/AirAbsorptionEq.h"
#include "engine/FilterDesign.h"
#include "engine/FitKernels.h"
#include "engine/InstructionSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orukan
{
namespace
{

// One fit input: sample rate in Hz, distance in metres, and an atmosphere weight that the cases
// keep between 0 and 1.
struct FitCase
{
    double rate, distance, atmosphere;
};

// Rates from the lowest the equaliser accepts to 192 kHz; distances from the flat cases (zero, the
// 1e-8 m threshold, curves under 0.02 dB) through near and middle to the 150 m end, where gains
// reach their bounds; both atmospheres and blends between them.
constexpr FitCase fitCases[] {
    { 48000.0, 0.0, 1.0 },     { 48000.0, 1.0e-8, 1.0 },  { 48000.0, 0.004, 1.0 }, { 48000.0, 0.1, 0.0 },
    { 48000.0, 0.5, 1.0 },     { 48000.0, 4.0, 1.0 },     { 48000.0, 4.0, 0.0 },   { 48000.0, 37.5, 0.4 },
    { 48000.0, 60.0, 1.0 },    { 48000.0, 100.0, 0.0 },   { 48000.0, 150.0, 1.0 }, { 48000.0, 150.0, 0.0 },
    { 8000.0, 20.0, 1.0 },     { 8000.0, 150.0, 1.0 },    { 22050.0, 75.0, 0.7 },  { 44100.0, 1.5, 1.0 },
    { 44100.0, 150.0, 1.0 },   { 88200.0, 12.0, 0.2 },    { 96000.0, 150.0, 1.0 }, { 192000.0, 80.0, 1.0 },
    { 192000.0, 150.0, 0.0 },
};

// The tolerance is absolute, in dB, for each section: a gain of -12 dB must land between
// -12.000001 and -11.999999.
constexpr double gainToleranceDb = 1.0e-6;

// Carries no state of its own; the false and true parameters given to the instantiation below pick
// the path each run uses.
class FitAgainstReference : public test::OnBothInstructionSets
{
};

TEST_P (FitAgainstReference, EveryGainMatchesTheStraightforwardFitWithinAMicrodecibel)
{
    for (const auto& c : fitCases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.distance << " m, atmosphere " << c.atmosphere);

        // The reference needs only the rate up front. It is then fitted per case, mirroring
        // prepare before fit on the equaliser.
        test::ReferenceFit reference (c.rate);
        const auto expected = reference.fit (c.distance, c.atmosphere);

        AirAbsorptionEq eq;
        eq.prepare (c.rate);
        eq.fit (c.distance, c.atmosphere);

        // Every index from 0 to numSections - 1 is checked, and the streamed message names the
        // section that fails.
        for (int k = 0; k < AirAbsorptionEq::numSections; ++k)
            EXPECT_NEAR (eq.getGainsDb()[static_cast<size_t> (k)], expected[static_cast<size_t> (k)], gainToleranceDb) << "section " << k;
    }
}

// Each test runs twice, with false and with true, and instructionSetName turns the parameter into
// the test's name.
INSTANTIATE_TEST_SUITE_P (BothInstructionSets, FitAgainstReference, testing::Values (false, true), test::instructionSetName);

TEST (FitKernels, DecibelsOfAPowerRatioMatchTheLibraryLogarithm)
{
    std::vector<double> ratios;
    // A geometric sweep by 1.37 from 1e-31 to just below 1e31, about 450 ratios. The lowest lies
    // under the 1e-30 floor, so clamping is exercised too.
    for (double r = 1.0e-31; r < 1.0e31; r *= 1.37)
        ratios.push_back (r);
    // Exactly 1 and its two neighbours give results near 0 dB, where the absolute part of the
    // tolerance governs. The square roots of 2 and 0.5 give about +3.01 and -3.01 dB.
    ratios.push_back (1.0);
    ratios.push_back (std::nextafter (1.0, 2.0));
    ratios.push_back (std::nextafter (1.0, 0.0));
    ratios.push_back (std::sqrt (2.0));
    ratios.push_back (std::sqrt (0.5));

    std::vector<double> db (ratios.size());
    for (const bool baseline : { false, true })
    {
        // The guard holds the chosen path for this iteration only, so the false pass and the true
        // pass each check their own output against the same library values.
        const InstructionSet::ScopedBaseline guard (baseline);
        // With the 1e-30 floor, ratios below it come out as -300 dB, which is what the std::max in
        // the expected value reproduces.
        FitKernels::powerRatioDb (ratios.data(), 1.0e-30, db.data(), static_cast<int> (db.size()));
        for (size_t j = 0; j < ratios.size(); ++j)
            EXPECT_NEAR (db[j], 10.0 * std::log10 (std::max (ratios[j], 1.0e-30)), 1.0e-13 * std::max (1.0, std::abs (db[j])))
                << ratios[j];
    }
}

// Terms of peaking sections over a spread of centres and points, as the equaliser tabulates them.
struct PeakingTable
{
    // 24 bands by 37 points make 888 entries. Entry k * points + j holds band k at point j, so
    // each band's row is contiguous.
    static constexpr int bands = 24, points = 37;
    std::vector<double> e = std::vector<double> (bands * points), s = std::vector<double> (bands * points);

    PeakingTable()
    {
        for (int k = 0; k < bands; ++k)
            for (int j = 0; j < points; ++j)
            {
                // Centres run geometrically from 50 Hz at k = 0 to 14 kHz at k = 23. Evaluation
                // points run from 40 Hz at j = 0 to 14 kHz at j = 36, all at 48 kHz.
                const auto terms = FilterDesign::peakingResponseTerms (48000.0, 50.0 * std::pow (280.0, k / 23.0), 40.0 * std::pow (350.0, j / 36.0));
                e[static_cast<size_t> (k * points + j)] = terms.e;
                s[static_cast<size_t> (k * points + j)] = terms.s;
            }
    }
};

TEST (FitKernels, SummedPeakingResponsesMatchTheSumOfLibraryLogarithms)
{
    const PeakingTable table;
    std::vector<double> p2 (PeakingTable::bands), q2 (PeakingTable::bands);
    for (int k = 0; k < PeakingTable::bands; ++k)
    {
        // Gains from -40 to +12 dB, alternating in sign, with alpha from 0.003 to 0.3.
        const double gain = k % 2 == 0 ? -40.0 + 1.5 * k : 12.0 - 0.4 * k;
        // Alpha grows geometrically from 0.003 at k = 0 to 0.3 at k = 23.
        const double alpha = 0.003 * std::pow (100.0, k / 23.0);
        // Amplitude is 10^(gain/40): a -40 dB band gives 0.1, so p2 = (0.1 alpha)^2 and q2 = (10
        // alpha)^2.
        const double amp = std::pow (10.0, gain / 40.0);
        p2[static_cast<size_t> (k)] = (alpha * amp) * (alpha * amp);
        q2[static_cast<size_t> (k)] = (alpha / amp) * (alpha / amp);
    }

    std::vector<double> db (PeakingTable::points);
    for (const bool baseline : { false, true })
    {
        const InstructionSet::ScopedBaseline guard (baseline);
        // One call sums all 24 bands for each of the 37 points into db.
        FitKernels::peakingSumDb (table.e.data(), table.s.data(), p2.data(), q2.data(), PeakingTable::bands, db.data(), PeakingTable::points);
        for (int j = 0; j < PeakingTable::points; ++j)
        {
            // Per point, the expected value adds each band's 10 log10 of the ratio (e + p2 s) / (e
            // + q2 s) in band order. The tolerance is relative, at 1e-12 of the sum.
            double expected = 0.0;
            for (int k = 0; k < PeakingTable::bands; ++k)
            {
                const auto i = static_cast<size_t> (k * PeakingTable::points + j);
                const auto kk = static_cast<size_t> (k);
                expected += 10.0 * std::log10 ((table.e[i] + p2[kk] * table.s[i]) / (table.e[i] + q2[kk] * table.s[i]));
            }
            EXPECT_NEAR (db[static_cast<size_t> (j)], expected, 1.0e-12 * std::max (1.0, std::abs (expected))) << "point " << j;
        }
    }
}

TEST (FitKernels, PeakingRaiseMatchesTheLibraryLogarithmOfItsRatio)
{
    const PeakingTable table;
    std::vector<double> weight (PeakingTable::points);
    for (int j = 0; j < PeakingTable::points; ++j)
        weight[static_cast<size_t> (j)] = 0.02 + j / 36.0;

    // Numerator coefficients at most 0.03 of the denominator's keep |sigma| <= 0.03; both signs.
    constexpr FitKernels::PeakingRaise raises[] { { 0.0029, 1.1e-4, 0.1, 0.004 },
                                                  { -0.0003, -2.0e-9, 0.02, 1.0e-7 },
                                                  { 0.0, 0.0, 1.0, 1.0 } };
    // Folded into the expected value as a plain factor, so a kernel that drops or squares it
    // fails.
    constexpr double scale = 5.0;

    std::vector<double> out (PeakingTable::points);
    for (const bool baseline : { false, true })
    {
        const InstructionSet::ScopedBaseline guard (baseline);
        for (const auto& c : raises)
            for (int k = 0; k < PeakingTable::bands; k += 7)
            {
                // The start of band k's contiguous row of 37 terms.
                const double* e = table.e.data() + k * PeakingTable::points;
                const double* s = table.s.data() + k * PeakingTable::points;
                FitKernels::peakingRaiseDb (e, s, c, scale, weight.data(), out.data(), PeakingTable::points);
                for (int j = 0; j < PeakingTable::points; ++j)
                {
                    const double es = e[j] * s[j], ss = s[j] * s[j];
                    // Sigma is computed from the same terms as in the kernel's input. The all-zero
                    // raise gives sigma 0 and an expected output of exactly 0.
                    const double sigma = (es * c.num1 + ss * c.num2) / (2.0 * e[j] * e[j] + es * c.den1 + ss * c.den2);
                    // The expected formula below is only checked inside |sigma| <= 0.03, so a case
                    // outside it stops the test rather than testing a different range.
                    ASSERT_LE (std::abs (sigma), 0.03);
                    // log1p(2 sigma / (1 - sigma)) equals ln((1 + sigma) / (1 - sigma)). Dividing
                    // by ln 10 and multiplying by 10 turns it into dB, then the weight and scale
                    // apply.
                    const double expected = scale * weight[static_cast<size_t> (j)] * 10.0 * std::log1p (2.0 * sigma / (1.0 - sigma)) / std::log (10.0);
                    EXPECT_NEAR (out[static_cast<size_t> (j)], expected, 1.0e-14) << "band " << k << ", point " << j;
                }
            }
    }
}

} // namespace
} // namespace orukan
