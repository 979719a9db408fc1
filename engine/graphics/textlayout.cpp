/*
 * Lays out marked-up text into lines of styled runs that fit a width, then draws them through the
 * registered vector rasteriser and answers link, bounds and scroll queries from the same lines.
 * Layout rebuilds every line from the start: LayOutLine opens runs, ReadTag and ReadCharacter feed
 * them, PlaceCharacter moves the pen, WrapLine rolls a line back to its last blank and CloseLine
 * sets its height, baseline and alignment. The markup state and useFallback are shared by these
 * steps, changed while reading and restored by WrapLine. Horizontal positions are kept in quarter
 * pixels until runs and lines store whole pixels. Draw walks the lines from scrollLine, with
 * DrawRun placing, rotating and styling each run and DrawGlyphs emitting its outlines.
 */
#include "engine/graphics/textlayout.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/fontcache.h"
#include "engine/graphics/qxminivecdraw.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/textdrawing.h"
#include "engine/graphics/vectorfont.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace {

// Positions beyond any screen are held here so that they stay integers.
constexpr float kLayoutLimit = 1e9f;

// Halves round away from zero.
int Nearest(float v)
{
    // Clamping first keeps the cast to int defined even for huge or infinite values.
    v = std::clamp(v, -kLayoutLimit, kLayoutLimit);
    // 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(v >= 0 ? v + 0.5f : v - 0.5f);
}

// Cuts toward zero after the same clamp: -2.7 gives -2.
int Truncate(float v) { return static_cast<int>(std::clamp(v, -kLayoutLimit, kLayoutLimit)); }

// Null while no text drawing is registered; text is then laid out without fonts.
TFontCache* Fonts()
{
    TTextDrawing* drawing = TTextDrawing::Current();
    return drawing ? &drawing->GetFontCache() : nullptr;
}

// A filled rectangle in the vector drawer's path format, corners in path units.
struct TRectPath
{
    // Two leading bytes, five corner records of one byte plus two 16-bit coordinates, and one
    // closing byte: 2 + 25 + 1 = 28.
    uint8_t bytes[28];

    TRectPath(int x0, int y0, int x1, int y1)
    {
        uint8_t* p = bytes;
        *p++ = 2;
        *p++ = 1;
        // The first corner is repeated at the end so the outline closes.
        const int corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (int i = 0; i < 5; ++i) {
            *p++ = i == 0 ? 4 : 5;
            for (int v : corners[i]) {
                // Each coordinate is scaled by 128, clamped to the 16-bit range and stored low
                // byte first; a corner of 300 gives 38400, which clamps to 32767.
                const int16_t scaled = static_cast<int16_t>(std::clamp(v * 128, -32768, 32767));
                *p++ = static_cast<uint8_t>(scaled & 0xFF);
                *p++ = static_cast<uint8_t>(scaled >> 8 & 0xFF);
            }
        }
        *p = 8;
    }
};

}  // namespace

TTextRun::TTextRun(const TMarkupState& markup, int startIndex, TVectorFont* fallback) : start(startIndex)
{
    const TextStyle& style = markup.GetStyle();
    TFontCache* fonts = Fonts();
    // Null without registered fonts or when the cache returns none; scale and baseline are then
    // left as they are.
    font = fonts ? fonts->Get(style.face) : nullptr;
    // With a fallback the run draws in it but keeps the style's font in styleFont, so
    // PlaceCharacter can go back to that font once it has a character again.
    if (fallback) {
        styleFont = font;
        font = fallback;
    }
    size = style.size;
    colour = style.colour;
    if (font) {
        // Maps font units to quarter pixels so that ascent plus descent spans 0.8 of the size in
        // pixels: size 20 with ascent + descent 1000 gives 0.064, i.e. 64 quarter units or 16
        // pixels.
        scale = 0.8f * 4.0f * static_cast<float>(size) / (font->GetAscent() + font->GetDescent());
        // In quarter units, as DrawRun multiplies it by 0.25; with ascent 800 and no margin, 800 *
        // 0.064 gives 51.
        baseline = static_cast<int>((font->GetAscent() + font->GetMargin(true)) * scale);
    }
    bold = markup.bold;
    italic = markup.italic;
    underline = markup.underline;
    link = markup.link;
    linkColour = markup.linkColour;
    outlineSize = markup.outlineSize;
    outlineColour = markup.outlineColour;
}

