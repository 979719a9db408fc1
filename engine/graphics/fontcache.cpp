#include "engine/graphics/fontcache.h"

#include <cstring>

#include "engine/files/file.h"
#include "engine/system/log.h"

namespace {

// DejaVu Sans, printable ASCII, written by tools/mvecfont (see assets/fonts/make.sh).
const uint8_t kBuiltInFont[] = {
#include "engine/graphics/defaultfont.inc"
};

std::unique_ptr<TVectorFont> MakeBuiltInFont()
{
    auto data = std::make_unique<uint8_t[]>(sizeof(kBuiltInFont));
    std::memcpy(data.get(), kBuiltInFont, sizeof(kBuiltInFont));
    return std::make_unique<TVectorFont>(std::move(data), static_cast<int>(sizeof(kBuiltInFont)));
}

// Null when the file is missing, unreadable or not a well-formed font image.
std::unique_ptr<TVectorFont> ReadFontFile(const TString& name)
{
    TFile* file = FileOpen(name.CStr(), kFileRead);
    if (!file)
        return nullptr;
    FileSeek(file, 0, kFileSeekEnd);
    const int size = FileTell(file);
    FileSeek(file, 0, kFileSeekStart);
    std::unique_ptr<uint8_t[]> data = size > 0 ? std::make_unique<uint8_t[]>(size) : nullptr;
    const bool read = data && FileRead(file, data.get(), size) == size;
    FileClose(file);
    auto font = read ? std::make_unique<TVectorFont>(std::move(data), size) : nullptr;
    if (!font || !font->IsValid()) {
        Log("Bad font file: %s", name.CStr());
        return nullptr;
    }
    return font;
}

}  // namespace

TVectorFont* TFontCache::Get(const TString& name)
{
    const auto found = mFonts.find(name);
    if (found != mFonts.end())
        return found->second.get();
    std::unique_ptr<TVectorFont> font;
    if (name != TString("__DEFAULT")) {
        font = ReadFontFile(name);
        if (!font && name != TString("fonts/default.mvec"))
            font = ReadFontFile("fonts/default.mvec");
    }
    if (!font)
        font = MakeBuiltInFont();
    if (!font->IsValid()) {
        Log("Font not found: %s", name.CStr());
        font.reset();
    }
    TVectorFont* result = font.get();
    mFonts[name] = std::move(font);
    return result;
}

void TFontCache::Clear() { mFonts.clear(); }
