#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <vector>

namespace orukan::test
{

// A transparent canvas drawn by JUCE's software renderer, the same on every platform.
inline juce::Image makeCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    auto canvas = makeCanvas (width, height);
    juce::Graphics g (canvas);
    draw (g);
    return canvas;
}

// A component with its children, as it paints on screen, without a window.
inline juce::Image renderComponent (juce::Component& component)
{
    return render (component.getWidth(), component.getHeight(),
                   [&component] (juce::Graphics& g)
                   { component.paintEntireComponent (g, true); });
}

// The smallest rectangle holding every pixel whose alpha exceeds the threshold.
inline juce::Rectangle<int> paintedBounds (const juce::Image& canvas, int alphaThreshold = 0)
{
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
            if (canvas.getPixelAt (x, y).getAlpha() > alphaThreshold)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    return bounds;
}

// Centre of the pixels that pass the test, weighted by the weight each returns (0 skips a pixel).
inline juce::Point<double> weightedCentre (const juce::Image& canvas, const std::function<double (juce::Colour)>& weight)
{
    double sum = 0.0, sx = 0.0, sy = 0.0;
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
        {
            const auto w = weight (canvas.getPixelAt (x, y));
            sum += w;
            sx += w * (x + 0.5);
            sy += w * (y + 0.5);
        }
    return sum > 0.0 ? juce::Point<double> (sx / sum, sy / sum) : juce::Point<double> (-1.0, -1.0);
}

// A mouse event as the component would receive it from its peer.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods, juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                             position != downPosition);
}

// Presses the left button at from, drags to each point in turn (with the modifiers given per
// step) and releases at the last one.
struct DragStep
{
    juce::Point<float> position;
    juce::ModifierKeys keys;
};

inline void drag (juce::Component& component, juce::Point<float> from, juce::ModifierKeys keysAtPress,
                  const std::vector<DragStep>& steps)
{
    const auto withButton = [] (juce::ModifierKeys keys)
    { return keys.withFlags (juce::ModifierKeys::leftButtonModifier); };

    component.mouseDown (mouseEvent (component, from, withButton (keysAtPress), from));
    auto last = DragStep{from, keysAtPress};
    for (const auto& step : steps)
    {
        component.mouseDrag (mouseEvent (component, step.position, withButton (step.keys), from));
        last = step;
    }
    component.mouseUp (mouseEvent (component, last.position, last.keys, from));
}

} // namespace orukan::test
