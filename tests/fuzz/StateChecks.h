#pragma once

#include "engine/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orukan::test
{

// What every restored state must leave behind, whatever the bytes were: each parameter finite and
// inside its range, as plain value and as the normalised value a host sees, and a program index
// the host can select. Returns an empty string, or what is wrong.
inline std::string checkParameters (const OrukanAudioProcessor& processor)
{
    for (const auto& definition : floatParameters)
    {
        const float plain = processor.getParameterValue (definition.id);
        if (!std::isfinite (plain) || plain < definition.start || plain > definition.end)
            return std::string (definition.id) + " outside its range: " + std::to_string (plain);
    }

    const float bypass = processor.getParameterValue (ParameterIds::bypass);
    if (bypass != 0.0f && bypass != 1.0f)
        return "bypass neither on nor off: " + std::to_string (bypass);

    for (const auto* parameter : processor.getParameters())
    {
        const float normalised = parameter->getValue();
        if (!std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return "normalised value outside 0..1: " + std::to_string (normalised);
    }

    auto& mutableProcessor = const_cast<OrukanAudioProcessor&> (processor);
    const int program = mutableProcessor.getCurrentProgram();
    if (program < 0 || program >= mutableProcessor.getNumPrograms())
        return "program index outside the programs: " + std::to_string (program);

    return {};
}

// Two processors hold the same state: every parameter (plain and normalised), the program and
// the modified mark. A plain value goes through the parameter's skewed mapping on every load, so
// it may come back one rounding step away; anything more is a loss.
inline std::string compareStates (OrukanAudioProcessor& a, OrukanAudioProcessor& b)
{
    const auto near = [] (float x, float y)
    { return std::abs (x - y) <= 1.0e-6f * std::max (1.0f, std::abs (x)); };

    for (const auto* id : ParameterIds::all)
        if (!near (a.getParameterValue (id), b.getParameterValue (id)))
            return std::string (id) + " differs: " + std::to_string (a.getParameterValue (id)) + " vs " + std::to_string (b.getParameterValue (id));

    const auto& pa = a.getParameters();
    const auto& pb = b.getParameters();
    for (int i = 0; i < pa.size(); ++i)
        if (!near (pa[i]->getValue(), pb[i]->getValue()))
            return "normalised value of parameter " + std::to_string (i) + " differs";

    if (a.getCurrentProgram() != b.getCurrentProgram())
        return "program differs";

    if (a.isPresetModified() != b.isPresetModified())
        return "modified mark differs";

    return {};
}

} // namespace orukan::test
