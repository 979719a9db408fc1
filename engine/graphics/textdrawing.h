#pragma once

class TFontCache;
class TQxMiniVecDraw;

// The fonts text is drawn with and the rasteriser that draws them, which the engine object keeps
// for its lifetime and registers; without them text is laid out but not drawn.
class TTextDrawing
{
public:
    virtual ~TTextDrawing() = default;

    virtual TFontCache& GetFontCache() = 0;
    virtual TQxMiniVecDraw& GetVecDraw() = 0;

    // Null while none is registered.
    static TTextDrawing* Current();
    static void SetCurrent(TTextDrawing* drawing);
};
