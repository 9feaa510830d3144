/*
 * Loads the editor's embedded images and typefaces once, at construction, and offers fonts and
 * drawing helpers built on them. Each image is found by name in imageInfo, at the same index it
 * will have in images. Images marked additive are turned into ARGB images whose alpha comes from
 * their brightness. Stretched and nine-slice drawing fit an image into a rectangle rounded to
 * whole pixels. getScaledImage keeps a short list of rescaled copies, which the destructor empties
 * before it releases the images.
 */
#include "ui/EditorAssets.h"

#include <BinaryData.h>

#include <algorithm>

namespace orukan
{
namespace
{
    // One embedded resource, as BinaryData gives it: a pointer to the bytes and their count.
    struct Resource
    {
        const char* data;
        int size;
    };

    // Medium, SemiBold, Regular, seven-segment: the order of the font makers.
    const std::array<Resource, EditorAssets::numTypefaces> typefaceResources { {
        { BinaryData::BarlowSemiCondensedMedium_ttf, BinaryData::BarlowSemiCondensedMedium_ttfSize },
        { BinaryData::BarlowSemiCondensedSemiBold_ttf, BinaryData::BarlowSemiCondensedSemiBold_ttfSize },
        { BinaryData::BarlowRegular_ttf, BinaryData::BarlowRegular_ttfSize },
        { BinaryData::DSEG7ClassicBold_ttf, BinaryData::DSEG7ClassicBold_ttfSize },
    } };

    // Requested font heights at zero, below zero or below one are raised to this.
    constexpr float minimumFontHeight = 1.0f;
    // drawNineSlice skips areas narrower or shorter than this, and rounds smaller sizes up to it.
    constexpr int minimumNineSliceSize = 4;
} // namespace

EditorAssets::EditorAssets()
{
    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto& info = imageInfo[i];
        int size = 0;
        const char* data = BinaryData::getNamedResource (info.resourceName, size);
        images[i] = info.additive ? loadAdditiveImage (data, size) : loadImage (data, size);
    }

    // typefaces take the order of typefaceResources, and the font makers read indices 0 to 3 in
    // that order.
    for (size_t i = 0; i < typefaces.size(); ++i)
        typefaces[i] = loadTypeface (typefaceResources[i].data, typefaceResources[i].size);
}

EditorAssets::~EditorAssets()
{
    // The cache goes first, because its entries point at the source images.
    cache.clear();

    for (auto i = typefaces.size(); i-- > 0;)
        typefaces[i] = nullptr;

    for (auto i = images.size(); i-- > 0;)
        images[i] = {};
}

juce::Image EditorAssets::loadImage (const void* data, int numBytes)
{
    // A negative count is clamped to zero before the cast to size_t, which would otherwise wrap it
    // to a huge size.
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (std::max (numBytes, 0)));
}

// Each pixel's brightest channel becomes its alpha, and the channels are divided by it. Drawn over
// black with ordinary blending, the pixel gives back its own colour, and darker pixels let more of
// the background through.
juce::Image EditorAssets::loadAdditiveImage (const void* data, int numBytes)
{
    const auto source = loadImage (data, numBytes);

    if (! source.isValid())
        return {};

    // The image starts cleared, so every skipped pixel stays transparent.
    juce::Image result (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < source.getHeight(); ++y)
    {
        for (int x = 0; x < source.getWidth(); ++x)
        {
            // Only the colour channels are read; the source's own alpha plays no part.
            const auto pixel = in.getPixelColour (x, y);
            const auto r = pixel.getRed();
            const auto g = pixel.getGreen();
            const auto b = pixel.getBlue();
            const auto m = std::max ({ r, g, b });

            // Pure black adds nothing, so it stays fully transparent.
            if (m == 0)
                continue;

            // For example, (200, 100, 0) becomes colour (1.0, 0.5, 0.0) at alpha 200/255, about
            // 0.78, which over black gives (200, 100, 0) again.
            const auto brightest = static_cast<float> (m);
            out.setPixelColour (x, y, juce::Colour::fromFloatRGBA (static_cast<float> (r) / brightest,
                                                                   static_cast<float> (g) / brightest,
                                                                   static_cast<float> (b) / brightest,
                                                                   brightest / 255.0f));
        }
    }

    return result;
}

juce::Typeface::Ptr EditorAssets::loadTypeface (const void* data, int numBytes)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (std::max (numBytes, 0)));
}

juce::Font EditorAssets::makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    // The clamp to minimumFontHeight keeps a tiny scale from asking for an empty font.
    return makeFontFrom (FontOptions (typeface).withHeight (std::max (height, minimumFontHeight)));
}

juce::Font EditorAssets::mediumFont (float height) const { return makeFont (typefaces[0], height); }
juce::Font EditorAssets::semiBoldFont (float height) const { return makeFont (typefaces[1], height); }
juce::Font EditorAssets::regularFont (float height) const { return makeFont (typefaces[2], height); }
juce::Font EditorAssets::segmentFont (float height) const { return makeFont (typefaces[3], height); }

