#pragma once

#include "engine/InstructionSet.h"

#include <gtest/gtest.h>

#include <string>

namespace orukan::test
{

/** A fixture for tests that must hold on both kernel paths: the parameter true forces the
    baseline for the test's lifetime, false leaves the automatic choice (AVX2 where available).
    Instantiate with testing::Values (false, true) and instructionSetName. */
class OnBothInstructionSets : public testing::TestWithParam<bool>
{
protected:
    const InstructionSet::ScopedBaseline baseline{GetParam()};
};

inline std::string instructionSetName (const testing::TestParamInfo<bool>& paramInfo)
{
    return paramInfo.param ? "Baseline" : "Dispatched";
}

} // namespace orukan::test
