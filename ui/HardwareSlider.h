#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orukan
{

// The slider behind every continuous control: a fixed drag distance for the full range, a fine
// mode while shift is held, and one fixed step per mouse-wheel event.
class HardwareSlider : public juce::Slider
{
public:
    // Pixels of mouse travel that cover the whole range.
    static constexpr int dragSensitivity = 200;
    static constexpr int fineDragSensitivity = 1000;

    // Share of the range one wheel event moves.
    static constexpr double wheelStep = 0.01;
    static constexpr double fineWheelStep = 0.002;

    HardwareSlider();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Fine dragging while shift is held; applied at every press and drag, so pressing or releasing
    // shift mid-drag takes effect at once.
    void updateDragSensitivity (const juce::ModifierKeys& mods);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareSlider)
};

} // namespace orukan
