#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orukan::test
{

// The points of a spectrum curve as the display builds it: where each line of the path starts or ends.
inline std::vector<juce::Point<float>> curvePoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

} // namespace orukan::test
