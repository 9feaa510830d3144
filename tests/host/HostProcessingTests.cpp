/*
 * Drives the built plug-in through a JUCE host and checks its audio: the reported latency against
 * the delay of an impulse, both wet and fully dry, sample-exact timing across host bypass toggles,
 * bounded output under distance automation, mono and stereo layouts, and measurable spectral
 * differences between the eight programs. preparedInstance creates an instance, sets its layout
 * and program and prepares it, settling the message loop after each step so the latency the host
 * reads is current. render then feeds a signal through it block by block, while delayedBy builds
 * the expected result and onlyNonZero inspects impulse responses. Each test creates its own
 * instances.
 */
#include "tests/host/HostedPlugin.h"
#include "tests/support/PinkNoiseSource.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace orukan::test
{
namespace
{

// The program the tests treat as neutral: its output must equal the input delayed by the reported
// latency, sample for sample.
constexpr int earthReferenceProgram = 7;

using Signal = std::vector<float>;

// Runs a signal through the instance in host blocks, every channel fed the same input; returns the
// first output channel. beforeBlock may automate parameters, as a host does between blocks.
Signal render (juce::AudioPluginInstance& instance, const Signal& input, int blockSize,
               const std::function<void (int)>& beforeBlock = {}, Signal* secondChannel = nullptr)
{
    // Sized for the wider of input and output so processBlock has room for both sides of the
    // layout.
    const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    Signal output (input.size());
    if (secondChannel != nullptr)
        secondChannel->assign (input.size(), 0.0f);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    int block = 0;
    // For 1000 samples in blocks of 512 this makes two calls, of 512 and then 488 samples, passing
    // block indices 0 and 1 to beforeBlock.
    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (blockSize), ++block)
    {
        const int length = static_cast<int> (std::min (input.size() - start, static_cast<size_t> (blockSize)));
        // Called before the input is copied in and processed, so a parameter change lands before
        // the block it should affect.
        if (beforeBlock)
            beforeBlock (block);

        // Shrinks the buffer for a short final block without reallocating; old contents are not
        // kept, because every channel is overwritten just below.
        buffer.setSize (channels, length, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, length);

        instance.processBlock (buffer, midi);

        // Only channel 0 goes to the result; channel 1 is copied only on request, and with a mono
        // layout the requested copy stays all zeros.
        std::copy_n (buffer.getReadPointer (0), length, output.data() + start);
        if (secondChannel != nullptr && channels > 1)
            std::copy_n (buffer.getReadPointer (1), length, secondChannel->data() + start);
    }
    return output;
}

// Returns null when creation fails or the host rejects the layout, which every caller catches with
// ASSERT_NE before using the instance.
std::unique_ptr<juce::AudioPluginInstance> preparedInstance (double rate, int blockSize, int program,
                                                             const juce::AudioChannelSet& layout = juce::AudioChannelSet::stereo())
{
    auto instance = HostedPlugin::create (rate, blockSize);
    if (instance == nullptr)
        return {};

    // Stereo is the plug-in's default layout, so only other layouts are requested explicitly.
    if (layout != juce::AudioChannelSet::stereo())
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        if (! instance->setBusesLayout (buses))
            return {};
    }

    // The program is chosen before prepareToPlay, and each step is followed by a settle so its
    // asynchronous effects reach the host before the next one.
    instance->setCurrentProgram (program);
    HostedPlugin::settle();
    instance->prepareToPlay (rate, blockSize);
    HostedPlugin::settle(); // the latency reaches a JUCE host asynchronously
    return instance;
}

// The index of the only non-zero sample, or -1.
int onlyNonZero (const Signal& signal)
{
    // Gives -1 both when every sample is zero and as soon as a second non-zero sample appears: {0,
    // 0, 0.5} gives 2, {0, 0.5, 0, 0.3} gives -1.
    int found = -1;
    for (size_t i = 0; i < signal.size(); ++i)
        if (signal[i] != 0.0f)
        {
            if (found >= 0)
                return -1;
            found = static_cast<int> (i);
        }
    return found;
}

Signal delayedBy (const Signal& input, int latency)
{
    // With latency 2, {a, b, c, d} becomes {0, 0, a, b}; a latency at or beyond the length leaves
    // all zeros.
    Signal out (input.size(), 0.0f);
    for (size_t i = static_cast<size_t> (latency); i < input.size(); ++i)
        out[i] = input[i - static_cast<size_t> (latency)];
    return out;
}

