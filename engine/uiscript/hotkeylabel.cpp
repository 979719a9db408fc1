#include "engine/uiscript/hotkeylabel.h"

#include <cctype>

TString StripKeyFromLabel(const TString& label, TString* key)
{
    *key = TString();
    int mark = label.FindChar('&');
    if (mark < 0)
        return label;
    auto next = static_cast<unsigned char>(mark + 1 < label.Length() ? label.At(mark + 1) : 0);
    if ((next >= 1 && next <= 127) || (next >= 0x80 && next <= 0xBF))
        *key = TString("@") + static_cast<char>(next);
    TString stripped = label;
    stripped.Erase(mark, 1);
    return stripped;
}

namespace {

// The length in bytes of the UTF-8 character its first byte starts.
int CharacterLength(unsigned char first)
{
    if (first >= 0xF0)
        return 4;
    if (first >= 0xE0)
        return 3;
    return first >= 0xC0 ? 2 : 1;
}

}  // namespace

TString TagHotKey(TString key, TString label, TString unused)
{
    if (key.IsEmpty())
        return label;
    int wanted = std::tolower(static_cast<unsigned char>(key.At(key.Length() - 1)));
    for (int i = 0; i < label.Length(); ++i) {
        auto byte = static_cast<unsigned char>(label.At(i));
        if (std::tolower(byte) != wanted)
            continue;
        int length = CharacterLength(byte);
        return label.Substr(0, i) + "<u>" + label.Substr(i, length) + "</u>" + label.Substr(i + length);
    }
    return label;
}
