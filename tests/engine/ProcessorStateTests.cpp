#include "tests/engine/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <map>
#include <random>

namespace orukan
{
namespace
{
using test::plainValues;
using test::restore;
using test::setPlain;
using test::wrapState;

void expectPlainValuesNear (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-4f * std::max (1.0f, std::abs (expected[i]))) << ParameterIds::all[i];
}

std::vector<float> presetValues (const PresetDefinition& p)
{
    return { p.distance, p.atmosphere, p.dust, p.bassLag, p.helmet, p.dryWet, p.outputGain, p.bypass ? 1.0f : 0.0f };
}

juce::MemoryBlock saveState (OrukanAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Every parameter's normalised value, as the host reads it, in index order.
std::vector<float> normalisedValues (const OrukanAudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

// Exactly equal, value by value, so that a difference of one float step shows in full.
void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ (actual[i], expected[i]) << ParameterIds::all[i] << std::setprecision (9) << ": " << actual[i] << " against " << expected[i];
}

// The last normalised value the processor told its host for each parameter index.
struct HostView : juce::AudioProcessorListener
{
    std::map<size_t, float> told;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        told[static_cast<size_t> (index)] = value;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

TEST (ProcessorPrograms, NamesAndCount)
{
    OrukanAudioProcessor processor;
    const char* names[] = { "Rover Mic", "Varkan Mons", "Inside the Habitat", "EVA Helmet",
                            "Dust Devil", "Tolmen Sunset", "Skylark Flyby", "Earth Reference" };

    ASSERT_EQ (processor.getNumPrograms(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor.getProgramName (i), names[i]);

    for (int outside : { 8, -1, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ (processor.getProgramName (outside), "") << outside;

    processor.changeProgramName (2, "Renamed");
    EXPECT_EQ (processor.getProgramName (2), "Inside the Habitat");
}

TEST (ProcessorPrograms, EveryPresetLoadsItsRow)
{
    for (int index = 0; index < 8; ++index)
    {
        SCOPED_TRACE (index);
        OrukanAudioProcessor processor;
        setPlain (processor, ParameterIds::bypass, 1.0f);
        ASSERT_TRUE (processor.isPresetModified());

        processor.setCurrentProgram (index);

        expectPlainValuesNear (plainValues (processor), presetValues (factoryPresets[static_cast<size_t> (index)]));
        EXPECT_EQ (processor.getCurrentProgram(), index);
        EXPECT_FALSE (processor.isPresetModified());
    }
}

TEST (ProcessorPrograms, VarkanMonsNormalisedDistance)
{
    OrukanAudioProcessor processor;
    processor.setCurrentProgram (1);
    EXPECT_NEAR (processor.apvts.getParameter (ParameterIds::distance)->getValue(), 0.8697f, 1.0e-4f);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::outputGain), 6.0f, 1.0e-5f);
}

TEST (ProcessorPrograms, OutOfRangeIndicesChangeNothing)
{
    OrukanAudioProcessor processor;
    processor.setCurrentProgram (3);
    setPlain (processor, ParameterIds::dust, 0.5f);
    const auto before = plainValues (processor);

    for (int outside : { 8, -1, 99, std::numeric_limits<int>::min() })
    {
        processor.setCurrentProgram (outside);
        EXPECT_EQ (plainValues (processor), before) << outside;
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_TRUE (processor.isPresetModified());
    }
}

TEST (ProcessorPrograms, ModifyingThenReloadingClearsTheMark)
{
    OrukanAudioProcessor processor;
    processor.setCurrentProgram (5);
    EXPECT_FALSE (processor.isPresetModified());

    setPlain (processor, ParameterIds::helmet, 0.7f);
    EXPECT_TRUE (processor.isPresetModified());

    processor.setCurrentProgram (5);
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::helmet), 0.0f, 1.0e-6f);
}

// Every program load tells the host each parameter's value, even a value that does not change.
// Only a program picked in the editor also tells it that the program changed, with the new program
// already current, so its program parameter follows; a program the host set itself is not sent back
// to it.
TEST (ProcessorPrograms, HostSeesEveryPresetWriteAndOnlyEditorPicksAsProgramChanges)
{
    struct Case
    {
        const char* caller;
        void (*select) (OrukanAudioProcessor&, int);
        std::vector<int> programsAtNotice;
    };

    const Case cases[] = {
        { "the host", [] (OrukanAudioProcessor& p, int index) { p.setCurrentProgram (index); }, {} },
        { "the editor", [] (OrukanAudioProcessor& p, int index) { p.selectProgramFromEditor (index); }, { 0, 5 } },
    };

    const std::vector<int> everyParameter { 0, 1, 2, 3, 4, 5, 6, 7 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caller);
        OrukanAudioProcessor processor;
        test::HostNoticeRecorder recorder;
        processor.addListener (&recorder);

        c.select (processor, 0); // the program a fresh processor holds already
        EXPECT_EQ (recorder.parameterIndices, everyParameter);
        c.select (processor, 5);
        EXPECT_EQ (recorder.parameterIndices.size(), 2 * everyParameter.size());

        for (int outside : { 8, -1 })
            c.select (processor, outside);
        EXPECT_EQ (recorder.parameterIndices.size(), 2 * everyParameter.size());
        EXPECT_EQ (recorder.programsAtNotice, c.programsAtNotice);

        processor.removeListener (&recorder);
    }
}

TEST (ProcessorState, FreshDocument)
{
    OrukanAudioProcessor processor;
    const auto block = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));

    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "OrukanState");
    ASSERT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getAttributeName (1), "preset");
    EXPECT_EQ (xml->getAttributeName (2), "custom");
    EXPECT_EQ (xml->getIntAttribute ("version"), 1);
    EXPECT_EQ (xml->getIntAttribute ("preset"), 0);
    EXPECT_EQ (xml->getIntAttribute ("custom"), 0);

    ASSERT_EQ (xml->getNumChildElements(), 1);
    const auto* parameters = xml->getChildElement (0);
    EXPECT_EQ (parameters->getTagName(), "PARAMETERS");
    ASSERT_EQ (parameters->getNumChildElements(), 8);

    for (auto* param : parameters->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_TRUE (param->hasAttribute ("id"));
        EXPECT_TRUE (param->hasAttribute ("value"));
    }
}

