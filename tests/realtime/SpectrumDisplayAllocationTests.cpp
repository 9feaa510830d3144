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

} // namespace
} // namespace orukan
