#pragma once

namespace orukan
{

/** The inner loops of the equaliser fit, in double precision, each with a baseline and an AVX2
    path (see InstructionSet). The AVX2 paths may round differently from the baseline and from
    plain scalar code: the fit needs double-precision accuracy, not particular roundings.
*/
namespace FitKernels
{
    /** out[j] = 10 log10 (max (ratio[j], floorRatio)) for j < n, to double precision. ratio must
        hold positive finite values; the floor keeps out of the reach of zero. */
    void powerRatioDb (const double* ratio, double floorRatio, double* out, int n) noexcept;

    /** The response in dB of a peaking section as a ratio of two quadratics:
        out[j] = 10 log10 ((e[j] + p2 s[j]) / (e[j] + q2 s[j])), floored at floorRatio. */
    void peakingResponseDb (const double* e, const double* s, double p2, double q2, double floorRatio,
                            double* out, int n) noexcept;

    /** The summed response in dB of numBands peaking sections, each a ratio of two quadratics
        (see peakingResponseDb), band k reading e[k n + j] and s[k n + j]:
        out[j] = 10 log10 of the product over k of (e + p2[k] s) / (e + q2[k] s).
        The logarithm of the product is the sum of the sections' logarithms, for one logarithm per
        point instead of one per section and point. Every e + p2 s and e + q2 s must lie within
        1e-40 .. 1e6 and the product within 1e-300 .. 1e300, so that no partial product leaves
        the range of a double; the equaliser's gain bounds keep every factor within 1e-4 .. 16,
        far above the floor of peakingResponseDb, which therefore has no counterpart here. */
    void peakingSumDb (const double* e, const double* s, const double* p2, const double* q2, int numBands,
                       double* out, int n) noexcept;

    /** The coefficients of the change of a peaking section's response when its gain is raised,
        for peakingRaiseDb: the response ratio of the raised section to the section itself is
        (1 + sigma) / (1 - sigma) with
            sigma = (e s num1 + s^2 num2) / (2 e^2 + e s den1 + s^2 den2). */
    struct PeakingRaise
    {
        double num1 = 0.0, num2 = 0.0, den1 = 0.0, den2 = 0.0;
    };

    /** out[j] = scale weight[j] 10 log10 ((1 + sigma) / (1 - sigma)), sigma as in PeakingRaise, to
        double precision for |sigma| <= 0.03, a change of at most 0.26 dB. */
    void peakingRaiseDb (const double* e, const double* s, const PeakingRaise& c, double scale, const double* weight,
                         double* out, int n) noexcept;

    /** Normal equations of a least-squares system whose Jacobian J has one row of `points` values
        per unknown, rows stored one after the other: gram[a * unknowns + b] = sum over j of
        J[a][j] J[b][j] (symmetric, each pair computed once) and rhs[a] = sum over j of J[a][j] v[j]. */
    void normalEquations (const double* J, const double* v, int unknowns, int points, double* gram, double* rhs) noexcept;
} // namespace FitKernels

} // namespace orukan
