#include "engine/ui/luaaction.h"

#include "engine/script/luaobjectwrapper.h"
#include "engine/ui/message.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"

namespace {

// The name as a quoted script string: every byte other than a letter or digit is written as a
// decimal escape, so no name can end the string and run as code.
TString QuotedName(const TString& name)
{
    TString quoted("\"");
    for (const char* p = name.CStr(); *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            quoted += static_cast<char>(c);
        else
            quoted += TString::Format("\\%03u", c);
    }
    return quoted + "\"";
}

}  // namespace

TLuaAction::TLuaAction(std::unique_ptr<TLuaFunction> function) : mFunction(std::move(function)) {}

TLuaAction::~TLuaAction() = default;

void TLuaAction::Run(TButtonBase* button)
{
    auto* message = new TMessage(kCommandOnly, TString("LuaAction:") + button->GetName(), nullptr);
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetScript() : nullptr;
    if (!script) {
        delete message;
        return;
    }
    // The command may ask which button ran it.
    script->DoLuaString(TString::Format("function GetButtonName() return %s; end;",
                                        QuotedName(button->GetName()).CStr()));
    script->DeliverMessage(message, mFunction.get());
}
