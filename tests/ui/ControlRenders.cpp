/*
 * Writes PNG pictures of the editor's knobs, fader, bypass lamp, step buttons and preset box so a
 * person can look at them; it checks no pixels. The fixture's SetUp skips every test unless
 * ORUKAN_RENDER_DIR is set. Each test then sets a control's size, value or button state and draws
 * it over a crop of the plate with onPlate. The result goes to save, which writes a plain copy and
 * a copy three times larger. The fixture owns the assets and the look-and-feel that the controls
 * borrow.
 */
#include "tests/ui/ControlTestHelpers.h"
#include "ui/BypassLamp.h"
#include "ui/EditorAssets.h"
#include "ui/HardwareSlider.h"
#include "ui/OrukKnob.h"
#include "ui/OrukLookAndFeel.h"
#include "ui/StepButton.h"

#include <gtest/gtest.h>

namespace orukan
{
namespace
{

    // Pictures of every control for a person to look at, written only when ORUKAN_RENDER_DIR names
    // a folder. Each is drawn on a piece of the panel plate, as in the editor, and also written three
    // times larger (pixel for pixel) to judge edges and text.
    class ControlRenders : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto dir = juce::SystemStats::getEnvironmentVariable ("ORUKAN_RENDER_DIR", {});
            if (dir.isEmpty())
                GTEST_SKIP() << "set ORUKAN_RENDER_DIR to write the control renders";

            folder = juce::File (dir);
            // In JUCE, createDirectory also succeeds when the folder already exists, so runs can
            // repeat into the same folder.
            ASSERT_TRUE (folder.createDirectory());
        }

        // Looks up one decoded editor image by its enum index; the cast is needed because images
        // is indexed by size_t.
        const juce::Image& image (EditorAssets::ImageIndex index) const { return assets.images[static_cast<size_t> (index)]; }

        // The component drawn on the plate with a margin around it.
        juce::Image onPlate (juce::Component& component, int margin = 12) const
        {
            // The canvas is the component's size plus the margin on each side: a 96 pixel knob
            // with the default margin of 12 gives a 120 by 120 canvas.
            auto canvas = test::makeCanvas (component.getWidth() + 2 * margin, component.getHeight() + 2 * margin);
            juce::Graphics g (canvas);
            // Copies a region of the plate the size of the canvas, unscaled, starting at source
            // pixel 300, 320, so the control sits on plate texture rather than on transparency.
            g.drawImage (image (EditorAssets::bg_plate_png), 0, 0, canvas.getWidth(), canvas.getHeight(), 300, 320,
                         canvas.getWidth(), canvas.getHeight());
            // Moving the origin by the margin puts the component's top-left corner at 12, 12 on
            // the canvas.
            g.setOrigin (margin, margin);
            component.paintEntireComponent (g, true);
            return canvas;
        }

        void save (const juce::Image& picture, const juce::String& name) const
        {
            // A failed ASSERT inside the lambda returns only from the lambda, so the enlarged copy
            // is still attempted after a failed plain write.
            const auto write = [this] (const juce::Image& im, const juce::String& fileName)
            {
                const auto file = folder.getChildFile (fileName);
                // FileOutputStream appends to an existing file, so the old picture is deleted
                // first and each run starts a fresh file.
                file.deleteFile();
                juce::FileOutputStream out (file);
                ASSERT_TRUE (out.openedOk());
                ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (im, out));
            };

