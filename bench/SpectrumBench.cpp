#include "engine/PinkNoise.h"
#include "engine/PluginProcessor.h"
#include "ui/EditorAssets.h"
#include "ui/SpectrumDisplay.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

// The editor's components need JUCE's GUI side up, as in the plug-in.
void initialiseJuceOnce()
{
    static juce::ScopedJuceInitialiser_GUI juce;
}

std::vector<float> pinkNoise (int count)
{
    std::vector<float> samples (static_cast<size_t> (count));
    orukan::PinkNoise noise;
    noise.setSeed (3);
    for (auto& x : samples)
        x = 0.1f * noise.nextSample();
    return samples;
}

// One timer tick's analysis: 1024 samples pushed into a full ring, one windowed FFT and smoothing.
void spectrumAnalysis (benchmark::State& state)
{
    initialiseJuceOnce();
    orukan::OrukanAudioProcessor processor;
    orukan::SpectrumDisplay display (processor);
    const auto samples = pinkNoise (1024);
    display.pushSamples (samples.data(), 1024);
    display.pushSamples (samples.data(), 1024);

    for (auto _ : state)
    {
        display.pushSamples (samples.data(), 1024);
        benchmark::DoNotOptimize (display.getSmoothedLevels().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (spectrumAnalysis)->Unit (benchmark::kMicrosecond);

// One repaint of the display with its artwork and a live spectrum, at the editor's smallest and
// default sizes (476 x 90, scale 1) and twice that (952 x 180, scale 2), into a software image.
void spectrumPaint (benchmark::State& state)
{
    initialiseJuceOnce();
    orukan::OrukanAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    orukan::EditorAssets assets;
    orukan::SpectrumDisplay display (processor);
    display.assets = &assets;

    const auto samples = pinkNoise (48000);
    for (size_t i = 0; i + 1024 <= samples.size(); i += 1024)
        display.pushSamples (samples.data() + i, 1024);

    const auto width = static_cast<int> (state.range (0));
    const auto height = static_cast<int> (state.range (1));
    display.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        display.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (spectrumPaint)->Args ({476, 90})->Args ({952, 180})->Args ({714, 135})->Unit (benchmark::kMicrosecond);

// Building the level curve that a repaint draws, with pink noise at 48 kHz, at the display's width in
// an editor of 1920 x 1080 (714 pixels, a plot 616 pixels wide).
void spectrumCurve (benchmark::State& state)
{
    initialiseJuceOnce();
    orukan::OrukanAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    orukan::SpectrumDisplay display (processor);

    const auto samples = pinkNoise (48000);
    for (size_t i = 0; i + 1024 <= samples.size(); i += 1024)
        display.pushSamples (samples.data() + i, 1024);

    display.setSize (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)));

    for (auto _ : state)
    {
        const auto& curve = display.updateCurvePath();
        benchmark::DoNotOptimize (curve.getBounds());
    }
}
BENCHMARK (spectrumCurve)->Args ({714, 135})->Unit (benchmark::kMicrosecond);

} // namespace
