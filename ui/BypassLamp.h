#pragma once

#include "ui/EditorAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orukan
{

// The bypass switch: a lamp drawn from two images, lit while its toggle state is on. Every click
// flips the toggle state.
class BypassLamp : public juce::Button
{
public:
    BypassLamp();

    // Set by the editor; nothing is drawn while it is null.
    EditorAssets* assets = nullptr;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassLamp)
};

} // namespace orukan
