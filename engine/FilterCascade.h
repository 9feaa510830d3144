#pragma once

#include "engine/Biquad.h"
#include "engine/AudioKernels.h"

#include <array>
#include <cstddef>

namespace orukan
{

/** A cascade of second-order sections for each of up to two channels, both channels running the
    same coefficients, processed a sub-block at a time.

    Designs are written into channel 0's sections and then shared with the other channel. A stereo
    sub-block runs both channels in the same vector lanes (the signal is interleaved through a
    caller's scratch of 2 n floats); otherwise each channel runs on its own. Either way every
    sample sees exactly Biquad::processSample of every section in cascade order.
*/
template <size_t numSections>
class FilterCascade
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int size = static_cast<int> (numSections);

    /** Channel 0's section k, where designs are written. */
    Biquad& designSection (size_t k) noexcept { return sections[0][k]; }

    /** Gives every channel channel 0's coefficients of section k; the states stay as they are. */
    void shareDesign (size_t k) noexcept
    {
        const auto& from = sections[0][k];
        for (size_t c = 1; c < static_cast<size_t> (maxChannels); ++c)
            sections[c][k].setCoefficients (from.b0, from.b1, from.b2, from.a1, from.a2);
    }

    /** Gives every channel all of channel 0's coefficients. */
    void shareDesign() noexcept
    {
        for (size_t k = 0; k < numSections; ++k)
            shareDesign (k);
    }

    void clear() noexcept
    {
        for (auto& channel : sections)
            for (auto& section : channel)
                section.clear();
    }

    Biquad& section (int channel, int k) noexcept { return sections[static_cast<size_t> (channel)][static_cast<size_t> (k)]; }
    const Biquad& section (int channel, int k) const noexcept { return sections[static_cast<size_t> (channel)][static_cast<size_t> (k)]; }

    /** Every sample of the first numChannels channels through the whole cascade. */
    void process (float* const* signal, int numChannels, int n, float* interleaved) noexcept
    {
        if (numChannels == 2)
        {
            runStereo (signal, n, interleaved);
            return;
        }

        for (auto& s : sections[0])
            s.processBlock (signal[0], n);
    }

    /** A stage switched by a per-sample amount: a sample runs through the cascade only while its
        amount is above the threshold. An idle stage forgets its state when clearIfIdleAtStart is
        set and the first sample is idle, so it restarts from silence rather than from stale state. */
    void processWhileOn (float* const* signal, int numChannels, int n, const float* amount, float threshold,
                         bool clearIfIdleAtStart, float* interleaved) noexcept
    {
        if (numChannels == 2 && allAbove (amount, n, threshold))
        {
            runStereo (signal, n, interleaved);
            return;
        }

        for (size_t c = 0; c < static_cast<size_t> (numChannels); ++c)
        {
            float* const x = signal[c];
            for (int t = 0; t < n; ++t)
            {
                if (amount[t] > threshold)
                {
                    for (auto& s : sections[c])
                        x[t] = s.processSample (x[t]);
                }
                else if (t == 0 && clearIfIdleAtStart)
                {
                    for (auto& s : sections[c])
                        s.clear();
                }
            }
        }
    }

private:
    static bool allAbove (const float* values, int n, float threshold) noexcept
    {
        for (int t = 0; t < n; ++t)
            if (!(values[t] > threshold))
                return false;
        return true;
    }

    void runStereo (float* const* signal, int n, float* interleaved) noexcept
    {
        for (int t = 0; t < n; ++t)
            for (int c = 0; c < 2; ++c)
                interleaved[2 * t + c] = signal[c][t];

        AudioKernels::biquadCascadeStereo (sections[0].data(), sections[1].data(), size, interleaved, n);

        for (int t = 0; t < n; ++t)
            for (int c = 0; c < 2; ++c)
                signal[c][t] = interleaved[2 * t + c];
    }

    std::array<std::array<Biquad, numSections>, maxChannels> sections;
};

} // namespace orukan
