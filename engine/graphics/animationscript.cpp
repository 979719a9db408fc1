#include "engine/graphics/animationscript.h"

#include <string>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/animatedtexture.h"
#include "engine/platform/log.h"
#include "engine/platform/platform.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"
#include "engine/script/lua/lualib.h"

namespace {

// The animation verbs every animated sprite's script starts with. Frame numbers are 1-based
// here; SetCurrentFrame takes 0-based indices.
const char kAnimationLibrary[] = R"lua(
local frameDelay = 16
alpha = 1
alphadelta = 0
alphacount = 0

function delay(ms) frameDelay = ms end
function pause(ms) WaitLuaNextFrame(ms) end
function showFrame() WaitLuaNextFrame(frameDelay) end
function fadeout(n) alphadelta = -alpha / n; alphacount = n end
function fadein(n) alphadelta = (1 - alpha) / n; alphacount = n end
function setAlpha(a) alpha = a; SetAlpha(a) end

-- A fade moves one step a frame.
function frames(t)
  for i = 1, table.getn(t) do
    if alphacount ~= 0 then
      alpha = alpha + alphadelta
      SetAlpha(alpha)
      alphacount = alphacount - 1
      if alphacount == 0 then alphadelta = 0 end
    end
    SetCurrentFrame(t[i] - 1)
    WaitLuaNextFrame(frameDelay)
  end
end

function loop(n, t)
  for i = 1, n do frames(t) end
end

-- Loads another animation into the sprite and runs one of its functions (DoAnim by default).
function run(t)
  local anim = t.anim or "DoAnim"
  if Load(t[1], t.image or "", t.mask or "") then
    local f = loadstring(GetScript() .. "; " .. anim .. "()")
    if f then f() end
  end
end

function die() Die() end
function halt() Pause(true, -1) end
function isPlaying(d) return IsPlaying(d or -1) end
function endReferences() end
function stop(d) Pause(true, d or -1) end
function random(a, b) return Random(a, b) end
)lua";

int Writer(lua_State*, const void* p, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
    return 0;
}

// The library compiled once: every sprite's state loads the compiled chunk, not the source.
const std::string& LibraryChunk()
{
    static const std::string chunk = [] {
        std::string compiled;
        lua_State* L = lua_open();
        if (luaL_loadbuffer(L, kAnimationLibrary, sizeof kAnimationLibrary - 1, "ganimationscript") != 0 ||
            lua_dump(L, Writer, &compiled) != 0)
            compiled.assign(kAnimationLibrary, sizeof kAnimationLibrary - 1);
        lua_close(L);
        return compiled;
    }();
    return chunk;
}

// ---- the sprite's functions -------------------------------------------------------------------

TAnimationScript& Script(lua_State* L) { return *static_cast<TAnimationScript*>(lua_touserdata(L, lua_upvalueindex(1))); }
TAnimatedSprite* Sprite(lua_State* L) { return Script(L).GetSprite(); }
int Int(lua_State* L, int index) { return static_cast<int>(lua_tonumber(L, index)); }

TString Text(lua_State* L, int index)
{
    const char* text = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
    return text ? TString(text, static_cast<int>(lua_strlen(L, index))) : TString();
}

int SetCurrentFrame(lua_State* L)
{
    if (TAnimatedSprite* sprite = Sprite(L))
        sprite->SetCurrentFrame(Int(L, 1));
    return 0;
}

int WaitLuaNextFrame(lua_State* L)
{
    if (TAnimationThread* thread = Script(L).GetRunning()) {
        if (lua_isnumber(L, 1))
            thread->SetTiming(Int(L, 1), true, true, false);
        else
            thread->Stop();
        thread->MarkWaiting();
    }
    return lua_yield(L, 0);
}

int Die(lua_State* L)
{
    if (TAnimatedSprite* sprite = Sprite(L))
        sprite->Die();
    return 0;
}

int Pause(lua_State* L)
{
    if (TAnimatedSprite* sprite = Sprite(L))
        sprite->Pause(lua_toboolean(L, 1), Int(L, 2));
    return 0;
}

int IsPlaying(lua_State* L)
{
    TAnimatedSprite* sprite = Sprite(L);
    lua_pushboolean(L, sprite && sprite->IsPlaying(Int(L, 1)));
    return 1;
}

int Load(lua_State* L)
{
    TAnimatedSprite* sprite = Sprite(L);
    std::shared_ptr<TAnimatedTexture> texture =
        sprite ? TAnimatedTexture::Get(Text(L, 1), Text(L, 2), Text(L, 3)) : nullptr;
    if (texture)
        sprite->SetTexture(texture);
    lua_pushboolean(L, texture != nullptr);
    return 1;
}

int GetScript(lua_State* L)
{
    TAnimatedSprite* sprite = Sprite(L);
    const TAnimatedTexture* texture = sprite ? sprite->GetAnimatedTexture().get() : nullptr;
    const TString script = texture ? texture->GetScript() : TString();
    lua_pushlstring(L, script.CStr(), static_cast<size_t>(script.Length()));
    return 1;
}