TEST (ProcessorState, RoundTripIntoAFreshProcessor)
{
    OrukanAudioProcessor original;
    original.setCurrentProgram (4);
    setPlain (original, ParameterIds::dust, 0.42f);
    setPlain (original, ParameterIds::distance, 87.5f);
    const auto block = saveState (original);

    OrukanAudioProcessor restored;
    restore (restored, block);

    EXPECT_EQ (plainValues (restored), plainValues (original));
    EXPECT_NEAR (restored.getParameterValue (ParameterIds::dust), 0.42f, 1.0e-6f);
    EXPECT_EQ (restored.getCurrentProgram(), 4);
    EXPECT_TRUE (restored.isPresetModified());

    // An unmodified program comes back unmodified.
    OrukanAudioProcessor clean;
    clean.setCurrentProgram (6);
    OrukanAudioProcessor cleanRestored;
    setPlain (cleanRestored, ParameterIds::helmet, 0.9f);
    restore (cleanRestored, saveState (clean));
    EXPECT_EQ (plainValues (cleanRestored), plainValues (clean));
    EXPECT_EQ (cleanRestored.getCurrentProgram(), 6);
    EXPECT_FALSE (cleanRestored.isPresetModified());
}

TEST (ProcessorState, ProgramAndMarkAttributes)
{
    struct Case { const char* attributes; int program; bool modified; };
    const Case cases[] = {
        { R"(preset="12" custom="0")", 7, false },
        { R"(preset="-3" custom="0")", 0, false },
        { R"(preset="5" custom="2")", 5, true },
        { R"(preset="2" custom="-1")", 2, true },
        { R"(preset="abc" custom="yes")", 0, false },
        { R"()", 0, false },
        // Numbers beyond the int range saturate instead of wrapping around to 0 or overflowing.
        { R"(preset="4294967296" custom="4294967296")", 7, true },
        { R"(preset="-2147483648" custom="-2147483648")", 0, true },
        { R"(preset="99999999999999999999" custom="-99999999999999999999")", 7, true },
        { R"(preset=" 6xyz" custom="0.9")", 6, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        OrukanAudioProcessor processor;
        processor.setCurrentProgram (3);
        setPlain (processor, ParameterIds::dust, 0.3f);

        restore (processor, wrapState (juce::String ("<OrukanState version=\"1\" ") + c.attributes + "/>"));

        EXPECT_EQ (processor.getCurrentProgram(), c.program);
        EXPECT_EQ (processor.isPresetModified(), c.modified);
        // No parameter tree in the document: the parameters stay as they were.
        EXPECT_NEAR (processor.getParameterValue (ParameterIds::dust), 0.3f, 1.0e-6f);
    }
}

TEST (ProcessorState, TagNamesIgnoreLetterCase)
{
    OrukanAudioProcessor processor;
    restore (processor, wrapState (R"(<orukanSTATE preset="2" custom="1"><parameters>
                                        <PARAM id="helmet" value="0.5"/></parameters></orukanSTATE>)"));

    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::helmet), 0.5f, 1.0e-6f);

    // The restored tree is written back out and read again.
    OrukanAudioProcessor again;
    restore (again, saveState (processor));
    EXPECT_EQ (plainValues (again), plainValues (processor));
}

