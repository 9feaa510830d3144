#pragma once

#include "engine/Presets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace orukan
{

// The parameter IDs by which the processor, the engine and the editor address the parameters.
namespace ParameterIds
{
    inline constexpr const char* distance = "distance";
    inline constexpr const char* atmosphere = "atmosphere";
    inline constexpr const char* dust = "dust";
    inline constexpr const char* bassLag = "bassLag";
    inline constexpr const char* helmet = "helmet";
    inline constexpr const char* dryWet = "dryWet";
    inline constexpr const char* outputGain = "outputGain";
    inline constexpr const char* bypass = "bypass";

    // Layout order, which is also the parameter index order seen by JUCE and the host.
    inline constexpr std::array<const char*, 8> all { distance, atmosphere, dust, bassLag,
                                                      helmet, dryWet, outputGain, bypass };
} // namespace ParameterIds

inline constexpr int parameterVersionHint = 1;

// The eight parameter values the audio thread hands to the engine once per block.
// bypass only ever holds 0 or 1.
struct ParameterSnapshot
{
    float distance = defaultPreset.distance;
    float atmosphere = defaultPreset.atmosphere;
    float dust = defaultPreset.dust;
    float bassLag = defaultPreset.bassLag;
    float helmet = defaultPreset.helmet;
    float dryWet = defaultPreset.dryWet;
    float outputGain = defaultPreset.outputGain;
    float bypass = defaultPreset.bypass ? 1.0f : 0.0f;
};

// Value texts shown by the host and by the editor's readouts. The maximum length a host passes
// is ignored: a shortened unit or number would misread.
juce::String distanceToText (float value, int maximumLength);
juce::String atmosphereToText (float value, int maximumLength);
juce::String percentToText (float value, int maximumLength);
juce::String gainToText (float value, int maximumLength);

// A distance typed into a host, with or without its unit.
float textToDistance (const juce::String& text);

// One continuous parameter of the layout.
struct FloatParameterDefinition
{
    const char* id;
    const char* name;
    float start;
    float end;
    float skew;
    float PresetDefinition::*presetValue; // the default comes from the first factory preset
    const char* label;
    juce::String (*valueToText) (float, int);
    float (*textToValue) (const juce::String&); // null: JUCE's default parsing
};

inline constexpr std::array<FloatParameterDefinition, 7> floatParameters { {
    { ParameterIds::distance,   "Distance",     0.0f, 150.0f, 0.45f, &PresetDefinition::distance,   "m",    distanceToText,   textToDistance },
    { ParameterIds::atmosphere, "Atmosphere",   0.0f, 1.0f,   1.0f,  &PresetDefinition::atmosphere, "Oruk", atmosphereToText, nullptr },
    { ParameterIds::dust,       "Dust Storm",   0.0f, 1.0f,   1.0f,  &PresetDefinition::dust,       "%",    percentToText,    nullptr },
    { ParameterIds::bassLag,    "Bass Lag",     0.0f, 2.0f,   1.0f,  &PresetDefinition::bassLag,    "%",    percentToText,    nullptr },
    { ParameterIds::helmet,     "Helmet",       0.0f, 1.0f,   1.0f,  &PresetDefinition::helmet,     "%",    percentToText,    nullptr },
    { ParameterIds::dryWet,     "Dry/Wet",      0.0f, 1.0f,   1.0f,  &PresetDefinition::dryWet,     "%",    percentToText,    nullptr },
    { ParameterIds::outputGain, "Output",     -24.0f, 24.0f,  1.0f,  &PresetDefinition::outputGain, "dB",   gainToText,       nullptr },
} };

inline constexpr const char* bypassParameterName = "Bypass";

} // namespace orukan
