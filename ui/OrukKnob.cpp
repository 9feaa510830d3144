/*
 * Sets up the rotary slider to turn through the fixed arc with no text box, tagged with the size
 * the look and feel draws by.
 */
#include "ui/OrukKnob.h"

namespace orukan
{

OrukKnob::OrukKnob (bool isLarge)
    : large (isLarge)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // With stopAtEnd true, dragging past either end stops there instead of wrapping around.
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.getProperties().set ("large", large);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (slider);
    setInterceptsMouseClicks (false, true);
}

void OrukKnob::resized()
{
    slider.setBounds (getLocalBounds());
}

} // namespace orukan
