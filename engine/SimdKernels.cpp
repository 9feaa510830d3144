/*
 * Numeric kernels for the absorption fit and the filters: decibel values of power ratios and of
 * peaking-section responses, the normal equations of a least-squares step, a symmetric FIR over a
 * block and a stereo biquad cascade. Each public function dispatches at run time: an AVX2-and-FMA
 * path when the CPU reports both and forceBaseline has not been set, otherwise a baseline path
 * (SSE2 on x86-64, plain loops elsewhere). The AVX2 loops handle four or eight items per step and
 * pass the leftover items to the same inline bodies the baseline uses. The logarithms are
 * branch-free bit manipulation plus short series. The shared state is the baseline flag and a log
 * table built once at static initialisation.
 */
#include "engine/SimdKernels.h"
#include "engine/Biquad.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
    #include <immintrin.h>
    #define ORUKAN_X86 1
    // The target attribute lets these functions use AVX2 and FMA instructions while the rest of
    // the file keeps the baseline instruction set, so they may run only after cpuHasAvx2 has
    // returned true.
    #define ORUKAN_AVX2_TARGET __attribute__ ((target ("avx2,fma")))
    // The single-precision kernels must not fuse multiplies into adds, so they get AVX2 alone.
    #define ORUKAN_AVX2_NO_FMA_TARGET __attribute__ ((target ("avx2")))
#else
    #define ORUKAN_X86 0
#endif

namespace orukan::SimdKernels
{

namespace
{
    // When set, every dispatcher below takes its baseline path even on AVX2 hardware; relaxed
    // ordering is enough because no other data is published through this flag.
    std::atomic<bool> baselineForced { false };

    bool cpuHasAvx2() noexcept
    {
#if ORUKAN_X86
        // A function-local static, so the CPU query runs once and thread-safely on first use;
        // __builtin_cpu_init fills the CPU model data that __builtin_cpu_supports then reads.
        static const bool has = [] {
            __builtin_cpu_init();
            // FMA is required as well because ORUKAN_AVX2_TARGET also enables fused multiply-add,
            // which the double-precision AVX2 kernels use.
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        }();
        return has;
#else
        return false;
#endif
    }

    //==========================================================================
    // 2 atanh (s) = ln ((1 + s) / (1 - s)) by its odd series 2 (s + s^3 / 3 + ... + s^lastPower / lastPower),
    // Horner's rule in s^2, the smallest terms first. Value is double or a GCC vector of doubles
    // (such as __m256d), whose arithmetic operators work lane by lane; the vector travels by
    // reference, so no function signature depends on the instruction set the caller is built for.
    template <int lastPower, typename Value>
    inline __attribute__ ((always_inline)) void twiceAtanh (const Value& s, Value& out) noexcept
    {
        static_assert (lastPower >= 5 && lastPower % 2 == 1, "an odd power of at least 5");
        const Value w = s * s;
        // w * 0.0 gives the constant the type Value, so the same line broadcasts to every lane
        // when Value is a vector.
        Value series = w * 0.0 + 1.0 / lastPower;
#pragma GCC unroll 16
        // For lastPower 23 this adds the coefficients 1/21 down to 1/3, ten steps; for 13, the
        // five steps 1/11 to 1/3.
        for (int power = lastPower - 2; power >= 3; power -= 2)
            series = series * w + 1.0 / power;
        // The loop leaves series = 1/3 + w/5 + ..., so this is 2 (s + s^3/3 + ...), with the
        // leading term kept apart so it is added last.
        out = 2.0 * s + 2.0 * s * (w * series);
    }

