#include "tests/realtime/AllocationCounter.h"

#include "engine/PropagationEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace orukan
{
namespace
{

TEST (AllocationCounter, SeesOperatorNewMallocAndJuceBuffersOnlyInsideItsScope)
{
    {
        test::ScopedAllocationCounter counter;
        auto p = std::make_unique<int> (3);
        std::vector<float> v (100);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        const int64_t count = counter.getCount();
        // Use everything, so the compiler keeps every allocation.
        volatile float sink = static_cast<float> (*p) + v[3] + buffer.getSample (1, 3);
        (void) sink;
        // JUCE's buffer allocates with malloc, which is counted only where malloc is interposed
        // (not under the sanitizers, whose allocator must see it).
        EXPECT_GE (count, test::mallocIsCounted() ? 3 : 2);
    }

    if (test::mallocIsCounted())
    {
        test::ScopedAllocationCounter counter;
        // Through a volatile pointer, so the compiler cannot drop the pair.
        void* volatile raw = std::malloc (16);
        std::free (raw);
        EXPECT_EQ (counter.getCount(), 1);
    }

    test::ScopedAllocationCounter counter;
    EXPECT_EQ (counter.getCount(), 0);
}

/** The settings of block b of n: every control moves, distance sweeps 0 -> 150 m so the equaliser
    refits throughout, and dust, helmet, atmosphere and bypass switch their stages on and off. */
ParameterSnapshot settingsFor (int b, int n)
{
    const float t = static_cast<float> (b) / static_cast<float> (n);
    ParameterSnapshot s;
    s.distance = 150.0f * t;
    s.atmosphere = (b / 50) % 3 == 0 ? 0.0f : 0.5f + 0.5f * std::sin (9.0f * t);
    s.dust = (b / 70) % 2 == 0 ? 0.0f : 0.8f;
    s.bassLag = 2.0f * t;
    s.helmet = (b / 40) % 2 == 0 ? 0.0f : t;
    s.dryWet = 0.3f + 0.7f * t;
    s.outputGain = -24.0f + 48.0f * t;
    s.bypass = (b / 90) % 4 == 3 ? 1.0f : 0.0f;
    return s;
}

TEST (EngineAllocation, ProcessNeverAllocatesWhileEveryParameterMoves)
{
    const struct
    {
        double rate;
        int channels;
    } setups[] = { { 44100.0, 2 }, { 48000.0, 2 }, { 96000.0, 2 }, { 48000.0, 1 } };

    for (const auto& setup : setups)
    {
        // Host blocks from 1 to 4096 samples, prepared for that size, and one host block far longer
        // than the engine was prepared for, which process() cuts into chunks.
        const struct
        {
            int blockSize, preparedSize;
        } blocks[] = { { 1, 1 }, { 17, 17 }, { 64, 64 }, { 512, 512 }, { 1000, 1000 }, { 4096, 4096 }, { 20000, 512 } };

        for (const auto [blockSize, preparedSize] : blocks)
        {
            SCOPED_TRACE (testing::Message() << setup.rate << " Hz, " << setup.channels << " ch, block " << blockSize);

            PropagationEngine engine;
            engine.prepare (setup.rate, preparedSize, setup.channels, settingsFor (0, 1));

            // Long enough for many refits (one per 2048 samples at most) and every on/off toggle.
            const int totalSamples = static_cast<int> (setup.rate * 1.5);
            const int numBlocks = (totalSamples + blockSize - 1) / blockSize;

            std::vector<std::vector<float>> audio (2, std::vector<float> (static_cast<size_t> (blockSize)));
            float* channels[] = { audio[0].data(), audio[1].data() };

            // Enough toggling switch points for small block counts too.
            const int settingsSteps = std::max (numBlocks, 400);
            int64_t allocations = 0;
            int fitsSeen = 0;
            float phase = 0.0f;

            for (int b = 0; b < numBlocks; ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    phase += 0.05f;
                    audio[0][static_cast<size_t> (i)] = 0.5f * std::sin (phase);
                    audio[1][static_cast<size_t> (i)] = 0.4f * std::cos (phase * 1.3f);
                }

                const auto settings = settingsFor (static_cast<int> (static_cast<int64_t> (b) * settingsSteps / numBlocks), settingsSteps);
                const float fitBefore = engine.getLastFitDistance();
                {
                    test::ScopedAllocationCounter counter;
                    engine.setParameters (settings);
                    engine.process (channels, setup.channels, blockSize);
                    allocations += counter.getCount();
                }
                if (engine.getLastFitDistance() != fitBefore)
                    ++fitsSeen;
            }

            EXPECT_EQ (allocations, 0);
            // Blocks in which the equaliser was refitted; the first block starts where prepare() fitted.
            EXPECT_GE (fitsSeen, std::min (10, numBlocks - 1));
        }
    }
}

TEST (EngineAllocation, ResetDoesNotAllocate)
{
    PropagationEngine engine;
    engine.prepare (48000.0, 512, 2, ParameterSnapshot {});

    test::ScopedAllocationCounter counter;
    engine.reset();
    EXPECT_EQ (counter.getCount(), 0);
}

} // namespace
} // namespace orukan
