/*
 * Pins the processor's parameters as a host sees them. It checks ids, names, labels, ranges,
 * skews, defaults and flags in a fixed order, then the skewed mapping of distance, the display
 * texts and parsing of typed values, a fresh processor's values and the snapshot built from them,
 * and the preset-modified flag. It ends with the processor's identity answers, its single stereo
 * input and output bus, and creation of an editor. Each test builds its own OrukanAudioProcessor,
 * so nothing carries over between tests.
 */
#include "tests/engine/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orukan
{
namespace
{
using test::plainValues;
using test::setPlain;

// One float parameter as expected, in plain units. A skew of 1 means the normalised value maps
// linearly onto start .. end.
struct ExpectedFloatParameter
{
    const char* id;
    const char* name;
    float start, end, skew, defaultValue;
    const char* label;
};

TEST (ProcessorParameters, LayoutMatchesTheTableInOrder)
{
    // Rows must follow the processor's parameter order, because the loop below matches them by
    // index.
    const ExpectedFloatParameter expected[] = {
        { "distance",   "Distance",   0.0f,   150.0f, 0.45f, 4.0f,  "m" },
        { "atmosphere", "Atmosphere", 0.0f,   1.0f,   1.0f,  1.0f,  "Oruk" },
        { "dust",       "Dust Storm", 0.0f,   1.0f,   1.0f,  0.08f, "%" },
        { "bassLag",    "Bass Lag",   0.0f,   2.0f,   1.0f,  1.0f,  "%" },
        { "helmet",     "Helmet",     0.0f,   1.0f,   1.0f,  0.0f,  "%" },
        { "dryWet",     "Dry/Wet",    0.0f,   1.0f,   1.0f,  1.0f,  "%" },
        { "outputGain", "Output",     -24.0f, 24.0f,  1.0f,  0.0f,  "dB" },
    };

    OrukanAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Seven float parameters plus the bool bypass, which must come last at index 7.
    ASSERT_EQ (parameters.size(), 8);

    for (int index = 0; index < 7; ++index)
    {
        const auto& e = expected[index];
        SCOPED_TRACE (e.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), e.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), e.name);
        EXPECT_EQ (parameter->getLabel(), e.label);
        EXPECT_EQ (parameter->range.start, e.start);
        EXPECT_EQ (parameter->range.end, e.end);
        EXPECT_EQ (parameter->range.skew, e.skew);
        EXPECT_EQ (parameter->range.interval, 0.0f);
        EXPECT_FALSE (parameter->range.symmetricSkew);
        // get() returns the plain value, so the default is compared exactly in the parameter's own
        // units.
        EXPECT_EQ (parameter->get(), e.defaultValue);
        // getDefaultValue reports the normalised default, so it is compared through convertTo0to1
        // and FLOAT_EQ allows a few ulps.
        EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue(),
                         parameter->convertTo0to1 (e.defaultValue));
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (parameters[7]);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), "bypass");
    EXPECT_EQ (bypass->getVersionHint(), 1);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_FALSE (bypass->get());
    // The bool's normalised default of 0 means it starts off.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (bypass)->getDefaultValue(), 0.0f);
}

TEST (ProcessorParameters, RangesMapAsTheirSkewSays)
{
    OrukanAudioProcessor processor;
    auto* distance = processor.apvts.getParameter ("distance");

    // With skew 0.45 the mapping is plain = 150 * normalised^(1/0.45). For example, 0.5 gives 150
    // * 0.2143, about 32.1 m. The other way, the 4 m default sits at (4/150)^0.45, about 0.196,
    // and 110 m at (110/150)^0.45, about 0.8697.
    EXPECT_NEAR (distance->convertFrom0to1 (0.5f), 150.0 * std::pow (0.5, 1.0 / 0.45), 1.0e-3);
    EXPECT_NEAR (distance->convertFrom0to1 (0.5f), 32.1f, 0.05f);
    EXPECT_NEAR (distance->getValue(), 0.196f, 0.001f);
    EXPECT_NEAR (distance->convertTo0to1 (110.0f), 0.8697f, 1.0e-4f);

    // Unskewed ranges map linearly: bassLag 0 .. 2 gives 0.5 at 0.25, and outputGain -24 .. 24
    // gives 12 dB at 0.75.
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("bassLag")->convertFrom0to1 (0.25f), 0.5f);
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("outputGain")->convertFrom0to1 (0.75f), 12.0f);
}

TEST (ProcessorParameters, ValueTexts)
{
    struct Case { const char* id; float value; const char* text; };
    // Atmosphere reads "Earth" up to 0.005 and "Oruk" from 0.995 upward. Between them it shows a
    // rounded percentage followed by " Oruk", so 0.0051 already shows 1%. For dust, the ties 12.5
    // and 37.5 are expected to land on their even neighbours, 12 and 38.
    const Case cases[] = {
        { "distance", 4.0f, "4.0 m" },
        { "distance", 12.34f, "12.3 m" },
        { "distance", 150.0f, "150.0 m" },
        { "outputGain", -24.0f, "-24.0 dB" },
        { "outputGain", 6.0f, "6.0 dB" },
        { "atmosphere", 0.0f, "Earth" },
        { "atmosphere", 0.005f, "Earth" },
        { "atmosphere", 0.0051f, "1% Oruk" },
        { "atmosphere", 0.5f, "50% Oruk" },
        { "atmosphere", 0.994f, "99% Oruk" },
        { "atmosphere", 0.995f, "Oruk" },
        { "atmosphere", 1.0f, "Oruk" },
        { "dust", 0.125f, "12%" },
        { "dust", 0.375f, "38%" },
        { "dust", 0.085f, "8%" },
        { "bassLag", 2.0f, "200%" },
        { "helmet", 0.35f, "35%" },
        { "dryWet", 0.0f, "0%" },
    };

    OrukanAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        auto* parameter = processor.apvts.getParameter (c.id);

        // As a host asks for it: the normalised value, and a text length short enough to tempt a
        // formatter into truncating.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 100), c.text);
        // A maximum length of 2 is shorter than every expected text, yet the full text is still
        // expected, so the length the host passes must be ignored.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 2), c.text);
    }
}