// The config value chooses between the two ways Draw places lines vertically.
TTextLayout::TTextLayout(int layoutFlags)
    : flags(layoutFlags), textSpriteRender(GetConfig("textspriterender").ToInt() > 0)
{
}

TTextLayout* TTextLayout::Create(const TString& text, int width, int height, int flags, const char* fontName,
                                 int fontSize, const TColor& colour)
{
    auto* layout = new TTextLayout(flags);
    // A null or empty name falls back to "__DEFAULT"; the layout is complete on return and is
    // released with Delete.
    layout->fontName = fontName && *fontName ? fontName : "__DEFAULT";
    layout->fontSize = fontSize;
    layout->colour = colour;
    layout->width = width;
    layout->height = height;
    layout->text = text;
    layout->textLength = text.Length();
    layout->Layout();
    return layout;
}

void TTextLayout::Delete(TTextLayout* layout) { delete layout; }

void TTextLayout::SetText(const TString& value)
{
    // Each of these setters returns early on an unchanged value and otherwise lays out the whole
    // text again.
    if (value == text)
        return;
    text = value;
    textLength = text.Length();
    Layout();
}

void TTextLayout::SetFont(const char* name)
{
    const TString value = name && *name ? name : "__DEFAULT";
    if (value == fontName)
        return;
    fontName = value;
    Layout();
}

void TTextLayout::SetFontSize(int size)
{
    if (size == fontSize)
        return;
    fontSize = size;
    Layout();
}

void TTextLayout::SetColor(const TColor& value)
{
    if (value == colour)
        return;
    // The colour is the base style the markup resets to, so runs take a new one only through a new
    // layout.
    colour = value;
    Layout();
}

void TTextLayout::SetRotation(float degrees, int originX, int originY)
{
    const float radians = degrees * 3.14159265358979f / 180.0f;
    cosAngle = std::cos(radians);
    sinAngle = std::sin(radians);
    // Near-zero angles, 360 degrees included, are snapped to exactly 1 and 0, so the sinAngle test
    // in DrawRun skips rotation.
    if (std::fabs(cosAngle - 1) < 0.0001f && std::fabs(sinAngle) < 0.0001f) {
        cosAngle = 1;
        sinAngle = 0;
    }
    rotOriginX = originX;
    rotOriginY = originY;
    Layout();
}

// The state of the line being built.
struct TTextLayout::TLineBuilder
{
    // Runs are pushed here as they finish; CloseLine appends the line to lines.
    std::shared_ptr<TTextLine> line = std::make_shared<TTextLine>();
    TVectorFont* fallback = nullptr;
    // Index of the next byte read in text.
    int position = 0;
    // Pen values are in quarter pixels; pending is the correction PlaceGlyph defers to the next
    // glyph and firstAdjust the shift given to the line's first glyph.
    float penX = 0, pending = 0, firstAdjust = 0;
    bool firstGlyph = true, prevItalic = false, hasChar = false;
    // Outline sizes of the first and last glyph, reserved at both ends by Overflows and used by
    // CloseLine's left and right alignment.
    float firstOutline = 0, lastOutline = 0;
    // Start of the last character placed on the line; -1 before any.
    int lastCharStart = -1;
    // The last blank: where it is, the pen before it and what to go back to when the line breaks
    // there (the markup as it was, so tags after the blank are not applied twice).
    int breakPos = 0;
    // Zero means no blank yet; a blank met while the pen is still at 0 also counts as none.
    float xAtBreak = 0;
    // Start of the last character before that blank, where runs are cut back when the line wraps
    // there.
    int lastBeforeBreak = -1;
    bool fallbackAtBreak = false;
    bool markupSaved = false;
    TMarkupState markupAtBreak;
    // Extra height added by line-break tags.
    int pad = 0;
    // done stops LayOutLine; alignChanged makes CloseLine take the markup's new alignment for the
    // lines after this one.
    bool done = false, alignChanged = false;
};

