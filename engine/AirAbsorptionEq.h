#pragma once

#include "engine/FilterDesign.h"

#include <array>
#include <complex>
#include <vector>

namespace orukan
{

/** Fits a bank of 25 second-order sections to the air-absorption curve of a distance and an
    atmosphere (0 = Earth, 1 = Oruk).

    Sections 0 to 23 are peaking bands (Q = 1) on a logarithmic ladder from 50 Hz; section 24 is a
    high shelf. fit() computes the absorption curve on a grid of 120 frequencies and finds the 25
    gains by a damped Gauss-Newton least-squares search in dB. The equaliser never touches audio:
    the engine reads the gains, ramps them, and asks for the coefficients of each section.

    prepare() allocates every work buffer; fit() and the queries only index them, so fit() can run
    on the audio thread. All the maths is in double; only the coefficients handed out are float.
*/
class AirAbsorptionEq
{
public:
    static constexpr int numPeakBands = 24;
    static constexpr int numSections = 25;
    static constexpr int shelfSection = 24;
    static constexpr int gridSize = 120;
    static constexpr int numIterations = 16;

    static constexpr double minSampleRate = 8000.0;
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr double lowestCentreHz = 50.0;
    static constexpr double highestCentreHz = 14000.0;
    static constexpr double centreTopFractionOfRate = 0.45;
    static constexpr double lowestGridHz = 40.0;
    static constexpr double highestGridHz = 14000.0;
    static constexpr double gridTopFractionOfRate = 0.47;
    static constexpr double shelfHz = 7000.0;
    static constexpr double shelfFractionOfRate = 0.45;
    static constexpr double sectionQ = 1.0;

    static constexpr double minGainDb = -40.0;
    static constexpr double maxPeakGainDb = 12.0;
    static constexpr double maxShelfGainDb = 8.0;

    /** Gains of smaller magnitude design the identity section. */
    static constexpr double identityGainDb = 1.0e-8;

    /** Distances at or below this give a flat equaliser without fitting. */
    static constexpr double minDistanceMetres = 1.0e-8;

    /** Target curves whose largest magnitude is below this give a flat equaliser. */
    static constexpr double minTargetDb = 0.02;

    // Forward-difference probe of the Jacobian, in dB.
    static constexpr double derivativeProbeDb = 0.2;

    // No single iteration moves a gain further than this.
    static constexpr double maxStepDb = 8.0;

    // A step that does not lower the error is still taken, shortened to this fraction of itself.
    static constexpr double shortenedStepFraction = 0.3;

    // Levenberg-style damping, relative to the mean diagonal of the normal matrix.
    static constexpr double dampingFraction = 0.02;
    static constexpr double dampingFloor = 1.0e-6;

    static constexpr double lowestTargetDb = -100.0;
    static constexpr double highestTargetDb = 1.0;

    AirAbsorptionEq() = default;

    /** Sets the rate (raised to 8000 Hz when lower or not a number), builds the band centres, the
        grid and its e^-jw tables, sizes every work buffer and zeroes the gains. Allocates. */
    void prepare (double sampleRate);

    /** Replaces the 25 gains by the fit to the curve of this distance and atmosphere. Each fit
        starts from a flat equaliser, so equal arguments always give equal gains. An unprepared
        equaliser is prepared first (the only case in which this allocates). */
    void fit (double distanceMetres, double atmosphere);

    /** True when every gain lies within +-toleranceDb. */
    bool isFlat (double toleranceDb) const noexcept;

    /** The gain of peaking band 0 to 23; 0 for any other index, the shelf's included. */
    double getBandGainDb (int band) const noexcept;

    /** All 25 fitted gains; index 24 is the shelf. */
    const std::array<double, numSections>& getGainsDb() const noexcept { return gainDb; }

    /** The coefficients of section band designed at gainDb (not the fitted gain), rounded to
        float. An index outside 0 to 24 designs section 0. */
    void getCoefficientsForGain (int band, float gainDb, float& b0, float& b1, float& b2, float& a1, float& a2) const noexcept;

    /** The same at the fitted gain (first rounded to float); an index outside 0 to 24 gives the
        identity section. */
    void getBandCoefficients (int band, float& b0, float& b1, float& b2, float& a1, float& a2) const noexcept;

    /** The summed response in dB of the 25 sections at their fitted gains. */
    double totalResponseAtDb (double frequencyHz) const noexcept;

