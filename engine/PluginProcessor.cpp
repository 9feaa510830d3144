#include "engine/PluginProcessor.h"

#include <cmath>

namespace orukan
{
namespace
{
    const juce::Identifier stateTreeType { "PARAMETERS" };

    // The saved state document.
    const juce::Identifier stateRootTag { "OrukanState" };
    const juce::Identifier stateVersionAttribute { "version" };
    const juce::Identifier statePresetAttribute { "preset" };
    const juce::Identifier stateCustomAttribute { "custom" };
    constexpr int stateVersion = 1;

    // How the parameter tree stores each parameter's plain value.
    const juce::Identifier parameterNodeType { "PARAM" };
    const juce::Identifier parameterIdProperty { "id" };
    const juce::Identifier parameterValueProperty { "value" };

    constexpr double tailSeconds = 4.0;
    constexpr float bypassOnThreshold = 0.5f;

    int lastProgramIndex() { return static_cast<int> (factoryPresets.size()) - 1; }

    // Prepares a restored parameter tree so that every parameter ends up with a usable value:
    // - a parameter the document does not name keeps its current value (the tree gets a node
    //   holding it, since the parameter tree would otherwise fall back to the default);
    // - a stored value that reads as NaN or infinity would reach the audio path and silence or
    //   corrupt it, so it counts as absent and the parameter keeps its current value. A stored
    //   value is read as a float the way the parameter tree reads it (the text's leading number).
    // A node without a value still restores its parameter's default.
    void completeParameterTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
    {
        for (const auto* id : ParameterIds::all)
        {
            const auto* current = parameters.getRawParameterValue (id);

            if (current == nullptr)
                continue;

            auto node = tree.getChildWithProperty (parameterIdProperty, juce::String (id));

            if (! node.isValid())
            {
                node = juce::ValueTree (parameterNodeType);
                node.setProperty (parameterIdProperty, juce::String (id), nullptr);
                node.setProperty (parameterValueProperty, current->load(), nullptr);
                tree.appendChild (node, nullptr);
                continue;
            }

            if (node.hasProperty (parameterValueProperty)
                && ! std::isfinite (static_cast<float> (node.getProperty (parameterValueProperty))))
                node.setProperty (parameterValueProperty, current->load(), nullptr);
        }
    }
} // namespace

OrukanAudioProcessor::OrukanAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateTreeType, createParameterLayout())
{
    for (const auto* id : ParameterIds::all)
        apvts.addParameterListener (id, this);

    cacheParameterPointers();
}

OrukanAudioProcessor::~OrukanAudioProcessor()
{
    for (const auto* id : ParameterIds::all)
        apvts.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout OrukanAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : floatParameters)
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel (definition.label)
                              .withStringFromValueFunction (definition.valueToText);

        if (definition.textToValue != nullptr)
            attributes = attributes.withValueFromStringFunction (definition.textToValue);

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { definition.id, parameterVersionHint },
            definition.name,
            juce::NormalisableRange<float> (definition.start, definition.end, 0.0f, definition.skew, false),
            defaultPreset.*(definition.presetValue),
            attributes));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { ParameterIds::bypass, parameterVersionHint },
        bypassParameterName,
        defaultPreset.bypass));

    return layout;
}

void OrukanAudioProcessor::cacheParameterPointers()
{
    distanceParam = apvts.getRawParameterValue (ParameterIds::distance);
    atmosphereParam = apvts.getRawParameterValue (ParameterIds::atmosphere);
    dustParam = apvts.getRawParameterValue (ParameterIds::dust);
    bassLagParam = apvts.getRawParameterValue (ParameterIds::bassLag);
    helmetParam = apvts.getRawParameterValue (ParameterIds::helmet);
    dryWetParam = apvts.getRawParameterValue (ParameterIds::dryWet);
    outputGainParam = apvts.getRawParameterValue (ParameterIds::outputGain);
    bypassParam = apvts.getRawParameterValue (ParameterIds::bypass);
}

