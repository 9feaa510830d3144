// Writes the seed corpus of the state fuzzer: real saved states and hand-made hostile ones.
// Deterministic, so the committed corpus can be regenerated and compared:
//     orukan_state_corpus <folder>

#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
using orukan::OrukanAudioProcessor;

// Parses the text and stores it in JUCE's binary XML wrapper. If the text does not parse, the
// block stays empty and the seed file is written with no bytes, so callers pass well-formed XML
// here.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (const auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// Bytes in JUCE's binary wrapper as they stand, for text that juce::XmlElement would not write.
juce::MemoryBlock wrapRaw (const char* text)
{
    const auto length = std::strlen (text);
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // the wrapper's magic number
    out.writeInt (static_cast<int> (length));
    // The length field counts the text without its terminating null, and the null is then written
    // after the text.
    out.write (text, length + 1);
    return out.getMemoryBlock();
}

juce::String params (const juce::String& body)
{
    return "<PARAMETERS>" + body + "</PARAMETERS>";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// One PARAM for each id in ParameterIds::all, each carrying the same value text, including empty
// or malformed text.
juce::String everyParam (const juce::String& value)
{
    juce::String body;
    for (const auto* id : orukan::ParameterIds::all)
        body << param (id, value);
    return body;
}

// The attribute text is placed as given, so an empty one leaves "<OrukanState >", which still
// parses.
juce::String state (const juce::String& attributes, const juce::String& body)
{
    return "<OrukanState " + attributes + ">" + body + "</OrukanState>";
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 reports a wrong argument count; nothing is written.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    // Creating a processor needs JUCE's message manager, as it would have inside a host.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative argument is taken from the working directory.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    int written = 0;
    const auto write = [&] (const juce::String& name, const juce::MemoryBlock& block)
    {
        // replaceWithData overwrites any file of that name, so a rerun replaces the corpus file by
        // file.
        folder.getChildFile (name).replaceWithData (block.getData(), block.getSize());
        ++written;
    };

    // Real states: a fresh processor, every program, and modified programs.
    {
        OrukanAudioProcessor processor;
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        write ("real-fresh", block);
    }
    // Programs 0 to 7 each give two files: the program as selected, and the same program with
    // every parameter moved.
    for (int program = 0; program < 8; ++program)
    {
        OrukanAudioProcessor processor;
        processor.setCurrentProgram (program);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        write ("real-program-" + juce::String (program), block);

        // Every parameter moved away from the program.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (std::fmod (parameter->getValue() + 0.37f + 0.11f * static_cast<float> (program), 1.0f));
        // Each normalised value was shifted by 0.37 + 0.11 × program and wrapped into 0..1. For
        // program 7, a value of 0.5 becomes fmod (1.64, 1) = 0.64.
        processor.getStateInformation (block);
        write ("real-modified-" + juce::String (program), block);
    }

    // Valid attributes shared by most hostile seeds, so each seed breaks only the part it is named
    // for.
    const juce::String plain = "version=\"1\" preset=\"3\" custom=\"1\"";

    // Missing pieces.
    write ("missing-parameters", wrap (state (plain, {})));
    write ("missing-attributes", wrap (state ({}, params (everyParam ("0.5")))));
    // The elements have ids but no value attribute.
    write ("missing-values", wrap (state (plain, params ("<PARAM id=\"distance\"/><PARAM id=\"bypass\"/>"))));
    write ("missing-ids", wrap (state (plain, params ("<PARAM value=\"3\"/><PARAM value=\"1\"/>"))));
    write ("some-parameters", wrap (state (plain, params (param ("dust", "0.9") + param ("outputGain", "-6")))));

    // Extra and repeated elements.
    write ("extra-elements", wrap (state (plain + " colour=\"red\"", params (everyParam ("0.25") + param ("unknown", "5") + "<NOTE text=\"x\"/>") + "<EXTRA><PARAMETERS/></EXTRA>")));
    // Two PARAMETERS blocks give conflicting values for the same id.
    write ("repeated-parameters-block", wrap (state (plain, params (param ("distance", "10")) + params (param ("distance", "90")))));
    // The same id appears three times, with a non-finite value between two finite ones.
    write ("repeated-param", wrap (state (plain, params (param ("distance", "10") + param ("distance", "nan") + param ("distance", "90")))));
    write ("repeated-param-nonfinite-last", wrap (state (plain, params (param ("dust", "0.5") + param ("dust", "inf")))));
    write ("nested-param", wrap (state (plain, params ("<PARAM id=\"helmet\" value=\"0.5\">" + param ("helmet", "nan") + "</PARAM>"))));

    // Misnamed elements and attributes.
    write ("misnamed-root", wrap (state (plain, params (everyParam ("0.5"))).replace ("OrukanState", "OrukanStat")));
    // The root name differs only in case.
    write ("lowercase-root", wrap (state (plain, params (everyParam ("0.5"))).replace ("OrukanState", "orukanstate")));
    // One element is misnamed, and one PARAM spells its attribute "ID".
    write ("misnamed-param", wrap (state (plain, "<PARAMETERS><PARM id=\"distance\" value=\"20\"/><PARAM ID=\"dust\" value=\"1\"/></PARAMETERS>")));
    write ("bare-parameters", wrap (params (everyParam ("0.75"))));
    write ("foreign-root", wrap ("<Preset><PARAMETERS>" + everyParam ("1") + "</PARAMETERS></Preset>"));

    // Huge and non-finite values.
    for (const auto* value : {"nan", "-nan", "inf", "-inf", "1e39", "-1e39", "1e308", "1e400", "1e47777777777777777777700", "3.4028235e38",
                              "1e-45", "-0", "0x10", "12abc", ""})
        write (juce::String ("value-") + (juce::String (value).isEmpty() ? "empty" : juce::File::createLegalFileName (value)),
               wrap (state (plain, params (everyParam (value)))));
    // Values at and just past the limits of a 32-bit int, negative, non-numeric and above the
    // usual range, used for all three attributes at once.
    for (const auto* value : {"2147483647", "2147483648", "-2147483648", "4294967296", "99999999999999999999", "-3", "12", "nan", "1e9"})
        write (juce::String ("attributes-") + juce::File::createLegalFileName (value),
               wrap (state (juce::String ("version=\"") + value + "\" preset=\"" + value + "\" custom=\"" + value + "\"",
                            params (everyParam ("0.5")))));

    // Truncated states and data that is no state at all.
    {
        OrukanAudioProcessor processor;
        processor.setCurrentProgram (5);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        // Cuts include the bare magic, the magic plus the length field, one text byte, half the
        // state, and all but the last byte.
        for (const size_t length : {size_t{4}, size_t{8}, size_t{9}, block.getSize() / 2, block.getSize() - 1})
            write ("truncated-" + juce::String (static_cast<int> (length)), juce::MemoryBlock (block.getData(), length));

        // The length field claims more than there is.
        auto lying = block;
        // Bytes 4 to 6 are the low three bytes of the little-endian length field after the
        // four-byte magic. If the high byte is zero, the claimed length becomes 0x7fffff, about
        // 8.4 million bytes.
        lying[4] = static_cast<char> (0xff);
        lying[5] = static_cast<char> (0xff);
        lying[6] = static_cast<char> (0x7f);
        write ("length-too-long", lying);
    }

    // Text JUCE cannot read safely, inside a well-formed wrapper: bytes that are not UTF-8, and a
    // processing instruction inside an element.
    write ("broken-utf8", wrapRaw ("<OrukanState preset=\"5\" custom=\"0\"><PARAMETERS\xff"));
    // The processing instruction sits inside the root's content, not before the root.
    write ("processing-instruction-in-content",
           wrapRaw ("<?xml version=\"1.0\"?><OrukanState preset=\"5\"><?x?>e<PARAMETERS/></OrukanState>"));

    const char plainText[] = "<?xml version=\"1.0\"?><OrukanState preset=\"2\"/>";
    // The size leaves out the null, so the file is the bare XML text with no wrapper.
    write ("unwrapped-xml", juce::MemoryBlock (plainText, sizeof (plainText) - 1));

    juce::MemoryBlock binary;
    uint32_t seed = 1u;
    for (int i = 0; i < 512; ++i)
    {
        // A linear congruential step from a fixed seed, so the noise is the same on every run.
        seed = seed * 1664525u + 1013904223u;
        // Appends the first byte of seed's representation in memory, one byte per step.
        binary.append (&seed, 1);
    }
    write ("binary-noise", binary);

    // Deep nesting and a large document.
    {
        juce::String deep;
        for (int i = 0; i < 200; ++i)
            deep << "<PARAMETERS>";
        for (int i = 0; i < 200; ++i)
            deep << "</PARAMETERS>";
        // 200 nested PARAMETERS elements sit inside one state element.
        write ("deep-nesting", wrap (state (plain, deep)));

        juce::String many;
        for (int i = 0; i < 2000; ++i)
            many << param (orukan::ParameterIds::all[static_cast<size_t> (i % 8)], juce::String (i % 7));
        write ("many-params", wrap (state (plain, params (many))));
    }

    // The count covers every write call made above.
    std::printf ("%d corpus files in %s\n", written, folder.getFullPathName().toRawUTF8());
    return 0;
}