void TTextLayout::Layout()
{
    // Everything is rebuilt from the start of the text, with the markup reset to the layout's base
    // font, size and colour.
    lines.clear();
    markup.Reset({fontName, fontSize, colour});
    TFontCache* fonts = Fonts();
    // One fallback font serves characters the styled font lacks; null without a font cache.
    TVectorFont* fallback = fonts ? fonts->Get("fonts/default.mvec") : nullptr;
    alignOverride = -1;
    useFallback = false;
    totalHeight = 0;
    int position = 0;
    // Each pass builds one line starting where the previous one stopped reading.
    while (position < textLength) {
        TLineBuilder b;
        b.fallback = fallback;
        b.position = b.breakPos = position;
        LayOutLine(b);
        CloseLine(b);
        position = b.position;
    }
    anchorY = 0;
    offsetY = 0;
    // With height 100 and totalHeight 60, middle gives anchorY 50 and offsetY -30, so the block
    // spans 20 to 80; bottom gives 100 and -60.
    if (flags & kTextMiddle) {
        anchorY = height / 2;
        offsetY = -static_cast<float>(totalHeight) * 0.5f;
    } else if (flags & kTextBottom) {
        anchorY = height;
        offsetY = -static_cast<float>(totalHeight);
    }
}

namespace {

// The pen moves by the advance, or by the ink's right edge when that reaches further (the rest
// comes back before the next glyph).
void PlaceGlyph(float& penX, float& pending, const TVectorFont& font, int glyph, float scale)
{
    // The previous glyph's correction is applied first, so over both glyphs the pen moves by the
    // sum of their advances.
    penX += pending;
    const float advance = font.GetAdvance(glyph), right = font.GetXMax(glyph);
    // At scale 1, advance 10 and ink edge 12 move the pen 12 and leave pending at -2 for the next
    // glyph.
    if (advance < right) {
        penX += right * scale;
        pending = (advance - right) * scale;
    } else {
        penX += advance * scale;
        pending = 0;
    }
}

}  // namespace

void TTextLayout::LayOutLine(TLineBuilder& b)
{
    // Each iteration makes one run, ended by a tag, a line end, a change of font or an overflow; a
    // run holding only markup still goes into the line.
    while (b.position < textLength && !b.done) {
        TTextRun run(markup, b.position, useFallback ? b.fallback : nullptr);
        int items = 0;
        // Quarter units become whole pixels: a pen of 37.6 rounds to 38, and 38 / 4 gives 9.
        run.x0 = Nearest(b.penX) / 4;
        float italicAdvance = 0;
        // Entering italics moves the pen by a third of the descent and leaving them by a third of
        // the ascent, both scaled.
        if (run.italic != b.prevItalic) {
            if (run.font)
                italicAdvance = (b.prevItalic ? run.font->GetAscent() : run.font->GetDescent()) * run.scale / 3;
            b.penX += italicAdvance;
            b.prevItalic = run.italic;
        }
        int runLast = -1;  // start of the run's last character
        // The run stays open while its end is -2; ReadTag and the closing branches of
        // ReadCharacter set the end.
        while (run.end == -2) {
            if (ReadTag(b, run, italicAdvance, items))
                break;
            ReadCharacter(b, run, runLast, items);
        }
        run.x1 = Nearest(b.penX) / 4;
        // A run with no content gets zero size and baseline so CloseLine's maxima ignore it.
        if (items == 0)
            run.size = run.baseline = 0;
        b.line->runs.push_back(std::move(run));
    }
}

