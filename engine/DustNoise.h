#pragma once

#include "engine/FilterCascade.h"
#include "engine/FilterDesign.h"
#include "engine/PinkNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace orukan
{

/** Wind-borne dust: pink noise per channel, band-limited by a high-pass and a low-pass and swelled
    by slow gusts that both channels share, added to the signal in proportion to the dust amount.

    The noise and the gusts restart identically on reset, so a processed take repeats exactly.
*/
class DustNoise
{
public:
    static constexpr int maxChannels = 2;

    /** Noise level at full dust. */
    static constexpr float level = 0.2f;

    /** Below this dust amount no noise is added (and the band-pass is cleared every 16 samples). */
    static constexpr float onThreshold = 0.00001f;

    // Gust oscillators: frequencies, start phases, and the gust law
    // base + w0 sin0 + w1 sin1 + w2 sin2 + w3 max (0, sin3)^2.
    static constexpr double gustFrequencies[4]{0.073, 0.121, 0.041, 0.017};
    static constexpr double gustStartPhases[4]{0.2, 1.1, 2.4, 0.6};
    static constexpr float gustBase = 0.58f;
    static constexpr float gustWeights[4]{0.18f, 0.12f, 0.07f, 0.65f};

    // Noise seeds: "ORUK" and "AN91" as big-endian words, so the channels are uncorrelated.
    static constexpr uint32_t noiseSeeds[maxChannels]{0x4F52554Bu, 0x414E3931u};

    // The band-pass: 180 .. 9000 Hz on Earth, narrowing to 900 .. 4200 Hz on Oruk.
    static constexpr float highPassHz = 180.0f;
    static constexpr float highPassPerAtmosphere = 720.0f;
    static constexpr float lowPassHz = 9000.0f;
    static constexpr float lowPassPerAtmosphere = -4800.0f;

    enum BandPassSection
    {
        highPassSection,
        lowPassSection,
        numBandPassSections
    };
    using BandPass = FilterCascade<numBandPassSections>;

    /** Sets the gust oscillators' steps for this rate. */
    void prepare (double sampleRate) noexcept;

    /** Restarts the noise and the gusts and clears the band-pass. */
    void reset() noexcept;

    /** The gust level of the next sample; advances the shared oscillators. */
    float nextGust() noexcept;

    /** Adds dust to n samples of one channel: noise, band-passed, times gust, amount and level,
        for the samples whose amount is above onThreshold. An idle first sample clears the band-pass
        when clearIfIdleAtStart is set. */
    void addTo (float* x, int channel, const float* amount, const float* gust, int n, bool clearIfIdleAtStart) noexcept;

    BandPass& bandPass() noexcept { return band; }
    const BandPass& bandPass() const noexcept { return band; }
    const PinkNoise& noise (int channel) const noexcept { return generators[static_cast<size_t> (channel)]; }

private:
    std::array<PinkNoise, maxChannels> generators;
    BandPass band;
    std::array<double, 4> gustPhases{gustStartPhases[0], gustStartPhases[1], gustStartPhases[2], gustStartPhases[3]};
    std::array<double, 4> gustIncrements{};
};

/** The gust level of the next sample; advances the shared oscillators. Called once per sample,
    so it is kept where the engine's sample loop can inline it. */
inline float DustNoise::nextGust() noexcept
{
    constexpr double twoPi = 2.0 * pi;

    // The phases stay below 4 pi, where subtracting 2 pi is exact and equals the floating-point
    // remainder.
    std::array<float, 4> sines{};
    for (size_t k = 0; k < gustPhases.size(); ++k)
    {
        const double advanced = gustPhases[k] + gustIncrements[k];
        gustPhases[k] = advanced >= twoPi ? advanced - twoPi : advanced;
        sines[k] = std::sin (static_cast<float> (gustPhases[k]));
    }

    const float m = std::max (0.0f, sines[3]);
    return ((gustBase + gustWeights[0] * sines[0]) + gustWeights[1] * sines[1]) + gustWeights[2] * sines[2] + gustWeights[3] * m * m;
}

} // namespace orukan
