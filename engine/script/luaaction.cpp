/*
 * Runs a script function as a button's command: the press becomes a command message named after
 * the button, which goes with the function to the window manager's script link.
 */
#include "engine/script/luaaction.h"

#include "engine/script/luaobjectwrapper.h"
#include "engine/ui/message.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"

TLuaAction::TLuaAction(std::unique_ptr<TLuaFunction> function) : mFunction(std::move(function)) {}

TLuaAction::~TLuaAction() = default;

void TLuaAction::Run(TButtonBase* button)
{
    auto* message = new TMessage(kCommandOnly, TString("LuaAction:") + button->GetName(), nullptr);
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetScript() : nullptr;
    if (!script) {
        // Without a script link nothing takes the message, so it is freed here.
        delete message;
        return;
    }
    // The command may ask which button ran it.
    script->DoLuaString(TString::Format("function GetButtonName() return [[%s]]; end;",
                                        button->GetName().CStr()));
    script->DeliverMessage(message, mFunction.get());
}