bool TTextLayout::ReadTag(TLineBuilder& b, TTextRun& run, float italicAdvance, int& items)
{
    if (text.CStr()[b.position] != '<')
        return false;
    // Before the first tag after a blank (a break pen set and nothing saved yet) the markup is
    // saved for WrapLine.
    if (b.xAtBreak != 0 && !b.markupSaved) {
        b.markupAtBreak = markup;
        b.markupSaved = true;
    }
    TTagResult tag;
    // A '<' that does not parse returns false and is read as an ordinary character.
    if (!markup.ParseTag(text.CStr(), textLength, b.position, tag))
        return false;
    // A cursor tag takes back the italic shift made at the run's start and counts as content.
    if (tag.cursor) {
        b.penX -= italicAdvance;
        ++items;
    }
    if (tag.lineBreak) {
        ++items;
        b.pad += tag.pad;
        b.done = true;
    }
    // The run ends on the byte before the tag, and the tag itself is skipped by its length.
    run.end = b.position - 1;
    run.cursor = tag.cursor;
    b.position += tag.length;
    // An alignment change ends the line, since CloseLine applies the new alignment only from the
    // next line.
    if (tag.alignChanged) {
        b.alignChanged = true;
        b.done = true;
    }
    if (tag.tab) {
        // A tab puts the pen at an absolute position.
        b.penX = static_cast<float>(tag.tab);
        run.tab = tag.tab;
    }
    return true;
}

void TTextLayout::ReadCharacter(TLineBuilder& b, TTextRun& run, int& runLast, int& items)
{
    const int charStart = b.position;
    // A backslash makes the next byte literal, so a '<' after it is never seen by ReadTag.
    if (text.CStr()[b.position] == '\\' && b.position + 1 < textLength)
        ++b.position;
    const uint32_t code = DecodeUtf8(text.CStr(), textLength, b.position);
    // The run's previous character, or start - 1 when the run is still empty, which leaves end
    // below start.
    const int before = runLast >= 0 ? runLast : run.start - 1;
    if (code == 0 || code == '\n') {  // 0: the text ends (a sequence cut short, or a terminator)
        // A line break is read as a character: a line that holds nothing else is a line all the same.
        if (code == '\n')
            ++items;
        run.end = before;
        // A newline is consumed; a 0 jumps to the end of the text so Layout's loop stops.
        b.position = code == 0 ? textLength : b.position + 1;
        b.done = true;
        return;
    }
    ++items;
    // A blank records where the line may break and the state to return to; clearing markupSaved
    // lets the next tag save the markup anew.
    if (code == ' ') {
        b.breakPos = charStart;
        b.xAtBreak = b.penX;
        b.lastBeforeBreak = b.lastCharStart;
        b.fallbackAtBreak = useFallback;
        b.markupSaved = false;
    }
    const float penBefore = b.penX, pendingBefore = b.pending;
    // Moving position back makes the next run read the character again in the other font.
    if (!PlaceCharacter(b, run, code)) {  // the character goes to a run in another font
        --items;
        run.end = before;
        b.position = charStart;
        return;
    }
    if (Overflows(b)) {
        WrapLine(b, run, charStart, before, penBefore, pendingBefore);
        return;
    }
    b.hasChar = true;
    b.lastCharStart = runLast = charStart;
    // The text's last character closes the run here, since no later read will.
    if (b.position + 1 >= textLength)
        run.end = charStart;
    ++b.position;
}

// False when the run must end before the character: the style's font has it again, or only the
// fallback font has it.
bool TTextLayout::PlaceCharacter(TLineBuilder& b, TTextRun& run, uint32_t code)
{
    // Without a font the character is consumed without moving the pen.
    if (!run.font) {
        Log("ERROR: FONT missing in text when attempting to render string %s.", text.CStr());
        return true;
    }
    // A fallback run ends as soon as the style's font has the character, and the next run uses the
    // style's font again.
    if (run.styleFont && run.styleFont->Find(code) >= 0) {
        useFallback = false;
        return false;
    }
    const int glyph = run.font->Find(code);
    if (glyph < 0) {
        // The switch happens only when the run is not already in the fallback and the fallback has
        // the glyph.
        if (run.font != b.fallback && b.fallback && b.fallback->Find(code) >= 0) {
            useFallback = true;
            return false;
        }
        return true;  // missing everywhere: skipped
    }
    PlaceGlyph(b.penX, b.pending, *run.font, glyph, run.scale);
    if (b.firstGlyph) {  // shifted so that the line's ink starts one pixel in
        // 4 quarter units is one pixel: with XMin 50 and scale 0.064 the pen moves 4 - 3.2 = 0.8.
        b.firstAdjust = 4 - run.font->GetXMin(glyph) * run.scale;
        b.penX += b.firstAdjust;
        b.firstOutline = run.outlineSize;
        b.firstGlyph = false;
    }
    b.lastOutline = run.outlineSize;
    return true;
}