// Draws the whole image into the area rounded to whole pixels, at least one pixel each way. The
// final false draws the image as it is, not as a mask filled with the current brush. Invalid
// images and empty areas draw nothing.
void EditorAssets::drawImageStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (! image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    g.drawImage (image,
                 juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                 std::max (juce::roundToInt (area.getWidth()), 1), std::max (juce::roundToInt (area.getHeight()), 1),
                 0, 0, image.getWidth(), image.getHeight(),
                 false);
}

// left, top, right and bottom are insets in source pixels. The corners are scaled by factor and
// keep their shape. The edges stretch along their length, and the middle stretches both ways.
void EditorAssets::drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                                  int left, int top, int right, int bottom, float factor)
{
    if (! image.isValid() || area.getWidth() < static_cast<float> (minimumNineSliceSize)
        || area.getHeight() < static_cast<float> (minimumNineSliceSize))
        return;

    g.setOpacity (1.0f);

    const int iw = image.getWidth();
    const int ih = image.getHeight();

    // Source insets: at least one pixel, at most just under half the image.
    const auto sourceInset = [] (int inset, int maximum) { return inset <= 0 ? 1 : std::min (inset, maximum); };
    // For example, a 40-pixel-wide image caps an inset at 19, and an inset of 0 becomes 1.
    const int sL = sourceInset (left, iw / 2 - 1);
    const int sR = sourceInset (right, iw / 2 - 1);
    const int sT = sourceInset (top, ih / 2 - 1);
    const int sB = sourceInset (bottom, ih / 2 - 1);

    const int X = juce::roundToInt (area.getX());
    const int Y = juce::roundToInt (area.getY());
    const int W = std::max (juce::roundToInt (area.getWidth()), minimumNineSliceSize);
    const int H = std::max (juce::roundToInt (area.getHeight()), minimumNineSliceSize);

    // The factor never makes an inset vanish.
    const auto destinationInset = [factor] (int inset) { return std::max (juce::roundToInt (static_cast<float> (inset) * factor), 1); };
    int dL = destinationInset (sL);
    int dR = destinationInset (sR);
    int dT = destinationInset (sT);
    int dB = destinationInset (sB);

    // Insets that would meet or cross shrink in proportion, leaving a middle one pixel wide.
    const auto fit = [] (int& first, int& second, int size)
    {
        if (first + second < size)
            return;

        const float shrink = static_cast<float> (size - 2) / static_cast<float> (first + second);
        first = std::max (juce::roundToInt (static_cast<float> (first) * shrink), 1);
        second = std::max (size - first - 1, 1);
    };
    fit (dL, dR, W);
    fit (dT, dB, H);

    // These are the middle sizes, in source and destination. Each piece below is skipped when any
    // of its sizes comes out zero or less.
    const int sW = iw - sL - sR;
    const int sH = ih - sT - sB;
    const int dW = W - dL - dR;
    const int dH = H - dT - dB;

    const auto piece = [&g, &image] (bool drawn, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
    {
        if (drawn)
            g.drawImage (image, dx, dy, dw, dh, sx, sy, sw, sh, false);
    };

    // The nine pieces are drawn row by row: the corners at their inset sizes, the edges and middle
    // stretched between them.
    piece (sL > 0 && sT > 0,                       X,          Y,          dL, dT, 0,       0,       sL, sT);
    piece (sT > 0 && dW > 0 && sW > 0,             X + dL,     Y,          dW, dT, sL,      0,       sW, sT);
    piece (sR > 0 && sT > 0,                       X + W - dR, Y,          dR, dT, iw - sR, 0,       sR, sT);
    piece (sL > 0 && sH > 0 && dH > 0,             X,          Y + dT,     dL, dH, 0,       sT,      sL, sH);
    piece (sW > 0 && sH > 0 && dW > 0 && dH > 0,   X + dL,     Y + dT,     dW, dH, sL,      sT,      sW, sH);
    piece (sR > 0 && sH > 0 && dH > 0,             X + W - dR, Y + dT,     dR, dH, iw - sR, sT,      sR, sH);
    piece (sL > 0 && sB > 0,                       X,          Y + H - dB, dL, dB, 0,       ih - sB, sL, sB);
    piece (sB > 0 && dW > 0 && sW > 0,             X + dL,     Y + H - dB, dW, dB, sL,      ih - sB, sW, sB);
    piece (sR > 0 && sB > 0,                       X + W - dR, Y + H - dB, dR, dB, iw - sR, ih - sB, sR, sB);
}

// A width or height below one is raised to one before the lookup.
const juce::Image& EditorAssets::getScaledImage (const juce::Image& source, int width, int height)
{
    width = std::max (width, 1);
    height = std::max (height, 1);

    // Entries match by the source Image object's address, so an equal image held elsewhere is
    // rescaled again. An entry whose image is invalid is passed over, so that size is rescaled
    // again.
    for (const auto& entry : cache)
        if (entry.source == &source && entry.width == width && entry.height == height && entry.image.isValid())
            return entry.image;

    cache.add ({ &source, width, height, source.rescaled (width, height, juce::Graphics::highResamplingQuality) });

    // The oldest entry is dropped, however recently it was used, once the list grows past
    // maxCachedImages.
    if (cache.size() > maxCachedImages)
        cache.remove (0);

    return cache.getReference (cache.size() - 1).image;
}

} // namespace orukan
