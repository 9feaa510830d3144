#include "engine/PropagationEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orukan
{

namespace
{
    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

    // Equal as designs see them: the same value, or both not a number (a design input that is not a
    // number gives the same result every time).
    bool sameValue (float x, float y) noexcept { return x == y || (std::isnan (x) && std::isnan (y)); }

    float parameterValue (const ParameterSnapshot& s, int index) noexcept
    {
        switch (index)
        {
            case PropagationEngine::distanceIndex:   return s.distance;
            case PropagationEngine::atmosphereIndex: return s.atmosphere;
            case PropagationEngine::dustIndex:       return s.dust;
            case PropagationEngine::bassLagIndex:    return s.bassLag;
            case PropagationEngine::helmetIndex:     return s.helmet;
            case PropagationEngine::dryWetIndex:     return s.dryWet;
            case PropagationEngine::outputGainIndex: return s.outputGain;
            default:                                 return s.bypass;
        }
    }

    double rampSecondsFor (int index) noexcept
    {
        if (index == PropagationEngine::bypassIndex)
            return PropagationEngine::bypassRampSeconds;
        if (index == PropagationEngine::dryWetIndex || index == PropagationEngine::outputGainIndex)
            return PropagationEngine::mixRampSeconds;
        return PropagationEngine::toneRampSeconds;
    }
} // namespace

//==============================================================================
void PropagationEngine::prepare (double newSampleRate, int newMaxBlockSize, int newNumChannels, const ParameterSnapshot& snapshot)
{
    // The comparison is false for a rate that is not a number, which therefore also becomes 8000.
    // So does an infinite rate: every design would divide by it (filters of 0/0), and the bass-lag
    // ring would be sized for the longest lag at that rate.
    sampleRate = newSampleRate >= minSampleRate && std::isfinite (newSampleRate) ? newSampleRate : minSampleRate;
    numChannels = newNumChannels < 2 ? 1 : 2;
    maxBlockSize = std::max (newMaxBlockSize, minBlockSize);

    absorptionEq.prepare (sampleRate);
    for (auto& splitter : splitters)
        splitter.prepare (sampleRate);
    dust.prepare (sampleRate);

    // Half-band equiripple FIR at maximum quality with integer latency, so that the wet and dry
    // paths can be aligned with whole-sample delays.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        static_cast<size_t> (maxChannels), 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampler->initProcessing (static_cast<size_t> (maxBlockSize));

    oversamplerLatency = measureOversamplingLatency();
    totalLatency = oversamplerLatency + splitters[0].getLatencySamples();

    const int lineLength = delayLineRequest (totalLatency);
    for (int c = 0; c < maxChannels; ++c)
    {
        dryDelays[static_cast<size_t> (c)].prepare (lineLength);
        wetDelays[static_cast<size_t> (c)].prepare (lineLength);
    }

    oversampledBuffer.setSize (maxChannels, maxBlockSize, false, false, true);
    oversampledBuffer.clear();

    const auto size = static_cast<size_t> (maxBlockSize);
    helmetAmount.assign (size, 0.0f);
    drive.assign (size, driveBase);
    dryWetAmount.assign (size, 1.0f);
    outputGainDb.assign (size, 0.0f);
    bypassAmount.assign (size, 0.0f);
    for (int c = 0; c < maxChannels; ++c)
    {
        dryOut[static_cast<size_t> (c)].assign (size, 0.0f);
        wetOut[static_cast<size_t> (c)].assign (size, 0.0f);
    }

    setParameters (snapshot);
    for (int i = 0; i < numParameters; ++i)
    {
        auto& smoother = parameterSmoothers[static_cast<size_t> (i)];
        smoother.reset (sampleRate, rampSecondsFor (i));
        smoother.setCurrentAndTargetValue (parameterValue (snapshot, i));
    }

    absorptionEq.fit (static_cast<double> (snapshot.distance), static_cast<double> (snapshot.atmosphere));
    for (int band = 0; band < numBands; ++band)
    {
        const auto g = static_cast<float> (absorptionEq.getGainsDb()[static_cast<size_t> (band)]);
        auto& smoother = bandGainSmoothers[static_cast<size_t> (band)];
        smoother.reset (sampleRate, bandGainRampSeconds);
        smoother.setCurrentAndTargetValue (g);
        bandGains[static_cast<size_t> (band)] = g;
    }

    lastFitDistance = snapshot.distance;
    lastFitAtmosphere = snapshot.atmosphere;
    samplesSinceFit = 0;
    eqFlat = absorptionEq.isFlat (static_cast<double> (flatToleranceDb));

    designsCurrent = false; // the rate may have changed
    updateFilters (snapshot.distance, snapshot.atmosphere, snapshot.helmet);
    reset();
}

int PropagationEngine::measureOversamplingLatency()
{
    if (oversampler == nullptr)
        return 0;

    // The reported latency of the FIR stages is fractional in general; an impulse shows where the
    // energy really arrives, which is what the dry alignment has to match.
    oversampler->reset();
    const int reported = std::max (0, static_cast<int> (std::round (oversampler->getLatencyInSamples())));

    const int n = std::min (std::max (256, reported + 128), maxBlockSize);
    juce::AudioBuffer<float> test (maxChannels, n);
    test.clear();
    test.setSample (0, 0, 1.0f);

    juce::dsp::AudioBlock<float> block (test);
    oversampler->processSamplesUp (block);
    oversampler->processSamplesDown (block);

    const float* out = test.getReadPointer (0);
    int peakIndex = 0;
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        if (std::abs (out[i]) > peak)
        {
            peak = std::abs (out[i]);
            peakIndex = i;
        }
    }

    oversampler->reset();
    return peak > 0.2f ? peakIndex : reported;
}

