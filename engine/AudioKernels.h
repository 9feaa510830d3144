#pragma once

namespace orukan
{

struct Biquad;

/** The single-precision inner loops of the audio path, each with a baseline and, where it pays,
    an AVX2 path (see InstructionSet).

    Every kernel keeps the exact sequence of operations of its scalar counterpart (and never fuses
    a multiply with an add), so every output is bit-identical whichever path runs.
*/
namespace AudioKernels
{
    /** numOutputs consecutive outputs of a symmetric FIR of length 2 half + 1 over a linear
        history: output t reads newest[t - i] and newest[t - 2 half + i]. Each output is
        c[half] newest[t - half], then + (newest[t - i] + newest[t - 2 half + i]) c[i] for
        i = 0 .. half - 1, in that order, exactly as the one-output-at-a-time filter adds them. */
    void foldedFirBlock (const float* newest, const float* c, int half, float* out, int numOutputs) noexcept;

    /** Runs both channels of a sub-block through a cascade of sections, left[k] and right[k] being
        section k of each channel: exactly Biquad::processSample of every section on every
        sample, in cascade order. The signal is interleaved (left, right) per sample. Both channels
        share the vector lanes, and several sections run together on staggered samples, so the
        cascade is not one long chain of dependent operations. SSE2 on every x86-64 machine: its
        lanes hold the two channels, which AVX2 would not widen. */
    void biquadCascadeStereo (Biquad* left, Biquad* right, int numSections, float* interleaved, int n) noexcept;
} // namespace AudioKernels

} // namespace orukan