    /** The double-precision design of section band (0 to 24) at gainDb. */
    BiquadCoefficients computeCoefficients (int band, double gainDb) const noexcept;

    /** One section's magnitude in dB at gainDb over the grid, into out[0 .. gridSize - 1]. */
    void bandResponseDb (int band, double gainDb, std::vector<double>& out) const noexcept;

    /** The same into out[0 .. gridSize - 1]. Peaking sections use their precomputed
        gain-independent terms; the shelf is evaluated from its coefficients. */
    void bandResponseDb (int band, double gainDb, double* out) const noexcept;

    /** One section's magnitude in dB at gainDb at one frequency. */
    double bandResponseAtDb (int band, double gainDb, double frequencyHz) const noexcept;

    /** Solves A x = b for a row-major n x n matrix by Gaussian elimination with partial pivoting.
        On success x replaces b; A is overwritten either way. Fails, returning false, when a pivot's
        magnitude is below 1e-14 (or not a number). */
    static bool solveLinearSystem (std::vector<double>& A, std::vector<double>& b, int n) noexcept;

    /** The absorption of the air over distanceMetres at frequencyHz in dB (negative), blending
        the Earth model into the Oruk model by atmosphere, clamped to -100 .. +1 dB. */
    static double absorptionTargetDb (double frequencyHz, double distanceMetres, double atmosphere) noexcept;

    /** The fitting weight of a grid point with this target: 1 down to -75 dB, then falling to
        0.02 at the -100 dB floor, where the curve no longer says much. */
    static double targetWeight (double targetDb) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

    /** The centre of peaking band 0 to 23. */
    double getCentreHz (int band) const noexcept
    {
        return band >= 0 && band < numPeakBands ? centreHz[static_cast<size_t> (band)] : 0.0;
    }

    /** The corner of the high shelf. */
    double getShelfHz() const noexcept;

    const std::vector<double>& getGridHz() const noexcept { return gridHz; }
    const std::vector<double>& getTargetDb() const noexcept { return targetDb; }
    const std::vector<double>& getWeights() const noexcept { return weight; }

    /** The upper gain bound of a section: +12 dB for the peaking bands, +8 dB for the shelf. */
    static double upperBoundDb (int section) noexcept;

private:
    void peakingSquares (int band, double gain, double& p2, double& q2) const noexcept;
    void sumResponses (const double* gains, std::vector<double>& shelf, std::vector<double>& total) noexcept;
    void peakingJacobianRow (int band, double gain, double probedGain, double* row) const noexcept;
    double weightedError (const std::vector<double>& total) const noexcept;
    void iterate() noexcept;

    double sampleRate = defaultSampleRate;
    std::array<double, numPeakBands> centreHz {};
    std::array<double, numSections> gainDb {};

    std::vector<double> gridHz;
    std::vector<double> targetDb;
    std::vector<double> weight;
    std::vector<std::complex<double>> z1;
    std::vector<std::complex<double>> z2;

    // Per peaking band and grid point, the gain-independent terms of the response (e and s, see
    // FilterDesign::peakingResponseTerms), band after band; and alpha per band.
    std::vector<double> peakingE;
    std::vector<double> peakingS;
    std::array<double, numPeakBands> peakingAlpha {};

    // sqrt (weight) per grid point, taken once per fit.
    std::vector<double> rootWeight;
    std::vector<double> totalDb;
    std::vector<double> trialTotalDb;

    // The totals sum the peaking sections as the logarithm of the product of their ratios, and the
    // Jacobian takes each peaking section's change in closed form, so of the sections' responses
    // only the shelf's is kept: at the current gains, for its Jacobian row, and at the trial's,
    // which an accepted trial hands to the next iteration together with its total.
    std::vector<double> shelfDb;
    std::vector<double> trialShelfDb;
    bool totalDbCurrent = false;
    std::array<double, numPeakBands> sumP2 {}, sumQ2 {};

    std::vector<double> bandPlusDb;
    std::vector<double> normalMatrix;
    std::vector<double> normalVector;
    std::vector<double> step;
    std::vector<double> trialGainDb;
    std::vector<double> jacobian;
    std::vector<double> residual;
    std::vector<double> solveMatrix;
    std::vector<double> solveVector;
};

} // namespace orukan