    //==========================================================================
    // Natural logarithm of a positive normal double, to about one unit in the last place.
    //
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)), found with integer operations on the bits: adding
    // the distance between the bit patterns of 1 and sqrt(1/2) carries into the exponent exactly
    // when the mantissa is at least sqrt(2). Then ln m = 2 atanh (s), s = (m - 1) / (m + 1), with
    // |s| <= 0.1716, so the odd series up to s^23 leaves a relative error below 1e-18.
    // Written without branches or calls so the compiler vectorises the loops that use it.
    inline __attribute__ ((always_inline)) double naturalLog (double x) noexcept
    {
        constexpr uint64_t sqrtHalfBits = 0x3FE6A09E667F3BCDull;
        constexpr uint64_t oneMinusSqrtHalf = 0x3FF0000000000000ull - sqrtHalfBits;
        constexpr uint64_t mantissaMask = 0x000FFFFFFFFFFFFFull;
        constexpr uint64_t twoTo52Bits = 0x4330000000000000ull;
        constexpr double twoTo52 = 4503599627370496.0;
        constexpr double ln2 = 0.693147180559945309417232121458;

        uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        // Example: x = 1.5 is at least sqrt(2), so the carry raises the exponent by one, giving k
        // = 1 and m = 0.75; x = 1 does not carry, so k = 0, m = 1 and the result is 0.
        const uint64_t shifted = bits + oneMinusSqrtHalf;
        const uint64_t mantissaBits = (shifted & mantissaMask) + sqrtHalfBits;
        // Placing the exponent field in the low bits of the double 2^52 turns it into an exact
        // floating value without an integer-to-double conversion; this relies on x being positive,
        // so the sign bit is clear.
        const uint64_t exponentBits = (shifted >> 52) | twoTo52Bits;

        double m, biasedExponent;
        std::memcpy (&m, &mantissaBits, sizeof m);
        std::memcpy (&biasedExponent, &exponentBits, sizeof biasedExponent);
        // Subtracting 2^52 and the exponent bias leaves the unbiased power of two k, exactly.
        const double k = biasedExponent - (twoTo52 + 1023.0);

        const double f = m - 1.0;
        double lnM;
        // f / (2 + f) equals (m - 1) / (m + 1); for x = 1.5, m = 0.75 gives s = -0.25 / 1.75,
        // about -0.143.
        twiceAtanh<23> (f / (2.0 + f), lnM);
        // ln x = k ln 2 + ln m.
        return k * ln2 + lnM;
    }

#if ORUKAN_X86
    //==========================================================================
    // The same logarithm for AVX2 without a division: x = 2^k m with m in [1, 2) from the bits;
    // the top seven bits of the mantissa pick a point c of a table that holds 1/c and ln c; then
    // ln m = ln c + ln (1 + r) with r = m/c - 1, |r| < 1/256, whose series to r^7 leaves an error
    // below 1e-18. The table reads are gathers.
    constexpr int logTableBits = 7;
    // 128 entries: the top seven mantissa bits of x select one.
    constexpr int logTableSize = 1 << logTableBits;

    struct LogTable
    {
        double reciprocal[logTableSize];
        double logarithm[logTableSize];

        LogTable() noexcept
        {
            for (int i = 0; i < logTableSize; ++i)
            {
                // The centre of bin i, so m in [1 + i/128, 1 + (i + 1)/128) stays within 1/256 of
                // it; bin 0 has centre 1.00390625.
                const double centre = 1.0 + (i + 0.5) / logTableSize;
                reciprocal[i] = 1.0 / centre;
                // ln c for the c that the rounded reciprocal stands for, so that m / c is m times it.
                logarithm[i] = -std::log (reciprocal[i]);
            }
        }
    };

    // Built during static initialisation, before any kernel can read it; the gathers below address
    // it by index.
    const LogTable logTable;
