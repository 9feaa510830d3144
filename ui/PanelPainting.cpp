// The editor's own drawing: the artwork beneath the controls, and the screws and lettering
// above them, all at fixed places of the design space.

#include "ui/PanelLayout.h"
#include "ui/PluginEditor.h"

namespace orukan
{

namespace
{
    using Area = PanelLayout::Area;

    // Plate rectangles in design units. paintPanel gives each a drop shadow and then draws it as a
    // nine-slice of the dark plate image.
    constexpr Area plateA{40, 462, 1020, 128};
    constexpr Area plateB{4, 597, 372, 117};
    constexpr Area plateC{378, 597, 500, 117};
    // The scene image is clipped to this rectangle with rounded corners of windowCorner design
    // units, and the glass sheen is stretched over the same area.
    constexpr Area windowArea{160, 100, 954, 184};
    constexpr float windowCorner = 8.0f;
    // The bezel encloses the window on every side (x 115 to 1170 around 160 to 1114, y 82 to 313
    // around 100 to 284). It is drawn after the scene and the sheen, so it lies over the window's
    // edges.
    constexpr Area bezelArea{115, 82, 1055, 231};
    constexpr Area captionPlateArea{462, 288, 354, 24};
    constexpr Area titleLogoArea{505, 15, 270, 37};
    // Both icons are drawn with the same triangle image, stretched to these two boxes.
    constexpr Area triangleIconAreas[] = {{139, 44, 22, 20}, {1208, 674, 22, 20}};
    constexpr Area outputPanel{895, 467, 135, 185};
    constexpr Area bypassPanel{1084, 434, 150, 168};
    // The slot is drawn last in paintPanel, so it lies over the scale lines that cross it.
    constexpr Area faderSlotArea{957, 482, 13, 128};

    // The scale lines run horizontally from x 932 to x 997. The vertical fields below give the
    // first line, the spacing and the last line allowed.
    constexpr float faderScaleLeft = 932.0f, faderScaleRight = 997.0f;
    // The loop starts at y 490 and steps by 9 while y stays at or below 605.5. That gives 13
    // lines, from 490 to 598. Adding 9.0 is exact in float, so the count does not drift.
    constexpr float faderScaleTop = 490.0f, faderScaleStep = 9.0f, faderScaleLimit = 605.5f;

    // Filled over the whole editor only when the background plate image is not valid.
    constexpr juce::uint32 plainBackground = 0xFF471F15;
    constexpr juce::uint32 scaleLineDark = 0xFF1A1612;
    // Drawn at 55% alpha one design unit below each dark line.
    constexpr juce::uint32 scaleLineLight = 0xFF504842;
    // Used for the shadow pass of tracked text and for the shadow of a caption's dot. Both are
    // offset one design unit down and to the right.
    constexpr juce::uint32 textShadow = 0xFF140602;
    // Painted at 65% alpha eight times around each readout part. readoutText is then drawn over
    // it.
    constexpr juce::uint32 readoutGlow = 0xFFFF7814;
    constexpr juce::uint32 readoutText = 0xFFF0A040;
    // drawTextRow picks one of these two colours for rows whose colour is followsBypass, by the
    // bypass lamp's toggle state.
    constexpr juce::uint32 bypassLabelOn = 0xFF46240A;
    constexpr juce::uint32 bypassLabelOff = 0xFF78583C;

    // A screw is drawn as the screw image stretched to a square.
    struct Screw
    {
        // Top-left corner and side length, in design units.
        float x, y, size;
    };

    // Drawn only among the unchanging parts. With caching on, they therefore land in the lettering
    // layer.
    constexpr Screw screws[] = {
        {10, 10, 24},
        {1246, 10, 24},
        {51, 66, 24},
        {1207, 66, 24},
        {48, 378, 24},
        {10, 565, 24},
        {1246, 686, 24},
        {222, 330, 16},
        {834, 330, 16},
        {996, 330, 16},
        {51, 466, 16},
        {207, 466, 16},
        {377, 470, 16},
        {491, 470, 16},
        {661, 470, 16},
        {777, 470, 16},
        {898, 471, 16}, // the output panel's top-left corner, matching its other three
        {49, 568, 16},
        {16, 603, 16},
        {18, 678, 16},
        {1007, 471, 16},
        {898, 632, 16},
        {1009, 631, 16},
        {1091, 441, 16},
        {1211, 441, 16},
        {1091, 578, 16},
        {1211, 578, 16},
        {861, 598, 16},
        {861, 698, 16},
    };

