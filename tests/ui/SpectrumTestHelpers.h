#pragma once

#include "engine/PinkNoise.h"
#include "engine/PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "ui/SpectrumDisplay.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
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

// The level a curve point stands for, from its height in the plot (c = display width / 476).
inline float levelAt (juce::Point<float> point, float c)
{
    return (point.y - 10.0f * c) / (56.0f * c) * -40.0f;
}

// The display drawn at a size into a software image.
inline juce::Image render (SpectrumDisplay& display, int width, int height)
{
    display.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    display.paint (g);
    return image;
}

// Keeps a picture for a person to look at when ORUKAN_RENDER_DIR names a folder; does nothing
// otherwise. Returns false only when the file could not be written.
inline bool saveRender (const juce::Image& image, const juce::String& name)
{
    const auto* folder = std::getenv ("ORUKAN_RENDER_DIR");
    if (folder == nullptr)
        return true;

    const auto file = juce::File (folder).getChildFile (name + "-" + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()) + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Pink noise from the plug-in's own generator, scaled to the given RMS level (1 is full scale).
inline std::vector<float> pinkNoise (size_t count, double rms, uint32_t seed)
{
    std::vector<float> noise (count);
    PinkNoise generator;
    generator.setSeed (seed);
    for (auto& x : noise)
        x = generator.nextSample();

    const auto measured = std::sqrt (std::inner_product (noise.begin(), noise.end(), noise.begin(), 0.0) / static_cast<double> (count));
    for (auto& x : noise)
        x = static_cast<float> (rms * x / measured);
    return noise;
}

// The display's bounds in the editor at its three sizes: 960 x 540, 1280 x 720 and 1920 x 1080.
inline std::vector<juce::Rectangle<int>> displayBoundsInTheEditor()
{
    std::vector<juce::Rectangle<int>> result;
    OrukanAudioProcessor processor;
    OrukanAudioProcessorEditor editor (processor);

    for (const auto& size : {juce::Point<int>{960, 540}, {1280, 720}, {1920, 1080}})
    {
        editor.setSize (size.x, size.y);
        for (auto* child : editor.getChildren())
            if (dynamic_cast<SpectrumDisplay*> (child) != nullptr)
                result.push_back (child->getBounds());
    }
    return result;
}

} // namespace orukan::test