#endif

    // 10 / ln 10: decibels of a power ratio from its natural logarithm.
    constexpr double dbPerNeper = 4.34294481903251827651128918917;

    inline __attribute__ ((always_inline)) void powerRatioDbBody (const double* ratio, double floorRatio, double* out, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            // Ratios at or below floorRatio, including zero, negatives and NaN (the comparison is
            // then false), are read as floorRatio, so the logarithm always gets a positive value.
            // Example: ratio 100 gives 4.3429 * 4.6052, about 20 dB.
            const double r = ratio[j] > floorRatio ? ratio[j] : floorRatio;
            out[j] = dbPerNeper * naturalLog (r);
        }
    }

    inline __attribute__ ((always_inline)) void peakingResponseDbBody (const double* e, const double* s, double p2, double q2,
                                                                       double floorRatio, double* out, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            // The ratio of the two quadratic forms, one log per point instead of a log of each
            // term.
            const double r = (e[j] + p2 * s[j]) / (e[j] + q2 * s[j]);
            out[j] = dbPerNeper * naturalLog (r > floorRatio ? r : floorRatio);
        }
    }

    // Sections are multiplied in groups: a group's numerators and denominators are multiplied
    // separately and divided once, which needs a fifth of the divisions; groups of six stay far
    // inside the range of a double for the magnitudes peakingSumDb allows.
    constexpr int sumGroupSize = 6;

    inline __attribute__ ((always_inline)) void peakingSumDbBody (const double* e, const double* s, const double* p2, const double* q2,
                                                                  int numBands, int stride, double* out, int begin, int end) noexcept
    {
        for (int j = begin; j < end; ++j)
        {
            double product = 1.0;
            for (int first = 0; first < numBands; first += sumGroupSize)
            {
                // With 25 bands the groups are 0-5, 6-11, 12-17, 18-23 and 24 alone: five
                // divisions instead of 25.
                const int last = first + sumGroupSize < numBands ? first + sumGroupSize : numBands;
                double num = 1.0, den = 1.0;
                for (int k = first; k < last; ++k)
                {
                    // Band-major layout: band k's values for all points form one row of length
                    // stride, so point j of band k is at k * stride + j.
                    const double ek = e[k * stride + j];
                    const double sk = s[k * stride + j];
                    num *= ek + p2[k] * sk;
                    den *= ek + q2[k] * sk;
                }
                product *= num / den;
            }
            // The decibels of the product equal the sum of the bands' decibels, so one logarithm
            // per point covers every band. This path applies no floor.
            out[j] = dbPerNeper * naturalLog (product);
        }
    }

    // The change stays below 0.26 dB, |sigma| <= 0.03, so the series to sigma^13 leaves a
    // relative error below 1e-21.
    constexpr int raiseSeriesLastPower = 13;

    // Value as for twiceAtanh.
    template <typename Value>
    inline __attribute__ ((always_inline)) void raiseSigma (const Value& e, const Value& s, const PeakingRaise& c, Value& sigma) noexcept
    {
        const Value es = e * s;
        const Value ss = s * s;
        sigma = (es * c.num1 + ss * c.num2) / (2.0 * e * e + es * c.den1 + ss * c.den2);
    }

    inline __attribute__ ((always_inline)) void peakingRaiseDbBody (const double* e, const double* s, const PeakingRaise& c, double scale,
                                                                    const double* weight, double* out, int n) noexcept
    {
        // Example: sigma = 0.03 gives 2 atanh of about 0.060018, which times dbPerNeper is about
        // 0.2607 dB per unit of scale * weight.
        const double perNeper = dbPerNeper * scale;
        for (int j = 0; j < n; ++j)
        {
            double sigma, atanh2;
            raiseSigma (e[j], s[j], c, sigma);
            twiceAtanh<raiseSeriesLastPower> (sigma, atanh2);
            out[j] = (perNeper * weight[j]) * atanh2;
        }
    }

    // Four dot products at a time share the loads of row a and keep four sums in flight.
    inline __attribute__ ((always_inline)) void normalEquationsScalar (const double* J, const double* v, int unknowns, int points,
                                                                       double* gram, double* rhs) noexcept
    {
        // J holds unknowns rows of points values each; gram becomes J J^T and rhs becomes J v.
        // Only b >= a is computed, and each sum is written to both mirror positions.
        for (int a = 0; a < unknowns; ++a)
        {
            const double* const ra = J + a * points;
            int b = a;
            // Example: unknowns = 25 and a = 0 covers b = 0..23 in six groups of four; the
            // remaining loop then takes b = 24.
            for (; b + 4 <= unknowns; b += 4)
            {
                const double* const r0 = J + b * points;
                const double* const r1 = r0 + points;
                const double* const r2 = r1 + points;
                const double* const r3 = r2 + points;
                double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
                for (int j = 0; j < points; ++j)
                {
                    s0 += ra[j] * r0[j];
                    s1 += ra[j] * r1[j];
                    s2 += ra[j] * r2[j];
                    s3 += ra[j] * r3[j];
                }
                gram[a * unknowns + b] = gram[b * unknowns + a] = s0;
                gram[a * unknowns + b + 1] = gram[(b + 1) * unknowns + a] = s1;
                gram[a * unknowns + b + 2] = gram[(b + 2) * unknowns + a] = s2;
                gram[a * unknowns + b + 3] = gram[(b + 3) * unknowns + a] = s3;
            }
            for (; b < unknowns; ++b)
            {
                const double* const rb = J + b * points;
                double sum = 0.0;
                for (int j = 0; j < points; ++j)
                    sum += ra[j] * rb[j];
                gram[a * unknowns + b] = gram[b * unknowns + a] = sum;
            }

            double sum = 0.0;
            for (int j = 0; j < points; ++j)
                sum += ra[j] * v[j];
            rhs[a] = sum;
        }
    }

    // Non-inlined wrappers so that the dispatcher calls one function built for the baseline
    // instruction set.
    void powerRatioDbBaseline (const double* ratio, double floorRatio, double* out, int n) noexcept
    {
        powerRatioDbBody (ratio, floorRatio, out, n);
    }

    void peakingResponseDbBaseline (const double* e, const double* s, double p2, double q2, double floorRatio, double* out, int n) noexcept
    {
        peakingResponseDbBody (e, s, p2, q2, floorRatio, out, n);
    }

    // One output at a time, in the fixed order of the filter's definition.
    inline __attribute__ ((always_inline)) float foldedFirOne (const float* newest, const float* c, int half) noexcept
    {
        // The taps span 2 half + 1 inputs ending at newest, so newest - 2 half must be readable.
        // Example half = 2: acc = c2 x[n-2] + (x[n] + x[n-4]) c0 + (x[n-1] + x[n-3]) c1.
        const float* const oldest = newest - 2 * half;
        float acc = c[half] * newest[-half];
        for (int i = 0; i < half; ++i)
            acc = acc + (newest[-i] + oldest[i]) * c[i];
        return acc;
    }

