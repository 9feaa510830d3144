#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

// What a host program can see and do on the desktop: the pixels that the window system shows
// in one of its windows, the top-level windows of the desktop, the mouse, and the process's own
// resident memory. Linux goes through the X server (Xlib and XTest); Windows, and Wine, through
// GDI and the input queue.
namespace orukan::test::screen
{

using NativeWindow = void*;

// The pixels of an area of a window as the window system composes them, children included (a
// hosted plug-in's editor draws into a child window of its own). Window-relative coordinates.
juce::Image captureWindow (NativeWindow window, juce::Rectangle<int> area);

// Top-level windows of the desktop that are shown at the moment.
std::vector<NativeWindow> visibleTopLevelWindows();

// Every top-level window of the desktop, shown or hidden (for leak checks).
int countTopLevelWindows();

// The sizes of every window inside the window (a hosted editor's embedding and the plug-in's own).
std::vector<juce::Rectangle<int>> descendantWindowSizes (NativeWindow window);

// The window's area on the screen.
juce::Rectangle<int> screenBounds (NativeWindow window);

// Real pointer input, as a user's mouse makes it, at screen coordinates.
void moveMouse (juce::Point<int> screenPosition);
void pressMouse();
void releaseMouse();

// The process's resident memory in bytes.
int64_t residentBytes();

// Runs the message loop until the condition holds or the deadline passes; returns whether it held.
// Every wait of the host tests is for a condition, never a fixed time.
bool waitFor (const std::function<bool()>& condition, int deadlineMilliseconds = 15000);

// Pixels that differ between two images of the same size (any channel by more than tolerance).
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0);

// Mean of (r + g + b) / 3 over the image, 0 to 255.
double meanBrightness (const juce::Image& image);

} // namespace orukan::test::screen
