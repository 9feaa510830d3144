#include "bench/BenchSignals.h"
#include "engine/PropagationEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Every stage on: Oruk atmosphere, dust, bass lag, helmet (filters and saturation), a part-dry mix
// and some gain, so the ceiling and all three passes run.
orukan::ParameterSnapshot allStagesOn (float distance)
{
    orukan::ParameterSnapshot s;
    s.distance = distance;
    s.atmosphere = 1.0f;
    s.dust = 0.5f;
    s.bassLag = 1.0f;
    s.helmet = 0.5f;
    s.dryWet = 0.8f;
    s.outputGain = 3.0f;
    s.bypass = 0.0f;
    return s;
}

// The steady-state engine, stereo, 512-sample host blocks, every stage on, parameters static:
// cost per sample frame and the real-time factor (seconds of audio per second of CPU on one
// core). Arg: the sample rate.
void engineRealTime (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    constexpr int blockSize = 512;

    orukan::PropagationEngine engine;
    engine.prepare (rate, blockSize, 2, allStagesOn (60.0f));

    const auto source = orukan::bench::noiseBlock (blockSize, 1);
    std::vector<float> left (source), right (source);
    float* channels[] = { left.data(), right.data() };

    // As in the processor's block call: denormals flushed for the whole run.
    juce::ScopedNoDenormals noDenormals;

    // Past the ramps and the first fit before timing.
    for (int b = 0; b < 64; ++b)
        engine.process (channels, 2, blockSize);

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.begin(), source.end(), right.begin());
        engine.process (channels, 2, blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }

    const auto frames = static_cast<double> (state.iterations() * blockSize);
    state.counters["ns/sample"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (engineRealTime)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

// The worst single 64-sample block while the distance sweeps 0 -> 150 m over 4 s at 48 kHz
// (atmosphere 1, helmet 0.5, dust 0.5), as a fraction of the 1.33 ms the block lasts. Blocks that
// carry a refit are the ones that count; the distance moves all the time, so the equaliser refits
// as often as it may, every 2048 samples.
void engineWorstBlockDuringSweep (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    constexpr double budgetMicros = 1.0e6 * blockSize / rate;
    const int numBlocks = static_cast<int> (4.0 * rate) / blockSize;
    const auto source = orukan::bench::noiseBlock (blockSize, 2);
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
    state.counters["worst_of_budget"] = worstMicros / budgetMicros;
    state.counters["mean_block_us"] = totalMicros / static_cast<double> (std::max<int64_t> (blocks, 1));
}
BENCHMARK (engineWorstBlockDuringSweep)->Iterations (3)->Unit (benchmark::kMillisecond);

} // namespace
