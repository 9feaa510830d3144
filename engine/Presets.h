#pragma once

#include <array>

namespace orukan
{

// One factory preset: plain (not normalised) values for every parameter.
struct PresetDefinition
{
    const char* name;
    float distance;
    float atmosphere;
    float dust;
    float bassLag;
    float helmet;
    float dryWet;
    float outputGain;
    bool bypass;
};

// The factory presets, exposed to the host as programs in this order. Row 0 also supplies the
// parameter defaults, so a fresh instance sounds exactly like its first program.
inline constexpr std::array<PresetDefinition, 8> factoryPresets { {
    { "Rover Mic",            4.0f, 1.0f,  0.08f, 1.0f,  0.0f,  1.0f, 0.0f, false },
    { "Varkan Mons",        110.0f, 1.0f,  0.2f,  1.15f, 0.0f,  1.0f, 6.0f, false },
    { "Inside the Habitat",   2.5f, 0.06f, 0.0f,  0.0f,  0.0f,  1.0f, 0.0f, false },
    { "EVA Helmet",          12.0f, 1.0f,  0.16f, 1.0f,  0.9f,  1.0f, 0.0f, false },
    { "Dust Devil",          18.0f, 1.0f,  0.85f, 1.0f,  0.1f,  1.0f, 0.0f, false },
    { "Tolmen Sunset",       36.0f, 1.0f,  0.3f,  1.35f, 0.0f,  1.0f, 0.0f, false },
    { "Skylark Flyby",       64.0f, 1.0f,  0.12f, 1.0f,  0.35f, 1.0f, 2.0f, false },
    { "Earth Reference",      0.0f, 0.0f,  0.0f,  0.0f,  0.0f,  1.0f, 0.0f, false },
} };

inline constexpr const PresetDefinition& defaultPreset = factoryPresets[0];

} // namespace orukan