            write (picture, name + ".png");
            // Low resampling quality turns each source pixel into a solid 3 by 3 block with no
            // smoothing, so a 120 pixel canvas becomes 360 pixels.
            write (picture.rescaled (picture.getWidth() * 3, picture.getHeight() * 3, juce::Graphics::lowResamplingQuality),
                   name + "_x3.png");
        }

        juce::File folder;
        EditorAssets assets;
        // This member is declared after assets, so it is constructed after them and is built from
        // assets that are already loaded.
        OrukLookAndFeel lookAndFeel{assets};
    };

    TEST_F (ControlRenders, Knobs)
    {
        struct Size
        {
            const char* name;
            bool large;
            int pixels;
        };

        // Four sizes, each drawn at the three values below, give twelve files named like
        // knob_small_mid. The scale entries are the large and small knobs at 1.5 and 0.75 times
        // their 96 and 64 pixels.
        for (const auto& size : {Size{"large", true, 96}, Size{"small", false, 64}, Size{"large_scale1.5", true, 144},
                                 Size{"small_scale0.75", false, 48}})
        {
            OrukKnob knob (size.large);
            knob.setLookAndFeel (&lookAndFeel);
            knob.setSize (size.pixels, size.pixels);
            // A 0 to 1 range lets the three values below stand for the two ends and the middle of
            // the travel.
            knob.slider.setRange (0.0, 1.0);

            for (const auto& [value, label] : {std::pair (0.0, "min"), std::pair (0.5, "mid"), std::pair (1.0, "max")})
            {
                knob.slider.setValue (value);
                save (onPlate (knob), juce::String ("knob_") + size.name + "_" + label);
            }
            // Detaches the fixture's look-and-feel before the knob is destroyed at the end of this
            // iteration.
            knob.setLookAndFeel (nullptr);
        }
    }

    TEST_F (ControlRenders, FaderInItsSlot)
    {
        // The slot sits under the fader as the editor lays them out: 11 pixels in, 23 down.
        struct Panel : juce::Component
        {
            explicit Panel (EditorAssets& a) : assets (a) {}
            void paint (juce::Graphics& g) override
            {
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                // The panel paints before its children, so the slot lies under the fader. The 0.5
                // factor scales the source insets of 12 down to 6 on screen.
                EditorAssets::drawNineSlice (g, assets.images[EditorAssets::fader_slot_png], {11.0f, 23.0f, 13.0f, 128.0f},
                                             4, 12, 4, 12, 0.5f);
            }
            EditorAssets& assets;
        };

        Panel panel (assets);
        // Only the panel is given the look-and-feel; the fader inherits it as the panel's child.
        panel.setLookAndFeel (&lookAndFeel);
        HardwareSlider fader;
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setRange (-24.0, 12.0);
        panel.addAndMakeVisible (fader);
        panel.setSize (38, 175);
        // The fader covers the whole 38 by 175 panel, so each picture shows it over the slot at
        // its full size.
        fader.setBounds (panel.getLocalBounds());

        // 0 dB lies a third of the way down from the top of the -24 to 12 range: 12 of its 36 dB.
        for (const auto& [value, label] : {std::pair (12.0, "top"), std::pair (-24.0, "bottom"), std::pair (0.0, "0dB")})
        {
            fader.setValue (value);
            save (onPlate (panel), juce::String ("fader_") + label);
        }
        panel.setLookAndFeel (nullptr);
    }

    TEST_F (ControlRenders, LampAndStepButtons)
    {
        BypassLamp lamp;
        lamp.assets = &assets;
        lamp.setSize (88, 92);

        for (const bool on : {false, true})
        {
            // dontSendNotification changes the toggle state without notifying the button's
            // listeners.
            lamp.setToggleState (on, juce::dontSendNotification);
            const juce::String state (on ? "on" : "off");
            // setState forces the visual state directly, so the hover and pressed looks are drawn
            // without any mouse. There are six files, three for each toggle state.
            lamp.setState (juce::Button::buttonNormal);
            save (onPlate (lamp), "lamp_" + state);
            lamp.setState (juce::Button::buttonOver);
            save (onPlate (lamp), "lamp_" + state + "_hover");
            lamp.setState (juce::Button::buttonDown);
            save (onPlate (lamp), "lamp_" + state + "_pressed");
        }

        // Previous and next side by side, as in the editor: normal, hovered and pressed.
        juce::Component row;
        StepButton previous (false), next (true);
        for (auto* b : {&previous, &next})
        {
            // The step buttons draw from the fixture's assets through this pointer; no
            // look-and-feel is set on them.
            b->assets = &assets;
            row.addAndMakeVisible (b);
        }
        row.setSize (93, 40);
        previous.setBounds (0, 0, 42, 40);
        // Next starts at 51, which leaves a 9 pixel gap after previous's 42 pixels; 51 + 42 = 93
        // fills the row.
        next.setBounds (51, 0, 42, 40);

        for (const auto& [state, label] : {std::pair (juce::Button::buttonNormal, "normal"), std::pair (juce::Button::buttonOver, "hover"),
                                           std::pair (juce::Button::buttonDown, "pressed")})
        {
            // Both buttons get the same state, so each picture shows the pair in one state.
            previous.setState (state);
            next.setState (state);
            save (onPlate (row), juce::String ("step_buttons_") + label);
        }
    }

    TEST_F (ControlRenders, PresetBoxAndItsMenu)
    {
        const char* names[] = {"Rover Mic", "Varkan Mons", "Inside the Habitat", "EVA Helmet", "Dust Devil", "Tolmen Sunset",
                               "Skylark Flyby", "Earth Reference"};

        juce::Component stage;
        stage.setLookAndFeel (&lookAndFeel);
        // The stage must be large enough to hold the open menu below the box, because the menu is
        // later captured from the stage's own paint.
        stage.setBounds (0, 0, 340, 420);
        stage.setVisible (true);

        for (const auto& [scale, suffix] : {std::pair (1.0f, ""), std::pair (1.5f, "_scale1.5"), std::pair (0.75f, "_scale0.75")})
        {
            juce::ComboBox box;
            // The items get ids 1 to 8, so id 3 selects the third name; Custom has a separate id,
            // 100.
            for (int i = 0; i < 8; ++i)
                box.addItem (names[i], i + 1);
            box.addItem ("Custom", 100);
            box.setSelectedId (3, juce::dontSendNotification);
            box.setJustificationType (juce::Justification::centredLeft);
            stage.addAndMakeVisible (box);
            // Sizes are rounded from a base of 203 by 39, so the 0.75 scale gives a 152 by 29 box.
            box.setBounds (20, 20, juce::roundToInt (203.0f * scale), juce::roundToInt (39.0f * scale));

            // onPlate paints the box alone at its own origin, even though the box is a child of
            // the stage.
            save (onPlate (box), juce::String ("preset_box") + suffix);
            box.setSelectedId (100, juce::dontSendNotification);
            save (onPlate (box), juce::String ("preset_box_custom") + suffix);
            // Selects the third item again, so the menu below opens with the same item chosen.
            box.setSelectedId (3, juce::dontSendNotification);

            if (scale == 1.0f)
            {
                // The menu the box opens, shown inside the stage rather than in a window of its own.
                juce::PopupMenu menu;
                for (int i = 0; i < 8; ++i)
                    menu.addItem (i + 1, names[i], true, i + 1 == 3);
                menu.addItem (100, "Custom", true, false);
                menu.setLookAndFeel (&lookAndFeel);
                // withParentComponent places the menu inside the stage instead of in a desktop
                // window of its own. That is why rendering the stage takes the menu in.
                menu.showMenuAsync (juce::PopupMenu::Options()
                                        .withParentComponent (&stage)
                                        .withTargetComponent (&box)
                                        .withItemThatMustBeVisible (3)
                                        .withInitiallySelectedItem (3)
                                        .withMinimumWidth (box.getWidth())
                                        .withMaximumNumColumns (1)
                                        .withStandardItemHeight (box.getHeight()));

                save (test::renderComponent (stage), "preset_menu_open");
                // Closes the menu before the box it targets is removed and destroyed.
                juce::PopupMenu::dismissAllActiveMenus();
            }
            // Takes the box off the stage so that each scale's box is the only one there.
            stage.removeChildComponent (&box);
        }

        stage.setLookAndFeel (nullptr);
    }

} // namespace
} // namespace orukan
