#pragma once

#include "engine/PluginProcessor.h"
#include "ui/BypassLamp.h"
#include "ui/EditorAssets.h"
#include "ui/HardwareSlider.h"
#include "ui/OrukKnob.h"
#include "ui/OrukLookAndFeel.h"
#include "ui/SpectrumDisplay.h"
#include "ui/StepButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace orukan
{

// The plug-in's window: a hardware panel painted from the embedded artwork in a 1280 x 720
// design space that is scaled uniformly into the window, with six knobs, the output fader, the
// bypass lamp, the preset selector with its step buttons and the spectrum display.
class OrukanAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer
{
public:
    explicit OrukanAudioProcessorEditor (OrukanAudioProcessor& processorToEdit);
    ~OrukanAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Runs at 30 Hz: feeds the spectrum, keeps the selector in step with the processor and
    // repaints the readouts and the bypass glow when what they show has changed.
    void timerCallback() override;

    // Design-space rectangles and lengths in pixels, unrounded.
    juce::Rectangle<float> scaleRect (float x, float y, float w, float h) const;
    float scaleValue (float v) const;

    static constexpr int customPresetId = 100;

    // A value text as a readout shows it: the number in seven-segment digits, the unit beside it.
    struct ReadoutParts
    {
        juce::String number;
        juce::String unit;
    };
    static ReadoutParts splitReadoutText (const juce::String& text);

    // One line of letter-spaced text, glyph by glyph: each glyph's box starts where the previous
    // glyph's measured width plus the tracking ends, and is 2 pixels wider than its glyph.
    struct TrackedLine
    {
        juce::String text;
        juce::Font font;
        float tracking = 0.0f;
        float top = 0.0f;
        float height = 0.0f;
        std::vector<juce::Rectangle<float>> glyphBoxes;
    };
    static float trackedWidth (const juce::String& text, const juce::Font& font, float tracking);
    static TrackedLine layoutTrackedText (const juce::String& text, float x, float y, const juce::Font& font,
                                          float tracking, juce::Justification anchor);

    void drawTrackedText (juce::Graphics& g, const juce::String& text, float x, float y, const juce::Font& font,
                          juce::Colour colour, float tracking, juce::Justification anchor, bool withShadow) const;
    void drawDotCaption (juce::Graphics& g, float x, float y, const juce::String& first, const juce::String& second,
                         const juce::Font& font, juce::Colour colour, float tracking, bool withShadow) const;
    void drawReadoutValue (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool large) const;
    void drawPowerIcon (juce::Graphics& g, float centreX, float centreY, float size, juce::Colour colour) const;

    // Whether paint and paintOverChildren copy what never changes from images drawn once per
    // window size and pixel density (the default), or draw everything afresh on every paint.
    void setLayerCachingEnabled (bool shouldCache);

private:
    // A picture of one paint layer over the whole editor at the context's physical resolution,
    // with the size and density it was drawn for.
    struct CachedLayer
    {
        juce::Image image;
        int width = 0;
        int height = 0;
        float pixelScale = 0.0f;
    };

    template <typename DrawFunction>
    void drawThroughCache (juce::Graphics& g, CachedLayer& layer, DrawFunction&& draw);

    void paintPanel (juce::Graphics& g);
    void paintBypassGlow (juce::Graphics& g) const;
    void paintLettering (juce::Graphics& g, bool unchangingParts, bool changingParts);

    void syncPresetBox();
    void stepPreset (int delta);
    void presetBoxChanged();

    void drawTrackedTextPass (juce::Graphics& g, const TrackedLine& line, float dx, float dy, juce::Colour colour) const;
    void drawReadoutPart (juce::Graphics& g, const juce::Font& font, const juce::String& partText, float width,
                          float size, float& cx, float cy, float gap) const;
    void drawShadowFor (juce::Graphics& g, float x, float y, float w, float h) const;
    void drawTextRow (juce::Graphics& g, int row) const;
    std::array<HardwareSlider*, 6> knobSliders();

    OrukanAudioProcessor& processorRef;
    EditorAssets assets;
    OrukLookAndFeel editorLookAndFeel;

    OrukKnob distanceKnob{true};
    OrukKnob atmosphereKnob{true};
    OrukKnob dustKnob{true};
    OrukKnob bassLagKnob{false};
    OrukKnob helmetKnob{false};
    OrukKnob dryWetKnob{false};
    HardwareSlider outputSlider;
    BypassLamp bypassLamp;
    juce::ComboBox presetBox;
    StepButton prevButton{false};
    StepButton nextButton{true};
    SpectrumDisplay spectrumDisplay;

    // Declared after the controls they bind, so they are destroyed, and detach, first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 7> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    bool ignorePresetBoxChange = false;
    // The selector's item as the editor last set it or handled a change of it. While the selector
    // shows another, a pick the user made is waiting for its change notice.
    int presetBoxSettledId = 1;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scale = 1.0f;
    std::array<juce::Rectangle<int>, 6> readoutRects;
    juce::Rectangle<int> bypassGlowRect;
    std::array<juce::String, 6> lastValueText;
    bool lastBypassState = false;

    // Room for everything the analysis stream can hold, so one pull per tick takes all that waits.
    std::vector<float> analysisSamples;

    bool layerCachingEnabled = true;
    CachedLayer panelLayer;
    CachedLayer letteringLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrukanAudioProcessorEditor)
};

} // namespace orukan
