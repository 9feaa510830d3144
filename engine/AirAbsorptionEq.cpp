#include "engine/AirAbsorptionEq.h"
#include "engine/FitKernels.h"

#include <algorithm>
#include <cmath>

namespace orukan
{

namespace
{

    constexpr double smallestPivot = 1.0e-14;

    // Below -75 dB the weight of a grid point falls linearly to the floor of the target curve.
    constexpr double fullWeightAboveDb = -75.0;
    constexpr double weightRampDb = 25.0;
    constexpr double smallestWeight = 0.02;

    size_t at (int index) noexcept { return static_cast<size_t> (index); }

    // ln (10) / 40: the peaking amplitude 10^(g / 40) is e^(g ln(10) / 40).
    constexpr double amplitudeExponentPerDb = 2.30258509299404568401799145468 / 40.0;
} // namespace

void AirAbsorptionEq::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > minSampleRate ? newSampleRate : minSampleRate;

    const double centreTop = std::min (centreTopFractionOfRate * sampleRate, highestCentreHz);
    for (int i = 0; i < numPeakBands; ++i)
        centreHz[at (i)] = lowestCentreHz * std::pow (centreTop / lowestCentreHz, i / static_cast<double> (numPeakBands - 1));

    const double gridTop = std::min (gridTopFractionOfRate * sampleRate, highestGridHz);
    gridHz.resize (at (gridSize));
    z1.resize (at (gridSize));
    z2.resize (at (gridSize));

    for (int j = 0; j < gridSize; ++j)
    {
        gridHz[at (j)] = lowestGridHz * std::pow (gridTop / lowestGridHz, j / static_cast<double> (gridSize - 1));

        // The response at the grid is evaluated from these tables, with no trigonometry per point.
        z1[at (j)] = FilterDesign::unitDelayAt (gridHz[at (j)], sampleRate);
        z2[at (j)] = z1[at (j)] * z1[at (j)];
    }

    peakingE.resize (at (numPeakBands * gridSize));
    peakingS.resize (at (numPeakBands * gridSize));
    for (int band = 0; band < numPeakBands; ++band)
    {
        peakingAlpha[at (band)] = FilterDesign::bandwidthAlpha (sampleRate, centreHz[at (band)], sectionQ);
        for (int j = 0; j < gridSize; ++j)
        {
            const auto terms = FilterDesign::peakingResponseTerms (sampleRate, centreHz[at (band)], gridHz[at (j)]);
            peakingE[at (band * gridSize + j)] = terms.e;
            peakingS[at (band * gridSize + j)] = terms.s;
        }
    }

    targetDb.resize (at (gridSize));
    weight.resize (at (gridSize));
    rootWeight.resize (at (gridSize));
    totalDb.resize (at (gridSize));
    trialTotalDb.resize (at (gridSize));
    shelfDb.resize (at (gridSize));
    trialShelfDb.resize (at (gridSize));
    totalDbCurrent = false;
    bandPlusDb.resize (at (gridSize));
    normalMatrix.resize (at (numSections * numSections));
    normalVector.resize (at (numSections));
    step.resize (at (numSections));
    trialGainDb.resize (at (numSections));
    jacobian.resize (at (numSections * gridSize));
    residual.resize (at (gridSize));
    solveMatrix.resize (at (numSections * numSections));
    solveVector.resize (at (numSections));

    gainDb.fill (0.0);
}

double AirAbsorptionEq::getShelfHz() const noexcept
{
    const double limit = shelfFractionOfRate * sampleRate;
    return shelfHz <= limit ? shelfHz : limit;
}

double AirAbsorptionEq::upperBoundDb (int section) noexcept
{
    return section == shelfSection ? maxShelfGainDb : maxPeakGainDb;
}

BiquadCoefficients AirAbsorptionEq::computeCoefficients (int band, double gain) const noexcept
{
    if (std::abs (gain) < identityGainDb)
        return {};

    if (band == shelfSection)
        return FilterDesign::highShelf (sampleRate, getShelfHz(), sectionQ, gain);

    return FilterDesign::peaking (sampleRate, centreHz[at (band)], sectionQ, gain);
}

void AirAbsorptionEq::bandResponseDb (int band, double gain, std::vector<double>& out) const noexcept
{
    if (out.size() >= static_cast<size_t> (gridSize) && peakingE.size() == at (numPeakBands * gridSize))
        bandResponseDb (band, gain, out.data());
}