void PropagationEngine::setParameters (const ParameterSnapshot& snapshot) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        parameterSmoothers[static_cast<size_t> (i)].setTargetValue (parameterValue (snapshot, i));
}

void PropagationEngine::process (float* const* channels, int numChannelsToProcess, int numSamples) noexcept
{
    if (numChannelsToProcess <= 0 || channels == nullptr || numSamples <= 0 || maxBlockSize <= 0)
        return;

    const int k = std::min (numChannelsToProcess, maxChannels);

    for (int start = 0; start < numSamples;)
    {
        const int len = std::min (numSamples - start, maxBlockSize);
        float* chunk[maxChannels] = { channels[0] + start, k > 1 ? channels[1] + start : nullptr };
        processChunk (chunk, k, len);
        start += len;
    }
}

void PropagationEngine::reset() noexcept
{
    for (size_t c = 0; c < static_cast<size_t> (maxChannels); ++c)
    {
        splitters[c].reset();
        dryDelays[c].clear();
        wetDelays[c].clear();
    }

    absorption.clear();
    atmosphereResonances.clear();
    helmetColouring.clear();
    dust.reset();

    sampleCounter = 0;

    if (oversampler != nullptr)
        oversampler->reset();
}

void PropagationEngine::release()
{
    reset();
    oversampler.reset();
    oversampledBuffer.setSize (0, 0);

    for (auto* v : { &helmetAmount, &drive, &dryWetAmount, &outputGainDb, &bypassAmount,
                     &dryOut[0], &dryOut[1], &wetOut[0], &wetOut[1] })
        std::vector<float>().swap (*v); // clear() alone would keep the storage

    maxBlockSize = 0;
}

//==============================================================================
void PropagationEngine::refitAbsorption (float distance, float atmosphere) noexcept
{
    const float distanceMove = std::abs (distance - lastFitDistance);
    const bool moved = distanceMove > refitDistanceAbsolute
                       || distanceMove > refitDistanceRelative * std::max (std::abs (lastFitDistance), 1.0f)
                       || std::abs (atmosphere - lastFitAtmosphere) > refitAtmosphere;

    if (! moved || samplesSinceFit < minSamplesBetweenFits)
        return;

    absorptionEq.fit (static_cast<double> (distance), static_cast<double> (atmosphere));
    for (size_t band = 0; band < static_cast<size_t> (numBands); ++band)
        bandGainSmoothers[band].setTargetValue (static_cast<float> (absorptionEq.getGainsDb()[band]));

    lastFitDistance = distance;
    lastFitAtmosphere = atmosphere;
    samplesSinceFit = 0;
}

