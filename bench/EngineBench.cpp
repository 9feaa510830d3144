#include "engine/PropagationEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

constexpr double rate = 48000.0;

// Every stage on: Oruk atmosphere, dust, bass lag, helmet (filters and saturation), a part-dry mix
// and some gain, so the ceiling and all three passes run.
orukan::ParameterSnapshot allStagesOn (float distance)
{
    orukan::ParameterSnapshot s;
    s.distance = distance;
    s.atmosphere = 1.0f;
    s.dust = 0.5f;
    s.bassLag = 1.0f;
    s.helmet = 0.6f;
    s.dryWet = 0.8f;
    s.outputGain = 3.0f;
    s.bypass = 0.0f;
    return s;
}

std::vector<float> noiseBlock (int size, uint32_t seed)
{
    std::vector<float> block (static_cast<size_t> (size));
    for (auto& x : block)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
    return block;
}

// Distance as a triangle between 0 and 150 m with a period of 8 s, so the equaliser refits as often
// as it may (every 2048 samples) for the whole run.
float sweptDistance (int64_t sample)
{
    const double period = 8.0 * rate;
    const double t = std::fmod (static_cast<double> (sample), period) / period;
    return static_cast<float> (150.0 * (t < 0.5 ? 2.0 * t : 2.0 - 2.0 * t));
}

// Cost per stereo sample frame of the whole engine at 48 kHz, 512-sample host blocks. Arg 1: the
// distance sweeps (refits included); arg 0: distance held at 60 m (no refits).
void engineStereo48k (benchmark::State& state)
{
    const bool sweep = state.range (0) != 0;
    constexpr int blockSize = 512;

    orukan::PropagationEngine engine;
    engine.prepare (rate, blockSize, 2, allStagesOn (60.0f));

    const auto source = noiseBlock (blockSize, 1);
    std::vector<float> left (source), right (source);
    float* channels[] = { left.data(), right.data() };
    int64_t sample = 0;

    // As in the processor's block call: denormals flushed for the whole run.
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.begin(), source.end(), right.begin());
        engine.setParameters (allStagesOn (sweep ? sweptDistance (sample) : 60.0f));
        engine.process (channels, 2, blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
        sample += blockSize;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (engineStereo48k)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// The worst single 64-sample block while distance sweeps 0 -> 150 m over 4 s. A block that holds a
// refit carries the whole fit; this is the figure to hold against the 1.33 ms a 64-sample block
// lasts at 48 kHz.
void engineWorstBlockDuringSweep (benchmark::State& state)
{
    constexpr int blockSize = 64;
    const int numBlocks = static_cast<int> (4.0 * rate) / blockSize;
    const auto source = noiseBlock (blockSize, 2);
    std::vector<float> left (source), right (source);
    float* channels[] = { left.data(), right.data() };

    juce::ScopedNoDenormals noDenormals;
    double worstMicros = 0.0, totalMicros = 0.0;
    int64_t blocks = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        orukan::PropagationEngine engine;
        engine.prepare (rate, blockSize, 2, allStagesOn (0.0f));
        state.ResumeTiming();

        for (int b = 0; b < numBlocks; ++b)
        {
            std::copy (source.begin(), source.end(), left.begin());
            std::copy (source.begin(), source.end(), right.begin());
            const auto start = std::chrono::steady_clock::now();
            engine.setParameters (allStagesOn (150.0f * static_cast<float> (b) / static_cast<float> (numBlocks)));
            engine.process (channels, 2, blockSize);
            const auto stop = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize (left.data());

            const double micros = std::chrono::duration<double, std::micro> (stop - start).count();
            worstMicros = std::max (worstMicros, micros);
            totalMicros += micros;
            ++blocks;
        }
    }

    state.counters["worst_block_us"] = worstMicros;
    state.counters["mean_block_us"] = totalMicros / static_cast<double> (std::max<int64_t> (blocks, 1));
}
BENCHMARK (engineWorstBlockDuringSweep)->Iterations (3)->Unit (benchmark::kMillisecond);

} // namespace