#if ORUKAN_X86
    // Lanes are consecutive outputs; every lane performs the scalar sequence of operations.
    void foldedFirBlockSse2 (const float* newest, const float* c, int half, float* out, int numOutputs) noexcept
    {
        const int span = 2 * half;
        int t = 0;
        for (; t + 8 <= numOutputs; t += 8)
        {
            const float* n0 = newest + t;
            const float* o0 = n0 - span;
            const __m128 centre = _mm_set1_ps (c[half]);
            // Each accumulator starts from the centre tap, as foldedFirOne does, keeping the
            // operation order per lane.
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
        // Example numOutputs = 29: one step of sixteen, one of eight, then the SSE2 block takes
        // the last five as one group of four and one scalar output.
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
            foldedFirBlockSse2 (newest + t, c, half, out + t, numOutputs - t);
    }

    ORUKAN_AVX2_TARGET
    inline __m256d naturalLogAvx2 (__m256d x) noexcept
    {
        const __m256i bits = _mm256_castpd_si256 (x);
        // Unlike naturalLog, this forces the exponent to that of 1.0, so m lies in [1, 2) and k is
        // the unshifted exponent; no division is needed.
        const __m256d m = _mm256_castsi256_pd (_mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000FFFFFFFFFFFFFll)),
                                                                _mm256_set1_epi64x (0x3FF0000000000000ll)));
        const __m256d biasedExponent = _mm256_castsi256_pd (_mm256_or_si256 (_mm256_srli_epi64 (bits, 52),
                                                                             _mm256_set1_epi64x (0x4330000000000000ll)));
        const __m256d k = _mm256_sub_pd (biasedExponent, _mm256_set1_pd (4503599627370496.0 + 1023.0));
        // Shifting by 52 - 7 leaves the top seven mantissa bits as the table index.
        const __m256i index = _mm256_and_si256 (_mm256_srli_epi64 (bits, 52 - logTableBits), _mm256_set1_epi64x (logTableSize - 1));

        const __m256d reciprocal = _mm256_i64gather_pd (logTable.reciprocal, index, 8);
        const __m256d logCentre = _mm256_i64gather_pd (logTable.logarithm, index, 8);

        // The fused multiply-subtract forms m / c - 1 with one rounding, which keeps r accurate
        // near zero.
        const __m256d r = _mm256_fmsub_pd (m, reciprocal, _mm256_set1_pd (1.0));
        __m256d series = _mm256_set1_pd (-1.0 / 7.0);
        series = _mm256_fmadd_pd (series, r, _mm256_set1_pd (1.0 / 6.0));
        series = _mm256_fmadd_pd (series, r, _mm256_set1_pd (-1.0 / 5.0));
        series = _mm256_fmadd_pd (series, r, _mm256_set1_pd (1.0 / 4.0));
        series = _mm256_fmadd_pd (series, r, _mm256_set1_pd (-1.0 / 3.0));
        series = _mm256_fmadd_pd (series, r, _mm256_set1_pd (1.0 / 2.0));
        // r - r^2 (1/2 - r/3 + ... - r^5/7), the series of ln (1 + r) up to r^7.
        const __m256d log1p = _mm256_fnmadd_pd (r, _mm256_mul_pd (r, series), r);
        // k ln 2 + ln c + ln (1 + r), with the first product fused into its add.
        return _mm256_add_pd (_mm256_fmadd_pd (k, _mm256_set1_pd (0.693147180559945309417232121458), logCentre), log1p);
    }

    ORUKAN_AVX2_TARGET
    void powerRatioDbAvx2 (const double* ratio, double floorRatio, double* out, int n) noexcept
    {
        const __m256d floor = _mm256_set1_pd (floorRatio);
        const __m256d scale = _mm256_set1_pd (dbPerNeper);
        int j = 0;
        for (; j + 4 <= n; j += 4)
            _mm256_storeu_pd (out + j, _mm256_mul_pd (scale, naturalLogAvx2 (_mm256_max_pd (_mm256_loadu_pd (ratio + j), floor))));
        // The last n mod 4 points go through the scalar body, with every pointer advanced to j.
        powerRatioDbBody (ratio + j, floorRatio, out + j, n - j);
    }

    ORUKAN_AVX2_TARGET
    void peakingResponseDbAvx2 (const double* e, const double* s, double p2, double q2, double floorRatio, double* out, int n) noexcept
    {
        const __m256d floor = _mm256_set1_pd (floorRatio);
        const __m256d scale = _mm256_set1_pd (dbPerNeper);
        const __m256d p = _mm256_set1_pd (p2);
        const __m256d q = _mm256_set1_pd (q2);
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            const __m256d ej = _mm256_loadu_pd (e + j);
            const __m256d sj = _mm256_loadu_pd (s + j);
            // Both quadratic forms are fused multiply-adds, so results can differ from the scalar
            // body in the last bits.
            const __m256d r = _mm256_div_pd (_mm256_fmadd_pd (p, sj, ej), _mm256_fmadd_pd (q, sj, ej));
            _mm256_storeu_pd (out + j, _mm256_mul_pd (scale, naturalLogAvx2 (_mm256_max_pd (r, floor))));
        }
        peakingResponseDbBody (e + j, s + j, p2, q2, floorRatio, out + j, n - j);
    }

    ORUKAN_AVX2_TARGET
    void peakingSumDbAvx2 (const double* e, const double* s, const double* p2, const double* q2, int numBands, double* out, int n) noexcept
    {
        const __m256d one = _mm256_set1_pd (1.0);
        const __m256d scale = _mm256_set1_pd (dbPerNeper);
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            __m256d product = one;
            for (int first = 0; first < numBands; first += sumGroupSize)
            {
                const int last = first + sumGroupSize < numBands ? first + sumGroupSize : numBands;
                __m256d num = one, den = one;
                for (int k = first; k < last; ++k)
                {
                    const __m256d ek = _mm256_loadu_pd (e + k * n + j);
                    const __m256d sk = _mm256_loadu_pd (s + k * n + j);
                    num = _mm256_mul_pd (num, _mm256_fmadd_pd (_mm256_set1_pd (p2[k]), sk, ek));
                    den = _mm256_mul_pd (den, _mm256_fmadd_pd (_mm256_set1_pd (q2[k]), sk, ek));
                }
                product = _mm256_mul_pd (product, _mm256_div_pd (num, den));
            }
            _mm256_storeu_pd (out + j, _mm256_mul_pd (scale, naturalLogAvx2 (product)));
        }
        // The tail passes the unshifted pointers and starts at j, because band rows lie n apart
        // and an offset pointer would break the k * n + j indexing.
        peakingSumDbBody (e, s, p2, q2, numBands, n, out, j, n);
    }

    ORUKAN_AVX2_TARGET
    void peakingRaiseDbAvx2 (const double* e, const double* s, const PeakingRaise& c, double scale, const double* weight, double* out,
                             int n) noexcept
    {
        const __m256d perNeper = _mm256_set1_pd (dbPerNeper * scale);
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            __m256d sigma, atanh2;
            raiseSigma (_mm256_loadu_pd (e + j), _mm256_loadu_pd (s + j), c, sigma);
            twiceAtanh<raiseSeriesLastPower> (sigma, atanh2);
            _mm256_storeu_pd (out + j, _mm256_mul_pd (_mm256_mul_pd (perNeper, _mm256_loadu_pd (weight + j)), atanh2));
        }
        peakingRaiseDbBody (e + j, s + j, c, scale, weight + j, out + j, n - j);
    }

    // Row a against four rows b at once, four points per step: sixteen partial sums in
    // registers, reduced at the end.
    ORUKAN_AVX2_TARGET
    void normalEquationsAvx2 (const double* J, const double* v, int unknowns, int points, double* gram, double* rhs) noexcept
    {
        // The vector loops cover the largest multiple of four points; for 103 points, whole = 100
        // and finish adds the last three products one by one.
        const int whole = points & ~3;
        const auto finish = [whole, points] (const double* partial, const double* p, const double* q) noexcept {
            // The four lanes are reduced in this fixed order, so the sums differ from
            // normalEquationsScalar's sequential order and can differ from it in the last bits.
            double sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
            for (int j = whole; j < points; ++j)
                sum += p[j] * q[j];
            return sum;
        };
        double partial[4][4];

        for (int a = 0; a < unknowns; ++a)
        {
            const double* const ra = J + a * points;
            int b = a;
            for (; b + 4 <= unknowns; b += 4)
            {
                const double* const r0 = J + b * points;
                const double* const r1 = r0 + points;
                const double* const r2 = r1 + points;
                const double* const r3 = r2 + points;
                __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
                for (int j = 0; j < whole; j += 4)
                {
                    const __m256d x = _mm256_loadu_pd (ra + j);
                    s0 = _mm256_fmadd_pd (x, _mm256_loadu_pd (r0 + j), s0);
                    s1 = _mm256_fmadd_pd (x, _mm256_loadu_pd (r1 + j), s1);
                    s2 = _mm256_fmadd_pd (x, _mm256_loadu_pd (r2 + j), s2);
                    s3 = _mm256_fmadd_pd (x, _mm256_loadu_pd (r3 + j), s3);
                }
                _mm256_storeu_pd (partial[0], s0);
                _mm256_storeu_pd (partial[1], s1);
                _mm256_storeu_pd (partial[2], s2);
                _mm256_storeu_pd (partial[3], s3);
                const double sums[4] { finish (partial[0], ra, r0), finish (partial[1], ra, r1),
                                       finish (partial[2], ra, r2), finish (partial[3], ra, r3) };
                // Mirrored as in the scalar version, so gram is complete and symmetric.
                for (int q = 0; q < 4; ++q)
                    gram[a * unknowns + b + q] = gram[(b + q) * unknowns + a] = sums[q];
            }
            for (; b < unknowns; ++b)
            {
                const double* const rb = J + b * points;
                __m256d s = _mm256_setzero_pd();
                for (int j = 0; j < whole; j += 4)
                    s = _mm256_fmadd_pd (_mm256_loadu_pd (ra + j), _mm256_loadu_pd (rb + j), s);
                _mm256_storeu_pd (partial[0], s);
                gram[a * unknowns + b] = gram[b * unknowns + a] = finish (partial[0], ra, rb);
            }

            __m256d s = _mm256_setzero_pd();
            for (int j = 0; j < whole; j += 4)
                s = _mm256_fmadd_pd (_mm256_loadu_pd (ra + j), _mm256_loadu_pd (v + j), s);
            _mm256_storeu_pd (partial[0], s);
            rhs[a] = finish (partial[0], ra, v);
        }
    }
