#include "ui/EditorAssets.h"
#include "ui/OrukKnob.h"
#include "ui/OrukLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

// One knob repaint as the editor makes it while the knob turns: the whole knob (shadow, body and
// pointer) into a software image, at editor scale 1 (96 pixels) and 1.5 (144 pixels).
void knobPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const int size = static_cast<int> (state.range (0));
    orukan::EditorAssets assets;
    orukan::OrukLookAndFeel lookAndFeel (assets);
    orukan::OrukKnob knob (true);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setSize (size, size);
    knob.slider.setRange (0.0, 1.0);

    juce::Image canvas (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    double value = 0.0;

    for (auto _ : state)
    {
        // A new value each time, as while dragging.
        value = value >= 1.0 ? 0.0 : value + 0.01;
        knob.slider.setValue (value, juce::dontSendNotification);

        juce::Graphics g (canvas);
        knob.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (canvas.getPixelAt (size / 2, size / 2));
    }

    knob.setLookAndFeel (nullptr);
}

} // namespace

BENCHMARK (knobPaint)->Arg (96)->Arg (144)->Unit (benchmark::kMicrosecond);
