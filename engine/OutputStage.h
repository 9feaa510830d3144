#pragma once

namespace orukan
{

/** The end of the engine's chain, per sample: the helmet's blend of the saturated signal into the
    wet one, the equal-power dry/wet mix, the output gain, the soft ceiling, a guard against
    non-finite results and the crossfade to the dry signal that is the internal bypass. */
class OutputStage
{
public:
    /** Gains within this of 0 dB are exactly unity: no multiply, and no rounding residue. */
    static constexpr float unityGainThresholdDb = 0.000001f;

    // Soft ceiling: transparent up to 0.95, then a tanh knee that approaches 1.
    static constexpr float ceilingKnee = 0.95f;
    static constexpr float ceilingRange = 0.05f;

    /** The per-sample control values of a run of samples. */
    struct Controls
    {
        const float* helmet; // blend of the saturated signal, 0 .. 1
        const float* dryWet; // 0 dry .. 1 wet
        const float* gainDb; // output gain
        const float* bypass; // 0 processed .. 1 dry
    };

    /** Writes n output samples of each of numChannels channels from the aligned dry, wet and
        saturated signals. */
    static void process (const float* const* dry, const float* const* wet, const float* const* saturated,
                         const Controls& controls, float* const* out, int numChannels, int n) noexcept;

    /** The soft ceiling alone: identity within +-0.95, approaching +-1 beyond. */
    static float softCeiling (float x) noexcept;
};

} // namespace orukan