    // Each knob's lettering, in knob order, centred on the knob.
    struct KnobCaption
    {
        // x is the horizontal centre. nameY and subtitleY are vertical centres, because
        // layoutTrackedText places a line's top half its height above y.
        float x, nameY, subtitleY;
        const char* name;
        const char* subtitle;
        // Selects the name size (16 rather than 15 units) and the readout sizes (20/18 rather than
        // 16/15 units for number/unit).
        bool large;
    };

    // paintLettering indexes this array, PanelLayout::readoutAreas and knobSliders() with the same
    // i, so all three must keep one order.
    constexpr KnobCaption knobCaptions[] = {
        {313, 439, 454, "DISTANCE", "(REVERB PATH)", true},
        {627, 439, 454, "ATMOSPHERE", "(DIFFUSION)", true},
        {927, 439, 454, "DUST STORM", "(MODULATION)", true},
        {157, 566, 581, "BASS LAG", "(LOW FREQ DECAY)", false},
        {448, 566, 581, "HELMET", "(FILTER SHAPE)", false},
        {729, 566, 581, "DRY/WET", "(MIX)", false},
    };

    // How drawTextRow renders a row.
    enum class RowKind
    {
        // One string laid out glyph by glyph, with tracking and an anchor.
        tracked,
        // first and second centred as a pair on x, with a dot between them. The anchor is not read
        // for this kind.
        dotPair,
        // Draws no text: the row's height becomes the icon's diameter.
        powerIcon
    };

    // Chooses between the semi-bold and medium fonts of the assets.
    enum class Face
    {
        medium,
        semiBold
    };

    // Tells whether x is the left edge, the right edge or the centre of a tracked row.
    enum class Anchor
    {
        left,
        right,
        centre
    };

    // A colour of 0 stands for the bypass label's colour, which follows the lamp.
    constexpr juce::uint32 followsBypass = 0;

    // One fixed piece of lettering. All distances are in design units and are scaled when drawn.
    struct TextRow
    {
        RowKind kind;
        // Converted with String::fromUTF8 before drawing.
        const char* first; // UTF-8
        // Read only for dotPair rows.
        const char* second;
        Face face;
        // Font height. For powerIcon rows it is the icon's diameter.
        float height;
        // ARGB colour, or followsBypass to take the bypass label's colour.
        juce::uint32 colour;
        // Extra space added between neighbouring glyphs.
        float tracking;
        Anchor anchor;
        // Anchor point. y is the vertical centre of the text.
        float x, y;
        // Adds a textShadow pass one design unit down and to the right, beneath the coloured pass.
        bool shadow;
    };

