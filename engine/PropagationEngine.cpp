#include "PropagationEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orukan
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925;
    constexpr float halfPiF = 1.5707964f;

    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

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
    sampleRate = newSampleRate >= minSampleRate ? newSampleRate : minSampleRate;
    numChannels = newNumChannels < 2 ? 1 : 2;
    maxBlockSize = std::max (newMaxBlockSize, minBlockSize);

    absorptionEq.prepare (sampleRate);
    for (auto& splitter : splitters)
        splitter.prepare (sampleRate);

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
        for (auto& s : bandFilters[c])
            s.clear();
        for (auto& s : atmosphereFilters[c])
            s.clear();
        for (auto& s : helmetFilters[c])
            s.clear();
        for (auto& s : dustFilters[c])
            s.clear();
        noise[c].setSeed (noiseSeeds[c]);
    }

    for (size_t k = 0; k < gustPhases.size(); ++k)
        gustPhases[k] = gustStartPhases[k];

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
    if (std::abs (gainDb) < unityGainThresholdDb)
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
    // Band cascade from the gains in use, so ramped refits reach the audio in 16-sample steps.
    bool flat = true;
    for (int band = 0; band < numBands; ++band)
    {
        const float gain = bandGains[static_cast<size_t> (band)];
        float b0, b1, b2, a1, a2;
        absorptionEq.getCoefficientsForGain (band, gain, b0, b1, b2, a1, a2);
        for (auto& channelBands : bandFilters)
            channelBands[static_cast<size_t> (band)].setCoefficients (b0, b1, b2, a1, a2);

        if (std::abs (gain) > flatToleranceDb)
            flat = false;
    }

    // The skipped cascade restarts from silence, not from state it held when it was last used.
    if (flat && ! eqFlat)
        for (auto& channelBands : bandFilters)
            for (auto& s : channelBands)
                s.clear();
    eqFlat = flat;

    const float amount = atmosphereAmount (distance, atmosphere);
    const float h = clamp01 (helmet);
    const float a = clamp01 (atmosphere);
    const auto cap = static_cast<float> (frequencyCapFraction * sampleRate);
    const float helmetLowPassHz = helmetLowPassOpenHz * std::pow (helmetLowPassRatio, h);

    for (size_t c = 0; c < static_cast<size_t> (maxChannels); ++c)
    {
        for (size_t k = 0; k < 3; ++k)
        {
            const auto& p = atmospherePeaks[k];
            designPeak (atmosphereFilters[c][k], p.frequencyHz, p.gainDbPerUnit * amount, p.q, cap);
        }

        for (size_t k = 0; k < 3; ++k)
        {
            const auto& p = helmetPeaks[k];
            designPeak (helmetFilters[c][k], p.frequencyHz, p.gainDbPerUnit * helmet, p.q, cap);
        }
        designLowPass (helmetFilters[c][3], helmetLowPassHz, cap);

        designHighPass (dustFilters[c][0], dustHighPassHz + dustHighPassPerAtmosphere * a, cap);
        designLowPass (dustFilters[c][1], dustLowPassHz + dustLowPassPerAtmosphere * a, cap);
    }
}

void PropagationEngine::setBandGainsForTest (const std::array<float, numBands>& gains, float distance, float atmosphere, float helmet) noexcept
{
    bandGains = gains;
    updateFilters (distance, atmosphere, helmet);
}

//==============================================================================
float PropagationEngine::softCeiling (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (! (magnitude > ceilingKnee))
        return x;

    const float limited = ceilingKnee + ceilingRange * std::tanh ((magnitude - ceilingKnee) / ceilingRange);
    return std::copysign (limited, x);
}

