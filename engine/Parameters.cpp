#include "engine/Parameters.h"

namespace orukan
{
namespace
{
    // Atmosphere texts snap to the two planets' names within half a percent of either end.
    constexpr float earthTextThreshold = 0.005f;
    constexpr float orukTextThreshold = 0.995f;

    // The product is taken in single precision, then rounded to nearest with ties to even.
    int roundedPercent (float value)
    {
        const float percent = value * 100.0f;
        return juce::roundToInt (percent);
    }
} // namespace

juce::String distanceToText (float value, int)
{
    return juce::String (value, 1) + " m";
}

juce::String atmosphereToText (float value, int)
{
    if (value <= earthTextThreshold)
        return "Earth";

    if (value >= orukTextThreshold)
        return "Oruk";

    return juce::String (roundedPercent (value)) + "% Oruk";
}

juce::String percentToText (float value, int)
{
    return juce::String (roundedPercent (value)) + "%";
}

juce::String gainToText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

float textToDistance (const juce::String& text)
{
    return text.getFloatValue();
}

} // namespace orukan
