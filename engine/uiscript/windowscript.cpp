/*
 * Sets up and drives the script state that builds and runs screens. Construction registers the
 * native library and one Lua constructor per window type, sets up the message metatable, and then
 * runs the embedded screen-init script. While a screen is built, a stack of current windows
 * decides where new windows go: GenericCreate picks a creator by the table's typename, and
 * CreateWindowFromTable attaches the window to the current one and pushes it. Messages reach the
 * script through DeliverMessage, which queues them while the coroutine runs and resumes it while
 * it waits in HandleGetMessage.
 */
#include "engine/uiscript/windowscript.h"

#include <cstring>

#include "engine/script/binding.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"
#include "engine/script/luaobjectwrapper.h"
#include "engine/script/luatable.h"
#include "engine/system/log.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/textedit.h"
#include "engine/ui/windowstyle.h"
#include "engine/uiscript/luamessage.h"
#include "engine/uiscript/luawindowstyle.h"

namespace {

const char* const kScreenInit =
#include "engine/uiscript/screeninit.lua.inc"
    ;

// C closure behind DefineBoolFunction. Upvalue 1 is a userdata that holds a pointer to the stored
// std::function. Argument 1 is read with Lua truthiness, so nil or a missing argument gives false.
// It returns no results.
int CallBoolFunction(lua_State* state)
{
    auto* function = *static_cast<std::function<void(bool)>**>(lua_touserdata(state, lua_upvalueindex(1)));
    (*function)(lua_toboolean(state, 1) != 0);
    return 0;
}

}  // namespace

// Functions and types are registered before the screen init runs, so the init script can already
// call them.
TWindowScript::TWindowScript(lua_State* state) : TScript(state)
{
    RegisterFunctions();
    RegisterWindowType("Slider", TSlider::ClassId());
    RegisterWindowType("Bitmap", TImage::ClassId());
    RegisterWindowType("Button", TButton::ClassId());
    RegisterWindowType("Text", TText::ClassId());
    RegisterWindowType("TextEdit", TTextEdit::ClassId());
    RegisterWindowType("Window", TWindow::ClassId());
    CreateMessageMetatable(GetState());
    RunScreenInit();
}

TWindowScript::~TWindowScript()
{
    // A full collection now frees the boxed messages while the window system can still take
    // them.
    lua_setgcthreshold(GetState(), 0);
    mTypes.clear();
    mWindows.clear();
}

// A load or runtime error is logged, not thrown; the logged text is the error value that Lua
// leaves on top of the stack.
void TWindowScript::RunScreenInit()
{
    lua_State* state = GetState();
    LuaStackGuard guard(state);
    if (luaL_loadbuffer(state, kScreenInit, std::strlen(kScreenInit), "gScreenInit") != 0 ||
        lua_pcall(state, 0, 0, 0) != 0)
        Log("Lua error: %s", lua_tostring(state, -1));
}

void TWindowScript::PushWindow(TWindow* window)
{
    mWindows.push_back(window);
}

// The bottom entry is never popped, so the window given to SetWindow stays current however many
// pops a script makes.
void TWindowScript::PopWindow()
{
    if (mWindows.size() > 1)
        mWindows.pop_back();
}

void TWindowScript::SetWindow(TWindow* window)
{
    mWindows.clear();
    mWindows.push_back(window);
}

TWindow* TWindowScript::GetCurrentWindow() const
{
    return mWindows.empty() ? nullptr : mWindows.back();
}

// Defines a Lua global named after the type. For "Button", Button(t) calls Creating('Button', t),
// sets t.typename='Button' and returns a function that runs DoWindow(t). GenericCreate later finds
// the creator through that typename. Registering the same name again replaces the creator.
void TWindowScript::RegisterWindowType(const TString& name, TWindowCreator creator)
{
    DoLuaString(TString::Format("function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n"
                                "\treturn function() DoWindow( table ) end end;",
                                name.CStr(), name.CStr(), name.CStr()));
    mTypes[name] = creator;
}

// Each std::function sits behind a unique_ptr so its address stays fixed while the vector grows,
// because that address is what the closure holds.
void TWindowScript::DefineBoolFunction(const char* name, std::function<void(bool)> function)
{
    mBoolFunctions.push_back(std::make_unique<std::function<void(bool)>>(std::move(function)));
    binding::Register(GetState(), name, mBoolFunctions.back().get(), &CallBoolFunction);
}

