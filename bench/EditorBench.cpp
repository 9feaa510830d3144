#include "engine/PluginProcessor.h"
#include "tests/support/PinkNoiseSource.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>

// JUCE's own step of its message loop; the shared code is built without modal loops, so the
// benchmark drives the loop itself while the window appears.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

void runMessageLoopFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// A full repaint of the open editor, children included, by JUCE's software renderer: what the
// window system asks for when the window is first shown, uncovered or resized. The first paint
// at a size also fills the editor's rescaled-image cache; the figures are of the repaints after it.
void editorFullPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto width = static_cast<int> (state.range (0));
    const auto height = width * 9 / 16;
    orukan::OrukanAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);

    juce::Image canvas (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const auto paint = [&]
    {
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, true);
    };

    const auto firstStart = juce::Time::getMillisecondCounterHiRes();
    paint();
    state.counters["firstPaintMs"] = juce::Time::getMillisecondCounterHiRes() - firstStart;

    for (auto _ : state)
    {
        paint();
        benchmark::DoNotOptimize (canvas.getPixelAt (width / 2, height / 2));
    }

    editor.reset();
}

// Sits over the editor and paints nothing: the window system paints it with every area it
// repaints, so it counts the paints and the pixels they cover.
struct PaintCounter : juce::Component
{
    PaintCounter()
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        const auto area = g.getClipBounds();
        pixels += static_cast<int64_t> (area.getWidth()) * area.getHeight();
    }

    int paints = 0;
    int64_t pixels = 0;
};

// One second of the open editor at 30 ticks while pink noise plays: each tick feeds the spectrum
// display what the audio thread produced since the last one, and the window system then paints
// what the tick invalidated, as JUCE's peer does between ticks. The audio processing itself is
// left out of the figures. Needs a display (run under xvfb-run); one iteration is one second of
// playing, so its time is the editor's share of one core.
void editorOneSecondOfTicks (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display: run under xvfb-run");
        return;
    }

    const auto width = static_cast<int> (state.range (0));
    const auto height = width * 9 / 16;
    constexpr double sampleRate = 48000.0;
    constexpr int ticksPerSecond = 30;
    constexpr int samplesPerTick = static_cast<int> (sampleRate) / ticksPerSecond;

    orukan::OrukanAudioProcessor processor;
    processor.prepareToPlay (sampleRate, samplesPerTick);
    juce::AudioBuffer<float> buffer (2, samplesPerTick);
    juce::MidiBuffer midi;
    const auto noise = orukan::test::PinkNoiseSource (7, 0.03).block (samplesPerTick * ticksPerSecond);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);
    auto* ticks = dynamic_cast<juce::Timer*> (editor.get());

    juce::Component window;
    PaintCounter counter;
    window.setSize (width, height);
    window.addAndMakeVisible (*editor);
    window.addAndMakeVisible (counter);
    counter.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    runMessageLoopFor (300.0);
    peer->performAnyPendingRepaintsNow();

    int paints = 0;
    int64_t pixels = 0;
    for (auto _ : state)
    {
        counter.paints = 0;
        counter.pixels = 0;
        for (int tick = 0; tick < ticksPerSecond; ++tick)
        {
            state.PauseTiming();
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, noise.data() + tick * samplesPerTick, samplesPerTick);
            processor.processBlock (buffer, midi);
            state.ResumeTiming();

            ticks->timerCallback();
            peer->performAnyPendingRepaintsNow();

            // The window system confirms each paint; until it has, JUCE's peer paints nothing more.
            state.PauseTiming();
            runMessageLoopFor (5.0);
            state.ResumeTiming();
        }
        paints = counter.paints;
        pixels = counter.pixels;
    }

    state.counters["paintsPerSecond"] = paints;
    state.counters["paintedPixelsPerSecond"] = static_cast<double> (pixels);
    window.removeFromDesktop();
    editor.reset();
}

// One tick of the editor's timer while audio plays at the given rate: everything the processor
// put into the analysis stream since the last tick (a thirtieth of a second of it) is pulled and
// handed to the spectrum display, which analyses it once; then the selector and the readouts are
// checked. The audio processing is left out of the figures; no window, so nothing is painted.
void editorTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto sampleRate = static_cast<double> (state.range (0));
    constexpr int blockSize = 512;
    const int samplesPerTick = juce::roundToInt (sampleRate / 30.0);

    orukan::OrukanAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    orukan::test::PinkNoiseSource noise (7, 0.03);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* ticks = dynamic_cast<juce::Timer*> (editor.get());
    ticks->stopTimer();

    const auto playOneTick = [&]
    {
        for (int done = 0; done < samplesPerTick; done += blockSize)
        {
            const int n = std::min (blockSize, samplesPerTick - done);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            for (int i = 0; i < n; ++i)
                block.setSample (0, i, noise.next());
            block.copyFrom (1, 0, block, 0, 0, n);
            processor.processBlock (block, midi);
        }
    };

    playOneTick();
    ticks->timerCallback();

    for (auto _ : state)
    {
        state.PauseTiming();
        playOneTick();
        state.ResumeTiming();

        ticks->timerCallback();
    }

    state.counters["samplesPerTick"] = samplesPerTick;
    editor.reset();
}

} // namespace

BENCHMARK (editorTick)->Arg (48000)->Arg (384000)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorFullPaint)->Arg (960)->Arg (1280)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOneSecondOfTicks)->Arg (1280)->Arg (1920)->Unit (benchmark::kMillisecond)->Iterations (10);