void AirAbsorptionEq::bandResponseDb (int band, double gain, double* out) const noexcept
{
    if (std::abs (gain) < identityGainDb)
    {
        std::fill (out, out + gridSize, 0.0);
        return;
    }

    constexpr double floorRatio = FilterDesign::magnitudeFloor * FilterDesign::magnitudeFloor;

    if (band == shelfSection)
    {
        // One section in 25: evaluated from its coefficients, the ratio first, then all the
        // logarithms in one pass.
        const auto c = computeCoefficients (band, gain);
        for (int j = 0; j < gridSize; ++j)
            out[j] = FilterDesign::powerResponse (c, z1[at (j)], z2[at (j)]);
        FitKernels::powerRatioDb (out, floorRatio, out, gridSize);
        return;
    }

    double p2 = 0.0, q2 = 0.0;
    peakingSquares (band, gain, p2, q2);
    FitKernels::peakingResponseDb (peakingE.data() + at (band * gridSize), peakingS.data() + at (band * gridSize),
                                   p2, q2, floorRatio, out, gridSize);
}

void AirAbsorptionEq::peakingSquares (int band, double gain, double& p2, double& q2) const noexcept
{
    // 10^(gain / 40) as an exponential, which costs half a power; the fit needs the amplitude
    // only to double precision, not rounded as the audio's coefficient design rounds it. A gain
    // that designs the identity section gives A = 1, so p2 = q2 and the ratio is exactly 1.
    const double amp = std::abs (gain) < identityGainDb ? 1.0 : std::exp (gain * amplitudeExponentPerDb);
    const double alpha = peakingAlpha[at (band)];
    const double p = alpha * amp;
    const double q = alpha / amp;
    p2 = p * p;
    q2 = q * q;
}

void AirAbsorptionEq::peakingJacobianRow (int band, double gain, double probedGain, double* row) const noexcept
{
    // With a = (alpha A)^2 and b = (alpha / A)^2 at the gain, raising it multiplies A^2 by
    // rho = 10^(raise / 20), so a becomes a rho and b becomes b / rho. The ratio of the raised
    // response (e + a rho s) / (e + b s / rho) to (e + a s) / (e + b s) is (1 + sigma) / (1 - sigma),
    //   sigma = (e s m (a + b / rho) + s^2 a b m (rho + 1) / rho) / (2 e^2 + e s (a + b / rho) (1 + rho) + s^2 a b (rho + 1 / rho)),
    // m = rho - 1: every term has the sign of the raise, so the small change is found without the
    // cancellation of subtracting two responses in dB, and with one division and no logarithm.
    const auto designed = [] (double g) { return std::abs (g) < identityGainDb ? 0.0 : g; };
    double a = 0.0, b = 0.0;
    peakingSquares (band, gain, a, b);
    const double m = std::expm1 (2.0 * amplitudeExponentPerDb * (designed (probedGain) - designed (gain)));
    const double rho = 1.0 + m;
    const double ab = a * b;
    const double sum = a + b / rho;

    FitKernels::PeakingRaise raise;
    raise.num1 = m * sum;
    raise.num2 = ab * m * (rho + 1.0) / rho;
    raise.den1 = sum * (1.0 + rho);
    raise.den2 = ab * (rho + 1.0 / rho);

    FitKernels::peakingRaiseDb (peakingE.data() + at (band * gridSize), peakingS.data() + at (band * gridSize), raise,
                                1.0 / (probedGain - gain), rootWeight.data(), row, gridSize);
}

double AirAbsorptionEq::bandResponseAtDb (int band, double gain, double frequencyHz) const noexcept
{
    if (std::abs (gain) < identityGainDb || ! (sampleRate > 0.0))
        return 0.0;

    return FilterDesign::magnitudeDb (computeCoefficients (band, gain), frequencyHz, sampleRate);
}

double AirAbsorptionEq::totalResponseAtDb (double frequencyHz) const noexcept
{
    double total = 0.0;
    for (int k = 0; k < numSections; ++k)
        total += bandResponseAtDb (k, gainDb[at (k)], frequencyHz);
    return total;
}

bool AirAbsorptionEq::isFlat (double toleranceDb) const noexcept
{
    return std::all_of (gainDb.begin(), gainDb.end(), [toleranceDb] (double g) { return std::abs (g) <= toleranceDb; });
}

double AirAbsorptionEq::getBandGainDb (int band) const noexcept
{
    return band >= 0 && band < numPeakBands ? gainDb[at (band)] : 0.0;
}

