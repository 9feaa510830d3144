#include "ui/OrukLookAndFeel.h"

#include <algorithm>

namespace orukan
{
namespace
{
    // The preset box artwork is laid out for a 39-pixel-high box; everything in it scales with
    // the box height.
    constexpr float comboDesignHeight = 39.0f;

    // Height of the fader cap as a share of the fader's track (74/175).
    constexpr float capHeightRatio = 0.42285714f;

    // Transparent source pixels kept around a pointer's mark.
    constexpr int pointerMargin = 4;

    const juce::Image& image (const EditorAssets& assets, EditorAssets::ImageIndex index)
    {
        return assets.images[static_cast<size_t> (index)];
    }

    float comboScale (int height)
    {
        return height > 0 ? static_cast<float> (height) / comboDesignHeight : 1.0f;
    }
} // namespace

void drawRotatedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float angle,
                       bool highlighted, juce::Rectangle<int> sourceArea)
{
    if (!image.isValid())
        return;

    const auto pivot = area.getCentre();
    auto transform = juce::AffineTransform::scale (area.getWidth() / static_cast<float> (image.getWidth()),
                                                   area.getHeight() / static_cast<float> (image.getHeight()))
                         .translated (area.getX(), area.getY())
                         .rotated (angle, pivot.x, pivot.y);

    const auto part = sourceArea.isEmpty() ? image.getBounds() : sourceArea.getIntersection (image.getBounds());
    if (part.isEmpty())
        return;

    const auto drawn = part == image.getBounds() ? image : image.getClippedImage (part);
    if (part != image.getBounds())
        transform = juce::AffineTransform::translation (static_cast<float> (part.getX()), static_cast<float> (part.getY()))
                        .followedBy (transform);

    g.setOpacity (1.0f);
    g.drawImageTransformed (drawn, transform, false);

    if (highlighted)
    {
        g.setOpacity (0.45f);
        g.drawImageTransformed (drawn, transform, false);
    }
}

OrukLookAndFeel::OrukLookAndFeel (EditorAssets& assetsToUse)
    : assets (&assetsToUse)
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffcfc9c3));
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff9a938c));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff131415));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffcfc9c3));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3a1a0a));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffcfc9c3));
    setColour (juce::Label::textColourId, juce::Colour (0xffcfc9c3));
}

juce::Font OrukLookAndFeel::getPopupMenuFont()
{
    return assets->regularFont (15.0f);
}

void OrukLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    drawComboBoxBody (g, width, height, box.isMouseOverOrDragging (false));
}

void OrukLookAndFeel::drawComboBoxBody (juce::Graphics& g, int width, int height, bool mouseOver)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const float s = comboScale (height);
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    EditorAssets::drawNineSlice (g, image (*assets, EditorAssets::dropdown_png), {0.0f, 0.0f, w, h},
                                 12, 12, 12, 12, 0.5f * s);

    if (mouseOver)
    {
        g.setColour (juce::Colour (0xff3a3836));
        g.drawRoundedRectangle ({0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f)},
                                4.0f * s, std::max (s, 1.0f));
    }

    // The arrow keeps its own colour so the box reads the same whatever colours a child sets.
    const float u = w - 16.0f * s;
    const float m = h / 2.0f + 1.0f;
    const float r = 5.0f * s;
    juce::Path arrow;
    arrow.addTriangle (u - r, m - 0.45f * r, u + r, m - 0.45f * r, u, m + 0.7f * r);
    g.setColour (juce::Colour (0xff9a938c));
    g.fillPath (arrow);
}

juce::Font OrukLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    const int h = box.getHeight();
    return assets->regularFont (h > 0 ? 16.0f * static_cast<float> (h) / comboDesignHeight : 16.0f);
}

void OrukLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Clear of the frame's rounded left edge and of the arrow on the right.
    const float s = comboScale (box.getHeight());
    const int left = juce::roundToInt (28.0f * s);
    const int right = juce::roundToInt (16.0f * s);

    label.setBounds (left, 0, std::max (box.getWidth() - left - right, 1), box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

void OrukLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                        float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto& cap = image (*assets, EditorAssets::fader_cap_png);

    if (style != juce::Slider::LinearVertical || !cap.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The cap spans the track's full width and travels within it, so its top reaches the track's
    // top at the maximum and its bottom the track's bottom at the minimum.
    const auto trackHeight = static_cast<float> (height);
    const float capHeight = capHeightRatio * trackHeight;
    const float travel = std::max (trackHeight - capHeight, 0.0f);
    const auto p = static_cast<float> (slider.valueToProportionOfLength (slider.getValue()));
    const float capTop = static_cast<float> (y) + (1.0f - p) * travel;

    g.setOpacity (1.0f);
    g.drawImage (cap,
                 x, juce::roundToInt (capTop),
                 std::max (width, 1), std::max (juce::roundToInt (capHeight), 1),
                 0, 0, cap.getWidth(), cap.getHeight(),
                 false);
}

void OrukLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    if (width < 2 || height < 2)
        return;

    const bool large = static_cast<bool> (slider.getProperties().getWithDefault ("large", width >= height));
    const auto& body = image (*assets, large ? EditorAssets::knob_large_png : EditorAssets::knob_small_png);
    const auto& pointer = image (*assets, large ? EditorAssets::knob_pointer_large_png
                                                : EditorAssets::knob_pointer_small_png);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // A soft shadow below the knob, slightly lower than the knob itself, as if lit from above.
    g.setOpacity (1.0f);
    const auto& shadow = getKnobShadow (width, height);
    g.drawImageAt (shadow.image, x + shadow.origin.x, y + shadow.origin.y);

    // The body at exactly the knob's size comes from the assets' cache: a repaint while the knob
    // turns only places it.
    if (body.isValid())
        g.drawImageAt (assets->getScaledImage (body, width, height), x, y);

    const juce::Rectangle<float> area (static_cast<float> (x), static_cast<float> (y),
                                       static_cast<float> (width), static_cast<float> (height));
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    if (pointer.isValid())
        drawRotatedImage (g, pointer, area, angle, slider.isMouseOverOrDragging (false), getPointerExtent (pointer));
}

const OrukLookAndFeel::KnobShadow& OrukLookAndFeel::getKnobShadow (int width, int height)
{
    for (const auto& shadow : knobShadows)
        if (shadow.width == width && shadow.height == height)
            return shadow;

    // The outline is a disc 0.92 of the knob across, 4 pixels lower than the knob; the shadow adds
    // a 6-pixel blur and another 3 pixels of offset. These pixels do not follow the editor's scale.
    // Drawn onto a transparent image, the shadow composites onto the panel exactly as if it were
    // drawn there directly.
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const float t = std::min (w, h) * 0.46f;
    juce::Path outline;
    outline.addEllipse (w / 2.0f - t, h / 2.0f - t + 4.0f, 2.0f * t, 2.0f * t);

    const juce::DropShadow blur (juce::Colours::black.withAlpha (0.55f), 6, {0, 3});
    const auto area = (outline.getBounds().getSmallestIntegerContainer() + blur.offset).expanded (blur.radius + 1);

    KnobShadow shadow;
    shadow.width = width;
    shadow.height = height;
    shadow.origin = area.getPosition();
    shadow.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg (shadow.image);
        mg.addTransform (juce::AffineTransform::translation (static_cast<float> (-area.getX()),
                                                             static_cast<float> (-area.getY())));
        blur.drawForPath (mg, outline);
    }

    if (static_cast<int> (knobShadows.size()) >= maxKnobShadows)
        knobShadows.erase (knobShadows.begin());

    knobShadows.push_back (std::move (shadow));
    return knobShadows.back();
}

juce::Rectangle<int> OrukLookAndFeel::getPointerExtent (const juce::Image& pointer)
{
    for (const auto& extent : pointerExtents)
        if (extent.image == pointer)
            return extent.bounds;

    juce::Rectangle<int> bounds;
    {
        const juce::Image::BitmapData pixels (pointer, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pointer.getHeight(); ++y)
            for (int x = 0; x < pointer.getWidth(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 0)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                              : bounds.getUnion ({x, y, 1, 1});
    }

    // Resampling reads a pixel or two around each point; a margin of transparent pixels keeps
    // the edges of the mark exactly as the whole image gives them. A fully transparent image keeps
    // its whole area, which draws nothing visible either way.
    bounds = bounds.isEmpty() ? pointer.getBounds() : bounds.expanded (pointerMargin).getIntersection (pointer.getBounds());

    if (static_cast<int> (pointerExtents.size()) >= maxPointerExtents)
        pointerExtents.erase (pointerExtents.begin());

    pointerExtents.push_back ({pointer, bounds});
    return bounds;
}

} // namespace orukan