bool TTextLayout::Overflows(const TLineBuilder& b) const
{
    // Outline sizes and the one pixel are turned into quarter units: width 100 with no outlines
    // overflows once the pen rounds past 396.
    return Nearest((b.firstOutline + 1 + b.lastOutline) * 4 + b.penX) > width * 4;
}

// A word longer than the line breaks before the overflowing character (which stays when it is the
// line's first, or always with legacy wrapping); otherwise the line ends before its last blank and
// what follows the blank is read again for the next line.
void TTextLayout::WrapLine(TLineBuilder& b, TTextRun& run, int charStart, int before, float penBefore,
                           float pendingBefore)
{
    b.done = true;
    if (b.xAtBreak == 0) {
        // A character that is the line's first stays, so each line takes at least one character
        // and the layout moves on.
        if (!b.hasChar || GetLegacyLineWrap()) {
            run.end = charStart;
            ++b.position;
            return;
        }
        // Otherwise the run ends before the character and the pen goes back, leaving the character
        // for the next line.
        run.end = before;
        b.position = charStart;
        b.penX = penBefore;
        b.pending = pendingBefore;
        return;
    }
    // The next line starts after the blank, with the font choice and markup as they were there.
    b.penX = b.xAtBreak;
    b.position = b.breakPos + 1;
    useFallback = b.fallbackAtBreak;
    if (b.markupSaved)
        markup = b.markupAtBreak;
    std::vector<TTextRun>& runs = b.line->runs;
    // These are the finished runs; those starting after the blank are dropped and laid out again
    // on the next line.
    runs.erase(std::remove_if(runs.begin(), runs.end(), [&b](const TTextRun& r) { return r.start > b.breakPos; }),
               runs.end());
    const int x1 = Nearest(b.xAtBreak) / 4;
    for (TTextRun& r : runs) {
        // Runs reaching the blank end at its last character before it, or become empty, and stop
        // at the blank's pen.
        if (r.end >= b.breakPos) {
            r.end = b.lastBeforeBreak >= r.start ? b.lastBeforeBreak : r.start - 1;
            r.x1 = x1;
        }
    }
    if (run.start > b.breakPos) {  // left empty: it must not make the line taller either
        run.end = run.start - 1;
        run.size = run.baseline = 0;
    } else {
        run.end = b.lastBeforeBreak >= run.start ? b.lastBeforeBreak : run.start - 1;
    }
}

void TTextLayout::CloseLine(TLineBuilder& b)
{
    TTextLine& line = *b.line;
    // The line is as tall as its tallest run, with the lowest of their baselines.
    for (const TTextRun& run : line.runs) {
        line.height = std::max(line.height, run.size);
        line.baseline = std::max(line.baseline, run.baseline);
    }
    line.height += b.pad;
    const int w = Nearest(b.penX) / 4;
    // An alignment tag on an earlier line overrides the flags; 1 is centre and 2 right.
    const int alignment = alignOverride != -1 ? alignOverride : (flags & kTextCentre ? 1 : flags & kTextRight ? 2 : 0);
    // Width 200 and a line of 80 give x 100 and xOffset -40 before the shift below.
    if (alignment == 1) {
        line.x = width / 2;
        line.xOffset = -static_cast<float>(w) / 2;
    } else if (alignment == 2) {
        // Right alignment keeps the last glyph's outline and one pixel inside the width.
        line.x = width - Nearest(b.lastOutline) - 1;
        line.xOffset = -static_cast<float>(w);
    } else {
        line.x = Nearest(b.firstOutline);
        line.xOffset = 0;
    }
    // The first glyph's shift comes back in pixels, plus half a pixel.
    line.xOffset += b.firstAdjust * 0.25f + 0.5f;
    // Read after this line's alignment was chosen, so the tag affects only later lines.
    if (b.alignChanged)
        alignOverride = markup.GetAlignment();
    totalHeight += line.height;
    lines.push_back(b.line);
}