void AirAbsorptionEq::getCoefficientsForGain (int band, float gain, float& b0, float& b1, float& b2, float& a1, float& a2) const noexcept
{
    if (band < 0 || band >= numSections)
        band = 0;

    const auto c = computeCoefficients (band, static_cast<double> (gain));
    b0 = static_cast<float> (c.b0);
    b1 = static_cast<float> (c.b1);
    b2 = static_cast<float> (c.b2);
    a1 = static_cast<float> (c.a1);
    a2 = static_cast<float> (c.a2);
}

void AirAbsorptionEq::getBandCoefficients (int band, float& b0, float& b1, float& b2, float& a1, float& a2) const noexcept
{
    // Out of range: section 0 at 0 dB, which is the identity.
    const bool inRange = band >= 0 && band < numSections;
    const float gain = inRange ? static_cast<float> (gainDb[at (band)]) : 0.0f;
    getCoefficientsForGain (inRange ? band : 0, gain, b0, b1, b2, a1, a2);
}

double AirAbsorptionEq::absorptionTargetDb (double frequencyHz, double distanceMetres, double atmosphere) noexcept
{
    const double f = std::max (0.0, frequencyHz);
    const double k = f / 1000.0;

    // Attenuation per metre in dB. Earth: an f^1.5 law. Oruk: a quadratic term plus two relaxation
    // steps, one centred on 240 Hz and one on 7 kHz, each rising to a plateau above its corner.
    const double earth = 0.0035 * std::pow (k, 1.5);
    const double t = f / 240.0;
    const double s = f / 7000.0;
    const double oruk = 0.001741 * k * k + 0.7917 * (t * t) / (1.0 + t * t) + 3.4173 * (s * s) / (1.0 + s * s);

    // Written so that an atmosphere that is not a number counts as Earth.
    const double blend = atmosphere > 0.0 ? std::min (atmosphere, 1.0) : 0.0;
    const double db = -distanceMetres * (blend * oruk + (1.0 - blend) * earth);
    return std::clamp (db, lowestTargetDb, highestTargetDb);
}

double AirAbsorptionEq::targetWeight (double target) noexcept
{
    if (target > fullWeightAboveDb)
        return 1.0;

    return std::clamp ((target - lowestTargetDb) / weightRampDb, smallestWeight, 1.0);
}

void AirAbsorptionEq::sumResponses (const double* gains, std::vector<double>& shelf, std::vector<double>& total) noexcept
{
    for (int k = 0; k < numPeakBands; ++k)
        peakingSquares (k, gains[k], sumP2[at (k)], sumQ2[at (k)]);
    FitKernels::peakingSumDb (peakingE.data(), peakingS.data(), sumP2.data(), sumQ2.data(), numPeakBands, total.data(), gridSize);

    bandResponseDb (shelfSection, gains[shelfSection], shelf.data());
    for (int j = 0; j < gridSize; ++j)
        total[at (j)] += shelf[at (j)];
}

double AirAbsorptionEq::weightedError (const std::vector<double>& total) const noexcept
{
    double error = 0.0;
    for (int j = 0; j < gridSize; ++j)
    {
        const double diff = total[at (j)] - targetDb[at (j)];
        error += weight[at (j)] * diff * diff;
    }
    return error;
}

void AirAbsorptionEq::fit (double distanceMetres, double atmosphere)
{
    if (gridHz.empty())
        prepare (sampleRate > 0.0 ? sampleRate : defaultSampleRate);

    // Written so that a distance that is not a number also gives a flat equaliser.
    if (! (distanceMetres > minDistanceMetres))
    {
        gainDb.fill (0.0);
        return;
    }

    double largestTarget = 0.0;
    for (int j = 0; j < gridSize; ++j)
    {
        targetDb[at (j)] = absorptionTargetDb (gridHz[at (j)], distanceMetres, atmosphere);
        weight[at (j)] = targetWeight (targetDb[at (j)]);
        rootWeight[at (j)] = std::sqrt (weight[at (j)]);
        largestTarget = std::max (largestTarget, std::abs (targetDb[at (j)]));
    }

    gainDb.fill (0.0);
    totalDbCurrent = false;

    if (largestTarget < minTargetDb)
        return;

    // A fixed number of iterations, with no convergence test, keeps the cost of a fit constant.
    for (int iteration = 0; iteration < numIterations; ++iteration)
        iterate();
}