    // Rows 1 to 4 are drawn before the knob captions, the rest after them. The fader's scale marks
    // the ends and the middle of the output range, -24 to +24 dB.
    constexpr int rowsBeforeKnobCaptions = 4;
    // Only rows 9 and 10 (the BYPASS label and the power icon) follow the bypass lamp.
    // paintLettering therefore draws those two among the changing parts and every other row among
    // the unchanging ones.
    constexpr TextRow textRows[] = {
        {RowKind::tracked, "ORUK TERRAIN SYSTEMS", "", Face::medium, 15, 0xFFBAA599, 1.2f, Anchor::left, 58, 28, true},
        {RowKind::tracked, "MODEL: OKN-7R", "", Face::medium, 16, 0xFFB5A398, 1.2f, Anchor::right, 1214, 29, true},
        {RowKind::dotPair, "ROVER SERIES", "AUDIO EFFECT PROCESSOR", Face::medium, 17, 0xFFBFACA1, 2.0f, Anchor::centre, 640, 65, true},
        {RowKind::dotPair, "VARKAN MONS HORIZON", "DUSK", Face::medium, 14, 0xFFC8B6AA, 1.6f, Anchor::centre, 639, 300, false},
        {RowKind::tracked, "+24", "", Face::medium, 12, 0xFFCEC5BE, 0.0f, Anchor::right, 927, 496, false},
        {RowKind::tracked, "0", "", Face::medium, 12, 0xFFCEC5BE, 0.0f, Anchor::right, 927, 550, false},
        {RowKind::tracked, "-24", "", Face::medium, 12, 0xFFCEC5BE, 0.0f, Anchor::right, 927, 597, false},
        {RowKind::tracked, "OUTPUT", "", Face::medium, 14, 0xFFB0A296, 1.4f, Anchor::centre, 962, 624, false},
        {RowKind::tracked, "(-24 to +24dB)", "", Face::medium, 11, 0xFFA29388, 0.6f, Anchor::centre, 962, 641, false},
        {RowKind::tracked, "BYPASS", "", Face::semiBold, 15, followsBypass, 0.5f, Anchor::centre, 1158, 501, false},
        {RowKind::powerIcon, "", "", Face::medium, 18, followsBypass, 0.0f, Anchor::centre, 1158, 527, false},
        {RowKind::tracked, "CLICK TO ENGAGE", "", Face::medium, 12, 0xFF9B8C7F, 1.0f, Anchor::centre, 1160, 581, false},
        {RowKind::tracked, "PRESET", "", Face::medium, 13, 0xFFBAA599, 1.4f, Anchor::left, 51, 618, false},
        {RowKind::tracked, "SCROLL PRESETS", "", Face::medium, 12, 0xFFBAA599, 1.0f, Anchor::centre, 309, 688, false},
        {RowKind::dotPair, "SIGNAL SPECTRUM", "POST FX", Face::medium, 13, 0xFFBAA599, 1.4f, Anchor::centre, 628, 607, false},
        {RowKind::dotPair, "ORUKAN", "BUILT FOR HARSH ENVIRONMENTS", Face::medium, 13, 0xFF8B7D74, 1.4f, Anchor::centre, 1056, 684, false},
    };

    // Converts a row's anchor into the Justification that layoutTrackedText tests.
    juce::Justification justificationFor (Anchor anchor)
    {
        switch (anchor)
        {
            case Anchor::left:
                return juce::Justification::left;
            case Anchor::right:
                return juce::Justification::right;
            case Anchor::centre:
                return juce::Justification::centred;
        }
        // Reached only for an Anchor outside the three named values, which falls back to left.
        return juce::Justification::left;
    }

    // Width of the whole text in font, as stringBounds measures it.
    float textWidth (const juce::Font& font, const juce::String& text)
    {
        return stringBounds (font, text).getWidth();
    }

    // The box is left-aligned and vertically centred, with no ellipsis. Every caller makes the box
    // wider than the text it measured.
    void drawUnclippedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box)
    {
        g.drawText (text, box, juce::Justification::centredLeft, false);
    }
} // namespace

//==============================================================================
// Lettering

float OrukanAudioProcessorEditor::trackedWidth (const juce::String& text, const juce::Font& font, float tracking)
{
    // Adds the widths of single characters plus tracking between each neighbouring pair. For
    // example, "ABC" with tracking 2 gives wA + wB + wC + 4. An empty string gives 0. This matches
    // the total that layoutTrackedText computes, so dot captions line up with what is drawn.
    const int n = text.length();
    float width = 0.0f;
    for (int i = 0; i < n; ++i)
        width += textWidth (font, text.substring (i, i + 1));
    if (n >= 2)
        width += tracking * (float) (n - 1);
    return width;
}