// Pink noise peaking below 0.5.
Signal pinkNoise (int count, uint32_t seed)
{
    // Callers pass fixed seeds, so every run renders the same noise and exact comparisons repeat.
    return PinkNoiseSource (seed, 0.05).block (count);
}

TEST (HostProcessing, ReportedLatencyIsTheDelayOfAnImpulse)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 64, 512 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            auto instance = preparedInstance (rate, blockSize, earthReferenceProgram);
            ASSERT_NE (instance, nullptr);

            const int latency = instance->getLatencySamples();
            EXPECT_GT (latency, 0);

            // Four blocks beyond the latency keep the delayed impulse well inside the rendered
            // output.
            Signal impulse (static_cast<size_t> (latency + 4 * blockSize), 0.0f);
            impulse[0] = 0.5f;
            // Both the position and the absence of any other non-zero sample are checked, so
            // smearing or a tail would fail as well as a wrong delay.
            EXPECT_EQ (onlyNonZero (render (*instance, impulse, blockSize)), latency);

            // Fully dry: the dry path is aligned with the wet one.
            auto* dryWet = instance->getParameters()[5];
            dryWet->setValueNotifyingHost (0.0f);
            const Signal silence (static_cast<size_t> (rate / 5), 0.0f); // lets the mix ramp settle
            render (*instance, silence, blockSize);
            const auto dry = render (*instance, impulse, blockSize);
            EXPECT_EQ (onlyNonZero (dry), latency);
            // The dry impulse must keep its exact value, not only its position.
            EXPECT_EQ (dry[static_cast<size_t> (latency)], 0.5f);

            instance->releaseResources();
        }
    }
}

TEST (HostProcessing, HostBypassKeepsTimeWhenToggled)
{
    const int blockSize = 256;
    const auto input = pinkNoise (48000, 9);

    // Both paths of the neutral program are the delayed input, so toggling the host bypass
    // anywhere must leave that unchanged, sample for sample.
    {
        auto instance = preparedInstance (48000.0, blockSize, earthReferenceProgram);
        ASSERT_NE (instance, nullptr);
        auto* bypass = instance->getBypassParameter();
        ASSERT_NE (bypass, nullptr);

        // Seven-block runs: blocks 0 to 6 active, 7 to 13 bypassed, 14 to 20 active, and so on
        // across the 188 blocks, so the switch happens many times in both directions.
        const auto output = render (*instance, input, blockSize, [bypass] (int block)
        {
            bypass->setValueNotifyingHost ((block / 7) % 2 == 1 ? 1.0f : 0.0f);
        });
        EXPECT_EQ (output, delayedBy (input, instance->getLatencySamples()));
    }

    // A coloured program: while bypassed, the output is the input delayed by the latency, also in
    // the very first block after the switch.
    {
        auto instance = preparedInstance (48000.0, blockSize, 4);
        ASSERT_NE (instance, nullptr);
        auto* bypass = instance->getBypassParameter();
        const int latency = instance->getLatencySamples();

        const auto output = render (*instance, input, blockSize, [bypass] (int block)
        {
            // Blocks 40 to 79, samples 10240 to 20479 at 256 per block, are bypassed; the loop
            // below checks exactly that span, including its first block.
            bypass->setValueNotifyingHost (block >= 40 && block < 80 ? 1.0f : 0.0f);
        });
        const auto expected = delayedBy (input, latency);
        for (size_t i = 40 * blockSize; i < 80 * blockSize; ++i)
            ASSERT_EQ (output[i], expected[i]) << i;
        // The first 40 blocks must differ from the delayed input, which shows program 4 really
        // colours the signal and the bypass check is not passing trivially.
        EXPECT_NE (std::vector<float> (output.begin(), output.begin() + 40 * blockSize),
                   std::vector<float> (expected.begin(), expected.begin() + 40 * blockSize));
    }
}