void AirAbsorptionEq::iterate() noexcept
{
    if (! totalDbCurrent)
        sumResponses (gainDb.data(), shelfDb, totalDb);
    totalDbCurrent = true;

    const double error = weightedError (totalDb);

    for (int j = 0; j < gridSize; ++j)
        residual[at (j)] = (targetDb[at (j)] - totalDb[at (j)]) * rootWeight[at (j)];

    // Weighted Jacobian by forward differences; a gain at its upper bound cannot be probed upwards
    // and contributes a zero row in this iteration.
    for (int k = 0; k < numSections; ++k)
    {
        const double g = gainDb[at (k)];
        const double probed = std::clamp (g + derivativeProbeDb, minGainDb, upperBoundDb (k));
        const double delta = probed - g;
        double* const row = jacobian.data() + at (k * gridSize);

        if (std::abs (delta) < 1.0e-12)
        {
            std::fill (row, row + gridSize, 0.0);
            continue;
        }

        if (k != shelfSection)
        {
            peakingJacobianRow (k, g, probed, row);
            continue;
        }

        bandResponseDb (k, probed, bandPlusDb.data());

        const double perDb = 1.0 / delta;
        for (int j = 0; j < gridSize; ++j)
            row[j] = ((bandPlusDb[at (j)] - shelfDb[at (j)]) * perDb) * rootWeight[at (j)];
    }

    // Normal equations J J^T dx = J r, symmetric: each pair once, stored in both places.
    FitKernels::normalEquations (jacobian.data(), residual.data(), numSections, gridSize, normalMatrix.data(), normalVector.data());

    double trace = 0.0;
    for (int a = 0; a < numSections; ++a)
        trace += normalMatrix[at (a * numSections + a)];

    // The damping keeps the system positive definite, also when rows are zero.
    const double lambda = dampingFraction * (trace / numSections + dampingFloor);
    for (int a = 0; a < numSections; ++a)
        normalMatrix[at (a * numSections + a)] += lambda;

    std::copy (normalMatrix.begin(), normalMatrix.end(), solveMatrix.begin());
    std::copy (normalVector.begin(), normalVector.end(), solveVector.begin());

    if (! solveLinearSystem (solveMatrix, solveVector, numSections))
        return;

    for (int k = 0; k < numSections; ++k)
    {
        step[at (k)] = std::clamp (solveVector[at (k)], -maxStepDb, maxStepDb);
        trialGainDb[at (k)] = std::clamp (gainDb[at (k)] + step[at (k)], minGainDb, upperBoundDb (k));
    }

    sumResponses (trialGainDb.data(), trialShelfDb, trialTotalDb);
    const double trialError = weightedError (trialTotalDb);

    if (trialError < error)
    {
        std::copy (trialGainDb.begin(), trialGainDb.end(), gainDb.begin());
        std::swap (shelfDb, trialShelfDb);
        std::swap (totalDb, trialTotalDb);
        return;
    }

    totalDbCurrent = false;

    for (int k = 0; k < numSections; ++k)
        gainDb[at (k)] = std::clamp (gainDb[at (k)] + shortenedStepFraction * step[at (k)], minGainDb, upperBoundDb (k));
}

bool AirAbsorptionEq::solveLinearSystem (std::vector<double>& A, std::vector<double>& b, int n) noexcept
{
    if (n <= 0)
        return true;

    const auto el = [&A, n] (int row, int col) -> double& { return A[at (row * n + col)]; };

    for (int k = 0; k < n; ++k)
    {
        // Partial pivoting; only a strictly larger magnitude displaces the candidate, so the first
        // of equal rows wins.
        int pivotRow = k;
        double largest = std::abs (el (k, k));
        for (int r = k + 1; r < n; ++r)
        {
            if (std::abs (el (r, k)) > largest)
            {
                largest = std::abs (el (r, k));
                pivotRow = r;
            }
        }

        // Written so that a pivot that is not a number also fails.
        if (! (largest >= smallestPivot))
            return false;

        if (pivotRow != k)
        {
            for (int c = k; c < n; ++c)
                std::swap (el (k, c), el (pivotRow, c));
            std::swap (b[at (k)], b[at (pivotRow)]);
        }

        for (int r = k + 1; r < n; ++r)
        {
            const double factor = -el (r, k) / el (k, k);
            el (r, k) = 0.0;
            for (int c = k + 1; c < n; ++c)
                el (r, c) += factor * el (k, c);
            b[at (r)] += factor * b[at (k)];
        }
    }

    for (int i = n - 1; i >= 0; --i)
    {
        double known = 0.0;
        for (int c = i + 1; c < n; ++c)
            known += el (i, c) * b[at (c)];
        b[at (i)] = (b[at (i)] - known) / el (i, i);
    }

    return true;
}

} // namespace orukan
