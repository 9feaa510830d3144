#include "ui/SpectrumDisplay.h"

#include "engine/PluginProcessor.h"
#include "tests/ui/SpectrumTestHelpers.h"
#include "ui/EditorAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace orukan
{
namespace
{

    constexpr int fftSize = SpectrumDisplay::fftSize;
    constexpr double twoPi = 6.283185307179586;

    std::vector<float> binCentredSine (double amplitude, int bin, int count)
    {
        std::vector<float> samples (static_cast<size_t> (count));
        for (int n = 0; n < count; ++n)
            samples[static_cast<size_t> (n)] = static_cast<float> (amplitude * std::sin (twoPi * bin * n / fftSize));
        return samples;
    }

    // A signal whose spectrum changes over time, so a window applied in the wrong order or to the
    // wrong samples gives a different analysis: a rising tone, a swelling one and a little noise.
    std::vector<float> changingSignal (int count)
    {
        std::vector<float> samples (static_cast<size_t> (count));
        uint32_t seed = 12345u;
        for (int n = 0; n < count; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            const auto noise = static_cast<double> (seed >> 8) / 16777216.0 - 0.5;
            const auto t = static_cast<double> (n);
            samples[static_cast<size_t> (n)] = static_cast<float> (0.6 * std::sin (twoPi * (30.0 + t / 60.0) * t / fftSize) + 0.3 * (t / count) * std::sin (twoPi * 211.5 * t / fftSize) + 0.02 * noise);
        }
        return samples;
    }

    // The levels expected from one analysis of the last 2048 samples pushed (silence before them),
    // computed independently in double precision with a plain DFT.
    std::vector<double> referenceLevels (const std::vector<float>& pushed)
    {
        std::vector<double> window (static_cast<size_t> (fftSize), 0.0);
        const auto available = std::min (static_cast<int> (pushed.size()), fftSize);
        for (int i = 0; i < available; ++i)
            window[static_cast<size_t> (fftSize - available + i)] = pushed[pushed.size() - static_cast<size_t> (available) + static_cast<size_t> (i)];

        for (int i = 0; i < fftSize; ++i)
            window[static_cast<size_t> (i)] *= 0.5 - 0.5 * std::cos (twoPi * i / (fftSize - 1));

        std::vector<double> levels (static_cast<size_t> (SpectrumDisplay::numBins));
        for (int k = 0; k < SpectrumDisplay::numBins; ++k)
        {
            std::complex<double> sum;
            for (int n = 0; n < fftSize; ++n)
                sum += window[static_cast<size_t> (n)] * std::polar (1.0, -twoPi * ((static_cast<long> (k) * n) % fftSize) / fftSize);
            const auto m = std::abs (sum) / fftSize;
            levels[static_cast<size_t> (k)] = m > 0.0 ? std::max (20.0 * std::log10 (m), -100.0) : -100.0;
        }
        return levels;
    }

    bool isSilent (const std::vector<float>& levels)
    {
        return std::all_of (levels.begin(), levels.end(), [] (float db)
                            { return db == SpectrumDisplay::floorDb; });
    }

    using test::curvePoints;
    using test::levelAt;
    using test::render;

    struct SpectrumDisplayTest : ::testing::Test
    {
        OrukanAudioProcessor processor;
        SpectrumDisplay display{processor};

        void push (const std::vector<float>& samples, size_t from, size_t count)
        {
            display.pushSamples (samples.data() + from, static_cast<int> (count));
        }

        void push (const std::vector<float>& samples) { push (samples, 0, samples.size()); }
    };

    // Calls of pushSamples of the given sizes, of one continuous signal; the first analysis comes with
    // the call that leaves more than 512 samples in the ring or wraps it, and sees the last 2048
    // samples in time order with silence before them.
    TEST_F (SpectrumDisplayTest, FirstAnalysisComesAfter513SamplesAndReadsTheRingInTimeOrder)
    {
        struct Case
        {
            std::vector<int> calls;
            bool analysed;
        };
        const Case cases[] = {
            {{512}, false},
            {{300, 212, 0, -4}, false},
            {{512, 1}, true},
            {{513}, true},
            {{300, 213}, true},
            {{2048}, true},      // wraps to the start
            {{2748}, true},      // wraps and goes on: the oldest sample sits mid-ring
            {{511, 3000}, true}, // wraps more than once in one call
            {{100, 4196}, true},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::PrintToString (c.calls));
            SpectrumDisplay fresh (processor);
            const auto total = std::accumulate (c.calls.begin(), c.calls.end(), 0, [] (int sum, int n)
                                                { return sum + std::max (n, 0); });
            const auto signal = changingSignal (total);

            size_t from = 0;
            for (const int n : c.calls)
            {
                fresh.pushSamples (signal.data() + from, n);
                from += static_cast<size_t> (std::max (n, 0));
            }

            const auto& levels = fresh.getSmoothedLevels();
            ASSERT_EQ (levels.size(), static_cast<size_t> (SpectrumDisplay::numBins));
            if (!c.analysed)
            {
                EXPECT_TRUE (isSilent (levels));
                continue;
            }

            const auto expected = referenceLevels (signal);
            int mismatches = 0;
            for (size_t k = 0; k < levels.size(); ++k)
            {
                // Float rounding matters only far below the signal's peaks.
                const auto tolerance = expected[k] > -70.0 ? 0.05 : 3.0;
                if (std::abs (levels[k] - expected[k]) > tolerance && ++mismatches <= 5)
                    ADD_FAILURE() << "bin " << k << ": " << levels[k] << " dB, expected " << expected[k];
            }
            EXPECT_EQ (mismatches, 0);
        }
    }

    // Whatever the sizes of the pushes, the ring holds the newest 2048 samples in time order, with
    // silence where none has arrived; a push longer than the ring keeps only its own newest samples
    // and leaves the write position where sample-by-sample writing would have.
    TEST_F (SpectrumDisplayTest, RingHoldsTheNewestSamplesWhateverThePushSizes)
    {
        const std::vector<std::vector<int>> patterns = {
            {100},
            {2048},
            {2049, 1},
            {3000, 700},
            {511, 5000, 1, 2047},
            {1, 1, 1, 4096, 3},
            {20000, 2048, 2049},
        };

        for (const auto& calls : patterns)
        {
            SCOPED_TRACE (::testing::PrintToString (calls));
            SpectrumDisplay fresh (processor);
            const auto total = std::accumulate (calls.begin(), calls.end(), 0);
            const auto signal = changingSignal (total);

            size_t from = 0;
            for (const int n : calls)
            {
                fresh.pushSamples (signal.data() + from, n);
                from += static_cast<size_t> (n);
            }

            std::vector<float> expected (static_cast<size_t> (fftSize), 0.0f);
            const auto available = std::min (total, fftSize);
            std::copy (signal.end() - available, signal.end(), expected.end() - available);
            EXPECT_EQ (fresh.getRecentSamples(), expected);
        }
    }

    TEST_F (SpectrumDisplayTest, FullScaleBinCentredSineShowsAboutMinus12DbAndSilenceTheFloor)
    {
        push (binCentredSine (1.0, 100, fftSize));
        const auto& levels = display.getSmoothedLevels();
        EXPECT_NEAR (levels[100], -12.04f, 0.05f);
        EXPECT_LT (levels[99], -17.0f);
        EXPECT_LT (levels[101], -17.0f);
        EXPECT_LT (levels[300], -80.0f);

        SpectrumDisplay silent (processor);
        const std::vector<float> silence (static_cast<size_t> (fftSize), 0.0f);
        silent.pushSamples (silence.data(), fftSize);
        silent.pushSamples (silence.data(), 0); // analyses again once the ring is full
        EXPECT_TRUE (isSilent (silent.getSmoothedLevels()));
    }

    // A sample that is not finite must not poison the levels: it enters the ring as silence.
    TEST_F (SpectrumDisplayTest, NonFiniteSamplesEnterAsSilence)
    {
        auto samples = binCentredSine (1.0, 100, fftSize);
        samples[700] = std::numeric_limits<float>::infinity();
        samples[900] = std::numeric_limits<float>::quiet_NaN();
        push (samples);

        const auto& levels = display.getSmoothedLevels();
        EXPECT_TRUE (std::all_of (levels.begin(), levels.end(), [] (float db)
                                  { return std::isfinite (db); }));
        EXPECT_NEAR (levels[100], -12.0f, 0.3f);
    }

    // Silence first, then a tone at -20 dB in bin 64 on every analysis: 20% of the new level is blended
    // in each time. The call with no samples analyses the unchanged ring once more.
    TEST_F (SpectrumDisplayTest, SmoothingBlendsOneFifthOfEachAnalysis)
    {
        const std::vector<float> silence (static_cast<size_t> (fftSize), 0.0f);
        push (silence);
        ASSERT_EQ (display.getSmoothedLevels()[64], -100.0f);

        // A bin-centred sine of amplitude A shows at A * 1023.5 / 4096 under the symmetric window.
        const auto tone = binCentredSine (0.1 * 4096.0 / 1023.5, 64, fftSize);
        push (tone);
        EXPECT_NEAR (display.getSmoothedLevels()[64], -84.0f, 0.01f);
        push (tone, 0, 0);
        EXPECT_NEAR (display.getSmoothedLevels()[64], -71.2f, 0.01f);
        push (tone);
        EXPECT_NEAR (display.getSmoothedLevels()[64], -60.96f, 0.01f);

        for (int i = 0; i < 60; ++i)
            push (tone, 0, 0);
        EXPECT_NEAR (display.getSmoothedLevels()[64], -20.0f, 0.02f);
    }

    // Which bin the ends of the curve read, for the processor's sample rate. A full-scale sine centred
    // on the expected bin shows there at about -12 dB, its neighbours about 6 dB lower.
    TEST_F (SpectrumDisplayTest, CurveEndsReadTheBinsOfTheSampleRate)
    {
        struct Case
        {
            double sampleRate;
            bool rightEnd;
            int bin;
        };
        const Case cases[] = {
            {44100.0, false, 1}, // 20 / 21.5 Hz rounds to 1
            {44100.0, true, 929},
            {96000.0, true, 427},
            {192000.0, false, 1},  // rounds to 0, raised to 1
            {32000.0, true, 1023}, // 1280 would lie beyond the bins
            {0.0, true, 853},      // not prepared: 48 kHz bins
            {-44100.0, true, 853},
            {std::nan (""), true, 853},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.sampleRate) + (c.rightEnd ? " Hz, right end" : " Hz, left end"));
            processor.setRateAndBufferSizeDetails (c.sampleRate, 512);
            SpectrumDisplay fresh (processor);
            fresh.setSize (476, 90);
            const auto sine = binCentredSine (1.0, c.bin, fftSize);
            fresh.pushSamples (sine.data(), fftSize);

            const auto points = curvePoints (fresh.updateCurvePath());
            ASSERT_FALSE (points.empty());
            EXPECT_NEAR (levelAt (c.rightEnd ? points.back() : points.front(), 1.0f), -12.04f, 0.1f);
        }
    }

    // One point per pixel of plot width, at least 9, spanning the plot; before any analysis every
    // point lies on the -40 dB line.
    TEST_F (SpectrumDisplayTest, CurveHasOnePointPerPixelOfPlotWidth)
    {
        struct Case
        {
            int width;
            size_t points;
        };
        const Case cases[] = {{476, 412}, {952, 823}, {357, 309}, {11, 10}, {10, 9}, {2, 9}};

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.width);
            display.setSize (c.width, 90);
            const auto scale = static_cast<float> (c.width) / 476.0f;
            const auto points = curvePoints (display.updateCurvePath());

            ASSERT_EQ (points.size(), c.points);
            EXPECT_FLOAT_EQ (points.front().x, 47.0f * scale);
            EXPECT_NEAR (points.back().x, 458.0f * scale, 1e-3f);
            for (const auto& p : points)
                EXPECT_FLOAT_EQ (p.y, 66.0f * scale);
        }
    }

    // Levels above 0 dB and below -40 dB are drawn on the plot's top and bottom lines.
    TEST_F (SpectrumDisplayTest, CurveIsLimitedToThePlot)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        display.setSize (476, 90);
        push (binCentredSine (8.0, 43, fftSize)); // about +6 dB near 1 kHz

        const auto points = curvePoints (display.updateCurvePath());
        const auto top = std::min_element (points.begin(), points.end(), [] (auto a, auto b)
                                           { return a.y < b.y; });
        EXPECT_FLOAT_EQ (top->y, 10.0f);
        for (const auto& p : points)
            EXPECT_LE (p.y, 66.0f);
    }

    juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

    // Drawn at twice the design size (c = 2), where the one-design-unit lines cover whole pixels:
    // the plot spans x 94 to 916 and y 20 (0 dB) to 132 (-40 dB), the screen (38.4, 32, 875.2, 116).
    TEST_F (SpectrumDisplayTest, EmptyDisplayDrawsScreenGridAndAFlatCurve)
    {
        const auto image = render (display, 952, 180);

        const juce::Colour screen (0xff0c0c0a), grid (0xff3a1a0a), line (0xffffaa50);

        EXPECT_EQ (pixel (image, 2, 2).getAlpha(), 0) << "no frame without assets";
        EXPECT_EQ (pixel (image, 60, 60), screen);
        EXPECT_EQ (pixel (image, 300, 110), screen) << "no fill above a flat curve";

        // The sixth of the twelve frequency lines, at 94 + 822 * 5/11 = 467.6, and the -10 dB line at 48.
        EXPECT_EQ (pixel (image, 467, 90), grid);
        EXPECT_EQ (pixel (image, 300, 48), grid);
        EXPECT_EQ (pixel (image, 300, 47), grid);

        // No line at -40 dB: the curve lies there.
        EXPECT_EQ (pixel (image, 300, 131), line);
        EXPECT_EQ (pixel (image, 300, 132), line);

        // The grid is not clipped: the 0 dB line lies above the screen.
        EXPECT_EQ (pixel (image, 300, 20), grid);
    }

    // The fill, the glow and the line stay inside the screen: a level above about -4.3 dB and the last
    // 1.2 design units of the plot's right end are cut off.
    TEST_F (SpectrumDisplayTest, CurveIsClippedToTheScreen)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        push (binCentredSine (8.0, 43, fftSize));
        const auto image = render (display, 952, 180);

        const auto points = curvePoints (display.updateCurvePath());
        const auto peak = std::min_element (points.begin(), points.end(), [] (auto a, auto b)
                                            { return a.y < b.y; });
        const auto x = juce::roundToInt (peak->x);

        for (int y = 22; y < 32; ++y)
            EXPECT_EQ (pixel (image, x, y).getAlpha(), 0) << "above the screen at y " << y;
        EXPECT_GT (pixel (image, x, 33).getRed(), 200) << "the peak shows inside the screen";

        // Without the clip the line's round cap at (916, 132) would reach x 919.
        for (int cx = 914; cx < 920; ++cx)
            for (int y = 126; y < 138; ++y)
            {
                if (!(cx >= 915 && y <= 132)) // the unclipped 20 kHz grid line
                {
                    EXPECT_EQ (pixel (image, cx, y).getAlpha(), 0) << cx << ", " << y;
                }
            }
    }

    // With the artwork the frame surrounds the screen and the labels sit in their places: the level
    // labels right-aligned beside their lines, the frequency labels centred under their frequencies
    // on the axis (94 + 822 * log1000 (f / 20)), except 20 Hz and 20 kHz, which start and end with
    // the plot at 94 and 916.
    TEST_F (SpectrumDisplayTest, FrameAndLabelsWithArtwork)
    {
        EditorAssets assets;
        display.assets = &assets;
        const auto image = render (display, 952, 180);

        EXPECT_EQ (pixel (image, 16, 90).getAlpha(), 255) << "frame at the left";
        EXPECT_NE (pixel (image, 16, 90), juce::Colour (0xff0c0c0a));
        EXPECT_EQ (pixel (image, 100, 150).getAlpha(), 255) << "frame below the screen";

        enum class Anchor
        {
            left,
            centre,
            right
        };
        struct LabelPlace
        {
            const char* text;
            juce::Rectangle<int> box;
            juce::uint32 colour;
            Anchor anchor;
            double x; // where the anchored edge or centre lies
        };
        // Wide enough for the label, short of its neighbours, which at 10 and 20 kHz are about 11
        // pixels apart.
        const auto centredOn = [] (double x)
        { return juce::Rectangle<int> (juce::roundToInt (x) - 28, 146, 56, 28); };
        const LabelPlace places[] = {
            {"0dB", {16, 12, 68, 24}, 0xffbdb6ac, Anchor::right, 84.0},
            {"-20dB", {16, 62, 68, 24}, 0xffbdb6ac, Anchor::right, 84.0},
            {"-40dB", {16, 112, 68, 24}, 0xffbdb6ac, Anchor::right, 84.0},
            {"20Hz", {86, 146, 56, 28}, 0xffc9c6bf, Anchor::left, 94.0},
            {"100Hz", centredOn (285.5), 0xffc9c6bf, Anchor::centre, 285.5},
            {"1kHz", centredOn (559.5), 0xffc9c6bf, Anchor::centre, 559.5},
            {"10kHz", centredOn (833.5), 0xffc9c6bf, Anchor::centre, 833.5},
            {"20kHz", {863, 146, 61, 28}, 0xffc9c6bf, Anchor::right, 916.0},
        };

        for (const auto& place : places)
        {
            SCOPED_TRACE (place.text);
            const juce::Colour colour (place.colour);
            int count = 0, left = 100000, right = -1;
            for (int y = place.box.getY(); y < place.box.getBottom(); ++y)
                for (int x = place.box.getX(); x < place.box.getRight(); ++x)
                {
                    const auto p = pixel (image, x, y);
                    if (std::abs (p.getRed() - colour.getRed()) < 30 && std::abs (p.getGreen() - colour.getGreen()) < 30 && std::abs (p.getBlue() - colour.getBlue()) < 30)
                    {
                        ++count;
                        left = std::min (left, x);
                        right = std::max (right, x);
                    }
                }

            ASSERT_GT (count, 20) << "text in the label's colour";
            // Glyph side bearings differ between font renderers; a few pixels of play.
            switch (place.anchor)
            {
                case Anchor::left:
                    EXPECT_NEAR (left, place.x, 4.0);
                    break;
                case Anchor::centre:
                    EXPECT_NEAR ((left + right + 1) / 2.0, place.x, 3.0);
                    break;
                case Anchor::right:
                    EXPECT_NEAR (right + 1, place.x, 4.0);
                    break;
            }
        }
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // The frame, grid and labels are kept between repaints; a change of size or artwork must show at
    // once, exactly as a display drawn for the first time.
    TEST_F (SpectrumDisplayTest, RepaintAfterAChangeOfSizeOrArtworkDrawsAsAFreshDisplay)
    {
        EditorAssets assets;
        push (binCentredSine (1.0, 20, fftSize));
        render (display, 952, 180);

        const auto freshRender = [this] (EditorAssets* withAssets, int width, int height)
        {
            SpectrumDisplay fresh (processor);
            fresh.assets = withAssets;
            const auto sine = binCentredSine (1.0, 20, fftSize);
            fresh.pushSamples (sine.data(), fftSize);
            return render (fresh, width, height);
        };

        EXPECT_TRUE (samePixels (render (display, 476, 90), freshRender (nullptr, 476, 90)));

        display.assets = &assets;
        EXPECT_TRUE (samePixels (render (display, 476, 90), freshRender (&assets, 476, 90)));
        EXPECT_TRUE (samePixels (render (display, 357, 68), freshRender (&assets, 357, 68)));

        // A repaint with nothing changed draws the same again.
        EXPECT_TRUE (samePixels (render (display, 357, 68), freshRender (&assets, 357, 68)));
    }

    // On a display of twice the pixel density the kept layer is drawn at that density, not enlarged:
    // a one-unit grid line covers whole pixels in its own colour.
    TEST_F (SpectrumDisplayTest, DrawsSharplyOnADenserDisplay)
    {
        display.setSize (476, 90);
        juce::Image image (juce::Image::ARGB, 952, 180, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            display.paint (g);
        }

        EXPECT_EQ (pixel (image, 467, 90), juce::Colour (0xff3a1a0a));
        EXPECT_EQ (pixel (image, 300, 47), juce::Colour (0xff3a1a0a));
        EXPECT_EQ (pixel (image, 300, 48), juce::Colour (0xff3a1a0a));
        EXPECT_EQ (pixel (image, 120, 120), juce::Colour (0xff0c0c0a));
        EXPECT_EQ (pixel (image, 300, 131), juce::Colour (0xffffaa50));
    }

    // A second of pink noise and a 1 kHz sine, as the editor's timer hands them over (1024 samples a
    // tick at 48 kHz). Saves the pictures when ORUKAN_RENDER_DIR names a folder.
    TEST_F (SpectrumDisplayTest, PinkNoiseFallsAndASinePeaksAt1kHz)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        EditorAssets assets;

        const auto feed = [] (SpectrumDisplay& d, auto&& next)
        {
            std::vector<float> tick (1024);
            for (int done = 0; done < 48000; done += 1024)
            {
                const auto n = std::min (1024, 48000 - done);
                for (int i = 0; i < n; ++i)
                    tick[static_cast<size_t> (i)] = next();
                d.pushSamples (tick.data(), n);
            }
        };

        const auto save = [] (SpectrumDisplay& d, const char* name, int width, int height)
        { EXPECT_TRUE (test::saveRender (render (d, width, height), name)); };

        // Pink noise loses 3 dB per octave: from 100-200 Hz to 6.4-12.8 kHz, six octaves, about 18 dB.
        SpectrumDisplay pink (processor);
        pink.assets = &assets;
        // A second of pink noise at -12 dB RMS, a full but not crushed programme level.
        const auto noise = test::pinkNoise (48000, 0.25, 7);
        size_t next = 0;
        feed (pink, [&]
              { return noise[next++]; });

        const auto bandMean = [&pink] (double lowHz, double highHz)
        {
            double sum = 0.0;
            int count = 0;
            for (int k = static_cast<int> (lowHz / 23.4375); k <= static_cast<int> (highHz / 23.4375); ++k, ++count)
                sum += pink.getSmoothedLevels()[static_cast<size_t> (k)];
            return sum / count;
        };
        EXPECT_NEAR (bandMean (100.0, 200.0) - bandMean (6400.0, 12800.0), 18.0, 4.0);

        SpectrumDisplay sine (processor);
        sine.assets = &assets;
        int n = 0;
        feed (sine, [&n]
              { return static_cast<float> (0.5 * std::sin (twoPi * 1000.0 * n++ / 48000.0)); });

        for (const auto& [width, height] : {std::pair{476, 90}, std::pair{952, 180}})
        {
            save (pink, "spectrum-pink-noise", width, height);
            save (sine, "spectrum-sine-1kHz", width, height);

            const auto c = static_cast<float> (width) / 476.0f;
            const auto points = curvePoints (sine.updateCurvePath());
            const auto peak = std::min_element (points.begin(), points.end(), [] (auto a, auto b)
                                                { return a.y < b.y; });
            EXPECT_NEAR (peak->x, (47.0 + 411.0 * std::log (50.0) / std::log (1000.0)) * c, 2.0 * c);
            EXPECT_NEAR (levelAt (*peak, c), -18.0f, 1.5f);
        }
    }

} // namespace
} // namespace orukan
