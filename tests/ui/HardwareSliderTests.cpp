/*
 * Checks how HardwareSlider turns mouse input into values. Drags are absolute: the value is
 * recomputed on every event from the press point, with 200 pixels covering the range, or 1000
 * while that event holds shift. Wheel events move one fixed share of the range per event, whatever
 * the delta's size. Events the slider does not use are neither applied nor handed to its parent.
 * Each table case builds a fresh RotarySlider at a known value and drives it through test::drag or
 * direct mouse calls.
 */
#include "tests/ui/ControlTestHelpers.h"
#include "ui/HardwareSlider.h"

#include <gtest/gtest.h>

#include <limits>

namespace orukan
{
namespace
{

    using juce::ModifierKeys;

    // Shared key states; shift is used both for the press and for single drag steps, so one case
    // can hold it at press time but not later.
    const ModifierKeys noKeys;
    const ModifierKeys shift (ModifierKeys::shiftModifier);

    // A knob-style slider over 0..1, as the knobs use it.
    struct RotarySlider : HardwareSlider
    {
        RotarySlider()
        {
            // Rotary horizontal-vertical drag lets both right and upward movement raise the value,
            // which the diagonal case relies on.
            setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            setRange (0.0, 1.0);
            setSize (96, 96);
        }
    };

    TEST (HardwareSlider, StartsInAbsoluteDragModeWithTheStandardDistanceAndTheWheelOn)
    {
        HardwareSlider slider;
        EXPECT_FALSE (slider.getVelocityBasedMode());
        EXPECT_EQ (slider.getMouseDragSensitivity(), 200);
        EXPECT_TRUE (slider.isScrollWheelEnabled());
    }

    TEST (HardwareSlider, DragDistanceCoversTheRangeIn200PixelsOr1000WithShift)
    {
        const juce::Point<float> start (48.0f, 48.0f);
        // Converts a move right and up into screen coordinates, where y grows downward, so up is
        // negated.
        const auto at = [start] (float right, float up)
        { return start + juce::Point<float> (right, -up); };

        struct Case
        {
            const char* name;
            ModifierKeys keysAtPress;
            std::vector<test::DragStep> steps;
            double expected;
        };

        // Worked numbers: 100 right plus 100 up add to 200 pixels, the full range, and the
        // 60-pixel step before it does not matter since only the last position counts. Pressing
        // shift at 100 right gives 100 / 1000 = 0.1, and releasing it at the same point gives 100
        // / 200 = 0.5 again.
        const Case cases[] = {
            {"200 right", noKeys, {{at (200, 0), noKeys}}, 1.0},
            {"100 right and 100 up", noKeys, {{at (60, 0), noKeys}, {at (100, 100), noKeys}}, 1.0},
            {"100 right", noKeys, {{at (100, 0), noKeys}}, 0.5},
            {"50 up", noKeys, {{at (0, 50), noKeys}}, 0.25},
            {"100 left stops at the minimum", noKeys, {{at (-100, 0), noKeys}}, 0.0},
            {"400 right stops at the maximum", noKeys, {{at (400, 0), noKeys}}, 1.0},
            {"200 right with shift", shift, {{at (200, 0), shift}}, 0.2},
            {"1000 right with shift", shift, {{at (1000, 0), shift}}, 1.0},
            {"shift pressed during the drag", noKeys, {{at (100, 0), noKeys}, {at (100, 0), shift}}, 0.1},
            {"shift released during the drag", shift, {{at (100, 0), shift}, {at (100, 0), noKeys}}, 0.5},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            RotarySlider slider;
            // Starting at 0 makes the expected value equal to the distance moved divided by the
            // drag distance.
            slider.setValue (0.0);
            test::drag (slider, start, c.keysAtPress, c.steps);
            EXPECT_NEAR (slider.getValue(), c.expected, 1.0e-9);
        }
    }

    TEST (HardwareSlider, PressWithShiftSelectsTheFineDistance)
    {
        RotarySlider slider;
        const juce::Point<float> p (10.0f, 10.0f);
        const ModifierKeys shiftAndButton (ModifierKeys::shiftModifier | ModifierKeys::leftButtonModifier);

        slider.mouseDown (test::mouseEvent (slider, p, shiftAndButton, p));
        // The fine distance is chosen from the keys of the press itself, and a drag event without
        // shift switches back to 200 at once.
        EXPECT_EQ (slider.getMouseDragSensitivity(), 1000);
        slider.mouseDrag (test::mouseEvent (slider, p, ModifierKeys (ModifierKeys::leftButtonModifier), p));
        EXPECT_EQ (slider.getMouseDragSensitivity(), 200);
        slider.mouseUp (test::mouseEvent (slider, p, noKeys, p));
    }

