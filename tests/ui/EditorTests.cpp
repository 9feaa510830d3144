/*
 * Checks the editor's layout, repaints, preset selector, step buttons, text helpers and teardown.
 * The EditorTest fixture builds a visible editor over its own processor, and the tests call
 * editor->timerCallback() themselves, so each sync between processor and editor happens exactly
 * where a test puts it. RepaintRecorder sits on the editor as its cached image and collects every
 * area the editor or a child asks to repaint. mapped() turns the design rectangles, given in 1280
 * x 720 units, into the pixel rectangles that are expected. A test calls startRecording() before
 * the action it checks, and clears repainted after any step whose own repaints must not count.
 */
#include "engine/PluginProcessor.h"
#include "tests/engine/ProcessorTestHelpers.h"
#include "tests/support/MessagePump.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace orukan
{
namespace
{

    // Child order, back to front, as the editor adds them.
    enum Child
    {
        // Each value is the index passed to getChildComponent, and designChildAreas follows the
        // same order. numChildren is 12, and the first layout test asserts that the editor has
        // exactly that many children before it indexes them.
        distanceKnob,
        atmosphereKnob,
        dustKnob,
        bassLagKnob,
        helmetKnob,
        dryWetKnob,
        outputFader,
        lamp,
        presetSelector,
        previous,
        next,
        spectrum,
        numChildren
    };

    // Records what the editor and its children ask to have repainted, in editor pixels, without
    // a window: a component hands every invalidated area to its cached image first.
    class RepaintRecorder : public juce::CachedComponentImage
    {
    public:
        // The recorder keeps a reference to the fixture's vector. The editor owns the recorder,
        // and TearDown destroys the editor before the vector goes.
        explicit RepaintRecorder (std::vector<juce::Rectangle<int>>& target) : areas (target) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            // A full repaint is stored as one huge rectangle, so it never equals a real area and
            // wasRepainted cannot be fooled by it. Returning false tells the component that the
            // recorder has dealt with the request.
            areas.push_back ({0, 0, 100000, 100000});
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return false;
        }
        void releaseResources() override {}

    private:
        std::vector<juce::Rectangle<int>>& areas;
    };

    class EditorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The editor must be visible: a hidden JUCE component drops repaint requests before
            // they reach its cached image. A child's request reaches the editor's image shifted by
            // the child's position, which is why the recorded areas are in editor pixels.
            editor = std::make_unique<OrukanAudioProcessorEditor> (processor);
            editor->setVisible (true);
        }

        void TearDown() override { editor.reset(); }

        juce::Component& child (int index) { return *editor->getChildComponent (index); }
        // A knob is a container whose first child is the slider. The fader, lamp, buttons and
        // selector are direct children. A reference dynamic_cast throws std::bad_cast on a type
        // mismatch, which fails the test.
        juce::Slider& knobSlider (int index) { return *dynamic_cast<juce::Slider*> (child (index).getChildComponent (0)); }
        juce::Slider& fader() { return dynamic_cast<juce::Slider&> (child (outputFader)); }
        juce::Button& button (int index) { return dynamic_cast<juce::Button&> (child (index)); }
        juce::ComboBox& selector() { return dynamic_cast<juce::ComboBox&> (child (presetSelector)); }

        // The values compared here are in the units the sliders use, such as -9 dB or 4.0 m, as
        // the tests set them.
        float plain (const char* id) { return processor.getParameterValue (id); }

        // The recorder is installed only once per editor. After a test replaces the editor it must
        // reset recording, so that the next call puts a recorder on the new editor.
        void startRecording()
        {
            repainted.clear();
            if (!recording)
                editor->setCachedComponentImage (new RepaintRecorder (repainted));
            recording = true;
        }

        // The match is exact, so a larger or smaller area that covers the same place does not
        // count.
        bool wasRepainted (juce::Rectangle<int> area) const
        {
            return std::find (repainted.begin(), repainted.end(), area) != repainted.end();
        }

        OrukanAudioProcessor processor;
        std::unique_ptr<OrukanAudioProcessorEditor> editor;
        std::vector<juce::Rectangle<int>> repainted;
        bool recording = false;
    };

    // Position and size are each scaled and rounded on their own, and the width is not taken as
    // right edge minus left. For example, the distance knob at 0.75 gives 265 * 0.75 = 198.75,
    // rounded to 199, then 225, and a size of 72. juce::roundToInt sends halves to even, so 397.5
    // becomes 398 and 868.5 becomes 868.
    juce::Rectangle<int> mapped (float x, float y, float w, float h, float scale, float offsetX, float offsetY)
    {
        return {juce::roundToInt (x * scale + offsetX), juce::roundToInt (y * scale + offsetY),
                juce::roundToInt (w * scale), juce::roundToInt (h * scale)};
    }

    // The panel's design, in 1280 x 720 units.
    const juce::Rectangle<float> designChildAreas[] = {
        {265, 300, 96, 96},
        {579, 300, 96, 96},
        {879, 300, 96, 96},
        {125, 465, 64, 64},
        {416, 465, 64, 64},
        {697, 465, 64, 64},
        {946, 459, 38, 175},
        {1114, 467, 88, 92},
        {46, 631, 203, 39},
        {266, 631, 42, 40},
        {317, 631, 42, 40},
        {390, 614, 476, 90},
    };
    // There is one readout under each of the six knobs. The distance knob ends at y 300 + 96 =
    // 396, and its readout starts at 398.
    const juce::Rectangle<float> designReadoutAreas[] = {
        {267, 398, 92, 30},
        {581, 398, 92, 30},
        {881, 398, 92, 30},
        {119, 526, 77, 28},
        {410, 526, 77, 28},
        {691, 526, 77, 28},
    };
    // This square shares its centre with the lamp: 1073 + 85 = 1158 and 428 + 85 = 513, while the
    // lamp gives 1114 + 44 = 1158 and 467 + 46 = 513.
    const juce::Rectangle<float> designGlowArea{1073, 428, 170, 170};

    TEST_F (EditorTest, ChildrenAndRepaintAreasFollowTheWindowSize)
    {
        struct SizeCase
        {
            int width, height;
            float scale, offsetX, offsetY;
        };
        // The first three sizes keep 16:9 and only scale. At 1280 x 1000 the panel stays at scale
        // 1 and is centred vertically: (1000 - 720) / 2 = 140.
        const SizeCase sizes[] = {
            {1280, 720, 1.0f, 0.0f, 0.0f},
            {960, 540, 0.75f, 0.0f, 0.0f},
            {1920, 1080, 1.5f, 0.0f, 0.0f},
            {1280, 1000, 1.0f, 0.0f, 140.0f}, // a host that ignores the aspect ratio
        };

        ASSERT_EQ (editor->getNumChildComponents(), (int) numChildren);
        for (const auto& size : sizes)
        {
            SCOPED_TRACE (juce::String (size.width) + "x" + juce::String (size.height));
            editor->setSize (size.width, size.height);

            for (int i = 0; i < numChildren; ++i)
            {
                const auto& d = designChildAreas[i];
                EXPECT_EQ (child (i).getBounds(), mapped (d.getX(), d.getY(), d.getWidth(), d.getHeight(), size.scale, size.offsetX, size.offsetY))
                    << "child " << i;
            }

            // The first tick finds every readout text new; switching bypass on shows the glow.
            startRecording();
            // This is the editor's first tick, so each of the six readout texts differs from what
            // the editor last held and all of them must repaint.
            editor->timerCallback();
            for (const auto& d : designReadoutAreas)
                EXPECT_TRUE (wasRepainted (mapped (d.getX(), d.getY(), d.getWidth(), d.getHeight(), size.scale, size.offsetX, size.offsetY)))
                    << d.toString();

            const auto glow = mapped (designGlowArea.getX(), designGlowArea.getY(), designGlowArea.getWidth(),
                                      designGlowArea.getHeight(), size.scale, size.offsetX, size.offsetY);
            startRecording();
            // The toggle itself may ask for repaints. Clearing afterwards leaves only what the
            // tick asks for, so the glow must come from timerCallback.
            button (lamp).setToggleState (!button (lamp).getToggleState(), juce::sendNotificationSync);
            repainted.clear();
            editor->timerCallback();
            EXPECT_TRUE (wasRepainted (glow));

            // the next size starts from fresh texts again
            editor = std::make_unique<OrukanAudioProcessorEditor> (processor);
            editor->setVisible (true);
            recording = false;
        }
    }

    // Figures worked out by hand: halves round to even.
    TEST_F (EditorTest, LayoutFiguresAtTheLimits)
    {
        editor->setSize (960, 540);
        // At 0.75 the fader gives 946 * 0.75 = 709.5, which rounds to 710 (even). The rest are 459
        // * 0.75 = 344.25 to 344, 38 * 0.75 = 28.5 to 28 and 175 * 0.75 = 131.25 to 131.
        EXPECT_EQ (child (outputFader).getBounds(), juce::Rectangle<int> (710, 344, 28, 131));
        EXPECT_EQ (child (spectrum).getBounds(), juce::Rectangle<int> (292, 460, 357, 68));
        startRecording();
        button (lamp).setToggleState (true, juce::sendNotificationSync);
        editor->timerCallback();
        // The glow at 0.75 gives 1073 * 0.75 = 804.75 to 805, 428 * 0.75 = 321 and 170 * 0.75 =
        // 127.5 to 128.
        EXPECT_TRUE (wasRepainted ({805, 321, 128, 128}));

        editor->setSize (1920, 1080);
        EXPECT_EQ (child (distanceKnob).getBounds(), juce::Rectangle<int> (398, 450, 144, 144));
        EXPECT_EQ (child (atmosphereKnob).getBounds(), juce::Rectangle<int> (868, 450, 144, 144));
        EXPECT_EQ (child (dustKnob).getBounds(), juce::Rectangle<int> (1318, 450, 144, 144));
        // At 1.5 the selector gives 46 to 69, 631 to 946.5 and then 946, 203 to 304.5 and then
        // 304, and 39 to 58.5 and then 58.
        EXPECT_EQ (child (presetSelector).getBounds(), juce::Rectangle<int> (69, 946, 304, 58));

        editor->setSize (1280, 1000);
        // Scale 1 with the vertical offset of 140: 300 + 140 = 440.
        EXPECT_EQ (child (distanceKnob).getBounds(), juce::Rectangle<int> (265, 440, 96, 96));
    }

    TEST_F (EditorTest, WindowIsResizableAtSixteenByNine)
    {
        EXPECT_EQ (editor->getWidth(), 1280);
        EXPECT_EQ (editor->getHeight(), 720);
        EXPECT_TRUE (editor->isResizable());
        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), 960);
        EXPECT_EQ (constrainer->getMinimumHeight(), 540);
        EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
        EXPECT_EQ (constrainer->getMaximumHeight(), 1080);
        // The expected value is the float quotient widened to double, not 16.0 / 9.0 computed in
        // double. Exact equality pins that value.
        EXPECT_EQ (constrainer->getFixedAspectRatio(), (double) (16.0f / 9.0f));
    }

    TEST_F (EditorTest, SelectorOffersTheFactoryPresetsAndCustom)
    {
        auto& box = selector();
        // The eight factory presets have ids 1 to 8, which is the program index plus one. "Custom"
        // is id 100. Id 1 at start means program 0.
        ASSERT_EQ (box.getNumItems(), 9);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (box.getItemId (i), i + 1);
            EXPECT_EQ (box.getItemText (i), juce::String (factoryPresets[(size_t) i].name));
        }
        EXPECT_EQ (box.getItemId (8), 100);
        EXPECT_EQ (box.getItemText (8), "Custom");
        EXPECT_EQ (box.getSelectedId(), 1);
    }

    TEST_F (EditorTest, StepButtonsWrapAndShowThePresetAtOnce)
    {
        auto& box = selector();
        processor.setCurrentProgram (0);
        // Stepping back from the first program wraps to program 7, id 8. The selector text changes
        // at once, with no tick.
        button (previous).onClick();
        EXPECT_EQ (processor.getCurrentProgram(), 7);
        EXPECT_EQ (box.getSelectedId(), 8);
        EXPECT_EQ (box.getText(), "Earth Reference");

        button (next).onClick();
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (box.getText(), "Rover Mic");

        button (next).onClick();
        button (next).onClick();
        EXPECT_EQ (processor.getCurrentProgram(), 2);
        button (previous).onClick();
        EXPECT_EQ (processor.getCurrentProgram(), 1);
        EXPECT_EQ (box.getSelectedId(), 2);
    }

    TEST_F (EditorTest, TouchingAControlShowsCustomWithinOneTick)
    {
        auto& box = selector();
        processor.setCurrentProgram (4); // "Dust Devil"
        editor->timerCallback();
        EXPECT_EQ (box.getText(), "Dust Devil");

        knobSlider (dustKnob).setValue (0.5, juce::sendNotificationSync);
        EXPECT_EQ (plain ("dust"), 0.5f);
        // A knob change shows up as "Custom" only after the next tick, when the editor asks the
        // processor about the change.
        editor->timerCallback();
        EXPECT_EQ (box.getSelectedId(), 100);
        EXPECT_EQ (box.getText(), "Custom");

        // stepping starts from the preset loaded last
        button (next).onClick();
        // Stepping from "Custom" counts from program 4, the preset loaded last, so it goes to 5.
        // Two steps back then give program 3, "EVA Helmet".
        EXPECT_EQ (processor.getCurrentProgram(), 5);
        EXPECT_EQ (box.getText(), "Tolmen Sunset");
        button (previous).onClick();
        button (previous).onClick();
        EXPECT_EQ (box.getText(), "EVA Helmet");

        // the lamp counts as a control; loading a preset turns it off again, and the glow goes
        startRecording();
        button (lamp).setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (plain ("bypass"), 1.0f);
        editor->timerCallback();
        EXPECT_EQ (box.getText(), "Custom");
        EXPECT_TRUE (wasRepainted ({1073, 428, 170, 170}));

        // Loading program 4 switches bypass off. The tick that follows must repaint the glow away
        // again, and clearing before it leaves only that tick's repaints.
        button (next).onClick();
        EXPECT_FALSE (button (lamp).getToggleState());
        repainted.clear();
        editor->timerCallback();
        EXPECT_TRUE (wasRepainted ({1073, 428, 170, 170}));
        EXPECT_EQ (box.getText(), "Dust Devil");
    }

    TEST_F (EditorTest, PickingCustomOrNothingLeavesTheProcessorAlone)
    {
        auto& box = selector();
        processor.setCurrentProgram (3);
        editor->timerCallback();
        const auto before = processor.apvts.copyState().toXmlString();

        // Id 100 picks no program, so nothing loads. The next tick sets the selector back to the
        // loaded program, id 4.
        box.setSelectedId (100, juce::sendNotificationSync);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_FALSE (processor.isPresetModified());
        editor->timerCallback();
        EXPECT_EQ (box.getText(), "EVA Helmet");

        // Id 0 means nothing is selected. It also loads nothing, and the saved state must stay
        // identical.
        box.setSelectedId (0, juce::sendNotificationSync);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        editor->timerCallback();
        EXPECT_EQ (box.getSelectedId(), 4);
        EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);

        // with "Custom" shown, picking the preset loaded last loads it again
        knobSlider (distanceKnob).setValue (77.0, juce::sendNotificationSync);
        editor->timerCallback();
        ASSERT_EQ (box.getSelectedId(), 100);
        // The program is already current, but picking it while "Custom" is shown reloads it. This
        // restores distance and clears the modified flag.
        box.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (plain ("distance"), factoryPresets[3].distance);
        EXPECT_FALSE (processor.isPresetModified());
        editor->timerCallback();
        EXPECT_EQ (box.getSelectedId(), 4);
    }

    // The selector's menu hands a pick over with an asynchronous change notice. A tick of the
    // editor's timer that comes before the notice (on a busy machine it often does) must not set the
    // selector back to the old program, or the notice then loads the old program and the pick is lost.
    TEST_F (EditorTest, APickFromTheMenuSurvivesATickBeforeItsNotice)
    {
        // The counter only tells the test when the selector's asynchronous change notice has been
        // delivered.
        struct NoticeCounter : juce::ComboBox::Listener
        {
            int notices = 0;
            void comboBoxChanged (juce::ComboBox*) override { ++notices; }
        } counter;

        auto& box = selector();
        processor.setCurrentProgram (0);
        editor->timerCallback();
        // The counter is added after the first tick, so the only notice it can see is the one from
        // the pick below.
        box.addListener (&counter);

        // Id 5 is program 4. The tick in between must leave the selector on 5 even though the
        // processor is still on program 0.
        box.setSelectedId (5, juce::sendNotificationAsync); // what the menu does with a pick
        editor->timerCallback();
        EXPECT_EQ (box.getSelectedId(), 5);

        ASSERT_TRUE (test::pumpMessagesUntil ([&]
                                              { return counter.notices > 0; }));
        EXPECT_EQ (processor.getCurrentProgram(), 4);
        EXPECT_EQ (plain ("distance"), factoryPresets[4].distance);

        // Once handled, the ticks follow the processor again.
        editor->timerCallback();
        EXPECT_EQ (box.getText(), "Dust Devil");
        processor.setCurrentProgram (2);
        editor->timerCallback();
        EXPECT_EQ (box.getSelectedId(), 3);

        box.removeListener (&counter);
    }

    // A preset picked with the selector or the step buttons reaches the host's program parameter:
    // the host is told the program changed, with the new program already current.
    TEST_F (EditorTest, PicksInTheEditorTellTheHostTheProgramChanged)
    {
        // The recorder notes the current program at each host notice. Next goes from 0 to 1,
        // previous back to 0, previous wraps to 7, and id 6 is program 5. "Custom" adds nothing,
        // which gives {1, 0, 7, 5}.
        test::HostNoticeRecorder recorder;
        processor.setCurrentProgram (0);
        processor.addListener (&recorder);

        button (next).onClick();
        button (previous).onClick();
        button (previous).onClick();
        selector().setSelectedId (6, juce::sendNotificationSync);
        selector().setSelectedId (100, juce::sendNotificationSync); // "Custom" picks no program
        EXPECT_EQ (recorder.programsAtNotice, (std::vector<int> { 1, 0, 7, 5 }));

        processor.removeListener (&recorder);
    }

    TEST_F (EditorTest, HostProgramChangesShowOnTheNextTick)
    {
        // A program set directly on the processor leaves the selector on id 1 until the editor's
        // next tick.
        processor.setCurrentProgram (6);
        EXPECT_EQ (selector().getSelectedId(), 1);
        editor->timerCallback();
        EXPECT_EQ (selector().getText(), "Skylark Flyby");
    }

    TEST_F (EditorTest, ReadoutsRepaintOnlyWhenTheirTextChanges)
    {
        // The first tick is taken before recording, so the editor already holds every readout
        // text.
        editor->timerCallback();
        const juce::Rectangle<int> readouts[] = {{267, 398, 92, 30}, {581, 398, 92, 30}, {881, 398, 92, 30}, {119, 526, 77, 28}, {410, 526, 77, 28}, {691, 526, 77, 28}};
        const auto anyReadoutRepainted = [&]
        {
            for (const auto& r : readouts)
                if (wasRepainted (r))
                    return true;
            return false;
        };

        startRecording();
        editor->timerCallback();
        EXPECT_FALSE (anyReadoutRepainted());

        // 4.00 m and 4.04 m both read "4.0 m"
        knobSlider (distanceKnob).setValue (4.04, juce::sendNotificationSync);
        repainted.clear();
        editor->timerCallback();
        EXPECT_FALSE (anyReadoutRepainted());

        // one changed text repaints all six readouts, and nothing else of the panel
        knobSlider (bassLagKnob).setValue (0.5, juce::sendNotificationSync);
        repainted.clear();
        // A single changed text repaints all six readouts. The only other areas allowed are the
        // selector's bounds or areas inside them, for example when it switches to "Custom".
        editor->timerCallback();
        for (const auto& r : readouts)
            EXPECT_TRUE (wasRepainted (r)) << r.toString();
        for (const auto& area : repainted)
            EXPECT_TRUE (std::find (std::begin (readouts), std::end (readouts), area) != std::end (readouts) || area == child (presetSelector).getBounds() || child (presetSelector).getBounds().contains (area))
                << area.toString();
    }

    TEST_F (EditorTest, DoubleClickReturnsToTheDefault)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto doubleClick = [&] (juce::Slider& slider)
        {
            // The event is built with a click count of 2 and handed straight to mouseDoubleClick,
            // with no window and no real mouse.
            const juce::MouseEvent e (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                      juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);
            slider.mouseDoubleClick (e);
        };

        fader().setValue (-9.0, juce::sendNotificationSync);
        knobSlider (distanceKnob).setValue (100.0, juce::sendNotificationSync);
        knobSlider (dryWetKnob).setValue (0.25, juce::sendNotificationSync);
        ASSERT_EQ (plain ("outputGain"), -9.0f);

        doubleClick (fader());
        // Each control returns to the value the test expects as its default: 0 dB, 4.0 m and 1.0.
        EXPECT_EQ (plain ("outputGain"), 0.0f);
        doubleClick (knobSlider (distanceKnob));
        EXPECT_FLOAT_EQ (plain ("distance"), 4.0f);
        doubleClick (knobSlider (dryWetKnob));
        EXPECT_FLOAT_EQ (plain ("dryWet"), 1.0f);
    }

    TEST_F (EditorTest, ControlsFollowTheParameters)
    {
        auto* parameter = processor.apvts.getParameter ("atmosphere");
        // The control is checked with no tick and no message pump in between, so the attached
        // slider must follow on the calling thread. A normalised 0 for atmosphere reads as
        // "Earth".
        parameter->setValueNotifyingHost (0.0f);
        EXPECT_EQ (knobSlider (atmosphereKnob).getTextFromValue (knobSlider (atmosphereKnob).getValue()), "Earth");

        processor.apvts.getParameter ("bypass")->setValueNotifyingHost (1.0f);
        EXPECT_TRUE (button (lamp).getToggleState());
    }

    TEST (EditorText, ReadoutTextsSplitIntoNumberAndUnit)
    {
        struct Case
        {
            const char* text;
            const char* number;
            const char* unit;
        };
        // The number is the leading run of digits, sign, point and comma. A single space after it
        // is dropped, but spaces inside the unit stay, as in "% Oruk". A leading space means there
        // is no number, and the whole text becomes the unit.
        const Case cases[] = {
            {"4.0 m", "4.0", "m"},
            {"8%", "8", "%"},
            {"45% Oruk", "45", "% Oruk"},
            {"Earth", "", "Earth"},
            {"-12.5 dB", "-12.5", "dB"},
            {"+", "+", ""},
            {"1,234.5 Hz", "1,234.5", "Hz"},
            {" 7 m", "", " 7 m"},
            {"", "", ""},
        };
        for (const auto& c : cases)
        {
            const auto parts = OrukanAudioProcessorEditor::splitReadoutText (c.text);
            EXPECT_EQ (parts.number, juce::String (c.number)) << c.text;
            EXPECT_EQ (parts.unit, juce::String (c.unit)) << c.text;
        }
    }

    TEST (EditorText, TrackedTextPlacesEachGlyphAfterThePrevious)
    {
        EditorAssets assets;
        const auto font = assets.mediumFont (16.0f);
        const juce::String text ("DUST");
        const float tracking = 1.4f;

        std::vector<float> widths;
        for (int i = 0; i < text.length(); ++i)
            widths.push_back (OrukanAudioProcessorEditor::trackedWidth (text.substring (i, i + 1), font, tracking));
        const float total = OrukanAudioProcessorEditor::trackedWidth (text, font, tracking);
        // Four glyphs have three gaps, so tracking is added once between each pair of neighbours
        // and never after the last glyph.
        EXPECT_FLOAT_EQ (total, widths[0] + widths[1] + widths[2] + widths[3] + 3.0f * tracking);
        EXPECT_GT (widths[0], 4.0f);

        struct AnchorCase
        {
            juce::Justification anchor;
            float expectedStart;
        };
        const float x = 300.0f, y = 100.0f;
        // The anchor shifts the start against x = 300: left starts at x, right at x - total, and
        // centred at x - total / 2.
        for (const auto& c : {AnchorCase{juce::Justification::left, x},
                              AnchorCase{juce::Justification::right, x - total},
                              AnchorCase{juce::Justification::centred, x - total / 2.0f}})
        {
            const auto line = OrukanAudioProcessorEditor::layoutTrackedText (text, x, y, font, tracking, c.anchor);
            ASSERT_EQ (line.glyphBoxes.size(), 4u);
            float gx = c.expectedStart;
            for (size_t i = 0; i < 4; ++i)
            {
                const auto& box = line.glyphBoxes[i];
                EXPECT_FLOAT_EQ (box.getX(), gx);
                // Each box is one pixel wider on each side than its glyph plus tracking. It is as
                // tall as the 16-point font and centred on y.
                EXPECT_FLOAT_EQ (box.getWidth(), widths[i] + tracking + 2.0f);
                EXPECT_FLOAT_EQ (box.getCentreY(), y);
                EXPECT_FLOAT_EQ (box.getHeight(), 16.0f);
                gx += widths[i] + tracking;
            }
            // The loop adds tracking after the last glyph as well, so one tracking is taken off
            // before comparing with the end of the line.
            EXPECT_FLOAT_EQ (gx - tracking, c.expectedStart + total);
        }

        // a single glyph takes no tracking
        EXPECT_FLOAT_EQ (OrukanAudioProcessorEditor::trackedWidth ("D", font, 5.0f),
                         OrukanAudioProcessorEditor::trackedWidth ("D", font, 0.0f));
        EXPECT_EQ (OrukanAudioProcessorEditor::trackedWidth ("", font, 5.0f), 0.0f);
        EXPECT_TRUE (OrukanAudioProcessorEditor::layoutTrackedText ("", x, y, font, tracking, juce::Justification::left).glyphBoxes.empty());
    }

    // A probe child that notes the look and feel it sees each time that changes.
    struct LookAndFeelProbe : juce::Component
    {
        // Each change stores the look and feel now in effect and the parent's child count at that
        // moment, or -1 with no parent.
        void lookAndFeelChanged() override
        {
            seen.push_back (&getLookAndFeel());
            siblingsAtChange.push_back (getParentComponent() != nullptr ? getParentComponent()->getNumChildComponents() : -1);
        }
        std::vector<juce::LookAndFeel*> seen;
        std::vector<int> siblingsAtChange;
    };

    TEST (EditorLifetime, EveryChildDrawsWithTheEditorsLookAndFeelUntilItIsHandedBack)
    {
        OrukanAudioProcessor processor;
        // The probe is declared before the editor, so it outlives the editor and can report what
        // happened when the editor was destroyed.
        LookAndFeelProbe probe;
        auto editor = std::make_unique<OrukanAudioProcessorEditor> (processor);
        auto& editorLookAndFeel = editor->getLookAndFeel();
        EXPECT_NE (&editorLookAndFeel, &juce::LookAndFeel::getDefaultLookAndFeel());
        for (auto* c : editor->getChildren())
            EXPECT_EQ (&c->getLookAndFeel(), &editorLookAndFeel);
        // Child 0's first child is the distance knob's slider, so grandchildren inherit the
        // editor's look and feel too.
        EXPECT_EQ (&editor->getChildComponent (0)->getChildComponent (0)->getLookAndFeel(), &editorLookAndFeel);

        editor->addChildComponent (probe);
        // This drops the notice that came from adding the probe, leaving only what the editor's
        // destruction causes.
        probe.seen.clear();
        editor.reset();

        // The first thing the editor does on its way out is to take its look and feel off, while
        // all its children are still there; the probe, which outlives it, ends up with the default.
        ASSERT_FALSE (probe.seen.empty());
        EXPECT_EQ (probe.seen.front(), &juce::LookAndFeel::getDefaultLookAndFeel());
        // 13 is the editor's 12 children plus the probe. This shows that the look and feel changed
        // before any child was removed.
        EXPECT_EQ (probe.siblingsAtChange.front(), 13);
        EXPECT_EQ (&probe.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        EXPECT_EQ (probe.getParentComponent(), nullptr);
    }

    TEST (EditorLifetime, ProcessorCreatesTheEditorAndForgetsItWhenItCloses)
    {
        OrukanAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<OrukanAudioProcessorEditor*> (editor.get()), nullptr);
        // The processor tracks the editor it created, and destroying that editor clears the
        // processor's record of it.
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

} // namespace
} // namespace orukan
