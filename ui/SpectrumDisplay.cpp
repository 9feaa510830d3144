#include "ui/SpectrumDisplay.h"

#include "engine/PluginProcessor.h"
#include "ui/EditorAssets.h"

#include <algorithm>
#include <cmath>

namespace orukan
{
namespace
{
    // Before the first analysis the ring is mostly silence; a window that is at least a quarter
    // full is worth showing.
    constexpr int firstAnalysisAfter = 512;

    constexpr float oldWeight = 0.8f;
    constexpr float newWeight = 0.2f;

    constexpr float topDb = 0.0f;
    constexpr float bottomDb = -40.0f;
    constexpr double lowestHz = 20.0;
    constexpr double decades = 1000.0; // 20 Hz to 20 kHz
    constexpr double logDecades = 6.907755278982137;
    constexpr double fallbackBinWidth = 48000.0 / SpectrumDisplay::fftSize;

    // The plot within the 476 x 90 design: left, width, top and height.
    constexpr float plotLeft = 47.0f;
    constexpr float plotWidth = 411.0f;
    constexpr float plotTop = 10.0f;
    constexpr float plotHeight = 56.0f;

    constexpr juce::uint32 screenColour = 0xff0c0c0a;
    constexpr juce::uint32 gridColour = 0xff3a1a0a;
    constexpr juce::uint32 glowColour = 0xffff821e;
    constexpr juce::uint32 lineColour = 0xffffaa50;
    constexpr juce::uint32 levelLabelColour = 0xffbdb6ac;
    constexpr juce::uint32 frequencyLabelColour = 0xffc9c6bf;

    // Position of a frequency along the axis, 0 at 20 Hz and 1 at 20 kHz.
    double axisPosition (double hz)
    {
        return std::clamp (std::log (std::max (hz, lowestHz) / lowestHz) / logDecades, 0.0, 1.0);
    }

    // Where a frequency lies between a plot's left and right ends, in pixels: the grid lines and the
    // frequency labels stand where the curve draws their frequencies.
    float axisX (float left, float right, double hz)
    {
        return static_cast<float> (left + (right - left) * axisPosition (hz));
    }

    struct Label
    {
        const char* text;
        juce::uint32 colour;
        float x, y, width, height;
        juce::Justification justification;
    };

    // The level labels, right-aligned beside their lines.
    const Label labels[] = {
        {"0dB", levelLabelColour, 8.0f, 6.0f, 34.0f, 12.0f, juce::Justification::centredRight},
        {"-20dB", levelLabelColour, 8.0f, 31.0f, 34.0f, 12.0f, juce::Justification::centredRight},
        {"-40dB", levelLabelColour, 8.0f, 56.0f, 34.0f, 12.0f, juce::Justification::centredRight},
    };

    // The height of the labels' lettering, and the row of the frequency labels under the plot.
    constexpr float labelFontHeight = 12.0f;
    constexpr float frequencyLabelTop = 73.0f;
    constexpr float frequencyLabelHeight = 14.0f;

    struct FrequencyMark
    {
        const char* text;
        double hz;
    };

