/*
 * Fits one gain in dB per equaliser section so that the sections' summed magnitude responses match
 * an absorption target over the equaliser's frequency grid. The constructor prepares the equaliser
 * at the given sample rate and caches the two delay terms for each grid point. fit() builds the
 * target and weights, then runs a fixed number of damped Gauss-Newton steps through iterate(),
 * which relies on response(), total() and error(). Every working array is a member and is reused,
 * and the reference fit() returns points at gains, which the next call overwrites.
 */
#pragma once

#include "engine/AirAbsorptionEq.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace orukan::test
{

/** The equaliser fit written the straightforward way: the reference the tests hold the gains of
    the optimised AirAbsorptionEq::fit to, and the yardstick the benchmarks time it against.

    Same maths, nothing clever: every section response is a complex division, a hypotenuse and a
    log10 at every grid point; the total, the Jacobian's base and perturbed responses and the trial
    are all evaluated afresh; the normal equations are plain dot products. The target curve, the
    weights, the section designs and the linear solver are the equaliser's own, so only the fit's
    inner loops differ.
*/
class ReferenceFit
{
public:
    static constexpr int numSections = AirAbsorptionEq::numSections;
    static constexpr int gridSize = AirAbsorptionEq::gridSize;

    explicit ReferenceFit (double sampleRate)
    {
        eq.prepare (sampleRate);
        for (int j = 0; j < gridSize; ++j)
        {
            const double w = 2.0 * pi * eq.getGridHz()[static_cast<size_t> (j)] / eq.getSampleRate();
            // z1 is e^(-jω) on the unit circle, so evaluating a biquad's ratio of polynomials at
            // z1 and z2 = z1² gives its frequency response at that grid point.
            z1[static_cast<size_t> (j)] = std::polar (1.0, -w);
            z2[static_cast<size_t> (j)] = z1[static_cast<size_t> (j)] * z1[static_cast<size_t> (j)];
        }
    }

    const std::array<double, numSections>& fit (double distance, double atmosphere)
    {
        // Zeroing first means both early returns give a flat equaliser, and each fit starts from
        // zero gains instead of the previous result.
        gains.fill (0.0);
        // Written as a negated comparison so a NaN distance also takes the flat path.
        if (! (distance > AirAbsorptionEq::minDistanceMetres))
            return gains;

        double largest = 0.0;
        for (int j = 0; j < gridSize; ++j)
        {
            const auto idx = static_cast<size_t> (j);
            target[idx] = AirAbsorptionEq::absorptionTargetDb (eq.getGridHz()[idx], distance, atmosphere);
            weight[idx] = AirAbsorptionEq::targetWeight (target[idx]);
            largest = std::max (largest, std::abs (target[idx]));
        }
        // A target whose largest magnitude is under minTargetDb is left flat instead of being
        // fitted.
        if (largest < AirAbsorptionEq::minTargetDb)
            return gains;

        for (int iteration = 0; iteration < AirAbsorptionEq::numIterations; ++iteration)
            iterate();
        return gains;
    }

private:
    static double upper (int k) { return AirAbsorptionEq::upperBoundDb (k); }

    void response (int band, double gain, std::array<double, gridSize>& out) const
    {
        // Near-zero gains count as a flat section, which skips designing coefficients for them.
        if (std::abs (gain) < AirAbsorptionEq::identityGainDb)
        {
            out.fill (0.0);
            return;
        }
        const auto c = eq.computeCoefficients (band, gain);
        for (size_t j = 0; j < out.size(); ++j)
        {
            const auto h = (c.b0 + c.b1 * z1[j] + c.b2 * z2[j]) / (1.0 + c.a1 * z1[j] + c.a2 * z2[j]);
            // The floor keeps log10 finite where the magnitude is zero.
            out[j] = 20.0 * std::log10 (std::max (std::abs (h), FilterDesign::magnitudeFloor));
        }
    }

    void total (const std::array<double, numSections>& g, std::array<double, gridSize>& out)
    {
        out.fill (0.0);
        for (int k = 0; k < numSections; ++k)
        {
            response (k, g[static_cast<size_t> (k)], scratch);
            for (size_t j = 0; j < out.size(); ++j)
                out[j] += scratch[j];
        }
    }

    double error (const std::array<double, gridSize>& t) const
    {
        double e = 0.0;
        for (size_t j = 0; j < t.size(); ++j)
            e += weight[j] * (t[j] - target[j]) * (t[j] - target[j]);
        return e;
    }

    void iterate()
    {
        total (gains, totalDb);
        const double e = error (totalDb);

        // Scaling by the square root of the weight makes the residual's sum of squares equal
        // error(); the Jacobian rows get the same scaling below.
        for (size_t j = 0; j < residual.size(); ++j)
            residual[j] = (target[j] - totalDb[j]) * std::sqrt (weight[j]);

        for (int k = 0; k < numSections; ++k)
        {
            const auto kk = static_cast<size_t> (k);
            const double g = gains[kk];
            // Forward difference with the probe clamped to the section's bounds. At the upper
            // bound the probe can land on g itself, which gives delta 0 and a zero column, so that
            // row of the normal matrix holds only the damping term and a zero right-hand side.
            const double probed = std::clamp (g + AirAbsorptionEq::derivativeProbeDb, AirAbsorptionEq::minGainDb, upper (k));
            const double delta = probed - g;
            if (std::abs (delta) < 1.0e-12)
            {
                jacobian[kk].fill (0.0);
                continue;
            }
            response (k, g, scratch);
            response (k, probed, plus);
            for (size_t j = 0; j < plus.size(); ++j)
                jacobian[kk][j] = ((plus[j] - scratch[j]) / delta) * std::sqrt (weight[j]);
        }

        double trace = 0.0;
        // JᵀJ is symmetric, so only b ≥ a is summed and mirrored. The trace collects its diagonal
        // for the damping.
        for (size_t a = 0; a < numSections; ++a)
        {
            for (size_t b = a; b < numSections; ++b)
            {
                double sum = 0.0;
                for (size_t j = 0; j < gridSize; ++j)
                    sum += jacobian[a][j] * jacobian[b][j];
                matrix[a * numSections + b] = matrix[b * numSections + a] = sum;
            }
            double rhs = 0.0;
            for (size_t j = 0; j < gridSize; ++j)
                rhs += jacobian[a][j] * residual[j];
            vector[a] = rhs;
            trace += matrix[a * numSections + a];
        }

        // The damping follows the mean diagonal of JᵀJ, and the floor term covers a zero trace.
        const double lambda = AirAbsorptionEq::dampingFraction * (trace / numSections + AirAbsorptionEq::dampingFloor);
        for (size_t a = 0; a < numSections; ++a)
            matrix[a * numSections + a] += lambda;

        // The solution is left in vector and used as the step. If the solve fails, the gains stay
        // as they are for this iteration.
        if (! AirAbsorptionEq::solveLinearSystem (matrix, vector, numSections))
            return;

        std::array<double, numSections> step {}, trial {};
        for (int k = 0; k < numSections; ++k)
        {
            const auto kk = static_cast<size_t> (k);
            // Each step is clamped on its own, then each trial gain is clamped to its section's
            // bounds.
            step[kk] = std::clamp (vector[kk], -AirAbsorptionEq::maxStepDb, AirAbsorptionEq::maxStepDb);
            trial[kk] = std::clamp (gains[kk] + step[kk], AirAbsorptionEq::minGainDb, upper (k));
        }

        total (trial, trialDb);
        // A trial is kept only if it strictly lowers the error. Otherwise a shortened step is
        // taken without checking the error again.
        if (error (trialDb) < e)
        {
            gains = trial;
            return;
        }
        for (int k = 0; k < numSections; ++k)
        {
            const auto kk = static_cast<size_t> (k);
            gains[kk] = std::clamp (gains[kk] + AirAbsorptionEq::shortenedStepFraction * step[kk], AirAbsorptionEq::minGainDb, upper (k));
        }
    }

    AirAbsorptionEq eq;
    std::array<std::complex<double>, gridSize> z1 {}, z2 {};
    std::array<double, gridSize> target {}, weight {}, totalDb {}, trialDb {}, residual {}, scratch {}, plus {};
    std::array<std::array<double, gridSize>, numSections> jacobian {};
    // Row-major numSections × numSections: element (a, b) is at a * numSections + b.
    std::vector<double> matrix = std::vector<double> (numSections * numSections);
    std::vector<double> vector = std::vector<double> (numSections);
    std::array<double, numSections> gains {};
};

} // namespace orukan::test