TEST (ProcessorState, BareParameterTreeKeepsProgramAndMark)
{
    OrukanAudioProcessor processor;
    processor.setCurrentProgram (6);

    restore (processor, wrapState (R"(<PARAMETERS><PARAM id="distance" value="20"/>
                                        <PARAM id="bypass" value="1"/></PARAMETERS>)"));

    EXPECT_NEAR (processor.getParameterValue (ParameterIds::distance), 20.0f, 1.0e-4f);
    EXPECT_EQ (processor.getParameterSnapshot().bypass, 1.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 6);
    EXPECT_FALSE (processor.isPresetModified());
}

TEST (ProcessorState, ParametersTheDocumentDoesNotNameKeepTheirValues)
{
    OrukanAudioProcessor processor;
    setPlain (processor, ParameterIds::dryWet, 0.25f);
    setPlain (processor, ParameterIds::dust, 0.6f);

    restore (processor, wrapState (R"(<OrukanState preset="1" custom="0"><PARAMETERS>
                                        <PARAM id="distance" value="33"/>
                                        <PARAM id="dust"/>
                                        <PARAM id="noSuchParameter" value="7"/>
                                      </PARAMETERS></OrukanState>)"));

    EXPECT_NEAR (processor.getParameterValue (ParameterIds::distance), 33.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::dryWet), 0.25f, 1.0e-6f);
    // A parameter named without a value goes back to its default.
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::dust), 0.08f, 1.0e-6f);
}

TEST (ProcessorState, ValuesAreClampedIntoTheirRanges)
{
    OrukanAudioProcessor processor;
    restore (processor, wrapState (R"(<OrukanState><PARAMETERS>
                                        <PARAM id="distance" value="900"/>
                                        <PARAM id="outputGain" value="-80"/>
                                      </PARAMETERS></OrukanState>)"));

    EXPECT_NEAR (processor.getParameterValue (ParameterIds::distance), 150.0f, 1.0e-3f);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::outputGain), -24.0f, 1.0e-5f);
}

