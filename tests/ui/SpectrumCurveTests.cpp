#include "ui/SpectrumDisplay.h"

#include "engine/PluginProcessor.h"
#include "tests/ui/SpectrumTestHelpers.h"
#include "ui/EditorAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <vector>

// What the spectrum curve shows of a signal: every tone at its level and frequency, however many
// bins a pixel of the plot spans, and the low end exactly as one bin per point.
namespace orukan
{
namespace
{
    constexpr int fftSize = SpectrumDisplay::fftSize;
    constexpr double twoPi = 6.283185307179586;
    constexpr double logDecades = 6.907755278982137; // ln (1000): 20 Hz to 20 kHz
    constexpr double sampleRates[] = {44100.0, 48000.0, 96000.0};

    using test::curvePoints;
    using test::levelAt;

    // -12 dBFS: a tone centred on a bin shows at about -24 dB.
    const double toneAmplitude = std::pow (10.0, -12.0 / 20.0);

    // Where a frequency lies on the plot of a display of the given width.
    float axisX (double hz, float c)
    {
        return static_cast<float> (47.0 * c + 411.0 * c * std::log (hz / 20.0) / logDecades);
    }

    // Independently of the display: the level of one bin of a Hann-windowed analysis (symmetric, as
    // the display's) of 2048 samples, in double precision with a plain DFT.
    double referenceBinLevel (const std::vector<float>& samples, int bin)
    {
        std::complex<double> sum;
        for (int n = 0; n < fftSize; ++n)
        {
            const auto w = 0.5 - 0.5 * std::cos (twoPi * n / (fftSize - 1));
            sum += w * samples[static_cast<size_t> (n)] * std::polar (1.0, -twoPi * ((static_cast<long> (bin) * n) % fftSize) / fftSize);
        }
        return 20.0 * std::log10 (std::max (std::abs (sum) / fftSize, 1.0e-5));
    }

    // A steady sine as the editor's timer hands it over: a full ring, then three more ticks, so
    // the smoothing blends several analyses of it.
    void playSine (SpectrumDisplay& display, double hz, double sampleRate)
    {
        std::vector<float> samples (static_cast<size_t> (fftSize + 3 * 1024));
        for (size_t n = 0; n < samples.size(); ++n)
            samples[n] = static_cast<float> (toneAmplitude * std::sin (twoPi * hz * static_cast<double> (n) / sampleRate));

        display.pushSamples (samples.data(), fftSize);
        for (int tick = 0; tick < 3; ++tick)
            display.pushSamples (samples.data() + fftSize + tick * 1024, 1024);
    }

    // The highest point of a curve: its level and the middle of the run of points that share it.
    struct Peak
    {
        float level, x;
    };

    Peak highestPoint (const std::vector<juce::Point<float>>& points, float c)
    {
        const auto top = std::min_element (points.begin(), points.end(), [] (auto a, auto b)
                                           { return a.y < b.y; });
        auto end = top;
        while (end + 1 != points.end() && (end + 1)->y == top->y)
            ++end;
        return {levelAt (*top, c), (top->x + end->x) / 2.0f};
    }

    // The curve a display drew when each point read the single bin nearest to its frequency, from
    // the same smoothed levels.
    std::vector<float> nearestBinHeights (const SpectrumDisplay& display, int width, double sampleRate)
    {
        const auto c = static_cast<float> (width) / 476.0f;
        const auto plotWidth = 411.0f * c;
        const auto points = std::max (static_cast<int> (plotWidth), 8);
        const auto binWidth = sampleRate / fftSize;
        std::vector<float> heights;

        for (int i = 0; i <= points; ++i)
        {
            const auto u = static_cast<float> (i) / static_cast<float> (points);
            const auto hz = 20.0 * std::pow (1000.0, static_cast<double> (u));
            const auto bin = std::clamp (static_cast<int> (std::lround (hz / binWidth)), 1, SpectrumDisplay::numBins - 1);
            const auto db = std::clamp (display.getSmoothedLevels()[static_cast<size_t> (bin)], -40.0f, 0.0f);
            heights.push_back (10.0f * c + 56.0f * c * db / -40.0f);
        }
        return heights;
    }

