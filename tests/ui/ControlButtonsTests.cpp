#include "tests/ui/ControlTestHelpers.h"
#include "ui/BypassLamp.h"
#include "ui/EditorAssets.h"
#include "ui/StepButton.h"

#include <gtest/gtest.h>

namespace orukan
{
namespace
{

    // The image as the button draws it in its normal state, for comparison.
    juce::Image stretched (const juce::Image& image, int width, int height)
    {
        return test::render (width, height, [&] (juce::Graphics& g)
                             {
                             g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                             g.drawImage (image, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                                          juce::RectanglePlacement::stretchToFit); });
    }

    // A layer of the given colour and opacity over an opaque pixel.
    juce::Colour overlaid (juce::Colour under, juce::Colour layer, float opacity)
    {
        return under.overlaidWith (layer.withAlpha (opacity));
    }

    void expectColourNear (juce::Colour actual, juce::Colour expected)
    {
        EXPECT_EQ (actual.getAlpha(), expected.getAlpha());
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2);
    }

    const juce::Image& imageAt (const EditorAssets& assets, EditorAssets::ImageIndex index)
    {
        return assets.images[static_cast<size_t> (index)];
    }

    struct ControlButtons : ::testing::Test
    {
        static void SetUpTestSuite() { assets = std::make_unique<EditorAssets>(); }
        static void TearDownTestSuite() { assets.reset(); }
        static std::unique_ptr<EditorAssets> assets;
    };

    std::unique_ptr<EditorAssets> ControlButtons::assets;

    TEST_F (ControlButtons, LampTogglesOnClickAndDrawsNothingWithoutAssets)
    {
        BypassLamp lamp;
        EXPECT_EQ (lamp.getName(), "BYPASS");
        EXPECT_TRUE (lamp.getClickingTogglesState());
        EXPECT_EQ (lamp.assets, nullptr);

        lamp.setSize (88, 92);
        lamp.setToggleState (true, juce::dontSendNotification);
        lamp.setState (juce::Button::buttonDown);
        EXPECT_EQ (test::paintedBounds (test::renderComponent (lamp)), juce::Rectangle<int>());
    }

    TEST_F (ControlButtons, LampShowsItsStateAndSinksWhenPressed)
    {
        constexpr int w = 88, h = 92;

        for (const bool on : {true, false})
        {
            SCOPED_TRACE (on);
            const auto expected = stretched (imageAt (*assets, on ? EditorAssets::bypass_lamp_on_png
                                                                  : EditorAssets::bypass_lamp_off_png),
                                             w, h);
            BypassLamp lamp;
            lamp.assets = assets.get();
            lamp.setSize (w, h);
            lamp.setToggleState (on, juce::dontSendNotification);

            const auto normal = test::renderComponent (lamp);
            lamp.setState (juce::Button::buttonOver);
            const auto hovered = test::renderComponent (lamp);
            lamp.setState (juce::Button::buttonDown);
            const auto pressed = test::renderComponent (lamp);

            for (const auto point : {juce::Point<int> (44, 46), juce::Point<int> (10, 80), juce::Point<int> (80, 5)})
            {
                SCOPED_TRACE (point.toString());
                const auto image = expected.getPixelAt (point.x, point.y);
                expectColourNear (normal.getPixelAt (point.x, point.y), image);
                expectColourNear (hovered.getPixelAt (point.x, point.y), overlaid (image, juce::Colours::white, 0.1f));
                // Pressed: a pixel lower, under the same white layer.
                expectColourNear (pressed.getPixelAt (point.x, point.y + 1), overlaid (image, juce::Colours::white, 0.1f));
            }
            EXPECT_EQ (test::paintedBounds (pressed), juce::Rectangle<int> (0, 1, w, h - 1));
        }

        // Lit means orange-yellow, unlit dark.
        BypassLamp lamp;
        lamp.assets = assets.get();
        lamp.setSize (w, h);
        lamp.setToggleState (true, juce::dontSendNotification);
        const auto lit = test::renderComponent (lamp).getPixelAt (w / 2, h / 2);
        lamp.setToggleState (false, juce::dontSendNotification);
        const auto unlit = test::renderComponent (lamp).getPixelAt (w / 2, h / 2);
        EXPECT_GT (lit.getRed(), 200);
        EXPECT_GT (lit.getPerceivedBrightness(), unlit.getPerceivedBrightness() + 0.3f);
    }

    TEST_F (ControlButtons, StepButtonsShowTheirArrowLitWhenHoveredAndDarkenedWhenPressed)
    {
        constexpr int w = 42, h = 40;

        for (const bool isNext : {false, true})
        {
            SCOPED_TRACE (isNext);
            StepButton button (isNext);
            EXPECT_EQ (button.getName(), isNext ? "next" : "prev");
            EXPECT_FALSE (button.getClickingTogglesState());
            button.setSize (w, h);
            EXPECT_EQ (test::paintedBounds (test::renderComponent (button)), juce::Rectangle<int>());

            button.assets = assets.get();
            const auto expected = stretched (imageAt (*assets, isNext ? EditorAssets::arrow_right_png
                                                                      : EditorAssets::arrow_left_png),
                                             w, h);
            const auto normal = test::renderComponent (button);
            button.setState (juce::Button::buttonOver);
            const auto hovered = test::renderComponent (button);
            button.setState (juce::Button::buttonDown);
            const auto pressed = test::renderComponent (button);

            for (const auto point : {juce::Point<int> (21, 20), juce::Point<int> (8, 20), juce::Point<int> (30, 12)})
            {
                SCOPED_TRACE (point.toString());
                const auto image = expected.getPixelAt (point.x, point.y);
                ASSERT_EQ (image.getAlpha(), 255);
                expectColourNear (normal.getPixelAt (point.x, point.y), image);
                expectColourNear (hovered.getPixelAt (point.x, point.y), overlaid (image, juce::Colours::white, 0.12f));
                // Pressed: a pixel lower, under the black layer only.
                expectColourNear (pressed.getPixelAt (point.x, point.y + 1), overlaid (image, juce::Colours::black, 0.15f));
            }
            EXPECT_EQ (test::paintedBounds (pressed).getY(), 1);

            // The layers keep to the button's rounded outline: its transparent corners stay clear.
            ASSERT_EQ (expected.getPixelAt (0, 0).getAlpha(), 0);
            EXPECT_EQ (hovered.getPixelAt (0, 0).getAlpha(), 0);
            EXPECT_EQ (pressed.getPixelAt (0, 1).getAlpha(), 0);
            EXPECT_EQ (pressed.getPixelAt (w - 1, h - 1).getAlpha(), 0);
        }
    }

} // namespace
} // namespace orukan
