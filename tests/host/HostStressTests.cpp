#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace orukan::test
{
namespace
{

    // The hosted plug-in prepared again and again, at every rate and block size, while every one of
    // its eight parameters is automated at random from the audio thread before each block, each of
    // them several times, through the host's parameter queue. The output stays finite and within +-1,
    // and the latency reported for a rate stays the same whatever the block size.
    TEST (HostStress, AutomationAtEveryRateAndBlockSize)
    {
        auto instance = HostedPlugin::create (44100.0, 512);
        ASSERT_NE (instance, nullptr);

        const auto& parameters = instance->getParameters();
        ASSERT_GE (parameters.size(), 8);

        std::mt19937 rng (99);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::map<double, int> latencyAtRate;

        for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
        {
            for (const int blockSize : {1, 7, 64, 4096, 20000})
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, block " << blockSize);
                instance->prepareToPlay (rate, blockSize);
                HostedPlugin::settle(); // the latency reaches a JUCE host asynchronously

                const int latency = instance->getLatencySamples();
                if (latencyAtRate.count (rate) == 0)
                    latencyAtRate[rate] = latency;
                EXPECT_EQ (latency, latencyAtRate[rate]);

                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                const int total = blockSize == 1 ? 4000 : static_cast<int> (rate * 0.1);
                int badSamples = 0;

                for (int done = 0; done < total; done += blockSize)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, unit (rng) * 2.0f - 1.0f);

                    for (int change = 0; change < 3; ++change)
                        for (int p = 0; p < 8; ++p)
                            parameters[p]->setValue (unit (rng) < 0.5f ? std::round (unit (rng)) : unit (rng));

                    instance->processBlock (buffer, midi);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            if (!std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 1.0f)
                                ++badSamples;
                }

                EXPECT_EQ (badSamples, 0);
                instance->releaseResources();
            }
        }

        // The latency grows with the rate (the bass-lag filter is longer at higher rates).
        EXPECT_LT (latencyAtRate[44100.0], latencyAtRate[384000.0]);
    }

} // namespace
} // namespace orukan::test
