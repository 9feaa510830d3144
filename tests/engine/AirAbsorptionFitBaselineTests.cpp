#include "bench/ReferenceFit.h"
#include "engine/AirAbsorptionEq.h"
#include "engine/SimdKernels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orukan
{
namespace
{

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

constexpr double gainToleranceDb = 1.0e-6;

class FitAgainstReference : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { SimdKernels::forceBaseline (GetParam()); }
    void TearDown() override { SimdKernels::forceBaseline (false); }
};

TEST_P (FitAgainstReference, EveryGainMatchesTheStraightforwardFitWithinAMicrodecibel)
{
    for (const auto& c : fitCases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.distance << " m, atmosphere " << c.atmosphere);

        bench::ReferenceFit reference (c.rate);
        const auto expected = reference.fit (c.distance, c.atmosphere);

        AirAbsorptionEq eq;
        eq.prepare (c.rate);
        eq.fit (c.distance, c.atmosphere);

        for (int k = 0; k < AirAbsorptionEq::numSections; ++k)
            EXPECT_NEAR (eq.getGainsDb()[static_cast<size_t> (k)], expected[static_cast<size_t> (k)], gainToleranceDb) << "section " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (BothInstructionSets, FitAgainstReference, testing::Values (false, true),
                          [] (const testing::TestParamInfo<bool>& info) { return info.param ? "Baseline" : "Dispatched"; });

TEST (SimdKernels, DecibelsOfAPowerRatioMatchTheLibraryLogarithm)
{
    std::vector<double> ratios;
    for (double r = 1.0e-31; r < 1.0e31; r *= 1.37)
        ratios.push_back (r);
    ratios.push_back (1.0);
    ratios.push_back (std::nextafter (1.0, 2.0));
    ratios.push_back (std::nextafter (1.0, 0.0));
    ratios.push_back (std::sqrt (2.0));
    ratios.push_back (std::sqrt (0.5));

    std::vector<double> db (ratios.size());
    for (const bool baseline : { false, true })
    {
        SimdKernels::forceBaseline (baseline);
        SimdKernels::powerRatioDb (ratios.data(), 1.0e-30, db.data(), static_cast<int> (db.size()));
        for (size_t j = 0; j < ratios.size(); ++j)
            EXPECT_NEAR (db[j], 10.0 * std::log10 (std::max (ratios[j], 1.0e-30)), 1.0e-13 * std::max (1.0, std::abs (db[j])))
                << ratios[j];
    }
    SimdKernels::forceBaseline (false);
}

} // namespace
} // namespace orukan