//==============================================================================
float PropagationEngine::atmosphereAmount (float distance, float atmosphere) noexcept
{
    const double near = std::clamp (static_cast<double> (distance) / atmosphereFullDistance, 0.0, 1.0);
    const double amount = (atmosphereNearShare + atmosphereFarShare * near)
                          * static_cast<double> (clamp01 (atmosphere));
    return static_cast<float> (amount);
}

void PropagationEngine::designPeak (Biquad& section, float frequencyHz, float gainDb, float q, float frequencyCap) const noexcept
{
    // A peak of no gain is exactly the identity; designing it would leave rounding residue.
    if (std::abs (gainDb) < OutputStage::unityGainThresholdDb)
    {
        section.setIdentity();
        return;
    }

    const float f = std::min (frequencyCap, frequencyHz);
    section.setCoefficients (FilterDesign::peaking (sampleRate, static_cast<double> (f), static_cast<double> (q),
                                                    static_cast<double> (gainDb)));
}

void PropagationEngine::designLowPass (Biquad& section, float frequencyHz, float frequencyCap) const noexcept
{
    const float f = frequencyCap < frequencyHz ? frequencyCap : std::max (minCornerHz, frequencyHz);
    section.setCoefficients (FilterDesign::lowPass (sampleRate, static_cast<double> (f), FilterDesign::butterworthQ));
}

void PropagationEngine::designHighPass (Biquad& section, float frequencyHz, float frequencyCap) const noexcept
{
    const float f = frequencyCap < frequencyHz ? frequencyCap : std::max (minCornerHz, frequencyHz);
    section.setCoefficients (FilterDesign::highPass (sampleRate, static_cast<double> (f), FilterDesign::butterworthQ));
}

void PropagationEngine::updateFilters (float distance, float atmosphere, float helmet) noexcept
{
    // Each design is a pure function of its inputs, so a section whose inputs have not moved since
    // its last design keeps its coefficients: with settled controls the update costs comparisons.
    // Both channels run the same coefficients; they are designed once and copied.
    const bool redesignAll = ! designsCurrent;
    designsCurrent = true;

    // Band cascade from the gains in use, so ramped refits reach the audio in 16-sample steps.
    bool flat = true;
    for (size_t band = 0; band < static_cast<size_t> (numBands); ++band)
    {
        const float gain = bandGains[band];
        if (redesignAll || ! sameValue (gain, designedBandGains[band]))
        {
            float b0, b1, b2, a1, a2;
            absorptionEq.getCoefficientsForGain (static_cast<int> (band), gain, b0, b1, b2, a1, a2);
            absorption.designSection (band).setCoefficients (b0, b1, b2, a1, a2);
            absorption.shareDesign (band);
            designedBandGains[band] = gain;
        }

        if (std::abs (gain) > flatToleranceDb)
            flat = false;
    }

    // The skipped cascade restarts from silence, not from state it held when it was last used.
    if (flat && ! eqFlat)
        absorption.clear();
    eqFlat = flat;

    const float amount = atmosphereAmount (distance, atmosphere);
    const float h = clamp01 (helmet);
    const float a = clamp01 (atmosphere);
    const auto cap = static_cast<float> (frequencyCapFraction * sampleRate);

    if (redesignAll || ! sameValue (amount, designedAmount))
    {
        for (size_t k = 0; k < std::size (atmospherePeaks); ++k)
        {
            const auto& p = atmospherePeaks[k];
            designPeak (atmosphereResonances.designSection (k), p.frequencyHz, p.gainDbPerUnit * amount, p.q, cap);
        }
        atmosphereResonances.shareDesign();
        designedAmount = amount;
    }

    if (redesignAll || ! sameValue (helmet, designedHelmet))
    {
        for (size_t k = 0; k < std::size (helmetPeaks); ++k)
        {
            const auto& p = helmetPeaks[k];
            designPeak (helmetColouring.designSection (k), p.frequencyHz, p.gainDbPerUnit * helmet, p.q, cap);
        }
        designLowPass (helmetColouring.designSection (helmetLowPassSection),
                       helmetLowPassOpenHz * std::pow (helmetLowPassRatio, h), cap);
        helmetColouring.shareDesign();
        designedHelmet = helmet;
    }

    if (redesignAll || ! sameValue (a, designedDustAtmosphere))
    {
        auto& band = dust.bandPass();
        designHighPass (band.designSection (DustNoise::highPassSection),
                        DustNoise::highPassHz + DustNoise::highPassPerAtmosphere * a, cap);
        designLowPass (band.designSection (DustNoise::lowPassSection),
                       DustNoise::lowPassHz + DustNoise::lowPassPerAtmosphere * a, cap);
        band.shareDesign();
        designedDustAtmosphere = a;
    }
}

