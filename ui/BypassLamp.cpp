/*
 * Draws the bypass button as one of two lamp images, chosen by its toggle state and stretched over
 * the whole button, moved down a pixel while pressed and washed with faint white while hovered.
 */
#include "ui/BypassLamp.h"

namespace orukan
{

BypassLamp::BypassLamp()
    : juce::Button ("BYPASS")
{
    setClickingTogglesState (true);
}

void BypassLamp::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (assets == nullptr)
        return;

    // The lamp shows lit while the toggle state is on, and each click flips that state, so every
    // paint shows the state as it now stands.
    const auto index = getToggleState() ? EditorAssets::bypass_lamp_on_png : EditorAssets::bypass_lamp_off_png;
    const auto& image = assets->images[static_cast<size_t> (index)];

    if (!image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Pressed, the lamp sinks by a pixel.
    auto r = getLocalBounds();
    if (shouldDrawButtonAsDown)
        r.translate (0, 1);

    g.setOpacity (1.0f);
    g.drawImage (image, r.toFloat(), juce::RectanglePlacement::stretchToFit);

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRect (r);
    }
}

} // namespace orukan
