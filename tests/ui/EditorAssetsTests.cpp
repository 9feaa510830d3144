/*
 * Checks EditorAssets' loading and drawing helpers, mostly on small images built in the tests. It
 * covers four things: that every bundled image and typeface loads, how additive PNGs turn black
 * into transparency, how stretched and nine-slice drawing snap to whole pixels, and how scaled
 * copies are cached. Test images are encoded with encodePng when a loader needs file bytes, and
 * they are drawn onto transparent ARGB canvases. paintedBounds and per-pixel colour checks then
 * read back what was covered. regionImage gives each of the nine slice regions its own colour, so
 * a wrong cut shows up as a colour in the wrong place.
 */
#include "ui/EditorAssets.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

namespace orukan
{
namespace
{

// Encodes an image as PNG bytes in memory, the form that loadAdditiveImage and loadImage take.
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return block;
}

// The smallest rectangle holding every pixel that is not fully transparent.
juce::Rectangle<int> paintedBounds (const juce::Image& canvas)
{
    // This stays empty when no pixel has any alpha, which the tests compare with an empty
    // rectangle.
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
            if (canvas.getPixelAt (x, y).getAlpha() != 0)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    return bounds;
}

TEST (EditorAssets, LoadsEveryImageAndTypeface)
{
    EditorAssets assets;

    // Each decoded image must have the width and height listed in imageInfo at its index.
    for (int i = 0; i < EditorAssets::numImages; ++i)
    {
        SCOPED_TRACE (i);
        const auto& image = assets.images[static_cast<size_t> (i)];
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), EditorAssets::imageInfo[static_cast<size_t> (i)].width);
        EXPECT_EQ (image.getHeight(), EditorAssets::imageInfo[static_cast<size_t> (i)].height);
    }

    // The additive images come out with an alpha channel and transparent black corners.
    for (auto index : { EditorAssets::glass_sheen_add_png, EditorAssets::bypass_glow_add_png })
    {
        const auto& image = assets.images[static_cast<size_t> (index)];
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        // The bottom-left pixel stands for the corners; it must be fully transparent.
        EXPECT_EQ (image.getPixelAt (0, image.getHeight() - 1).getAlpha(), 0);
    }

    struct FontCase { juce::Font font; const char* family; const char* style; float height; };
    // Each case pairs a font from the assets with the family, style and height it should have.
    const FontCase fonts[] = {
        { assets.mediumFont (15.0f), "Barlow Semi Condensed", "Medium", 15.0f },
        { assets.semiBoldFont (11.5f), "Barlow Semi Condensed", "SemiBold", 11.5f },
        { assets.regularFont (20.0f), "Barlow", "Regular", 20.0f },
        { assets.segmentFont (24.0f), "DSEG7 Classic", "Bold", 24.0f },
        { assets.mediumFont (0.0f), "Barlow Semi Condensed", "Medium", 1.0f },
        { assets.segmentFont (-3.0f), "DSEG7 Classic", "Bold", 1.0f },
    };

    for (const auto& f : fonts)
    {
        SCOPED_TRACE (juce::String (f.family) + " " + f.style);
        // FreeType reports family and style apart; Windows' font layer reports the face's full name
        // as its family. Either way the face must be this family in this style.
        const auto* typeface = f.font.getTypefacePtr().get();
        const auto fullName = [] (const juce::String& family, const juce::String& style)
        {
            // Joins family and style, turns hyphens into spaces and drops a trailing " Regular".
            // So "Barlow" with "Regular" becomes "Barlow", and a family "Barlow Semi Condensed
            // Medium" with style "Regular" becomes the same name as "Barlow Semi Condensed" with
            // "Medium". A string without " Regular" is kept whole.
            return (family + " " + style).replaceCharacter ('-', ' ').trim().upToLastOccurrenceOf (" Regular", false, false);
        };
        EXPECT_EQ (fullName (typeface->getName(), typeface->getStyle()), fullName (f.family, f.style));
        EXPECT_FLOAT_EQ (f.font.getHeight(), f.height);
    }
}

TEST (EditorAssets, AdditiveLoadingTurnsBlackIntoTransparency)
{
    // Three pixels: black, a mid colour and white. They are encoded as a PNG so the loader sees
    // real file bytes.
    juce::Image source (juce::Image::RGB, 3, 1, true);
    source.setPixelAt (0, 0, juce::Colours::black);
    source.setPixelAt (1, 0, juce::Colour (200, 100, 50));
    source.setPixelAt (2, 0, juce::Colours::white);
    const auto png = encodePng (source);

    const auto image = EditorAssets::loadAdditiveImage (png.getData(), static_cast<int> (png.getSize()));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Reads the stored premultiplied pixel directly, because getPixelAt returns the
    // unpremultiplied colour that is checked further down.
    const auto* stored = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (1, 0));
    // Alpha becomes the brightest channel, 200 here, and the stored premultiplied channels keep
    // the source values 200, 100 and 50.
    EXPECT_EQ (stored->getAlpha(), 200);
    EXPECT_NEAR (stored->getRed(), 200, 1);
    EXPECT_NEAR (stored->getGreen(), 100, 1);
    EXPECT_NEAR (stored->getBlue(), 50, 1);

    const auto unpremultiplied = image.getPixelAt (1, 0);
    // Unpremultiplying scales by 255 / 200: 100 becomes 127.5 and 50 becomes 63.75, hence 128 and
    // 64 within a tolerance of 3.
    EXPECT_NEAR (unpremultiplied.getRed(), 255, 3);
    EXPECT_NEAR (unpremultiplied.getGreen(), 128, 3);
    EXPECT_NEAR (unpremultiplied.getBlue(), 64, 3);

    // White has 255 as its brightest channel, so it stays opaque white.
    EXPECT_EQ (image.getPixelAt (2, 0), juce::Colours::white);

    const char garbage[] = "not an image at all";
    // Bytes that no format decodes give an invalid image from both loaders; sizeof also counts the
    // terminating zero.
    EXPECT_FALSE (EditorAssets::loadAdditiveImage (garbage, sizeof (garbage)).isValid());
    EXPECT_FALSE (EditorAssets::loadImage (garbage, sizeof (garbage)).isValid());
}

