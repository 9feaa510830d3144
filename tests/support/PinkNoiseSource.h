#pragma once

#include <cstdint>
#include <vector>

namespace orukan::test
{

// Pink noise for feeding the plug-in in tests, benchmarks and screenshots: white noise from a
// linear congruential generator through a sum of weighted one-pole filters, the same samples for
// the same seed on every machine. At gain 1 it peaks around 10.
class PinkNoiseSource
{
public:
    explicit PinkNoiseSource (uint32_t seedToUse, double gainToUse) : seed (seedToUse), gain (gainToUse) {}

    float next()
    {
        seed = seed * 1664525u + 1013904223u;
        const double white = static_cast<double> (seed >> 8) / 8388608.0 - 1.0;
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const auto pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        return static_cast<float> (pink * gain);
    }

    std::vector<float> block (int count)
    {
        std::vector<float> samples (static_cast<size_t> (count));
        for (auto& x : samples)
            x = next();
        return samples;
    }

private:
    uint32_t seed;
    double gain;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};

} // namespace orukan::test
