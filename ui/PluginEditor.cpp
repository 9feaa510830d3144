#include "ui/PluginEditor.h"

#include "ui/PanelLayout.h"

namespace orukan
{

namespace
{
    juce::Rectangle<int> pixelArea (const OrukanAudioProcessorEditor& editor, const PanelLayout::Area& area)
    {
        return editor.scaleRect (area.x, area.y, area.width, area.height).toNearestInt();
    }
} // namespace

OrukanAudioProcessorEditor::OrukanAudioProcessorEditor (OrukanAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      editorLookAndFeel (assets),
      spectrumDisplay (processorToEdit),
      analysisSamples (static_cast<size_t> (OrukanAudioProcessor::analysisCapacity))
{
    // Every child and grandchild (the knobs' sliders, the selector's label and its pop-up menu)
    // draws through the editor's look and feel; none gets one of its own.
    setLookAndFeel (&editorLookAndFeel);

    for (auto* knob : {&distanceKnob, &atmosphereKnob, &dustKnob, &bassLagKnob, &helmetKnob, &dryWetKnob})
        addAndMakeVisible (*knob);

    bypassLamp.assets = &assets;
    prevButton.assets = &assets;
    nextButton.assets = &assets;
    spectrumDisplay.assets = &assets;

    for (int i = 0; i < (int) factoryPresets.size(); ++i)
        presetBox.addItem (factoryPresets[(size_t) i].name, i + 1);
    presetBox.addItem ("Custom", customPresetId);
    presetBox.setSelectedId (1, juce::dontSendNotification);
    presetBox.setJustificationType (juce::Justification::centredLeft);

    presetBox.onChange = [this]
    { presetBoxChanged(); };
    prevButton.onClick = [this]
    { stepPreset (-1); };
    nextButton.onClick = [this]
    { stepPreset (+1); };

    outputSlider.setSliderStyle (juce::Slider::LinearVertical);
    outputSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    addAndMakeVisible (outputSlider);
    addAndMakeVisible (bypassLamp);
    addAndMakeVisible (presetBox);
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (spectrumDisplay);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    auto& tree = processorRef.apvts;
    sliderAttachments[0] = std::make_unique<SliderAttachment> (tree, ParameterIds::distance, distanceKnob.slider);
    sliderAttachments[1] = std::make_unique<SliderAttachment> (tree, ParameterIds::atmosphere, atmosphereKnob.slider);
    sliderAttachments[2] = std::make_unique<SliderAttachment> (tree, ParameterIds::dust, dustKnob.slider);
    sliderAttachments[3] = std::make_unique<SliderAttachment> (tree, ParameterIds::bassLag, bassLagKnob.slider);
    sliderAttachments[4] = std::make_unique<SliderAttachment> (tree, ParameterIds::helmet, helmetKnob.slider);
    sliderAttachments[5] = std::make_unique<SliderAttachment> (tree, ParameterIds::dryWet, dryWetKnob.slider);
    sliderAttachments[6] = std::make_unique<SliderAttachment> (tree, ParameterIds::outputGain, outputSlider);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::bypass, bypassLamp);

    // After the attachment, which sets its own return value: the fader returns to unity gain.
    outputSlider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    setResizable (true, false);
    setResizeLimits (960, 540, 1920, 1080);
    // 16/9 as the host-side constrainers compute it, in single precision.
    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio ((double) (16.0f / 9.0f));
    setSize (1280, 720);

    startTimerHz (30);
}

OrukanAudioProcessorEditor::~OrukanAudioProcessorEditor()
{
    // The look and feel is a member and dies before the Component base: nothing may still
    // refer to it by then. The members then go in reverse order, the attachments before the
    // controls they bind and the assets last.
    setLookAndFeel (nullptr);
}

juce::Rectangle<float> OrukanAudioProcessorEditor::scaleRect (float x, float y, float w, float h) const
{
    return {x * scale + offsetX, y * scale + offsetY, w * scale, h * scale};
}

float OrukanAudioProcessorEditor::scaleValue (float v) const
{
    return v * scale;
}

void OrukanAudioProcessorEditor::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    scale = juce::jmin (w / PanelLayout::designWidth, h / PanelLayout::designHeight);
    offsetX = (w - PanelLayout::designWidth * scale) * 0.5f;
    offsetY = (h - PanelLayout::designHeight * scale) * 0.5f;

