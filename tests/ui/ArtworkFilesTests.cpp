#include "ui/EditorAssets.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

// The committed panel images, read from resources/ as the build embeds them. These checks
// guard what the editor's drawing takes for granted about each file: its pixel size and
// colour type, and the transparent, opaque or black areas that its placement relies on.
namespace orukan
{
namespace
{
constexpr int pngRgb = 2;
constexpr int pngRgba = 6;

// The file an embedded image comes from: "bg_plate_png" is resources/bg_plate.png.
std::string fileNameOf (const EditorAssets::ImageInfo& info)
{
    std::string name = info.resourceName;
    return name.substr (0, name.size() - 4) + ".png";
}

// Opaque artwork, and additive artwork (black adds nothing), is stored without alpha.
int colourTypeOf (const EditorAssets::ImageInfo& info)
{
    const std::set<std::string> opaque { "bg_plate_png", "window_scene_png" };
    return info.additive || opaque.count (info.resourceName) != 0 ? pngRgb : pngRgba;
}

juce::File resourcesDirectory()
{
    return juce::File (ORUKAN_SOURCE_DIR).getChildFile ("resources");
}

struct PngHeader
{
    bool valid = false;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0;
};

// The signature and the IHDR chunk, which a PNG must start with.
PngHeader readHeader (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < 33)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (std::memcmp (bytes, signature, sizeof (signature)) != 0 || juce::ByteOrder::bigEndianInt (bytes + 8) != 13
        || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};

