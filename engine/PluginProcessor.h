#pragma once

#include "engine/Parameters.h"
#include "engine/Presets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace orukan
{

class OrukanAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorValueTreeState::Listener
{
public:
    OrukanAudioProcessor();
    ~OrukanAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    ParameterSnapshot getParameterSnapshot() const;
    float getParameterValue (const juce::String& parameterID) const;

    juce::AudioProcessorValueTreeState apvts;

private:
    void cacheParameterPointers();

    juce::AudioBuffer<float> dryBuffer;

    std::atomic<bool> loadingPreset { false };

public:
    // Read by the editor, which shows "Custom" while it is set.
    std::atomic<bool> presetModified { false };

private:
    std::atomic<int> currentProgram { 0 };
    bool prepared = false;

    std::atomic<float>* distanceParam = nullptr;
    std::atomic<float>* atmosphereParam = nullptr;
    std::atomic<float>* dustParam = nullptr;
    std::atomic<float>* bassLagParam = nullptr;
    std::atomic<float>* helmetParam = nullptr;
    std::atomic<float>* dryWetParam = nullptr;
    std::atomic<float>* outputGainParam = nullptr;
    std::atomic<float>* bypassParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrukanAudioProcessor)
};

} // namespace orukan