struct TTextLayout::TDrawState
{
    TQxMiniVecDraw* draw;
    TVec2 origin;
    // effectiveScale also includes viewportScale when the host reports one.
    float scale, effectiveScale, viewportScale;
    bool scaled;
    float alpha;
    TTexturePtr target;
    // Top of the current line, advanced by line height plus spacing.
    float yBase;
    float penX = 0, penY = 0;
    bool prevItalic = false;
};

void TTextLayout::Draw(TVec2 origin, int clipHeight, float scale, int lineSpacing, float alpha, const TTexturePtr& target)
{
    TTextDrawing* drawing = TTextDrawing::Current();
    // A negative scale or no registered text drawing draws nothing.
    if (scale < 0 || !drawing)
        return;
    TDrawState d{&drawing->GetVecDraw(), origin, scale, scale, 1, false, alpha, target, 0};
    // Only screen drawing is moved into the viewport and scaled with it; a target texture gets the
    // layout's own coordinates.
    if (!target) {
        TRect viewport;
        if (TRenderer* renderer = TRenderer::Instance())
            renderer->GetScreenRect(viewport);
        d.origin += TVec2(static_cast<float>(viewport.left), static_cast<float>(viewport.top));
        TDisplayHandler* display = GetDisplayHandler();
        d.scaled = display && display->GetHost().GetViewportScale(d.viewportScale);
        if (d.scaled)
            d.effectiveScale = d.viewportScale * scale;
    }
    d.draw->copyMode = copyMode;
    d.draw->mergeMode = mergeMode;
    d.draw->cosAngle = cosAngle;
    d.draw->sinAngle = sinAngle;
    // With textSpriteRender the anchor is divided by scale because DrawRun multiplies yBase by
    // scale.
    d.yBase = textSpriteRender ? static_cast<float>(anchorY) / scale + offsetY : offsetY * scale + static_cast<float>(anchorY);
    const int first = static_cast<int>(scrollLine);
    d.origin.y -= (scrollLine - static_cast<float>(first)) * static_cast<float>(fontSize) * scale;
    for (size_t i = std::max(first, 0); i < lines.size(); ++i) {
        const TTextLine& line = *lines[i];
        const float bottom = textSpriteRender ? (static_cast<float>(fontSize) + d.yBase) * scale
                                              : static_cast<float>(line.height) * scale + d.yBase;
        d.penX = d.penY = 0;
        d.prevItalic = false;
        // Lines whose bottom falls outside 0 to clipHeight are skipped but still advance yBase.
        if (bottom >= 0 && bottom <= static_cast<float>(clipHeight)) {
            for (const TTextRun& run : line.runs)
                DrawRun(line, run, d);
        }
        d.yBase += static_cast<float>(line.height + lineSpacing);
    }
    d.draw->End();
}

