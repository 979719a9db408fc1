#pragma once

#include <map>
#include <memory>

#include "engine/base/string.h"
#include "engine/graphics/vectorfont.h"

// Font name to font, each read once. "__DEFAULT" is the font built into the program; a name that
// cannot be loaded gets "fonts/default.mvec", else the built-in font, and keeps it for the run.
class TFontCache
{
public:
    // Null only when no font at all could be made (logged once per name).
    TVectorFont* Get(const TString& name);
    void Clear();

private:
    std::map<TString, std::unique_ptr<TVectorFont>> mFonts;
};
