/*
 * Mixes the dry, wet and saturated signals into the output, per sample and channel, reading each
 * control from its own per-sample array. The mix weights and the gain are cached across samples
 * and recomputed only when their control value differs from the previous sample's.
 */
#include "engine/OutputStage.h"

#include <cmath>

namespace orukan
{

namespace
{
    constexpr float halfPiF = 1.5707964f;

    // Equal as the cached weights see them: the same value, or both not a number.
    bool sameValue (float x, float y) noexcept { return x == y || (std::isnan (x) && std::isnan (y)); }
} // namespace

float OutputStage::softCeiling (float x) noexcept
{
    const float magnitude = std::abs (x);
    // Written as a negated comparison so that NaN also passes through unchanged, to be caught by
    // the finiteness guard in process.
    if (!(magnitude > ceilingKnee))
        return x;

    // For x = 1.0, tanh ((1.0 - 0.95) / 0.05) = tanh 1 ≈ 0.762, so the output is 0.95 + 0.038 ≈
    // 0.988; it only approaches 1.
    const float limited = ceilingKnee + ceilingRange * std::tanh ((magnitude - ceilingKnee) / ceilingRange);
    return std::copysign (limited, x);
}

void OutputStage::process (const float* const* dry, const float* const* wet, const float* const* saturated,
                           const Controls& controls, float* const* out, int numChannels, int n) noexcept
{
    // The mix weights and the gain change only while their ramps run; they are recomputed only
    // when their input moves.
    float weightsFor = 0.0f, gainFor = 0.0f;
    float dryWeight = 1.0f, wetWeight = 0.0f, gain = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        const float wm = controls.dryWet[i];
        if (i == 0 || !sameValue (wm, weightsFor))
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
                // This is an equal-power mix, since cos^2 + sin^2 = 1; at wm = 0.5 both weights
                // are about 0.707.
                const float theta = wm * halfPiF;
                dryWeight = std::cos (theta);
                wetWeight = std::sin (theta);
            }
        }

        const float gainDb = controls.gainDb[i];
        if (i == 0 || !sameValue (gainDb, gainFor))
        {
            gainFor = gainDb;
            gain = std::abs (gainDb) < unityGainThresholdDb ? 1.0f : std::pow (10.0f, gainDb / 20.0f);
        }
        const float blend = controls.helmet[i];
        const float p = controls.bypass[i];

        for (int c = 0; c < numChannels; ++c)
        {
            const float d = dry[c][i];
            float w = wet[c][i];

            if (blend > 0.0f)
                w = w + (saturated[c][i] - w) * blend;

            float mix;
            // The branch tests wm itself, so at either end exactly one signal passes, with no
            // rounding from the weights.
            if (wm >= 1.0f)
                mix = w;
            else if (wm <= 0.0f)
                mix = d;
            else
                mix = d * dryWeight + w * wetWeight;

            mix = softCeiling (mix * gain);
            // A NaN or infinite mix becomes silence before the bypass crossfade, which still
            // blends in the unguarded dry sample.
            if (!std::isfinite (mix))
                mix = 0.0f;

            float y;
            if (p <= 0.0f)
                y = mix;
            else if (p >= 1.0f)
                y = d;
            else
                y = mix + (d - mix) * p;

            out[c][i] = y;
        }
    }
}

} // namespace orukan
