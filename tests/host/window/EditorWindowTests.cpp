#include "engine/Presets.h"
#include "tests/host/HostedPlugin.h"
#include "tests/host/window/EditorWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

// The editor of the built bundle in a real window of a host program, observed only as a host
// can observe it: through the pixels the window system shows, real pointer input, the host's
// parameters and programs, and the plug-in's saved state. These tests run alone (nothing else
// may cover the window they read) on a 1920 x 1080 virtual screen.

namespace orukan::test
{
namespace
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool runsUnderAddressSanitizer = true;
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer)
    constexpr bool runsUnderAddressSanitizer = true;
  #else
    constexpr bool runsUnderAddressSanitizer = false;
  #endif
#else
    constexpr bool runsUnderAddressSanitizer = false;
#endif


    // Panel areas at the default size of 1280 x 720, where one design unit is one pixel.
    const juce::Rectangle<int> readoutAreas[] = {{267, 398, 92, 30}, {581, 398, 92, 30}, {881, 398, 92, 30}, {119, 526, 77, 28}, {410, 526, 77, 28}, {691, 526, 77, 28}};
    const juce::Rectangle<int> lampArea{1114, 467, 88, 92};
    // Inside the bypass glow, left of the lamp: only the glow changes what shows here.
    const juce::Rectangle<int> glowOnlyArea{1078, 470, 34, 86};
    const juce::Rectangle<int> presetBoxArea{46, 631, 203, 39};
    const juce::Rectangle<int> previousButtonArea{266, 631, 42, 40};
    const juce::Rectangle<int> nextButtonArea{317, 631, 42, 40};

    // The largest window shown since windowsBefore was taken: a menu (the others are its drop
    // shadow's), or nothing.
    screen::NativeWindow newMenuWindow (const std::vector<screen::NativeWindow>& windowsBefore)
    {
        screen::NativeWindow menu = nullptr;
        int largest = 0;
        for (auto* candidate : screen::visibleTopLevelWindows())
        {
            const auto bounds = screen::screenBounds (candidate);
            const auto area = bounds.getWidth() * bounds.getHeight();
            if (std::find (windowsBefore.begin(), windowsBefore.end(), candidate) == windowsBefore.end() && area > largest)
            {
                largest = area;
                menu = candidate;
            }
        }
        return menu;
    }

    class HostEditorWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            instance = HostedPlugin::create (48000.0, 512);
            ASSERT_NE (instance, nullptr);
        }

        void TearDown() override
        {
            window.reset();
            HostedPlugin::settle();
            instance.reset();
        }

        void open()
        {
            window = std::make_unique<EditorWindow> (*instance);
            ASSERT_TRUE (window->isOpen());
            ASSERT_TRUE (window->waitUntilPainted());
        }

        juce::AudioProcessorParameter& parameter (int index) const
        {
            return *instance->getParameters()[index];
        }

        // Whether the plug-in's saved state names this program; keeps the document read.
        bool programInState (int program, std::unique_ptr<juce::XmlElement>& document) const
        {
            document = HostedPlugin::pluginDocument (*instance);
            return document != nullptr && document->getIntAttribute ("preset") == program;
        }

        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<EditorWindow> window;
    };

    // The host asks for sizes and the plug-in's view answers within 960 x 540 to 1920 x 1080 at 16:9;
    // whatever it answers, the panel fills the whole window.
    TEST_F (HostEditorWindow, ResizesWithinItsLimitsAtItsAspectRatio)
    {
        open();
        EXPECT_EQ (window->editor().getLocalBounds(), juce::Rectangle<int> (1280, 720));

        struct Case
        {
            int requestedWidth, requestedHeight, width, height;
        };
        const Case cases[] = {
            {960, 540, 960, 540},     // the smallest size
            {1920, 1080, 1920, 1080}, // the largest
            {1600, 700, 1245, 700},   // too wide: the width follows the height
            {1000, 1000, 1000, 563},  // too tall: the height follows the width
            {2600, 1500, 1920, 1080}, // beyond the largest
            {400, 300, 960, 540},     // below the smallest
            {1280, 720, 1280, 720},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.requestedWidth) + " x " + juce::String (c.requestedHeight));
            const auto size = window->resizeTo (c.requestedWidth, c.requestedHeight);
            EXPECT_EQ (size.getWidth(), c.width);
            EXPECT_EQ (size.getHeight(), c.height);

            // The panel is drawn over the whole new size, its right and bottom edges included.
            EXPECT_TRUE (window->waitUntilPainted());
            EXPECT_TRUE (screen::waitFor ([&]
                                          {
            const auto right = window->capture ({ size.getWidth() - 3, 0, 3, size.getHeight() });
            const auto bottom = window->capture ({ 0, size.getHeight() - 3, size.getWidth(), 3 });
            return screen::meanBrightness (right) > 8.0 && screen::meanBrightness (bottom) > 8.0; }));
        }
    }

    // A parameter turned by the host (automation) shows in its readout within a few timer ticks, and
    // only there; turned back, the readout shows exactly what it showed before.
    TEST_F (HostEditorWindow, ReadoutFollowsAParameterTurnedByTheHost)
    {
        open();

        std::vector<juce::Image> before;
        for (const auto& area : readoutAreas)
            before.push_back (window->capture (area));

        auto& distance = parameter (0);
        ASSERT_EQ (distance.getName (100), "Distance");
        const auto original = distance.getValue();

        const auto start = juce::Time::getMillisecondCounter();
        distance.setValueNotifyingHost (0.8f);
        EXPECT_TRUE (screen::waitFor ([&]
                                      { return screen::differingPixels (window->capture (readoutAreas[0]), before[0]) > 20; }));
        RecordProperty ("readoutFollowedAfterMilliseconds", static_cast<int> (juce::Time::getMillisecondCounter() - start));

        for (size_t i = 1; i < before.size(); ++i)
            EXPECT_EQ (screen::differingPixels (window->capture (readoutAreas[i]), before[i], 2), 0) << "readout " << i;

        distance.setValueNotifyingHost (original);
        EXPECT_TRUE (screen::waitFor ([&]
                                      { return screen::differingPixels (window->capture (readoutAreas[0]), before[0], 2) == 0; }));
    }

    // The plug-in's own bypass parameter set by the host lights the lamp and its glow, and clearing
    // it brings back exactly the unlit panel.
    TEST_F (HostEditorWindow, LampAndGlowFollowTheBypassParameter)
    {
        open();

        auto& bypass = parameter (7);
        ASSERT_EQ (bypass.getName (100), "Bypass");
        ASSERT_NE (&bypass, instance->getBypassParameter());
        ASSERT_LT (bypass.getValue(), 0.5f);

        const auto lampOff = window->capture (lampArea);
        const auto glowOff = window->capture (glowOnlyArea);

        bypass.setValueNotifyingHost (1.0f);
        EXPECT_TRUE (screen::waitFor ([&]
                                      { return screen::differingPixels (window->capture (lampArea), lampOff, 8) > 100; }));
        EXPECT_TRUE (screen::waitFor ([&]
                                      { return screen::meanBrightness (window->capture (glowOnlyArea)) > screen::meanBrightness (glowOff) + 3.0; }));

        bypass.setValueNotifyingHost (0.0f);
        EXPECT_TRUE (screen::waitFor ([&]
                                      { return screen::differingPixels (window->capture (lampArea), lampOff, 2) == 0 && screen::differingPixels (window->capture (glowOnlyArea), glowOff, 2) == 0; }));
    }

    // A user clicks the preset selector and then "Dust Devil" in the menu that opens: the plug-in
    // loads that program with all its values, as the plug-in's saved state shows the host.
    TEST_F (HostEditorWindow, PresetPickedWithTheMouseLoadsTheProgram)
    {
        instance->setCurrentProgram (0);
        open();

        const auto windowsBefore = screen::visibleTopLevelWindows();
        const auto selectorBefore = window->capture (presetBoxArea);

        screen::moveMouse (window->toScreen (presetBoxArea.getCentre()));
        screen::pressMouse();
        screen::releaseMouse();

        // The menu is a window of its own on the desktop.
        screen::NativeWindow menu = nullptr;
        ASSERT_TRUE (screen::waitFor ([&]
                                      { return (menu = newMenuWindow (windowsBefore)) != nullptr; }));

        // Nine items of equal height ("Rover Mic" to "Earth Reference", then "Custom") inside a thin border.
        const auto menuBounds = screen::screenBounds (menu);
        ASSERT_GT (menuBounds.getHeight(), 9 * 10);
        const auto itemHeight = static_cast<float> (menuBounds.getHeight()) / 9.0f;
        const int dustDevil = 4;
        const juce::Point<int> itemCentre{menuBounds.getCentreX(),
                                          menuBounds.getY() + juce::roundToInt ((static_cast<float> (dustDevil) + 0.5f) * itemHeight)};
        const auto itemArea = juce::Rectangle<int> (menuBounds.getWidth(), juce::roundToInt (itemHeight))
                                  .withCentre (itemCentre - menuBounds.getPosition());
        const auto itemBefore = screen::captureWindow (menu, itemArea);

        // The pointer over the item highlights it; the click picks it. JUCE's menus ignore a click in
        // the first quarter second of their life (a user's click never comes sooner).
        const auto menuSeen = juce::Time::getMillisecondCounter();
        screen::moveMouse (itemCentre);
        EXPECT_TRUE (screen::waitFor ([&]
                                      { return screen::differingPixels (screen::captureWindow (menu, itemArea), itemBefore, 8) > 50; }));
        screen::waitFor ([&]
                         { return juce::Time::getMillisecondCounter() > menuSeen + 400; });
        screen::pressMouse();
        screen::releaseMouse();

        // The processor's program, as its saved state gives it to the host.
        std::unique_ptr<juce::XmlElement> document;
        EXPECT_TRUE (screen::waitFor ([&]
                                      { return programInState (dustDevil, document); }));
        ASSERT_NE (document, nullptr);

        // The menu closes. Under Wine its window stays on the screen for about ten seconds after the
        // pick, hence the longer deadline.
        EXPECT_TRUE (screen::waitFor ([&]
                                      {
        const auto shown = screen::visibleTopLevelWindows();
        return std::find (shown.begin(), shown.end(), menu) == shown.end(); },
                                      60000));
        EXPECT_EQ (document->getIntAttribute ("custom"), 0);
        const auto values = HostedPlugin::documentValues (*document);
        EXPECT_NEAR (values.at ("distance"), factoryPresets[dustDevil].distance, 1.0e-4);
        EXPECT_NEAR (values.at ("dust"), factoryPresets[dustDevil].dust, 1.0e-4);

        // The selector shows the new name.
        EXPECT_TRUE (screen::waitFor ([&]
                                      { return screen::differingPixels (window->capture (presetBoxArea), selectorBefore, 8) > 50; }));
    }

    // A user clicks the next and previous buttons beside the selector: each click loads the
    // neighbouring program, wrapping from the last to the first.
    TEST_F (HostEditorWindow, StepButtonsClickedWithTheMouseLoadTheNeighbouringPrograms)
    {
        instance->setCurrentProgram (6);
        open();

        struct Click
        {
            juce::Rectangle<int> button;
            int program;
        };
        const Click clicks[] = {{nextButtonArea, 7}, {nextButtonArea, 0}, {previousButtonArea, 7}, {previousButtonArea, 6}};

        for (const auto& click : clicks)
        {
            screen::moveMouse (window->toScreen (click.button.getCentre()));
            screen::pressMouse();
            screen::releaseMouse();

            std::unique_ptr<juce::XmlElement> document;
            EXPECT_TRUE (screen::waitFor ([&]
                                          { return programInState (click.program, document); }))
                << "expected program " << click.program;

            // The host's program parameter follows a program picked inside the plug-in.
            EXPECT_TRUE (screen::waitFor ([&]
                                          { return instance->getCurrentProgram() == click.program; }))
                << "the host still shows program " << instance->getCurrentProgram();
        }
    }

    // Twenty rounds of opening and closing, each until the panel has been drawn: no crash, no window
    // left behind and no growth of resident memory beyond a warm-up.
    TEST_F (HostEditorWindow, OpensAndClosesTwentyTimesWithoutLeaks)
    {
        const int rounds = 20, warmUpRounds = 5;
        const auto windowsAtStart = screen::countTopLevelWindows();

        std::vector<int64_t> resident, residentOpen;
        std::vector<int> windowsAfterClosing;
        for (int round = 0; round < rounds; ++round)
        {
            open();
            if (HasFatalFailure())
                return;
            residentOpen.push_back (screen::residentBytes());

            window.reset();
            HostedPlugin::settle();
            EXPECT_EQ (instance->getActiveEditor(), nullptr);

            // The window system learns of destroyed windows asynchronously.
            screen::waitFor ([&]
                             { return screen::countTopLevelWindows() <= windowsAtStart + 1; });
            windowsAfterClosing.push_back (screen::countTopLevelWindows());
            resident.push_back (screen::residentBytes());
        }

        const auto megabytes = [] (const std::vector<int64_t>& values)
        {
            juce::String text;
            for (const auto value : values)
                text << (text.isEmpty() ? "" : " ") << juce::String (static_cast<double> (value) / (1024.0 * 1024.0), 1);
            return text;
        };
        RecordProperty ("residentMegabytesAfterEachRound", megabytes (resident).toStdString());
        std::printf ("resident MB with the editor open: %s\n", megabytes (residentOpen).toRawUTF8());
        std::printf ("resident MB after each close:     %s\n", megabytes (resident).toRawUTF8());
        std::printf ("top-level windows: %d at start, %d after the first round, %d after the last\n", windowsAtStart,
                     windowsAfterClosing.front(), windowsAfterClosing.back());

        // A window the plug-in's window system creates once may stay; none may accumulate.
        EXPECT_LE (windowsAfterClosing.front(), windowsAtStart + 1);
        EXPECT_EQ (windowsAfterClosing.back(), windowsAfterClosing.front());

        // One open editor holds several megabytes of decoded and scaled artwork, so a leaked editor
        // per round would add well over this over the fifteen measured rounds. Under
        // AddressSanitizer the resident size says nothing (freed memory waits in its quarantine,
        // hundreds of megabytes); its leak checker judges the rounds there instead.
        const auto growth = resident.back() - resident[static_cast<size_t> (warmUpRounds - 1)];
        if (! runsUnderAddressSanitizer)
        {
            EXPECT_LT (growth, int64_t{8} * 1024 * 1024) << "resident memory grew by " << growth << " bytes";
        }
        EXPECT_EQ (instance->getName(), "Orukan");
    }

} // namespace
} // namespace orukan::test
