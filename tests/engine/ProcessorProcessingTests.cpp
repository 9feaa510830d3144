/*
 * Drives OrukanAudioProcessor as a host would: prepare it, feed it buffers through processBlock
 * and processBlockBypassed, and read what comes out. It checks the prepared block size, the
 * reported latency, which layouts are accepted, silence while unprepared, the analysis stream, and
 * that both paths keep the same timing. Many checks load the neutral program, whose output is the
 * input delayed by exactly the latency, so results can be compared bit for bit with the shifted
 * input. Signals are deterministic, either ramps or seeded noise. Every channel after the first
 * carries the signal scaled by -0.5, so a swapped or shared channel shows up.
 */
#include "tests/engine/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace orukan
{
namespace
{
using test::setPlain;

// Every stage neutral, fully wet: the processed output is the input delayed by the latency.
void loadEarthReference (OrukanAudioProcessor& processor)
{
    processor.setCurrentProgram (7);
}

// Stays below the soft ceiling, which starts at 0.95.
std::vector<float> ramp (int count, float start = 0.0009f)
{
    // Values cycle through 997 steps of the start value. With the default 0.0009 the peak is
    // 0.0009 * 997, about 0.897, below the 0.95 ceiling, so bit-exact comparisons are not bent by
    // it.
    std::vector<float> values (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        values[static_cast<size_t> (i)] = start * static_cast<float> (i % 997 + 1);
    return values;
}

juce::AudioBuffer<float> bufferFrom (const std::vector<float>& signal, int channels, int start, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, signal[static_cast<size_t> (start + i)] * (ch == 0 ? 1.0f : -0.5f));
    return buffer;
}

juce::MidiBuffer someMidi()
{
    juce::MidiBuffer midi;
    // A single note-on, so a test can see that the processor empties the MIDI buffer.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    return midi;
}

TEST (ProcessorPreparation, BlockSizesLatencyAndRelease)
{
    struct Case { double rate; int block; int prepared; };
    // Each case lists the host block size and the expected prepared size. Host blocks up to 8192,
    // including 0 and negative sizes, give 8192, while a larger block such as 16384 is kept as it
    // is.
    const Case cases[] = { { 48000.0, 512, 8192 }, { 44100.0, 16384, 16384 }, { 48000.0, 0, 8192 }, { 96000.0, -5, 8192 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.block);
        OrukanAudioProcessor processor;
        processor.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (processor.getPreparedBlockSize(), c.prepared);
        EXPECT_GT (processor.getLatencySamples(), 0);
        // The processed path and the bypass path report the same delay, so switching between them
        // keeps time.
        EXPECT_EQ (processor.getLatencySamples(), processor.getBypassLatency());

        // Release sets both the latency and the prepared size back to 0. Preparing again must
        // bring the latency back.
        processor.releaseResources();
        EXPECT_EQ (processor.getLatencySamples(), 0);
        EXPECT_EQ (processor.getPreparedBlockSize(), 0);

        processor.prepareToPlay (c.rate, c.block);
        EXPECT_GT (processor.getLatencySamples(), 0);
    }
}

TEST (ProcessorPreparation, BypassRingLengths)
{
    // Each pair is a latency and its expected ring length: the smallest power of two that is at
    // least latency + 8. For example 56 + 8 = 64 gives 64, 57 + 8 = 65 gives 128, and 322 + 8 =
    // 330 gives 512.
    const std::pair<int, int> cases[] = { { 0, 8 }, { 56, 64 }, { 57, 128 }, { 504, 512 }, { 505, 1024 }, { 322, 512 } };
    for (const auto& [latency, length] : cases)
        EXPECT_EQ (OrukanAudioProcessor::bypassRingLength (latency), length) << latency;
}

TEST (ProcessorLayouts, MonoOrStereoWithEqualInputAndOutput)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; bool supported; };
    // Only mono to mono and stereo to stereo are accepted. Mismatched, disabled and multi-channel
    // sets are all refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    OrukanAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorBlocks, SilenceWhileNotPrepared)
{
    // Covers a processor that was never prepared and one that was prepared and then released; both
    // must behave the same.
    for (const bool release : { false, true })
    {
        OrukanAudioProcessor processor;
        if (release)
        {
            processor.prepareToPlay (48000.0, 256);
            processor.releaseResources();
        }

        for (const bool bypassed : { false, true })
        {
            SCOPED_TRACE (juce::String (release ? "released " : "never prepared ") + (bypassed ? "bypassed" : "processed"));
            auto buffer = bufferFrom (ramp (256), 2, 0, 256);
            auto midi = someMidi();

            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            // A magnitude of 0 means every sample was zeroed on both paths, not just attenuated.
            EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
            EXPECT_TRUE (midi.isEmpty());
        }
    }
}

TEST (ProcessorBlocks, EmptyBlocksOnlyClearTheMidi)
{
    OrukanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    // A zero-length buffer still has its MIDI cleared on both paths, and it adds nothing to the
    // analysis stream.
    juce::AudioBuffer<float> empty (2, 0);
    auto midi = someMidi();
    processor.processBlock (empty, midi);
    EXPECT_TRUE (midi.isEmpty());

    midi = someMidi();
    processor.processBlockBypassed (empty, midi);
    EXPECT_TRUE (midi.isEmpty());

    float unused = 0.0f;
    EXPECT_EQ (processor.pullAnalysisSamples (&unused, 10), 0);
}

TEST (ProcessorBlocks, EarthReferenceIsTheInputDelayedAndExtraChannelsAreSilenced)
{
    OrukanAudioProcessor processor;
    loadEarthReference (processor);
    processor.prepareToPlay (48000.0, 512);
    const int latency = processor.getLatencySamples();

    const int total = 4096;
    const auto signal = ramp (total);
    std::vector<float> left, right;

    for (int start = 0; start < total; start += 512)
    {
        // The host passes four channels but the bus has two outputs, so channels 2 and 3 must come
        // back silent.
        auto buffer = bufferFrom (signal, 4, start, 512); // two outputs, four channels in the buffer
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        EXPECT_EQ (buffer.getMagnitude (2, 0, 512), 0.0f);
        EXPECT_EQ (buffer.getMagnitude (3, 0, 512), 0.0f);

        for (int i = 0; i < 512; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (1, i));
        }
    }

    for (int i = 0; i < total; ++i)
    {
        // Before the latency has passed the output is silence. After that it is the input exactly,
        // and the right channel must keep its -0.5 scale.
        const float expected = i >= latency ? signal[static_cast<size_t> (i - latency)] : 0.0f;
        ASSERT_EQ (left[static_cast<size_t> (i)], expected) << i;
        ASSERT_EQ (right[static_cast<size_t> (i)], -0.5f * expected) << i;
    }
}

