#pragma once

#include "engine/AirAbsorptionEq.h"
#include "engine/BassLagSplitter.h"
#include "engine/Biquad.h"
#include "engine/Parameters.h"
#include "engine/PinkNoise.h"
#include "engine/RingDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orukan
{

/** The signal-processing core: makes a dry signal sound as if heard from a distance through a
    planet's air.

    The wet chain per channel is: a 25-band air-absorption cascade fitted while the sound plays,
    three atmosphere resonances, a low band that lags the high band, dust-storm noise, helmet
    colouring and a 2x-oversampled tanh saturation. The output is an equal-power mix against a
    latency-aligned dry copy, then output gain, a soft ceiling and a smoothed internal bypass.

    prepare() allocates and sizes everything for the worst case; setParameters() and process() run on
    the audio thread and never allocate, lock or throw. The engine handles at most two channels.
*/
class PropagationEngine
{
public:
    //==============================================================================
    // Limits and fixed settings, kept in one place.
    static constexpr int maxChannels = 2;
    static constexpr double minSampleRate = 8000.0;
    static constexpr int minBlockSize = 8192;
    static constexpr int minDelayLineLength = 16384;

    // Head room above the latency, so a delay line never reads a slot the next push overwrites.
    static constexpr int delayLineHeadroom = 64;

    static constexpr int numBands = AirAbsorptionEq::numSections;
    static constexpr int numParameters = 8;

    // Indices of parameterSmoothers, in ParameterSnapshot order.
    enum ParameterIndex
    {
        distanceIndex, atmosphereIndex, dustIndex, bassLagIndex,
        helmetIndex, dryWetIndex, outputGainIndex, bypassIndex
    };

    // Ramp lengths. Tone-shaping controls move slowly enough not to zip; the mix and the gain must
    // follow a fader; the bypass is short but still click-free.
    static constexpr double toneRampSeconds = 0.05;
    static constexpr double mixRampSeconds = 0.02;
    static constexpr double bypassRampSeconds = 0.015;
    static constexpr double bandGainRampSeconds = 0.03;

    // Scheduling on the sample counter. The fit is far too costly to run per sample.
    static constexpr int refitInterval = 32;
    static constexpr int minSamplesBetweenFits = 2048;
    static constexpr int filterUpdateInterval = 16;

    // The refit fires only when distance or atmosphere moved beyond these (all strict).
    static constexpr float refitDistanceAbsolute = 0.05f;
    static constexpr float refitDistanceRelative = 0.002f;
    static constexpr float refitAtmosphere = 0.002f;

    // Band gains within this are inaudible, and the cascade is skipped.
    static constexpr float flatToleranceDb = 0.04f;

    // Below these a stage is switched off (and its state cleared every 16 samples).
    static constexpr float stageOnThreshold = 0.0001f;
    static constexpr float dustOnThreshold = 0.00001f;
    static constexpr float unityGainThresholdDb = 0.000001f;

    // Atmosphere amount: 55 % at the source, the full atmosphere from 80 m on.
    static constexpr double atmosphereNearShare = 0.55;
    static constexpr double atmosphereFarShare = 0.45;
    static constexpr double atmosphereFullDistance = 80.0;

    // Dust noise level and the gust oscillators that make it come and go.
    static constexpr float dustLevel = 0.2f;
    static constexpr double gustFrequencies[4] { 0.073, 0.121, 0.041, 0.017 };
    static constexpr double gustStartPhases[4] { 0.2, 1.1, 2.4, 0.6 };
    static constexpr float gustBase = 0.58f;
    static constexpr float gustWeights[4] { 0.18f, 0.12f, 0.07f, 0.65f };

    // Noise seeds: "ORUK" and "AN91" as big-endian words, so the channels are uncorrelated.
    static constexpr uint32_t noiseSeeds[2] { 0x4F52554Bu, 0x414E3931u };

    // Saturation drive grows with the helmet, 1 to 3.4.
    static constexpr float driveBase = 1.0f;
    static constexpr float drivePerHelmet = 2.4f;

    // Soft ceiling: transparent up to 0.95, then a tanh knee that approaches 1.
    static constexpr float ceilingKnee = 0.95f;
    static constexpr float ceilingRange = 0.05f;

    // Coefficient frequency cap as a fraction of the rate; high- and low-pass floor.
    static constexpr double frequencyCapFraction = 0.45;
    static constexpr float minCornerHz = 20.0f;

    // Atmosphere resonances: frequency, gain per unit of A (dB), Q.
    struct PeakSetting
    {
        float frequencyHz, gainDbPerUnit, q;
    };
    static constexpr PeakSetting atmospherePeaks[3] { { 1700.0f, 3.2f, 4.5f },
                                                      { 380.0f, -2.8f, 0.55f },
                                                      { 5200.0f, -1.6f, 0.75f } };
    // Helmet resonances: frequency, gain per unit of helmet (dB), Q.
    static constexpr PeakSetting helmetPeaks[3] { { 230.0f, 5.5f, 2.4f },
                                                  { 640.0f, 4.2f, 2.8f },
                                                  { 1600.0f, -3.4f, 1.6f } };
    // The helmet low-pass slides exponentially from 18 kHz (open) to 2.2 kHz (closed visor).
    static constexpr float helmetLowPassOpenHz = 18000.0f;
    static constexpr float helmetLowPassRatio = 2200.0f / 18000.0f;
    // The dust band-pass: 180 .. 9000 Hz on Earth, narrowing to 900 .. 4200 Hz on Oruk.
    static constexpr float dustHighPassHz = 180.0f;
    static constexpr float dustHighPassPerAtmosphere = 720.0f;
    static constexpr float dustLowPassHz = 9000.0f;
    static constexpr float dustLowPassPerAtmosphere = -4800.0f;

    //==============================================================================
    PropagationEngine() = default;

    /** Builds everything for this rate (at least 8000 Hz) and chunk size (at least 8192), for one or
        two channels, with every ramp settled at the snapshot. Allocates. */
    void prepare (double newSampleRate, int newMaxBlockSize, int newNumChannels, const ParameterSnapshot& snapshot);

    /** New targets for the eight parameter ramps; call once per block before process(). */
    void setParameters (const ParameterSnapshot& snapshot) noexcept;

    /** Processes the first min (numChannels, 2) channels in place, in chunks of at most the
        prepared block size. Does nothing before prepare() or after release(). */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Clears all signal state and restarts the noise and gust generators; keeps the ramps and the
        coefficients. */
    void reset() noexcept;

    /** Frees what prepare() built; process() then does nothing until the next prepare(). */
    void release();

    /** The engine's latency in samples: oversampler plus bass-lag splitter. */
    int getLatencySamples() const noexcept { return totalLatency; }

    //==============================================================================
    // Read-only views for tests and diagnostics.
    int getOversamplerLatency() const noexcept { return oversamplerLatency; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    int getNumChannels() const noexcept { return numChannels; }
    int64_t getSampleCounter() const noexcept { return sampleCounter; }
    bool isEqFlat() const noexcept { return eqFlat; }
    float getLastFitDistance() const noexcept { return lastFitDistance; }
    float getLastFitAtmosphere() const noexcept { return lastFitAtmosphere; }
    int getSamplesSinceFit() const noexcept { return samplesSinceFit; }
    int getDelayLineLength() const noexcept { return dryDelays[0].getLength(); }
    const juce::SmoothedValue<float>& getParameterSmoother (int index) const noexcept { return parameterSmoothers[static_cast<size_t> (index)]; }
    const juce::SmoothedValue<float>& getBandGainSmoother (int band) const noexcept { return bandGainSmoothers[static_cast<size_t> (band)]; }
    float getBandGain (int band) const noexcept { return bandGains[static_cast<size_t> (band)]; }
    const Biquad& getBandFilter (int channel, int band) const noexcept { return bandFilters[static_cast<size_t> (channel)][static_cast<size_t> (band)]; }
    const Biquad& getAtmosphereFilter (int channel, int section) const noexcept { return atmosphereFilters[static_cast<size_t> (channel)][static_cast<size_t> (section)]; }
    const Biquad& getHelmetFilter (int channel, int section) const noexcept { return helmetFilters[static_cast<size_t> (channel)][static_cast<size_t> (section)]; }
    const Biquad& getDustFilter (int channel, int section) const noexcept { return dustFilters[static_cast<size_t> (channel)][static_cast<size_t> (section)]; }
    const PinkNoise& getNoise (int channel) const noexcept { return noise[static_cast<size_t> (channel)]; }

    /** The minimum delay-line length for a total latency: the lines are the next power of two. */
    static constexpr int delayLineRequest (int latency) noexcept
    {
        return latency + delayLineHeadroom > minDelayLineLength ? latency + delayLineHeadroom : minDelayLineLength;
    }

    /** The atmosphere amount A at this distance and atmosphere. */
    static float atmosphereAmount (float distance, float atmosphere) noexcept;

    /** The soft ceiling alone: identity within +-0.95, approaching +-1 beyond. */
    static float softCeiling (float x) noexcept;

    /** For tests: sets the band gains in use directly and redesigns the filters, as the 16-sample
        update would with these ramped gains. */
    void setBandGainsForTest (const std::array<float, numBands>& gains, float distance, float atmosphere, float helmet) noexcept;

private:
    int measureOversamplingLatency();
    void refitAbsorption (float distance, float atmosphere) noexcept;
    void updateFilters (float distance, float atmosphere, float helmet) noexcept;
    void processChunk (float* const* channels, int numChannels, int numSamples) noexcept;

    void designPeak (Biquad& section, float frequencyHz, float gainDb, float q, float frequencyCap) const noexcept;
    void designLowPass (Biquad& section, float frequencyHz, float frequencyCap) const noexcept;
    void designHighPass (Biquad& section, float frequencyHz, float frequencyCap) const noexcept;

    //==============================================================================
    double sampleRate = 48000.0;
    int maxBlockSize = 0;
    int numChannels = 2;
    int totalLatency = 0;
    int oversamplerLatency = 0;
    int64_t sampleCounter = 0;
    AirAbsorptionEq absorptionEq;
    std::array<juce::SmoothedValue<float>, numBands> bandGainSmoothers;
    std::array<float, numBands> bandGains {};
    bool eqFlat = true;
    std::array<BassLagSplitter, maxChannels> splitters;
    std::array<std::array<Biquad, numBands>, maxChannels> bandFilters;
    std::array<std::array<Biquad, 3>, maxChannels> atmosphereFilters;
    std::array<std::array<Biquad, 4>, maxChannels> helmetFilters;
    std::array<std::array<Biquad, 2>, maxChannels> dustFilters;
    std::array<PinkNoise, maxChannels> noise;
    std::array<RingDelay, maxChannels> dryDelays;
    std::array<RingDelay, maxChannels> wetDelays;
    std::array<juce::SmoothedValue<float>, numParameters> parameterSmoothers;
    std::array<double, 4> gustPhases { gustStartPhases[0], gustStartPhases[1], gustStartPhases[2], gustStartPhases[3] };
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::AudioBuffer<float> oversampledBuffer;
    std::vector<float> helmetAmount;
    std::vector<float> drive;
    std::vector<float> dryWetAmount;
    std::vector<float> outputGainDb;
    std::vector<float> bypassAmount;
    std::array<std::vector<float>, maxChannels> dryOut;
    std::array<std::vector<float>, maxChannels> wetOut;
    float lastFitDistance = -1.0f;
    float lastFitAtmosphere = -1.0f;
    int samplesSinceFit = 0;

    // Per-sample values of the current sub-block of processChunk (at most one filter-update
    // interval long), and the signal of each channel as it passes the wet chain, also interleaved
    // for the stages that run both channels together.
    struct SubBlock
    {
        std::array<float, filterUpdateInterval> atmosphere {}, lag {}, dust {}, helmet {}, gust {};
        std::array<std::array<float, filterUpdateInterval>, maxChannels> signal {};
        std::array<float, maxChannels * filterUpdateInterval> interleaved {};
    };
    SubBlock subBlock;

    // The inputs of the coefficients the sections hold, so unchanged designs are not redone.
    bool designsCurrent = false;
    std::array<float, numBands> designedBandGains {};
    float designedAmount = 0.0f;
    float designedHelmet = 0.0f;
    float designedDustAtmosphere = 0.0f;
};

} // namespace orukan
