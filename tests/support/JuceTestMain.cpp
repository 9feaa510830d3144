#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdio>

// Every test program brings up JUCE's message manager once, as a host does, so parameters,
// value trees and components behave as they do inside a DAW.
int main (int argc, char** argv)
{
    // Unbuffered, so a crash still shows how far the program got, and an empty output means the
    // program never started.
    std::setvbuf (stdout, nullptr, _IONBF, 0);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