ParameterSnapshot OrukanAudioProcessor::getParameterSnapshot() const
{
    const auto read = [] (const std::atomic<float>* value) { return value != nullptr ? value->load() : 0.0f; };

    ParameterSnapshot snapshot;
    snapshot.distance = read (distanceParam);
    snapshot.atmosphere = read (atmosphereParam);
    snapshot.dust = read (dustParam);
    snapshot.bassLag = read (bassLagParam);
    snapshot.helmet = read (helmetParam);
    snapshot.dryWet = read (dryWetParam);
    snapshot.outputGain = read (outputGainParam);
    snapshot.bypass = read (bypassParam) >= bypassOnThreshold ? 1.0f : 0.0f;
    return snapshot;
}

float OrukanAudioProcessor::getParameterValue (const juce::String& parameterID) const
{
    if (const auto* value = apvts.getRawParameterValue (parameterID))
        return value->load();

    return 0.0f;
}

void OrukanAudioProcessor::parameterChanged (const juce::String&, float)
{
    // May run on the audio thread: one atomic load and at most one atomic store.
    if (loadingPreset.load())
        return;

    presetModified.store (true);
}

const juce::String OrukanAudioProcessor::getName() const
{
    return "Orukan";
}

void OrukanAudioProcessor::prepareToPlay (double, int)
{
    prepared = true;
}

void OrukanAudioProcessor::releaseResources()
{
    prepared = false;
}

void OrukanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    midiMessages.clear();

    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

double OrukanAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds;
}

bool OrukanAudioProcessor::acceptsMidi() const
{
    return false;
}

bool OrukanAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* OrukanAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool OrukanAudioProcessor::hasEditor() const
{
    return true;
}

int OrukanAudioProcessor::getNumPrograms()
{
    return static_cast<int> (factoryPresets.size());
}

int OrukanAudioProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void OrukanAudioProcessor::setCurrentProgram (int index)
{
    if (static_cast<unsigned int> (index) > static_cast<unsigned int> (lastProgramIndex()))
        return;

    const auto& preset = factoryPresets[static_cast<size_t> (index)];

    loadingPreset.store (true);

    for (const auto& definition : floatParameters)
        if (auto* parameter = apvts.getParameter (definition.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (preset.*(definition.presetValue)));

    // Every preset switches the bypass off; its value is already normalised.
    if (auto* bypass = apvts.getParameter (ParameterIds::bypass))
        bypass->setValueNotifyingHost (preset.bypass ? 1.0f : 0.0f);

    // The program index becomes visible before the modified mark clears, so a reader that sees
    // the mark cleared also sees the new program.
    currentProgram.store (index);
    presetModified.store (false);
    loadingPreset.store (false);
}

const juce::String OrukanAudioProcessor::getProgramName (int index)
{
    if (static_cast<unsigned int> (index) > static_cast<unsigned int> (lastProgramIndex()))
        return {};

    return factoryPresets[static_cast<size_t> (index)].name;
}

void OrukanAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void OrukanAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (stateRootTag);
    root.setAttribute (stateVersionAttribute, stateVersion);
    root.setAttribute (statePresetAttribute, currentProgram.load());
    root.setAttribute (stateCustomAttribute, presetModified.load() ? 1 : 0);

    if (auto parameters = apvts.copyState().createXml())
        root.addChildElement (parameters.release());

    copyXmlToBinary (root, destData);
}

void OrukanAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto document = getXmlFromBinary (data, sizeInBytes);

    if (document == nullptr)
        return;

    const auto restoreParameters = [this] (const juce::XmlElement& element)
    {
        auto tree = juce::ValueTree::fromXml (element);
        completeParameterTree (tree, apvts);
        apvts.replaceState (tree);
    };

    loadingPreset.store (true);

    if (document->hasTagName (stateRootTag.toString()))
    {
        if (const auto* parameters = document->getChildByName (stateTreeType.toString()))
            restoreParameters (*parameters);

        // Restored after the parameters, so the saved marks win over anything their writes caused.
        currentProgram.store (juce::jlimit (0, lastProgramIndex(), document->getIntAttribute (statePresetAttribute, 0)));
        presetModified.store (document->getIntAttribute (stateCustomAttribute, 0) != 0);
    }
    else if (document->hasTagName (stateTreeType.toString()))
    {
        // The bare parameter tree of an older state: program and modified mark stay as they are.
        restoreParameters (*document);
    }

    loadingPreset.store (false);
}

} // namespace orukan

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new orukan::OrukanAudioProcessor();
}