// Builds one box per character, so the shadow and colour passes draw from identical positions. An
// empty text returns a line with no boxes.
OrukanAudioProcessorEditor::TrackedLine OrukanAudioProcessorEditor::layoutTrackedText (const juce::String& text, float x, float y,
                                                                                       const juce::Font& font, float tracking,
                                                                                       juce::Justification anchor)
{
    TrackedLine line;
    line.text = text;
    line.font = font;
    line.tracking = tracking;
    line.height = font.getHeight();
    // y is the line's vertical centre.
    line.top = y - line.height / 2.0f;

    const int n = text.length();
    if (n <= 0)
        return line;

    // Each glyph is measured once; both passes (shadow and colour) place it from these widths.
    std::vector<float> widths ((size_t) n);
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        widths[(size_t) i] = textWidth (font, text.substring (i, i + 1));
        total += widths[(size_t) i];
    }
    if (n >= 2)
        total += tracking * (float) (n - 1);

    // Anchoring example: a total of 100 centred on x 640 starts at 590, and right-anchored at 640
    // it starts at 540. juce::Justification::centred includes the horizontallyCentred flag.
    float gx = x;
    if (anchor.testFlags (juce::Justification::horizontallyCentred))
        gx = x - total / 2.0f;
    else if (anchor.testFlags (juce::Justification::right))
        gx = x - total;

    line.glyphBoxes.reserve ((size_t) n);
    for (const float w : widths)
    {
        // Each box is wider than the glyph's advance by tracking plus 2 pixels, so neighbouring
        // boxes overlap. Only gx, which moves by w + tracking, decides where each glyph starts.
        line.glyphBoxes.emplace_back (gx, line.top, w + tracking + 2.0f, line.height);
        gx += w + tracking;
    }
    return line;
}

void OrukanAudioProcessorEditor::drawTrackedText (juce::Graphics& g, const juce::String& text, float x, float y,
                                                  const juce::Font& font, juce::Colour colour, float tracking,
                                                  juce::Justification anchor, bool withShadow) const
{
    if (text.isEmpty())
        return;

    const auto line = layoutTrackedText (text, x, y, font, tracking, anchor);
    // The shadow goes first so the coloured pass covers it. Its offset of scale pixels equals one
    // design unit.
    if (withShadow)
        drawTrackedTextPass (g, line, scale, scale, juce::Colour (textShadow));
    drawTrackedTextPass (g, line, 0.0f, 0.0f, colour);
}

void OrukanAudioProcessorEditor::drawTrackedTextPass (juce::Graphics& g, const TrackedLine& line, float dx, float dy,
                                                      juce::Colour colour) const
{
    g.setFont (line.font);
    g.setColour (colour);
    // glyphBoxes holds one box per character of line.text, so index i selects both the character
    // and its box.
    for (size_t i = 0; i < line.glyphBoxes.size(); ++i)
        drawUnclippedText (g, line.text.substring ((int) i, (int) i + 1), line.glyphBoxes[i].translated (dx, dy));
}

// Centres the pair as a whole. For example, at scale 1 with w1 100, w2 60 and x 640, the gap is 16
// and start is 552. The second part then begins at 668, and the dot is centred at 660.
void OrukanAudioProcessorEditor::drawDotCaption (juce::Graphics& g, float x, float y, const juce::String& first,
                                                 const juce::String& second, const juce::Font& font, juce::Colour colour,
                                                 float tracking, bool withShadow) const
{
    const float w1 = trackedWidth (first, font, tracking);
    const float w2 = trackedWidth (second, font, tracking);
    const float gap = 16.0f * scale;
    const float start = x - (w1 + gap + w2) / 2.0f;

    drawTrackedText (g, first, start, y, font, colour, tracking, juce::Justification::left, withShadow);
    drawTrackedText (g, second, start + w1 + gap, y, font, colour, tracking, juce::Justification::left, withShadow);

    // The dot diameter is 18% of the font height, never below 2 pixels; a 17-pixel font gives
    // about 3.06.
    const float d = juce::jmax (0.18f * font.getHeight(), 2.0f);
    const float dotX = start + w1 + gap / 2.0f - d / 2.0f;
    const float dotY = y - d / 2.0f;
    if (withShadow)
    {
        g.setColour (juce::Colour (textShadow));
        g.fillEllipse (dotX + scale, dotY + scale, d, d);
    }
    g.setColour (colour);
    g.fillEllipse (dotX, dotY, d, d);
}

