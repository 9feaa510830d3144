#include "tests/realtime/AllocationCounter.h"

#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace orukan
{
namespace
{

    // A host automating every parameter at random: all eight every block, and a few of them again
    // inside the block, where a host that applies its parameter queue sample-accurately splits the
    // block. Values land on the ends of the ranges as often as in between.
    class AutomationStorm
    {
    public:
        explicit AutomationStorm (uint32_t seed) : rng (seed) {}

        void automateAll (OrukanAudioProcessor& processor)
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (nextValue());
        }

        void automateSome (OrukanAudioProcessor& processor)
        {
            const auto& parameters = processor.getParameters();
            const int count = pick (1, 4);
            for (int i = 0; i < count; ++i)
                parameters[pick (0, parameters.size() - 1)]->setValueNotifyingHost (nextValue());
        }

        int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (rng); }
        float sample() { return std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng); }

    private:
        float nextValue()
        {
            switch (pick (0, 3))
            {
                case 0:
                    return 0.0f;
                case 1:
                    return 1.0f;
                default:
                    return std::uniform_real_distribution<float> (0.0f, 1.0f) (rng);
            }
        }

        std::mt19937 rng;
    };

    struct StormReport
    {
        int64_t allocations = 0;
        int64_t badSamples = 0; // not finite, or beyond +-1
        float firstBadSample = 0.0f;
        bool latencyChanged = false;
    };

    // Runs totalSamples of full-scale noise through a prepared processor in host blocks of blockSize,
    // under the storm; about one block in 40 goes through the host's bypass.
    StormReport runStorm (OrukanAudioProcessor& processor, int blockSize, int64_t totalSamples, AutomationStorm& storm)
    {
        StormReport report;
        const int latency = processor.getLatencySamples();

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int64_t done = 0; done < totalSamples; done += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, storm.sample());

            // Up to two split points inside the block.
            int splits[4] = {0, 0, 0, blockSize};
            splits[1] = storm.pick (0, blockSize);
            splits[2] = storm.pick (splits[1], blockSize);
            const bool hostBypass = storm.pick (0, 39) == 0;

            {
                test::ScopedAllocationCounter counter;
                storm.automateAll (processor);

                for (int part = 0; part < 3; ++part)
                {
                    const int start = splits[part];
                    const int length = splits[part + 1] - start;
                    if (length == 0)
                        continue;

                    if (part > 0)
                        storm.automateSome (processor);

                    float* channels[] = {buffer.getWritePointer (0) + start, buffer.getWritePointer (1) + start};
                    juce::AudioBuffer<float> piece (channels, 2, length);
                    if (hostBypass)
                        processor.processBlockBypassed (piece, midi);
                    else
                        processor.processBlock (piece, midi);
                }
                report.allocations += counter.getCount();
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    if (!std::isfinite (y) || std::abs (y) > 1.0f)
                    {
                        if (report.badSamples++ == 0)
                            report.firstBadSample = y;
                    }
                }

            report.latencyChanged = report.latencyChanged || processor.getLatencySamples() != latency;
        }

        return report;
    }

    void expectSound (const StormReport& report)
    {
        EXPECT_EQ (report.allocations, 0);
        EXPECT_EQ (report.badSamples, 0) << "first: " << report.firstBadSample;
        EXPECT_FALSE (report.latencyChanged);
    }

    int latencyAt (double rate)
    {
        OrukanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        return processor.getLatencySamples();
    }

    //==============================================================================
    struct StressCase
    {
        double rate;
        int blockSize;
    };

    // How long each combination runs. A host's everyday settings (44.1 kHz in blocks of 64, 48 kHz in
    // blocks of 4096, 96 kHz in blocks of 20000) run a whole minute of audio, which takes every ramp,
    // refit and schedule through thousands of cycles; the other combinations run two seconds (dozens
    // of equaliser refits and hundreds of parameter jumps at every rate), and single-sample blocks
    // half a second, since each sample there is a whole host call. That keeps the program fast enough
    // to run under the sanitizers as well.
    double secondsFor (const StressCase& c)
    {
        if ((c.rate == 44100.0 && c.blockSize == 64) || (c.rate == 48000.0 && c.blockSize == 4096) || (c.rate == 96000.0 && c.blockSize == 20000))
            return 60.0;
        return c.blockSize == 1 ? 0.5 : 2.0;
    }

    class ProcessorStress : public testing::TestWithParam<StressCase>
    {
    };

    TEST_P (ProcessorStress, AutomationStormKeepsTheOutputSoundWithoutAllocating)
    {
        const auto c = GetParam();
        OrukanAudioProcessor processor;
        processor.prepareToPlay (c.rate, c.blockSize);

        AutomationStorm storm (static_cast<uint32_t> (c.rate) + static_cast<uint32_t> (c.blockSize));
        expectSound (runStorm (processor, c.blockSize, static_cast<int64_t> (secondsFor (c) * c.rate), storm));
    }

    std::vector<StressCase> allStressCases()
    {
        std::vector<StressCase> cases;
        for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
            for (const int blockSize : {1, 7, 64, 4096, 20000})
                cases.push_back ({rate, blockSize});
        return cases;
    }

    INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, ProcessorStress, testing::ValuesIn (allStressCases()),
                              [] (const testing::TestParamInfo<StressCase>& testCase)
                              {
                                  return "Rate" + std::to_string (static_cast<int> (testCase.param.rate)) + "Block" + std::to_string (testCase.param.blockSize);
                              });

    //==============================================================================
    // A host may prepare again, at another rate or block size, in the middle of a session: the latency
    // follows the rate alone, and the storm goes on without a fault.
    TEST (ProcessorStressPreparation, PreparingAgainMidRun)
    {
        const StressCase steps[] = {{48000.0, 512}, {96000.0, 64}, {44100.0, 20000}, {48000.0, 7}, {384000.0, 4096}, {192000.0, 1}, {48000.0, 20000}};

        OrukanAudioProcessor processor;
        AutomationStorm storm (7u);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (testing::Message() << step.rate << " Hz, block " << step.blockSize);
            processor.prepareToPlay (step.rate, step.blockSize);
            EXPECT_EQ (processor.getLatencySamples(), latencyAt (step.rate));

            const auto samples = static_cast<int64_t> ((step.blockSize == 1 ? 0.05 : 0.3) * step.rate);
            expectSound (runStorm (processor, step.blockSize, samples, storm));
        }
    }

    // Below 8 kHz (and for rates that are no rate at all) the plug-in runs as at 8 kHz; above 384 kHz
    // it runs at the rate it is given.
    TEST (ProcessorStressPreparation, RatesBelow8kHzAndAbove384kHz)
    {
        const int at8k = latencyAt (8000.0);
        for (const double rate : {7999.0, 4000.0, 1.0, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()})
        {
            SCOPED_TRACE (rate);
            OrukanAudioProcessor processor;
            processor.prepareToPlay (rate, 64);
            EXPECT_EQ (processor.getLatencySamples(), at8k);

            AutomationStorm storm (11u);
            expectSound (runStorm (processor, 64, 16000, storm));
        }

        for (const double rate : {768000.0, 1536000.0})
        {
            SCOPED_TRACE (rate);
            PropagationEngine engine;
            engine.prepare (rate, 512, 2, ParameterSnapshot{});

            OrukanAudioProcessor processor;
            processor.prepareToPlay (rate, 512);
            EXPECT_EQ (processor.getLatencySamples(), engine.getLatencySamples());
            EXPECT_GT (processor.getLatencySamples(), latencyAt (384000.0) - 1);

            AutomationStorm storm (13u);
            expectSound (runStorm (processor, 512, static_cast<int64_t> (rate * 0.25), storm));
        }
    }

} // namespace
} // namespace orukan
