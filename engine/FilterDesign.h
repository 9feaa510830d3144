#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace orukan
{

inline constexpr double pi = 3.14159265358979323846;

/** The five coefficients of one second-order section, normalised so that a0 = 1.

    Designed in double precision; the audio path rounds them to float when it loads a Biquad.
    The default value is the identity section.
*/
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The one home of the filter designs used by the plug-in: the cookbook second-order sections and
    the Kaiser-windowed FIR low-pass.

    Every second-order design takes the quality factor Q and forms alpha = sin(w0) / (2Q). Callers that hold Q
    in single precision pass it widened to double, which keeps 2Q exactly the single-precision
    product; Butterworth sections pass butterworthQ, for which 2Q is exactly sqrt(2).
*/
namespace FilterDesign
{
    /** Q of a second-order Butterworth section, 1/sqrt(2). */
    constexpr double butterworthQ = 0.70710678118654752440;

    /** Magnitudes are floored here before the logarithm, so no response is -infinity (-300 dB). */
    constexpr double magnitudeFloor = 1.0e-15;

    /** Peaking equaliser (cookbook "peakingEQ"): gainDb at frequencyHz, unity far away. */
    BiquadCoefficients peaking (double sampleRate, double frequencyHz, double q, double gainDb) noexcept;

    /** High shelf (cookbook "highShelf", Q form): unity at DC, gainDb at Nyquist. */
    BiquadCoefficients highShelf (double sampleRate, double frequencyHz, double q, double gainDb) noexcept;

    /** Second-order low-pass (cookbook "LPF"). */
    BiquadCoefficients lowPass (double sampleRate, double frequencyHz, double q) noexcept;

    /** Second-order high-pass (cookbook "HPF"). */
    BiquadCoefficients highPass (double sampleRate, double frequencyHz, double q) noexcept;

    /** A linear-phase FIR low-pass by the window method with a Kaiser window, in double precision.

        Kaiser's rules give the window's shape and the length for the stopband attenuation and the
        transition width; the length is made odd, for a centre tap and a whole-sample group delay
        of (length - 1) / 2, and held within minLength .. maxLength (both odd). The taps are
        normalised to their sum, for exactly unity gain at 0 Hz. Allocates. */
    std::vector<double> kaiserLowPass (double sampleRate, double cutoffHz, double transitionWidthHz,
                                       double stopbandAttenuationDb, int minLength, int maxLength);

    /** The modified Bessel function of the first kind, order 0, by its power series: the Kaiser
        window's shape. */
    double besselI0 (double x) noexcept;

    /** |H|^2 of a section at the point z^-1 = z1, z^-2 = z2 of the unit circle, as |N|^2 / |D|^2
        from squared magnitudes, which needs neither a complex division nor a square root. */
    inline double powerResponse (const BiquadCoefficients& c,
                                 std::complex<double> z1,
                                 std::complex<double> z2) noexcept
    {
        const double numRe = c.b0 + c.b1 * z1.real() + c.b2 * z2.real();
        const double numIm = c.b1 * z1.imag() + c.b2 * z2.imag();
        const double denRe = 1.0 + c.a1 * z1.real() + c.a2 * z2.real();
        const double denIm = c.a1 * z1.imag() + c.a2 * z2.imag();
        return (numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm);
    }

    /** Magnitude in dB of a section at the point z^-1 = z1, z^-2 = z2 of the unit circle.

        This is the function both the equaliser's fit and the tests of the running filters use.
        The magnitude is floored at magnitudeFloor.
    */
    inline double magnitudeDb (const BiquadCoefficients& c,
                               std::complex<double> z1,
                               std::complex<double> z2) noexcept
    {
        return 10.0 * std::log10 (std::max (powerResponse (c, z1, z2), magnitudeFloor * magnitudeFloor));
    }

    /** The gain-independent parts of a peaking section's response at angle w = 2 pi f / fs.

        With U = 1 - 2 cos(w0) z^-1 + z^-2 and V = 1 - z^-2 on the unit circle, the peaking design
        has numerator U + alpha A V and denominator U + (alpha / A) V (before the common a0, which
        cancels). U = 2 z^-1 (cos w - cos w0) and V = 2j z^-1 sin w are in quadrature, so
            |H|^2 = (e + (alpha A)^2 s) / (e + (alpha / A)^2 s),
        e = (cos w - cos w0)^2 and s = sin^2 w: a section's response at any gain costs a few
        multiplications and one division, no complex arithmetic. cos w - cos w0 is formed as
        -2 sin((w + w0) / 2) sin((w - w0) / 2), which keeps its relative accuracy near the centre.
    */
    struct PeakingResponseTerms
    {
        double e = 0.0, s = 0.0;
    };

    PeakingResponseTerms peakingResponseTerms (double sampleRate, double centreHz, double frequencyHz) noexcept;

    /** alpha = sin(w0) / (2Q), as every cookbook design here forms it. */
    double bandwidthAlpha (double sampleRate, double frequencyHz, double q) noexcept;

    /** A = 10^(gainDb / 40), the amplitude of the peaking and shelving designs. */
    inline double designAmplitude (double gainDb) noexcept { return std::pow (10.0, gainDb / 40.0); }

    /** e^(-j w) for the frequency's angle w = 2 pi f / fs: the z1 of magnitudeDb. */
    inline std::complex<double> unitDelayAt (double frequencyHz, double sampleRate) noexcept
    {
        return std::polar (1.0, -2.0 * pi * frequencyHz / sampleRate);
    }

    /** Magnitude in dB of a section at one frequency. */
    inline double magnitudeDb (const BiquadCoefficients& c, double frequencyHz, double sampleRate) noexcept
    {
        const auto z1 = unitDelayAt (frequencyHz, sampleRate);
        return magnitudeDb (c, z1, z1 * z1);
    }
} // namespace FilterDesign

} // namespace orukan
