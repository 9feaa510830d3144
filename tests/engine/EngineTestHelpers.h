#pragma once

#include "tests/engine/DspTestSignals.h"

#include "engine/PropagationEngine.h"

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace orukan::test
{

/** Uniform white noise, repeatable for a seed. */
inline std::vector<float> noiseSignal (int count, unsigned seed, float amplitude = 0.3f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> out (static_cast<size_t> (count));
    for (auto& x : out)
        x = dist (rng);
    return out;
}


/** Every stage neutral: no distance, an Earth atmosphere, no dust, lag or helmet, fully wet. */
inline ParameterSnapshot earthReference()
{
    ParameterSnapshot s;
    s.distance = 0.0f;
    s.atmosphere = 0.0f;
    s.dust = 0.0f;
    s.bassLag = 0.0f;
    s.helmet = 0.0f;
    s.dryWet = 1.0f;
    s.outputGain = 0.0f;
    s.bypass = 0.0f;
    return s;
}

/** Every stage on, as a heavy preset would set them. */
inline ParameterSnapshot everythingOn (float distance = 60.0f)
{
    ParameterSnapshot s;
    s.distance = distance;
    s.atmosphere = 1.0f;
    s.dust = 0.6f;
    s.bassLag = 1.2f;
    s.helmet = 0.7f;
    s.dryWet = 0.8f;
    s.outputGain = 3.0f;
    s.bypass = 0.0f;
    return s;
}

/** Runs a whole signal through the engine in blocks of blockSize, channel by channel, in place. */
inline void runBlocks (PropagationEngine& engine, std::vector<std::vector<float>>& channels, int blockSize)
{
    const int total = static_cast<int> (channels[0].size());
    std::vector<float*> pointers (channels.size());

    for (int start = 0; start < total; start += blockSize)
    {
        const int len = std::min (blockSize, total - start);
        for (size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + start;
        engine.process (pointers.data(), static_cast<int> (channels.size()), len);
    }
}

inline std::vector<float> sine (double frequencyHz, double sampleRate, int count, float amplitude)
{
    std::vector<float> out (static_cast<size_t> (count));
    for (int n = 0; n < count; ++n)
        out[static_cast<size_t> (n)] = amplitude * static_cast<float> (std::sin (2.0 * pi * frequencyHz * n / sampleRate));
    return out;
}

/** The complex response of output against input at one frequency, from the steady-state part. */
inline std::complex<double> toneResponse (const std::vector<float>& input,
                                          const std::vector<float>& output,
                                          double frequencyHz,
                                          double sampleRate,
                                          int skip)
{
    std::complex<double> in = 0.0, out = 0.0;
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    for (size_t n = static_cast<size_t> (skip); n < input.size(); ++n)
    {
        const auto e = std::polar (1.0, -w * static_cast<double> (n));
        in += static_cast<double> (input[n]) * e;
        out += static_cast<double> (output[n]) * e;
    }
    return out / in;
}

/** A freshly prepared stereo engine. */
inline PropagationEngine preparedEngine (double rate, const ParameterSnapshot& snapshot, int channels = 2, int block = 512)
{
    PropagationEngine engine;
    engine.prepare (rate, block, channels, snapshot);
    return engine;
}

} // namespace orukan::test