TEST (EditorAssets, StretchedImagesLandOnWholePixels)
{
    juce::Image red (juce::Image::ARGB, 8, 8, false);
    red.clear (red.getBounds(), juce::Colours::red);

    struct Case { juce::Rectangle<float> area; juce::Rectangle<int> expected; };
    // The second case shows the snapping: x 3.2 and right edge 13.8 round to 3 and 14, width 11; y
    // 4.7 and bottom 10.1 round to 5 and 10, height 5. In the first case, a width of 0.4 still
    // fills one column. A zero width or a negative height paints nothing.
    const Case cases[] = {
        { { 10.5f, 20.5f, 0.4f, 30.0f }, { 10, 20, 1, 30 } },
        { { 3.2f, 4.7f, 10.6f, 5.4f }, { 3, 5, 11, 5 } },
        { { 0.0f, 0.0f, 0.0f, 10.0f }, {} },
        { { 0.0f, 0.0f, 10.0f, -2.0f }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        // Each case gets a fresh transparent canvas, so bounds from one case cannot carry into the
        // next.
        juce::Image canvas (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (canvas);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        EditorAssets::drawImageStretched (g, red, c.area);
        EXPECT_EQ (paintedBounds (canvas), c.expected);
    }

    juce::Image canvas (juce::Image::ARGB, 16, 16, true);
    juce::Graphics g (canvas);
    // A null image draws nothing.
    EditorAssets::drawImageStretched (g, juce::Image(), { 0.0f, 0.0f, 10.0f, 10.0f });
    EXPECT_TRUE (paintedBounds (canvas).isEmpty());
}

// A source image whose nine regions, cut at the given source insets, each have their own colour.
juce::Image regionImage (int width, int height, int left, int top, int right, int bottom)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Column and row are 0, 1 or 2 for the leading inset, the middle and the trailing
            // inset. Red and green step as 40 + 90 per index, so the bottom-right region is 220,
            // 220, 200.
            const int column = x < left ? 0 : (x >= width - right ? 2 : 1);
            const int row = y < top ? 0 : (y >= height - bottom ? 2 : 1);
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (40 + 90 * column),
                                                  static_cast<juce::uint8> (40 + 90 * row), 200));
        }
    return image;
}

