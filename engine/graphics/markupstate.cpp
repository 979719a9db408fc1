#include "engine/graphics/markupstate.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTagBuffer = 128;
// Numbers in tags stop growing here: far beyond any size or position, and safe to scale.
constexpr int kNumberLimit = 10000;

// The tags in the order they are matched, each by prefix of the normalised tag's name.
enum TTag
{
    kBr, kEndP, kA, kEndA, kB, kEndB, kI, kEndI, kU, kEndU, kCursor, kCenterTag, kEndCenter, kLeft, kEndLeft,
    kRight, kEndRight, kFont, kEndFont, kOutline, kEndOutline, kTab, kTagCount
};

const char* const kTagNames[kTagCount] = {"br",    "/p",      "a",      "/a",     "b",     "/b",     "i",     "/i",
                                          "u",     "/u",      "cursor", "center", "/center", "left", "/left", "right",
                                          "/right", "font",   "/font",  "outline", "/outline", "tab"};

// Copies the tag at `position` up to its '>' into `out`: blanks outside quotes dropped, names
// lower-cased, values after '=' and quoted text kept as written. The consumed length, or 0 when
// the text ends before a '>'.
int NormaliseTag(const char* text, int length, int position, char* out)
{
    bool quoted = false, value = false;
    int kept = 0, at = position;
    while (at < length && kept < kTagBuffer) {
        const char c = text[at++];
        if (c == '"' || c == '\'')
            quoted = !quoted;
        else if (c == '=')
            value = true;
        if (c == ' ' && !quoted) {
            value = false;
            continue;
        }
        out[kept++] = quoted || value ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '>') {
            out[kept] = 0;
            return at - position;
        }
    }
    out[kept] = 0;
    return kept == kTagBuffer ? at - position : 0;
}

// The quoted value of an attribute, or false when it has none.
bool FindAttribute(const char* tag, const char* name, TString& value)
{
    const char* found = std::strstr(tag, name);
    if (!found)
        return false;
    found += std::strlen(name);
    char quote = '"';
    const char* open = std::strchr(found, quote);
    if (!open) {
        quote = '\'';
        open = std::strchr(found, quote);
    }
    const char* close = open ? std::strchr(open + 1, quote) : nullptr;
    if (!close)
        return false;
    value = TString(open + 1, static_cast<int>(close - open - 1));
    return true;
}

int NumberAttribute(const char* tag, const char* name, int fallback)
{
    TString value;
    if (!FindAttribute(tag, name, value))
        return fallback;
    int n = 0;
    for (const char* p = value.CStr(); *p >= '0' && *p <= '9'; ++p)
        n = n < kNumberLimit ? n * 10 + (*p - '0') : n;
    return n;
}

// RRGGBB, or RRGGBBAA when the value has exactly eight digits; '#' optional.
bool ColourAttribute(const char* tag, const char* name, TColor& colour)
{
    TString value;
    if (!FindAttribute(tag, name, value))
        return false;
    const char* digits = value.CStr() + (value.At(0) == '#' ? 1 : 0);
    const uint32_t v = static_cast<uint32_t>(std::strtoul(digits, nullptr, 16));
    const bool withAlpha = std::strlen(digits) == 8 && std::strspn(digits, "0123456789abcdefABCDEF") == 8;
    const uint32_t rgb = withAlpha ? v >> 8 : v;
    colour = TColor((rgb >> 16 & 0xFF) / 255.0f, (rgb >> 8 & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
                    withAlpha ? (v & 0xFF) / 255.0f : 1.0f);
    return true;
}

int MatchTag(const char* tag)
{
    for (int i = 0; i < kTagCount; ++i) {
        if (std::strncmp(tag + 1, kTagNames[i], std::strlen(kTagNames[i])) == 0)
            return i;
    }
    return kTagCount;
}

}  // namespace

void TMarkupState::Reset(const TextStyle& base)
{
    *this = TMarkupState();
    styles[0] = base;
    alignStack[0] = -1;
}

bool TMarkupState::ParseTag(const char* text, int length, int position, TTagResult& result)
{
    result = TTagResult();
    if (position >= length || text[position] != '<')
        return false;
    char tag[kTagBuffer + 1];
    result.length = NormaliseTag(text, length, position, tag);
    if (result.length == 0)
        return false;
    Apply(tag, result);
    return true;
}

void TMarkupState::Apply(const char* tag, TTagResult& result)
{
    TColor colour;
    switch (MatchTag(tag)) {
    case kBr: result.lineBreak = true; result.pad = NumberAttribute(tag, "pad", 0); break;
    case kEndP: result.lineBreak = true; break;
    case kA: {
        TString id;
        if (FindAttribute(tag, "id", id))
            link = id;
        linkColour = ColourAttribute(tag, "color", colour) ? TColor(colour.r, colour.g, colour.b, 1) : GetStyle().colour;
        break;
    }
    case kEndA: link = TString(); linkColour = GetStyle().colour; break;
    case kB: bold = true; break;
    case kEndB: bold = false; break;
    case kI: italic = true; break;
    case kEndI: italic = false; break;
    case kU: underline = true; break;
    case kEndU: underline = false; break;
    case kCursor: result.cursor = true; break;
    case kCenterTag: PushAlignment(1); result.alignChanged = true; break;
    case kLeft: PushAlignment(0); result.alignChanged = true; break;
    case kRight: PushAlignment(2); result.alignChanged = true; break;
    case kEndCenter: case kEndLeft: case kEndRight: PopAlignment(); result.alignChanged = true; break;
    case kFont: PushStyle(tag); break;
    case kEndFont:
        if (styleOverflow > 0)
            --styleOverflow;
        else if (styleLevel > 0)
            --styleLevel;
        break;
    case kOutline:
        if (ColourAttribute(tag, "color", colour))
            outlineColour = TColor(colour.r, colour.g, colour.b, 1);
        outlineSize = static_cast<float>(NumberAttribute(tag, "size", 2));
        break;
    case kEndOutline: outlineSize = 0; outlineColour = TColor(); break;
    case kTab: result.tab = NumberAttribute(tag, "pos", 0) * 4; break;
    default: break;
    }
}

void TMarkupState::PushStyle(const char* tag)
{
    if (styleLevel == kLevels - 1) {
        ++styleOverflow;
        return;
    }
    TextStyle style = styles[styleLevel];
    style.size = NumberAttribute(tag, "size", style.size);
    ColourAttribute(tag, "color", style.colour);
    FindAttribute(tag, "face", style.face);
    styles[++styleLevel] = style;
}

void TMarkupState::PushAlignment(int alignment)
{
    if (alignLevel == kLevels - 1)
        ++alignOverflow;
    else
        alignStack[++alignLevel] = alignment;
}

void TMarkupState::PopAlignment()
{
    if (alignOverflow > 0)
        --alignOverflow;
    else if (alignLevel > 0)
        --alignLevel;
}

uint32_t DecodeUtf8(const char* text, int length, int& index)
{
    const auto byte = [text](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
    const uint32_t lead = byte(index);
    if (lead < 0xC0)
        return lead;
    const int extra = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    if (index + extra >= length) {
        index = length - 1;
        return 0;
    }
    uint32_t code = lead & (0x3Fu >> extra);
    for (int i = 1; i <= extra; ++i)
        code = code << 6 | (byte(index + i) & 0x3F);
    index += extra;
    return code;
}

TString EscapeMarkup(const TString& text)
{
    const char* chars = text.CStr();
    const int length = text.Length();
    TString out;
    out.Reserve(length);
    for (int i = 0; i < length; ++i) {
        const char c = chars[i];
        if (c == '<' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}
