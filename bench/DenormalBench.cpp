// Denormals: the cost per sample of input that decays into the denormal range, and of a long
// silence after loud noise, beside ordinary input. Dust is off, since its noise would keep every
// filter away from the denormal range; every other stage is on.
//   Arg 0: through the processor's block call, which flushes denormals to zero.
//   Arg 1: the engine alone with denormals left on, to show what the flush is worth.

#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

enum class Input
{
    ordinary,         // noise at about -12 dBFS, all the time
    decaying,         // a 440 Hz tone falling exponentially from 1 to 1e-40 over 20 seconds, repeated
    silenceAfterNoise // one second of full-scale noise, then nothing but zeros
};

std::vector<float> makeInput (Input input)
{
    const auto length = static_cast<size_t> (rate * 20.0);
    std::vector<float> signal (length, 0.0f);
    uint32_t seed = 17u;
    const auto noise = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
    };

    for (size_t i = 0; i < length; ++i)
    {
        switch (input)
        {
            case Input::ordinary:
                signal[i] = 0.25f * noise();
                break;
            case Input::decaying:
            {
                // 1e-40 at the end: ln (1e-40) over the whole length.
                const double envelope = std::exp (-92.1034 * static_cast<double> (i) / static_cast<double> (length));
                signal[i] = static_cast<float> (envelope * std::sin (2.0 * 3.141592653589793 * 440.0 * static_cast<double> (i) / rate));
                break;
            }
            case Input::silenceAfterNoise:
                signal[i] = i < static_cast<size_t> (rate) ? noise() : 0.0f;
                break;
        }
    }
    return signal;
}

orukan::ParameterSnapshot settings()
{
    orukan::ParameterSnapshot s;
    s.distance = 60.0f;
    s.atmosphere = 1.0f;
    s.dust = 0.0f;
    s.bassLag = 1.0f;
    s.helmet = 0.5f;
    s.dryWet = 0.8f;
    s.outputGain = 0.0f;
    return s;
}

void denormals (benchmark::State& state, Input input)
{
    const bool engineWithoutFlush = state.range (0) == 1;
    const auto signal = makeInput (input);

    const auto s = settings();
    orukan::OrukanAudioProcessor processor;
    const std::pair<const char*, float> values[] = {
        {orukan::ParameterIds::distance, s.distance}, {orukan::ParameterIds::atmosphere, s.atmosphere}, {orukan::ParameterIds::dust, s.dust}, {orukan::ParameterIds::bassLag, s.bassLag}, {orukan::ParameterIds::helmet, s.helmet}, {orukan::ParameterIds::dryWet, s.dryWet}, {orukan::ParameterIds::outputGain, s.outputGain}};
    for (const auto& [id, value] : values)
        if (auto* parameter = processor.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    processor.prepareToPlay (rate, blockSize);

    orukan::PropagationEngine engine;
    engine.prepare (rate, blockSize, 2, s);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    size_t position = 0;

    // The silence case is timed only after its second of noise, once it is all zeros.
    if (input == Input::silenceAfterNoise)
        position = static_cast<size_t> (rate);

    const auto run = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, signal[(position + static_cast<size_t> (i)) % signal.size()]);
        position = (position + blockSize) % signal.size();
        if (input == Input::silenceAfterNoise && position < static_cast<size_t> (rate))
            position = static_cast<size_t> (rate); // stay in the silence

        if (engineWithoutFlush)
            engine.process (buffer.getArrayOfWritePointers(), 2, blockSize);
        else
            processor.processBlock (buffer, midi);
    };

    // Feed the noise first for the silence case, so the filters and delay lines are full.
    if (input == Input::silenceAfterNoise)
        for (size_t done = 0; done < static_cast<size_t> (rate); done += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, signal[done + static_cast<size_t> (i)]);
            if (engineWithoutFlush)
                engine.process (buffer.getArrayOfWritePointers(), 2, blockSize);
            else
                processor.processBlock (buffer, midi);
        }

    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                          benchmark::Counter::kIs1000);
}

void denormalsOrdinary (benchmark::State& state) { denormals (state, Input::ordinary); }
void denormalsDecayingTo1eMinus40 (benchmark::State& state) { denormals (state, Input::decaying); }
void denormalsSilenceAfterLoudNoise (benchmark::State& state) { denormals (state, Input::silenceAfterNoise); }

} // namespace

// About 20 seconds of audio per run, so the decaying tone reaches the denormal range while timed.
BENCHMARK (denormalsOrdinary)->Arg (0)->Arg (1)->Iterations (1875);
BENCHMARK (denormalsDecayingTo1eMinus40)->Arg (0)->Arg (1)->Iterations (1875);
BENCHMARK (denormalsSilenceAfterLoudNoise)->Arg (0)->Arg (1)->Iterations (1875);
