#pragma once

#include "tests/support/BundlePath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace orukan::test
{

// Scans and instantiates the built bundle through JUCE's VST3 hosting, as a DAW does.
struct HostedPlugin
{
    // JUCE 7's Windows host scans the library inside a bundle, not the bundle folder itself.
    static juce::File pluginFile()
    {
        const juce::File bundle (bundlePath());
       #if JUCE_WINDOWS
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
       #else
        return bundle;
       #endif
    }

    static juce::PluginDescription describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, pluginFile().getFullPathName());
        return found.size() == 1 ? *found[0] : juce::PluginDescription {};
    }

    static std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
        settle();
        return instance;
    }

    // The plug-in reports some changes to its host asynchronously, through the message loop.
    static void settle (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Our own document inside the host's saved state: the host wraps the plug-in's component
    // state, which carries the plug-in's binary XML followed by the client's private block.
    static std::unique_ptr<juce::XmlElement> pluginDocument (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);

        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        if (hostXml == nullptr)
            return {};

        const auto* component = hostXml->getChildByName ("IComponent");
        if (component == nullptr)
            return {};

        juce::MemoryBlock componentState;
        componentState.fromBase64Encoding (component->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), static_cast<int> (componentState.getSize()));
    }

    // The parameter values of such a document, by parameter ID.
    static std::map<juce::String, double> documentValues (const juce::XmlElement& document)
    {
        std::map<juce::String, double> values;
        if (const auto* parameters = document.getChildByName ("PARAMETERS"))
            for (const auto* param : parameters->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
        return values;
    }

    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }
};

} // namespace orukan::test
