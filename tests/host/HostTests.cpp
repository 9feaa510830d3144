/*
 * Checks what a JUCE host learns of the built plug-in: the scanned description, identity and tail,
 * parameter names and value texts, programs chosen through the host, a state carried into a fresh
 * instance, and that a stereo signal comes through finite. Each test creates instances through
 * HostedPlugin and settles the message loop after changes whose effects reach the host
 * asynchronously. Values loaded by a program are read from the plug-in's own saved document rather
 * than from the host's parameter copies.
 */
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace orukan::test
{
namespace
{

TEST (HostScan, DescribesThePlugin)
{
    // describe returns an empty description unless the scan finds exactly one type, so a failed
    // scan shows as every field below failing.
    const auto description = HostedPlugin::describe();

    EXPECT_EQ (description.name, "Orukan");
    EXPECT_EQ (description.manufacturerName, "Orukan");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (HostInstance, IdentityAndTail)
{
    auto instance = HostedPlugin::create();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Orukan");
    // A host uses the tail length to keep processing after its input stops.
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 4.0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
}

TEST (HostInstance, ParametersWithNamesAndTexts)
{
    auto instance = HostedPlugin::create();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    // The plug-in's eight own parameters, checked by name below, plus the host bypass and program
    // parameters.
    ASSERT_EQ (parameters.size(), 10);

    const char* names[] = { "Distance", "Atmosphere", "Dust Storm", "Bass Lag", "Helmet", "Dry/Wet", "Output", "Bypass" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (parameters[i]->getName (100), names[i]);

    // JUCE's client adds the host bypass and the program parameter behind the plug-in's own.
    auto* hostBypass = HostedPlugin::findParameter (*instance, "Bypass");
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_EQ (instance->getBypassParameter() != nullptr, true);
    auto* program = HostedPlugin::findParameter (*instance, "Program");
    ASSERT_NE (program, nullptr);
    // One step per program, matching the eight programs listed in the next test.
    EXPECT_EQ (program->getNumSteps(), 8);

    struct Case { int index; float normalised; const char* text; };
    // Each case reads the text for a normalised value without changing the parameter.
    const Case cases[] = {
        { 0, parameters[0]->getDefaultValue(), "4.0 m" },
        { 0, 1.0f, "150.0 m" },
        { 0, 0.0f, "0.0 m" },
        { 1, 0.5f, "50% Oruk" },
        { 1, 0.0f, "Earth" },
        { 1, 1.0f, "Oruk" },
        { 2, 0.125f, "12%" },
        { 3, 1.0f, "200%" },
        { 5, 0.0f, "0%" },
        { 6, 0.0f, "-24.0 dB" },
        { 6, 0.75f, "12.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameters[c.index]->getText (c.normalised, 100), c.text) << c.index << " " << c.normalised;

    EXPECT_EQ (parameters[0]->getCurrentValueAsText(), "4.0 m");
    // The range runs from 0 to 150 m, and 4 m sits near 0.196 rather than the 0.027 a linear
    // mapping would give, so the distance mapping is not linear.
    EXPECT_NEAR (parameters[0]->getValue(), 0.196f, 0.001f);
    // Parameter 7, the plug-in's own Bypass, starts off.
    EXPECT_EQ (parameters[7]->getValue(), 0.0f);
}

// Plain parameter values by ID, as the plug-in saved them.
// A program chosen through the host's program parameter loads inside the plug-in at once. JUCE's
// host learns the new parameter values only through the plug-in's next processing call or its
// editor, so the loaded values are read from the plug-in's own saved document.
TEST (HostInstance, ProgramsSelectedThroughTheHost)
{
    auto instance = HostedPlugin::create();
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getNumPrograms(), 8);
    const char* names[] = { "Rover Mic", "Varkan Mons", "Inside the Habitat", "EVA Helmet",
                            "Dust Devil", "Tolmen Sunset", "Skylark Flyby", "Earth Reference" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (instance->getProgramName (i), names[i]);

    // Program 1 is Varkan Mons in the name list above.
    instance->setCurrentProgram (1);
    HostedPlugin::settle();

    EXPECT_EQ (instance->getCurrentProgram(), 1);
    EXPECT_EQ (HostedPlugin::findParameter (*instance, "Program")->getCurrentValueAsText(), "Varkan Mons");

    const auto document = HostedPlugin::pluginDocument (*instance);
    ASSERT_NE (document, nullptr);
    // preset records the loaded program; custom is 0 here and becomes 1 after a parameter edit in
    // the next test.
    EXPECT_EQ (document->getIntAttribute ("preset"), 1);
    EXPECT_EQ (document->getIntAttribute ("custom"), 0);

    // Plain values, not normalised ones, keyed by parameter ID; the size check makes a missing or
    // extra ID fail as well as a wrong value.
    const std::map<juce::String, double> varkanMons { { "distance", 110.0 }, { "atmosphere", 1.0 }, { "dust", 0.2 },
                                                      { "bassLag", 1.15 }, { "helmet", 0.0 }, { "dryWet", 1.0 },
                                                      { "outputGain", 6.0 }, { "bypass", 0.0 } };
    const auto values = HostedPlugin::documentValues (*document);
    ASSERT_EQ (values.size(), varkanMons.size());
    for (const auto& [id, expected] : varkanMons)
        EXPECT_NEAR (values.at (id), expected, 1.0e-4) << id;
}

TEST (HostInstance, StateRestoresIntoAFreshInstance)
{
    auto original = HostedPlugin::create();
    ASSERT_NE (original, nullptr);

    original->setCurrentProgram (4);
    HostedPlugin::settle();
    auto& dust = *original->getParameters()[2];
    // Begin, set and end, as an edit from a control arrives, then a settle so the edit has reached
    // the host before the state is saved.
    dust.beginChangeGesture();
    dust.setValueNotifyingHost (0.42f);
    dust.endChangeGesture();
    HostedPlugin::settle();

    juce::MemoryBlock saved;
    original->getStateInformation (saved);

    auto restored = HostedPlugin::create();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    HostedPlugin::settle();

    const auto originalDocument = HostedPlugin::pluginDocument (*original);
    const auto restoredDocument = HostedPlugin::pluginDocument (*restored);
    ASSERT_NE (originalDocument, nullptr);
    ASSERT_NE (restoredDocument, nullptr);

    EXPECT_EQ (HostedPlugin::documentValues (*restoredDocument), HostedPlugin::documentValues (*originalDocument));
    EXPECT_NEAR (HostedPlugin::documentValues (*restoredDocument).at ("dust"), 0.42, 1.0e-6);
    // Distance keeps program 4's 18.0 m, since only dust was edited.
    EXPECT_NEAR (HostedPlugin::documentValues (*restoredDocument).at ("distance"), 18.0, 1.0e-4);
    EXPECT_EQ (restoredDocument->getIntAttribute ("preset"), 4);
    EXPECT_EQ (restoredDocument->getIntAttribute ("custom"), 1);

    // What the host shows of the restored instance.
    EXPECT_EQ (restored->getCurrentProgram(), 4);
    // Dust reads 0.42 both as its plain document value and as the host's normalised value, so the
    // two forms agree for this parameter at this setting.
    EXPECT_NEAR (restored->getParameters()[2]->getValue(), 0.42f, 1.0e-6f);
    EXPECT_EQ (restored->getParameters()[0]->getCurrentValueAsText(), "18.0 m");
    EXPECT_EQ (restored->getParameters()[4]->getCurrentValueAsText(), "10%");
}

TEST (HostInstance, ProcessesAStereoSignal)
{
    auto instance = HostedPlugin::create (48000.0, 256);
    ASSERT_NE (instance, nullptr);

    instance->prepareToPlay (48000.0, 256);
    HostedPlugin::settle();

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, 0.25f * std::sin (0.05f * float (block * 256 + i)));

        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    }

    instance->releaseResources();
}

} // namespace
} // namespace orukan::test
