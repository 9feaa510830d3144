#include "ui/SpectrumDisplay.h"

#include "engine/PluginProcessor.h"
#include "tests/ui/SpectrumTestHelpers.h"
#include "ui/EditorAssets.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

// The frequency labels under the spectrum: each must stand where the curve draws its frequency,
// and all five must stay apart and whole at every size of the editor.
namespace orukan
{
namespace
{
    constexpr int fftSize = SpectrumDisplay::fftSize;
    constexpr double twoPi = 6.283185307179586;
    constexpr float designWidth = SpectrumDisplay::designWidth;

    // The labels, in order, with the frequencies they name.
    struct Expected
    {
        const char* text;
        double hz;
    };
    constexpr Expected expectedLabels[SpectrumDisplay::numFrequencyLabels] = {
        {"20Hz", 20.0}, {"100Hz", 100.0}, {"1kHz", 1000.0}, {"10kHz", 10000.0}, {"20kHz", 20000.0}};

    // The labels' font at a display width: the medium face at 12 design units, as the editor
    // draws them.
    juce::Font labelFont (const EditorAssets& assets, int width)
    {
        return assets.mediumFont (12.0f * static_cast<float> (width) / designWidth);
    }

    float textWidth (const juce::Font& font, const char* text) { return stringBounds (font, text).getWidth(); }

    using test::curvePoints;
    using test::displayBoundsInTheEditor;

    // Where the curve draws a frequency at a display width: at a sample rate that puts it exactly on
    // bin 16 a sine there peaks over the points that read that bin, frequencies within 3% of it,
    // about 3.7 design units wide, so that even the smallest display has points on it. The middle
    // of that peak.
    float curveX (double hz, int width, int height)
    {
        constexpr int bin = 16;
        OrukanAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (hz * fftSize / bin, 512);
        SpectrumDisplay display (processor);
        display.setSize (width, height);

        std::vector<float> sine (static_cast<size_t> (fftSize));
        for (int n = 0; n < fftSize; ++n)
            sine[static_cast<size_t> (n)] = static_cast<float> (std::sin (twoPi * bin * n / fftSize));
        display.pushSamples (sine.data(), fftSize);

        const auto points = curvePoints (display.updateCurvePath());
        const auto top = std::min_element (points.begin(), points.end(), [] (auto a, auto b)
                                           { return a.y < b.y; })
                             ->y;
        float sum = 0.0f;
        int count = 0;
        for (const auto& p : points)
            if (p.y == top)
            {
                sum += p.x;
                ++count;
            }
        return sum / static_cast<float> (count);
    }

    // Each label is centred within 2 design units of where the curve draws its frequency, unless
    // that would take it past an end of the plot: then it ends at that end, and the curve draws its
    // frequency there. Every label stays within the plot.
    TEST (SpectrumLabels, StandWhereTheCurveDrawsTheirFrequencies)
    {
        EditorAssets assets;
        OrukanAudioProcessor processor;
        SpectrumDisplay display (processor);

        for (const auto& bounds : displayBoundsInTheEditor())
        {
            const auto width = bounds.getWidth();
            const auto c = static_cast<float> (width) / designWidth;
            SCOPED_TRACE ("display width " + juce::String (width));
            display.setSize (width, bounds.getHeight());

            const auto plotPoints = curvePoints (display.updateCurvePath());
            const auto plotLeft = plotPoints.front().x, plotRight = plotPoints.back().x;
            const auto labels = display.getFrequencyLabels (labelFont (assets, width));

            for (size_t i = 0; i < labels.size(); ++i)
            {
                const auto& label = labels[i];
                SCOPED_TRACE (label.text);
                EXPECT_STREQ (label.text, expectedLabels[i].text);
                EXPECT_EQ (label.hz, expectedLabels[i].hz);

                const auto x = curveX (expectedLabels[i].hz, width, bounds.getHeight());
                const auto half = label.box.getWidth() / 2.0f;

                EXPECT_GE (label.box.getX(), plotLeft - 0.01f);
                EXPECT_LE (label.box.getRight(), plotRight + 0.01f);

                if (x - half < plotLeft)
                {
                    EXPECT_NEAR (label.box.getX(), plotLeft, 0.01f);
                    EXPECT_NEAR (plotLeft, x, 2.0f * c) << "starts where its frequency is drawn";
                }
                else if (x + half > plotRight)
                {
                    EXPECT_NEAR (label.box.getRight(), plotRight, 0.01f);
                    EXPECT_NEAR (plotRight, x, 2.0f * c) << "ends where its frequency is drawn";
                }
                else
                {
                    EXPECT_NEAR (label.box.getCentreX(), x, 2.0f * c);
                }
            }
        }
    }

    // At every size of the editor each label's box holds its whole text (drawText leaves out the
    // glyphs that do not fit) and lies within the display, and the texts themselves stay at least
    // a word space apart, so no two run into each other or read as one. The closest are "10kHz"
    // and "20kHz", an octave apart.
    TEST (SpectrumLabels, StayApartAndWholeAtTheEditorsSizes)
    {
        EditorAssets assets;
        OrukanAudioProcessor processor;
        SpectrumDisplay display (processor);

        for (const auto& bounds : displayBoundsInTheEditor())
        {
            const auto width = bounds.getWidth();
            SCOPED_TRACE ("display width " + juce::String (width));
            display.setSize (width, bounds.getHeight());
            const auto font = labelFont (assets, width);
            const auto labels = display.getFrequencyLabels (font);
            const auto space = textWidth (font, " ");

            std::vector<juce::Rectangle<float>> texts;
            for (const auto& label : labels)
            {
                SCOPED_TRACE (label.text);
                const auto text = textWidth (font, label.text);
                EXPECT_GE (label.box.getWidth(), text);
                EXPECT_TRUE (display.getLocalBounds().toFloat().contains (label.box));
                // drawText centres the text in its box.
                texts.push_back (label.box.withSizeKeepingCentre (text, label.box.getHeight()));
            }

            for (size_t i = 1; i < texts.size(); ++i)
                EXPECT_GE (texts[i].getX() - texts[i - 1].getRight(), space)
                    << labels[i - 1].text << " and " << labels[i].text;
        }
    }

