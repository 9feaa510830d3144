/*
 * Compares the block and stereo paths with the one-sample-at-a-time processing, bit for bit, once
 * for each instruction-set parameter. The splitter test feeds the same noise and lag pattern to
 * two prepared splitters. One is run sample by sample, the other in runs whose lengths cycle
 * through an uneven list. The cascade test builds per-section left and right biquads plus copies
 * of them. It filters interleaved stereo with the copies sample by sample, runs the originals
 * through biquadCascadeStereo in two calls, and compares both the output and each section's final
 * state.
 */
#include "tests/engine/InstructionSetTests.h"
#include "tests/engine/EngineTestHelpers.h"

#include "engine/BassLagSplitter.h"
#include "engine/Biquad.h"
#include "engine/FilterDesign.h"
#include "engine/AudioKernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace orukan
{
namespace
{

// The block paths against the one-sample-at-a-time ones they replace in the engine, bit for bit,
// on both instruction-set paths, for odd run lengths and runs longer than the splitter's history.
class BlockProcessing : public test::OnBothInstructionSets
{
};

TEST_P (BlockProcessing, SplitterBlocksEqualSampleBySampleBitForBit)
{
    for (const double rate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = test::noiseSignal (30000, 7);
        std::vector<float> lags (input.size());
        for (size_t n = 0; n < lags.size(); ++n)
            lags[n] = n % 3000 < 500 ? 0.0f : 0.37f + static_cast<float> (n % 977) * 1.21f; // off, fractional, whole

        BassLagSplitter bySample, byBlock;
        bySample.prepare (rate);
        byBlock.prepare (rate);

        std::vector<float> expected (input.size()), actual (input.size());
        for (size_t n = 0; n < input.size(); ++n)
            expected[n] = bySample.processSample (input[n], lags[n]);

        // One cycle of runs covers 5076 samples, so the 30000 inputs see almost six cycles,
        // including the 5000-sample run.
        constexpr int runs[] { 1, 7, 16, 33, 5000, 3, 16 };
        for (size_t start = 0, r = 0; start < input.size(); ++r)
        {
            // The last run is cut to what remains of the input, so no call reads past the end.
            const auto len = std::min (static_cast<size_t> (runs[r % std::size (runs)]), input.size() - start);
            byBlock.processBlock (input.data() + start, lags.data() + start, actual.data() + start, static_cast<int> (len));
            start += len;
        }

        EXPECT_EQ (actual, expected);
    }
}

TEST_P (BlockProcessing, StereoCascadeEqualsSectionBySectionBitForBit)
{
    const auto left = test::noiseSignal (37, 3);
    const auto right = test::noiseSignal (37, 4);

    // From one section up to nine, so any grouping of sections inside the kernel meets both full
    // and partial groups.
    for (int numSections = 1; numSections <= 9; ++numSections)
    {
        SCOPED_TRACE (numSections);
        std::vector<Biquad> l (static_cast<size_t> (numSections)), r (static_cast<size_t> (numSections));
        for (size_t k = 0; k < l.size(); ++k)
        {
            // Each section gets different settings, so swapping or skipping a section changes the
            // result.
            l[k].setCoefficients (FilterDesign::peaking (48000.0, 100.0 * static_cast<double> (k + 1), 1.3, 4.0 - static_cast<double> (k)));
            r[k].setCoefficients (FilterDesign::lowPass (48000.0, 3000.0 + 500.0 * static_cast<double> (k), 0.8));
        }
        // The copies are taken before any processing, so they start from the same zero state as
        // the originals.
        auto lExpected = l, rExpected = r;

        std::vector<float> interleaved, expected;
        for (size_t n = 0; n < left.size(); ++n)
        {
            // The stereo kernel works on frames of left then right, so the reference builds the
            // same layout.
            interleaved.insert (interleaved.end(), { left[n], right[n] });
            float xl = left[n], xr = right[n];
            for (size_t k = 0; k < l.size(); ++k)
            {
                xl = lExpected[k].processSample (xl);
                xr = rExpected[k].processSample (xr);
            }
            expected.insert (expected.end(), { xl, xr });
        }

        // Two runs, so the state carried between them counts too.
        AudioKernels::biquadCascadeStereo (l.data(), r.data(), numSections, interleaved.data(), 16);
        // The first call handles 16 frames, or 32 floats. The second starts 32 floats in and
        // handles the remaining 21 frames, 37 in all.
        AudioKernels::biquadCascadeStereo (l.data(), r.data(), numSections, interleaved.data() + 32, 21);

        EXPECT_EQ (interleaved, expected);
        for (size_t k = 0; k < l.size(); ++k)
        {
            // Matching s1 and s2 show that the state carried out of the kernel equals the
            // per-sample state, not only the output.
            EXPECT_EQ (l[k].s1, lExpected[k].s1);
            EXPECT_EQ (l[k].s2, lExpected[k].s2);
            EXPECT_EQ (r[k].s1, rExpected[k].s1);
            EXPECT_EQ (r[k].s2, rExpected[k].s2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BothInstructionSets, BlockProcessing, testing::Values (false, true), test::instructionSetName);

} // namespace
} // namespace orukan
