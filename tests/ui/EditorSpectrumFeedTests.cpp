#include "engine/PluginProcessor.h"
#include "tests/support/PinkNoiseSource.h"
#include "ui/PluginEditor.h"
#include "ui/SpectrumDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace orukan
{
namespace
{

    constexpr int spectrumChild = 11; // the editor's last child
    constexpr int hostBlock = 512;
    constexpr double tickRate = 30.0;
    constexpr double twoPi = 6.283185307179586;

    // The processor as a host runs it, with its editor open; the test plays audio and runs the
    // editor's timer ticks itself, in turn, so both sides are under its control. It records every
    // sample the processor put into its analysis stream: the mean of the output channels.
    class LiveEditor
    {
    public:
        LiveEditor (double rateToUse, std::function<float (int64_t)> signalToPlay)
            : rate (rateToUse), signal (std::move (signalToPlay))
        {
            processor.setCurrentProgram (7); // the plainest program: the shape of the input survives
            processor.prepareToPlay (rate, hostBlock);
            editor = std::make_unique<OrukanAudioProcessorEditor> (processor);
            editor->stopTimer(); // only the test ticks
            display = dynamic_cast<SpectrumDisplay*> (editor->getChildComponent (spectrumChild));
        }

        void play (int64_t count)
        {
            juce::AudioBuffer<float> buffer (2, hostBlock);
            juce::MidiBuffer midi;

            while (count > 0)
            {
                const int n = (int) std::min<int64_t> (count, hostBlock);
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);

                for (int i = 0; i < n; ++i)
                {
                    const auto x = signal (played + i);
                    block.setSample (0, i, x);
                    block.setSample (1, i, x);
                }

                processor.processBlock (block, midi);

                for (int i = 0; i < n; ++i)
                    pushed.push_back ((block.getSample (0, i) + block.getSample (1, i)) * 0.5f);

                played += n;
                count -= n;
            }
        }

        // The audio of one timer period, then the tick.
        void playTickThenTick()
        {
            ++ticks;
            play (juce::roundToInt (static_cast<double> (ticks) * rate / tickRate)
                  - juce::roundToInt (static_cast<double> (ticks - 1) * rate / tickRate));
            editor->timerCallback();
        }

        std::vector<float> lastPushed (int count) const
        {
            return {pushed.end() - count, pushed.end()};
        }

        const double rate;
        std::function<float (int64_t)> signal;
        OrukanAudioProcessor processor;
        std::unique_ptr<OrukanAudioProcessorEditor> editor;
        SpectrumDisplay* display = nullptr;
        std::vector<float> pushed;
        int64_t played = 0;
        int ticks = 0;
    };

    std::function<float (int64_t)> pinkNoise()
    {
        auto source = std::make_shared<test::PinkNoiseSource> (7u, 0.05);
        return [source] (int64_t) { return source->next(); };
    }

    // Level in dB of one bin of the display's analysis (symmetric Hann window, magnitude / 2048),
    // computed independently in double precision from the samples themselves.
    double referenceLevel (const std::vector<float>& samples, int bin)
    {
        const int size = SpectrumDisplay::fftSize;
        std::complex<double> sum;
        for (int n = 0; n < size; ++n)
        {
            const auto window = 0.5 - 0.5 * std::cos (twoPi * n / (size - 1));
            sum += window * samples[static_cast<size_t> (n)] * std::polar (1.0, -twoPi * ((static_cast<long> (bin) * n) % size) / size);
        }
        return 20.0 * std::log10 (std::abs (sum) / size);
    }

    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0, 384000.0};

} // namespace

// Every tick hands the display all that the processor produced since the last one, so the display
// analyses the newest 2048 samples as one unbroken stretch, whatever the rate.
TEST (EditorSpectrumFeed, DisplayHoldsTheNewestSamplesAtEveryRate)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        LiveEditor live (rate, pinkNoise());
        ASSERT_NE (live.display, nullptr);

        for (int tick = 0; tick < 40; ++tick)
        {
            live.playTickThenTick();

            if (live.pushed.size() >= static_cast<size_t> (SpectrumDisplay::fftSize))
            {
                ASSERT_EQ (live.display->getRecentSamples(), live.lastPushed (SpectrumDisplay::fftSize)) << "tick " << tick;
            }
        }
    }
}

// After the message thread stood still for half a second while audio went on, the display shows
// the newest audio again by the second tick.
TEST (EditorSpectrumFeed, CatchesUpWithinTwoTicksAfterAStall)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        LiveEditor live (rate, pinkNoise());

        for (int tick = 0; tick < 5; ++tick)
            live.playTickThenTick();

        live.play (juce::roundToInt (rate * 0.5));
        live.editor->timerCallback();
        live.playTickThenTick();

        EXPECT_EQ (live.display->getRecentSamples(), live.lastPushed (SpectrumDisplay::fftSize));
    }
}

// A steady sine centred on a bin reads, once the smoothing has settled, the level that an analysis
// of the unbroken output gives. Analysing pieces of different blocks put together read several dB
// low and smeared the tone into its neighbours.
TEST (EditorSpectrumFeed, BinCentredSineReadsItsTrueLevel)
{
    constexpr int bin = 43;

    for (const double rate : {48000.0, 384000.0})
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        LiveEditor live (rate, [] (int64_t n)
                         { return static_cast<float> (0.5 * std::sin (twoPi * bin * static_cast<double> (n) / SpectrumDisplay::fftSize)); });

        for (int tick = 0; tick < 60; ++tick)
            live.playTickThenTick();

        const auto expected = referenceLevel (live.lastPushed (SpectrumDisplay::fftSize), bin);
        EXPECT_GT (expected, -24.0); // the tone is there at about its input level
        EXPECT_NEAR (live.display->getSmoothedLevels()[bin], expected, 0.1);
    }
}

} // namespace orukan