TEST (ProcessorParameters, HostTextsGoThroughTheValueFunctions)
{
    OrukanAudioProcessor processor;
    auto* distance = processor.apvts.getParameter ("distance");
    auto* atmosphere = processor.apvts.getParameter ("atmosphere");

    // The 4 m default, asked for through its current normalised value with a short length.
    EXPECT_EQ (distance->getText (distance->getValue(), 3), "4.0 m");
    EXPECT_EQ (atmosphere->getText (0.5f, 100), "50% Oruk");

    // A distance typed with its unit attached.
    EXPECT_NEAR (distance->convertFrom0to1 (distance->getValueForText ("37.5 m")), 37.5f, 1.0e-3f);
    // A bare number with no unit must parse to the same plain value as one typed with its unit.
    EXPECT_NEAR (distance->convertFrom0to1 (distance->getValueForText ("80")), 80.0f, 1.0e-3f);
}

TEST (ProcessorParameters, FreshProcessorState)
{
    OrukanAudioProcessor processor;

    // A skewed default passes through its normalised value once, so it may sit an ulp or two away.
    const std::vector<float> defaults { 4.0f, 1.0f, 0.08f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    // plainValues returns the values in ParameterIds::all order, which is why that list labels
    // each failure.
    const auto values = plainValues (processor);
    for (size_t i = 0; i < defaults.size(); ++i)
        EXPECT_FLOAT_EQ (values[i], defaults[i]) << ParameterIds::all[i];

    // A fresh processor sits on program 0 and is not marked modified.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.isPresetModified());

    // A default-constructed snapshot must carry the same defaults as the parameter layout, so the
    // struct and the layout cannot drift apart unnoticed.
    const ParameterSnapshot declared;
    for (const auto& s : { processor.getParameterSnapshot(), declared })
    {
        const float fields[] = { s.distance, s.atmosphere, s.dust, s.bassLag, s.helmet, s.dryWet, s.outputGain, s.bypass };
        for (size_t i = 0; i < defaults.size(); ++i)
            EXPECT_FLOAT_EQ (fields[i], defaults[i]) << ParameterIds::all[i];
    }

    // An unknown id reads as 0 rather than failing.
    EXPECT_EQ (processor.getParameterValue ("noSuchParameter"), 0.0f);
}

TEST (ProcessorParameters, SnapshotFollowsParametersAndThresholdsBypass)
{
    OrukanAudioProcessor processor;
    setPlain (processor, "distance", 75.0f);
    setPlain (processor, "outputGain", -6.5f);
    setPlain (processor, "helmet", 0.25f);

    auto snapshot = processor.getParameterSnapshot();
    // Distance gets a looser tolerance because its value passes through the skewed normalised
    // mapping.
    EXPECT_NEAR (snapshot.distance, 75.0f, 1.0e-3f);
    EXPECT_NEAR (snapshot.outputGain, -6.5f, 1.0e-5f);
    EXPECT_NEAR (snapshot.helmet, 0.25f, 1.0e-6f);

    auto* rawBypass = processor.apvts.getRawParameterValue ("bypass");
    // Each pair is the raw stored value and the bypass the snapshot should report. Raw 0.5 and
    // above reads as on, and anything below reads as off.
    const std::pair<float, float> bypassCases[] = { { 0.5f, 1.0f }, { 0.49f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } };

    for (const auto& [raw, expected] : bypassCases)
    {
        // Writes straight into the raw atomic, skipping the parameter's setters, so only the
        // snapshot's own threshold decides the result.
        rawBypass->store (raw);
        EXPECT_EQ (processor.getParameterSnapshot().bypass, expected) << raw;
    }
}

TEST (ProcessorParameters, AnyChangeOutsideALoadMarksThePresetModified)
{
    for (const auto* id : ParameterIds::all)
    {
        SCOPED_TRACE (id);
        // A fresh processor for each id, so a mark left by one parameter cannot hide a missing
        // mark for another.
        OrukanAudioProcessor processor;
        auto* parameter = processor.apvts.getParameter (id);
        // Moves the value to the far side of 0.5, so it always really changes whatever its
        // default.
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.1f : 0.9f);
        EXPECT_TRUE (processor.isPresetModified());
    }
}

TEST (ProcessorIdentity, Answers)
{
    OrukanAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Orukan");
    // The tail length is a fixed 4 seconds.
    EXPECT_EQ (processor.getTailLengthSeconds(), 4.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // No bypass parameter is handed to the host, even though the layout has a bypass bool at index
    // 7.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
}

TEST (ProcessorIdentity, CreatesAnEditor)
{
    // createPluginFilter is the plugin's factory, and it must produce this processor type.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<OrukanAudioProcessor*> (processor.get()), nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
}

} // namespace
} // namespace orukan