    PngHeader header;
    header.valid = true;
    header.width = (int) juce::ByteOrder::bigEndianInt (bytes + 16);
    header.height = (int) juce::ByteOrder::bigEndianInt (bytes + 20);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    return header;
}

TEST (ArtworkFiles, EachImageHasItsSizeBitDepthAndColourType)
{
    for (const auto& info : EditorAssets::imageInfo)
    {
        SCOPED_TRACE (fileNameOf (info));
        const auto header = readHeader (resourcesDirectory().getChildFile (fileNameOf (info)));
        ASSERT_TRUE (header.valid);
        EXPECT_EQ (header.width, info.width);
        EXPECT_EQ (header.height, info.height);
        EXPECT_EQ (header.bitDepth, 8);
        EXPECT_EQ (header.colourType, colourTypeOf (info));
    }
}

TEST (ArtworkFiles, ResourcesHoldExactlyTheTwentyFourImages)
{
    std::set<std::string> expected, found;
    for (const auto& info : EditorAssets::imageInfo)
        expected.insert (fileNameOf (info));
    for (const auto& file : resourcesDirectory().findChildFiles (juce::File::findFiles, false, "*.png"))
        found.insert (file.getFileName().toStdString());
    EXPECT_EQ (found, expected);
}

enum class Expect
{
    transparent, // every pixel's alpha is 0
    opaque,      // every pixel's alpha is 255
    black        // every pixel is opaque black
};

struct AreaCase
{
    const char* name;
    juce::Rectangle<int> area;
    Expect expect;
};

// What the drawing relies on, area by area (pixel rectangles x, y, width, height).
const AreaCase areaCases[] = {
    // the window scene shows through the opening (a cross that leaves out its rounded corners),
    // the margin is clear and the frame around the opening is solid
    { "window_bezel.png", { 100, 59, 1053, 294 }, Expect::transparent },
    { "window_bezel.png", { 106, 47, 1041, 315 }, Expect::transparent },
    { "window_bezel.png", { 92, 20, 1081, 25 }, Expect::opaque },
    { "window_bezel.png", { 92, 65, 6, 290 }, Expect::opaque },
    { "window_bezel.png", { 1156, 65, 17, 290 }, Expect::opaque },
    { "window_bezel.png", { 92, 365, 1081, 60 }, Expect::opaque },
    { "window_bezel.png", { 0, 0, 1265, 4 }, Expect::transparent },
    { "window_bezel.png", { 0, 428, 1265, 4 }, Expect::transparent },
    { "window_bezel.png", { 0, 0, 4, 432 }, Expect::transparent },
    { "window_bezel.png", { 1261, 0, 4, 432 }, Expect::transparent },
    { "window_bezel.png", { 4, 70, 84, 290 }, Expect::opaque },
    { "plate_dark.png", { 0, 0, 1234, 4 }, Expect::transparent },
    { "plate_dark.png", { 0, 365, 1234, 4 }, Expect::transparent },
    { "plate_dark.png", { 0, 0, 4, 369 }, Expect::transparent },
    { "plate_dark.png", { 1230, 0, 4, 369 }, Expect::transparent },
    { "plate_dark.png", { 28, 28, 1178, 313 }, Expect::opaque },
    { "spectrum_screen.png", { 0, 0, 1222, 4 }, Expect::transparent },
    { "spectrum_screen.png", { 0, 366, 1222, 4 }, Expect::transparent },
    { "spectrum_screen.png", { 0, 0, 4, 370 }, Expect::transparent },
    { "spectrum_screen.png", { 1218, 0, 4, 370 }, Expect::transparent },
    { "spectrum_screen.png", { 48, 40, 1126, 290 }, Expect::opaque },
    // stretched middles of the other nine-sliced frames have no holes
    { "readout.png", { 18, 18, 552, 157 }, Expect::opaque },
    { "panel_inset.png", { 20, 20, 338, 376 }, Expect::opaque },
    { "dropdown.png", { 12, 12, 382, 63 }, Expect::opaque },
    { "fader_slot.png", { 4, 12, 19, 272 }, Expect::opaque },
    { "caption_plate.png", { 70, 4, 566, 76 }, Expect::opaque },
    // the lamp is drawn over the glow and must hide it completely
    { "bypass_lamp_on.png", { 0, 0, 176, 184 }, Expect::opaque },
    { "bypass_lamp_off.png", { 0, 0, 176, 184 }, Expect::opaque },
    // black turns transparent when the glow images load, so their surroundings must be black
    { "glass_sheen_add.png", { 0, 0, 6, 6 }, Expect::black },
    { "glass_sheen_add.png", { 944, 0, 6, 6 }, Expect::black },
    { "glass_sheen_add.png", { 0, 176, 6, 6 }, Expect::black },
    { "glass_sheen_add.png", { 944, 176, 6, 6 }, Expect::black },
    { "bypass_glow_add.png", { 0, 0, 400, 2 }, Expect::black },
    { "bypass_glow_add.png", { 0, 398, 400, 2 }, Expect::black },
    { "bypass_glow_add.png", { 0, 0, 2, 400 }, Expect::black },
    { "bypass_glow_add.png", { 398, 0, 2, 400 }, Expect::black },
    // round knobs and screws: clear corners, solid middles
    { "knob_large.png", { 0, 0, 24, 24 }, Expect::transparent },
    { "knob_large.png", { 168, 168, 24, 24 }, Expect::transparent },
    { "knob_large.png", { 40, 40, 112, 112 }, Expect::opaque },
    { "knob_small.png", { 0, 0, 16, 16 }, Expect::transparent },
    { "knob_small.png", { 112, 112, 16, 16 }, Expect::transparent },
    { "knob_small.png", { 27, 27, 74, 74 }, Expect::opaque },
    { "screw.png", { 0, 0, 6, 6 }, Expect::transparent },
    { "screw.png", { 42, 42, 6, 6 }, Expect::transparent },
    { "screw.png", { 12, 12, 24, 24 }, Expect::opaque },
    { "triangle_icon.png", { 0, 0, 14, 14 }, Expect::transparent },
    { "triangle_icon.png", { 42, 0, 14, 14 }, Expect::transparent },
    // pointers: a solid bar at twelve o'clock (columns 92..99 and 61..66), nothing else but
    // the one-pixel light edge beside it
    { "knob_pointer_large.png", { 92, 24, 8, 30 }, Expect::opaque },
    { "knob_pointer_large.png", { 0, 0, 192, 19 }, Expect::transparent },
    { "knob_pointer_large.png", { 0, 59, 192, 133 }, Expect::transparent },
    { "knob_pointer_large.png", { 0, 19, 92, 40 }, Expect::transparent },
    { "knob_pointer_large.png", { 101, 19, 91, 40 }, Expect::transparent },
    { "knob_pointer_small.png", { 61, 17, 6, 18 }, Expect::opaque },
    { "knob_pointer_small.png", { 0, 0, 128, 13 }, Expect::transparent },
    { "knob_pointer_small.png", { 0, 39, 128, 89 }, Expect::transparent },
    { "knob_pointer_small.png", { 0, 13, 61, 26 }, Expect::transparent },
    { "knob_pointer_small.png", { 68, 13, 60, 26 }, Expect::transparent },
};

juce::Image loadArtwork (const char* name)
{
    return juce::ImageFileFormat::loadFrom (resourcesDirectory().getChildFile (name));
}

bool pixelMeets (juce::Colour c, Expect expect)
{
    switch (expect)
    {
        case Expect::transparent:
            return c.getAlpha() == 0;
        case Expect::opaque:
            return c.getAlpha() == 255;
        case Expect::black:
            return c.getARGB() == 0xff000000;
    }
    return false;
}

TEST (ArtworkFiles, AreasThatTheDrawingReliesOn)
{
    for (const auto& check : areaCases)
    {
        SCOPED_TRACE (juce::String (check.name) + " " + check.area.toString());
        const auto image = loadArtwork (check.name);
        ASSERT_TRUE (image.isValid());
        ASSERT_TRUE (image.getBounds().contains (check.area));

        int failures = 0;
        juce::Point<int> firstFailure;
        for (int y = check.area.getY(); y < check.area.getBottom(); ++y)
            for (int x = check.area.getX(); x < check.area.getRight(); ++x)
                if (! pixelMeets (image.getPixelAt (x, y), check.expect) && failures++ == 0)
                    firstFailure = { x, y };
        EXPECT_EQ (failures, 0) << "first at " << firstFailure.toString();
    }
}

// A knob body sits under a pointer that turns about the image centre, and screws are placed by
// their bounds: their outline (the alpha channel) must read the same mirrored both ways.
TEST (ArtworkFiles, RoundImagesAreCentred)
{
    for (const auto* name : { "knob_large.png", "knob_small.png", "screw.png" })
    {
        SCOPED_TRACE (name);
        const auto image = loadArtwork (name);
        ASSERT_TRUE (image.isValid());
        const int w = image.getWidth(), h = image.getHeight();
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int a = image.getPixelAt (x, y).getAlpha();
                worst = juce::jmax (worst, std::abs (a - image.getPixelAt (w - 1 - x, y).getAlpha()),
                                    std::abs (a - image.getPixelAt (x, h - 1 - y).getAlpha()));
            }
        EXPECT_LE (worst, 2);
    }
}

