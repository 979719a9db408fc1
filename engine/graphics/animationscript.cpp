#include "engine/graphics/animationscript.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/animatedtexture.h"
#include "engine/graphics/animationhost.h"
#include "engine/script/binding.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"
#include "engine/script/luastack.h"
#include "engine/script/script.h"
#include "engine/system/log.h"

namespace {

// The animation verbs every animated sprite's script starts with, in parts that a state loads
// the first time its script names one of their globals: an animation uses two or three verbs, and
// a state holding them all would weigh half as much again. Frame numbers are 1-based here;
// SetCurrentFrame takes 0-based indices. The frame delay lives in TAnimationScript, so that
// delay and showFrame are native, and a frame the task shows without the script waits as long
// as one the script shows.
struct LibraryPart
{
    const char* names;  // the globals the part defines, each between spaces
    const char* source;
};

const LibraryPart kLibrary[] = {
    // A fade moves one step a frame. WaitFrames shows the plain frames that follow frame i
    // without coming back here (see TAnimationThread::StepFrames) and answers the index of the
    // next one left to this loop. The part is a function handed the native helpers, which are
    // no globals.
    {" frames ", R"lua(
return function(WaitFrames, FrameCount)
  -- Held here, not looked up among the globals at every frame of every sprite.
  local SetCurrentFrame = SetCurrentFrame
  function frames(t)
    local i, n = 1, FrameCount(t)
    while i <= n do
      if alphacount ~= 0 then
        alpha = alpha + alphadelta
        SetAlpha(alpha)
        alphacount = alphacount - 1
        if alphacount == 0 then alphadelta = 0 end
      end
      SetCurrentFrame(t[i] - 1)
      i = WaitFrames(t, i, n) or i + 1
    end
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

// The state's functions carry their script as a light userdata: a boxed record each would
// weigh more than the function.
template <Function F>
int Call(lua_State* L)
{
    return (static_cast<TAnimationScript*>(lua_touserdata(L, lua_upvalueindex(1)))->*F)(L);
}

void PushFunction(lua_State* L, TAnimationScript* script, lua_CFunction function)
{
    lua_pushlightuserdata(L, script);
    lua_pushcclosure(L, function, 1);
}

constexpr std::pair<const char*, lua_CFunction> kFunctions[] = {
    {"SetCurrentFrame", Call<&TAnimationScript::SetCurrentFrame>},
    {"WaitLuaNextFrame", Call<&TAnimationScript::WaitLuaNextFrame>},
    {"Die", Call<&TAnimationScript::Die>},
    {"Pause", Call<&TAnimationScript::Pause>},
    {"IsPlaying", Call<&TAnimationScript::IsPlaying>},
    {"Load", Call<&TAnimationScript::Load>},
    {"GetScript", Call<&TAnimationScript::GetScriptText>},
    {"SetAlpha", Call<&TAnimationScript::SetAlpha>},
    {"SetLayer", Call<&TAnimationScript::SetLayer>},
    {"RemoveSprite", Call<&TAnimationScript::RemoveSprite>},
    {"Random", Call<&TAnimationScript::Random>},
    {"delay", Call<&TAnimationScript::Delay>},
    {"showFrame", Call<&TAnimationScript::ShowFrame>},
};

// Runs a library part; a part that returns a function gets the helpers of the frames loop.
void RunPart(lua_State* L, TAnimationScript* script, const LibraryPart& part)
{
    const std::string& chunk = CompiledPart(part);
    luaL_loadbuffer(L, chunk.data(), chunk.size(), "ganimationscript");
    lua_call(L, 0, 1);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    PushFunction(L, script, Call<&TAnimationScript::WaitFrames>);
    PushFunction(L, script, Call<&TAnimationScript::FrameCount>);
    lua_call(L, 2, 0);
}

// A global the script names for the first time: one of the sprite's functions, a part of the
// library or a library of the base script, made now and kept among the globals (the table
// indexed, argument 1).
int LazyGlobal(lua_State* L)
{
    const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!name)
        return 0;
    auto* script = static_cast<TAnimationScript*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto* function = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                        [&](const auto& f) { return std::strcmp(f.first, name) == 0; });
    if (function != std::end(kFunctions)) {
        lua_pushvalue(L, 2);
        PushFunction(L, script, function->second);
        lua_rawset(L, 1);
    } else if (const LibraryPart* part = FindPart(name)) {
        RunPart(L, script, *part);
    } else if (!TScript::OpenLater(L, name)) {
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, 1);
    return 1;
}

}  // namespace