void PropagationEngine::skipSamplesForTest (int64_t samples) noexcept
{
    sampleCounter += samples;
    samplesSinceFit = static_cast<int> (std::min (static_cast<int64_t> (samplesSinceFit) + samples,
                                                  static_cast<int64_t> (std::numeric_limits<int>::max())));
}

void PropagationEngine::setBandGainsForTest (const std::array<float, numBands>& gains, float distance, float atmosphere, float helmet) noexcept
{
    bandGains = gains;
    updateFilters (distance, atmosphere, helmet);
}

//==============================================================================
// Sub-blocks end where the 16-sample schedule ticks, so a coefficient update (and the clearing of
// idle stages) can only fall on a sub-block's first sample: each stage then runs over the whole
// sub-block with fixed coefficients, and the bass-lag low-pass computes the sub-block's outputs
// together. Every sample still sees exactly the operations, in the same order, of a
// sample-by-sample chain.
void PropagationEngine::processChunk (float* const* channels, int numChannelsInChunk, int numSamples) noexcept
{
    for (int start = 0; start < numSamples;)
    {
        const int phase = static_cast<int> (sampleCounter % filterUpdateInterval);
        const int n = std::min (filterUpdateInterval - phase, numSamples - start);
        const bool updateTick = phase == 0; // on the sub-block's first sample only

        advanceControls (start, n, updateTick);
        readInput (channels, numChannelsInChunk, start, n);
        runWetChain (numChannelsInChunk, n, updateTick);
        storeWet (numChannelsInChunk, start, n);
        start += n;
    }

    saturate (numChannelsInChunk, numSamples);

    const float* const dry[maxChannels] = { dryOut[0].data(), dryOut[1].data() };
    const float* const wet[maxChannels] = { wetOut[0].data(), wetOut[1].data() };
    const float* const saturated[maxChannels] = { oversampledBuffer.getReadPointer (0), oversampledBuffer.getReadPointer (1) };
    OutputStage::process (dry, wet, saturated,
                          { helmetAmount.data(), dryWetAmount.data(), outputGainDb.data(), bypassAmount.data() },
                          channels, numChannelsInChunk, numSamples);
}

// Sample by sample: the ramps, the refit and filter update on their schedules, and the control
// values the chain reads, for the sub-block and for the chunk's later passes.
void PropagationEngine::advanceControls (int start, int n, bool updateTick) noexcept
{
    for (int t = 0; t < n; ++t)
    {
        const auto idx = static_cast<size_t> (start + t);
        const auto ti = static_cast<size_t> (t);
        const float d = parameterSmoothers[distanceIndex].getNextValue();
        const float a = parameterSmoothers[atmosphereIndex].getNextValue();
        const float u = parameterSmoothers[dustIndex].getNextValue();
        const float b = parameterSmoothers[bassLagIndex].getNextValue();
        const float h = parameterSmoothers[helmetIndex].getNextValue();
        const float w = parameterSmoothers[dryWetIndex].getNextValue();
        const float g = parameterSmoothers[outputGainIndex].getNextValue();
        const float y = parameterSmoothers[bypassIndex].getNextValue();

        for (size_t band = 0; band < static_cast<size_t> (numBands); ++band)
            bandGains[band] = bandGainSmoothers[band].getNextValue();

        // Saturates rather than wrapping after ~12 h without a fit, so the next move still refits.
        if (samplesSinceFit < std::numeric_limits<int>::max())
            ++samplesSinceFit;

        if ((sampleCounter % refitInterval) == 0)
            refitAbsorption (d, a);
        if (t == 0 && updateTick)
            updateFilters (d, a, h);

        subBlock.atmosphere[ti] = atmosphereAmount (d, a);
        subBlock.lag[ti] = static_cast<float> (((static_cast<double> (d) * b) * a / BassLagSplitter::lagDivisor) * sampleRate);
        subBlock.dust[ti] = u;
        subBlock.helmet[ti] = h;
        subBlock.gust[ti] = dust.nextGust();

        helmetAmount[idx] = clamp01 (h);
        drive[idx] = helmetAmount[idx] * drivePerHelmet + driveBase;
        dryWetAmount[idx] = clamp01 (w);
        outputGainDb[idx] = g;
        bypassAmount[idx] = clamp01 (y);

        ++sampleCounter;
    }
}

