#pragma once

// The few JUCE 8 interfaces the editor uses that JUCE 7 lacks, with the same behaviour.

#include <juce_graphics/juce_graphics.h>

namespace orukan
{

#if JUCE_MAJOR_VERSION >= 8

using FontOptions = juce::FontOptions;

inline juce::Font makeFontFrom (const FontOptions& options) { return juce::Font (options); }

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

#endif

} // namespace orukan