#endif

#if ORUKAN_X86
    // One section for both channels: lanes 0 and 1 are left and right (2 and 3 unused).
    struct StereoSection
    {
        // Coefficients and state for both channels; lanes 2 and 3 hold zero coefficients, so zero
        // inputs there stay zero.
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
            // s1 is updated before s2 because it needs the old s2; swapping the two lines would
            // change the filter.
            s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
            s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
            return y;
        }

        void store (Biquad& l, Biquad& r) const noexcept
        {
            // _mm_store_ps requires 16-byte alignment. Only the state goes back to the Biquads,
            // since the coefficients are not changed here.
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
        // The 64-bit pair lands in lanes 0 and 1 and the upper lanes are zeroed.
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
        // The Biquads' state is copied into registers here and written back only once the block
        // ends.
        StereoSection sections[static_cast<size_t> (groupSize)];
        for (int g = 0; g < groupSize; ++g)
            sections[g] = StereoSection (left[g], right[g]);

        // n + groupSize - 1 steps fill and drain the pipeline. Example n = 16, groupSize 4: 19
        // steps, with only section 0 working at t = 0 (sample 0) and only section 3 at t = 18
        // (sample 15).
        for (int t = 0; t < n + groupSize - 1; ++t)
        {
            for (int g = groupSize - 1; g >= 0; --g)
            {
                const int sample = t - g;
                // This test skips the sections whose sample lies before the start or past the end
                // during fill and drain; each sample is rewritten in place by every section in
                // turn.
                if (sample >= 0 && sample < n)
                    storePair (xy + 2 * sample, sections[g].step (loadPair (xy + 2 * sample)));
            }
        }

        for (int g = 0; g < groupSize; ++g)
            sections[g].store (left[g], right[g]);
    }