TEST (ProcessorState, NonFiniteValuesKeepTheCurrentValue)
{
    // Exponents too long for JUCE's number reading count as unreadable as well.
    for (const char* text : { "nan", "NaN", "inf", "-inf", "Infinity", "1e999", "-1e999", "1e47777777777777777777700",
                              "2E-0000009999999999" })
    {
        SCOPED_TRACE (text);
        OrukanAudioProcessor processor;
        setPlain (processor, ParameterIds::distance, 60.0f);
        setPlain (processor, ParameterIds::outputGain, -3.0f);

        restore (processor, wrapState (juce::String (R"(<OrukanState preset="0" custom="1"><PARAMETERS>
                                            <PARAM id="distance" value=")") + text + R"("/>
                                            <PARAM id="outputGain" value=")" + text + R"("/>
                                            <PARAM id="helmet" value="0.5"/>
                                          </PARAMETERS></OrukanState>)"));

        for (const auto value : plainValues (processor))
            EXPECT_TRUE (std::isfinite (value));

        EXPECT_NEAR (processor.getParameterValue (ParameterIds::distance), 60.0f, 1.0e-3f);
        EXPECT_NEAR (processor.getParameterValue (ParameterIds::outputGain), -3.0f, 1.0e-5f);
        EXPECT_NEAR (processor.getParameterValue (ParameterIds::helmet), 0.5f, 1.0e-6f);
        EXPECT_TRUE (std::isfinite (processor.apvts.getParameter (ParameterIds::distance)->getValue()));
    }
}

// A document may name a parameter several times; the parameter tree takes the last node, so a
// non-finite value there must not slip past the check of the first. An element may also repeat an
// attribute: the first is read, and the saved state must hold the same.
TEST (ProcessorState, RepeatedNodesAndAttributes)
{
    OrukanAudioProcessor processor;
    setPlain (processor, ParameterIds::distance, 60.0f);

    restore (processor, wrapState (R"(<OrukanState preset="0" custom="1"><PARAMETERS>
                                        <PARAM id="distance" value="10"/>
                                        <PARAM id="dust" value="0.5"/>
                                        <PARAM id="distance" value="nan"/>
                                        <PARAM id="dust" value="0.7"/>
                                        <PARAM id="distance" value="inf"/>
                                        <PARAM id="helmet" value="0.25" value="0.75"/>
                                        <PARAM id="atmosphere" id="dryWet" value="0.1"/>
                                      </PARAMETERS></OrukanState>)"));

    EXPECT_NEAR (processor.getParameterValue (ParameterIds::distance), 60.0f, 1.0e-3f);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::dust), 0.7f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::helmet), 0.25f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::atmosphere), 0.1f, 1.0e-6f);
    EXPECT_EQ (processor.getParameterValue (ParameterIds::dryWet), 1.0f);
    for (const auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    OrukanAudioProcessor again;
    restore (again, saveState (processor));
    EXPECT_EQ (plainValues (again), plainValues (processor));
}

// What the document carries besides the parameters' ids and values is not kept: a saved state
// holds one node per parameter, so nothing foreign (characters JUCE would write back broken,
// elements of other programs) can make it unreadable to the next instance.
TEST (ProcessorState, OnlyTheParametersAreKept)
{
    OrukanAudioProcessor processor;
    restore (processor, wrapState (R"(<OrukanState preset="3" custom="1"><PARAMETERS colour="&#x7FFFFFFF;">
                                        <PARAM id="distance" value="42" note="&#xD800;&#0;"/>
                                        <FOREIGN><PARAM id="dust" value="0.9"/></FOREIGN>
                                        <PARAM id="helmet" value="0.5">text<CHILD/></PARAM>
                                      </PARAMETERS></OrukanState>)"));

    EXPECT_NEAR (processor.getParameterValue (ParameterIds::distance), 42.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::helmet), 0.5f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::dust), 0.08f, 1.0e-6f); // only direct children count

    const auto saved = saveState (processor);
    const auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (document, nullptr);
    const auto* parameters = document->getChildByName ("PARAMETERS");
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ (parameters->getNumChildElements(), 8);
    EXPECT_EQ (parameters->getNumAttributes(), 0);
    for (const auto* param : parameters->getChildIterator())
        EXPECT_EQ (param->getNumAttributes(), 2);

    OrukanAudioProcessor again;
    restore (again, saved);
    EXPECT_EQ (plainValues (again), plainValues (processor));
    EXPECT_EQ (again.getCurrentProgram(), 3);
}

// Text in any script, written in well-formed UTF-8, is read and written back unharmed.
TEST (ProcessorState, WellFormedUnicodeIsRead)
{
    OrukanAudioProcessor processor;
    restore (processor, wrapState (juce::String::fromUTF8 ("<OrukanState preset=\"4\" custom=\"1\" note=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa7\">"
                                                            "<PARAMETERS><PARAM id=\"dust\" value=\"0.5\"/></PARAMETERS></OrukanState>")));
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_NEAR (processor.getParameterValue (ParameterIds::dust), 0.5f, 1.0e-6f);
}

