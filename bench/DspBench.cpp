#include "bench/BenchSignals.h"
#include "tests/support/ReferenceFit.h"

#include "engine/AirAbsorptionEq.h"
#include "engine/BassLagSplitter.h"
#include "engine/InstructionSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{

constexpr double fitRate = 48000.0;

double distanceOf (const benchmark::State& state) { return static_cast<double> (state.range (0)); }
double atmosphereOf (const benchmark::State& state) { return static_cast<double> (state.range (1)); }

// One complete fit at 48 kHz: near (4 m), middle (40 m) and far (150 m), Earth (0) and Oruk (1).
// The fit runs a fixed 16 iterations, so all cost about the same.
void fitOptimised (benchmark::State& state)
{
    orukan::AirAbsorptionEq eq;
    eq.prepare (fitRate);

    for (auto _ : state)
    {
        eq.fit (distanceOf (state), atmosphereOf (state));
        benchmark::DoNotOptimize (eq.getGainsDb().data());
        benchmark::ClobberMemory();
    }
}

// The same fit written straightforwardly (tests/support/ReferenceFit.h): the yardstick.
void fitReference (benchmark::State& state)
{
    orukan::test::ReferenceFit reference (fitRate);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (reference.fit (distanceOf (state), atmosphereOf (state)).data());
        benchmark::ClobberMemory();
    }
}

// Both fits alternately in one loop, so a busy machine slows both alike; reports the median time
// of each and their ratio, the figure that counts.
void fitSpeedup (benchmark::State& state)
{
    orukan::AirAbsorptionEq eq;
    eq.prepare (fitRate);
    orukan::test::ReferenceFit reference (fitRate);
    std::vector<double> optimisedMicros, referenceMicros;

    const auto micros = [] (auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
    };

    for (auto _ : state)
    {
        referenceMicros.push_back (micros ([&] { benchmark::DoNotOptimize (reference.fit (distanceOf (state), atmosphereOf (state)).data()); }));
        for (int k = 0; k < 4; ++k)
            optimisedMicros.push_back (micros ([&] { eq.fit (distanceOf (state), atmosphereOf (state)); benchmark::DoNotOptimize (eq.getGainsDb().data()); }));
    }

    const auto median = [] (std::vector<double>& v) {
        std::nth_element (v.begin(), v.begin() + static_cast<std::ptrdiff_t> (v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double opt = median (optimisedMicros);
    const double ref = median (referenceMicros);
    state.counters["optimised_us"] = opt;
    state.counters["reference_us"] = ref;
    state.counters["speedup"] = ref / opt;
}

#define ORUKAN_FIT_CASES ->Args ({ 4, 0 })->Args ({ 4, 1 })->Args ({ 40, 0 })->Args ({ 40, 1 })->Args ({ 150, 0 })->Args ({ 150, 1 })
BENCHMARK (fitOptimised) ORUKAN_FIT_CASES->Unit (benchmark::kMicrosecond);

// The fit on machines without AVX2.
void fitOptimisedBaseline (benchmark::State& state)
{
    const orukan::InstructionSet::ScopedBaseline baseline;
    fitOptimised (state);
}
BENCHMARK (fitOptimisedBaseline) ORUKAN_FIT_CASES->Unit (benchmark::kMicrosecond);
BENCHMARK (fitReference) ORUKAN_FIT_CASES->Unit (benchmark::kMicrosecond);
BENCHMARK (fitSpeedup) ORUKAN_FIT_CASES->Iterations (60)->Unit (benchmark::kMillisecond);
#undef ORUKAN_FIT_CASES

// The bass-lag splitter per sample, one channel, with a fractional lag so the interpolation runs
// too, one sample at a time (arg 1 = 1) or in the engine's 16-sample sub-blocks (arg 1 = 16). The
// folded low-pass dominates; its length grows with the rate (274 taps at 48 kHz, 1025 at 192 kHz).
void splitterPerSample (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto run = static_cast<int> (state.range (1));
    orukan::BassLagSplitter splitter;
    splitter.prepare (rate);

    constexpr int blockSize = 512;
    const auto block = orukan::bench::noiseBlock (blockSize);
    std::vector<float> out (blockSize);
    const std::vector<float> lags (blockSize, static_cast<float> (0.02 * rate) + 0.37f);

    for (auto _ : state)
    {
        if (run == 1)
            for (int i = 0; i < blockSize; ++i)
                out[static_cast<size_t> (i)] = splitter.processSample (block[static_cast<size_t> (i)], lags[0]);
        else
            for (int i = 0; i < blockSize; i += run)
                splitter.processBlock (block.data() + i, lags.data() + i, out.data() + i, run);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
#define ORUKAN_SPLITTER_CASES ->Args ({ 48000, 1 })->Args ({ 48000, 16 })->Args ({ 192000, 1 })->Args ({ 192000, 16 })
BENCHMARK (splitterPerSample) ORUKAN_SPLITTER_CASES;

// The splitter on machines without AVX2.
void splitterPerSampleBaseline (benchmark::State& state)
{
    const orukan::InstructionSet::ScopedBaseline baseline;
    splitterPerSample (state);
}
BENCHMARK (splitterPerSampleBaseline) ORUKAN_SPLITTER_CASES;
#undef ORUKAN_SPLITTER_CASES

} // namespace
