#pragma once

#include "engine/AnalysisStream.h"
#include "engine/Parameters.h"
#include "engine/Presets.h"
#include "engine/PropagationEngine.h"
#include "engine/RingDelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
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
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    // Loads a program for the host, which already knows of the change: the host is told each
    // parameter's new value and nothing else.
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    ParameterSnapshot getParameterSnapshot() const;
    float getParameterValue (const juce::String& parameterID) const;

    // The analysis stream: the per-sample mean of the processed output channels, written on the
    // audio thread, read by the editor's timer. push drops what does not fit; pull moves up to
    // maxCount waiting samples, oldest first, and returns how many.
    void pushAnalysisSamples (const float* samples, int count) noexcept { analysisStream.push (samples, count); }
    int pullAnalysisSamples (float* destination, int maxCount) noexcept { return analysisStream.pull (destination, maxCount); }

    static constexpr int analysisCapacity = AnalysisStream::capacity;
    static constexpr int bypassRingHeadroom = 8;

    // The host-bypass ring length for a latency: the smallest power of two of at least latency + 8.
    static int bypassRingLength (int latency) noexcept;

    // Loads a program picked in the editor and tells the host the program changed, so its program
    // parameter follows. Message thread only. An index outside the programs changes nothing.
    void selectProgramFromEditor (int index);

    // True while the controls differ from the loaded program (the editor then shows "Custom").
    bool isPresetModified() const noexcept { return presetModified.load(); }

    int getBypassLatency() const noexcept { return bypassLatency; }
    int getPreparedBlockSize() const noexcept { return dryBuffer.getNumSamples(); }

    juce::AudioProcessorValueTreeState apvts;

private:
    void cacheParameterPointers();
    template <typename ChunkFunction>
    void processInChunks (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, ChunkFunction&& processChunk);
    void processBypassDelay (const float* const* input, int numChannels, int numSamples, float* const* output) noexcept;

    PropagationEngine engine;
    juce::AudioBuffer<float> dryBuffer;

    std::atomic<bool> loadingPreset { false };
    std::atomic<bool> presetModified { false };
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

    // The input delayed by the latency, for the host's bypass.
    std::array<RingDelay, 2> bypassDelays;
    int bypassLatency = 0;

    std::vector<float> analysisScratch;
    AnalysisStream analysisStream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrukanAudioProcessor)
};

} // namespace orukan