TEST (ProcessorBlocks, MonoLayoutUsesOneChannel)
{
    OrukanAudioProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));

    loadEarthReference (processor);
    processor.prepareToPlay (44100.0, 128);
    const int latency = processor.getLatencySamples();

    const auto signal = ramp (1024);
    std::vector<float> output;
    for (int start = 0; start < 1024; start += 128)
    {
        auto buffer = bufferFrom (signal, 1, start, 128);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int i = 0; i < 128; ++i)
            output.push_back (buffer.getSample (0, i));
    }

    // Checks only from the latency on. The zeros before it still reach the analysis stream, which
    // the comparison below includes.
    for (int i = latency; i < 1024; ++i)
        ASSERT_EQ (output[static_cast<size_t> (i)], signal[static_cast<size_t> (i - latency)]) << i;

    // The analysis sample of a mono block is the channel's own sample.
    std::vector<float> analysed (1024);
    ASSERT_EQ (processor.pullAnalysisSamples (analysed.data(), 1024), 1024);
    EXPECT_EQ (analysed, output);
}

TEST (ProcessorBlocks, LongHostBlocksAreProcessedInChunks)
{
    OrukanAudioProcessor whole, pieces;
    for (auto* p : { &whole, &pieces })
    {
        // Both processors are prepared with 4096, which the table above turns into a prepared size
        // of 8192.
        p->setCurrentProgram (3); // every stage on
        p->prepareToPlay (48000.0, 4096);
    }
    ASSERT_EQ (whole.getPreparedBlockSize(), 8192);

    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    std::vector<float> signal (20000);
    for (auto& x : signal)
        x = noise (random);

    auto wholeBuffer = bufferFrom (signal, 2, 0, 20000);
    juce::MidiBuffer midi;
    // One 20000-sample block, longer than the prepared 8192, which the processor must split
    // internally.
    whole.processBlock (wholeBuffer, midi);

    juce::AudioBuffer<float> pieceOutput (2, 20000);
    // Host blocks of 8192, 8192 and 3616 add up to 20000. Exact equality with the single-block run
    // shows the internal splitting leaves no trace in the output.
    for (const auto& [start, length] : { std::pair { 0, 8192 }, { 8192, 8192 }, { 16384, 3616 } })
    {
        auto buffer = bufferFrom (signal, 2, start, length);
        pieces.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            pieceOutput.copyFrom (ch, start, buffer, ch, 0, length);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ (wholeBuffer.getSample (ch, i), pieceOutput.getSample (ch, i)) << ch << " " << i;

    // The stream took the per-sample mean of all it had room for, oldest first.
    std::vector<float> analysed (OrukanAudioProcessor::analysisCapacity);
    int pulled = 0;
    // Drains the stream in pulls of up to 1024 until a pull returns 0.
    while (const int n = whole.pullAnalysisSamples (analysed.data() + pulled, 1024))
        pulled += n;
    // The stream gives back at most analysisCapacity - 1 samples. Sample i must be output sample
    // i, so once the stream is full the newest samples are the ones dropped.
    ASSERT_EQ (pulled, std::min (20000, OrukanAudioProcessor::analysisCapacity - 1));
    for (int i = 0; i < pulled; ++i)
        ASSERT_EQ (analysed[static_cast<size_t> (i)], (wholeBuffer.getSample (0, i) + wholeBuffer.getSample (1, i)) * 0.5f) << i;
}

TEST (ProcessorHostBypass, DelaysTheInputByTheLatency)
{
    OrukanAudioProcessor processor;
    // The bypass output must be the delayed input no matter which program is loaded.
    processor.setCurrentProgram (4); // a coloured program: the bypass must not depend on it
    processor.prepareToPlay (96000.0, 256);
    const int latency = processor.getLatencySamples();

    auto signal = ramp (2048);
    // A NaN and an infinity in the input must come out as 0 after the latency, and the other
    // channel must stay finite throughout.
    signal[300] = std::numeric_limits<float>::quiet_NaN();
    signal[301] = std::numeric_limits<float>::infinity();

    std::vector<float> output;
    for (int start = 0; start < 2048; start += 256)
    {
        auto buffer = bufferFrom (signal, 2, start, 256);
        juce::MidiBuffer midi;
        processor.processBlockBypassed (buffer, midi);
        for (int i = 0; i < 256; ++i)
        {
            output.push_back (buffer.getSample (0, i));
            ASSERT_TRUE (std::isfinite (buffer.getSample (1, i)));
        }
    }

    for (int i = 0; i < 2048; ++i)
    {
        float expected = i >= latency ? signal[static_cast<size_t> (i - latency)] : 0.0f;
        if (! std::isfinite (expected))
            expected = 0.0f;
        ASSERT_EQ (output[static_cast<size_t> (i)], expected) << i;
    }

    // Nothing reaches the analysis stream while bypassed.
    float unused = 0.0f;
    EXPECT_EQ (processor.pullAnalysisSamples (&unused, 1), 0);
}

TEST (ProcessorHostBypass, SwitchingMidStreamKeepsTime)
{
    OrukanAudioProcessor processor;
    processor.setCurrentProgram (1);
    processor.prepareToPlay (48000.0, 100);
    const int latency = processor.getLatencySamples();

    const int blocks = 30;
    const auto signal = ramp (blocks * 100);

    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = bufferFrom (signal, 2, b * 100, 100);
        juce::MidiBuffer midi;
        // Blocks 10 to 19 are bypassed. At block 10, sample 0 already expects the input from
        // latency samples back, which was fed during normal processing. So the bypass delay keeps
        // up with the input on both paths. The index stays valid only while the latency is at most
        // 1000.
        const bool bypassed = b >= 10 && b < 20;

        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        if (bypassed)
        {
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (buffer.getSample (0, i), signal[static_cast<size_t> (b * 100 + i - latency)]) << b << " " << i;
        }
    }

    // After reset the rings are silent again.
    processor.reset();
    auto buffer = bufferFrom (signal, 2, 0, 100);
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 100), 0.0f);
}

