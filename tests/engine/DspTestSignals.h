#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace orukan::test
{

constexpr double pi = 3.14159265358979323846;

/** Gain in dB of a per-sample processor at one frequency, measured on a sine.

    The processor first runs for settleSamples, then the steady-state response is projected onto
    sine and cosine over one second, a whole number of cycles for whole-hertz frequencies, which
    rejects everything but the tone itself.
*/
inline double measureGainDb (const std::function<float (float)>& process,
                             double frequencyHz,
                             double sampleRate,
                             int settleSamples)
{
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    const int measured = static_cast<int> (sampleRate);
    double sumSin = 0.0, sumCos = 0.0;

    for (int n = 0; n < settleSamples + measured; ++n)
    {
        const double phase = w * n;
        const float y = process (static_cast<float> (std::sin (phase)));

        if (n >= settleSamples)
        {
            sumSin += y * std::sin (phase);
            sumCos += y * std::cos (phase);
        }
    }

    const double amplitude = 2.0 / measured * std::hypot (sumSin, sumCos);
    return 20.0 * std::log10 (amplitude);
}

/** The magnitude in dB of an FIR at one frequency, from its taps. */
inline double firResponseDb (const std::vector<float>& taps, double frequencyHz, double sampleRate)
{
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < taps.size(); ++n)
        sum += static_cast<double> (taps[n]) * std::polar (1.0, -w * static_cast<double> (n));
    return 20.0 * std::log10 (std::abs (sum));
}

} // namespace orukan::test
