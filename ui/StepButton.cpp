#include "ui/StepButton.h"

namespace orukan
{

StepButton::StepButton (bool isNextButton)
    : juce::Button (isNextButton ? "next" : "prev"),
      isNext (isNextButton)
{
}

void StepButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (assets == nullptr)
        return;

    const auto index = isNext ? EditorAssets::arrow_right_png : EditorAssets::arrow_left_png;
    const auto& image = assets->images[static_cast<size_t> (index)];

    if (!image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto r = getLocalBounds().toFloat();
    g.setOpacity (1.0f);

    // Pressed, the button sinks by a pixel and darkens; hovered, it brightens. The layers take the
    // image's own outline, so the transparent rounded corners around the button stay clear.
    const auto layer = [&g, &image] (juce::Rectangle<float> area, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit, true);
    };

    if (shouldDrawButtonAsDown)
    {
        const auto pressed = r.translated (0.0f, 1.0f);
        g.drawImage (image, pressed, juce::RectanglePlacement::stretchToFit);
        layer (pressed, juce::Colours::black.withAlpha (0.15f));
        return;
    }

    g.drawImage (image, r, juce::RectanglePlacement::stretchToFit);

    if (shouldDrawButtonAsHighlighted)
        layer (r, juce::Colours::white.withAlpha (0.12f));
}

} // namespace orukan
