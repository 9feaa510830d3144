#pragma once

// The few JUCE 8 interfaces the editor uses that JUCE 7 lacks, with the same behaviour.

#include <juce_graphics/juce_graphics.h>

namespace orukan
{

#if JUCE_MAJOR_VERSION >= 8

using FontOptions = juce::FontOptions;

inline juce::Font makeFontFrom (const FontOptions& options) { return juce::Font (options); }

inline juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringBounds (font, text);
}

#else

// A font description: a typeface and a height in pixels (not a point height).
class FontOptions
{
public:
    explicit FontOptions (juce::Typeface::Ptr typefaceToUse) : typeface (std::move (typefaceToUse)) {}

    [[nodiscard]] FontOptions withHeight (float newHeight) const
    {
        auto copy = *this;
        copy.height = newHeight;
        return copy;
    }

    const juce::Typeface::Ptr& getTypeface() const noexcept { return typeface; }
    float getHeight() const noexcept { return height; }

private:
    juce::Typeface::Ptr typeface;
    float height = 12.0f;
};

inline juce::Font makeFontFrom (const FontOptions& options)
{
    if (options.getTypeface() == nullptr)
        return juce::Font (options.getHeight());

    juce::Font font (options.getTypeface());
    font.setHeight (options.getHeight());
    return font;
}

// The bounding box of the text laid out on one line from the origin, trailing spaces included.
inline juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    return arrangement.getBoundingBox (0, arrangement.getNumGlyphs(), true);
}

#endif

} // namespace orukan
