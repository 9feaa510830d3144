/*
 * Builds filter coefficients in double precision: the cookbook peaking, high-shelf, low-pass and
 * high-pass sections, each divided through by its own a0, and the Kaiser-windowed FIR low-pass
 * with its Bessel helper, plus the gain-independent terms of a peaking response. The section
 * designs take w0 from angularFrequency and alpha from bandwidthAlpha, so they share one way of
 * forming both.
 */
#include "engine/FilterDesign.h"

namespace orukan::FilterDesign
{

namespace
{
    double angularFrequency (double sampleRate, double frequencyHz) noexcept
    {
        return 2.0 * pi * frequencyHz / sampleRate;
    }
} // namespace

double bandwidthAlpha (double sampleRate, double frequencyHz, double q) noexcept
{
    return std::sin (angularFrequency (sampleRate, frequencyHz)) / (2.0 * q);
}

PeakingResponseTerms peakingResponseTerms (double sampleRate, double centreHz, double frequencyHz) noexcept
{
    const double w = angularFrequency (sampleRate, frequencyHz);
    const double w0 = angularFrequency (sampleRate, centreHz);
    // cos w - cos w0 by the sum-to-product identity: near the centre the two cosines nearly cancel
    // in a plain subtraction, while the product of sines keeps its relative accuracy; w = w0 gives
    // exactly 0.
    const double cosDifference = -2.0 * std::sin (0.5 * (w + w0)) * std::sin (0.5 * (w - w0));
    const double sinW = std::sin (w);
    return { cosDifference * cosDifference, sinW * sinW };
}

BiquadCoefficients peaking (double sampleRate, double frequencyHz, double q, double gainDb) noexcept
{
    const double w0 = angularFrequency (sampleRate, frequencyHz);
    const double amp = designAmplitude (gainDb);
    const double alpha = bandwidthAlpha (sampleRate, frequencyHz, q);
    const double cosW0 = std::cos (w0);

    // Every term is divided by a0 so the stored a0 is 1; a1 equals b1 because both are -2 cos w0
    // over the same a0.
    const double a0 = 1.0 + alpha / amp;
    BiquadCoefficients c;
    c.b0 = (1.0 + alpha * amp) / a0;
    c.b1 = (-2.0 * cosW0) / a0;
    c.b2 = (1.0 - alpha * amp) / a0;
    c.a1 = c.b1;
    c.a2 = (1.0 - alpha / amp) / a0;
    return c;
}

BiquadCoefficients highShelf (double sampleRate, double frequencyHz, double q, double gainDb) noexcept
{
    const double w0 = angularFrequency (sampleRate, frequencyHz);
    const double amp = designAmplitude (gainDb);
    const double alpha = bandwidthAlpha (sampleRate, frequencyHz, q);
    const double cosW0 = std::cos (w0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt (amp) * alpha;

    const double b0 = amp * ((amp + 1.0) + (amp - 1.0) * cosW0 + twoSqrtAAlpha);
    const double b1 = -2.0 * amp * ((amp - 1.0) + (amp + 1.0) * cosW0);
    const double b2 = amp * ((amp + 1.0) + (amp - 1.0) * cosW0 - twoSqrtAAlpha);
    const double a0 = (amp + 1.0) - (amp - 1.0) * cosW0 + twoSqrtAAlpha;
    const double a1 = 2.0 * ((amp - 1.0) - (amp + 1.0) * cosW0);
    const double a2 = (amp + 1.0) - (amp - 1.0) * cosW0 - twoSqrtAAlpha;

    // All five are divided by a0, giving the a0 = 1 normalisation that BiquadCoefficients holds.
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

// The low-pass and the high-pass differ only in the sign of cos(w0) in the numerator:
// b0 = b2 = (1 -+ cos w0) / 2 and b1 = +-(1 -+ cos w0), before the common a0.
namespace
{
    BiquadCoefficients secondOrderPass (double sampleRate, double frequencyHz, double q, double passSign) noexcept
    {
        const double alpha = bandwidthAlpha (sampleRate, frequencyHz, q);
        const double cosW0 = std::cos (angularFrequency (sampleRate, frequencyHz));
        // passSign 1 gives the low-pass numerator 1 - cos w0; -1 gives the high-pass numerator 1 +
        // cos w0, and b1 is negated with it.
        const double numerator = 1.0 - passSign * cosW0;

        const double a0 = 1.0 + alpha;
        BiquadCoefficients c;
        c.b0 = (numerator * 0.5) / a0;
        c.b1 = (passSign * numerator) / a0;
        c.b2 = c.b0;
        c.a1 = (-2.0 * cosW0) / a0;
        c.a2 = (1.0 - alpha) / a0;
        return c;
    }
} // namespace

BiquadCoefficients lowPass (double sampleRate, double frequencyHz, double q) noexcept
{
    return secondOrderPass (sampleRate, frequencyHz, q, 1.0);
}

BiquadCoefficients highPass (double sampleRate, double frequencyHz, double q) noexcept
{
    return secondOrderPass (sampleRate, frequencyHz, q, -1.0);
}

double besselI0 (double x) noexcept
{
    const double halfXSquared = (x / 2.0) * (x / 2.0);
    double sum = 1.0;
    double term = 1.0;

    // Each term is the previous one times (x/2)^2 / k^2, the power series of I0; the sum stops
    // once a term adds less than 1e-12 of it, or after 39 terms.
    for (int k = 1; k <= 39; ++k)
    {
        term = term * halfXSquared / (static_cast<double> (k) * static_cast<double> (k));
        sum = sum + term;

        if (term < 1.0e-12 * sum)
            break;
    }

    return sum;
}

std::vector<double> kaiserLowPass (double sampleRate, double cutoffHz, double transitionWidthHz,
                                   double stopbandAttenuationDb, int minLength, int maxLength)
{
    // Kaiser's design rules for the stopband attenuation: window shape and length. The length is
    // worked out in double and cut before the conversion, so absurd rates cannot overflow it.
    const double beta = 0.1102 * (stopbandAttenuationDb - 8.7);
    const double deltaOmega = 2.0 * pi * transitionWidthHz / sampleRate;
    const double estimate = std::ceil ((stopbandAttenuationDb - 8.0) / (2.285 * deltaOmega) + 1.0);
    // Cut to maxLength while still double: at a very high rate deltaOmega tends to 0 and the
    // estimate could exceed the int range.
    int n = estimate < static_cast<double> (maxLength) ? static_cast<int> (estimate) : maxLength;
    n |= 1; // odd, so the filter has a centre tap and a whole-sample group delay
    // With odd bounds, clamping keeps n odd.
    n = std::clamp (n, minLength, maxLength);
    const int m = (n - 1) / 2;

    const double i0Beta = besselI0 (beta);
    std::vector<double> taps (static_cast<size_t> (n));
    double tapSum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double d = static_cast<double> (i - m);
        // r runs from -1 at the first tap to 1 at the last, so the window is 1 at the centre and 1
        // / I0(beta) at both ends; the max keeps rounding from taking a negative square root.
        const double r = d / static_cast<double> (m);
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
        // At the centre tap d is 0, so the sinc's limit 2 fc / fs replaces the 0/0 quotient.
        const double sinc = i == m ? 2.0 * cutoffHz / sampleRate
                                   : std::sin (2.0 * pi * cutoffHz * d / sampleRate) / (pi * d);
        taps[static_cast<size_t> (i)] = window * sinc;
        tapSum += taps[static_cast<size_t> (i)];
    }

    // Normalising to the tap sum gives exactly unity gain at 0 Hz.
    for (auto& tap : taps)
        tap /= tapSum;
    return taps;
}

} // namespace orukan::FilterDesign