    // The frequencies named under the plot: the ends of the axis and the round decades between.
    constexpr FrequencyMark frequencyMarks[SpectrumDisplay::numFrequencyLabels] = {
        {"20Hz", lowestHz},
        {"100Hz", 100.0},
        {"1kHz", 1000.0},
        {"10kHz", 10000.0},
        {"20kHz", lowestHz * decades},
    };
} // namespace

SpectrumDisplay::SpectrumDisplay (OrukanAudioProcessor& processorToShow)
    : processor (processorToShow),
      ring (static_cast<size_t> (fftSize), 0.0f),
      fftBuffer (static_cast<size_t> (fftSize * 2), 0.0f),
      spectrumDb (static_cast<size_t> (numBins), floorDb),
      dbSmoothed (static_cast<size_t> (numBins), floorDb)
{
}

SpectrumDisplay::~SpectrumDisplay() = default;

void SpectrumDisplay::pushSamples (const float* samples, int count) noexcept
{
    if (samples != nullptr)
    {
        // Only the newest fftSize samples stay in the ring: skip the rest, moving the write
        // position as if they had been written, so a long push costs no more than a full ring.
        if (count > fftSize)
        {
            const int skipped = count - fftSize;
            writeIndex = (writeIndex + skipped) & (fftSize - 1);
            ringFull = true;
            samples += skipped;
            count = fftSize;
        }

        for (int i = 0; i < count; ++i)
        {
            // One infinite sample would leave the smoothed levels at infinity for good.
            const auto x = samples[i];
            ring[static_cast<size_t> (writeIndex)] = std::isfinite (x) ? x : 0.0f;

            if (++writeIndex == fftSize)
            {
                writeIndex = 0;
                ringFull = true;
            }
        }
    }

    if (ringFull || writeIndex > firstAnalysisAfter)
        computeSpectra();
}

void SpectrumDisplay::computeSpectra() noexcept
{
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);

    // Symmetric Hann window over the ring in time order, oldest sample first. Before the first wrap
    // the positions not yet written hold silence and come first.
    for (int i = 0; i < fftSize; ++i)
    {
        const auto w = 0.5f - 0.5f * std::cos (static_cast<float> (i) * 6.2831855f / static_cast<float> (fftSize - 1));
        const auto index = static_cast<size_t> ((writeIndex + i) & (fftSize - 1));
        fftBuffer[static_cast<size_t> (i)] = w * ring[index];
    }

    fft.performFrequencyOnlyForwardTransform (fftBuffer.data(), true);

    constexpr float magnitudeScale = 1.0f / static_cast<float> (fftSize);

    for (size_t k = 0; k < static_cast<size_t> (numBins); ++k)
    {
        const auto m = fftBuffer[k] * magnitudeScale;
        // A magnitude that is not a number, or one that overflowed, shows as silence.
        spectrumDb[k] = (m > 0.0f && std::isfinite (m)) ? std::max (20.0f * std::log10 (m), floorDb) : floorDb;
    }

    if (smoothedValid)
    {
        for (size_t k = 0; k < static_cast<size_t> (numBins); ++k)
            dbSmoothed[k] = oldWeight * dbSmoothed[k] + newWeight * spectrumDb[k];
    }
    else
    {
        std::copy (spectrumDb.begin(), spectrumDb.end(), dbSmoothed.begin());
        smoothedValid = true;
    }
}

std::vector<float> SpectrumDisplay::getRecentSamples() const
{
    std::vector<float> samples (static_cast<size_t> (fftSize));
    for (int i = 0; i < fftSize; ++i)
        samples[static_cast<size_t> (i)] = ring[static_cast<size_t> ((writeIndex + i) & (fftSize - 1))];
    return samples;
}

SpectrumDisplay::Plot SpectrumDisplay::getPlot() const noexcept
{
    const auto c = static_cast<float> (getWidth()) / designWidth;
    return {c, plotLeft * c, (plotLeft + plotWidth) * c, plotTop * c, (plotTop + plotHeight) * c};
}

