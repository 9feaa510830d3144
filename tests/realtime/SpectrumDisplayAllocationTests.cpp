#include "tests/realtime/AllocationCounter.h"

#include "engine/PluginProcessor.h"
#include "ui/SpectrumDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orukan
{
namespace
{

    // The editor's timer feeds the display 30 times a second; every analysis works in the buffers
    // sized at construction. Covers the calls before the first analysis, the first one (which copies
    // the levels), the ring's wraps, calls with no samples and the timer's usual 1024 samples.
    TEST (SpectrumDisplayAllocations, PushingSamplesNeverAllocates)
    {
        OrukanAudioProcessor processor;
        SpectrumDisplay display (processor);

        std::vector<float> samples (5000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * std::sin (0.05f * static_cast<float> (i));

        const int calls[] = {100, 412, 1, 0, 1535, 1024, 0, 5000, 1024, 1024, 7, 1024};

        test::ScopedAllocationCounter counter;
        for (const int n : calls)
            display.pushSamples (samples.data(), n);

        EXPECT_EQ (counter.getCount(), 0);
    }

    // Every repaint rebuilds the curve: the bins each point reads are worked out when the width or
    // the sample rate changes, and the curve is rebuilt in the storage of the one before, so the
    // repaints of the 30 Hz timer allocate nothing for it.
    TEST (SpectrumDisplayAllocations, RebuildingTheCurveNeverAllocatesAtAGivenSizeAndRate)
    {
        OrukanAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        SpectrumDisplay display (processor);

        std::vector<float> samples (1024);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * std::sin (0.37f * static_cast<float> (i));
        display.pushSamples (samples.data(), 1024);

        for (const int width : {714, 357, 476})
        {
            display.setSize (width, width * 90 / 476);
            display.updateCurvePath();

            test::ScopedAllocationCounter counter;
            for (int repaint = 0; repaint < 10; ++repaint)
            {
                display.pushSamples (samples.data(), 1024);
                display.updateCurvePath();
            }
            EXPECT_EQ (counter.getCount(), 0) << "display width " << width;
        }
    }

} // namespace
} // namespace orukan
