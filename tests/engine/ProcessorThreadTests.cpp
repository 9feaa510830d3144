#include "tests/engine/ProcessorTestHelpers.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

namespace orukan
{
namespace
{

    // An audio thread as a host runs it: blocks of full-scale noise, every parameter automated at
    // random before each block (automation arrives on the audio thread). Counts its blocks and any
    // output sample that is not finite or beyond +-1.
    class AudioThread
    {
    public:
        AudioThread (OrukanAudioProcessor& p, bool automate) : processor (p), thread ([this, automate]
                                                                                      { run (automate); }) {}

        ~AudioThread()
        {
            stop.store (true);
            thread.join();
        }

        int64_t blocks() const noexcept { return blocksDone.load(); }
        int64_t badSamples() const noexcept { return bad.load(); }

        // True once the audio thread has finished `count` more blocks than when `since` was taken.
        bool ranSince (int64_t since, int64_t count = 2) const noexcept { return blocks() >= since + count; }

    private:
        void run (bool automate)
        {
            std::mt19937 rng (42);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;

            while (!stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (ch, i, unit (rng) * 2.0f - 1.0f);

                if (automate)
                    for (auto* parameter : processor.getParameters())
                        parameter->setValueNotifyingHost (unit (rng));

                processor.processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (!std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 1.0f)
                            bad.fetch_add (1);

                blocksDone.fetch_add (1);
            }
        }

        OrukanAudioProcessor& processor;
        std::atomic<bool> stop{false};
        std::atomic<int64_t> blocksDone{0};
        std::atomic<int64_t> bad{0};
        std::thread thread;
    };

    // The editor is opened and closed 50 times on the message thread, as a host opens and closes its
    // window, while the audio thread processes with automation. Each time the editor stays open, its
    // timers running, until the audio thread has finished blocks meanwhile, so every round overlaps
    // the audio whatever the scheduling.
    TEST (ProcessorThreads, EditorOpenedAndClosedWhileAudioRunsWithAutomation)
    {
        OrukanAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        AudioThread audio (processor, true);

        for (int round = 0; round < 50; ++round)
        {
            SCOPED_TRACE (round);
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (processor.getActiveEditor(), editor.get());

            const auto since = audio.blocks();
            ASSERT_TRUE (test::pumpMessagesUntil ([&]
                                                  { return audio.ranSince (since); }));

            // Paint it once, as the host's window would, while the audio goes on.
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
            EXPECT_TRUE (image.isValid());

            editor.reset();
            EXPECT_EQ (processor.getActiveEditor(), nullptr);
        }

        EXPECT_EQ (audio.badSamples(), 0);
    }

    // Host threads change parameters and programs and save and restore the state while the audio
    // thread processes and the message thread runs the parameter tree's timer.
    TEST (ProcessorThreads, ParametersProgramsAndStateFromAnotherThreadWhileAudioRuns)
    {
        OrukanAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        AudioThread audio (processor, false);

        std::atomic<int> rounds{0};
        std::atomic<bool> stopHost{false};
        const auto audioAtStart = audio.blocks();

        std::thread host ([&]
                          {
        std::mt19937 rng (7);
        while (! stopHost.load())
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));

            processor.setCurrentProgram (static_cast<int> (rng() % 8));

            juce::MemoryBlock state;
            processor.getStateInformation (state);
            test::restore (processor, state);
            rounds.fetch_add (1);
        } });

        // Enough of both sides that they have certainly run side by side.
        const bool overlapped = test::pumpMessagesUntil ([&]
                                                         { return rounds.load() >= 200 && audio.ranSince (audioAtStart, 50); });
        stopHost.store (true);
        host.join();

        EXPECT_TRUE (overlapped);
        EXPECT_EQ (audio.badSamples(), 0);
        for (const auto value : test::plainValues (processor))
            EXPECT_TRUE (std::isfinite (value));
    }

} // namespace
} // namespace orukan