void TTextLayout::DrawRun(const TTextLine& line, const TTextRun& run, TDrawState& d) const
{
    TQxMiniVecDraw& draw = *d.draw;
    // Runs of the hovered link take its link colour.
    const TColor colour = !hoverLink.IsEmpty() && hoverLink == run.link ? run.linkColour : run.colour;
    draw.italic = run.italic;
    draw.strokeWidth[0] = draw.strokeWidth[1] = 0;
    // The outline takes the first stroke slot; with an outline, bold takes the second and also
    // widens the outline's stroke.
    if (run.outlineSize > 0) {
        draw.strokeWidth[0] = run.outlineSize;
        draw.SetStyleColour(255, run.outlineColour, d.alpha);
    }
    if (run.bold) {
        // 1.25% of the scaled size: size 20 at scale 1 gives 0.25.
        const float bold = static_cast<float>(run.size) * d.scale * 0.0125f;
        draw.strokeWidth[run.outlineSize > 0 ? 1 : 0] = bold;
        draw.SetStyleColour(run.outlineSize > 0 ? 254 : 255, colour, d.alpha);
        if (run.outlineSize > 0)
            draw.strokeWidth[0] += bold;
    }
    if (d.scaled) {
        draw.strokeWidth[0] *= d.viewportScale;
        draw.strokeWidth[1] *= d.viewportScale;
    }
    float x = static_cast<float>(line.x) + line.xOffset * d.scale;
    float y = (static_cast<float>(line.baseline) * 0.25f + d.yBase) * d.scale;
    // Rotates about (rotOriginX, rotOriginY); skipped when SetRotation snapped the angle to 0.
    if (sinAngle != 0) {
        const float dx = x - static_cast<float>(rotOriginX), dy = y - static_cast<float>(rotOriginY);
        x = cosAngle * dx - sinAngle * dy + static_cast<float>(rotOriginX);
        y = sinAngle * dx + cosAngle * dy + static_cast<float>(rotOriginY);
    }
    if (d.scaled) {
        // With a viewport scale the origin is rounded to a whole pixel after scaling, and the
        // offsets are scaled.
        x = static_cast<float>(static_cast<int>(d.viewportScale * d.origin.x + 0.5f)) + x * d.viewportScale;
        y = static_cast<float>(static_cast<int>(d.viewportScale * d.origin.y + 0.5f)) + y * d.viewportScale;
    } else {
        x += d.origin.x;
        y += d.origin.y;
    }
    // A run without a font or a failed Begin draws nothing and leaves the pen where it was.
    if (!run.font || !draw.Begin(x, y, d.target))
        return;
    draw.SetStyleColour(1, colour, d.alpha);
    if (run.italic != d.prevItalic) {
        const float advance = (d.prevItalic ? run.font->GetAscent() : run.font->GetDescent()) * run.scale * d.scale / 3;
        d.penX += cosAngle * advance;
        d.penY += sinAngle * advance;
        d.prevItalic = run.italic;
    }
    // Where the underline starts.
    const float startX = d.penX, startY = d.penY;
    float sum = 0;
    DrawGlyphs(run, d, sum);
    // After a tab the pen jumps to the tab's position along the rotated baseline.
    if (run.tab) {
        d.penX = cosAngle * static_cast<float>(run.tab);
        d.penY = sinAngle * static_cast<float>(run.tab);
    }
    if (run.cursor) {
        draw.scaleX = 1;
        draw.scaleY = run.scale * d.effectiveScale;
        // A bar 3 path units wide from the ascent above the baseline to the descent below, with no
        // horizontal scaling.
        const TRectPath bar(0, -Nearest(run.font->GetAscent()), 3, Nearest(run.font->GetDescent()));
        draw.DrawPath(bar.bytes, Nearest(d.penX), Truncate(d.penY));
    }
    if (run.underline) {
        draw.italic = false;
        draw.strokeWidth[0] = draw.strokeWidth[1] = 0;
        // The unit-wide bar is stretched by the run's total advance so the underline spans its
        // glyphs.
        draw.scaleX = run.scale * d.effectiveScale * sum;
        draw.scaleY = 1;
        const TRectPath bar(0, 8, 1, 11);
        draw.DrawPath(bar.bytes, Nearest(startX), Truncate(startY));
    }
}