int SetAlpha(lua_State* L)
{
    if (TAnimatedSprite* sprite = Sprite(L))
        sprite->params.alpha = static_cast<float>(lua_tonumber(L, 1));
    return 0;
}

int SetLayer(lua_State* L)
{
    if (TAnimatedSprite* sprite = Sprite(L))
        sprite->SetLayer(Int(L, 1));
    return 0;
}

int RemoveSprite(lua_State* L)
{
    TAnimatedSprite* sprite = Sprite(L);
    if (sprite && sprite->GetParent())
        sprite->GetParent()->RemoveChild(sprite->shared_from_this());
    return 0;
}

// A whole number in [a, b) in unsigned arithmetic; a when the range is empty, where the modulo
// would divide by zero.
int Random(lua_State* L)
{
    const uint32_t a = static_cast<uint32_t>(Int(L, 1)), b = static_cast<uint32_t>(Int(L, 2));
    const uint32_t next = GetPlatform() ? GetPlatform()->GetRandom() : 0;
    lua_pushnumber(L, static_cast<int32_t>(b == a ? a : a + next % (b - a)));
    return 1;
}

constexpr luaL_reg kFunctions[] = {
    {"SetCurrentFrame", SetCurrentFrame}, {"WaitLuaNextFrame", WaitLuaNextFrame}, {"Die", Die},
    {"Pause", Pause}, {"IsPlaying", IsPlaying}, {"Load", Load}, {"GetScript", GetScript},
    {"SetAlpha", SetAlpha}, {"SetLayer", SetLayer}, {"RemoveSprite", RemoveSprite}, {"Random", Random},
};

// Logs a failed chunk or call with the error text on the stack, which it pops.
void LogError(lua_State* L, const char* stage, const TString& text)
{
    const char* error = lua_tostring(L, -1);
    Log("DoLuaString Lua Error: %s\n\twhen %s %s", error ? error : "?", stage, text.CStr());
    lua_pop(L, 1);
}

}  // namespace

// ---- the state --------------------------------------------------------------------------------

TAnimationScript::TAnimationScript(TAnimatedSprite* sprite) : mState(lua_open()), mSprite(sprite)
{
    for (lua_CFunction open : {luaopen_base, luaopen_string, luaopen_table}) {
        open(mState);
        lua_settop(mState, 0);
    }
    const std::string& chunk = LibraryChunk();
    if (luaL_loadbuffer(mState, chunk.data(), chunk.size(), "ganimationscript") != 0 || lua_pcall(mState, 0, 0, 0) != 0)
        LogError(mState, "running", "ganimationscript");
    RegisterFunctions();
}

TAnimationScript::~TAnimationScript() { lua_close(mState); }

void TAnimationScript::RegisterFunctions()
{
    for (const luaL_reg& function : kFunctions) {
        lua_pushstring(mState, function.name);
        lua_pushlightuserdata(mState, this);
        lua_pushcclosure(mState, function.func, 1);
        lua_settable(mState, LUA_GLOBALSINDEX);
    }
}

bool TAnimationScript::DoString(const TString& text)
{
    if (luaL_loadbuffer(mState, text.CStr(), static_cast<size_t>(text.Length()), text.CStr()) != 0) {
        LogError(mState, "parsing", text);
        return false;
    }
    if (lua_pcall(mState, 0, 0, 0) != 0) {
        LogError(mState, "running", text);
        return false;
    }
    return true;
}

// ---- coroutines -------------------------------------------------------------------------------

TAnimationThread::TAnimationThread(std::shared_ptr<TAnimationScript> script, TClock* clock)
    : TAnimTask(clock), mScript(std::move(script))
{
    lua_State* L = mScript->GetState();
    mThread = lua_newthread(L);
    mRef = luaL_ref(L, LUA_REGISTRYINDEX);  // keeps the coroutine from the collector
    Stop();
}

TAnimationThread::~TAnimationThread() { luaL_unref(mScript->GetState(), LUA_REGISTRYINDEX, mRef); }

void TAnimationThread::Start(const TString& function)
{
    lua_getglobal(mThread, function.CStr());
    TString error;
    if (!Resume(0, error))
        Log("TAnimatedSprite::Play: lua_resume error: %s", error.CStr());
}

bool TAnimationThread::Animate()
{
    if (mOrphaned)
        return false;
    TString error;
    if (!Resume(0, error))
        Log("lua_resume ERROR: %s", error.CStr());
    return !mOrphaned;
}

bool TAnimationThread::Resume(int args, TString& error)
{
    mWaiting = false;
    mResuming = true;
    TAnimationThread* outer = mScript->GetRunning();
    mScript->SetRunning(this);
    const int code = lua_resume(mThread, args);
    mScript->SetRunning(outer);
    mResuming = false;
    if (code != 0) {
        const char* text = lua_tostring(mThread, -1);
        error = text ? text : "?";
        lua_settop(mThread, 0);
    }
    if (code != 0 || !mWaiting)
        Stop();
    if (mOrphaned)
        SetTiming(0, false, true, false);  // its next run ends it
    return code == 0;
}

void TAnimationThread::Orphan()
{
    mOrphaned = true;
    SetTiming(0, false, true, false);  // its next run ends it
}
