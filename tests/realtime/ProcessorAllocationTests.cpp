#include "tests/realtime/AllocationCounter.h"

#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orukan
{
namespace
{

// As a host drives the audio thread: blocks of varying size up to 20000 samples, parameters
// automated between blocks, host bypass switching on and off, on processors prepared for block
// sizes from 32 to 4096. Nothing of that may touch the heap.
TEST (ProcessorAllocations, BlockFunctionsNeverAllocate)
{
    const int preparedSizes[] = { 32, 64, 256, 1024, 4096 };
    const int hostBlocks[] = { 1, 32, 64, 100, 512, 4096, 8192, 9000, 20000 };
    const char* automated[] = { ParameterIds::distance, ParameterIds::atmosphere, ParameterIds::dust, ParameterIds::helmet,
                                ParameterIds::dryWet, ParameterIds::outputGain, ParameterIds::bypass };

    for (const double rate : { 44100.0, 96000.0 })
    {
        for (const int prepared : preparedSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, prepared for " + juce::String (prepared));
            OrukanAudioProcessor processor;
            processor.setCurrentProgram (3);
            processor.prepareToPlay (rate, prepared);

            juce::AudioBuffer<float> buffer (2, 20000);
            juce::MidiBuffer midi;
            midi.ensureSize (64);

            int64_t allocations = 0;
            int step = 0;
            for (int round = 0; round < 3; ++round)
            {
                for (const int size : hostBlocks)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < size; ++i)
                            buffer.setSample (ch, i, 0.3f * std::sin (0.01f * static_cast<float> (i + step)));

                    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);
                    ++step;

                    test::ScopedAllocationCounter counter;

                    // Automation arrives on the audio thread, through the parameters' listeners.
                    auto* parameter = processor.apvts.getParameter (automated[step % 7]);
                    parameter->setValueNotifyingHost (std::fmod (0.37f * static_cast<float> (step), 1.0f));

                    if (step % 5 == 4)
                        processor.processBlockBypassed (block, midi);
                    else
                        processor.processBlock (block, midi);

                    allocations += counter.getCount();
                }
            }

            EXPECT_EQ (allocations, 0);
        }
    }
}

} // namespace
} // namespace orukan
