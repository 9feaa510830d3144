#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// Every test program brings up JUCE's message manager once, as a host does, so parameters,
// value trees and components behave as they do inside a DAW.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