int TAnimationScript::SetCurrentFrame(lua_State* L)
{
    ++mLoopCalls;
    if (mSprite)
        mSprite->SetCurrentFrame(Int(L, 1));
    return 0;
}

int TAnimationScript::WaitLuaNextFrame(lua_State* L)
{
    if (mRunning)
        mRunning->Wait(lua_isnumber(L, 1) ? std::optional<int>(Int(L, 1)) : std::nullopt);
    return lua_yield(L, 0);
}

int TAnimationScript::Delay(lua_State* L)
{
    mFrameDelay = lua_isnumber(L, 1) ? std::optional<int>(Int(L, 1)) : std::nullopt;
    if (TAnimationThread* playing = mSprite ? mSprite->GetThread() : nullptr)
        playing->SetFrameDelay(mFrameDelay);
    return 0;
}

int TAnimationScript::ShowFrame(lua_State* L)
{
    if (mRunning)
        mRunning->Wait(mFrameDelay);
    return lua_yield(L, 0);
}

// Arguments: the frame list, the index just shown and the list's length. The coroutine's task
// steps through the list while it can (see TAnimationThread::StepFrames) and resumes the script
// with the index of the first frame it left. The list stays on the waiting coroutine's stack,
// and the name of the fade's count beside it.
int TAnimationScript::WaitFrames(lua_State* L)
{
    ++mLoopCalls;
    const int shown = Int(L, 2), count = Int(L, 3);
    lua_settop(L, 1);
    lua_pushstring(L, "alphacount");
    if (mRunning) {
        // A coroutine the script made of its own only waits.
        if (mRunning->IsThread(L))
            mRunning->WaitFrames(shown, count);
        mRunning->Wait(mFrameDelay);
    }
    return lua_yield(L, 2);
}

// table.getn's count, kept while the state stores nothing: a looping animation asks for the
// same list's count again and again.
int TAnimationScript::FrameCount(lua_State* L)
{
    ++mLoopCalls;
    luaL_checktype(L, 1, LUA_TTABLE);
    if (lua_topointer(L, 1) != mCounted || lua_getstorecount(L) != mCountedStores) {
        mCount = luaL_getn(L, 1);
        mCounted = lua_topointer(L, 1);
        mCountedStores = lua_getstorecount(L);
    }
    lua_pushnumber(L, mCount);
    return 1;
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
    TAnimationHost* host = TAnimationHost::Current();
    const uint32_t next = host ? host->GetRandom() : 0;
    lua_pushnumber(L, static_cast<int32_t>(b == a ? a : a + next % (b - a)));
    return 1;
}

// ---- the state --------------------------------------------------------------------------------