// The bezel is nine-sliced over the window scene. Its opening must frame the scene with the same
// narrow overlap on all four sides at every window size, and nowhere inside the window may the
// plate behind show between the scene's rounded edge and the bezel.
TEST (ArtworkFiles, BezelOpeningFramesTheWindowSceneEvenly)
{
    const auto bezel = loadArtwork ("window_bezel.png");
    ASSERT_TRUE (bezel.isValid());

    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const int width = juce::roundToInt (1280.0f * scale), height = juce::roundToInt (720.0f * scale);
        juce::Image frame (juce::Image::ARGB, width, height, true);
        juce::Image scene (juce::Image::ARGB, width, height, true);
        const juce::Rectangle<float> sceneArea (160.0f * scale, 100.0f * scale, 954.0f * scale, 184.0f * scale);
        {
            juce::Graphics g (frame);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            EditorAssets::drawNineSlice (g, bezel, { 115.0f * scale, 82.0f * scale, 1055.0f * scale, 231.0f * scale },
                                         92, 65, 92, 65, 0.45f * scale);
        }
        {
            juce::Graphics g (scene);
            g.setColour (juce::Colours::white);
            g.fillRoundedRectangle (sceneArea, 8.0f * scale);
        }

        // where the frame becomes mostly opaque, walking out from the scene's middle
        const auto opaque = [&frame] (int x, int y) { return frame.getPixelAt (x, y).getAlpha() >= 128; };
        const int midX = juce::roundToInt (sceneArea.getCentreX()), midY = juce::roundToInt (sceneArea.getCentreY());
        int left = midX, right = midX, top = midY, bottom = midY;
        while (left > 0 && ! opaque (left - 1, midY))
            --left;
        while (right < width && ! opaque (right, midY))
            ++right;
        while (top > 0 && ! opaque (midX, top - 1))
            --top;
        while (bottom < height && ! opaque (midX, bottom))
            ++bottom;

        const float overlaps[] = { (float) left - sceneArea.getX(), sceneArea.getRight() - (float) right,
                                   (float) top - sceneArea.getY(), sceneArea.getBottom() - (float) bottom };
        const auto [lowest, highest] = std::minmax_element (std::begin (overlaps), std::end (overlaps));
        EXPECT_GE (*lowest, 1.0f) << "the plate shows at an edge of the window";
        EXPECT_LE (*highest, 3.0f * scale + 1.0f);
        EXPECT_LE (*highest - *lowest, 1.0f) << "left " << overlaps[0] << " right " << overlaps[1] << " top "
                                             << overlaps[2] << " bottom " << overlaps[3];

        // around the whole window, corners included: either scene or frame covers every pixel
        const auto around = sceneArea.expanded (6.0f * scale).getSmallestIntegerContainer();
        float worst = 0.0f;
        juce::Point<int> worstAt;
        for (int y = around.getY(); y < around.getBottom(); ++y)
            for (int x = around.getX(); x < around.getRight(); ++x)
            {
                const float uncovered = (1.0f - frame.getPixelAt (x, y).getFloatAlpha())
                                        * (1.0f - scene.getPixelAt (x, y).getFloatAlpha());
                if (uncovered > worst)
                {
                    worst = uncovered;
                    worstAt = { x, y };
                }
            }
        EXPECT_LE (worst, 0.25f) << "at " << worstAt.toString();
    }
}
} // namespace
} // namespace orukan
