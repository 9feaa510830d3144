/*
 * Checks OrukKnob, a component with a public slider member and a large flag. The tests cover how
 * it sets that slider up for both sizes and that mouse clicks pass through the wrapper to the
 * slider. They also check that the shipped pointer images turn about the knob's centre. The last
 * test draws each pointer image alone with drawRotatedImage and also renders the whole knob
 * through OrukLookAndFeel. It then compares the pointer's weighted centre with the angle the value
 * calls for.
 */
#include "tests/ui/ControlTestHelpers.h"
#include "ui/EditorAssets.h"
#include "ui/OrukKnob.h"
#include "ui/OrukLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orukan
{
namespace
{

    TEST (OrukKnob, SetsUpItsSliderAsARotaryKnobWithoutTextBox)
    {
        for (const bool large : {true, false})
        {
            SCOPED_TRACE (large);
            OrukKnob knob (large);
            knob.setBounds (10, 20, 64, 64);

            const auto& slider = knob.slider;
            EXPECT_EQ (knob.large, large);
            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
            // 2.3561945 radians is 0.75 pi, so the knob sweeps 135 degrees either side of straight
            // up, 1.5 pi in all.
            EXPECT_EQ (slider.getRotaryParameters().startAngleRadians, -2.3561945f);
            EXPECT_EQ (slider.getRotaryParameters().endAngleRadians, 2.3561945f);
            EXPECT_TRUE (slider.getRotaryParameters().stopAtEnd);
            // The look-and-feel tests in this document choose the large or small artwork from this
            // property.
            EXPECT_EQ (static_cast<bool> (slider.getProperties()["large"]), large);
            EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
            EXPECT_EQ (slider.getParentComponent(), &knob);
            EXPECT_TRUE (slider.isVisible());
            EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, 0, 64, 64));
            EXPECT_EQ (slider.getMouseDragSensitivity(), 200);
        }
    }

    TEST (OrukKnob, ClicksOnTheKnobReachItsSlider)
    {
        juce::Component panel;
        panel.setBounds (0, 0, 200, 200);
        panel.setVisible (true);
        OrukKnob knob (true);
        panel.addAndMakeVisible (knob);
        knob.setBounds (50, 60, 96, 96);
        knob.slider.setRange (0.0, 1.0);
        knob.slider.setValue (0.0);

        // Both flags start opposite to the expected answer so the checks prove the call wrote
        // them.
        bool clicksOnKnob = true, clicksOnChildren = false;
        knob.getInterceptsMouseClicks (clicksOnKnob, clicksOnChildren);
        EXPECT_FALSE (clicksOnKnob);
        EXPECT_TRUE (clicksOnChildren);

        // The knob's centre (50 + 48, 60 + 48), its top-left pixel and its bottom-right pixel all
        // land on the slider; one column left of the knob lands on the panel.
        for (const auto point : {juce::Point<int> (98, 108), juce::Point<int> (50, 60), juce::Point<int> (145, 155)})
        {
            SCOPED_TRACE (point.toString());
            EXPECT_EQ (panel.getComponentAt (point), &knob.slider);
        }
        EXPECT_EQ (panel.getComponentAt (juce::Point<int> (49, 100)), &panel);

        // What the window would deliver to the component under the mouse turns the knob.
        auto* target = panel.getComponentAt (juce::Point<int> (98, 108));
        ASSERT_NE (target, nullptr);
        // A 100-pixel drag right from the slider's centre, in slider coordinates, covers half of
        // the 200-pixel drag distance, hence 0.5.
        test::drag (*target, {48.0f, 48.0f}, {}, {{{148.0f, 48.0f}, {}}});
        EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.5);
    }

    // With the shipped artwork the pointer must turn about the knob's centre: alone, its mark keeps
    // its distance from the centre at every angle; on the knob, it points where the value says.
    TEST (OrukKnob, ShippedPointerTurnsWithoutWobble)
    {
        EditorAssets assets;
        OrukLookAndFeel lookAndFeel (assets);

        const double pi = juce::MathConstants<double>::pi;

        for (const bool large : {true, false})
        {
            SCOPED_TRACE (large);
            const int size = large ? 96 : 64;
            const auto& pointer = assets.images[large ? EditorAssets::knob_pointer_large_png : EditorAssets::knob_pointer_small_png];

            OrukKnob knob (large);
            knob.setLookAndFeel (&lookAndFeel);
            knob.setSize (size, size);
            knob.slider.setRange (0.0, 1.0);

            const auto renderAt = [&knob] (double value)
            {
                knob.slider.setValue (value);
                return test::renderComponent (knob);
            };

            double firstDistance = -1.0;
            for (const double value : {0.0, 0.2, 0.45, 0.7, 1.0})
            {
                SCOPED_TRACE (value);
                // Value 0 maps to -0.75 pi, 0.5 to straight up and 1 to 0.75 pi; for 0.2 this
                // gives -0.45 pi.
                const double angle = (value - 0.5) * 1.5 * pi;
                // Measures clockwise from straight up: with y growing downward a point right of
                // the centre gives pi / 2 and one above it gives 0.
                const auto angleOf = [size] (juce::Point<double> centre)
                { return std::atan2 (centre.x - size / 2.0, size / 2.0 - centre.y); };

                const auto alone = test::render (size, size, [&] (juce::Graphics& g)
                                                 { drawRotatedImage (g, pointer, {0.0f, 0.0f, (float) size, (float) size}, (float) angle, false); });
                const auto mark = test::weightedCentre (alone, [] (juce::Colour c)
                                                        { return c.getFloatAlpha(); });
                const auto distance = mark.getDistanceFrom ({size / 2.0, size / 2.0});
                EXPECT_NEAR (angleOf (mark), angle, 0.01);
                if (firstDistance < 0.0)
                    firstDistance = distance;
                // Every angle must keep the mark within 0.1 pixel of the first angle's distance
                // from the centre.
                EXPECT_NEAR (distance, firstDistance, 0.1);

                // On the knob: where this render is much darker than one with the pointer elsewhere.
                const auto drawn = renderAt (value);
                // Shifting the value by 0.5 turns the pointer 0.75 pi away, so pixels that differ
                // between the two renders belong to the pointer.
                const auto elsewhere = renderAt (value < 0.5 ? value + 0.5 : value - 0.5);
                const auto darker = [&] (int x, int y)
                {
                    return elsewhere.getPixelAt (x, y).getPerceivedBrightness() - drawn.getPixelAt (x, y).getPerceivedBrightness();
                };
                // Only pixels darker by more than 0.2 in brightness count, which keeps faint
                // resampling differences out of the weighted centre.
                double sum = 0.0, sx = 0.0, sy = 0.0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        if (const auto d = darker (x, y); d > 0.2f)
                        {
                            sum += d;
                            // Adding 0.5 places each pixel at its centre, so a mark symmetric
                            // about the knob's middle averages to exactly size / 2.
                            sx += d * (x + 0.5);
                            sy += d * (y + 0.5);
                        }
                ASSERT_GT (sum, 0.0);
                EXPECT_NEAR (angleOf ({sx / sum, sy / sum}), angle, 0.02);
            }

            // Detaches the look-and-feel before this pass's knob is destroyed.
            knob.setLookAndFeel (nullptr);
        }
    }

} // namespace
} // namespace orukan