#endif
} // namespace

void biquadCascadeStereo (Biquad* left, Biquad* right, int numSections, float* interleaved, int n) noexcept
{
#if ORUKAN_X86
    constexpr int groupSize = 4;
    int k = 0;
    // Example: 25 sections run as six groups of four and then one group of one.
    for (; k + groupSize <= numSections; k += groupSize)
        cascadeGroup<groupSize> (left + k, right + k, interleaved, n);

    // The remainder, at most three, is handled by one smaller group; zero leaves nothing to do.
    switch (numSections - k)
    {
        case 3: cascadeGroup<3> (left + k, right + k, interleaved, n); break;
        case 2: cascadeGroup<2> (left + k, right + k, interleaved, n); break;
        case 1: cascadeGroup<1> (left + k, right + k, interleaved, n); break;
        default: break;
    }
#else
    // Without x86 the sections run one after another over the whole block, each on both channels;
    // since each section still sees its samples in order, this computes the same sequence of steps
    // as the pipelined form.
    for (int k = 0; k < numSections; ++k)
        for (int t = 0; t < n; ++t)
        {
            interleaved[2 * t] = left[k].processSample (interleaved[2 * t]);
            interleaved[2 * t + 1] = right[k].processSample (interleaved[2 * t + 1]);
        }
#endif
}

