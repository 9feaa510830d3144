#pragma once

#include <cstdint>

namespace orukan
{

/** Pink noise: a 32-bit linear congruential generator shaped by Paul Kellet's refined pink filter.

    The sequence depends only on the seed, so the dust noise restarts identically after a reset.
    The output is not normalised; its level is set where the noise is mixed in.
*/
class PinkNoise
{
public:
    /** Restarts the sequence. A seed of 0 is taken as 1, so the generator never sticks. */
    void setSeed (uint32_t seed) noexcept
    {
        state = seed != 0 ? seed : 1u;
        b0 = b1 = b2 = b3 = b4 = b5 = b6 = 0.0f;
    }

    float nextSample() noexcept
    {
        state = state * 1664525u + 1013904223u;

        // The top 24 bits of the state, mapped onto -1 .. 1 - 2^-23; the low bits of an LCG are weak.
        const float white = static_cast<float> (state >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;

        b0 = 0.99886f * b0 + 0.0555179f * white;
        b1 = 0.99332f * b1 + 0.0750759f * white;
        b2 = 0.969f * b2 + 0.153852f * white;
        b3 = 0.8665f * b3 + 0.3104856f * white;
        b4 = 0.55f * b4 + 0.5329522f * white;
        b5 = -0.7616f * b5 - 0.016898f * white;
        const float out = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362f * white;
        b6 = 0.115926f * white;
        return out;
    }

    uint32_t getState() const noexcept { return state; }

private:
    uint32_t state = 1;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f, b4 = 0.0f, b5 = 0.0f, b6 = 0.0f;
};

} // namespace orukan