    TEST (HardwareSlider, EachWheelEventMovesOneFixedStep)
    {
        const auto nan = std::numeric_limits<float>::quiet_NaN();
        const ModifierKeys button (ModifierKeys::leftButtonModifier);

        struct Case
        {
            const char* name;
            double maximum, start;
            float deltaX, deltaY;
            ModifierKeys keys;
            double expected;
        };

        // Each event moves 1% of the range, or 0.2% with shift. When the sideways delta is larger
        // it decides the direction, right turning down; on a tie the vertical delta decides. For
        // the 0..150 case a step is 1.5, so 75 becomes 76.5, and 0.995 + 0.01 is held at the
        // maximum.
        const Case cases[] = {
            {"up", 1.0, 0.5, 0.0f, 0.1f, noKeys, 0.51},
            {"down", 1.0, 0.5, 0.0f, -0.1f, noKeys, 0.49},
            {"fine up with shift", 1.0, 0.5, 0.0f, 0.1f, shift, 0.502},
            {"fine down with shift", 1.0, 0.5, 0.0f, -0.1f, shift, 0.498},
            {"a large delta is still one step", 1.0, 0.5, 0.0f, 5.0f, noKeys, 0.51},
            {"a larger sideways delta to the right turns down", 1.0, 0.5, 0.5f, 0.1f, noKeys, 0.49},
            {"a larger sideways delta to the left turns up", 1.0, 0.5, -0.5f, 0.1f, noKeys, 0.51},
            {"a tie follows the vertical delta", 1.0, 0.5, -0.1f, 0.1f, noKeys, 0.51},
            {"steps are shares of the range", 150.0, 75.0, 0.0f, 0.1f, noKeys, 76.5},
            {"reaches the maximum exactly", 1.0, 0.995, 0.0f, 0.1f, noKeys, 1.0},
            {"reaches the minimum exactly", 1.0, 0.005, 0.0f, -0.1f, noKeys, 0.0},
            {"a delta below 0.0001 is ignored", 1.0, 0.5, 0.0f, 0.00005f, noKeys, 0.5},
            {"a delta that is not a number is ignored", 1.0, 0.5, 0.0f, nan, noKeys, 0.5},
            {"ignored while a button is down", 1.0, 0.5, 0.0f, 0.1f, button, 0.5},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            RotarySlider slider;
            // The range is set before the value so a start such as 75 is not held to the old
            // maximum of 1.
            slider.setRange (0.0, c.maximum);
            slider.setValue (c.start);

            int notifications = 0;
            slider.onValueChange = [&notifications]
            { ++notifications; };

            const juce::Point<float> p (48.0f, 48.0f);
            slider.mouseWheelMove (test::mouseEvent (slider, p, c.keys, p), {c.deltaX, c.deltaY, false, false, false});

            // At either end the value must land on the bound exactly, not merely within rounding
            // of it.
            if (c.expected == 0.0 || c.expected == c.maximum)
                EXPECT_EQ (slider.getValue(), c.expected);
            else
                EXPECT_NEAR (slider.getValue(), c.expected, 1.0e-9);

            // Listeners (the parameter attachment) hear of the change before the event returns.
            EXPECT_EQ (notifications, c.expected == c.start ? 0 : 1);
        }
    }

    // Catches what the slider lets through: JUCE's components hand unused wheel events to their parent.
    struct WheelCounter : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++events; }
        int events = 0;
    };

    TEST (HardwareSlider, IgnoredWheelEventsDoNothingAndStayWithTheSlider)
    {
        WheelCounter parent;
        RotarySlider slider;
        // Making the counter the slider's parent means any wheel event the slider passed on would
        // be counted.
        parent.addAndMakeVisible (slider);
        slider.setValue (0.5);

        const juce::Point<float> p (48.0f, 48.0f);
        const juce::MouseWheelDetails tiny{0.0f, 0.00005f, false, false, false};
        const juce::MouseWheelDetails up{0.0f, 0.1f, false, false, false};

        slider.mouseWheelMove (test::mouseEvent (slider, p, noKeys, p), tiny);
        // A disabled slider must also leave the value alone and keep the event.
        slider.setEnabled (false);
        slider.mouseWheelMove (test::mouseEvent (slider, p, noKeys, p), up);

        EXPECT_EQ (slider.getValue(), 0.5);
        EXPECT_EQ (parent.events, 0);

        slider.setEnabled (true);
        slider.setScrollWheelEnabled (false); // the rule applies whatever this flag says
        slider.mouseWheelMove (test::mouseEvent (slider, p, noKeys, p), up);
        EXPECT_NEAR (slider.getValue(), 0.51, 1.0e-9);
        EXPECT_EQ (parent.events, 0);
    }

} // namespace
} // namespace orukan