TEST (ProcessorState, NonNumericValuesReadAsJuceReadsThem)
{
    OrukanAudioProcessor processor;
    restore (processor, wrapState (R"(<OrukanState><PARAMETERS>
                                        <PARAM id="distance" value="12.5 metres"/>
                                        <PARAM id="helmet" value="loud"/>
                                      </PARAMETERS></OrukanState>)"));

    EXPECT_NEAR (processor.getParameterValue (ParameterIds::distance), 12.5f, 1.0e-4f);
    EXPECT_EQ (processor.getParameterValue (ParameterIds::helmet), 0.0f);
}

TEST (ProcessorState, RejectedDataChangesNothing)
{
    OrukanAudioProcessor reference;
    reference.setCurrentProgram (2);
    setPlain (reference, ParameterIds::atmosphere, 0.4f);
    const auto good = saveState (reference);

    std::vector<juce::MemoryBlock> rejected;
    rejected.emplace_back();                                                    // empty
    rejected.push_back (wrapState ("<ForeignPlugin a=\"1\"><PARAMETERS/></ForeignPlugin>"));
    rejected.push_back (juce::MemoryBlock ("<OrukanState preset=\"5\"/>", 26)); // plain text, no wrapper
    rejected.emplace_back (good.getData(), good.getSize() / 2);                 // truncated
    rejected.emplace_back (good.getData(), 9);

    std::mt19937 random (1234);
    for (int i = 0; i < 20; ++i)
    {
        juce::MemoryBlock noise (static_cast<size_t> (1 + random() % 400));
        for (size_t b = 0; b < noise.getSize(); ++b)
            noise[b] = static_cast<char> (random());
        rejected.push_back (noise);
    }

    // The wrapper with a body that is not XML.
    auto garbage = good;
    for (size_t b = 8; b < garbage.getSize(); ++b)
        garbage[b] = '<';
    rejected.push_back (garbage);

    // The wrapper around text JUCE cannot read safely: a multi-byte sequence cut off by the end of
    // the text, which JUCE's XML reader would follow past the end of its buffer; an overlong form,
    // which JUCE reads but writes back broken; a surrogate; a stray continuation byte.
    for (const char* text : { "<OrukanState preset=\"5\" custom=\"0\"><PARAMETERS\xff",
                              "<OrukanState preset=\"5\" custom=\"0\"><PARA\xc0\xb2 id=\"dust\" value=\"0.5\"/></OrukanState>",
                              "<OrukanState preset=\"5\" custom=\"0\" note=\"\xed\xa0\x80\"/>",
                              "<OrukanState preset=\"5\" custom=\"0\" note=\"\x80\"/>",
                              // A processing instruction followed by text inside an element, on which JUCE's XML
                              // reader would loop forever.
                              "<OrukanState preset=\"5\" custom=\"0\"><?x?>e</OrukanState>" })
    {
        const auto length = static_cast<int> (std::strlen (text));
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356); // the wrapper's magic number
        out.writeInt (length);
        out.write (text, static_cast<size_t> (length) + 1);
        rejected.push_back (out.getMemoryBlock());
    }

    for (size_t i = 0; i < rejected.size(); ++i)
    {
        SCOPED_TRACE (i);
        OrukanAudioProcessor processor;
        restore (processor, good);
        const auto before = plainValues (processor);

        restore (processor, rejected[i]);

        EXPECT_EQ (plainValues (processor), before);
        EXPECT_EQ (processor.getCurrentProgram(), 2);
        EXPECT_TRUE (processor.isPresetModified());
    }

    OrukanAudioProcessor processor;
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (good.getData(), 0);
    processor.setStateInformation (good.getData(), -5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.isPresetModified());
}

