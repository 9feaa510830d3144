// Takes a screenshot of Orukan's editor as a host shows it: loads the built bundle, plays pink
// noise through it, opens the editor in a window at the requested size and writes what the window
// system shows as a PNG file.
//
//   orukan_screenshot <file.png> <width> <height> [bypass]
//
// "bypass" switches the plug-in's own bypass on. The noise always starts from the same seed and
// plays in real time while the picture is taken, so the spectrum is live and nearly the same in
// every picture.

#include "tests/host/HostedPlugin.h"
#include "tests/host/window/EditorWindow.h"
#include "tests/support/PinkNoiseSource.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{

// The signal: loud pink noise, the same for every run.
void fillWithPinkNoise (orukan::test::PinkNoiseSource& noise, juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto sample = noise.next();
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, i, sample);
    }
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int run (const juce::File& output, int width, int height, bool bypass)
{
    using namespace orukan::test;

    auto instance = HostedPlugin::create (sampleRate, blockSize);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "The plug-in did not load.\n");
        return 1;
    }

    instance->setCurrentProgram (0);
    HostedPlugin::settle();
    if (bypass)
        instance->getParameters()[7]->setValueNotifyingHost (1.0f);

    instance->prepareToPlay (sampleRate, blockSize);
    HostedPlugin::settle();

    std::atomic<bool> playing{true};
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> liveBuffer (2, blockSize);
        juce::MidiBuffer liveMidi;
        PinkNoiseSource liveNoise (12345u, 0.25);
        const auto blockMilliseconds = 1000.0 * blockSize / sampleRate;
        auto due = juce::Time::getMillisecondCounterHiRes();
        while (playing.load())
        {
            fillWithPinkNoise (liveNoise, liveBuffer);
            instance->processBlock (liveBuffer, liveMidi);
            due += blockMilliseconds;
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                std::this_thread::sleep_for (std::chrono::microseconds (static_cast<int> (wait * 1000.0)));
        } });

    int status = 0;
    {
        EditorWindow window (*instance);
        const auto size = window.resizeTo (width, height);
        if (!window.isOpen() || !window.waitUntilPainted())
        {
            std::fprintf (stderr, "The editor did not open.\n");
            status = 1;
        }
        else
        {
            // The spectrum display, at the editor's scale.
            const auto scale = std::min (size.getWidth() / 1280.0f, size.getHeight() / 720.0f);
            const auto spectrum = juce::Rectangle<float> (390.0f, 614.0f, 476.0f, 90.0f).transformedBy (juce::AffineTransform::scale (scale)).toNearestInt();

            // Playing: the spectrum has risen out of silence and moves.
            const auto silent = window.capture (spectrum);
            screen::waitFor ([&]
                             { return screen::differingPixels (window.capture (spectrum), silent, 16) > 500; });
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
            const auto picture = window.capture();
            output.deleteFile();
            juce::FileOutputStream stream (output);
            juce::PNGImageFormat png;
            if (picture.isNull() || !stream.openedOk() || !png.writeImageToStream (picture, stream))
            {
                std::fprintf (stderr, "Could not write %s\n", output.getFullPathName().toRawUTF8());
                status = 1;
            }
            else
            {
                std::printf ("%s: %d x %d\n", output.getFullPathName().toRawUTF8(), picture.getWidth(), picture.getHeight());
            }
        }
    }

    playing.store (false);
    audio.join();
    HostedPlugin::settle();
    instance->releaseResources();
    return status;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s <file.png> <width> <height> [bypass]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    bool bypass = false;
    for (int i = 4; i < argc; ++i)
    {
        bypass = bypass || juce::String (argv[i]) == "bypass";
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    return run (output, juce::String (argv[2]).getIntValue(), juce::String (argv[3]).getIntValue(), bypass);
}
