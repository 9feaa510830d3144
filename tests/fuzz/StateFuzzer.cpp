// libFuzzer target: arbitrary bytes as a saved state handed back by a host.
//
// For every input: a prepared processor restores the bytes, processes a block, and saves its state
// again. The run stops (and libFuzzer keeps the input) when a parameter leaves its range or is not
// finite, when the block's output is not finite or leaves +-1, or when the saved state, restored
// into a fresh processor, does not give the same values. Crashes and sanitizer reports stop it too.

#include "engine/PluginProcessor.h"
#include "tests/fuzz/StateChecks.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

[[noreturn]] void fail (const std::string& what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what.c_str());
    std::abort();
}

void require (const std::string& problem)
{
    if (!problem.empty())
        fail (problem);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Parameters and their state tree expect JUCE's message manager, as inside a host. It stays up
    // until the process ends: shutting it down from a static destructor would run after JUCE's own
    // statics are gone.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace orukan;

    // One processor, prepared once: preparing for every input would spend most of the run fitting
    // the equaliser. Each input starts from the same saved state and from silence, so what it
    // restores does not depend on the inputs before it.
    static OrukanAudioProcessor processor;
    static const juce::MemoryBlock startState = []
    {
        processor.prepareToPlay (sampleRate, blockSize);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }();

    processor.setStateInformation (startState.getData(), static_cast<int> (startState.getSize()));
    processor.reset();

    processor.setStateInformation (data, static_cast<int> (std::min<size_t> (size, 1u << 30)));
    require (test::checkParameters (processor));

    juce::AudioBuffer<float> buffer (2, blockSize);
    uint32_t seed = 12345u;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            buffer.setSample (ch, i, 0.9f * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f));
        }

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            const float y = buffer.getSample (ch, i);
            if (!std::isfinite (y) || std::abs (y) > 1.0f)
                fail ("output sample " + std::to_string (y));
        }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    OrukanAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    require (test::compareStates (processor, fresh));

    return 0;
}
