#include "tests/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace orukan
{
namespace
{
    using test::everythingOn;
    using test::noiseSignal;

    struct LongRunResult
    {
        std::vector<float> left, right;
        int64_t counter = 0;
        int samplesSinceFit = 0;
        float lastFitDistance = 0.0f;
    };

    // An engine whose counters stand `skipped` samples further on, as after that much audio: a settled
    // stretch, then a move of distance and atmosphere that must be refitted.
    LongRunResult runAfter (int64_t skipped)
    {
        const auto settled = everythingOn (20.0f);
        auto moved = settled;
        moved.distance = 90.0f;
        moved.atmosphere = 0.4f;

        PropagationEngine engine;
        engine.prepare (48000.0, 512, 2, settled);
        engine.skipSamplesForTest (skipped);

        std::vector<std::vector<float>> warm{noiseSignal (4096, 1), noiseSignal (4096, 2)};
        test::runBlocks (engine, warm, 512);

        engine.setParameters (moved);
        std::vector<std::vector<float>> run{noiseSignal (30000, 3), noiseSignal (30000, 4)};
        test::runBlocks (engine, run, 512);

        return {run[0], run[1], engine.getSampleCounter(), engine.getSamplesSinceFit(), engine.getLastFitDistance()};
    }

    // The sample counter schedules the refit (every 32nd sample) and the filter updates (every 16th);
    // the samples since the last fit only ever need to read "at least 2048". Hours into a session both
    // pass 2^31, and the counter 2^32: nothing may wrap, stall or shift the schedule. The offsets are
    // multiples of 32 just before those marks, so an engine that starts there must sound exactly like
    // one that starts at 0 (its counters cross the marks, and the refit count saturates, in the warm-up).
    TEST (PropagationEngineLongRun, CountersPastTwoToThe31KeepTheSchedulesAndTheRefit)
    {
        const auto reference = runAfter (0);
        ASSERT_LT (reference.samplesSinceFit, 30000); // the move was fitted
        ASSERT_GT (reference.lastFitDistance, 20.0f);

        const int64_t offsets[] = {(int64_t{1} << 31) - 512, (int64_t{1} << 32) - 512, (int64_t{3} << 40) - 512};

        for (const auto offset : offsets)
        {
            SCOPED_TRACE (offset);
            const auto result = runAfter (offset);

            EXPECT_EQ (result.counter, offset + 4096 + 30000);
            EXPECT_EQ (result.samplesSinceFit, reference.samplesSinceFit);
            EXPECT_EQ (result.lastFitDistance, reference.lastFitDistance);
            EXPECT_EQ (result.left, reference.left);
            EXPECT_EQ (result.right, reference.right);
        }
    }

    // The count of samples since the last fit saturates instead of wrapping negative, so a move made
    // after half a day without one is still fitted.
    TEST (PropagationEngineLongRun, SamplesSinceFitSaturates)
    {
        PropagationEngine engine;
        engine.prepare (48000.0, 512, 1, everythingOn (20.0f));
        engine.skipSamplesForTest (std::numeric_limits<int>::max() - 100);

        std::vector<std::vector<float>> audio{noiseSignal (1024, 5)};
        test::runBlocks (engine, audio, 512);
        EXPECT_EQ (engine.getSamplesSinceFit(), std::numeric_limits<int>::max());

        engine.setParameters (everythingOn (30.0f));
        test::runBlocks (engine, audio, 512);
        EXPECT_LT (engine.getSamplesSinceFit(), 1024);
    }

} // namespace
} // namespace orukan
