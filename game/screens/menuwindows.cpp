/*
 * Helpers the menu screens share: setting a window's visible flag, quoting text for the window
 * script, and running script code in a window.
 */
#include "game/screens/menuwindows.h"

#include "engine/ui/windowmanager.h"

void ShowWindow(TWindow* window, bool shown)
{
    if (!window)
        return;
    uint32_t flags = window->GetFlags();
    window->SetFlags(shown ? flags | kWindowShown : flags & ~kWindowShown);
}

TString ScriptStringLiteral(const TString& text)
{
    TString out("'");
    for (int i = 0; i < text.Length(); ++i) {
        unsigned char c = static_cast<unsigned char>(text.CStr()[i]);
        // Example: a'b becomes 'a\'b'. A newline byte (10) becomes \010, always three decimal
        // digits, so a digit that follows cannot join the escape. Bytes from 0x80 up are copied
        // unchanged.
        if (c == '\'' || c == '"' || c == '\\')
            out += TString::Format("\\%c", c);
        else if (c < 0x20 || c == 0x7f)
            out += TString::Format("\\%03d", c);
        else
            out += TString(reinterpret_cast<const char*>(&c), 1);
    }
    return out + "'";
}

void RunInWindow(TWindow* window, const TString& code)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->RunLuaInWindow(window, code);
}
