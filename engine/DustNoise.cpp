/*
 * Generates the dust layer. prepare sets each gust oscillator's per-sample phase step for the
 * rate. reset restarts the per-channel noise generators, the gust phases and the band-pass state.
 * addTo mixes band-passed noise into one channel, scaled by a gust array that the caller supplies.
 */
#include "engine/DustNoise.h"



namespace orukan
{

void DustNoise::prepare (double sampleRate) noexcept
{
    for (size_t k = 0; k < gustIncrements.size(); ++k)
        gustIncrements[k] = 2.0 * pi * gustFrequencies[k] / sampleRate;
}

void DustNoise::reset() noexcept
{
    for (size_t c = 0; c < generators.size(); ++c)
        generators[c].setSeed (noiseSeeds[c]);

    for (size_t k = 0; k < gustPhases.size(); ++k)
        gustPhases[k] = gustStartPhases[k];

    band.clear();
}

void DustNoise::addTo (float* x, int channel, const float* amount, const float* gust, int n, bool clearIfIdleAtStart) noexcept
{
    auto& generator = generators[static_cast<size_t> (channel)];
    auto& highPass = band.section (channel, highPassSection);
    auto& lowPass = band.section (channel, lowPassSection);

    for (int t = 0; t < n; ++t)
    {
        const float u = amount[t];
        // The generator and both filters advance only on samples above the threshold, so idle
        // samples leave x unchanged and the noise sequence and filter state frozen.
        if (u > onThreshold)
        {
            float q = generator.nextSample();
            q = highPass.processSample (q);
            q = lowPass.processSample (q);
            x[t] = x[t] + ((gust[t] * q) * u) * level;
        }
        else if (t == 0 && clearIfIdleAtStart)
        {
            highPass.clear();
            lowPass.clear();
        }
    }
}

} // namespace orukan