// With the neutral program both paths are the delayed input, so any pattern of switching must give
// exactly that: no gap when the bypass starts and no stale audio when it ends.
TEST (ProcessorHostBypass, TogglingEitherWayLeavesNoJump)
{
    OrukanAudioProcessor processor;
    loadEarthReference (processor);
    processor.prepareToPlay (44100.0, 128);
    const int latency = processor.getLatencySamples();

    const int blocks = 40;
    const auto signal = ramp (blocks * 128);
    std::vector<float> output;

    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = bufferFrom (signal, 2, b * 128, 128);
        juce::MidiBuffer midi;
        // Alternates in runs of three blocks: 0 to 2 processed, 3 to 5 bypassed, and so on, giving
        // switches in both directions.
        if ((b / 3) % 2 == 1)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 128);
    }

    for (int i = 0; i < blocks * 128; ++i)
        ASSERT_EQ (output[static_cast<size_t> (i)], i >= latency ? signal[static_cast<size_t> (i - latency)] : 0.0f) << i;
}

TEST (ProcessorAnalysisStream, PrepareAndResetEmptyIt)
{
    OrukanAudioProcessor processor;
    std::vector<float> old (100, -1.0f), fresh (50);
    for (size_t i = 0; i < fresh.size(); ++i)
        fresh[i] = static_cast<float> (i);

    std::vector<float> out (1024);

    // Pushes samples directly, as the audio path would, to check which calls empty the stream.
    processor.pushAnalysisSamples (old.data(), 100);
    processor.reset();
    processor.pushAnalysisSamples (fresh.data(), 50);
    ASSERT_EQ (processor.pullAnalysisSamples (out.data(), 1024), 50);
    EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + 50), fresh);

    processor.pushAnalysisSamples (old.data(), 100);
    // Preparation discards whatever was waiting.
    processor.prepareToPlay (44100.0, 64);
    EXPECT_EQ (processor.pullAnalysisSamples (out.data(), 1024), 0);

    // Released: what waits stays readable until the next preparation.
    processor.pushAnalysisSamples (fresh.data(), 50);
    processor.releaseResources();
    // After release, the samples pushed before it can still be pulled.
    EXPECT_EQ (processor.pullAnalysisSamples (out.data(), 1024), 50);
}

} // namespace
} // namespace orukan
