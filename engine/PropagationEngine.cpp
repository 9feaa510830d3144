#include "engine/PropagationEngine.h"
#include "engine/AudioKernels.h"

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

    // Equal as designs see them: the same value, or both not a number (a design input that is not a
    // number gives the same result every time).
    bool sameValue (float x, float y) noexcept { return x == y || (std::isnan (x) && std::isnan (y)); }

    template <size_t n>
    void copyCoefficients (const std::array<Biquad, n>& from, std::array<Biquad, n>& to) noexcept
    {
        for (size_t k = 0; k < n; ++k)
            to[k].setCoefficients (from[k].b0, from[k].b1, from[k].b2, from[k].a1, from[k].a2);
    }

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
            for (auto& channelBands : bandFilters)
                channelBands[band].setCoefficients (b0, b1, b2, a1, a2);
            designedBandGains[band] = gain;
        }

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

    if (redesignAll || ! sameValue (amount, designedAmount))
    {
        for (size_t k = 0; k < 3; ++k)
        {
            const auto& p = atmospherePeaks[k];
            designPeak (atmosphereFilters[0][k], p.frequencyHz, p.gainDbPerUnit * amount, p.q, cap);
        }
        copyCoefficients (atmosphereFilters[0], atmosphereFilters[1]);
        designedAmount = amount;
    }

    if (redesignAll || ! sameValue (helmet, designedHelmet))
    {
        for (size_t k = 0; k < 3; ++k)
        {
            const auto& p = helmetPeaks[k];
            designPeak (helmetFilters[0][k], p.frequencyHz, p.gainDbPerUnit * helmet, p.q, cap);
        }
        designLowPass (helmetFilters[0][3], helmetLowPassOpenHz * std::pow (helmetLowPassRatio, h), cap);
        copyCoefficients (helmetFilters[0], helmetFilters[1]);
        designedHelmet = helmet;
    }

    if (redesignAll || ! sameValue (a, designedDustAtmosphere))
    {
        designHighPass (dustFilters[0][0], dustHighPassHz + dustHighPassPerAtmosphere * a, cap);
        designLowPass (dustFilters[0][1], dustLowPassHz + dustLowPassPerAtmosphere * a, cap);
        copyCoefficients (dustFilters[0], dustFilters[1]);
        designedDustAtmosphere = a;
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
    // Pass 1: ramps, schedule and the wet chain up to the saturation, in sub-blocks that end where
    // the 16-sample schedule ticks. A coefficient update (and the clearing of idle stages) can then
    // only fall on a sub-block's first sample, so each stage runs over the whole sub-block with
    // fixed coefficients, and the bass-lag low-pass computes the sub-block's outputs together.
    // Every sample still sees exactly the operations, in the same order, of a sample-by-sample
    // chain.
    for (int blockStart = 0; blockStart < numSamples;)
    {
        const int untilTick = filterUpdateInterval - static_cast<int> (sampleCounter % filterUpdateInterval);
        const int n = std::min (untilTick, numSamples - blockStart);
        const bool updateTick = (sampleCounter % filterUpdateInterval) == 0; // on the first sample only

        // Control, sample by sample: ramps, refit and filter update, and what the chain needs.
        for (int t = 0; t < n; ++t)
        {
            const auto idx = static_cast<size_t> (blockStart + t);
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

            // The phases stay below 4 pi, where subtracting 2 pi is exact and equals the
            // floating-point remainder.
            std::array<float, 4> sines {};
            for (size_t k = 0; k < gustPhases.size(); ++k)
            {
                const double advanced = gustPhases[k] + gustIncrements[k];
                gustPhases[k] = advanced >= twoPi ? advanced - twoPi : advanced;
                sines[k] = std::sin (static_cast<float> (gustPhases[k]));
            }
            const float m = std::max (0.0f, sines[3]);
            subBlock.gust[ti] = ((gustBase + gustWeights[0] * sines[0]) + gustWeights[1] * sines[1]) + gustWeights[2] * sines[2]
                                + gustWeights[3] * m * m;

            helmetAmount[idx] = clamp01 (h);
            drive[idx] = helmetAmount[idx] * drivePerHelmet + driveBase;
            dryWetAmount[idx] = clamp01 (w);
            outputGainDb[idx] = g;
            bypassAmount[idx] = clamp01 (y);

            ++sampleCounter;
        }

        const bool stereo = numChannelsInChunk == 2;
        const auto numChannelsHere = static_cast<size_t> (numChannelsInChunk);
        const auto allAbove = [n] (const std::array<float, filterUpdateInterval>& values, float threshold) noexcept {
            for (int t = 0; t < n; ++t)
                if (! (values[static_cast<size_t> (t)] > threshold))
                    return false;
            return true;
        };

        // Stages that run for both channels at once take the signal interleaved.
        auto& interleaved = subBlock.interleaved;
        const auto interleave = [&] {
            for (int t = 0; t < n; ++t)
                for (size_t c = 0; c < 2; ++c)
                    interleaved[2 * static_cast<size_t> (t) + c] = subBlock.signal[c][static_cast<size_t> (t)];
        };
        const auto deinterleave = [&] {
            for (int t = 0; t < n; ++t)
                for (size_t c = 0; c < 2; ++c)
                    subBlock.signal[c][static_cast<size_t> (t)] = interleaved[2 * static_cast<size_t> (t) + c];
        };

        // Input and dry alignment.
        for (size_t c = 0; c < numChannelsHere; ++c)
        {
            float* const x = subBlock.signal[c].data();
            const float* const in = channels[c] + blockStart;
            float* const dry = dryOut[c].data() + blockStart;

            for (int t = 0; t < n; ++t)
            {
                const float v = in[t];
                x[t] = std::isfinite (v) ? v : 0.0f;
                dryDelays[c].push (x[t]);
                dry[t] = dryDelays[c].read (totalLatency);
            }
        }

        // Absorption cascade and atmosphere resonances.
        const bool atmosphereOn = allAbove (subBlock.atmosphere, stageOnThreshold);
        if (stereo && (! eqFlat || atmosphereOn))
        {
            interleave();
            if (! eqFlat)
                AudioKernels::biquadCascadeStereo (bandFilters[0].data(), bandFilters[1].data(), numBands, interleaved.data(), n);
            if (atmosphereOn)
                AudioKernels::biquadCascadeStereo (atmosphereFilters[0].data(), atmosphereFilters[1].data(), 3, interleaved.data(), n);
            deinterleave();
        }
        else if (! stereo && ! eqFlat)
        {
            for (auto& section : bandFilters[0])
                section.processBlock (subBlock.signal[0].data(), n);
        }

        if (! (stereo && atmosphereOn))
        {
            for (size_t c = 0; c < numChannelsHere; ++c)
            {
                float* const x = subBlock.signal[c].data();
                for (int t = 0; t < n; ++t)
                {
                    if (subBlock.atmosphere[static_cast<size_t> (t)] > stageOnThreshold)
                    {
                        for (auto& section : atmosphereFilters[c])
                            x[t] = section.processSample (x[t]);
                    }
                    else if (t == 0 && updateTick)
                    {
                        for (auto& section : atmosphereFilters[c])
                            section.clear();
                    }
                }
            }
        }

        // Bass lag, then dust.
        for (size_t c = 0; c < numChannelsHere; ++c)
        {
            float* const x = subBlock.signal[c].data();
            splitters[c].processBlock (x, subBlock.lag.data(), x, n);

            for (int t = 0; t < n; ++t)
            {
                const auto ti = static_cast<size_t> (t);
                const float u = subBlock.dust[ti];
                if (u > dustOnThreshold)
                {
                    float q = noise[c].nextSample();
                    q = dustFilters[c][0].processSample (q);
                    q = dustFilters[c][1].processSample (q);
                    x[t] = x[t] + ((subBlock.gust[ti] * q) * u) * dustLevel;
                }
                else if (t == 0 && updateTick)
                {
                    for (auto& section : dustFilters[c])
                        section.clear();
                }
            }
        }

        // Helmet colouring.
        const bool helmetOn = allAbove (subBlock.helmet, stageOnThreshold);
        if (stereo && helmetOn)
        {
            interleave();
            AudioKernels::biquadCascadeStereo (helmetFilters[0].data(), helmetFilters[1].data(), 4, interleaved.data(), n);
            deinterleave();
        }
        else
        {
            for (size_t c = 0; c < numChannelsHere; ++c)
            {
                float* const x = subBlock.signal[c].data();
                for (int t = 0; t < n; ++t)
                {
                    if (subBlock.helmet[static_cast<size_t> (t)] > stageOnThreshold)
                    {
                        for (auto& section : helmetFilters[c])
                            x[t] = section.processSample (x[t]);
                    }
                    else if (t == 0 && updateTick)
                    {
                        for (auto& section : helmetFilters[c])
                            section.clear();
                    }
                }
            }
        }

        // Wet alignment and the saturation's input.
        for (size_t c = 0; c < numChannelsHere; ++c)
        {
            const float* const x = subBlock.signal[c].data();
            float* const wet = wetOut[c].data() + blockStart;
            float* const saturation = saturationInput[c] + blockStart;
            for (int t = 0; t < n; ++t)
            {
                wetDelays[c].push (x[t]);
                wet[t] = wetDelays[c].read (oversamplerLatency);
                saturation[t] = x[t];
            }
        }

        blockStart += n;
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
    // The mix weights and the gain change only while their ramps run; they are recomputed only
    // when their input moves.
    float weightsFor = 0.0f, gainFor = 0.0f;
    float dryWeight = 1.0f, wetWeight = 0.0f, gain = 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto idx = static_cast<size_t> (i);
        const float wm = dryWetAmount[idx];
        if (i == 0 || ! sameValue (wm, weightsFor))
        {
            weightsFor = wm;
            dryWeight = 1.0f;
            wetWeight = 0.0f;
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
        }

        const float gainDb = outputGainDb[idx];
        if (i == 0 || ! sameValue (gainDb, gainFor))
        {
            gainFor = gainDb;
            gain = std::abs (gainDb) < unityGainThresholdDb ? 1.0f : std::pow (10.0f, gainDb / 20.0f);
        }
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