// Splits a readout into a leading number and a trailing unit. An optional sign, then digits,
// commas and dots, form the number, and the trimmed rest is the unit. "-12.5 dB" becomes "-12.5"
// and "dB".
OrukanAudioProcessorEditor::ReadoutParts OrukanAudioProcessorEditor::splitReadoutText (const juce::String& text)
{
    const int length = text.length();
    int end = (length > 0 && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    while (end < length)
    {
        const auto c = text[end];
        if (!((c >= '0' && c <= '9') || c == ',' || c == '.'))
            break;
        ++end;
    }

    // Nothing numeric at the start (for example "Off"): the whole text is drawn as the unit.
    if (end == 0)
        return {{}, text};
    return {text.substring (0, end), text.substring (end).trim()};
}

// Centres number plus gap plus unit in the area. Example at scale 1: area x 267, width 92, number
// 40, unit 20, gap 2 gives cx 282. The number starts at 282 and the unit at 324.
void OrukanAudioProcessorEditor::drawReadoutValue (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                                                   bool large) const
{
    const auto parts = splitReadoutText (text);
    const float numberSize = (large ? 20.0f : 16.0f) * scale;
    const float unitSize = (large ? 18.0f : 15.0f) * scale;
    const auto numberFont = assets.segmentFont (numberSize);
    const auto unitFont = assets.semiBoldFont (unitSize);

    const float numberWidth = parts.number.isEmpty() ? 0.0f : textWidth (numberFont, parts.number);
    const float unitWidth = parts.unit.isEmpty() ? 0.0f : textWidth (unitFont, parts.unit);
    // The 2-unit gap appears only when both parts are present, so a lone part stays centred.
    const float gap = (parts.number.isNotEmpty() && parts.unit.isNotEmpty()) ? 2.0f * scale : 0.0f;

    float cx = area.getX() + area.getWidth() / 2.0f - (gap + numberWidth + unitWidth) / 2.0f;
    const float cy = area.getY() + area.getHeight() / 2.0f;

    if (parts.number.isNotEmpty())
        drawReadoutPart (g, numberFont, parts.number, numberWidth, numberSize, cx, cy, gap);
    if (parts.unit.isNotEmpty())
        drawReadoutPart (g, unitFont, parts.unit, unitWidth, unitSize, cx, cy, gap);
}

// Draws one part with eight glow copies around it, then the text on top. It then advances the
// caller's cx past the part and the gap, so the next part follows it.
void OrukanAudioProcessorEditor::drawReadoutPart (juce::Graphics& g, const juce::Font& font, const juce::String& partText,
                                                  float width, float size, float& cx, float cy, float gap) const
{
    const juce::Rectangle<float> box (cx, cy - size / 2.0f, width + 2.0f * scale, size);

    g.setFont (font);
    g.setColour (juce::Colour (readoutGlow).withAlpha (0.65f));
    const float o = 1.5f * scale;
    // The eight neighbours at 1.5 design units, every direction except the centre.
    const juce::Point<float> glowOffsets[] = {{-o, -o}, {-o, 0.0f}, {-o, o}, {0.0f, -o}, {0.0f, o}, {o, -o}, {o, 0.0f}, {o, o}};
    for (const auto offset : glowOffsets)
        drawUnclippedText (g, partText, box + offset);

    g.setColour (juce::Colour (readoutText));
    drawUnclippedText (g, partText, box);

    cx += width + gap;
}

void OrukanAudioProcessorEditor::drawPowerIcon (juce::Graphics& g, float centreX, float centreY, float size,
                                                juce::Colour colour) const
{
    // The size is the row's scaled height, so an 18-unit row at scale 1 gives a radius of 9.
    const float r = size / 2.0f;
    juce::Path arc;
    // Clockwise from one o'clock round to eleven: the opening at the top takes the bar.
    arc.addCentredArc (centreX, centreY, r, r, 0.0f, 0.52359879f, 5.7595863f, true);

    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (2.0f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The bar runs from one design unit above the circle's top down to its centre.
    g.drawLine (centreX, centreY - r - scale, centreX, centreY, 2.0f * scale);
}

//==============================================================================
// The panel

void OrukanAudioProcessorEditor::drawShadowFor (juce::Graphics& g, float x, float y, float w, float h) const
{
    // The shadow is blurred over 6 design units (at least 1 pixel) and lowered by 3. It is drawn
    // for the scaled rectangle rounded to whole pixels.
    const juce::DropShadow shadow (juce::Colours::black.withAlpha (0.55f),
                                   juce::jmax (1, juce::roundToInt (6.0f * scale)),
                                   {0, juce::roundToInt (3.0f * scale)});
    shadow.drawForRectangle (g, scaleRect (x, y, w, h).toNearestInt());
}

// Dropping both pictures makes the next paint rebuild them, or stop using them when caching is
// off.
void OrukanAudioProcessorEditor::setLayerCachingEnabled (bool shouldCache)
{
    layerCachingEnabled = shouldCache;
    panelLayer = {};
    letteringLayer = {};
    repaint();
}

// The picture is rebuilt only when it is missing or the size or pixel scale has changed. A draw
// function passed here must therefore depend on nothing else; clearing the layer is what forces a
// redraw.
template <typename DrawFunction>
void OrukanAudioProcessorEditor::drawThroughCache (juce::Graphics& g, CachedLayer& layer, DrawFunction&& draw)
{
    if (!layerCachingEnabled)
    {
        draw (g);
        return;
    }

    const int width = getWidth();
    const int height = getHeight();
    if (width <= 0 || height <= 0)
        return;

    // Drawn at the physical resolution, so that copying the picture back lands each pixel on
    // the pixel it was drawn for and nothing is resampled twice.
    const auto pixelScale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    // A zero-size editor returned earlier, so pixelWidth and pixelHeight are at least 1 here.
    if (!layer.image.isValid() || layer.width != width || layer.height != height || layer.pixelScale != pixelScale)
    {
        // Example: a 1280 by 720 editor at pixel scale 2 gets a 2560 by 1440 image, and the
        // transform below doubles everything drawn into it.
        const int pixelWidth = juce::jmax (1, juce::roundToInt ((float) width * pixelScale));
        const int pixelHeight = juce::jmax (1, juce::roundToInt ((float) height * pixelScale));
        // Cleared to transparent, so the parts not drawn let what lies beneath show through.
        layer.image = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true, juce::SoftwareImageType());
        layer.width = width;
        layer.height = height;
        layer.pixelScale = pixelScale;

        juce::Graphics layerGraphics (layer.image);
        layerGraphics.addTransform (juce::AffineTransform::scale ((float) pixelWidth / (float) width,
                                                                  (float) pixelHeight / (float) height));
        draw (layerGraphics);
    }

    g.setOpacity (1.0f);
    // At pixel scale 1 the image maps one to one. Otherwise drawImage scales it back to the
    // editor's bounds.
    if (pixelScale == 1.0f)
        g.drawImageAt (layer.image, 0, 0);
    else
        g.drawImage (layer.image, getLocalBounds().toFloat());
}

void OrukanAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Everything beneath the children but the bypass glow changes only with the window's size
    // and pixel density; the glow lies over it, as it lies over the panel's artwork.
    drawThroughCache (g, panelLayer, [this] (juce::Graphics& layerGraphics)
                      { paintPanel (layerGraphics); });
    // Drawn on every paint, outside the cache, because it depends on the lamp.
    paintBypassGlow (g);
}

