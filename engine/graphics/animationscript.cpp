#include "engine/graphics/animationscript.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/animatedtexture.h"
#include "engine/platform/log.h"
#include "engine/platform/platform.h"
#include "engine/script/binding.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"
#include "engine/script/luastack.h"
#include "engine/script/script.h"

namespace {

// The animation verbs every animated sprite's script starts with, in parts that a state loads
// the first time its script names one of their globals: an animation uses two or three verbs, and
// a state holding them all would weigh half as much again. Frame numbers are 1-based here;
// SetCurrentFrame takes 0-based indices.
struct LibraryPart
{
    const char* names;  // the globals the part defines, each between spaces
    const char* source;
};

const LibraryPart kLibrary[] = {
    {" delay showFrame frames ", R"lua(
local frameDelay = 16
-- Held here, not looked up among the globals at every frame of every sprite.
local SetCurrentFrame, WaitLuaNextFrame, WaitFrames = SetCurrentFrame, WaitLuaNextFrame, WaitFrames
function delay(ms) frameDelay = ms end
function showFrame() WaitLuaNextFrame(frameDelay) end
-- A fade moves one step a frame. WaitFrames shows the plain frames that follow frame i without
-- coming back here, and answers the index of the next one left to this loop.
function frames(t)
  local i, n = 1, table.getn(t)
  while i <= n do
    if alphacount ~= 0 then
      alpha = alpha + alphadelta
      SetAlpha(alpha)
      alphacount = alphacount - 1
      if alphacount == 0 then alphadelta = 0 end
    end
    SetCurrentFrame(t[i] - 1)
    i = WaitFrames(t, i, n, frameDelay)
  end
end)lua"},
    {" alpha alphadelta alphacount ", "alpha = 1; alphadelta = 0; alphacount = 0"},
    {" loop ", "function loop(n, t) for i = 1, n do frames(t) end end"},
    {" pause ", "function pause(ms) WaitLuaNextFrame(ms) end"},
    {" fadeout fadein setAlpha ", R"lua(
function fadeout(n) alphadelta = -alpha / n; alphacount = n end
function fadein(n) alphadelta = (1 - alpha) / n; alphacount = n end
function setAlpha(a) alpha = a; SetAlpha(a) end)lua"},
    // Loads another animation into the sprite and runs one of its functions (DoAnim by default).
    {" run ", R"lua(
function run(t)
  local anim = t.anim or "DoAnim"
  if Load(t[1], t.image or "", t.mask or "") then
    local f = loadstring(GetScript() .. "; " .. anim .. "()")
    if f then f() end
  end
end)lua"},
    {" die halt stop isPlaying endReferences random ", R"lua(
function die() Die() end
function halt() Pause(true, -1) end
function stop(d) Pause(true, d or -1) end
function isPlaying(d) return IsPlaying(d or -1) end
function endReferences() end
function random(a, b) return Random(a, b) end)lua"},
};

// The part defining a global, or null.
const LibraryPart* FindPart(const char* name)
{
    const std::string word = std::string(" ") + name + " ";
    for (const LibraryPart& part : kLibrary)
        if (std::strstr(part.names, word.c_str()))
            return &part;
    return nullptr;
}

int Writer(lua_State*, const void* p, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
    return 0;
}

// Each part compiled once for every state that loads it.
const std::string& CompiledPart(const LibraryPart& part)
{
    static std::map<const LibraryPart*, std::string> compiled;
    std::string& chunk = compiled[&part];
    if (chunk.empty()) {
        lua_State* L = lua_open();
        if (luaL_loadbuffer(L, part.source, std::strlen(part.source), "ganimationscript") == 0)
            lua_dump(L, Writer, &chunk);
        lua_close(L);
        if (chunk.empty())
            chunk = part.source;
    }
    return chunk;
}

// ---- the sprite's functions -------------------------------------------------------------------

// Numbers as the binding converts them (truncated; out of range or not a number gives 0).
int Int(lua_State* L, int index) { return binding::Arg<int>::Get(L, index); }

using Function = int (TAnimationScript::*)(lua_State*);
constexpr std::pair<const char*, Function> kFunctions[] = {
    {"SetCurrentFrame", &TAnimationScript::SetCurrentFrame},
    {"WaitLuaNextFrame", &TAnimationScript::WaitLuaNextFrame},
    {"WaitFrames", &TAnimationScript::WaitFrames},
    {"Die", &TAnimationScript::Die},
    {"Pause", &TAnimationScript::Pause},
    {"IsPlaying", &TAnimationScript::IsPlaying},
    {"Load", &TAnimationScript::Load},
    {"GetScript", &TAnimationScript::GetScriptText},
    {"SetAlpha", &TAnimationScript::SetAlpha},
    {"SetLayer", &TAnimationScript::SetLayer},
    {"RemoveSprite", &TAnimationScript::RemoveSprite},
    {"Random", &TAnimationScript::Random},
};

// A global the script names for the first time: one of the sprite's functions or a part of the
// library, made now and kept among the globals (the table indexed, argument 1).
int LazyGlobal(lua_State* L)
{
    const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!name)
        return 0;
    const auto* function = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                        [&](const auto& f) { return std::strcmp(f.first, name) == 0; });
    if (function != std::end(kFunctions)) {
        BindRaw(L, name, static_cast<TAnimationScript*>(lua_touserdata(L, lua_upvalueindex(1))), function->second);
    } else if (TScript::DefinesDumpTable(name)) {
        TScript::LoadDumpTable(L);
    } else if (const LibraryPart* part = FindPart(name)) {
        const std::string& chunk = CompiledPart(*part);
        luaL_loadbuffer(L, chunk.data(), chunk.size(), "ganimationscript");
        lua_call(L, 0, 0);
    } else {
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, 1);
    return 1;
}

}  // namespace

