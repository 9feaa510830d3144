#pragma once

#include "ui/EditorAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orukan
{

// The previous- or next-preset button, drawn from an arrow image. Clicking does not toggle.
class StepButton : public juce::Button
{
public:
    // Named "next" when isNext, else "prev".
    explicit StepButton (bool isNextButton);

    // Set by the editor; nothing is drawn while it is null.
    EditorAssets* assets = nullptr;

    const bool isNext;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepButton)
};

} // namespace orukan
