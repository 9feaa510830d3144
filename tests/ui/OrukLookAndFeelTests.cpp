/*
 * Checks how OrukLookAndFeel draws and lays out the editor's controls. This covers its colour
 * table, the knob's shadow, body and pointer, the drawRotatedImage helper, the fader cap, and the
 * preset combo box's text, arrow and hover outline. The fixture owns an EditorAssets and a
 * look-and-feel built on it. Tests swap single images for solid or empty ones after construction,
 * and the drawing follows the swap, so each render shows one drawing step. Renders go through the
 * test helpers and are read back as pixel colours, weighted centres or painted bounds.
 */
#include "tests/ui/ControlTestHelpers.h"
#include "ui/EditorAssets.h"
#include "ui/HardwareSlider.h"
#include "ui/OrukKnob.h"
#include "ui/OrukLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orukan
{
namespace
{

    juce::Image solidImage (int width, int height, juce::Colour colour)
    {
        // Starts from a test::makeCanvas image and floods its whole area with one colour, so any
        // scaled part of it keeps that colour.
        auto image = test::makeCanvas (width, height);
        image.clear (image.getBounds(), colour);
        return image;
    }

    juce::Image& imageAt (EditorAssets& assets, EditorAssets::ImageIndex index)
    {
        // Returns a reference into the assets, so assigning through it replaces the image the
        // look-and-feel will draw.
        return assets.images[static_cast<size_t> (index)];
    }

    // Assets with the given images replaced, so a test sees exactly one drawing step.
    struct LookAndFeelFixture : ::testing::Test
    {
        void replace (EditorAssets::ImageIndex index, juce::Image image) { imageAt (assets, index) = std::move (image); }

        EditorAssets assets;
        // Declared after assets, so it is built from an existing EditorAssets and destroyed before
        // it.
        OrukLookAndFeel lookAndFeel{assets};
    };

    TEST_F (LookAndFeelFixture, SetsTheColourTable)
    {
        // Each id must give exactly this ARGB word, alpha included, so changing a colour means
        // changing its entry here.
        const std::pair<int, juce::uint32> colours[] = {
            {juce::ComboBox::backgroundColourId, 0x00000000},
            {juce::ComboBox::textColourId, 0xffcfc9c3},
            {juce::ComboBox::outlineColourId, 0x00000000},
            {juce::ComboBox::arrowColourId, 0xff9a938c},
            {juce::PopupMenu::backgroundColourId, 0xff131415},
            {juce::PopupMenu::textColourId, 0xffcfc9c3},
            {juce::PopupMenu::highlightedBackgroundColourId, 0xff3a1a0a},
            {juce::PopupMenu::highlightedTextColourId, 0xffcfc9c3},
            {juce::Label::textColourId, 0xffcfc9c3},
        };

        for (const auto& [id, argb] : colours)
        {
            SCOPED_TRACE (juce::String::toHexString (id));
            EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb);
        }
    }

    //==============================================================================
    // Knobs

    // A pointer image whose only mark is a red block above the centre, 35% of the size out.
    juce::Image markerPointer()
    {
        // The block spans x 45 to 55 and y 5 to 25, so its centre (50, 15) lies 35 pixels above
        // (50, 50); on a 96-pixel knob that becomes the 33.6-pixel markerRadius used below.
        auto image = test::makeCanvas (100, 100);
        image.clear ({45, 5, 10, 20}, juce::Colours::red);
        return image;
    }

    double redness (juce::Colour c)
    {
        // Only clearly red pixels count, weighted by their alpha; the shadow's black and any other
        // artwork weigh nothing.
        return c.getRed() > 128 && c.getGreen() < 64 ? c.getFloatAlpha() : 0.0;
    }

    TEST_F (LookAndFeelFixture, PointerTurnsAboutTheKnobCentreThroughTheRotaryRange)
    {
        // An empty body image leaves only the shadow and the red marker in the render.
        replace (EditorAssets::knob_large_png, {});
        replace (EditorAssets::knob_pointer_large_png, markerPointer());

        OrukKnob knob (true);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setSize (96, 96);
        knob.slider.setRange (0.0, 1.0);

        const double pi = juce::MathConstants<double>::pi;
        const double markerRadius = 0.35 * 96.0;

        // The angle is (value - 0.5) * 1.5 pi: 0.25 gives -0.25 * 1.5 pi = -0.375 pi.
        const std::pair<double, double> cases[] = {
            {0.0, -0.75 * pi},
            {1.0, 0.75 * pi},
            {0.5, 0.0},
            {0.25, -0.375 * pi},
        };

        for (const auto& [value, angle] : cases)
        {
            SCOPED_TRACE (value);
            knob.slider.setValue (value);
            const auto centre = test::weightedCentre (test::renderComponent (knob), redness);
            // Screen y grows downward, hence the minus on the cosine; at value 0 the marker sits
            // near (24.2, 71.8), below and left of the centre.
            EXPECT_NEAR (centre.x, 48.0 + markerRadius * std::sin (angle), 0.3);
            EXPECT_NEAR (centre.y, 48.0 - markerRadius * std::cos (angle), 0.3);
        }

        knob.setLookAndFeel (nullptr);
    }

    TEST_F (LookAndFeelFixture, ArtworkFollowsTheLargePropertyOrElseTheShape)
    {
        replace (EditorAssets::knob_large_png, solidImage (8, 8, juce::Colours::red));
        replace (EditorAssets::knob_small_png, solidImage (8, 8, juce::Colours::blue));
        replace (EditorAssets::knob_pointer_large_png, {});
        replace (EditorAssets::knob_pointer_small_png, {});

        struct Case
        {
            const char* name;
            int large; // -1: no property
            int width, height;
            juce::Colour expected;
        };

        // The property wins over shape, as the wide slider marked small shows. Without it, the
        // square and the wide slider get the large artwork and the tall one the small.
        const Case cases[] = {
            {"large property", 1, 64, 64, juce::Colours::red},
            {"small property on a wide slider", 0, 96, 64, juce::Colours::blue},
            {"square without the property", -1, 64, 64, juce::Colours::red},
            {"wide without the property", -1, 64, 60, juce::Colours::red},
            {"tall without the property", -1, 60, 64, juce::Colours::blue},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            HardwareSlider slider;
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setLookAndFeel (&lookAndFeel);
            slider.setSize (c.width, c.height);
            // Cases with -1 leave the property unset, so the shape rule is what they test.
            if (c.large >= 0)
                slider.getProperties().set ("large", c.large == 1);

            const auto canvas = test::renderComponent (slider);
            // The solid image covers the slider's centre, so that pixel shows which image was
            // drawn.
            EXPECT_EQ (canvas.getPixelAt (c.width / 2, c.height / 2), c.expected);
            slider.setLookAndFeel (nullptr);
        }
    }

    // The shadow, with neither body nor pointer: a blurred disc 0.92 of the knob across, 4 pixels low
    // plus the shadow's own 3-pixel offset, with a blur of fixed width at every size. (The bottom of
    // the disc lies outside the component and is clipped.)
    TEST_F (LookAndFeelFixture, ShadowSitsBelowTheKnobWithAFixedBlur)
    {
        // With all four images empty only the shadow is left to measure.
        for (auto index : {EditorAssets::knob_large_png, EditorAssets::knob_small_png,
                           EditorAssets::knob_pointer_large_png, EditorAssets::knob_pointer_small_png})
            replace (index, {});

        // Distance from the first barely visible pixel to the first nearly full one, walking in.
        const auto blurWidth = [] (auto alphaAt, int limit)
        {
            // 7 and 133 are about 5% and 95% of the shadow's peak alpha of 140, so the result is
            // the width of the blurred edge.
            int faint = -1, full = -1;
            for (int i = 0; i < limit && full < 0; ++i)
            {
                const auto alpha = alphaAt (i);
                if (faint < 0 && alpha > 7)
                    faint = i;
                if (alpha > 133)
                    full = i;
            }
            return full - faint;
        };
        const auto firstAtHalfStrength = [] (auto alphaAt, int limit)
        {
            // 70 is half the peak alpha of 140, so this finds the disc's edge in the middle of its
            // blur.
            for (int i = 0; i < limit; ++i)
                if (alphaAt (i) >= 70)
                    return i;
            return -1;
        };

        int blurAt64 = 0;
        for (const int size : {64, 144})
        {
            SCOPED_TRACE (size);
            HardwareSlider slider;
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setLookAndFeel (&lookAndFeel);
            slider.setSize (size, size);

            const auto canvas = test::renderComponent (slider);
            const double half = size / 2.0;
            // At 64 pixels the radius is 29.44, so the disc's left edge is at 32 - 29.44 = 2.56
            // and its top at 32 + 7 - 29.44 = 9.56.
            const double radius = 0.46 * size;
            // At 64 pixels this is row 39, at 144 row 79.
            const int centreRow = juce::roundToInt (half + 7.0);
            const int centreColumn = size / 2;
            const auto alongRow = [&] (int x)
            { return canvas.getPixelAt (x, centreRow).getAlpha(); };
            const auto downColumn = [&] (int y)
            { return canvas.getPixelAt (centreColumn, y).getAlpha(); };

            // 55% black inside, nothing at the top corners.
            const auto middle = canvas.getPixelAt (centreColumn, centreRow);
            // 0.55 of 255 is about 140, and a black shadow has red 0.
            EXPECT_NEAR (middle.getAlpha(), 140, 2);
            EXPECT_EQ (middle.getRed(), 0);
            EXPECT_EQ (canvas.getPixelAt (0, 0).getAlpha(), 0);

            // Centred across, 7 pixels low.
            const auto left = firstAtHalfStrength (alongRow, size);
            const auto right = firstAtHalfStrength ([&] (int i)
                                                    { return alongRow (size - 1 - i); },
                                                    size);
            // Adding 0.5 compares the pixel's centre with the edge position.
            EXPECT_NEAR (left + 0.5, half - radius, 1.0);
            EXPECT_NEAR (left, right, 1);
            EXPECT_NEAR (firstAtHalfStrength (downColumn, size) + 0.5, half + 7.0 - radius, 1.0);

            const auto width = blurWidth (alongRow, size);
            // A blur that grew with the knob would be more than twice as wide at 144 pixels.
            EXPECT_GT (width, 4);
            EXPECT_LT (width, 14);
            // The blur must be about as wide going down the column as along the row.
            EXPECT_NEAR (blurWidth (downColumn, size), width, 2);
            // The 144-pixel blur must stay within 2 pixels of the one measured at 64.
            if (size == 64)
                blurAt64 = width;
            else
                EXPECT_NEAR (width, blurAt64, 2);

            slider.setLookAndFeel (nullptr);
        }
    }

    // The knob keeps its shadow, its body at its size and the extent of its pointer's mark from one
    // paint to the next; the result must be what drawing everything afresh gives.
    TEST_F (LookAndFeelFixture, KnobDrawsAsIfEverythingWereDrawnAfresh)
    {
        // 144 and 43 add scaled knobs to the 96 and 64 used elsewhere; 43 is odd, so the centre
        // falls mid-pixel.
        for (const auto& [size, large] : {std::pair (96, true), std::pair (144, true), std::pair (64, false), std::pair (43, false)})
        {
            SCOPED_TRACE (size);
            OrukKnob knob (large);
            knob.setLookAndFeel (&lookAndFeel);
            knob.setSize (size, size);
            knob.slider.setRange (0.0, 1.0);

            for (const double value : {0.0, 0.37, 1.0})
            {
                SCOPED_TRACE (value);
                knob.slider.setValue (value);
                // Rendered with the knob's kept drawing state; the fresh render below repeats each
                // drawing step directly.
                const auto cached = test::renderComponent (knob);

                const auto fresh = test::render (size, size, [&] (juce::Graphics& g)
                                                 {
                const juce::Rectangle<float> area (0.0f, 0.0f, (float) size, (float) size);
                const float t = (float) size * 0.46f;
                juce::Path outline;
                // Rebuilds the shadow step alone: the disc of 0.46 of the size, then DropShadow
                // with radius 6 and offset (0, 3).
                outline.addEllipse (area.getCentreX() - t, area.getCentreY() - t + 4.0f, 2.0f * t, 2.0f * t);
                juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 6, { 0, 3 }).drawForPath (g, outline);

                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.setOpacity (1.0f);
                g.drawImage (imageAt (assets, large ? EditorAssets::knob_large_png : EditorAssets::knob_small_png), area,
                             juce::RectanglePlacement::stretchToFit);
                // Same mapping as the rotary range: value 0.37 gives -2.356 + 0.37 * 4.712, about
                // -0.613 radians.
                const float angle = -2.3561945f + (float) value * 2.0f * 2.3561945f;
                drawRotatedImage (g, imageAt (assets, large ? EditorAssets::knob_pointer_large_png : EditorAssets::knob_pointer_small_png),
                                  area, angle, false); });

                int worst = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                    {
                        const auto a = cached.getPixelAt (x, y);
                        const auto b = fresh.getPixelAt (x, y);
                        for (const auto d : {a.getAlpha() - b.getAlpha(), a.getRed() - b.getRed(),
                                             a.getGreen() - b.getGreen(), a.getBlue() - b.getBlue()})
                            worst = std::max (worst, std::abs (d));
                    }
                // The largest difference in any channel of any pixel may be 2 levels, allowing for
                // rounding between the two paths.
                EXPECT_LE (worst, 2);
            }
            knob.setLookAndFeel (nullptr);
        }
    }

    TEST (RotatedImage, HighlightDrawsASecondLayerAt45Percent)
    {
        // A 4-by-4 image at half alpha stretched over an 8-by-8 area, so the centre pixel is fully
        // covered.
        const auto halfWhite = solidImage (4, 4, juce::Colours::white.withAlpha (0.5f));
        const juce::Rectangle<float> area (0.0f, 0.0f, 8.0f, 8.0f);

        const auto plain = test::render (8, 8, [&] (juce::Graphics& g)
                                         { drawRotatedImage (g, halfWhite, area, 0.0f, false); });
        const auto lit = test::render (8, 8, [&] (juce::Graphics& g)
                                       { drawRotatedImage (g, halfWhite, area, 0.0f, true); });
        const auto none = test::render (8, 8, [&] (juce::Graphics& g)
                                        { drawRotatedImage (g, {}, area, 0.0f, true); });

        // Without the highlight, half alpha reads 0.5 * 255 = 127.5, about 128.
        EXPECT_NEAR (plain.getPixelAt (4, 4).getAlpha(), 128, 1);
        // 0.5 + 0.45 * 0.5 * (1 - 0.5) = 0.6125
        EXPECT_NEAR (lit.getPixelAt (4, 4).getAlpha(), 156, 2);
        // An empty image draws nothing, with or without the highlight.
        EXPECT_EQ (test::paintedBounds (none), juce::Rectangle<int>());
    }

    TEST (RotatedImage, TurnsAboutTheAreaCentre)
    {
        // Left half red, right half blue; half a turn swaps them, a quarter turn puts red on top.
        auto image = solidImage (10, 10, juce::Colours::blue);
        image.clear ({0, 0, 5, 10}, juce::Colours::red);
        // The area's centre is (20, 30), which the rotation must keep in place.
        const juce::Rectangle<float> area (10.0f, 20.0f, 20.0f, 20.0f);
        const double pi = juce::MathConstants<double>::pi;

        const auto halfTurn = test::render (40, 60, [&] (juce::Graphics& g)
                                            { drawRotatedImage (g, image, area, (float) pi, false); });
        // After half a turn the painted pixels still fill exactly the 20-by-20 area, showing the
        // turn is about its centre.
        EXPECT_EQ (test::paintedBounds (halfTurn, 128), juce::Rectangle<int> (10, 20, 20, 20));
        // The red left half is now on the right: (12, 30) is blue and (27, 30) red.
        EXPECT_EQ (halfTurn.getPixelAt (12, 30), juce::Colours::blue);
        EXPECT_EQ (halfTurn.getPixelAt (27, 30), juce::Colours::red);

        const auto quarterTurn = test::render (40, 60, [&] (juce::Graphics& g)
                                               { drawRotatedImage (g, image, area, (float) (pi / 2), false); });
        // A quarter turn is clockwise on screen, taking the left half to the top: (20, 22) is red,
        // (20, 37) blue.
        EXPECT_EQ (quarterTurn.getPixelAt (20, 22), juce::Colours::red);
        EXPECT_EQ (quarterTurn.getPixelAt (20, 37), juce::Colours::blue);
    }

    //==============================================================================
    // Fader

    TEST_F (LookAndFeelFixture, FaderCapTravelsTheTrackAtTheValuesPosition)
    {
        // A 76-by-148 white cap, so any drawn pixel counts toward the painted bounds.
        replace (EditorAssets::fader_cap_png, solidImage (76, 148, juce::Colours::white));

        HardwareSlider slider;
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setRange (0.0, 1.0);

        struct Case
        {
            double value;
            juce::Rectangle<int> cap;
        };

        // A 100-pixel track: the cap is 42 pixels tall and travels 57.714 pixels.
        const Case cases[] = {
            {1.0, {3, 10, 20, 42}},
            {0.0, {3, 68, 20, 42}}, // 10 + 57.714
            {0.5, {3, 39, 20, 42}}, // 10 + 28.857
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.value);
            // Value 1 puts the cap at the top of the track at y 10, value 0 at the bottom and 0.5
            // halfway; the cap always spans the track's full width of 20 from x 3.
            slider.setValue (c.value);
            // The positions JUCE passes are deliberately nonsense: the cap follows the value.
            const auto canvas = test::render (30, 120, [&] (juce::Graphics& g)
                                              { lookAndFeel.drawLinearSlider (g, 3, 10, 20, 100, 5.0f, 0.0f, 0.0f,
                                                                              juce::Slider::LinearVertical, slider); });
            EXPECT_EQ (test::paintedBounds (canvas), c.cap);
        }

        // Other slider styles draw nothing.
        for (auto style : {juce::Slider::LinearHorizontal, juce::Slider::LinearBarVertical})
        {
            const auto canvas = test::render (30, 120, [&] (juce::Graphics& g)
                                              { lookAndFeel.drawLinearSlider (g, 3, 10, 20, 100, 0.0f, 0.0f, 0.0f, style, slider); });
            EXPECT_EQ (test::paintedBounds (canvas), juce::Rectangle<int>());
        }
    }

    TEST_F (LookAndFeelFixture, EditorFaderDrawsOnlyItsCapWithinTheDefaultTrack)
    {
        replace (EditorAssets::fader_cap_png, solidImage (76, 148, juce::Colours::white));

        HardwareSlider fader;
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setRange (-24.0, 12.0);
        fader.setLookAndFeel (&lookAndFeel);
        // At 38 by 175 the cap fills the full width and is 64 pixels tall; value 12 puts it at y
        // 12 and -24 at y 99, a travel of 87 pixels.
        fader.setSize (38, 175);

        fader.setValue (12.0);
        EXPECT_EQ (test::paintedBounds (test::renderComponent (fader)), juce::Rectangle<int> (0, 12, 38, 64));
        fader.setValue (-24.0);
        EXPECT_EQ (test::paintedBounds (test::renderComponent (fader)), juce::Rectangle<int> (0, 99, 38, 64));

        // Without its image the fader draws nothing at all.
        replace (EditorAssets::fader_cap_png, {});
        EXPECT_EQ (test::paintedBounds (test::renderComponent (fader)), juce::Rectangle<int>());

        fader.setLookAndFeel (nullptr);
    }

    //==============================================================================
    // Preset box

    juce::Label* findLabel (juce::Component& parent)
    {
        // The combo box's text label is one of its child components; the first Label found is
        // taken as it.
        for (auto* child : parent.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    TEST_F (LookAndFeelFixture, ComboBoxTextSitsBetweenFrameAndArrowInTheRegularFace)
    {
        // The reference face at the design size of 16 pixels; only its name and style are
        // compared.
        const auto regular = assets.regularFont (16.0f);

        struct Case
        {
            int width, height;
            juce::Rectangle<int> text;
            float fontHeight;
        };

        // At the design size of 203 by 39 the text starts 28 from the left and ends 16 from the
        // right, 203 - 28 - 159 = 16. Both insets and the font scale with the height: at 20 high
        // 28 * 20 / 39 is about 14.4 and rounds to 14, and at 58 high 28 * 58 / 39 is about 41.6
        // and rounds to 42. At 30 wide, 30 - 28 - 16 would be negative.
        const Case cases[] = {
            {203, 39, {28, 0, 159, 39}, 16.0f},
            {203, 20, {14, 0, 181, 20}, 16.0f * 20.0f / 39.0f},
            {304, 58, {42, 0, 238, 58}, 16.0f * 58.0f / 39.0f},
            {30, 39, {28, 0, 1, 39}, 16.0f}, // never narrower than a pixel
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
            juce::ComboBox box;
            // Setting the look-and-feel and then the size lays the label out through
            // positionComboBoxText.
            box.setLookAndFeel (&lookAndFeel);
            box.setSize (c.width, c.height);

            auto* label = findLabel (box);
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getBounds(), c.text);
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), c.fontHeight);
            EXPECT_EQ (label->getFont().getTypefaceName(), regular.getTypefaceName());
            EXPECT_EQ (label->getFont().getTypefaceStyle(), regular.getTypefaceStyle());
            EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);
            box.setLookAndFeel (nullptr);
        }

        // A box without height uses the design sizes.
        juce::ComboBox flat;
        // Calling positionComboBoxText directly lets a zero-height box be tested; its width of 203
        // matches the design width, giving the 28 and 159 of the first case.
        flat.setBounds (0, 0, 203, 0);
        juce::Label label;
        lookAndFeel.positionComboBoxText (flat, label);
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (28, 0, 159, 0));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 16.0f);
    }

    TEST_F (LookAndFeelFixture, PopupMenuUsesTheRegularFaceAt15Pixels)
    {
        // 15 pixels, not the combo box's 16, in the same face as the box's text.
        const auto font = lookAndFeel.getPopupMenuFont();
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
        EXPECT_EQ (font.getTypefaceName(), assets.regularFont (15.0f).getTypefaceName());
    }

    TEST_F (LookAndFeelFixture, ComboBoxArrowIsAFixedColourTriangleNearTheRightEdge)
    {
        replace (EditorAssets::dropdown_png, {});
        // With the dropdown image empty only the arrow is painted; the green set on arrowColourId
        // must not appear, as the pixel check below expects the table's arrow colour.
        lookAndFeel.setColour (juce::ComboBox::arrowColourId, juce::Colours::green);

        // Centred 16 pixels from the right and 10 pixels wide at 39 pixels high; twice that at twice the height.
        const std::pair<int, juce::Rectangle<int>> cases[] = {
            {39, {182, 18, 10, 6}},
            {78, {161, 35, 20, 12}},
        };

        // At 39 high the arrow spans x 182 to 192, centred on 187 = 203 - 16; at 78 it spans 161
        // to 181, centred on 171 = 203 - 32.
        for (const auto& [height, arrow] : cases)
        {
            SCOPED_TRACE (height);
            const auto canvas = test::render (203, height, [&] (juce::Graphics& g)
                                              { lookAndFeel.drawComboBoxBody (g, 203, height, false); });
            EXPECT_EQ (test::paintedBounds (canvas), arrow);
            // A pixel two rows inside the arrow's top, on its centre column, must carry the fixed
            // colour at full alpha.
            EXPECT_EQ (canvas.getPixelAt (arrow.getCentreX(), arrow.getY() + 2).getARGB(), 0xff9a938cu);
        }
    }

    TEST_F (LookAndFeelFixture, ComboBoxHoverOutlineIsHalfAPixelInside)
    {
        replace (EditorAssets::dropdown_png, {});
        const auto isOutline = [] (juce::Colour c)
        {
            // The hover outline colour, accepted within one level per channel and nearly opaque.
            const juce::Colour outline (0xff3a3836);
            return c.getAlpha() >= 250 && std::abs (c.getRed() - outline.getRed()) <= 1 && std::abs (c.getGreen() - outline.getGreen()) <= 1 && std::abs (c.getBlue() - outline.getBlue()) <= 1;
        };

        const auto plain = test::render (203, 39, [&] (juce::Graphics& g)
                                         { lookAndFeel.drawComboBoxBody (g, 203, 39, false); });
        // Without hover nothing is drawn at the left edge.
        EXPECT_EQ (plain.getPixelAt (0, 19).getAlpha(), 0);

        for (const int height : {39, 20})
        {
            SCOPED_TRACE (height);
            const auto canvas = test::render (203, height, [&] (juce::Graphics& g)
                                              { lookAndFeel.drawComboBoxBody (g, 203, height, true); });
            const int middle = height / 2;

            // One pixel wide on every side at both sizes.
            EXPECT_TRUE (isOutline (canvas.getPixelAt (0, middle)));
            EXPECT_TRUE (isOutline (canvas.getPixelAt (202, middle)));
            EXPECT_TRUE (isOutline (canvas.getPixelAt (100, 0)));
            EXPECT_TRUE (isOutline (canvas.getPixelAt (100, height - 1)));
            // The pixel just inside each edge is empty, so the outline is one pixel thick.
            EXPECT_EQ (canvas.getPixelAt (1, middle).getAlpha(), 0);
            EXPECT_EQ (canvas.getPixelAt (100, 1).getAlpha(), 0);

            // Rounded corners, the rounding halving with the height.
            EXPECT_LT (canvas.getPixelAt (0, 0).getAlpha(), 60);
            if (height == 39)
                EXPECT_LT (canvas.getPixelAt (0, 2).getAlpha(), 200);
            else
                EXPECT_GT (canvas.getPixelAt (0, 2).getAlpha(), 220);
        }
    }

} // namespace
} // namespace orukan