int TAnimationScript::SetCurrentFrame(lua_State* L)
{
    if (mSprite)
        mSprite->SetCurrentFrame(Int(L, 1));
    return 0;
}

int TAnimationScript::WaitLuaNextFrame(lua_State* L)
{
    if (mRunning) {
        if (lua_isnumber(L, 1))
            mRunning->SetTiming(Int(L, 1), true, true, false);
        else
            mRunning->Stop();
    }
    return lua_yield(L, 0);
}

// Arguments: the frame list, the index just shown, the list's length and the frame delay. The
// coroutine's task steps through the list natively while it can (see TAnimationThread::StepFrames)
// and resumes the script with the index of the first frame it left.
int TAnimationScript::WaitFrames(lua_State* L)
{
    if (mRunning) {
        mRunning->WaitFrames(Int(L, 2), Int(L, 3), Int(L, 4));
        mRunning->SetTiming(Int(L, 4), true, true, false);
    }
    return lua_yield(L, 0);
}

int TAnimationScript::Die(lua_State*)
{
    if (mSprite)
        mSprite->Die();
    return 0;
}

int TAnimationScript::Pause(lua_State* L)
{
    if (mSprite)
        mSprite->Pause(lua_toboolean(L, 1), Int(L, 2));
    return 0;
}

int TAnimationScript::IsPlaying(lua_State* L)
{
    lua_pushboolean(L, mSprite && mSprite->IsPlaying(Int(L, 1)));
    return 1;
}

int TAnimationScript::Load(lua_State* L)
{
    std::shared_ptr<TAnimatedTexture> texture =
        mSprite ? TAnimatedTexture::Get(LuaToEngineString(L, 1), LuaToEngineString(L, 2), LuaToEngineString(L, 3))
                : nullptr;
    if (texture)
        mSprite->SetTexture(texture);
    lua_pushboolean(L, texture != nullptr);
    return 1;
}

int TAnimationScript::GetScriptText(lua_State* L)
{
    const TAnimatedTexture* texture = mSprite ? mSprite->GetAnimatedTexture().get() : nullptr;
    PushEngineString(L, texture ? texture->GetScript() : TString());
    return 1;
}

int TAnimationScript::SetAlpha(lua_State* L)
{
    if (mSprite)
        mSprite->params.alpha = static_cast<float>(lua_tonumber(L, 1));
    return 0;
}

int TAnimationScript::SetLayer(lua_State* L)
{
    if (mSprite)
        mSprite->SetLayer(Int(L, 1));
    return 0;
}

int TAnimationScript::RemoveSprite(lua_State*)
{
    if (mSprite && mSprite->GetParent())
        mSprite->GetParent()->RemoveChild(mSprite->shared_from_this());
    return 0;
}