// The order is the stacking order: background, plate shadows and plates, window scene, sheen,
// bezel, caption plate, logo and icons, inset panels, readout frames, scale lines, fader slot.
// Each step lies over what came before.
void OrukanAudioProcessorEditor::paintPanel (juce::Graphics& g)
{
    using Images = EditorAssets;
    const auto& images = assets.images;
    const auto mapped = [this] (const Area& a)
    { return scaleRect (a.x, a.y, a.width, a.height); };
    const auto shadowFor = [this, &g] (const Area& a)
    { drawShadowFor (g, a.x, a.y, a.width, a.height); };

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto& background = images[Images::bg_plate_png];
    if (background.isValid())
    {
        // Scaled to the full design size at the current scale and placed at the letterbox offset.
        const auto& scaled = assets.getScaledImage (background,
                                                    juce::jmax (1, juce::roundToInt (PanelLayout::designWidth * scale)),
                                                    juce::jmax (1, juce::roundToInt (PanelLayout::designHeight * scale)));
        g.setOpacity (1.0f);
        g.drawImageAt (scaled, juce::roundToInt (offsetX), juce::roundToInt (offsetY), false);
    }
    else
    {
        g.fillAll (juce::Colour (plainBackground));
    }

    // Every shadow is drawn before any plate, so no shadow falls across a neighbouring plate.
    for (const auto& plate : {plateA, plateB, plateC})
        shadowFor (plate);
    for (const auto& plate : {plateA, plateB, plateC})
        EditorAssets::drawNineSlice (g, images[Images::plate_dark_png], mapped (plate), 28, 28, 28, 28, 0.5f * scale);

    const auto& scene = images[Images::window_scene_png];
    if (scene.isValid())
    {
        // saveState and restoreState confine the rounded clip to the scene image alone.
        g.saveState();
        juce::Path window;
        window.addRoundedRectangle (mapped (windowArea), scaleValue (windowCorner));
        g.reduceClipRegion (window);
        const auto& scaled = assets.getScaledImage (scene, juce::jmax (1, juce::roundToInt (windowArea.width * scale)),
                                                    juce::jmax (1, juce::roundToInt (windowArea.height * scale)));
        g.setOpacity (1.0f);
        g.drawImageAt (scaled, juce::roundToInt (offsetX + windowArea.x * scale),
                       juce::roundToInt (offsetY + windowArea.y * scale), false);
        g.restoreState();
    }

    // The sheen is drawn at 30% opacity. Opacity is restored at once so the bezel draws fully
    // opaque.
    g.setOpacity (0.3f);
    EditorAssets::drawImageStretched (g, images[Images::glass_sheen_add_png], mapped (windowArea));
    g.setOpacity (1.0f);

    EditorAssets::drawNineSlice (g, images[Images::window_bezel_png], mapped (bezelArea), 92, 65, 92, 65, 0.45f * scale);
    EditorAssets::drawNineSlice (g, images[Images::caption_plate_png], mapped (captionPlateArea), 70, 4, 70, 4, 0.3f * scale);

    g.setOpacity (1.0f);
    EditorAssets::drawImageStretched (g, images[Images::title_logo_png], mapped (titleLogoArea));
    for (const auto& icon : triangleIconAreas)
        EditorAssets::drawImageStretched (g, images[Images::triangle_icon_png], mapped (icon));

    shadowFor (outputPanel);
    shadowFor (bypassPanel);
    for (const auto& panel : {outputPanel, bypassPanel})
        EditorAssets::drawNineSlice (g, images[Images::panel_inset_png], mapped (panel), 20, 20, 20, 20, 0.5f * scale);

    for (const auto& readout : PanelLayout::readoutAreas)
        EditorAssets::drawNineSlice (g, images[Images::readout_png], mapped (readout), 18, 18, 18, 18, 0.5f * scale);

    // The fader's scale: engraved lines, each a dark line over a light one a design unit lower.
    const float lineThickness = juce::jmax (scale, 1.0f);
    for (float y = faderScaleTop; y <= faderScaleLimit; y += faderScaleStep)
    {
        // scaleRect with zero size serves as a point mapping from design units to pixels.
        const auto left = scaleRect (faderScaleLeft, y, 0.0f, 0.0f).getPosition();
        const auto right = scaleRect (faderScaleRight, y, 0.0f, 0.0f).getPosition();
        g.setColour (juce::Colour (scaleLineDark));
        g.drawLine ({left, right}, lineThickness);
        g.setColour (juce::Colour (scaleLineLight).withAlpha (0.55f));
        // One design unit (scale pixels) below the dark line.
        g.drawLine ({left.translated (0.0f, scale), right.translated (0.0f, scale)}, lineThickness);
    }

    g.setOpacity (1.0f);
    EditorAssets::drawNineSlice (g, images[Images::fader_slot_png], mapped (faderSlotArea), 4, 12, 4, 12, 0.5f * scale);
}