void PropagationEngine::processChunk (float* const* channels, int numChannelsInChunk, int numSamples) noexcept
{
    std::array<double, 4> gustIncrements {};
    for (size_t k = 0; k < gustIncrements.size(); ++k)
        gustIncrements[k] = twoPi * gustFrequencies[k] / sampleRate;

    float* const saturationInput[maxChannels] = { oversampledBuffer.getWritePointer (0), oversampledBuffer.getWritePointer (1) };

    //==========================================================================
    // Pass 1: ramps, schedule and the wet chain up to the saturation, sample by sample.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto idx = static_cast<size_t> (i);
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

        const bool refitTick = (sampleCounter % refitInterval) == 0;
        const bool updateTick = (sampleCounter % filterUpdateInterval) == 0;

        if (refitTick)
            refitAbsorption (d, a);
        if (updateTick)
            updateFilters (d, a, h);

        const float amount = atmosphereAmount (d, a);
        const auto lag = static_cast<float> (((static_cast<double> (d) * b) * a / BassLagSplitter::lagDivisor) * sampleRate);

        std::array<float, 4> s {};
        for (size_t k = 0; k < gustPhases.size(); ++k)
        {
            gustPhases[k] = std::fmod (gustPhases[k] + gustIncrements[k], twoPi);
            s[k] = std::sin (static_cast<float> (gustPhases[k]));
        }
        const float m = std::max (0.0f, s[3]);
        const float gust = ((gustBase + gustWeights[0] * s[0]) + gustWeights[1] * s[1]) + gustWeights[2] * s[2]
                           + gustWeights[3] * m * m;

        for (size_t c = 0; c < static_cast<size_t> (numChannelsInChunk); ++c)
        {
            float x = channels[c][i];
            if (! std::isfinite (x))
                x = 0.0f;

            dryDelays[c].push (x);
            dryOut[c][idx] = dryDelays[c].read (totalLatency);

            if (! eqFlat)
                for (auto& section : bandFilters[c])
                    x = section.processSample (x);

            if (amount > stageOnThreshold)
            {
                for (auto& section : atmosphereFilters[c])
                    x = section.processSample (x);
            }
            else if (updateTick)
            {
                for (auto& section : atmosphereFilters[c])
                    section.clear();
            }

            x = splitters[c].processSample (x, lag);

            if (u > dustOnThreshold)
            {
                float q = noise[c].nextSample();
                q = dustFilters[c][0].processSample (q);
                q = dustFilters[c][1].processSample (q);
                x = x + ((gust * q) * u) * dustLevel;
            }
            else if (updateTick)
            {
                for (auto& section : dustFilters[c])
                    section.clear();
            }

            if (h > stageOnThreshold)
            {
                for (auto& section : helmetFilters[c])
                    x = section.processSample (x);
            }
            else if (updateTick)
            {
                for (auto& section : helmetFilters[c])
                    section.clear();
            }

            wetDelays[c].push (x);
            wetOut[c][idx] = wetDelays[c].read (oversamplerLatency);

            saturationInput[c][i] = x;
        }

        helmetAmount[idx] = clamp01 (h);
        drive[idx] = helmetAmount[idx] * drivePerHelmet + driveBase;
        dryWetAmount[idx] = clamp01 (w);
        outputGainDb[idx] = g;
        bypassAmount[idx] = clamp01 (y);

        ++sampleCounter;
    }

    //==========================================================================
    // Pass 2: tanh saturation at twice the rate, normalised by the drive so small signals keep
    // their level.
    if (oversampler != nullptr)
    {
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
                for (size_t n = j * factor; n < j * factor + factor; ++n)
                    data[n] = std::tanh (data[n] * k) * r;
            }
        }

        oversampler->processSamplesDown (base);
    }

    //==========================================================================
    // Pass 3: helmet blend, equal-power mix, gain, ceiling, guard and bypass.
    const float* const saturated[maxChannels] = { oversampledBuffer.getReadPointer (0), oversampledBuffer.getReadPointer (1) };
    for (int i = 0; i < numSamples; ++i)
    {
        const auto idx = static_cast<size_t> (i);
        const float wm = dryWetAmount[idx];
        float dryWeight = 1.0f, wetWeight = 0.0f;
        if (wm >= 1.0f)
        {
            dryWeight = 0.0f;
            wetWeight = 1.0f;
        }
        else if (wm > 0.0f)
        {
            const float theta = wm * halfPiF;
            dryWeight = std::cos (theta);
            wetWeight = std::sin (theta);
        }

        const float gainDb = outputGainDb[idx];
        const float gain = std::abs (gainDb) < unityGainThresholdDb ? 1.0f : std::pow (10.0f, gainDb / 20.0f);
        const float blend = helmetAmount[idx];
        const float p = bypassAmount[idx];

        for (size_t c = 0; c < static_cast<size_t> (numChannelsInChunk); ++c)
        {
            const float dry = dryOut[c][idx];
            float wet = wetOut[c][idx];

            if (blend > 0.0f)
                wet = wet + (saturated[c][i] - wet) * blend;

            float mix;
            if (wm >= 1.0f)
                mix = wet;
            else if (wm <= 0.0f)
                mix = dry;
            else
                mix = dry * dryWeight + wet * wetWeight;

            mix = softCeiling (mix * gain);
            if (! std::isfinite (mix))
                mix = 0.0f;

            float out;
            if (p <= 0.0f)
                out = mix;
            else if (p >= 1.0f)
                out = dry;
            else
                out = mix + (dry - mix) * p;

            channels[c][i] = out;
        }
    }
}

} // namespace orukan
