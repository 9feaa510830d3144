/*
 * Tests the bypass lamp and the two step buttons by rendering them off screen in the normal,
 * mouse-over and pressed states and comparing pixels with their artwork stretched to the button
 * size. One EditorAssets is loaded for the whole suite and handed to each button through its
 * assets pointer; before that, the tests expect the buttons to paint nothing. expectLayers checks
 * the colour layers at opaque sample points, and paintedBounds checks that a pressed button draws
 * one pixel lower.
 */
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
        // Stretches the artwork over the whole area regardless of its aspect ratio, with
        // high-quality resampling.
        return test::render (width, height, [&] (juce::Graphics& g)
                             {
                             g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                             g.drawImage (image, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                                          juce::RectanglePlacement::stretchToFit); });
    }

    void expectColourNear (juce::Colour actual, juce::Colour expected)
    {
        // Alpha must match exactly. Colour channels may differ by 2 to allow for rounding in
        // resampling and compositing.
        EXPECT_EQ (actual.getAlpha(), expected.getAlpha());
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2);
    }

    // The button in its three states, as JUCE paints it: normal, mouse over, pressed.
    struct StateRenders
    {
        juce::Image normal, hovered, pressed;
    };

    // Each setState comes before its render, and the button is left in buttonDown afterwards.
    StateRenders renderStates (juce::Button& button)
    {
        StateRenders renders;
        button.setState (juce::Button::buttonNormal);
        renders.normal = test::renderComponent (button);
        button.setState (juce::Button::buttonOver);
        renders.hovered = test::renderComponent (button);
        button.setState (juce::Button::buttonDown);
        renders.pressed = test::renderComponent (button);
        return renders;
    }

    // At opaque points of the image: unchanged when normal, under the hover layer when hovered,
    // a pixel lower under the press layer when pressed.
    void expectLayers (const StateRenders& renders, const juce::Image& expected, std::initializer_list<juce::Point<int>> points,
                       juce::Colour hoverLayer, juce::Colour pressLayer)
    {
        for (const auto point : points)
        {
            SCOPED_TRACE (point.toString());
            const auto image = expected.getPixelAt (point.x, point.y);
            // Only opaque points are used, since a blended layer's colour over a partly
            // transparent pixel would depend on what lies behind it.
            ASSERT_EQ (image.getAlpha(), 255);
            expectColourNear (renders.normal.getPixelAt (point.x, point.y), image);
            expectColourNear (renders.hovered.getPixelAt (point.x, point.y), image.overlaidWith (hoverLayer));
            // The pressed render is read one row lower, because the pressed button draws one pixel
            // down.
            expectColourNear (renders.pressed.getPixelAt (point.x, point.y + 1), image.overlaidWith (pressLayer));
        }
    }

    const juce::Image& imageAt (const EditorAssets& assets, EditorAssets::ImageIndex index)
    {
        return assets.images[static_cast<size_t> (index)];
    }

    struct ControlButtons : ::testing::Test
    {
        // The images are decoded once and shared by every test in the suite.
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
        // A new lamp has no assets until a test assigns them.
        EXPECT_EQ (lamp.assets, nullptr);

        lamp.setSize (88, 92);
        lamp.setToggleState (true, juce::dontSendNotification);
        lamp.setState (juce::Button::buttonDown);
        // Even lit and pressed, a lamp without assets leaves the image empty.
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

            const auto renders = renderStates (lamp);
            // Pressed, the lamp is also highlighted: the same white layer, a pixel lower.
            const auto white = juce::Colours::white.withAlpha (0.1f);
            // All three sample points must be opaque in the stretched artwork; the lamp uses the
            // same white layer for hover and press.
            expectLayers (renders, expected, {{44, 46}, {10, 80}, {80, 5}}, white, white);
            // The pressed lamp starts at row 1, so its painted area is one row shorter than the
            // lamp.
            EXPECT_EQ (test::paintedBounds (renders.pressed), juce::Rectangle<int> (0, 1, w, h - 1));
        }

        // Lit means orange-yellow, unlit dark.
        BypassLamp lamp;
        lamp.assets = assets.get();
        lamp.setSize (w, h);
        lamp.setToggleState (true, juce::dontSendNotification);
        // Both states are sampled at the centre pixel, (44, 46) for an 88 × 92 lamp.
        const auto lit = test::renderComponent (lamp).getPixelAt (w / 2, h / 2);
        lamp.setToggleState (false, juce::dontSendNotification);
        const auto unlit = test::renderComponent (lamp).getPixelAt (w / 2, h / 2);
        EXPECT_GT (lit.getRed(), 200);
        // The lit centre must be strongly red and at least 0.3 brighter than the unlit one.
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
            // Before assets are assigned, the step button paints nothing.
            EXPECT_EQ (test::paintedBounds (test::renderComponent (button)), juce::Rectangle<int>());

            button.assets = assets.get();
            const auto expected = stretched (imageAt (*assets, isNext ? EditorAssets::arrow_right_png
                                                                      : EditorAssets::arrow_left_png),
                                             w, h);
            const auto renders = renderStates (button);
            // Pressed: the black layer only.
            expectLayers (renders, expected, {{21, 20}, {8, 20}, {30, 12}}, juce::Colours::white.withAlpha (0.12f),
                          juce::Colours::black.withAlpha (0.15f));
            // Pressed, the first painted row is row 1.
            EXPECT_EQ (test::paintedBounds (renders.pressed).getY(), 1);

            // The layers keep to the button's rounded outline: its transparent corners stay clear.
            ASSERT_EQ (expected.getPixelAt (0, 0).getAlpha(), 0);
            EXPECT_EQ (renders.hovered.getPixelAt (0, 0).getAlpha(), 0);
            // The pressed render is shifted down, so its top-left corner is read at (0, 1).
            EXPECT_EQ (renders.pressed.getPixelAt (0, 1).getAlpha(), 0);
            EXPECT_EQ (renders.pressed.getPixelAt (w - 1, h - 1).getAlpha(), 0);
        }
    }

} // namespace
} // namespace orukan
