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

    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

BiquadCoefficients lowPass (double sampleRate, double frequencyHz, double q) noexcept
{
    const double w0 = angularFrequency (sampleRate, frequencyHz);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cosW0 = std::cos (w0);

    const double a0 = 1.0 + alpha;
    BiquadCoefficients c;
    c.b0 = ((1.0 - cosW0) * 0.5) / a0;
    c.b1 = (1.0 - cosW0) / a0;
    c.b2 = c.b0;
    c.a1 = (-2.0 * cosW0) / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}

BiquadCoefficients highPass (double sampleRate, double frequencyHz, double q) noexcept
{
    const double w0 = angularFrequency (sampleRate, frequencyHz);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cosW0 = std::cos (w0);

    const double a0 = 1.0 + alpha;
    BiquadCoefficients c;
    c.b0 = ((1.0 + cosW0) * 0.5) / a0;
    c.b1 = -(1.0 + cosW0) / a0;
    c.b2 = c.b0;
    c.a1 = (-2.0 * cosW0) / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}

} // namespace orukan::FilterDesign
