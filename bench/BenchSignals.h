#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orukan::bench
{

/** White noise in -0.5 .. 0.5 from a linear congruential generator: cheap, and the same block for
    the same seed on every machine, so figures from different runs time the same work. */
inline std::vector<float> noiseBlock (int size, uint32_t seed = 1)
{
    std::vector<float> block (static_cast<size_t> (size));
    for (auto& x : block)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
    return block;
}

} // namespace orukan::bench
