#include "engine/PluginProcessor.h"

#include "ui/PluginEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace orukan
{
namespace
{
    const juce::Identifier stateTreeType { "PARAMETERS" };

    // The saved state document.
    const juce::Identifier stateRootTag { "OrukanState" };
    const juce::Identifier stateVersionAttribute { "version" };
    const juce::Identifier statePresetAttribute { "preset" };
    const juce::Identifier stateCustomAttribute { "custom" };
    constexpr int stateVersion = 1;

    // How the parameter tree stores each parameter's plain value.
    const juce::Identifier parameterNodeType { "PARAM" };
    const juce::Identifier parameterIdProperty { "id" };
    const juce::Identifier parameterValueProperty { "value" };

    constexpr double tailSeconds = 4.0;
    constexpr float bypassOnThreshold = 0.5f;

    int lastProgramIndex() { return static_cast<int> (factoryPresets.size()) - 1; }

    bool isProgramIndex (int index) { return static_cast<unsigned int> (index) <= static_cast<unsigned int> (lastProgramIndex()); }

    // JUCE reads a number's decimal exponent into an int without a bound, so reading a text such as
    // "1e99999999999" overflows inside JUCE. An exponent that long makes the number 0 or infinite
    // anyway; such a text counts as unreadable. The scan follows the shape JUCE reads: blanks, a
    // sign, digits and a point, then the exponent.
    bool hasOversizedExponent (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();

        if (*p == '-' || *p == '+')
            ++p;

        while (p.isDigit() || *p == '.')
            ++p;

        if (*p != 'e' && *p != 'E')
            return false;

        ++p;

        if (*p == '-' || *p == '+')
            ++p;

        while (*p == '0')
            ++p;

        int digits = 0;
        for (; p.isDigit(); ++p)
            ++digits;

        constexpr int longestExponent = 6; // far beyond any float, far below an int's range
        return digits > longestExponent;
    }

    // The parameter tree to restore from a document's "PARAMETERS" element, read as JUCE's parameter
    // tree reads one: a child element names a parameter by its "id", the last child naming a
    // parameter is the one that counts, its first "value" attribute is the value, and a child without
    // one restores the parameter's default. What comes back holds one node per parameter and nothing
    // else, so whatever else the document carried (foreign elements and attributes, repeated nodes,
    // characters JUCE would write back broken) cannot make the state saved next unreadable. And:
    // - a parameter the document does not name keeps its current value;
    // - a value that reads as NaN or infinity, or whose text JUCE cannot read safely, would reach the
    //   audio path and silence or corrupt it, so it counts as absent and the parameter keeps its
    //   current value. A value is read as the parameter tree reads it (the text's leading number).
    juce::ValueTree restoredParameterTree (const juce::XmlElement& element,
                                           const juce::AudioProcessorValueTreeState& parameters)
    {
        juce::ValueTree tree (stateTreeType);

        for (const auto* id : ParameterIds::all)
        {
            const auto* current = parameters.getRawParameterValue (id);

            if (current == nullptr)
                continue;

            const juce::XmlElement* named = nullptr;

            for (const auto* child : element.getChildIterator())
                if (child->getStringAttribute (parameterIdProperty) == id)
                    named = child;

            juce::ValueTree node (parameterNodeType);
            node.setProperty (parameterIdProperty, juce::String (id), nullptr);

            if (named == nullptr)
            {
                node.setProperty (parameterValueProperty, current->load(), nullptr);
            }
            else if (named->hasAttribute (parameterValueProperty))
            {
                const auto text = named->getStringAttribute (parameterValueProperty);
                const auto value = hasOversizedExponent (text) ? std::numeric_limits<float>::quiet_NaN()
                                                               : text.getFloatValue();
                node.setProperty (parameterValueProperty, std::isfinite (value) ? value : current->load(), nullptr);
            }

            tree.appendChild (node, nullptr);
        }

        return tree;
    }

    // JUCE's parameter tree writes a restored value into a parameter only when its plain value
    // differs from the current one. A host may have set a parameter to any normalised value, and
    // several of them read as the same plain value: a bypass at 0.145 reads as off, and a distance
    // a hair beside the saved one can read back as the saved distance. Such a parameter would keep
    // its stray normalised value, and so would the host. Each parameter is given the normalised value
    // of its plain value in the restored tree (its default when the node holds none), as a fresh
    // instance is when it loads the same state, and the host is told.
    void setNormalisedValuesFrom (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
    {
        for (const auto& node : tree)
        {
            auto* parameter = parameters.getParameter (node.getProperty (parameterIdProperty).toString());

            if (parameter == nullptr)
                continue;

            const auto plain = node.hasProperty (parameterValueProperty)
                                   ? static_cast<float> (node.getProperty (parameterValueProperty))
                                   : parameter->convertFrom0to1 (parameter->getDefaultValue());
            const auto target = parameter->convertTo0to1 (plain);

            if (parameter->getValue() != target)
                parameter->setValueNotifyingHost (target);
        }
    }

    // True when the text, up to its end or its first zero byte, is well-formed UTF-8 in the strict
    // sense: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing
    // beyond U+10FFFF.
    bool isStrictUtf8 (const unsigned char* text, int length) noexcept
    {
        for (int i = 0; i < length && text[i] != 0;)
        {
            const unsigned char lead = text[i];
            int extra = 0;
            unsigned char low = 0x80, high = 0xbf; // the allowed range of the first continuation byte

            if (lead < 0x80)
                extra = 0;
            else if (lead >= 0xc2 && lead <= 0xdf)
                extra = 1;
            else if (lead >= 0xe0 && lead <= 0xef)
            {
                extra = 2;
                if (lead == 0xe0)
                    low = 0xa0; // overlong below U+0800
                if (lead == 0xed)
                    high = 0x9f; // surrogates
            }
            else if (lead >= 0xf0 && lead <= 0xf4)
            {
                extra = 3;
                if (lead == 0xf0)
                    low = 0x90; // overlong below U+10000
                if (lead == 0xf4)
                    high = 0x8f; // beyond U+10FFFF
            }
            else
                return false;

            if (extra > length - i - 1)
                return false;

            for (int k = 1; k <= extra; ++k)
            {
                const unsigned char c = text[i + k];
                const unsigned char lowest = k == 1 ? low : 0x80;
                const unsigned char highest = k == 1 ? high : 0xbf;

                if (c < lowest || c > highest)
                    return false;
            }

            i += extra + 1;
        }

        return true;
    }

    // True when a processing instruction ("<?...?>") appears anywhere but at the very start of the
    // text, where the XML declaration stands. JUCE's XML reader loops forever on one inside an
    // element that text follows, such as "<A><?x?>e</A>"; a saved state never holds one there.
    bool hasInnerProcessingInstruction (std::string_view text) noexcept
    {
        const auto start = text.find_first_not_of (" \t\r\n");

        if (start != std::string_view::npos && text.compare (start, 2, "<?") == 0)
        {
            const auto end = text.find ("?>", start + 2);

            if (end == std::string_view::npos)
                return false; // an unterminated declaration: JUCE rejects the text itself

            text.remove_prefix (end + 2);
        }

        return text.find ("<?") != std::string_view::npos;
    }

    // JUCE's binary wrapper holds the document's text as UTF-8, which JUCE trusts: its XML reader
    // skips the bytes that should follow the first byte of a multi-byte sequence without looking at
    // them, and so runs past the end of a text that is cut off there; and text it reads from an
    // overlong form it writes back broken, so the state it saves could not be read again. Text
    // that is not strictly UTF-8, or that would hang the reader, is no readable state. The wrapper
    // is a magic number, the text's length and the text, which ends at its first zero byte.
    bool holdsReadableText (const void* data, int sizeInBytes)
    {
        constexpr int headerSize = 8;

        if (sizeInBytes <= headerSize)
            return true; // too short to be read at all

        const auto declared = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
        const int length = std::min (sizeInBytes - headerSize, declared);

        if (length <= 0)
            return true;

        const auto* text = static_cast<const char*> (data) + headerSize;
        const std::string_view view (text, static_cast<size_t> (std::find (text, text + length, '\0') - text));

        return isStrictUtf8 (reinterpret_cast<const unsigned char*> (text), length) && ! hasInnerProcessingInstruction (view);
    }

    // An integer attribute read as JUCE reads it (the leading, optionally negative, decimal number;
    // anything else counts as 0), except that numbers beyond the int range saturate: JUCE's own
    // reading wraps them around, so "4294967296" would read as 0 and "-2147483648" overflows.
    int readIntAttribute (const juce::XmlElement& element, const juce::Identifier& name)
    {
        const auto text = element.getStringAttribute (name);
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';

        if (negative)
            ++p;

        constexpr auto limit = static_cast<int64_t> (std::numeric_limits<int>::max()) + 1;
        int64_t magnitude = 0;

        for (; p.isDigit(); ++p)
            magnitude = std::min (magnitude * 10 + static_cast<int64_t> (*p - '0'), limit);

        const auto value = negative ? -magnitude : magnitude;
        return static_cast<int> (std::clamp (value, static_cast<int64_t> (std::numeric_limits<int>::min()),
                                             static_cast<int64_t> (std::numeric_limits<int>::max())));
    }
} // namespace

OrukanAudioProcessor::OrukanAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateTreeType, createParameterLayout())
{
    for (const auto* id : ParameterIds::all)
        apvts.addParameterListener (id, this);

    cacheParameterPointers();
}

OrukanAudioProcessor::~OrukanAudioProcessor()
{
    for (const auto* id : ParameterIds::all)
        apvts.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout OrukanAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : floatParameters)
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel (definition.label)
                              .withStringFromValueFunction (definition.valueToText);

        if (definition.textToValue != nullptr)
            attributes = attributes.withValueFromStringFunction (definition.textToValue);

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { definition.id, parameterVersionHint },
            definition.name,
            juce::NormalisableRange<float> (definition.start, definition.end, 0.0f, definition.skew, false),
            defaultPreset.*(definition.presetValue),
            attributes));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { ParameterIds::bypass, parameterVersionHint },
        bypassParameterName,
        defaultPreset.bypass));

    return layout;
}