    // Steady sines from 1 kHz to 20 kHz in steps of 0.37 bin, so they fall anywhere between two bins,
    // at three sample rates and the display's widths at the editor's three sizes: the curve's
    // highest point shows the tone's strongest bin within 1.5 dB, within 2 pixels of the tone's
    // frequency on the axis. Points that each read only the bin nearest to their frequency miss
    // most tones above a few kHz, by tens of dB.
    TEST (SpectrumCurve, ShowsEveryToneAtItsLevelAndFrequency)
    {
        const auto displays = test::displayBoundsInTheEditor();
        ASSERT_EQ (displays.size(), 3u);

        for (const auto sampleRate : sampleRates)
        {
            OrukanAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (sampleRate, 512);
            const auto binWidth = sampleRate / fftSize;

            struct Worst
            {
                double levelError = 0.0, hzOfLevelError = 0.0;
                double xError = 0.0, hzOfXError = 0.0;
            };
            std::vector<Worst> worst (displays.size());
            int tones = 0;

            for (auto bins = 1000.0 / binWidth; bins * binWidth <= 20000.0; bins += 0.37, ++tones)
            {
                const auto hz = bins * binWidth;
                SpectrumDisplay display (processor);
                playSine (display, hz, sampleRate);

                const auto window = display.getRecentSamples();
                const auto nearest = static_cast<int> (std::lround (bins));
                auto strongest = -200.0;
                for (int k = nearest - 2; k <= nearest + 2; ++k)
                    strongest = std::max (strongest, referenceBinLevel (window, k));

                for (size_t d = 0; d < displays.size(); ++d)
                {
                    display.setSize (displays[d].getWidth(), displays[d].getHeight());
                    const auto c = static_cast<float> (displays[d].getWidth()) / 476.0f;
                    const auto peak = highestPoint (curvePoints (display.updateCurvePath()), c);

                    const auto levelError = std::abs (peak.level - strongest);
                    const auto xError = std::abs (peak.x - axisX (hz, c));
                    auto& w = worst[d];
                    if (levelError > w.levelError)
                    {
                        w.levelError = levelError;
                        w.hzOfLevelError = hz;
                    }
                    if (xError > w.xError)
                    {
                        w.xError = xError;
                        w.hzOfXError = hz;
                    }
                }
            }

            EXPECT_GT (tones, 1000);
            for (size_t d = 0; d < displays.size(); ++d)
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, display width " + juce::String (displays[d].getWidth()));
                EXPECT_LE (worst[d].levelError, 1.5) << "worst at " << worst[d].hzOfLevelError << " Hz";
                EXPECT_LE (worst[d].xError, 2.0) << "worst at " << worst[d].hzOfXError << " Hz";
            }
        }
    }

