#pragma once

#include "ui/EditorAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orukan
{

// Draws the whole image stretched onto the area and turned by angle (radians, clockwise) about the
// area's centre. While highlighted, the same image goes over it again at 45% opacity as a
// brightening layer; the opacity is left at 0.45.
// A caller that knows the image is transparent outside sourceArea passes it, and only that part is
// drawn, where it lies in the whole turned image; the result is the same, the work much smaller.
void drawRotatedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float angle,
                       bool highlighted, juce::Rectangle<int> sourceArea = {});

// The editor's look and feel: image knobs with a soft shadow and a turning pointer, the output
// fader as a cap image on its track, and the preset box as a nine-slice frame with its own arrow
// and typeface. Everything else is LookAndFeel_V4 with the colours set here.
class OrukLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The assets must outlive the look and feel.
    explicit OrukLookAndFeel (EditorAssets& assetsToUse);

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // The combo box's frame, hover outline and arrow for a box of this size; drawComboBox passes
    // whether the mouse is over the box.
    void drawComboBoxBody (juce::Graphics& g, int width, int height, bool mouseOver);

private:
    // The knob's shadow for one knob size, relative to the knob's top left. It depends on the size
    // alone, so it is blurred once rather than on every repaint.
    struct KnobShadow
    {
        int width = 0;
        int height = 0;
        juce::Point<int> origin;
        juce::Image image;
    };

    const KnobShadow& getKnobShadow (int width, int height);

    // The part of a pointer image that is not transparent, with a margin that keeps the resampling
    // at its edges unchanged. Found once per image.
    struct PointerExtent
    {
        juce::Image image;
        juce::Rectangle<int> bounds;
    };

    juce::Rectangle<int> getPointerExtent (const juce::Image& pointer);

    EditorAssets* assets;

    // Oldest first; a large and a small knob at two editor sizes.
    static constexpr int maxKnobShadows = 4;
    std::vector<KnobShadow> knobShadows;
    static constexpr int maxPointerExtents = 4;
    std::vector<PointerExtent> pointerExtents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrukLookAndFeel)
};

} // namespace orukan
