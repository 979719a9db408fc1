// The coroutine table of the base library.
#include "engine/script/lua/arguments.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/libsupport.h"
#include "engine/script/lua/lualib.h"

namespace lualib {
namespace {

enum class CoState { kRunning, kSuspended, kDead };

CoState StateOf(lua_State* L, lua_State* co) {
  if (L == co) return CoState::kRunning;
  lua_Debug ar;
  if (lua_getstack(co, 0, &ar) > 0) return CoState::kSuspended;  // stopped inside a yield
  // Not started, its function waits on its stack; finished, nothing is left there.
  return lua_gettop(co) == 0 ? CoState::kDead : CoState::kSuspended;
}

const char* StateName(CoState s) {
  switch (s) {
    case CoState::kRunning: return "running";
    case CoState::kSuspended: return "suspended";
    case CoState::kDead: break;
  }
  return "dead";
}

lua_State* ThreadArg(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  Arguments(L).Require(co != nullptr, 1, "coroutine expected");
  return co;
}

// Resumes co with the top narg values of L and moves its results (or its error) back to L.
// Returns the number of results, or -1 with the error message on top of L.
int Transfer(lua_State* L, lua_State* co, int narg) {
  const CoState state = StateOf(L, co);
  if (state != CoState::kSuspended) {
    lua_pushstring(L, state == CoState::kDead ? "cannot resume dead coroutine" : "cannot resume non-suspended coroutine");
    return -1;
  }
  if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");
  lua_xmove(L, co, narg);
  if (lua_resume(co, narg) != 0) {
    lua_xmove(co, L, 1);
    return -1;
  }
  const int nres = lua_gettop(co);
  if (!lua_checkstack(L, nres)) luaL_error(L, "too many results to resume");
  lua_xmove(co, L, nres);
  return nres;
}

int CoCreate(lua_State* L) {
  Arguments(L).Require(lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  return 1;
}

int CoResume(lua_State* L) {
  lua_State* co = ThreadArg(L);
  const int n = Transfer(L, co, lua_gettop(L) - 1);
  const int results = n < 0 ? 1 : n;
  lua_pushboolean(L, n >= 0);
  lua_insert(L, -(results + 1));
  return results + 1;
}

// The function coroutine.wrap returns: resumes its coroutine (upvalue 1) and passes the
// coroutine's errors on to the caller, a text (or number) one after the caller's position, as the
// error is raised there. A wide text is passed on as it is: a narrow position cannot join it.
int WrapCall(lua_State* L) {
  const int n = Transfer(L, lua_tothread(L, lua_upvalueindex(1)), lua_gettop(L));
  if (n >= 0) return n;
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

int CoWrap(lua_State* L) {
  CoCreate(L);
  lua_pushcclosure(L, WrapCall, 1);
  return 1;
}

int CoYield(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

int CoStatus(lua_State* L) {
  lua_pushstring(L, StateName(StateOf(L, ThreadArg(L))));
  return 1;
}

const luaL_reg kCoroutineFunctions[] = {
    {"create", CoCreate}, {"wrap", CoWrap},     {"resume", CoResume},
    {"yield", CoYield},   {"status", CoStatus}, {nullptr, nullptr},
};

}  // namespace

void OpenCoroutineLib(lua_State* L) {
  luaL_openlib(L, LUA_COLIBNAME, kCoroutineFunctions, 0);
  lua_pop(L, 1);
}

}  // namespace lualib