    struct Span
    {
        int left, right; // the first and the last column
        float middle() const { return static_cast<float> (left + right + 1) / 2.0f; }
    };

    bool nearColour (juce::Colour p, juce::Colour c)
    {
        return std::abs (p.getRed() - c.getRed()) < 30 && std::abs (p.getGreen() - c.getGreen()) < 30 && std::abs (p.getBlue() - c.getBlue()) < 30;
    }

    // The columns holding a label's lettering, in the label's colour, within its box.
    Span inkOf (const juce::Image& image, juce::Rectangle<float> box)
    {
        const juce::Colour labelColour (0xffc9c6bf);
        const auto area = box.expanded (2.0f, 0.0f).getSmallestIntegerContainer().getIntersection (image.getBounds());
        Span ink{area.getRight(), area.getX() - 1};
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (nearColour (image.getPixelAt (x, y), labelColour))
                {
                    ink.left = std::min (ink.left, x);
                    ink.right = std::max (ink.right, x);
                }
        return ink;
    }

    // The peaks of the curve as drawn: for each column of the plot within the screen the highest row
    // the glow and the line reach; the runs of columns that rise above -30 dB, each peaking in the
    // middle of its highest columns.
    std::vector<Span> drawnPeaks (const juce::Image& image, float c)
    {
        const auto top = juce::roundToInt (17.0f * c), bottom = juce::roundToInt (73.0f * c);
        const auto threshold = (10.0f + 56.0f * 30.0f / 40.0f) * c;

        std::vector<int> highest;
        const auto first = juce::roundToInt (48.0f * c), last = juce::roundToInt (456.0f * c);
        for (int x = first; x <= last; ++x)
        {
            int y = top;
            while (y < bottom && image.getPixelAt (x, y).getRed() < 128)
                ++y;
            highest.push_back (y);
        }

        std::vector<Span> peaks;
        for (size_t i = 0; i < highest.size();)
        {
            if (static_cast<float> (highest[i]) >= threshold)
            {
                ++i;
                continue;
            }
            auto end = i;
            while (end < highest.size() && static_cast<float> (highest[end]) < threshold)
                ++end;
            const auto peakY = *std::min_element (highest.begin() + static_cast<long> (i), highest.begin() + static_cast<long> (end));
            Span peak{100000, -1};
            for (auto j = i; j < end; ++j)
                if (highest[j] == peakY)
                {
                    peak.left = std::min (peak.left, first + static_cast<int> (j));
                    peak.right = std::max (peak.right, first + static_cast<int> (j));
                }
            peaks.push_back (peak);
            i = end;
        }
        return peaks;
    }

    // Sines at 100 Hz, 1 kHz and 10 kHz drawn at the editor's three sizes, read back from the
    // pixels: each peak of the curve lies under the lettering of its label. The processor is not
    // prepared, so the display reads 48 kHz bins. Saves the pictures when ORUKAN_RENDER_DIR names a
    // folder.
    TEST (SpectrumLabels, SinePeaksLieUnderTheirLabelsAsDrawn)
    {
        EditorAssets assets;
        OrukanAudioProcessor processor;
        SpectrumDisplay display (processor);
        display.assets = &assets;

        std::vector<float> signal (static_cast<size_t> (fftSize));
        for (size_t n = 0; n < signal.size(); ++n)
        {
            const auto t = static_cast<double> (n) / 48000.0;
            signal[n] = static_cast<float> (0.5 * (std::sin (twoPi * 100.0 * t) + std::sin (twoPi * 1000.0 * t) + std::sin (twoPi * 10000.0 * t)));
        }
        display.pushSamples (signal.data(), fftSize);

        for (const auto& bounds : displayBoundsInTheEditor())
        {
            const auto width = bounds.getWidth();
            const auto c = static_cast<float> (width) / designWidth;
            SCOPED_TRACE ("display width " + juce::String (width));

            const auto image = test::render (display, width, bounds.getHeight());
            EXPECT_TRUE (test::saveRender (image, "spectrum-labels"));

            const auto peaks = drawnPeaks (image, c);
            ASSERT_EQ (peaks.size(), 3u);

            const auto labels = display.getFrequencyLabels (labelFont (assets, width));
            for (size_t i = 0; i < peaks.size(); ++i)
            {
                const auto& label = labels[i + 1];
                SCOPED_TRACE (label.text);
                const auto ink = inkOf (image, label.box);
                ASSERT_LT (ink.left, ink.right) << "no lettering in the label's colour";
                EXPECT_GE (peaks[i].middle(), static_cast<float> (ink.left));
                EXPECT_LE (peaks[i].middle(), static_cast<float> (ink.right + 1));
            }
        }
    }

} // namespace
} // namespace orukan