void OrukanAudioProcessor::cacheParameterPointers()
{
    distanceParam = apvts.getRawParameterValue (ParameterIds::distance);
    atmosphereParam = apvts.getRawParameterValue (ParameterIds::atmosphere);
    dustParam = apvts.getRawParameterValue (ParameterIds::dust);
    bassLagParam = apvts.getRawParameterValue (ParameterIds::bassLag);
    helmetParam = apvts.getRawParameterValue (ParameterIds::helmet);
    dryWetParam = apvts.getRawParameterValue (ParameterIds::dryWet);
    outputGainParam = apvts.getRawParameterValue (ParameterIds::outputGain);
    bypassParam = apvts.getRawParameterValue (ParameterIds::bypass);
}

ParameterSnapshot OrukanAudioProcessor::getParameterSnapshot() const
{
    const auto read = [] (const std::atomic<float>* value) { return value != nullptr ? value->load() : 0.0f; };

    ParameterSnapshot snapshot;
    snapshot.distance = read (distanceParam);
    snapshot.atmosphere = read (atmosphereParam);
    snapshot.dust = read (dustParam);
    snapshot.bassLag = read (bassLagParam);
    snapshot.helmet = read (helmetParam);
    snapshot.dryWet = read (dryWetParam);
    snapshot.outputGain = read (outputGainParam);
    snapshot.bypass = read (bypassParam) >= bypassOnThreshold ? 1.0f : 0.0f;
    return snapshot;
}