TEST (EditorAssets, NineSliceFramesTileTheirArea)
{
    struct Case
    {
        const char* name;
        int imageWidth, imageHeight;
        juce::Rectangle<float> area;
        int left, top, right, bottom;
        float factor;
        int sL, sT, sR, sB;   // source insets after clamping
        int dL, dT, dR, dB;   // destination insets after fitting
    };

    // The fitted insets scale the clamped source insets by the factor: in the fader slot, a left
    // inset of 20 is clamped to 12 and becomes 6 at 0.5. When the scaled insets do not fit, they
    // shrink to leave a one-pixel middle. In the bezel, 92 × 0.45 = 41.4 per side becomes 29 and
    // 30 in a width of 60. In the narrow area, the width of 4 becomes 1 and 2.
    const Case cases[] = {
        { "readout", 588, 193, { 0.0f, 0.0f, 92.0f, 30.0f }, 18, 18, 18, 18, 0.5f, 18, 18, 18, 18, 9, 9, 9, 9 },
        { "bezel squeezed", 1265, 432, { 0.0f, 0.0f, 60.0f, 40.0f }, 92, 65, 92, 65, 0.45f, 92, 65, 92, 65, 29, 19, 30, 20 },
        { "fader slot clamped", 27, 296, { 2.0f, 3.0f, 13.0f, 128.0f }, 20, 12, 4, 12, 0.5f, 12, 12, 4, 12, 6, 6, 2, 6 },
        { "caption thin inset", 706, 84, { 0.0f, 0.0f, 106.0f, 24.0f }, 70, 4, 70, 4, 0.3f, 70, 4, 70, 4, 21, 1, 21, 1 },
        { "zero insets", 40, 40, { 1.0f, 1.0f, 30.0f, 30.0f }, 0, -3, 0, 0, 2.0f, 1, 1, 1, 1, 2, 2, 2, 2 },
        { "narrow area", 40, 40, { 0.0f, 0.0f, 4.2f, 20.0f }, 10, 10, 10, 10, 1.0f, 10, 10, 10, 10, 1, 9, 2, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The source is cut at the clamped insets, so its colour regions match where drawNineSlice
        // actually cuts.
        const auto source = regionImage (c.imageWidth, c.imageHeight, c.sL, c.sT, c.sR, c.sB);
        juce::Image canvas (juce::Image::ARGB, 160, 160, true);
        {
            juce::Graphics g (canvas);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.setOpacity (0.2f); // a frame is always drawn opaque
            EditorAssets::drawNineSlice (g, source, c.area, c.left, c.top, c.right, c.bottom, c.factor);
        }

        // The frame must fill exactly the rounded area; for the narrow area, 4.2 by 20 becomes 4
        // by 20.
        const int X = juce::roundToInt (c.area.getX());
        const int Y = juce::roundToInt (c.area.getY());
        const int W = std::max (juce::roundToInt (c.area.getWidth()), 4);
        const int H = std::max (juce::roundToInt (c.area.getHeight()), 4);
        EXPECT_EQ (paintedBounds (canvas), juce::Rectangle<int> (X, Y, W, H));

        int mismatches = 0;
        for (int y = Y; y < Y + H; ++y)
            for (int x = X; x < X + W; ++x)
            {
                // Each pixel's expected region comes from the destination insets, so any pixel
                // taken from the wrong source region counts as a mismatch.
                const int column = x < X + c.dL ? 0 : (x >= X + W - c.dR ? 2 : 1);
                const int row = y < Y + c.dT ? 0 : (y >= Y + H - c.dB ? 2 : 1);
                const auto expected = juce::Colour (static_cast<juce::uint8> (40 + 90 * column),
                                                    static_cast<juce::uint8> (40 + 90 * row), 200);
                if (canvas.getPixelAt (x, y) != expected)
                    ++mismatches;
            }
        EXPECT_EQ (mismatches, 0);
    }
}

TEST (EditorAssets, NineSliceSkipsWhatItCannotDraw)
{
    const auto source = regionImage (40, 40, 10, 10, 10, 10);
    // Each area is just under 4 pixels in one dimension.
    const juce::Rectangle<float> areas[] = { { 0.0f, 0.0f, 3.9f, 20.0f }, { 0.0f, 0.0f, 20.0f, 3.9f } };

    for (const auto& area : areas)
    {
        juce::Image canvas (juce::Image::ARGB, 32, 32, true);
        juce::Graphics g (canvas);
        // Nothing is painted for an area under 4 pixels in either dimension, nor for a null image,
        // even with both calls on the same canvas.
        EditorAssets::drawNineSlice (g, source, area, 10, 10, 10, 10, 1.0f);
        EditorAssets::drawNineSlice (g, juce::Image(), { 0.0f, 0.0f, 20.0f, 20.0f }, 10, 10, 10, 10, 1.0f);
        EXPECT_TRUE (paintedBounds (canvas).isEmpty()) << area.toString();
    }
}

TEST (EditorAssets, ScaledImagesComeFromAFirstInFirstOutCache)
{
    EditorAssets assets;
    const auto& plate = assets.images[EditorAssets::bg_plate_png];

    // A zero or negative requested size is raised to 1 by 1.
    const auto& tiny = assets.getScaledImage (plate, 0, -5);
    EXPECT_EQ (tiny.getWidth(), 1);
    EXPECT_EQ (tiny.getHeight(), 1);

    // Keep each result alive so its pixel storage identifies it.
    const auto first = assets.getScaledImage (plate, 640, 360);
    EXPECT_EQ (first.getWidth(), 640);
    EXPECT_EQ (first.getHeight(), 360);
    // A repeated request returns the same pixel storage, so the result came from the cache rather
    // than from a new rescale.
    EXPECT_EQ (assets.getScaledImage (plate, 640, 360).getPixelData(), first.getPixelData());

    std::vector<juce::Image> later;
    // Eight further widths, each a new entry. The hit on first above did not move it, which is
    // what first-in-first-out means here.
    for (int i = 1; i <= 8; ++i)
        later.push_back (assets.getScaledImage (plate, 100 + i, 50));

    // Eight newer entries pushed the first one out, however recently it was used.
    const auto again = assets.getScaledImage (plate, 640, 360);
    EXPECT_NE (again.getPixelData(), first.getPixelData());

    // That request in turn pushed out the oldest remaining entry; the newest are still there.
    EXPECT_NE (assets.getScaledImage (plate, 101, 50).getPixelData(), later[0].getPixelData());
    // The newest entry is still cached, so only the oldest entries were pushed out.
    EXPECT_EQ (assets.getScaledImage (plate, 108, 50).getPixelData(), later[7].getPixelData());

    // The same size of another image is its own entry.
    const auto& scene = assets.images[EditorAssets::window_scene_png];
    EXPECT_NE (assets.getScaledImage (scene, 108, 50).getPixelData(), later[7].getPixelData());
}

} // namespace
} // namespace orukan