TAnimationScript::TAnimationScript(TAnimatedSprite* sprite)
    : mScript(std::make_unique<TScript>(nullptr, true)), mSprite(sprite)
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
      mState(mCoroutine->GetState()),
      mSprite(mScript->GetSprite()),
      mFrameDelay(mScript->GetFrameDelay())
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
    if (mFrameShown > 0 && (StepFrames() || StartFramesOver()))
        return true;
    int args = 0;
    const bool atEnd = mFrameShown > 0 && mFrameShown >= mFrameCount;
    if (mFrameShown > 0) {
        lua_pushnumber(mState, mFrameShown + 1);
        mFrameShown = 0;
        args = 1;
    }
    const uint64_t digest = std::exchange(mStartDigest, 0);
    const unsigned stores = lua_getstorecount(mState), calls = lua_getnativecallcount(mState) - mScript->GetLoopCalls();
    TString error;
    if (!Resume(error, args))
        Log("lua_resume ERROR: %s", error.CStr());
    mStartsOver = atEnd && digest != 0 && mStartDigest == digest && mFrameShown == 1 &&
                  lua_getstorecount(mState) == stores &&
                  lua_getnativecallcount(mState) - mScript->GetLoopCalls() == calls;
    mStartStores = stores;
    return !mOrphaned;
}

// The end of the list where the script would only start the same list over: shows its first
// frame as the script would.
bool TAnimationThread::StartFramesOver()
{
    if (!mStartsOver || mFrameShown < mFrameCount || lua_getstorecount(mState) != mStartStores)
        return false;
    mFrameShown = 1;
    if (mSprite)
        mSprite->SetCurrentFrame(mStartFrame);
    Wait(mFrameDelay);
    return true;
}

void TAnimationThread::Wait(std::optional<int> delay)
{
    if (delay)
        SetTiming(*delay, true, true, false);
    else
        TAnimTask::Stop();
}

void TAnimationThread::WaitFrames(int shown, int count)
{
    // Unless the state stored something, the loop starting over with the same list finds what
    // its last start read.
    const bool known = lua_topointer(mState, 1) == mFramesList && mFramesRead == lua_getstorecount(mState) &&
                       mFramesFrom == shown && mFrameCount == count;
    mFrameShown = shown;
    mFrameCount = count;
    if (!known)
        ReadFrames();
    if (shown == 1) {
        mStartDigest = lua_getstackdigest(mState);
        mStartFrame = mSprite ? mSprite->GetCurrentFrame() : 0;
    }
}

// What the frames loop would show at its next positions (see WaitFrames: the list is argument 1,
// the name of the fade's count argument 2), read ahead so that a step whose state stored nothing
// since does not look into the state at all. Only plain steps: a number read while no fade runs;
// the read stops at the first position that is the script's to do (a fade, an entry that is no
// number or needs a metamethod).
void TAnimationThread::ReadFrames()
{
    lua_State* L = mState;
    LuaStackGuard guard(L);
    mFramesKnown = 0;
    mFramesFrom = mFrameShown;
    mFramesRead = lua_getstorecount(L);
    mFramesList = lua_topointer(L, 1);
    if (!lua_istable(L, 1))
        return;
    lua_pushvalue(L, 2);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TNUMBER || lua_tonumber(L, -1) != 0)
        return;
    const int end = std::min(mFrameCount, mFrameShown + kFramesReadAhead);
    for (int position = mFrameShown; position < end; ++position) {
        lua_rawgeti(L, 1, position + 1);
        if (lua_type(L, -1) != LUA_TNUMBER)
            return;
        lua_pushnumber(L, lua_tonumber(L, -1) - 1);
        mFrames[static_cast<size_t>(mFramesKnown++)] = Int(L, -1);
        lua_pop(L, 2);
    }
}

// Shows the next frame of the list as the script's frames loop would; false when that step is
// the script's.
bool TAnimationThread::StepFrames()
{
    if (mFrameShown >= mFrameCount)
        return false;
    if (lua_getstorecount(mState) != mFramesRead || mFrameShown < mFramesFrom ||
        mFrameShown - mFramesFrom >= mFramesKnown)
        ReadFrames();
    if (mFramesKnown == 0)
        return false;
    const int frame = mFrames[static_cast<size_t>(mFrameShown - mFramesFrom)];
    ++mFrameShown;
    if (mSprite)
        mSprite->SetCurrentFrame(frame);
    Wait(mFrameDelay);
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