void TTextLayout::DrawGlyphs(const TTextRun& run, TDrawState& d, float& sum) const
{
    TQxMiniVecDraw& draw = *d.draw;
    // Walks the run's bytes, never past the end of the text.
    for (int i = run.start; i <= run.end && i < textLength; ++i) {
        if (text.CStr()[i] == '\\' && i + 1 < textLength)
            ++i;
        const int glyph = run.font->Find(DecodeUtf8(text.CStr(), textLength, i));
        if (glyph < 0)
            continue;
        draw.scaleX = d.effectiveScale * run.scale;
        // The vertical scale is the horizontal one times the glyph's fit factor.
        draw.scaleY = run.font->GetFitFactor(glyph) * draw.scaleX;
        draw.DrawPath(run.font->GetOutline(glyph), Nearest(d.penX), Truncate(d.penY));
        const float advance = run.font->GetAdvance(glyph) * run.scale * d.effectiveScale;
        d.penX += cosAngle * advance;
        d.penY += sinAngle * advance;
        // Kept in font units; DrawRun scales it through scaleX for the underline.
        sum += run.font->GetAdvance(glyph);
    }
}

void DrawTextInRect(TTextLayout* layout, const TRect& rect, float scale, int lineSpacing, float alpha,
                    const TTexturePtr& target)
{
    // A null layout is ignored; the rect's top-left is the origin and its height the clip height.
    if (layout)
        layout->Draw(TVec2(static_cast<float>(rect.left), static_cast<float>(rect.top)), rect.bottom - rect.top, scale,
                     lineSpacing, alpha, target);
}

TString TTextLayout::GetLinkAt(TVec2 point, int lineSpacing) const
{
    // Works in unscaled layout coordinates from the whole part of scrollLine on.
    float top = static_cast<float>(anchorY) + offsetY;
    for (size_t i = std::max(static_cast<int>(scrollLine), 0); i < lines.size(); ++i) {
        const TTextLine& line = *lines[i];
        // Each line's hit band also takes the spacing above it.
        if (top - static_cast<float>(lineSpacing) <= point.y && point.y < top + static_cast<float>(line.height)) {
            for (const TTextRun& run : line.runs) {
                const float left = static_cast<float>(line.x + run.x0) + line.xOffset;
                if (left <= point.x && point.x < line.xOffset + static_cast<float>(line.x + run.x1))
                    return run.link;
            }
        }
        top += static_cast<float>(lineSpacing + line.height);
    }
    // Empty when no run is under the point.
    return TString();
}

bool TTextLayout::UpdateHoverLink(const TVec2* point, int lineSpacing)
{
    // A null point clears the hovered link; the result is true only when the link changed.
    const TString link = point ? GetLinkAt(*point, lineSpacing) : TString();
    if (link == hoverLink)
        return false;
    hoverLink = link;
    return true;
}

void TTextLayout::GetBounds(TRect& bounds, float s) const
{
    bounds = TRect();
    bool any = false;
    for (size_t i = std::max(static_cast<int>(scrollLine), 0); i < lines.size(); ++i) {
        const TTextLine& line = *lines[i];
        // Lines without runs add nothing horizontally.
        if (line.runs.empty())
            continue;
        const int left = static_cast<int>(s * static_cast<float>(line.runs.front().x0) + static_cast<float>(line.x) + s * line.xOffset);
        const int right = static_cast<int>(s * static_cast<float>(line.runs.back().x1) + static_cast<float>(line.x) + s * line.xOffset);
        // The first non-empty line sets left and right; later lines widen them.
        bounds.left = any ? std::min(bounds.left, left) : left;
        bounds.right = any ? std::max(bounds.right, right) : right;
        any = true;
    }
    // The vertical extent covers all lines, scrolled ones included, from the anchor.
    bounds.top = anchorY + static_cast<int>(s * offsetY);
    bounds.bottom = static_cast<int>(static_cast<float>(bounds.top) + s * static_cast<float>(totalHeight));
}

int TTextLayout::GetScrollLimit(float scale, int lineSpacing) const
{
    float sum = 0;
    // Sums lines from the last one up and returns the first line from which the tail no longer
    // fits: three lines of 40 with height 100 sum 40, 80, 120 and give 1; if all fit, 0.
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
        sum += scale * static_cast<float>(lineSpacing + lines[i]->height);
        if (sum > static_cast<float>(height))
            return i + 1;
    }
    return 0;
}