// Argument 1 is the property table. It is copied for TLuaTable and pushed again by PushSelf, so
// CreateWindowFromTable finds it on top of the stack. If attaching fails, the window is deleted
// here, since no parent took it.
int TWindowScript::GenericCreate(lua_State* state)
{
    lua_pushvalue(state, 1);
    TLuaTable table(state);
    table.PushSelf();
    TLuaWindowStyle style(&table);
    auto type = mTypes.find(style.GetString("typename", TString()));
    if (type != mTypes.end()) {
        // A token that names no creator makes nothing.
        TWindow* window = type->second();
        if (window && !CreateWindowFromTable(window))
            delete window;
    }
    return 0;
}

// The window joins the current window, is initialised from the table, and is then pushed, so
// windows created next become its children. Its size is published as gDialogWidth and
// gDialogHeight. Nothing changes when there is no current window or AddChild refuses.
bool TWindowScript::CreateWindowFromTable(TWindow* window)
{
    lua_State* state = GetState();
    TWindow* parent = GetCurrentWindow();
    if (!parent || !parent->AddChild(window, true))
        return false;
    lua_pushvalue(state, -1);
    TLuaTable table(state);
    window->Init(TLuaWindowStyle(&table));
    PushWindow(window);
    lua_pushnumber(state, window->GetWidth());
    lua_setglobal(state, "gDialogWidth");
    lua_pushnumber(state, window->GetHeight());
    lua_setglobal(state, "gDialogHeight");
    return true;
}

// Inserts nil below the value on top, so the coroutine resumes with two values: nil, then that
// value.
bool TWindowScript::ResumeWith()
{
    lua_State* state = GetState();
    lua_pushnil(state);
    lua_insert(state, -2);
    return Resume(2) == 0;
}

// While running, the message is queued. While waiting for a message, it resumes the coroutine. In
// any other suspended state, the command runs, the message is dropped, and false is returned.
bool TWindowScript::DeliverMessage(TMessage* message, TLuaFunction* command)
{
    if (!IsSuspended()) {
        QueueMessage(message, command);
        return true;
    }
    if (mWaitState == kWaitForMessage)
        return ResumeWithMessage(message, command);
    if (command)
        command->Call();
    delete message;
    return false;
}

// Pushes the script object of a message; a native message is boxed (the box owns it), a script
// message's wrapper is deleted once its object is on the stack.
void TWindowScript::PushMessageObject(TMessage* message)
{
    if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
        static_cast<TLuaMessageWrapper*>(message)->PushScriptObject();
        delete message;
    } else {
        LuaPushMessage(GetState(), message);
    }
}

// Each item passes through a temporary global so a short Lua statement can append it to
// gMessageQueue or gCommandQueue; the temporary is then set back to nil.
void TWindowScript::QueueMessage(TMessage* message, TLuaFunction* command)
{
    lua_State* state = GetState();
    if (message) {
        PushMessageObject(message);
        lua_setglobal(state, "gMessageToQueue");
        DoLuaString("table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;");
    }
    if (command) {
        command->PushSelf();
        lua_setglobal(state, "gMessageCommand");
        DoLuaString("table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;");
    }
}

bool TWindowScript::ResumeWithMessage(TMessage* message, TLuaFunction* command)
{
    // A command without a message still resumes with a message first: an empty kCommandOnly
    // message is made. A failed resume sets kWaitFailed, yet true is still returned.
    PushMessageObject(message ? message : new TMessage(kCommandOnly, TString(), nullptr));
    int values = 1;
    if (command) {
        command->PushSelf();
        ++values;
    }
    if (Resume(values) != 0)
        mWaitState = kWaitFailed;
    return true;
}

int TWindowScript::HandleGetMessage(lua_State* state)
{
    // With one argument, that number (cut to int) sets the timing; with none, Stop runs; with
    // more, timing is left alone. Then it yields the value of gYieldResult.
    int arguments = lua_gettop(state);
    if (arguments == 1)
        SetTiming(static_cast<int>(lua_tonumber(state, 1)), true, true, false);
    else if (arguments == 0)
        Stop();
    mWaitState = kWaitForMessage;
    lua_getglobal(state, "gYieldResult");
    return lua_yield(state, 1);
}