// Draws nothing when the lamp is off. The timer repaints bypassGlowRect whenever the lamp's state
// changes.
void OrukanAudioProcessorEditor::paintBypassGlow (juce::Graphics& g) const
{
    if (!bypassLamp.getToggleState())
        return;

    const auto& glow = PanelLayout::bypassGlowArea;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (0.55f);
    EditorAssets::drawImageStretched (g, assets.images[EditorAssets::bypass_glow_add_png],
                                      scaleRect (glow.x, glow.y, glow.width, glow.height));
    g.setOpacity (1.0f);
}

// Resolves the row's colour, position, font and tracking into pixels, then dispatches on its kind.
void OrukanAudioProcessorEditor::drawTextRow (juce::Graphics& g, int index) const
{
    const auto& row = textRows[index];
    // A row colour of 0 is replaced by the on or off label colour, read from the lamp at paint
    // time.
    const juce::Colour colour (row.colour != followsBypass ? row.colour
                                                           : (bypassLamp.getToggleState() ? bypassLabelOn : bypassLabelOff));
    const auto at = scaleRect (row.x, row.y, 0.0f, 0.0f).getPosition();
    const float height = scaleValue (row.height);
    const auto font = row.face == Face::semiBold ? assets.semiBoldFont (height) : assets.mediumFont (height);
    const auto first = juce::String::fromUTF8 (row.first);
    const float tracking = scaleValue (row.tracking);

    switch (row.kind)
    {
        case RowKind::tracked:
            drawTrackedText (g, first, at.x, at.y, font, colour, tracking, justificationFor (row.anchor), row.shadow);
            break;
        case RowKind::dotPair:
            drawDotCaption (g, at.x, at.y, first, juce::String::fromUTF8 (row.second), font, colour, tracking, row.shadow);
            break;
        case RowKind::powerIcon:
            drawPowerIcon (g, at.x, at.y, height, colour);
            break;
    }
}

void OrukanAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // The screws and the fixed lettering come from a picture; the readouts and what follows the
    // bypass state are drawn over it. None of them overlaps another, so the order they are drawn
    // in changes no pixel.
    if (layerCachingEnabled)
    {
        // The cached picture holds only the unchanging parts. The readouts and the bypass rows are
        // painted fresh on every call.
        drawThroughCache (g, letteringLayer, [this] (juce::Graphics& layerGraphics)
                          { paintLettering (layerGraphics, true, false); });
        paintLettering (g, false, true);
    }
    else
    {
        // Without caching, one pass draws both groups.
        paintLettering (g, true, true);
    }
}

// The two flags pick subsets. Changing parts are the readout values and the rows that follow the
// bypass lamp; unchanging parts are the screws, the other rows and the knob captions.
void OrukanAudioProcessorEditor::paintLettering (juce::Graphics& g, bool unchangingParts, bool changingParts)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    if (unchangingParts)
        for (const auto& screw : screws)
            EditorAssets::drawImageStretched (g, assets.images[EditorAssets::screw_png], scaleRect (screw.x, screw.y, screw.size, screw.size));

    const auto rowsFrom = [&] (int first, int end)
    {
        for (int row = first; row < end; ++row)
            if (textRows[row].colour == followsBypass ? changingParts : unchangingParts)
                drawTextRow (g, row);
    };

    rowsFrom (0, rowsBeforeKnobCaptions);

    const auto sliders = knobSliders();
    for (size_t i = 0; i < std::size (knobCaptions); ++i)
    {
        const auto& caption = knobCaptions[i];
        const auto& readout = PanelLayout::readoutAreas[i];
        if (changingParts)
            drawReadoutValue (g, scaleRect (readout.x, readout.y, readout.width, readout.height),
                              sliders[i]->getTextFromValue (sliders[i]->getValue()), caption.large);

        // When only the changing parts are drawn, the captions are skipped.
        if (!unchangingParts)
            continue;
        const auto name = scaleRect (caption.x, caption.nameY, 0.0f, 0.0f).getPosition();
        // Knob names are 16 design units for large knobs and 15 otherwise, with 1.4 units of
        // tracking, centred on the knob.
        drawTrackedText (g, caption.name, name.x, name.y, assets.mediumFont (scaleValue (caption.large ? 16.0f : 15.0f)),
                         juce::Colour (0xFFB0A296), scaleValue (1.4f), juce::Justification::centred, false);
        const auto subtitle = scaleRect (caption.x, caption.subtitleY, 0.0f, 0.0f).getPosition();
        drawTrackedText (g, caption.subtitle, subtitle.x, subtitle.y, assets.mediumFont (scaleValue (12.0f)),
                         juce::Colour (0xFFA29388), scaleValue (1.0f), juce::Justification::centred, false);
    }

    // Rows 4 to 15: the fader scale, the output and bypass lettering, and the preset and footer
    // captions.
    rowsFrom (rowsBeforeKnobCaptions, (int) std::size (textRows));
}

} // namespace orukan