// A whole number in [a, b) in unsigned arithmetic; a when the range is empty, where the modulo
// would divide by zero.
int TAnimationScript::Random(lua_State* L)
{
    const uint32_t a = static_cast<uint32_t>(Int(L, 1)), b = static_cast<uint32_t>(Int(L, 2));
    const uint32_t next = GetPlatform() ? GetPlatform()->GetRandom() : 0;
    lua_pushnumber(L, static_cast<int32_t>(b == a ? a : a + next % (b - a)));
    return 1;
}

// ---- the state --------------------------------------------------------------------------------

TAnimationScript::TAnimationScript(TAnimatedSprite* sprite) : mScript(std::make_unique<TScript>(nullptr, true)), mSprite(sprite)
{
    lua_State* L = GetState();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_newtable(L);
    lua_pushstring(L, "__index");
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, LazyGlobal, 1);
    lua_settable(L, -3);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

TAnimationScript::~TAnimationScript() = default;

lua_State* TAnimationScript::GetState() const { return mScript->GetState(); }

// ---- coroutines -------------------------------------------------------------------------------

TAnimationThread::TAnimationThread(std::shared_ptr<TAnimationScript> script, TClock* clock)
    : TAnimTask(clock),
      mScript(std::move(script)),
      mCoroutine(mScript->GetScript().NewThread()),
      mState(mCoroutine->GetState())
{
    Stop();
}

TAnimationThread::~TAnimationThread() = default;

void TAnimationThread::Start(const TString& function)
{
    lua_getglobal(mState, function.CStr());
    TString error;
    if (!Resume(error))
        Log("TAnimatedSprite::Play: lua_resume error: %s", error.CStr());
}

bool TAnimationThread::Animate()
{
    if (mOrphaned)
        return false;
    if (mFrameShown > 0 && StepFrames())
        return true;
    int args = 0;
    if (mFrameShown > 0) {
        lua_pushnumber(mState, mFrameShown + 1);
        mFrameShown = 0;
        args = 1;
    }
    TString error;
    if (!Resume(error, args))
        Log("lua_resume ERROR: %s", error.CStr());
    return !mOrphaned;
}

void TAnimationThread::WaitFrames(int shown, int count, int delay)
{
    mFrameShown = shown;
    mFrameCount = count;
    mFrameDelay = delay;
}

// Shows the next frame of the list WaitFrames left on the waiting coroutine's stack (argument 1)
// as the script's frames loop would: only a plain step, a number read without metamethods while
// no fade runs; anything else is the script's to do.
bool TAnimationThread::StepFrames()
{
    lua_State* L = mState;
    if (mFrameShown >= mFrameCount || !lua_istable(L, 1))
        return false;
    LuaStackGuard guard(L);
    lua_pushstring(L, "alphacount");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TNUMBER || lua_tonumber(L, -1) != 0)
        return false;
    lua_rawgeti(L, 1, mFrameShown + 1);
    if (lua_type(L, -1) != LUA_TNUMBER)
        return false;
    lua_pushnumber(L, lua_tonumber(L, -1) - 1);
    ++mFrameShown;
    if (TAnimatedSprite* sprite = mScript->GetSprite())
        sprite->SetCurrentFrame(Int(L, -1));
    SetTiming(mFrameDelay, true, true, false);
    return true;
}

bool TAnimationThread::Resume(TString& error, int args)
{
    lua_State* L = mState;
    mResuming = true;
    TAnimationThread* outer = mScript->GetRunning();
    mScript->SetRunning(this);
    const int code = lua_resume(L, args);
    mScript->SetRunning(outer);
    mResuming = false;
    if (code != 0) {
        error = LuaToEngineString(L, -1);
        lua_settop(L, 0);
    }
    // A coroutine that yielded still has a call on its stack.
    lua_Debug record;
    if (code != 0 || lua_getstack(L, 0, &record) == 0)
        Stop();
    if (mOrphaned)
        SetTiming(0, false, true, false);  // its next run ends it
    return code == 0;
}

void TAnimationThread::HandOnGlobals()
{
    lua_State* main = mScript->GetState();
    lua_pushvalue(mState, LUA_GLOBALSINDEX);
    lua_xmove(mState, main, 1);
    lua_replace(main, LUA_GLOBALSINDEX);
}

void TAnimationThread::Orphan()
{
    mOrphaned = true;
    SetTiming(0, false, true, false);  // its next run ends it
}
