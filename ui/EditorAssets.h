#pragma once

#include "ui/JuceCompat.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace orukan
{

// Everything the editor draws with that is not computed: the panel's decoded images and the
// typefaces of its lettering, with the image-drawing helpers the whole editor shares.
// One instance per editor, used on the message thread only.
class EditorAssets
{
public:
    // Indices into `images`, named after the embedded resources.
    enum ImageIndex
    {
        bg_plate_png,
        plate_dark_png,
        window_scene_png,
        glass_sheen_add_png,
        window_bezel_png,
        caption_plate_png,
        title_logo_png,
        knob_large_png,
        knob_small_png,
        knob_pointer_large_png,
        knob_pointer_small_png,
        readout_png,
        panel_inset_png,
        fader_slot_png,
        fader_cap_png,
        bypass_glow_add_png,
        bypass_lamp_on_png,
        bypass_lamp_off_png,
        dropdown_png,
        arrow_left_png,
        arrow_right_png,
        spectrum_screen_png,
        triangle_icon_png,
        screw_png,
        numImages
    };

    // Each image's embedded resource, its size in pixels, and whether it is artwork drawn
    // additively on black (see loadAdditiveImage). In ImageIndex order.
    struct ImageInfo
    {
        const char* resourceName;
        int width;
        int height;
        bool additive;
    };

    static constexpr std::array<ImageInfo, numImages> imageInfo { {
        { "bg_plate_png", 1280, 720, false },
        { "plate_dark_png", 1234, 369, false },
        { "window_scene_png", 1280, 245, false },
        { "glass_sheen_add_png", 950, 182, true },
        { "window_bezel_png", 1265, 432, false },
        { "caption_plate_png", 706, 84, false },
        { "title_logo_png", 540, 74, false },
        { "knob_large_png", 192, 192, false },
        { "knob_small_png", 128, 128, false },
        { "knob_pointer_large_png", 192, 192, false },
        { "knob_pointer_small_png", 128, 128, false },
        { "readout_png", 588, 193, false },
        { "panel_inset_png", 378, 416, false },
        { "fader_slot_png", 27, 296, false },
        { "fader_cap_png", 76, 148, false },
        { "bypass_glow_add_png", 400, 400, true },
        { "bypass_lamp_on_png", 176, 184, false },
        { "bypass_lamp_off_png", 176, 184, false },
        { "dropdown_png", 406, 87, false },
        { "arrow_left_png", 84, 79, false },
        { "arrow_right_png", 84, 79, false },
        { "spectrum_screen_png", 1222, 370, false },
        { "triangle_icon_png", 56, 50, false },
        { "screw_png", 48, 48, false },
    } };

    static constexpr int numTypefaces = 4;
    static constexpr int maxCachedImages = 8;

    EditorAssets();
    ~EditorAssets();

    static juce::Image loadImage (const void* data, int numBytes);

    // For artwork drawn additively on black: the brightest channel becomes the alpha and the
    // colour is normalised by it, so the premultiplied result equals the source pixel and black
    // adds nothing.
    static juce::Image loadAdditiveImage (const void* data, int numBytes);

    static juce::Typeface::Ptr loadTypeface (const void* data, int numBytes);

    // Heights are in pixels and never below 1.
    static juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);
    juce::Font mediumFont (float height) const;
    juce::Font semiBoldFont (float height) const;
    juce::Font regularFont (float height) const;
    juce::Font segmentFont (float height) const;

    // The whole image into the area, rounded to whole pixels.
    static void drawImageStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

    // A frame whose corners keep their proportions: insets in source pixels, scaled by factor
    // destination pixels per source pixel; sides and middle are stretched.
    static void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                               int left, int top, int right, int bottom, float factor);

    // The source (one of `images`) rescaled to exactly width x height, kept in a small
    // first-in-first-out cache so repaints at an unchanged size resample nothing. The reference
    // is valid until the next call.
    const juce::Image& getScaledImage (const juce::Image& source, int width, int height);

    std::array<juce::Image, numImages> images;

private:
    struct ScaledImageEntry
    {
        const juce::Image* source = nullptr;
        int width = 0;
        int height = 0;
        juce::Image image;
    };

    std::array<juce::Typeface::Ptr, numTypefaces> typefaces;
    juce::Array<ScaledImageEntry> cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorAssets)
};

} // namespace orukan
