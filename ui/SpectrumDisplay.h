#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace orukan
{

class EditorAssets;
class OrukanAudioProcessor;

// The small screen at the bottom of the editor: the spectrum of the processed signal as a filled,
// glowing curve over a logarithmic axis from 20 Hz to 20 kHz and 0 to -40 dB.
//
// The editor's timer hands it the samples of the processor's analysis stream; it keeps the last
// 2048, analyses them with a Hann-windowed FFT and smooths the levels from one analysis to the next.
// Everything runs on the message thread; the processor is read only for its sample rate.
class SpectrumDisplay : public juce::Component
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;
    static constexpr float floorDb = -100.0f;
    static constexpr float designWidth = 476.0f;
    static constexpr float designHeight = 90.0f;

    explicit SpectrumDisplay (OrukanAudioProcessor& processorToShow);
    ~SpectrumDisplay() override;

    // Appends the samples to the ring and analyses it once, as soon as more than 512 samples have
    // arrived (before that the window would be mostly empty). Never allocates.
    void pushSamples (const float* samples, int count) noexcept;

    void paint (juce::Graphics& g) override;

    // The level curve that paint draws at the current width: one point per pixel of plot width.
    // Each point stands for the frequencies from halfway to its left neighbour to halfway to its
    // right neighbour on the axis and shows the loudest smoothed bin among them; where that span
    // holds no bin (low frequencies, where several points share one) it shows the bin nearest to
    // its frequency. Rebuilds the curve for the current levels, width and sample rate in the
    // display's own storage and returns it; it stays valid until the next rebuild.
    const juce::Path& updateCurvePath();

    // A frequency label under the plot: its text, the frequency it marks and the box it is drawn
    // in, in pixels, exactly as wide as the text.
    struct FrequencyLabel
    {
        const char* text;
        double hz;
        juce::Rectangle<float> box;
    };

    static constexpr int numFrequencyLabels = 5;

    // The frequency labels at the current width, laid out for the font they are drawn in (with the
    // artwork, the medium face at 12 design units): each centred where the curve draws its
    // frequency, except that none reaches past the ends of the plot, so 20 Hz starts at its left end
    // and 20 kHz ends at its right end.
    std::array<FrequencyLabel, numFrequencyLabels> getFrequencyLabels (const juce::Font& font) const;

    // The smoothed levels in dB that are drawn, bins 0 to 1023 (-100 dB until the first analysis).
    const std::vector<float>& getSmoothedLevels() const noexcept { return dbSmoothed; }

    // The samples the next analysis windows, oldest first (silence where none has arrived yet).
    std::vector<float> getRecentSamples() const;

private:
    // The plot area in pixels for the current width; the height does not enter the scale.
    struct Plot
    {
        float scale, left, right, top, bottom;
    };

    // The bins one curve point reads, first to last.
    struct BinRange
    {
        int first, last;
    };

    Plot getPlot() const noexcept;
    void updateCurveBins (int points, double binWidth);
    juce::Rectangle<float> getScreen() const noexcept;
    void computeSpectra() noexcept;
    void paintBackground (juce::Graphics& g) const;
    void paintCurve (juce::Graphics& g);

    OrukanAudioProcessor& processor;

public:
    // Set by the editor; until then the display draws without its frame and with the default font.
    EditorAssets* assets = nullptr;

private:
    juce::dsp::FFT fft{fftOrder};
    std::vector<float> ring;
    std::vector<float> fftBuffer;
    std::vector<float> spectrumDb;
    std::vector<float> dbSmoothed;
    int writeIndex = 0;
    bool ringFull = false;
    bool smoothedValid = false;

    // The bins of each curve point, worked out again only when the plot width or the sample rate
    // changes, and the curve and its filled area, rebuilt in place on every repaint.
    std::vector<BinRange> curveBins;
    double curveBinsBinWidth = 0.0;
    juce::Path curve;
    juce::Path curveArea;

    // Frame, screen, grid and labels as last drawn, with what they were drawn for.
    juce::Image background;
    float backgroundScale = 0.0f;
    const EditorAssets* backgroundAssets = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumDisplay)
};

} // namespace orukan