float OrukanAudioProcessor::getParameterValue (const juce::String& parameterID) const
{
    if (const auto* value = apvts.getRawParameterValue (parameterID))
        return value->load();

    return 0.0f;
}

void OrukanAudioProcessor::parameterChanged (const juce::String&, float)
{
    // May run on the audio thread: one atomic load and at most one atomic store.
    if (loadingPreset.load())
        return;

    presetModified.store (true);
}

const juce::String OrukanAudioProcessor::getName() const
{
    return "Orukan";
}

int OrukanAudioProcessor::bypassRingLength (int latency) noexcept
{
    return RingDelay::lengthFor (latency + bypassRingHeadroom);
}

void OrukanAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int channels = getTotalNumOutputChannels() >= 2 ? 2 : 1;
    const int block = std::max (samplesPerBlock, PropagationEngine::minBlockSize);

    engine.prepare (sampleRate, block, channels, getParameterSnapshot());

    bypassLatency = engine.getLatencySamples();
    setLatencySamples (bypassLatency);

    dryBuffer.setSize (std::max (channels, 2), block, false, false, true);
    dryBuffer.clear();

    analysisScratch.assign (static_cast<size_t> (block), 0.0f);
    analysisStream.clear();

    for (auto& ring : bypassDelays)
        ring.prepare (bypassRingLength (bypassLatency));

    prepared = true;
}