// Non-finite input becomes silence; the dry copy is delayed by the whole latency.
void PropagationEngine::readInput (const float* const* channels, int numChannelsInChunk, int start, int n) noexcept
{
    for (size_t c = 0; c < static_cast<size_t> (numChannelsInChunk); ++c)
    {
        float* const x = subBlock.signal[c].data();
        const float* const in = channels[c] + start;
        float* const dryAligned = dryOut[c].data() + start;

        for (int t = 0; t < n; ++t)
        {
            const float v = in[t];
            x[t] = std::isfinite (v) ? v : 0.0f;
            dryDelays[c].push (x[t]);
            dryAligned[t] = dryDelays[c].read (totalLatency);
        }
    }
}

// Absorption, atmosphere resonances, bass lag, dust and helmet colouring, in place on the
// sub-block's signal.
void PropagationEngine::runWetChain (int numChannelsInChunk, int n, bool updateTick) noexcept
{
    auto signal = subBlock.channels();
    float* const scratch = subBlock.interleaved.data();

    if (! eqFlat)
        absorption.process (signal.data(), numChannelsInChunk, n, scratch);

    atmosphereResonances.processWhileOn (signal.data(), numChannelsInChunk, n, subBlock.atmosphere.data(),
                                         stageOnThreshold, updateTick, scratch);

    for (int c = 0; c < numChannelsInChunk; ++c)
    {
        float* const x = signal[static_cast<size_t> (c)];
        splitters[static_cast<size_t> (c)].processBlock (x, subBlock.lag.data(), x, n);
        dust.addTo (x, c, subBlock.dust.data(), subBlock.gust.data(), n, updateTick);
    }

    helmetColouring.processWhileOn (signal.data(), numChannelsInChunk, n, subBlock.helmet.data(),
                                    stageOnThreshold, updateTick, scratch);
}

// The wet signal aligned with the saturation's latency, and the saturation's input.
void PropagationEngine::storeWet (int numChannelsInChunk, int start, int n) noexcept
{
    for (size_t c = 0; c < static_cast<size_t> (numChannelsInChunk); ++c)
    {
        const float* const x = subBlock.signal[c].data();
        float* const wetAligned = wetOut[c].data() + start;
        float* const saturation = oversampledBuffer.getWritePointer (static_cast<int> (c)) + start;
        for (int t = 0; t < n; ++t)
        {
            wetDelays[c].push (x[t]);
            wetAligned[t] = wetDelays[c].read (oversamplerLatency);
            saturation[t] = x[t];
        }
    }
}

// tanh saturation at twice the rate, normalised by the drive so small signals keep their level.
void PropagationEngine::saturate (int numChannelsInChunk, int numSamples) noexcept
{
    if (oversampler == nullptr)
        return;

    auto base = juce::dsp::AudioBlock<float> (oversampledBuffer)
                    .getSubsetChannelBlock (0, static_cast<size_t> (numChannelsInChunk))
                    .getSubBlock (0, static_cast<size_t> (numSamples));
    auto up = oversampler->processSamplesUp (base);
    const auto factor = oversampler->getOversamplingFactor();

    // The up-sampled block spans the oversampler's two channels even for mono; only the used
    // ones reach the output, so only they are saturated.
    const auto usedChannels = std::min (up.getNumChannels(), static_cast<size_t> (numChannelsInChunk));
    for (size_t c = 0; c < usedChannels; ++c)
    {
        float* data = up.getChannelPointer (c);
        for (size_t j = 0; j < static_cast<size_t> (numSamples); ++j)
        {
            const float k = drive[j];
            const float r = 1.0f / k;
            for (size_t i = j * factor; i < j * factor + factor; ++i)
                data[i] = std::tanh (data[i] * k) * r;
        }
    }

    oversampler->processSamplesDown (base);
}

} // namespace orukan
