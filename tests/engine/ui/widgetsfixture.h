// The widgets' test fixture: dialogs made from script tables by the window script, run through the
// real window manager with injected input.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/files/assetindex.h"
#include "engine/graphics/texture.h"
#include "engine/os/messages.h"
#include "engine/platform/platform.h"
#include "engine/uiscript/windowscript.h"
#include "tests/engine/script/binding/scripttest.h"
#include "tests/engine/ui/headlesswindows.h"

namespace uitest {

// Pushes the dialog and logs every message the script receives as "kind:name;".
inline const char* const kRunner =
    "return function()"
    "  PushModal( 'scripts/w.lua' ); ReadFile( 'scripts/w.lua' ); DoFitToChildren()"
    "  gLog = ''"
    "  while true do"
    "    local m = WaitForMessage()"
    "    if m then gLog = gLog .. m.type .. ':' .. m.name .. ';' end"
    "  end "
    "end";

// A picture of a given size, with or without an alpha channel.
class SizedTexture : public TTexture
{
public:
    SizedTexture(int width, int height, bool alpha) : mWidth(width), mHeight(height), mAlpha(alpha) {}
    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }
    bool HasAlpha() const override { return mAlpha; }

private:
    int mWidth, mHeight;
    bool mAlpha;
};

class Widgets : public uitest::HeadlessWindows
{
protected:
    Widgets()
    {
        script = std::make_unique<TWindowScript>();
        manager->SetScript(script.get());
    }
    ~Widgets() override
    {
        manager.reset();
        platform->GetTaskList().Remove(script.get());
        script.reset();
        AssetIndexReset();
    }

    void Run(const char* dialog, const char* before = "")
    {
        mDialog = std::string(before) + " MakeDialog{ " + dialog + " }";
        AssetIndexAdd("scripts/w.lua", mDialog.c_str(), static_cast<int>(mDialog.size()));
        ASSERT_TRUE(script->DoLuaString(kRunner));
        RunUntilIdle();
    }
    TWindow* Find(const char* name) { return manager->GetTopModal()->FindChild(name, -1); }
    bool Shown(TWindow* parent, const char* name)
    {
        TWindow* child = parent->FindChild(name, -1);
        return child && (child->GetFlags() & kWindowShown);
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            Inject(os::kMsgChar, static_cast<uint8_t>(*c));
        RunUntilIdle();
    }
    std::string Log() { return scripttest::Global(*script, "gLog"); }

    // The engine object holds the fonts that text windows lay out with.
    struct Engine : TPlatform
    {
    } engine;
    std::unique_ptr<TWindowScript> script;
    std::string mDialog;
};

}  // namespace uitest
