#include "ui/HardwareSlider.h"

#include <cmath>

namespace orukan
{
namespace
{
    // Trackpads report tiny residual deltas at the end of a gesture; they must not step the value.
    constexpr float minimumWheelDelta = 0.0001f;
} // namespace

HardwareSlider::HardwareSlider()
{
    setVelocityBasedMode (false);
    setMouseDragSensitivity (dragSensitivity);
    setScrollWheelEnabled (true);
}

void HardwareSlider::updateDragSensitivity (const juce::ModifierKeys& mods)
{
    setMouseDragSensitivity (mods.isShiftDown() ? fineDragSensitivity : dragSensitivity);
}

void HardwareSlider::mouseDown (const juce::MouseEvent& e)
{
    updateDragSensitivity (e.mods);
    juce::Slider::mouseDown (e);
}

void HardwareSlider::mouseDrag (const juce::MouseEvent& e)
{
    updateDragSensitivity (e.mods);
    juce::Slider::mouseDrag (e);
}

// JUCE's own wheel handling scales with the wheel's delta and passes unused events to the parent;
// here every event moves exactly one step and nothing is passed on.
void HardwareSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled() || e.mods.isAnyMouseButtonDown())
        return;

    // A mostly sideways gesture counts as well: right turns the value down, as on a horizontal wheel.
    const float delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

    // Written so that a delta that is not a number is dropped too.
    if (!(std::abs (delta) >= minimumWheelDelta))
        return;

    const double step = (e.mods.isShiftDown() ? fineWheelStep : wheelStep) * (delta > 0.0f ? 1.0 : -1.0);
    const double proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + step);
    setValue (proportionOfLengthToValue (proportion), juce::sendNotificationSync);
}

} // namespace orukan
