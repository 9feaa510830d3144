#include "engine/AudioKernels.h"
#include "engine/Biquad.h"
#include "engine/InstructionSet.h"

#include <cstddef>
#include <cstring>

#if ORUKAN_X86
#include <immintrin.h>
#endif

namespace orukan::AudioKernels
{

namespace
{
    // One output at a time, in the fixed order of the filter's definition.
    inline __attribute__ ((always_inline)) float foldedFirOne (const float* newest, const float* c, int half) noexcept
    {
        const float* const oldest = newest - 2 * half;
        float acc = c[half] * newest[-half];
        for (int i = 0; i < half; ++i)
            acc = acc + (newest[-i] + oldest[i]) * c[i];
        return acc;
    }

#if ORUKAN_X86
    // Lanes are consecutive outputs; every lane performs foldedFirOne's sequence of operations. The
    // two paths differ only in the width of their vectors, but each is written in its own
    // intrinsics: GCC builds far slower code from one generic body for both.
    void foldedFirBlockBaseline (const float* newest, const float* c, int half, float* out, int numOutputs) noexcept
    {
        const int span = 2 * half;
        int t = 0;
        for (; t + 8 <= numOutputs; t += 8)
        {
            const float* n0 = newest + t;
            const float* o0 = n0 - span;
            const __m128 centre = _mm_set1_ps (c[half]);
            __m128 acc0 = _mm_mul_ps (centre, _mm_loadu_ps (n0 - half));
            __m128 acc1 = _mm_mul_ps (centre, _mm_loadu_ps (n0 + 4 - half));
            for (int i = 0; i < half; ++i)
            {
                const __m128 ci = _mm_set1_ps (c[i]);
                acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (n0 - i), _mm_loadu_ps (o0 + i)), ci));
                acc1 = _mm_add_ps (acc1, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (n0 + 4 - i), _mm_loadu_ps (o0 + 4 + i)), ci));
            }
            _mm_storeu_ps (out + t, acc0);
            _mm_storeu_ps (out + t + 4, acc1);
        }
        for (; t + 4 <= numOutputs; t += 4)
        {
            const float* n0 = newest + t;
            const float* o0 = n0 - span;
            __m128 acc = _mm_mul_ps (_mm_set1_ps (c[half]), _mm_loadu_ps (n0 - half));
            for (int i = 0; i < half; ++i)
                acc = _mm_add_ps (acc, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (n0 - i), _mm_loadu_ps (o0 + i)), _mm_set1_ps (c[i])));
            _mm_storeu_ps (out + t, acc);
        }
        for (; t < numOutputs; ++t)
            out[t] = foldedFirOne (newest + t, c, half);
    }

    ORUKAN_AVX2_NO_FMA_TARGET
    void foldedFirBlockAvx2 (const float* newest, const float* c, int half, float* out, int numOutputs) noexcept
    {
        const int span = 2 * half;
        int t = 0;
        for (; t + 16 <= numOutputs; t += 16)
        {
            const float* n0 = newest + t;
            const float* o0 = n0 - span;
            const __m256 centre = _mm256_set1_ps (c[half]);
            __m256 acc0 = _mm256_mul_ps (centre, _mm256_loadu_ps (n0 - half));
            __m256 acc1 = _mm256_mul_ps (centre, _mm256_loadu_ps (n0 + 8 - half));
            for (int i = 0; i < half; ++i)
            {
                const __m256 ci = _mm256_set1_ps (c[i]);
                acc0 = _mm256_add_ps (acc0, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (n0 - i), _mm256_loadu_ps (o0 + i)), ci));
                acc1 = _mm256_add_ps (acc1, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (n0 + 8 - i), _mm256_loadu_ps (o0 + 8 + i)), ci));
            }
            _mm256_storeu_ps (out + t, acc0);
            _mm256_storeu_ps (out + t + 8, acc1);
        }
        for (; t + 8 <= numOutputs; t += 8)
        {
            const float* n0 = newest + t;
            const float* o0 = n0 - span;
            __m256 acc = _mm256_mul_ps (_mm256_set1_ps (c[half]), _mm256_loadu_ps (n0 - half));
            for (int i = 0; i < half; ++i)
                acc = _mm256_add_ps (acc, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (n0 - i), _mm256_loadu_ps (o0 + i)),
                                                         _mm256_set1_ps (c[i])));
            _mm256_storeu_ps (out + t, acc);
        }
        if (t < numOutputs)
            foldedFirBlockBaseline (newest + t, c, half, out + t, numOutputs - t);
    }
#else
    void foldedFirBlockBaseline (const float* newest, const float* c, int half, float* out, int numOutputs) noexcept
    {
        for (int t = 0; t < numOutputs; ++t)
            out[t] = foldedFirOne (newest + t, c, half);
    }
#endif

