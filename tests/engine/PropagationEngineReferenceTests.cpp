#include "tests/engine/InstructionSetTests.h"
#include "tests/engine/EngineReferenceOutput.h"
#include "tests/engine/EngineReferenceScenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace orukan
{
namespace
{

struct StoredReference
{
    const float* samples;
    size_t count;
};

const StoredReference storedReferences[] {
    { test::engineReferenceOutput0, std::size (test::engineReferenceOutput0) },
    { test::engineReferenceOutput1, std::size (test::engineReferenceOutput1) },
    { test::engineReferenceOutput2, std::size (test::engineReferenceOutput2) },
};

// The chain itself runs the same single-precision operations in the same order as the
// straightforward one; what may differ is the equaliser fit, whose maths is free to round
// differently in double precision and so can move a band gain by one float step. That stays far
// below -120 dB of full scale.
//
// The reference was captured with GNU libc. Another C library (the Windows build's) rounds sin, exp
// and tanh differently in their last bits, which moves the filter designs and the saturation by
// float steps and the output by up to about -100 dB of full scale; there the comparison can only
// show that the chain is the same, not that it is the same to the last bit.
#if defined(__GLIBC__)
constexpr float toleranceBelowFullScale = 1.0e-6f;
#else
constexpr float toleranceBelowFullScale = 1.0e-4f;
#endif

// Both instruction-set paths: the baseline one is what machines without AVX2 run.
class PropagationEngineReference : public test::OnBothInstructionSets
{
};

TEST_P (PropagationEngineReference, AutomatedRunsMatchTheStraightforwardChain)
{
    static_assert (std::size (test::engineReferenceRuns) == std::size (storedReferences));

    for (size_t r = 0; r < std::size (storedReferences); ++r)
    {
        const auto& run = test::engineReferenceRuns[r];
        SCOPED_TRACE (testing::Message() << run.sampleRate << " Hz, " << run.numChannels << " channel(s)");

        const auto output = test::renderEngineReference (run);
        const auto& reference = storedReferences[r];
        ASSERT_EQ ((output.size() + test::engineReferenceDecimation - 1) / test::engineReferenceDecimation, reference.count);

        float worst = 0.0f;
        size_t differing = 0;
        for (size_t k = 0; k < reference.count; ++k)
        {
            const float diff = std::abs (output[k * test::engineReferenceDecimation] - reference.samples[k]);
            worst = std::max (worst, diff);
            differing += diff != 0.0f ? 1 : 0;
        }

        EXPECT_LE (worst, toleranceBelowFullScale) << differing << " of " << reference.count << " samples differ";
    }
}

INSTANTIATE_TEST_SUITE_P (BothInstructionSets, PropagationEngineReference, testing::Values (false, true), test::instructionSetName);

} // namespace
} // namespace orukan
