#include "engine/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The whole editor drawn in process with the software renderer, as a window would show it.
// Set ORUKAN_RENDER_DIR to keep the pictures as PNG files for a look by eye.
namespace orukan
{
namespace
{

    juce::Image render (OrukanAudioProcessorEditor& editor, const juce::String& name)
    {
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto directory = juce::SystemStats::getEnvironmentVariable ("ORUKAN_RENDER_DIR", {});
        if (directory.isNotEmpty())
        {
            const auto file = juce::File (directory).getChildFile (name + ".png");
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat().writeImageToStream (image, stream);
        }
        return image;
    }

    float brightness (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getPerceivedBrightness();
    }

    float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += brightness (image, x, y);
        return (float) (sum / (double) (area.getWidth() * area.getHeight()));
    }

    // How much more red than blue an area is, 0 to 1.
    float meanWarmth (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                sum += (c.getFloatRed() - c.getFloatBlue());
            }
        return (float) (sum / (double) (area.getWidth() * area.getHeight()));
    }

    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }

    class EditorRendering : public ::testing::Test
    {
    protected:
        void SetUp() override { editor = std::make_unique<OrukanAudioProcessorEditor> (processor); }
        void setBypass (bool on)
        {
            processor.apvts.getParameter ("bypass")->setValueNotifyingHost (on ? 1.0f : 0.0f);
        }

        // Some noise through the analysis stream, falling towards the highs, so the spectrum
        // shows a curve.
        void feedNoise()
        {
            juce::Random random (7);
            std::vector<float> block (1024);
            float low = 0.0f;
            double phase = 0.0;
            for (int tick = 0; tick < 6; ++tick)
            {
                for (auto& sample : block)
                {
                    low += 0.15f * ((random.nextFloat() * 2.0f - 1.0f) - low);
                    phase += 1.0 / 48000.0;
                    sample = 1.5f * low + 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * phase) + 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 3150.0 * phase);
                }
                processor.pushAnalysisSamples (block.data(), (int) block.size());
                editor->timerCallback();
            }
        }

        OrukanAudioProcessor processor;
        std::unique_ptr<OrukanAudioProcessorEditor> editor;
    };

    TEST_F (EditorRendering, PanelAtTheThreeSizes)
    {
        for (const auto& size : {juce::Point<int>{960, 540}, {1280, 720}, {1920, 1080}})
        {
            const float scale = (float) size.x / 1280.0f;
            SCOPED_TRACE (scale);
            editor->setSize (size.x, size.y);
            feedNoise();
            setBypass (false);
            const auto off = render (*editor, "editor_" + juce::String (size.x) + "x" + juce::String (size.y));
            setBypass (true);
            const auto on = render (*editor, "editor_" + juce::String (size.x) + "x" + juce::String (size.y) + "_bypass");
            ASSERT_EQ (off.getWidth(), size.x);

            // The panel covers the whole window: no pixel is left transparent.
            int transparent = 0;
            for (int y = 0; y < off.getHeight(); y += 3)
                for (int x = 0; x < off.getWidth(); x += 3)
                    transparent += off.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
            EXPECT_EQ (transparent, 0);

            // Bypass lights the glow around the lamp and changes nothing outside its area and
            // the bypass lettering.
            const auto halo = (juce::Rectangle<float> (1100, 475, 12, 75) * scale).toNearestInt();
            EXPECT_GT (meanWarmth (on, halo), meanWarmth (off, halo) + 0.05f);
            const auto outside = juce::Rectangle<float> (0, 0, 1060, 720) * scale;
            EXPECT_EQ (differingPixels (on, off, outside.toNearestInt()), 0);
        }
    }

    // Thirteen engraved lines left of the fader, 9 design units apart from y 490 to 598, each a
    // dark line with a light one just below it, at every size.
    TEST_F (EditorRendering, FaderScaleHasThirteenLinePairs)
    {
        for (const int width : {960, 1280, 1920})
        {
            SCOPED_TRACE (width);
            const float scale = (float) width / 1280.0f;
            editor->setSize (width, width * 9 / 16);
            const auto image = render (*editor, "fader_scale_" + juce::String (width));

            // row brightness across the scale's left half, beside the fader
            const int x0 = juce::roundToInt (933.0f * scale), x1 = juce::roundToInt (944.0f * scale);
            std::vector<float> rows;
            for (int y = juce::roundToInt (484.0f * scale); y < juce::roundToInt (612.0f * scale); ++y)
                rows.push_back (meanBrightness (image, {x0, y, x1 - x0, 1}));
            auto sorted = rows;
            std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
            const float median = sorted[sorted.size() / 2];

            int pairs = 0;
            bool previous = false;
            for (size_t i = 0; i + 2 < rows.size(); ++i)
            {
                const bool pair = rows[i] < 0.9f * median && juce::jmax (rows[i + 1], rows[i + 2]) > 1.1f * median;
                pairs += (pair && !previous) ? 1 : 0;
                previous = pair;
            }
            EXPECT_EQ (pairs, 13);
        }
    }

    // The output panel carries a screw in each corner and no other screw crowds them.
    TEST_F (EditorRendering, OutputPanelScrewsSitInItsCorners)
    {
        const auto image = render (*editor, "output_panel_screws");
        // screw heads are neutral grey, the panel around them warm brown
        const auto grey = [&image] (int x, int y)
        {
            const auto c = image.getPixelAt (x, y);
            return std::abs ((int) c.getRed() - (int) c.getBlue()) < 12;
        };
        for (const auto& corner : {juce::Point<int>{898, 471}, {1007, 471}, {898, 632}, {1009, 631}})
            EXPECT_TRUE (grey (corner.x + 4, corner.y + 8)) << corner.toString();
        EXPECT_FALSE (grey (996, 479));
    }

    // A readout shows its knob's value: a new value text changes the readout's pixels, a new value
    // that reads the same does not.
    TEST_F (EditorRendering, ReadoutsShowTheValueText)
    {
        auto& slider = dynamic_cast<juce::Slider&> (*editor->getChildComponent (0)->getChildComponent (0));
        const juce::Rectangle<int> readout{267, 398, 92, 30};
        const auto at4 = render (*editor, "readout_4m");
        slider.setValue (4.04, juce::sendNotificationSync);
        const auto at404 = render (*editor, "readout_4_04m");
        slider.setValue (37.0, juce::sendNotificationSync);
        const auto at37 = render (*editor, "readout_37m");
        EXPECT_EQ (differingPixels (at4, at404, readout), 0);
        EXPECT_GT (differingPixels (at4, at37, readout), 30);

        // the digits glow orange on the dark window
        int orange = 0;
        for (int y = readout.getY(); y < readout.getBottom(); ++y)
            for (int x = readout.getX(); x < readout.getRight(); ++x)
            {
                const auto c = at37.getPixelAt (x, y);
                orange += (c.getRed() > 200 && c.getGreen() > 120 && c.getBlue() < 120) ? 1 : 0;
            }
        EXPECT_GT (orange, 40);
    }

} // namespace
} // namespace orukan