void SpectrumDisplay::updateCurveBins (int points, double binWidth)
{
    if (curveBins.size() == static_cast<size_t> (points + 1) && binWidth == curveBinsBinWidth)
        return;

    curveBinsBinWidth = binWidth;
    curveBins.resize (static_cast<size_t> (points + 1));

    const auto frequencyAt = [points] (double position)
    { return lowestHz * std::pow (decades, position / points); };

    for (int i = 0; i <= points; ++i)
    {
        // Above a few kHz one pixel spans several bins while a tone fills about three, so a point that
        // read a single bin would miss most tones there. Each point takes the bins whose centres lie
        // from halfway to its left neighbour up to halfway to its right neighbour, half-open, so every
        // bin belongs to exactly one point; the end points reach as far beyond the axis's ends, so a
        // tone just above 20 kHz still shows at the right end.
        auto first = static_cast<int> (std::ceil (frequencyAt (i - 0.5) / binWidth));
        auto last = static_cast<int> (std::ceil (frequencyAt (i + 0.5) / binWidth)) - 1;
        first = std::max (first, 1);
        last = std::min (last, numBins - 1);

        if (first > last)
        {
            // No bin in the span: where points crowd closer than the bins, each reads the bin
            // nearest to its own frequency (the same frequency the point is drawn at).
            const auto u = static_cast<float> (i) / static_cast<float> (points);
            const auto hz = lowestHz * std::pow (decades, static_cast<double> (u));
            first = last = std::clamp (static_cast<int> (std::lround (hz / binWidth)), 1, numBins - 1);
        }

        curveBins[static_cast<size_t> (i)] = {first, last};
    }
}

const juce::Path& SpectrumDisplay::updateCurvePath()
{
    const auto plot = getPlot();
    const auto width = plot.right - plot.left;

    const auto rate = processor.getSampleRate();
    const auto binWidth = rate > 0.0 ? rate / fftSize : fallbackBinWidth;
    const auto points = std::max (static_cast<int> (width), 8);
    updateCurveBins (points, binWidth);

    // Both paths keep their storage from one repaint to the next.
    curve.clear();
    curveArea.clear();
    curve.preallocateSpace (3 * (points + 1));
    curveArea.preallocateSpace (3 * (points + 3) + 1);

    for (int i = 0; i <= points; ++i)
    {
        const auto range = curveBins[static_cast<size_t> (i)];
        const auto loudest = *std::max_element (dbSmoothed.begin() + range.first, dbSmoothed.begin() + range.last + 1);
        const auto db = std::clamp (loudest, bottomDb, topDb);

        const auto u = static_cast<float> (i) / static_cast<float> (points);
        const auto x = plot.left + u * width;
        const auto y = plot.top + (plot.bottom - plot.top) * db / bottomDb;

        if (i == 0)
        {
            curve.startNewSubPath (x, y);
            curveArea.startNewSubPath (x, y);
        }
        else
        {
            curve.lineTo (x, y);
            curveArea.lineTo (x, y);
        }
    }

    curveArea.lineTo (plot.right, plot.bottom);
    curveArea.lineTo (plot.left, plot.bottom);
    curveArea.closeSubPath();
    return curve;
}

void SpectrumDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Frame, screen, grid and labels change only with the size, the artwork or the display's pixel
    // density, so they are drawn once into an image at the context's physical resolution and only
    // copied on the repaints of the 30 Hz timer; resampling the frame artwork on every repaint
    // would cost several times the rest of the paint. The curve never overlaps the labels, so
    // drawing it over them changes nothing.
    const auto pixelScale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    const auto pixelWidth = std::max (1, juce::roundToInt (static_cast<float> (getWidth()) * pixelScale));
    const auto pixelHeight = std::max (1, juce::roundToInt (static_cast<float> (getHeight()) * pixelScale));

    if (!background.isValid() || background.getWidth() != pixelWidth || background.getHeight() != pixelHeight || backgroundScale != pixelScale || backgroundAssets != assets)
    {
        background = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true);
        backgroundScale = pixelScale;
        backgroundAssets = assets;

        juce::Graphics cacheGraphics (background);
        cacheGraphics.addTransform (juce::AffineTransform::scale (static_cast<float> (pixelWidth) / static_cast<float> (getWidth()),
                                                                  static_cast<float> (pixelHeight) / static_cast<float> (getHeight())));
        cacheGraphics.setFont (g.getCurrentFont());
        paintBackground (cacheGraphics);
    }

    if (pixelScale == 1.0f)
        g.drawImageAt (background, 0, 0);
    else
        g.drawImage (background, getLocalBounds().toFloat());

    paintCurve (g);
}

