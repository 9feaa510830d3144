#pragma once

#include "tests/host/window/ScreenAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace orukan::test
{

// The plug-in's editor as a DAW shows it: the host asks the instance for its editor and puts
// it into a top-level window of its own at the desktop's top left, where the plug-in's native
// view embeds itself. Closing destroys the editor and the window.
class EditorWindow : private juce::ComponentListener
{
public:
    explicit EditorWindow (juce::AudioPluginInstance& instance);
    ~EditorWindow() override;

    // The host's side of the editor; its size is what the host gave the plug-in's view.
    juce::AudioProcessorEditor& editor() const { return *hostEditor; }
    bool isOpen() const { return hostEditor != nullptr; }

    // As a DAW resizes the view when the user drags its window: the plug-in's constraint is asked
    // first, and the view takes the size it answers. Returns the size the editor now has.
    juce::Rectangle<int> resizeTo (int width, int height);

    // What the window shows in an area of the editor, read back from the window system.
    juce::Image capture (juce::Rectangle<int> editorArea) const;
    juce::Image capture() const { return capture (editor().getLocalBounds()); }

    // Waits until the plug-in's native view inside the window has taken the editor's size.
    bool waitUntilViewFits() const;

    // Waits until the plug-in has drawn its panel into the window (the host's own backing is black).
    bool waitUntilPainted() const;

    // A point of the editor on the screen, for real pointer input.
    juce::Point<int> toScreen (juce::Point<int> editorPoint) const;

    screen::NativeWindow nativeWindow() const;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    static void flushMessages();

    struct Holder : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    std::unique_ptr<juce::AudioProcessorEditor> hostEditor;
    Holder holder;
};

} // namespace orukan::test
