#pragma once

#include "engine/PropagationEngine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orukan::test
{

/** One fixed run of the engine with automation on every control, used to hold the output of the
    optimised chain against the output the straightforward per-sample chain gave.

    The distance sweeps far enough for a refit every 2048 samples; atmosphere, helmet, dust, mix
    and gain all move, and the atmosphere, dust and helmet stages switch on and off on the way.
    The host blocks have odd, changing sizes, so chunks start at every phase of the 16- and
    32-sample schedules.
*/
struct EngineReferenceRun
{
    double sampleRate;
    int numChannels;
    int numSamples;
};

inline constexpr EngineReferenceRun engineReferenceRuns[] {
    { 48000.0, 2, 48000 },
    { 44100.0, 1, 22050 },
    { 96000.0, 2, 24000 },
};

/** Every how many samples the stored reference keeps one. */
inline constexpr int engineReferenceDecimation = 97;

inline ParameterSnapshot engineReferenceSnapshot (double progress) // progress 0 .. 1
{
    const auto p = static_cast<float> (progress);
    ParameterSnapshot s;
    s.distance = 150.0f * p;
    s.atmosphere = p < 0.5f ? 1.0f : std::max (0.0f, 1.0f - 2.5f * (p - 0.5f));
    s.dust = p < 0.3f || p > 0.95f ? 0.0f : 0.5f;
    s.bassLag = 1.3f;
    s.helmet = p < 0.2f || p > 0.92f ? 0.0f : 0.8f * p;
    s.dryWet = p < 0.7f ? 0.7f : 1.0f;
    s.outputGain = 4.0f - 8.0f * p;
    s.bypass = 0.0f;
    return s;
}

/** Renders one run: a deterministic noise input in changing block sizes; returns the output
    channels one after the other. */
inline std::vector<float> renderEngineReference (const EngineReferenceRun& run)
{
    const auto n = static_cast<size_t> (run.numSamples);
    std::vector<std::vector<float>> channels (static_cast<size_t> (run.numChannels), std::vector<float> (n));

    uint32_t state = 12345u;
    for (auto& channel : channels)
        for (auto& x : channel)
        {
            state = state * 1664525u + 1013904223u;
            x = (static_cast<float> (state >> 8) * (1.0f / 16777216.0f) - 0.5f) * 0.8f;
        }

    PropagationEngine engine;
    engine.prepare (run.sampleRate, 512, run.numChannels, engineReferenceSnapshot (0.0));

    constexpr int blockSizes[] { 64, 37, 512, 1, 300, 129, 16 };
    std::vector<float*> pointers (channels.size());
    int start = 0;
    for (int b = 0; start < run.numSamples; ++b)
    {
        const int len = std::min (blockSizes[b % 7], run.numSamples - start);
        engine.setParameters (engineReferenceSnapshot (static_cast<double> (start) / run.numSamples));
        for (size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + start;
        engine.process (pointers.data(), run.numChannels, len);
        start += len;
    }

    std::vector<float> out;
    for (const auto& channel : channels)
        out.insert (out.end(), channel.begin(), channel.end());
    return out;
}

} // namespace orukan::test
