#include "engine/script/script.h"

#include <cstring>

#include "engine/files/file.h"
#include "engine/files/scriptfilehook.h"
#include "engine/script/binding.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"
#include "engine/script/lua/lualib.h"
#include "engine/script/luaobjectwrapper.h"
#include "engine/script/luathread.h"
#include "engine/script/scriptcode.h"
#include "engine/system/log.h"

namespace {

const TString gDefaultSearchPath = "assets/?;?;../?;../../?";

// At most six arguments pass through the closure that carries a call into a waiting coroutine.
const char* const kGetClosure =
    "function GetClosure( f, ... ) return function() return f( arg[1], arg[2], arg[3], arg[4], "
    "arg[5], arg[6] ); end; end";

const char* const kDumpTable = R"lua(
function _Internal_DumpEntry( key, value, indent )
  local pad = string.rep( " ", indent )
  if indent > 10 then
    gDumpText = gDumpText .. pad .. "...\n"
  elseif type( value ) == "table" then
    gDumpText = gDumpText .. pad .. tostring( key ) .. " -> {\n"
    _Internal_DumpTable( value, indent + 2 )
    gDumpText = gDumpText .. pad .. "}\n"
  else
    gDumpText = gDumpText .. pad .. tostring( key ) .. " -> " .. tostring( value ) .. "\n"
  end
end
function _Internal_DumpTable( t, indent )
  table.foreach( t, function( k, v ) _Internal_DumpEntry( k, v, indent ) end )
end
function DumpTable( t )
  gDumpText = ""
  _Internal_DumpTable( t, 2 )
  DebugOut( "Dump Table: \n" .. gDumpText )
  gDumpText = nil
end
)lua";

// As the error handler of a protected call it hands the message on, so the caller can report it
// too.
int Alert(lua_State* state)
{
    const char* text = lua_tostring(state, -1);
    Log("Lua error: %s", text ? text : "(no message)");
    return 1;
}

void DebugOut(TString text) {}

// Calls the function under args arguments with "_ALERT" as the handler; leaves the results.
int ProtectedCall(lua_State* state, int args, int results)
{
    int base = lua_gettop(state) - args;
    lua_getglobal(state, "_ALERT");
    lua_insert(state, base);
    int code = lua_pcall(state, args, results, base);
    lua_remove(state, base);
    return code;
}

bool IsGlobal(lua_State* state, const char* name)
{
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    const bool set = !lua_isnil(state, -1);
    lua_pop(state, 1);
    return set;
}

void LoadDumpTable(lua_State* state)
{
    if (luaL_loadbuffer(state, kDumpTable, std::strlen(kDumpTable), "DumpTable") == 0)
        ProtectedCall(state, 0, 0);
}

}  // namespace

TScript::TScript(lua_State* state, bool librariesLater)
    : mState(state ? state : lua_open()), mLibrariesLater(librariesLater)
{
    // "dofile" and "require" find scripts where every other file is found.
    InstallScriptFileHooks();
    Stop();
    RegisterBaseFunctions();
}

TScript::~TScript()
{
    DeletePending();
    if (!mThread) {
        lua_close(mState);
        return;
    }
    // A coroutine shares its parent's globals: "_SCRIPT" must not go on naming a deleted script.
    if (FromState(mState) == this) {
        lua_pushstring(mState, "_SCRIPT");
        lua_pushlightuserdata(mState, mPreviousScript);
        lua_settable(mState, LUA_GLOBALSINDEX);
    }
}

TScript* TScript::NewThread()
{
    auto thread = std::make_unique<TLuaThread>(mState);
    auto* script = new TScript(thread->GetThread(), mLibrariesLater);
    script->mThread = std::move(thread);
    return script;
}

void TScript::RegisterBaseFunctions()
{
    LuaStackGuard guard(mState);
    luaopen_base(mState);
    lua_settop(mState, 0);
    luaopen_string(mState);
    lua_settop(mState, 0);
    lua_register(mState, "_ALERT", &Alert);
    BindFunction(mState, "DebugOut", &DebugOut);
    // A coroutine's script opens again what its state's script opened, deferred or not.
    if (!mLibrariesLater || IsGlobal(mState, LUA_TABLIBNAME)) {
        luaopen_table(mState);
        lua_settop(mState, 0);
    }
    if (!mLibrariesLater || IsGlobal(mState, "DumpTable"))
        LoadDumpTable(mState);
    mPreviousScript = FromState(mState);
    lua_pushstring(mState, "_SCRIPT");
    lua_pushlightuserdata(mState, this);
    lua_settable(mState, LUA_GLOBALSINDEX);
}

bool TScript::OpenLater(lua_State* state, const char* name)
{
    LuaStackGuard guard(state);
    if (std::strcmp(name, LUA_TABLIBNAME) == 0) {
        // Published first, so that the library's own look-up of its name does not come back here.
        lua_pushstring(state, name);
        lua_newtable(state);
        lua_rawset(state, LUA_GLOBALSINDEX);
        luaopen_table(state);
    } else if (std::strcmp(name, "DumpTable") == 0 || std::strcmp(name, "_Internal_DumpEntry") == 0 ||
               std::strcmp(name, "_Internal_DumpTable") == 0) {
        LoadDumpTable(state);
    } else {
        return false;
    }
    return true;
}

TScript* TScript::FromState(lua_State* state)
{
    lua_getglobal(state, "_SCRIPT");
    auto* script = static_cast<TScript*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return script;
}

