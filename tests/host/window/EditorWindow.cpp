#include "tests/host/window/EditorWindow.h"

#include <algorithm>

namespace orukan::test
{

EditorWindow::EditorWindow (juce::AudioPluginInstance& instance)
    : hostEditor (instance.createEditorIfNeeded())
{
    if (hostEditor == nullptr)
        return;

    holder.setOpaque (true);
    holder.setBounds (hostEditor->getLocalBounds());
    holder.addAndMakeVisible (*hostEditor);
    hostEditor->addComponentListener (this);

    // The view attaches to the host's window once that window is shown.
    holder.addToDesktop (0);
    holder.setTopLeftPosition (0, 0);
    holder.setVisible (true);
    // The active window, as a DAW's is while the user works in it (menus close when their
    // process loses the foreground).
    holder.toFront (true);
    holder.setBounds (hostEditor->getBounds().withZeroOrigin());
}

EditorWindow::~EditorWindow()
{
    if (hostEditor != nullptr)
    {
        // JUCE's X11 embedding answers each size change of the plug-in's window with a deferred
        // call into the host's editor; those must have run before the editor goes.
        waitUntilViewFits();
        flushMessages();

        hostEditor->removeComponentListener (this);
        holder.removeChildComponent (hostEditor.get());
        hostEditor.reset();
    }

    holder.removeFromDesktop();
}

juce::Rectangle<int> EditorWindow::resizeTo (int width, int height)
{
    hostEditor->setSize (width, height);
    waitUntilViewFits();
    return hostEditor->getLocalBounds();
}

bool EditorWindow::waitUntilViewFits() const
{
    return screen::waitFor ([this]
                            {
        const auto sizes = screen::descendantWindowSizes (nativeWindow());
        // Windows of one pixel are keyboard-focus proxies, not views.
        return std::any_of (sizes.begin(), sizes.end(), [] (auto size) { return size.getWidth() > 1; })
               && std::all_of (sizes.begin(), sizes.end(), [this] (auto size)
                               { return size == hostEditor->getLocalBounds() || size.getWidth() <= 1; }); });
}

void EditorWindow::flushMessages()
{
    // Messages run in the order they were posted: once a marker posted now has run, so has
    // everything queued before it. Twice, for calls that queued ones queue in turn.
    for (int round = 0; round < 2; ++round)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done]
                                         { *done = true; });
        screen::waitFor ([done]
                         { return *done; });
    }
}

void EditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        holder.setSize (hostEditor->getWidth(), hostEditor->getHeight());
}

screen::NativeWindow EditorWindow::nativeWindow() const
{
    auto* peer = holder.getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

juce::Image EditorWindow::capture (juce::Rectangle<int> editorArea) const
{
    return screen::captureWindow (nativeWindow(), editorArea + hostEditor->getPosition());
}

bool EditorWindow::waitUntilPainted() const
{
    // A coarse grid over the panel: the artwork is nowhere near black, the host's backing is.
    return screen::waitFor ([this]
                            {
        const auto image = capture();
        if (image.isNull())
            return false;

        int dark = 0, total = 0;
        for (int y = image.getHeight() / 20; y < image.getHeight(); y += image.getHeight() / 10)
            for (int x = image.getWidth() / 20; x < image.getWidth(); x += image.getWidth() / 10)
            {
                ++total;
                if (image.getPixelAt (x, y).getBrightness() < 0.02f)
                    ++dark;
            }
        return dark * 4 < total; });
}

juce::Point<int> EditorWindow::toScreen (juce::Point<int> editorPoint) const
{
    return screen::screenBounds (nativeWindow()).getPosition() + hostEditor->getPosition() + editorPoint;
}

} // namespace orukan::test
