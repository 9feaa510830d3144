#pragma once

#include "ui/HardwareSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orukan
{

// One rotary control: a HardwareSlider filling the component, drawn by the look and feel with the
// large or the small knob artwork. The component itself takes no clicks; its slider does.
class OrukKnob : public juce::Component
{
public:
    // Rotary travel: 270 degrees, from lower left over the top to lower right.
    static constexpr float startAngle = -2.3561945f;
    static constexpr float endAngle = 2.3561945f;

    explicit OrukKnob (bool isLarge);

    void resized() override;

    // Attached to a parameter by the editor, which also reads its value text.
    HardwareSlider slider;

    // The size, fixed at construction; also stored as the slider's "large" property, where the
    // look and feel reads it.
    const bool large;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrukKnob)
};

} // namespace orukan