bool usingAvx2() noexcept
{
    // True only on a CPU with both AVX2 and FMA, and only while the baseline has not been forced.
    return cpuHasAvx2() && ! baselineForced.load (std::memory_order_relaxed);
}

void forceBaseline (bool baselineOnly) noexcept
{
    // Takes effect at the next dispatch; a call already in progress keeps the path it chose.
    baselineForced.store (baselineOnly, std::memory_order_relaxed);
}

void powerRatioDb (const double* ratio, double floorRatio, double* out, int n) noexcept
{
#if ORUKAN_X86
    if (usingAvx2())
        return powerRatioDbAvx2 (ratio, floorRatio, out, n);
#endif
    powerRatioDbBaseline (ratio, floorRatio, out, n);
}

void peakingResponseDb (const double* e, const double* s, double p2, double q2, double floorRatio, double* out, int n) noexcept
{
#if ORUKAN_X86
    if (usingAvx2())
        return peakingResponseDbAvx2 (e, s, p2, q2, floorRatio, out, n);
#endif
    peakingResponseDbBaseline (e, s, p2, q2, floorRatio, out, n);
}

void peakingSumDb (const double* e, const double* s, const double* p2, const double* q2, int numBands, double* out, int n) noexcept
{
#if ORUKAN_X86
    if (usingAvx2())
        return peakingSumDbAvx2 (e, s, p2, q2, numBands, out, n);
#endif
    // The baseline has no wrapper: it calls the body over all points, with n as the band stride.
    peakingSumDbBody (e, s, p2, q2, numBands, n, out, 0, n);
}