void OrukanAudioProcessor::releaseResources()
{
    prepared = false;
    engine.release();

    if (dryBuffer.getNumChannels() != 0 || dryBuffer.getNumSamples() != 0)
        dryBuffer.setSize (0, 0);

    std::vector<float>().swap (analysisScratch);
    for (auto& ring : bypassDelays)
        ring.release();

    bypassLatency = 0;
    setLatencySamples (0);
}

void OrukanAudioProcessor::reset()
{
    engine.reset();
    analysisStream.clear();

    for (auto& ring : bypassDelays)
        ring.clear();
}

bool OrukanAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input != output)
        return false;

    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

namespace
{
    // The channels a block works on: never more than the outputs, the buffer or two.
    struct BlockChannels
    {
        int inBuffer;
        int samples;
        int used;
    };

    BlockChannels blockChannelsFor (const juce::AudioBuffer<float>& buffer, int totalOutputs)
    {
        const int inBuffer = buffer.getNumChannels();
        const int hostChannels = std::min (totalOutputs, inBuffer);
        return { inBuffer, buffer.getNumSamples(), std::min (hostChannels, 2) };
    }

    // The steps both block functions begin with. Returns false when there is nothing to process.
    bool beginBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, const BlockChannels& channels)
    {
        // The plug-in emits no MIDI, on every path.
        midiMessages.clear();

        if (channels.samples <= 0 || channels.used <= 0)
            return false;

        for (int ch = channels.used; ch < channels.inBuffer; ++ch)
            buffer.clear (ch, 0, channels.samples);

        return true;
    }

    float finiteOrZero (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
    }
} // namespace

// What both block functions share: denormals off, MIDI cleared, unused channels silenced, silence
// while not prepared, the parameters handed to the engine once per block, and the block cut into
// chunks that fit every buffer, each chunk's input copied into dryBuffer before it is handled.
template <typename ChunkFunction>
void OrukanAudioProcessor::processInChunks (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages,
                                            ChunkFunction&& processChunk)
{
    juce::ScopedNoDenormals noDenormals;
    const auto channels = blockChannelsFor (buffer, getTotalNumOutputChannels());

    if (! beginBlock (buffer, midiMessages, channels))
        return;

    if (! prepared || dryBuffer.getNumSamples() == 0)
    {
        buffer.clear();
        return;
    }

    engine.setParameters (getParameterSnapshot());

    for (int start = 0; start < channels.samples;)
    {
        const int length = std::min (channels.samples - start, dryBuffer.getNumSamples());

        std::array<float*, 2> hostChannels {};
        std::array<float*, 2> dryChannels {};
        for (int ch = 0; ch < channels.used; ++ch)
        {
            dryBuffer.copyFrom (ch, 0, buffer, ch, start, length);
            hostChannels[static_cast<size_t> (ch)] = buffer.getWritePointer (ch) + start;
            dryChannels[static_cast<size_t> (ch)] = dryBuffer.getWritePointer (ch);
        }

        processChunk (hostChannels.data(), dryChannels.data(), channels.used, length);
        start += length;
    }
}

void OrukanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    processInChunks (buffer, midiMessages, [this] (float* const* host, float* const* dry, int used, int length)
    {
        engine.process (host, used, length);

        const float meanScale = 1.0f / static_cast<float> (used);
        for (int i = 0; i < length; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < used; ++ch)
                sum += host[ch][i];
            analysisScratch[static_cast<size_t> (i)] = sum * meanScale;
        }

        pushAnalysisSamples (analysisScratch.data(), length);

        // Every processed block feeds the bypass rings, so switching to host bypass continues in time.
        processBypassDelay (dry, used, length, nullptr);
    });
}

void OrukanAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    processInChunks (buffer, midiMessages, [this] (float* const* host, float* const* dry, int used, int length)
    {
        processBypassDelay (dry, used, length, host);

        // The engine keeps running on the copy of the input, its output unused, so that its delay
        // lines, filters and ramps stay in time: switching the host bypass off then continues
        // without a jump back to audio from before the bypass.
        engine.process (dry, used, length);
    });
}

