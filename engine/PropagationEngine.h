#pragma once

#include "engine/AirAbsorptionEq.h"
#include "engine/BassLagSplitter.h"
#include "engine/DustNoise.h"
#include "engine/FilterCascade.h"
#include "engine/OutputStage.h"
#include "engine/Parameters.h"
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

    // Below this a stage is switched off (and its state cleared every 16 samples).
    static constexpr float stageOnThreshold = 0.0001f;

    // Atmosphere amount: 55 % at the source, the full atmosphere from 80 m on.
    static constexpr double atmosphereNearShare = 0.55;
    static constexpr double atmosphereFarShare = 0.45;
    static constexpr double atmosphereFullDistance = 80.0;

    // Saturation drive grows with the helmet, 1 to 3.4.
    static constexpr float driveBase = 1.0f;
    static constexpr float drivePerHelmet = 2.4f;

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
    const Biquad& getBandFilter (int channel, int band) const noexcept { return absorption.section (channel, band); }
    const Biquad& getAtmosphereFilter (int channel, int section) const noexcept { return atmosphereResonances.section (channel, section); }
    const Biquad& getHelmetFilter (int channel, int section) const noexcept { return helmetColouring.section (channel, section); }
    const Biquad& getDustFilter (int channel, int section) const noexcept { return dust.bandPass().section (channel, section); }
    const PinkNoise& getNoise (int channel) const noexcept { return dust.noise (channel); }

    /** The minimum delay-line length for a total latency: the lines are the next power of two. */
    static constexpr int delayLineRequest (int latency) noexcept
    {
        return latency + delayLineHeadroom > minDelayLineLength ? latency + delayLineHeadroom : minDelayLineLength;
    }

    /** The atmosphere amount A at this distance and atmosphere. */
    static float atmosphereAmount (float distance, float atmosphere) noexcept;

    /** For tests: sets the band gains in use directly and redesigns the filters, as the 16-sample
        update would with these ramped gains. */
    void setBandGainsForTest (const std::array<float, numBands>& gains, float distance, float atmosphere, float helmet) noexcept;

    /** For tests: moves the sample counters on as if this many samples had been processed, so that
        what happens after days of audio can be reached without processing them. */
    void skipSamplesForTest (int64_t samples) noexcept;

private:
    int measureOversamplingLatency();
    void refitAbsorption (float distance, float atmosphere) noexcept;
    void updateFilters (float distance, float atmosphere, float helmet) noexcept;
    // The passes of one chunk: per sub-block of at most one filter-update interval, the controls,
    // the input, the wet chain and the wet alignment; then the saturation over the whole chunk.
    void processChunk (float* const* channels, int numChannels, int numSamples) noexcept;
    void advanceControls (int start, int n, bool updateTick) noexcept;
    void readInput (const float* const* channels, int numChannels, int start, int n) noexcept;
    void runWetChain (int numChannels, int n, bool updateTick) noexcept;
    void storeWet (int numChannels, int start, int n) noexcept;
    void saturate (int numChannels, int numSamples) noexcept;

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
    FilterCascade<numBands> absorption;
    FilterCascade<std::size (atmospherePeaks)> atmosphereResonances;
    // The helmet's resonances, then its low-pass.
    static constexpr int helmetLowPassSection = static_cast<int> (std::size (helmetPeaks));
    FilterCascade<std::size (helmetPeaks) + 1> helmetColouring;
    DustNoise dust;
    std::array<RingDelay, maxChannels> dryDelays;
    std::array<RingDelay, maxChannels> wetDelays;
    std::array<juce::SmoothedValue<float>, numParameters> parameterSmoothers;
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

        std::array<float*, maxChannels> channels() noexcept { return { signal[0].data(), signal[1].data() }; }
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
