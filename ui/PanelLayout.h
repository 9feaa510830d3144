#pragma once

#include <array>

namespace orukan
{

// Where everything on the panel stands, in the 1280 x 720 design space that the editor scales
// uniformly into its window.
namespace PanelLayout
{
    struct Area
    {
        float x, y, width, height;
    };

    inline constexpr float designWidth = 1280.0f;
    inline constexpr float designHeight = 720.0f;

    // The editor's children, in the order in which resized places them: the six knobs in knob
    // order (distance, atmosphere, dust, bassLag, helmet, dryWet), then the output fader, the
    // bypass lamp, the preset selector, the previous and next buttons and the spectrum display.
    inline constexpr int numChildren = 12;
    inline constexpr std::array<Area, numChildren> childAreas{{
        {265, 300, 96, 96},
        {579, 300, 96, 96},
        {879, 300, 96, 96},
        {125, 465, 64, 64},
        {416, 465, 64, 64},
        {697, 465, 64, 64},
        {946, 459, 38, 175},
        {1114, 467, 88, 92},
        {46, 631, 203, 39},
        {266, 631, 42, 40},
        {317, 631, 42, 40},
        {390, 614, 476, 90},
    }};

    // The value readouts in knob order: where their frames are painted and what the timer
    // repaints when their texts change.
    inline constexpr int numKnobs = 6;
    inline constexpr std::array<Area, numKnobs> readoutAreas{{
        {267, 398, 92, 30},
        {581, 398, 92, 30},
        {881, 398, 92, 30},
        {119, 526, 77, 28},
        {410, 526, 77, 28},
        {691, 526, 77, 28},
    }};

    inline constexpr Area bypassGlowArea{1073, 428, 170, 170};
} // namespace PanelLayout

} // namespace orukan