void SpectrumDisplay::paintBackground (juce::Graphics& g) const
{
    const auto plot = getPlot();
    const auto c = plot.scale;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto bounds = getLocalBounds().toFloat();

    if (assets != nullptr)
    {
        const auto& frame = assets->images[EditorAssets::spectrum_screen_png];
        if (frame.isValid())
            EditorAssets::drawNineSlice (g, frame, bounds, 48, 40, 48, 40, 0.4f * c);
    }

    g.setColour (juce::Colour (screenColour));
    g.fillRect (getScreen());

    // The grid is not clipped to the screen: the 0 dB line lies on the frame.
    g.setColour (juce::Colour (gridColour));
    const auto gridThickness = std::max (c, 1.0f);

    for (int t = 0; t <= 11; ++t)
    {
        const auto hz = lowestHz * std::pow (decades, t / 11.0);
        const auto x = axisX (plot.left, plot.right, hz);
        g.drawLine (x, plot.top, x, plot.bottom, gridThickness);
    }

    for (const int k : {0, 10, 20, 30})
    {
        const auto y = plot.top + (plot.bottom - plot.top) * static_cast<float> (k) / 40.0f;
        g.drawLine (plot.left, y, plot.right, y, gridThickness);
    }

    if (assets != nullptr)
        g.setFont (assets->mediumFont (labelFontHeight * c));

    for (const auto& label : labels)
    {
        g.setColour (juce::Colour (label.colour));
        g.drawText (label.text, juce::Rectangle<float> (label.x * c, label.y * c, label.width * c, label.height * c),
                    label.justification, false);
    }

    g.setColour (juce::Colour (frequencyLabelColour));

    for (const auto& label : getFrequencyLabels (g.getCurrentFont()))
        g.drawText (label.text, label.box, juce::Justification::centred, false);
}

std::array<SpectrumDisplay::FrequencyLabel, SpectrumDisplay::numFrequencyLabels> SpectrumDisplay::getFrequencyLabels (const juce::Font& font) const
{
    const auto plot = getPlot();
    std::array<FrequencyLabel, numFrequencyLabels> result{};

    for (size_t i = 0; i < result.size(); ++i)
    {
        const auto& mark = frequencyMarks[i];

        // Exactly as wide as the text: drawText leaves out the glyphs that do not fit its box.
        const auto width = stringBounds (font, mark.text).getWidth();

        // Centred on the ends of the axis, "20Hz" and "20kHz" would reach past the ends of the curve
        // and "20kHz" would run over the frame's screw; held within the plot they start and end
        // where their frequencies are drawn.
        const auto centred = axisX (plot.left, plot.right, mark.hz) - width / 2.0f;
        const auto x = std::clamp (centred, plot.left, std::max (plot.left, plot.right - width));

        result[i] = {mark.text, mark.hz, {x, frequencyLabelTop * plot.scale, width, frequencyLabelHeight * plot.scale}};
    }

    return result;
}

void SpectrumDisplay::paintCurve (juce::Graphics& g)
{
    const auto plot = getPlot();
    const auto c = plot.scale;
    updateCurvePath();

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (getScreen().toNearestInt());

    const auto middle = (plot.left + plot.right) / 2.0f;
    const juce::Colour glow (glowColour);
    g.setGradientFill (juce::ColourGradient (glow.withAlpha (0.72f), middle, plot.top,
                                             glow.withAlpha (0.05f), middle, plot.bottom, false));
    g.fillPath (curveArea);

    g.setColour (glow.withAlpha (0.6f));
    g.strokePath (curve, juce::PathStrokeType (std::max (5.0f * c, 3.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colour (lineColour));
    g.strokePath (curve, juce::PathStrokeType (std::max (1.8f * c, 1.2f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Rectangle<float> SpectrumDisplay::getScreen() const noexcept
{
    const auto c = static_cast<float> (getWidth()) / designWidth;
    return getLocalBounds().toFloat().reduced (19.2f * c, 16.0f * c);
}

} // namespace orukan
