#include "engine/AirAbsorptionEq.h"
#include "engine/BassLagSplitter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

// One complete fit at 48 kHz with atmosphere 1. Far sources push part of the curve onto the
// -100 dB floor; near ones ask for gentle cuts. The fit runs a fixed 16 iterations either way, so
// the two should cost about the same.
void fitAt48k (benchmark::State& state)
{
    const double distance = static_cast<double> (state.range (0));
    orukan::AirAbsorptionEq eq;
    eq.prepare (48000.0);

    for (auto _ : state)
    {
        eq.fit (distance, 1.0);
        benchmark::DoNotOptimize (eq.getGainsDb().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (fitAt48k)->Arg (150)->Arg (4)->Unit (benchmark::kMicrosecond);

// BassLagSplitter::processSample per sample, one channel, with a fractional lag so the
// interpolation runs too. The cost is dominated by the folded low-pass, whose length grows with
// the rate: 274 multiplications per sample at 48 kHz, 1025 at 192 kHz.
void splitterPerSample (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    orukan::BassLagSplitter splitter;
    splitter.prepare (rate);

    constexpr int blockSize = 512;
    std::vector<float> block (blockSize);
    uint32_t noise = 1;
    for (auto& x : block)
    {
        noise = noise * 1664525u + 1013904223u;
        x = static_cast<float> (noise >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }

    const float lag = static_cast<float> (0.02 * rate) + 0.37f;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const float x : block)
            sum += splitter.processSample (x, lag);
        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (splitterPerSample)->Arg (48000)->Arg (192000);

} // namespace
