#pragma once

#include <cstdint>

#include "engine/base/color.h"
#include "engine/base/string.h"

struct TextStyle
{
    TString face;
    int size = 0;
    TColor colour;
};

// What one tag did, beyond changing the markup state.
struct TTagResult
{
    int length = 0;  // bytes consumed
    bool lineBreak = false;
    int pad = 0;
    bool cursor = false;
    bool alignChanged = false;
    int tab = 0;  // quarter pixels, 0 = none
};

// The state of the text markup while a text is laid out: the style and alignment stacks and the
// current flags, link and outline.
class TMarkupState
{
public:
    static constexpr int kLevels = 32;

    void Reset(const TextStyle& base);
    // Tries a tag at `position`; false when no tag starts there (the '<' is then a character).
    bool ParseTag(const char* text, int length, int position, TTagResult& result);
    bool ParseTag(const TString& text, int position, TTagResult& result)
    {
        return ParseTag(text.CStr(), text.Length(), position, result);
    }
    const TextStyle& GetStyle() const { return styles[styleLevel]; }
    int GetAlignment() const { return alignStack[alignLevel]; }

    TextStyle styles[kLevels];
    int styleLevel = 0;
    bool bold = false, italic = false, underline = false;
    int alignStack[kLevels] = {};
    int alignLevel = 0;
    TString link;
    TColor linkColour;
    float outlineSize = 0;
    TColor outlineColour;

private:
    void Apply(const char* tag, TTagResult& result);
    void PushStyle(const char* tag);
    void PushAlignment(int alignment);
    void PopAlignment();

    // Levels opened beyond the stacks: they draw with the innermost kept level and are closed
    // first.
    int styleOverflow = 0;
    int alignOverflow = 0;
};

// The code point at `index` (left on the sequence's last byte). A sequence cut short by the end
// of the text gives 0 with the index on the text's last byte: the text ends there.
uint32_t DecodeUtf8(const char* text, int length, int& index);
inline uint32_t DecodeUtf8(const TString& text, int& index) { return DecodeUtf8(text.CStr(), text.Length(), index); }

// Outside text (a player's name, typed text) made literal for markup: it can open no tag.
TString EscapeMarkup(const TString& text);