TEST (ProcessorState, LoadingDoesNotMarkTheRestoredValuesModified)
{
    OrukanAudioProcessor original;
    original.setCurrentProgram (5);
    const auto block = saveState (original);

    OrukanAudioProcessor restored;
    restore (restored, block);
    EXPECT_FALSE (restored.isPresetModified());

    setPlain (restored, ParameterIds::bassLag, 0.2f);
    EXPECT_TRUE (restored.isPresetModified());
}

// A host may set a parameter to any normalised value, and many of them read as one plain value: the
// bypass reads as off anywhere below one half, and a distance a hair beside the one a state restores
// can read back as that very distance. Restoring a state gives every parameter exactly the normalised
// value a fresh instance shows after loading it, whatever the host left there, and the host hears of
// every value that changed. Program, modified mark and the state saved next are the fresh instance's.
TEST (ProcessorState, RestoreReplacesStrayNormalisedValues)
{
    struct Case
    {
        const char* id;
        float saved; // the normalised value set before saving; negative: the program's own, unmodified
        float stray; // the normalised value the host leaves there before the restore
    };

    const Case cases[] = {
        { ParameterIds::bypass, 0.0f, 0.1f },
        { ParameterIds::bypass, 0.0f, 0.3f },
        { ParameterIds::bypass, 0.0f, 0.49f },
        { ParameterIds::bypass, -1.0f, 0.3f },
        { ParameterIds::bypass, 1.0f, 0.51f },
        { ParameterIds::bypass, 0.7f, 0.9f },
        { ParameterIds::bypass, 0.2f, 0.0f },
        // Set to 0.4, the distance saves as 19.5785255 m, which a fresh instance shows as 0.39999995;
        // at 0.4 itself, two float steps above that, the distance reads back as the same plain value.
        { ParameterIds::distance, 0.4f, 0.4f },
        { ParameterIds::distance, 0.4f, std::nextafter (0.4f, 0.0f) },
        { ParameterIds::dust, 0.42f, std::nextafter (0.42f, 1.0f) },
        { ParameterIds::outputGain, 0.55f, std::nextafter (0.55f, 0.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " saved " << c.saved << ", left at " << c.stray);

        OrukanAudioProcessor original;
        original.setCurrentProgram (3);
        if (c.saved >= 0.0f)
            original.apvts.getParameter (c.id)->setValueNotifyingHost (c.saved);
        const auto saved = saveState (original);

        OrukanAudioProcessor fresh;
        restore (fresh, saved);

        OrukanAudioProcessor restored;
        restored.apvts.getParameter (c.id)->setValueNotifyingHost (c.stray);
        const auto before = normalisedValues (restored);

        HostView host;
        restored.addListener (&host);
        restore (restored, saved);
        restored.removeListener (&host);

        const auto after = normalisedValues (restored);
        expectSameValues (after, normalisedValues (fresh));
        EXPECT_EQ (plainValues (restored), plainValues (fresh));
        EXPECT_EQ (restored.getCurrentProgram(), fresh.getCurrentProgram());
        EXPECT_EQ (restored.isPresetModified(), fresh.isPresetModified());
        EXPECT_TRUE (saveState (restored) == saveState (fresh));

        for (size_t i = 0; i < after.size(); ++i)
        {
            if (after[i] == before[i])
                continue;

            ASSERT_EQ (host.told.count (i), 1u) << i;
            EXPECT_EQ (host.told[i], after[i]) << i;
        }
    }
}

// The round a plug-in validator makes: every parameter set to a random normalised value, the state
// saved, every parameter set to another random value, the state restored. Each parameter then shows
// exactly the value a fresh instance shows after loading the same state.
TEST (ProcessorState, RandomRoundsRestoreEveryNormalisedValue)
{
    for (unsigned seed = 0; seed < 200; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        OrukanAudioProcessor processor;
        const auto setAllAtRandom = [&]
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (unit (random));
        };

        setAllAtRandom();
        const auto saved = saveState (processor);
        setAllAtRandom();
        restore (processor, saved);

        OrukanAudioProcessor fresh;
        restore (fresh, saved);
        expectSameValues (normalisedValues (processor), normalisedValues (fresh));

        if (testing::Test::HasFailure())
            break;
    }
}

} // namespace
} // namespace orukan