    // Where the points crowd closer than the bins, each point's share of the axis holds at most one
    // bin and the curve is the one-bin-per-point curve, exactly, up to the first point whose share
    // holds two. Checked with a signal whose neighbouring bins all differ.
    TEST (SpectrumCurve, BelowTheSharedBinsEachPointReadsTheBinNearestToIt)
    {
        const auto displays = test::displayBoundsInTheEditor();

        const auto noise = test::pinkNoise (fftSize, 0.1, 11);

        for (const auto sampleRate : sampleRates)
        {
            OrukanAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (sampleRate, 512);
            SpectrumDisplay display (processor);
            display.pushSamples (noise.data(), fftSize);
            const auto binWidth = sampleRate / fftSize;

            for (const auto& bounds : displays)
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, display width " + juce::String (bounds.getWidth()));
                display.setSize (bounds.getWidth(), bounds.getHeight());
                const auto points = curvePoints (display.updateCurvePath());
                const auto expected = nearestBinHeights (display, bounds.getWidth(), sampleRate);
                ASSERT_EQ (points.size(), expected.size());

                // A point's share of the axis reaches halfway to each neighbour.
                const auto n = static_cast<double> (points.size() - 1);
                size_t firstShared = points.size();
                for (size_t i = 0; i < points.size() && firstShared == points.size(); ++i)
                {
                    const auto low = 20.0 * std::pow (1000.0, (static_cast<double> (i) - 0.5) / n) / binWidth;
                    const auto high = 20.0 * std::pow (1000.0, (static_cast<double> (i) + 0.5) / n) / binWidth;
                    if (std::ceil (high) - std::ceil (low) >= 2.0)
                        firstShared = i;
                }
                ASSERT_GT (firstShared, points.size() / 4);
                ASSERT_LT (firstShared, points.size());

                for (size_t i = 0; i < firstShared; ++i)
                    ASSERT_EQ (points[i].y, expected[i]) << "point " << i;

                // Above it the shares hold several bins and the curve reads their loudest, which is
                // never below the one bin nearest to the point.
                for (size_t i = firstShared; i < points.size(); ++i)
                    ASSERT_LE (points[i].y, expected[i]) << "point " << i;
            }
        }
    }

    // A second of pink noise at 48 kHz, at -12 dB RMS and 24 dB louder: the curve stays within the
    // plot at every size. For the record it prints how far the top octave rises over the bins
    // nearest to the points, from the levels before they are limited to the plot: each point there
    // shows the loudest of the several bins under it.
    TEST (SpectrumCurve, PinkNoiseStaysWithinThePlot)
    {
        for (const auto rmsDb : {-12.0, 12.0})
        {
            OrukanAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            SpectrumDisplay display (processor);
            const auto noise = test::pinkNoise (48000, std::pow (10.0, rmsDb / 20.0), 7);
            for (size_t done = 0; done + 1024 <= noise.size(); done += 1024)
                display.pushSamples (noise.data() + done, 1024);
            const auto& levels = display.getSmoothedLevels();
            const auto binWidth = 48000.0 / fftSize;

            for (const auto& bounds : test::displayBoundsInTheEditor())
            {
                SCOPED_TRACE (juce::String (rmsDb) + " dB RMS, display width " + juce::String (bounds.getWidth()));
                display.setSize (bounds.getWidth(), bounds.getHeight());
                const auto c = static_cast<float> (bounds.getWidth()) / 476.0f;
                const auto points = curvePoints (display.updateCurvePath());

                for (const auto& p : points)
                {
                    EXPECT_GE (p.x, 47.0f * c - 0.01f);
                    EXPECT_LE (p.x, 458.0f * c + 0.01f);
                    EXPECT_GE (p.y, 10.0f * c - 0.01f);
                    EXPECT_LE (p.y, 66.0f * c + 0.01f);
                }

                if (rmsDb > 0.0)
                    continue;

                double rise = 0.0;
                int count = 0;
                const auto n = static_cast<double> (points.size() - 1);
                for (size_t i = 0; i < points.size(); ++i)
                {
                    const auto hz = 20.0 * std::pow (1000.0, static_cast<double> (i) / n);
                    if (hz < 10000.0)
                        continue;
                    const auto low = 20.0 * std::pow (1000.0, (static_cast<double> (i) - 0.5) / n) / binWidth;
                    const auto high = 20.0 * std::pow (1000.0, (static_cast<double> (i) + 0.5) / n) / binWidth;
                    auto loudest = -200.0f;
                    for (auto k = static_cast<int> (std::ceil (low)); k < high; ++k)
                        loudest = std::max (loudest, levels[static_cast<size_t> (k)]);
                    rise += loudest - levels[static_cast<size_t> (std::lround (hz / binWidth))];
                    ++count;
                }
                std::cout << "pink noise, display width " << bounds.getWidth() << ": the top octave shows "
                          << rise / count << " dB above its nearest bins\n";
            }
        }
    }

    // Tones at 3, 7, 12 and 17 kHz, each at -18 dBFS, at 48 kHz: four peaks of one height, one at each
    // tone, at the editor's three sizes. Saves the pictures, and pink noise's, when ORUKAN_RENDER_DIR
    // names a folder.
    TEST (SpectrumCurve, HighTonesShowAsPeaksOfOneHeight)
    {
        EditorAssets assets;
        OrukanAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);

        constexpr double tones[] = {3000.0, 7000.0, 12000.0, 17000.0};
        SpectrumDisplay display (processor);
        display.assets = &assets;
        std::vector<float> samples (24576);
        for (size_t n = 0; n < samples.size(); ++n)
        {
            double sum = 0.0;
            for (const auto hz : tones)
                sum += 0.125 * std::sin (twoPi * hz * static_cast<double> (n) / 48000.0);
            samples[n] = static_cast<float> (sum);
        }
        for (size_t done = 0; done < samples.size(); done += 1024)
            display.pushSamples (samples.data() + done, 1024);

        SpectrumDisplay pink (processor);
        pink.assets = &assets;
        const auto noise = test::pinkNoise (samples.size(), 0.25, 5);
        for (size_t done = 0; done < noise.size(); done += 1024)
            pink.pushSamples (noise.data() + done, 1024);

        for (const auto& bounds : test::displayBoundsInTheEditor())
        {
            SCOPED_TRACE ("display width " + juce::String (bounds.getWidth()));
            EXPECT_TRUE (test::saveRender (test::render (display, bounds.getWidth(), bounds.getHeight()), "spectrum-high-tones"));
            EXPECT_TRUE (test::saveRender (test::render (pink, bounds.getWidth(), bounds.getHeight()), "spectrum-pink-noise-curve"));

            const auto c = static_cast<float> (bounds.getWidth()) / 476.0f;
            const auto points = curvePoints (display.updateCurvePath());

            for (const auto hz : tones)
            {
                SCOPED_TRACE (juce::String (hz) + " Hz");
                std::vector<juce::Point<float>> near;
                for (const auto& p : points)
                    if (std::abs (p.x - axisX (hz, c)) <= 3.0f * c)
                        near.push_back (p);
                ASSERT_FALSE (near.empty());

                const auto peak = highestPoint (near, c);
                EXPECT_NEAR (peak.level, -30.0f, 1.5f) << "a -18 dBFS tone, between two bins at worst";
                EXPECT_NEAR (peak.x, axisX (hz, c), 2.0f);
            }
        }
    }

} // namespace
} // namespace orukan
