#pragma once

#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace orukan::test
{

// Plain values of every parameter, in layout order.
inline std::vector<float> plainValues (const OrukanAudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto* id : ParameterIds::all)
        values.push_back (processor.getParameterValue (id));

    return values;
}

// Sets a parameter to a plain value the way a host or the editor does: normalised, notifying.
inline void setPlain (OrukanAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// A state blob as a host would hand it back: the document in JUCE's binary XML wrapper.
inline juce::MemoryBlock wrapState (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);

    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

inline void restore (OrukanAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Records what a processor tells its host: the index of each parameter it writes, and the current
// program whenever it says the program changed.
struct HostNoticeRecorder : juce::AudioProcessorListener
{
    std::vector<int> parameterIndices;
    std::vector<int> programsAtNotice;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { parameterIndices.push_back (index); }

    void audioProcessorChanged (juce::AudioProcessor* source, const ChangeDetails& details) override
    {
        if (details.programChanged)
            programsAtNotice.push_back (source->getCurrentProgram());
    }
};

} // namespace orukan::test