void peakingRaiseDb (const double* e, const double* s, const PeakingRaise& c, double scale, const double* weight, double* out, int n) noexcept
{
#if ORUKAN_X86
    if (usingAvx2())
        return peakingRaiseDbAvx2 (e, s, c, scale, weight, out, n);
#endif
    peakingRaiseDbBody (e, s, c, scale, weight, out, n);
}

void normalEquations (const double* J, const double* v, int unknowns, int points, double* gram, double* rhs) noexcept
{
#if ORUKAN_X86
    if (usingAvx2())
        return normalEquationsAvx2 (J, v, unknowns, points, gram, rhs);
#endif
    // Same results up to rounding as the AVX2 path, which sums in a different order.
    normalEquationsScalar (J, v, unknowns, points, gram, rhs);
}

void foldedFirBlock (const float* newest, const float* c, int half, float* out, int numOutputs) noexcept
{
#if ORUKAN_X86
    if (usingAvx2())
        return foldedFirBlockAvx2 (newest, c, half, out, numOutputs);
    // Without AVX2, x86-64 still uses the SSE2 block, so forcing the baseline moves the FIR to
    // SSE2 rather than to plain loops.
    return foldedFirBlockSse2 (newest, c, half, out, numOutputs);
#else
    for (int t = 0; t < numOutputs; ++t)
        out[t] = foldedFirOne (newest + t, c, half);
#endif
}

} // namespace orukan::SimdKernels