void OrukanAudioProcessor::processBypassDelay (const float* const* input, int numChannels, int numSamples,
                                               float* const* output) noexcept
{
    if (numChannels <= 0 || numSamples <= 0 || input == nullptr || bypassDelays[0].getLength() == 0)
        return;

    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
    {
        const float* in = input[ch];

        if (in == nullptr)
            continue;

        float* out = output != nullptr ? output[ch] : nullptr;
        auto& ring = bypassDelays[static_cast<size_t> (ch)];

        // The input sample is read before the output sample of the same index is written, so the
        // two may share memory; the ring is longer than the latency, so the delayed sample is intact.
        for (int i = 0; i < numSamples; ++i)
        {
            ring.push (finiteOrZero (in[i]));

            if (out != nullptr)
                out[i] = ring.read (bypassLatency);
        }
    }
}

double OrukanAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds;
}

bool OrukanAudioProcessor::acceptsMidi() const
{
    return false;
}

bool OrukanAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* OrukanAudioProcessor::createEditor()
{
    return new OrukanAudioProcessorEditor (*this);
}

bool OrukanAudioProcessor::hasEditor() const
{
    return true;
}

int OrukanAudioProcessor::getNumPrograms()
{
    return static_cast<int> (factoryPresets.size());
}

int OrukanAudioProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void OrukanAudioProcessor::setCurrentProgram (int index)
{
    if (! isProgramIndex (index))
        return;

    const auto& preset = factoryPresets[static_cast<size_t> (index)];

    loadingPreset.store (true);

    for (const auto& definition : floatParameters)
        if (auto* parameter = apvts.getParameter (definition.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (preset.*(definition.presetValue)));

    // Every preset switches the bypass off; its value is already normalised.
    if (auto* bypass = apvts.getParameter (ParameterIds::bypass))
        bypass->setValueNotifyingHost (preset.bypass ? 1.0f : 0.0f);

    // The program index becomes visible before the modified mark clears, so a reader that sees
    // the mark cleared also sees the new program.
    currentProgram.store (index);
    presetModified.store (false);
    loadingPreset.store (false);

    // The host calls this itself when it changes its program parameter, from whatever thread it
    // likes. Its parameter then already holds the program, so no program-change notice goes back:
    // JUCE would answer one with a restart request, sent later from the plug-in's own message thread
    // (off the host's UI thread, and possibly while the host is tearing the instance down).
}

void OrukanAudioProcessor::selectProgramFromEditor (int index)
{
    if (! isProgramIndex (index))
        return;

    setCurrentProgram (index);

    // A program picked inside the plug-in must reach the host's program parameter too, or the
    // host shows and stores a stale program. The editor calls this on the message thread, where
    // JUCE passes the notice on to the host at once.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String OrukanAudioProcessor::getProgramName (int index)
{
    if (! isProgramIndex (index))
        return {};

    return factoryPresets[static_cast<size_t> (index)].name;
}

void OrukanAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void OrukanAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (stateRootTag);
    root.setAttribute (stateVersionAttribute, stateVersion);
    root.setAttribute (statePresetAttribute, currentProgram.load());
    root.setAttribute (stateCustomAttribute, presetModified.load() ? 1 : 0);

    if (auto parameters = apvts.copyState().createXml())
        root.addChildElement (parameters.release());

    copyXmlToBinary (root, destData);
}

void OrukanAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || ! holdsReadableText (data, sizeInBytes))
        return;

    const auto document = getXmlFromBinary (data, sizeInBytes);

    if (document == nullptr)
        return;

    const auto restoreParameters = [this] (const juce::XmlElement& element)
    {
        // The parameter tree may write the plain values read back from its parameters into the tree
        // it is given; the normalised values follow the values the document holds, so it gets a copy.
        const auto tree = restoredParameterTree (element, apvts);
        apvts.replaceState (tree.createCopy());
        setNormalisedValuesFrom (tree, apvts);
    };

    loadingPreset.store (true);

    if (document->hasTagName (stateRootTag.toString()))
    {
        if (const auto* parameters = document->getChildByName (stateTreeType.toString()))
            restoreParameters (*parameters);

        // Restored after the parameters, so the saved marks win over anything their writes caused.
        currentProgram.store (juce::jlimit (0, lastProgramIndex(), readIntAttribute (*document, statePresetAttribute)));
        presetModified.store (readIntAttribute (*document, stateCustomAttribute) != 0);
    }
    else if (document->hasTagName (stateTreeType.toString()))
    {
        // The bare parameter tree of an older state: program and modified mark stay as they are.
        restoreParameters (*document);
    }

    loadingPreset.store (false);
}

} // namespace orukan

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new orukan::OrukanAudioProcessor();
}