    juce::Component* const children[] = {&distanceKnob, &atmosphereKnob, &dustKnob, &bassLagKnob,
                                         &helmetKnob, &dryWetKnob, &outputSlider, &bypassLamp,
                                         &presetBox, &prevButton, &nextButton, &spectrumDisplay};
    static_assert (std::size (children) == PanelLayout::numChildren);
    for (size_t i = 0; i < std::size (children); ++i)
        children[i]->setBounds (pixelArea (*this, PanelLayout::childAreas[i]));

    for (size_t i = 0; i < readoutRects.size(); ++i)
        readoutRects[i] = pixelArea (*this, PanelLayout::readoutAreas[i]);
    bypassGlowRect = pixelArea (*this, PanelLayout::bypassGlowArea);
}

void OrukanAudioProcessorEditor::timerCallback()
{
    // Everything that waits, in one push: the display then always analyses the newest samples
    // as one unbroken stretch, once per tick, at any sample rate. Taking less than a tick's worth
    // would let the stream fill up, after which it drops the newest part of every block.
    const int pulled = processorRef.pullAnalysisSamples (analysisSamples.data(), (int) analysisSamples.size());
    if (pulled > 0)
    {
        spectrumDisplay.pushSamples (analysisSamples.data(), pulled);
        spectrumDisplay.repaint();
    }

    syncPresetBox();

    bool textChanged = false;
    const auto sliders = knobSliders();
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto text = sliders[i]->getTextFromValue (sliders[i]->getValue());
        if (text != lastValueText[i])
        {
            lastValueText[i] = std::move (text);
            textChanged = true;
        }
    }

    // All six readouts are repainted together: they are small, and one repaint keeps them in
    // step when the host moves several parameters at once.
    if (textChanged)
        for (const auto& area : readoutRects)
            if (area.getWidth() > 0 && area.getHeight() > 0)
                repaint (area);

    const bool bypassOn = bypassLamp.getToggleState();
    if (bypassOn != lastBypassState)
    {
        lastBypassState = bypassOn;
        if (bypassGlowRect.getWidth() > 0 && bypassGlowRect.getHeight() > 0)
            repaint (bypassGlowRect);
    }
}

void OrukanAudioProcessorEditor::syncPresetBox()
{
    // A pick from the selector's menu (or its keys) shows at once but reaches presetBoxChanged
    // only with the combo box's asynchronous change notice. A tick in between would find the
    // processor still on the old program and set the selector back, and the notice would then load
    // the old program: the pick would be lost. So the selector is left alone until the notice.
    if (presetBox.getSelectedId() != presetBoxSettledId)
        return;

    const int id = processorRef.isPresetModified() ? customPresetId : processorRef.getCurrentProgram() + 1;
    if (id != presetBox.getSelectedId())
    {
        ignorePresetBoxChange = true;
        presetBox.setSelectedId (id, juce::dontSendNotification);
        ignorePresetBoxChange = false;
    }
    presetBoxSettledId = id;
}

void OrukanAudioProcessorEditor::stepPreset (int delta)
{
    const int numPresets = (int) factoryPresets.size();
    int program = processorRef.getCurrentProgram() + delta;
    if (program < 0)
        program = numPresets - 1;
    if (program >= numPresets)
        program = 0;

    processorRef.selectProgramFromEditor (program);
    syncPresetBox();
}

void OrukanAudioProcessorEditor::presetBoxChanged()
{
    if (ignorePresetBoxChange)
        return;

    // "Custom" and an empty selection name no program: the processor is left alone and the
    // next tick shows what it holds.
    const int id = presetBox.getSelectedId();
    presetBoxSettledId = id;
    if (id == customPresetId || id <= 0)
        return;

    processorRef.selectProgramFromEditor (id - 1);
}

std::array<HardwareSlider*, 6> OrukanAudioProcessorEditor::knobSliders()
{
    return {&distanceKnob.slider, &atmosphereKnob.slider, &dustKnob.slider,
            &bassLagKnob.slider, &helmetKnob.slider, &dryWetKnob.slider};
}

} // namespace orukan