#if ORUKAN_X86
    // One section for both channels: lanes 0 and 1 are left and right (2 and 3 unused).
    struct StereoSection
    {
        __m128 b0, b1, b2, a1, a2, s1, s2;

        StereoSection() = default;

        StereoSection (const Biquad& l, const Biquad& r) noexcept
            : b0 (_mm_setr_ps (l.b0, r.b0, 0.0f, 0.0f)), b1 (_mm_setr_ps (l.b1, r.b1, 0.0f, 0.0f)),
              b2 (_mm_setr_ps (l.b2, r.b2, 0.0f, 0.0f)), a1 (_mm_setr_ps (l.a1, r.a1, 0.0f, 0.0f)),
              a2 (_mm_setr_ps (l.a2, r.a2, 0.0f, 0.0f)), s1 (_mm_setr_ps (l.s1, r.s1, 0.0f, 0.0f)),
              s2 (_mm_setr_ps (l.s2, r.s2, 0.0f, 0.0f))
        {
        }

        // The transposed direct form II step of Biquad::processSample, lane by lane.
        __m128 step (__m128 x) noexcept
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
            s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
            s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
            return y;
        }

        void store (Biquad& l, Biquad& r) const noexcept
        {
            alignas (16) float lanes[2][4];
            _mm_store_ps (lanes[0], s1);
            _mm_store_ps (lanes[1], s2);
            l.s1 = lanes[0][0];
            r.s1 = lanes[0][1];
            l.s2 = lanes[1][0];
            r.s2 = lanes[1][1];
        }
    };

    // Two floats as the low 64 bits of a vector. Through memcpy: the pair is only float-aligned, and
    // reading it through a double pointer would be a misaligned, aliasing access (the compiler still
    // emits a single 64-bit move).
    inline __m128 loadPair (const float* p) noexcept
    {
        double pair;
        std::memcpy (&pair, p, sizeof (pair));
        return _mm_castpd_ps (_mm_set_sd (pair));
    }

    inline void storePair (float* p, __m128 v) noexcept
    {
        const double pair = _mm_cvtsd_f64 (_mm_castps_pd (v));
        std::memcpy (p, &pair, sizeof (pair));
    }

    // groupSize sections at once: at step t, section g of the group processes sample t - g, whose
    // input section g - 1 produced on the step before. Each section still sees its samples in
    // order, so every output is the same as section after section, sample after sample.
    template <int groupSize>
    void cascadeGroup (Biquad* left, Biquad* right, float* xy, int n) noexcept
    {
        StereoSection sections[static_cast<size_t> (groupSize)];
        for (int g = 0; g < groupSize; ++g)
            sections[g] = StereoSection (left[g], right[g]);

        for (int t = 0; t < n + groupSize - 1; ++t)
        {
            for (int g = groupSize - 1; g >= 0; --g)
            {
                const int sample = t - g;
                if (sample >= 0 && sample < n)
                    storePair (xy + 2 * sample, sections[g].step (loadPair (xy + 2 * sample)));
            }
        }

        for (int g = 0; g < groupSize; ++g)
            sections[g].store (left[g], right[g]);
    }
#endif

    void biquadCascadeStereoBaseline (Biquad* left, Biquad* right, int numSections, float* interleaved, int n) noexcept
    {
#if ORUKAN_X86
        constexpr int groupSize = 4;
        int k = 0;
        for (; k + groupSize <= numSections; k += groupSize)
            cascadeGroup<groupSize> (left + k, right + k, interleaved, n);

        switch (numSections - k)
        {
            case 3:
                cascadeGroup<3> (left + k, right + k, interleaved, n);
                break;
            case 2:
                cascadeGroup<2> (left + k, right + k, interleaved, n);
                break;
            case 1:
                cascadeGroup<1> (left + k, right + k, interleaved, n);
                break;
            default:
                break;
        }
#else
        for (int k = 0; k < numSections; ++k)
            for (int t = 0; t < n; ++t)
            {
                interleaved[2 * t] = left[k].processSample (interleaved[2 * t]);
                interleaved[2 * t + 1] = right[k].processSample (interleaved[2 * t + 1]);
            }
#endif
    }

    // The one place that picks a path: every kernel of a path, side by side. The cascade has a
    // single path.
    struct Paths
    {
        decltype (&AudioKernels::foldedFirBlock) foldedFirBlock;
        decltype (&AudioKernels::biquadCascadeStereo) biquadCascadeStereo;
    };

    constexpr Paths baselinePaths{foldedFirBlockBaseline, biquadCascadeStereoBaseline};
#if ORUKAN_X86
    constexpr Paths avx2Paths{foldedFirBlockAvx2, biquadCascadeStereoBaseline};
#else
    constexpr Paths avx2Paths = baselinePaths;
#endif

    const Paths& paths() noexcept
    {
        return InstructionSet::choose (baselinePaths, avx2Paths);
    }
} // namespace

void foldedFirBlock (const float* newest, const float* c, int half, float* out, int numOutputs) noexcept
{
    paths().foldedFirBlock (newest, c, half, out, numOutputs);
}

void biquadCascadeStereo (Biquad* left, Biquad* right, int numSections, float* interleaved, int n) noexcept
{
    paths().biquadCascadeStereo (left, right, numSections, interleaved, n);
}

} // namespace orukan::AudioKernels