bool TScript::DoLuaString(const TString& text, int length, int results)
{
    if (length < 0)
        length = text.Length();
    if (luaL_loadbuffer(mState, text.CStr(), static_cast<size_t>(length), text.CStr()) != 0) {
        ReportStringError(text, "parsing");
        return false;
    }
    if (RunFunction(0, results ? results : 1) != 0) {
        ReportStringError(text, "running");
        return false;
    }
    if (!results)
        lua_pop(mState, 1);
    return true;
}

void TScript::ReportStringError(const TString& text, const char* stage)
{
    int type = lua_type(mState, -1);
    TString error = LuaToEngineString(mState, -1);
    lua_pop(mState, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return;
    TString message = TString::Format("Lua Error: %s\n\twhen %s", error.CStr(), stage);
    Log("DoLuaString %s %s", message.CStr(), text.CStr());
    lua_getglobal(mState, "LuaErrorMessage");
    if (lua_isnil(mState, -1)) {
        lua_pop(mState, 1);
        return;
    }
    PushEngineString(mState, message);
    // Protected, so that a failing handler cannot take the program down.
    if (ProtectedCall(mState, 1, 0) != 0)
        lua_pop(mState, 1);
}

bool TScript::RunScript(const TString& fileName)
{
    if (fileName.IsEmpty() || !FileExists(fileName))
        return false;
    LuaStackGuard guard(mState);
    TString error;
    std::shared_ptr<TScriptCode> code = TScriptCode::Load(fileName, GetDefaultSearchPath(), &error);
    if (!code || luaL_loadbuffer(mState, code->GetCode().CStr(), static_cast<size_t>(code->GetLength()),
                                 fileName.CStr()) != 0) {
        mLastError = error.IsEmpty() ? LuaToEngineString(mState, -1) : error;
        lua_getglobal(mState, "_ALERT");
        if (error.IsEmpty())
            lua_pushvalue(mState, -2);
        else
            PushEngineString(mState, error);
        lua_pcall(mState, 1, 0, 0);
        return false;
    }
    int result = RunFunction(0, 1);
    if (result != 0) {
        Log("Failed to run script %s: %d", fileName.CStr(), result);
        return false;
    }
    return true;
}

int TScript::RunFunction(int args, int results)
{
    DeletePending();
    if (IsSuspended() && results <= 1) {
        int taken = ResumeThroughClosure(args);
        if (taken >= 0)
            return taken;
        args = 0;
    }
    int code = ProtectedCall(mState, args, results);
    if (code != 0) {
        mLastError = LuaToEngineString(mState, -1);
        if (results > 1)
            Log("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)", results,
                code);
        return code;
    }
    if (!IsSuspended() && results == 1 && lua_isfunction(mState, -1))
        StartCoroutine();
    return 0;
}

// The suspended stack cannot take the call, so it is wrapped in a closure that the coroutine
// runs. 0 when the coroutine took it; -1 when it did not (the closure is left on the stack to be
// called here); otherwise the error code of making the closure.
int TScript::ResumeThroughClosure(int args)
{
    int function = lua_gettop(mState) - args;
    lua_getglobal(mState, "GetClosure");
    if (lua_isnil(mState, -1)) {
        lua_pop(mState, 1);
        if (luaL_loadbuffer(mState, kGetClosure, std::strlen(kGetClosure), "GetClosure") == 0)
            ProtectedCall(mState, 0, 0);
        else
            lua_pop(mState, 1);
        lua_getglobal(mState, "GetClosure");
    }
    lua_insert(mState, function);
    if (int code = ProtectedCall(mState, args + 1, 1))
        return code;
    TLuaFunction closure(mState);
    closure.PushSelf();
    if (ResumeWith())
        return 0;
    closure.PushSelf();
    return -1;
}

// Leaves one value where the function was, as a call with one result would: the first value
// the coroutine yielded or returned, or its error.
void TScript::StartCoroutine()
{
    if (IsStopped())
        SetTiming(0, true, true, false);
    int slot = lua_gettop(mState);
    if (ResumeState(0) != 0)
        Log("lua_resume error: %s", lua_tostring(mState, -1));
    // A yield moves the stack's base to the yielded values.
    lua_settop(mState, IsSuspended() ? 1 : slot);
}

int TScript::ResumeState(int args)
{
    mSuspended = false;
    int code = lua_resume(mState, args);
    lua_Debug record;
    mSuspended = code == 0 && lua_getstack(mState, 0, &record) != 0;
    if (code != 0)
        mLastError = LuaToEngineString(mState, -1);
    return code;
}

int TScript::Resume(int args)
{
    DeletePending();
    int code = ResumeState(args);
    if (code != 0) {
        Log("lua_resume ERROR: %s", lua_tostring(mState, -1));
        lua_pop(mState, 1);
    }
    return code;
}

bool TScript::Animate()
{
    if (Resume(0) != 0 || !IsSuspended())
        Stop();
    return true;
}

bool TScript::ResumeWith()
{
    lua_pop(mState, 1);
    return false;
}

void TScript::DeletePending()
{
    std::vector<TLuaObjectWrapper*> pending;
    pending.swap(mPending);
    for (TLuaObjectWrapper* wrapper : pending)
        delete wrapper;
}

double TScript::PopNumber()
{
    double value = lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    return value;
}

TString TScript::PopString()
{
    TString value = LuaToEngineString(mState, -1);
    lua_pop(mState, 1);
    return value;
}

TColor TScript::PopColor()
{
    return LuaPopColor(mState);
}

bool TScript::PopBool()
{
    return LuaPopBool(mState);
}

void TScript::SetGlobal(const TString& name, const TString& value)
{
    PushEngineString(mState, name);
    PushEngineString(mState, value);
    lua_settable(mState, LUA_GLOBALSINDEX);
}

TString TScript::GetDefaultSearchPath()
{
    return gDefaultSearchPath;
}