TEST (HostProcessing, DistanceAutomationStaysFiniteAndBounded)
{
    const int blockSize = 64;
    auto instance = preparedInstance (48000.0, blockSize, 0);
    ASSERT_NE (instance, nullptr);

    auto input = pinkNoise (3 * 48000, 4);
    for (auto& x : input)
        x *= 1.8f; // hot enough to reach the ceiling

    auto* distance = instance->getParameters()[0];
    // 144000 samples in blocks of 64 give 2250 blocks, so the distance sweeps in equal steps from
    // 0 at block 0 to 1 at block 2249.
    const int blocks = static_cast<int> (input.size()) / blockSize;
    Signal right;
    const auto left = render (*instance, input, blockSize, [distance, blocks] (int block)
    {
        distance->setValueNotifyingHost (static_cast<float> (block) / static_cast<float> (blocks - 1));
    }, &right);

    for (const Signal* channel : std::array<const Signal*, 2> { &left, &right })
        for (const float x : *channel)
        {
            ASSERT_TRUE (std::isfinite (x));
            ASSERT_LE (std::abs (x), 1.0f);
        }

    // A silent output would pass the bounds above; this demands some signal on the left channel.
    EXPECT_GT (*std::max_element (left.begin(), left.end()), 0.01f);
}

TEST (HostProcessing, MonoAndStereoLayouts)
{
    for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        SCOPED_TRACE (layout.getDescription());
        auto instance = preparedInstance (44100.0, 512, earthReferenceProgram, layout);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->getMainBusNumOutputChannels(), layout.size());

        const auto input = pinkNoise (8192, 2);
        EXPECT_EQ (render (*instance, input, 512), delayedBy (input, instance->getLatencySamples()));
    }
}

// Energy shares of three bands (below ~300 Hz, the middle, above ~4 kHz), in dB, from one-pole
// splits: enough to tell the programs' spectral balances apart.
std::array<double, 3> bandBalance (const Signal& signal, double rate)
{
    // One-pole low-pass coefficients, exp(-2 pi fc / rate); at 48 kHz the 300 Hz one is about
    // 0.961 and the 4 kHz one about 0.592.
    const double lowCoefficient = std::exp (-2.0 * 3.141592653589793 * 300.0 / rate);
    const double highCoefficient = std::exp (-2.0 * 3.141592653589793 * 4000.0 / rate);
    double low = 0, belowHigh = 0;
    std::array<double, 3> energy {};
    for (const float x : signal)
    {
        low = (1.0 - lowCoefficient) * x + lowCoefficient * low;
        belowHigh = (1.0 - highCoefficient) * x + highCoefficient * belowHigh;
        // The bands are the 300 Hz low-pass, the difference between the two low-passes, and what
        // the 4 kHz low-pass removes, so the three add back to the input sample.
        energy[0] += low * low;
        energy[1] += (belowHigh - low) * (belowHigh - low);
        energy[2] += (x - belowHigh) * (x - belowHigh);
    }
    // The tiny offsets keep silence from dividing by zero or taking the log of zero: an all-zero
    // signal gives about -300 dB in every band; otherwise each share is at most 0 dB.
    const double total = energy[0] + energy[1] + energy[2] + 1.0e-30;
    for (auto& e : energy)
        e = 10.0 * std::log10 (e / total + 1.0e-30);
    return energy;
}

TEST (HostProcessing, ProgramsSoundDifferentAndEarthReferenceIsTransparent)
{
    const double rate = 48000.0;
    const auto input = pinkNoise (48000, 21);
    std::vector<std::array<double, 3>> balances;

    for (int program = 0; program < 8; ++program)
    {
        SCOPED_TRACE (program);
        auto instance = preparedInstance (rate, 512, program);
        ASSERT_NE (instance, nullptr);
        const auto output = render (*instance, input, 512);

        if (program == earthReferenceProgram)
        {
            EXPECT_EQ (output, delayedBy (input, instance->getLatencySamples()));
        }

        const int latency = instance->getLatencySamples();
        // Measured from the point where the delayed input begins.
        balances.push_back (bandBalance (Signal (output.begin() + latency, output.end()), rate));
    }

    // "Inside the Habitat" (2.5 m of almost Earth-like air) is the subtlest: about 0.4 dB of
    // high-band loss against the neutral program. Every other pair differs by 1 dB or more.
    for (size_t a = 0; a < balances.size(); ++a)
        for (size_t b = a + 1; b < balances.size(); ++b)
        {
            // The largest per-band difference in dB is taken, so a pair differing in one band only
            // still counts as distinct.
            double largest = 0.0;
            for (size_t band = 0; band < 3; ++band)
                largest = std::max (largest, std::abs (balances[a][band] - balances[b][band]));
            EXPECT_GT (largest, 0.3) << "programs " << a << " and " << b;
        }
}

} // namespace
} // namespace orukan::test
