#include "engine/PluginProcessor.h"
#include "ui/PanelLayout.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

// The editor copies the unchanging parts of its panel from pictures drawn once per size and
// pixel density. Whatever it paints that way, fully or in part, must match what drawing
// everything afresh paints.
namespace orukan
{
namespace
{

    juce::Image renderAt (OrukanAudioProcessorEditor& editor, float pixelScale)
    {
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, pixelScale);
    }

    // Paints only `area` of the editor over `canvas`, as a window repaints an invalidated area:
    // the area is cleared first, so nothing of what was there shows through.
    void repaintArea (OrukanAudioProcessorEditor& editor, juce::Image& canvas, juce::Rectangle<int> area)
    {
        canvas.clear (area);
        juce::Graphics g (canvas);
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, true);
    }

    struct Difference
    {
        int largest = 0;
        int pixelsOverTolerance = 0;
        juce::Point<int> firstOver{-1, -1};
    };

    Difference compare (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        Difference result;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y);
                const auto q = b.getPixelAt (x, y);
                const int d = std::max ({std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                         std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha())});
                result.largest = std::max (result.largest, d);
                if (d > tolerance && result.pixelsOverTolerance++ == 0)
                    result.firstOver = {x, y};
            }
        return result;
    }

    constexpr int tolerance = 2;

    class EditorLayerCache : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            cached = std::make_unique<OrukanAudioProcessorEditor> (processor);
            uncached = std::make_unique<OrukanAudioProcessorEditor> (processor);
            uncached->setLayerCachingEnabled (false);
        }

        void setSize (int width, int height)
        {
            cached->setSize (width, height);
            uncached->setSize (width, height);
        }

        void setParameter (const char* id, float normalised)
        {
            processor.apvts.getParameter (id)->setValueNotifyingHost (normalised);
        }

        void expectSame (const juce::Image& fromCache, const juce::Image& reference)
        {
            ASSERT_EQ (fromCache.getBounds(), reference.getBounds());
            const auto difference = compare (fromCache, reference, tolerance);
            EXPECT_EQ (difference.pixelsOverTolerance, 0)
                << "largest difference " << difference.largest << ", first at " << difference.firstOver.toString();
        }

        OrukanAudioProcessor processor;
        std::unique_ptr<OrukanAudioProcessorEditor> cached;
        std::unique_ptr<OrukanAudioProcessorEditor> uncached;
    };

    // The cached editor goes through the sizes one after the other, so each size follows a
    // resize from another one with its pictures already drawn; the bypass state and the
    // values change in between.
    TEST_F (EditorLayerCache, FullPaintsMatchDrawingAfreshAfterResizesAndBypass)
    {
        struct Case
        {
            int width, height;
            float pixelScale;
        };
        const Case cases[] = {
            {1280, 720, 1.0f},
            {960, 540, 1.0f},
            {1920, 1080, 1.0f},
            {1280, 720, 1.0f},
            // a change of pixel density at an unchanged size, and back
            {960, 540, 2.0f},
            {960, 540, 1.5f},
            {960, 540, 1.0f},
        };

        float value = 0.1f;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " at " + juce::String (c.pixelScale));
            setSize (c.width, c.height);
            for (const bool bypass : {false, true, false})
            {
                SCOPED_TRACE (bypass ? "bypass on" : "bypass off");
                setParameter ("bypass", bypass ? 1.0f : 0.0f);
                setParameter ("distance", value);
                setParameter ("bassLag", 1.0f - value);
                value += 0.13f;
                expectSame (renderAt (*cached, c.pixelScale), renderAt (*uncached, c.pixelScale));
            }
        }
    }

    // What the 30 Hz timer repaints (the readouts after a value changed, the bypass glow after
    // the lamp was switched, the spectrum), painted with the knobs that turned over an earlier
    // picture, gives the picture a full paint gives.
    TEST_F (EditorLayerCache, PartialRepaintsMatchAFullPaint)
    {
        for (const auto& size : {juce::Point<int>{960, 540}, {1280, 720}, {1920, 1080}})
        {
            SCOPED_TRACE (size.toString());
            setSize (size.x, size.y);
            setParameter ("bypass", 0.0f);
            setParameter ("dust", 0.2f);
            auto canvas = renderAt (*cached, 1.0f);

            setParameter ("dust", 0.7f);
            setParameter ("helmet", 0.9f);
            setParameter ("bypass", 1.0f);
            const auto scaled = [&] (const PanelLayout::Area& a)
            { return cached->scaleRect (a.x, a.y, a.width, a.height).toNearestInt(); };
            for (const auto& readout : PanelLayout::readoutAreas)
                repaintArea (*cached, canvas, scaled (readout));
            repaintArea (*cached, canvas, scaled (PanelLayout::bypassGlowArea));
            repaintArea (*cached, canvas, scaled (PanelLayout::childAreas.back()));
            // and the knobs that turned, which repaint themselves
            repaintArea (*cached, canvas, scaled (PanelLayout::childAreas[2]));
            repaintArea (*cached, canvas, scaled (PanelLayout::childAreas[4]));

            expectSame (canvas, renderAt (*uncached, 1.0f));
        }
    }

} // namespace
} // namespace orukan
