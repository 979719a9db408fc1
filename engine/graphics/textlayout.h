#pragma once

#include <memory>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/base/string.h"
#include "engine/graphics/devicetexture.h"
#include "engine/graphics/markupstate.h"

class TVectorFont;

// One stretch of text in one style. Horizontal pen positions are quarter pixels; x0 and x1 are
// pixels.
struct TTextRun
{
    TTextRun(const TMarkupState& markup, int start, TVectorFont* fallback);

    TVectorFont* font = nullptr;
    float scale = 0;  // quarter pixels per font unit
    int size = 0;
    int baseline = 0;
    TVectorFont* styleFont = nullptr;  // set on a fallback run: the style's own font
    TColor colour;
    bool bold = false, italic = false, underline = false;
    bool cursor = false;
    int start = 0;
    int end = -2;  // first byte of the last character; start - 1 when empty; -2 while open
    int x0 = 0, x1 = 0;
    TString link;
    TColor linkColour;
    float outlineSize = 0;
    TColor outlineColour;
    int tab = 0;
};

struct TTextLine
{
    int height = 0;
    int baseline = 0;  // quarter pixels
    int x = 0;
    float xOffset = 0;
    std::vector<TTextRun> runs;
};

// Layout flags.
enum TTextFlags : int
{
    kTextCentre = 1,
    kTextRight = 2,
    kTextMiddle = 4,
    kTextBottom = 8,
};

// A UTF-8 text with markup laid out into lines of styled runs, wrapped to a width, and drawn with
// the vector fonts through the vector drawer.
class TTextLayout
{
public:
    static TTextLayout* Create(const TString& text, int width, int height, int flags, const char* fontName, int fontSize,
                               const TColor& colour);
    static void Delete(TTextLayout* layout);

    void SetText(const TString& text);
    void SetFont(const char* fontName);
    void SetFontSize(int size);
    void SetColor(const TColor& colour);
    void SetRotation(float degrees, int originX, int originY);

    void Draw(TVec2 origin, int clipHeight, float scale, int lineSpacing, float alpha, const TTexturePtr& target);
    void GetBounds(TRect& bounds, float scale) const;
    TString GetLinkAt(TVec2 point, int lineSpacing) const;
    bool UpdateHoverLink(const TVec2* point, int lineSpacing);
    int GetLineCount() const { return static_cast<int>(lines.size()); }
    int GetScrollLimit(float scale, int lineSpacing) const;

    const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return lines; }
    const TString& GetText() const { return text; }
    const TString& GetFontName() const { return fontName; }
    int GetTotalHeight() const { return totalHeight; }

    bool copyMode = false, mergeMode = false;
    float scrollLine = 0;
    TString hoverLink;

private:
    explicit TTextLayout(int flags);
    void Layout();
    struct TLineBuilder;
    void LayOutLine(TLineBuilder& b);
    bool ReadTag(TLineBuilder& b, TTextRun& run, float italicAdvance, int& items);
    void ReadCharacter(TLineBuilder& b, TTextRun& run, int& runLast, int& items);
    bool PlaceCharacter(TLineBuilder& b, TTextRun& run, uint32_t code);
    bool Overflows(const TLineBuilder& b) const;
    void WrapLine(TLineBuilder& b, TTextRun& run, int charStart, int before, float penBefore, float pendingBefore);
    void CloseLine(TLineBuilder& b);
    struct TDrawState;
    void DrawRun(const TTextLine& line, const TTextRun& run, TDrawState& d) const;
    void DrawGlyphs(const TTextRun& run, TDrawState& d, float& sum) const;

    TString text;
    int textLength = 0;  // kept: the string measures itself on every call
    TMarkupState markup;
    int anchorY = 0;
    int totalHeight = 0;
    int width = 0, height = 0;
    float cosAngle = 1, sinAngle = 0;
    int rotOriginX = 0, rotOriginY = 0;
    std::vector<std::shared_ptr<TTextLine>> lines;
    TString fontName = "__DEFAULT";
    int fontSize = 0;
    TColor colour;
    float offsetY = 0;
    int flags = 0;
    bool textSpriteRender = false;
    int alignOverride = -1;
    bool useFallback = false;
};

// Draws at the rectangle's left and top, clipped to its height.
void DrawTextInRect(TTextLayout* layout, const TRect& rect, float scale, int lineSpacing, float alpha,
                    const TTexturePtr& target);
