#include "engine/script/lua/arguments.h"

#include <cmath>
#include <cstring>

#include "engine/script/lua/lauxlib.h"

namespace lualib {

namespace {

// The name the running function was called by, and whether the call was a method call
// (obj:f(...)), in which case the receiver is argument 0 to the script's eye. False when no
// function is running.
struct Callee {
  const char* name = "?";
  bool method = false;
};

// The name of a global holding the function on top of the stack, left on the stack in its place;
// null (the function popped) when no global holds it.
const char* GlobalNameOf(lua_State* L) {
  const int function = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX)) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function)) {
      lua_pop(L, 1);
      lua_replace(L, function);
      return lua_tostring(L, -1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return nullptr;
}

// A function called from C (pcall(error), a library calling back) has no name at its call site;
// it is then known by the global that holds it, when one does.
bool FindCallee(lua_State* L, Callee& callee) {
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar)) return false;
  lua_getinfo(L, "nf", &ar);
  const char* name = ar.name ? ar.name : GlobalNameOf(L);
  if (name) callee.name = name;
  callee.method = ar.name && ar.namewhat && std::strcmp(ar.namewhat, "method") == 0;
  return true;
}

int64_t Clamp64(lua_Number n) {
  if (std::isnan(n)) return 0;
  if (n >= 9223372036854775807.0) return INT64_MAX;
  if (n <= -9223372036854775807.0) return -INT64_MAX;
  return static_cast<int64_t>(n);
}

int ClampInt(int64_t n) {
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int>(n);
}

}  // namespace

void Arguments::Fail(int arg, const char* message) const {
  Callee callee;
  if (!FindCallee(mL, callee)) luaL_error(mL, "bad argument #%d (%s)", arg, message);
  if (callee.method && arg == 1) luaL_error(mL, "calling `%s' on bad self (%s)", callee.name, message);
  luaL_error(mL, "bad argument #%d to `%s' (%s)", callee.method ? arg - 1 : arg, callee.name, message);
  __builtin_unreachable();  // luaL_error raises
}

void Arguments::FailType(int arg, const char* expected) const {
  Fail(arg, lua_pushfstring(mL, "%s expected, got %s", expected, lua_typename(mL, lua_type(mL, arg))));
}

void Arguments::Any(int arg) const {
  if (lua_type(mL, arg) == LUA_TNONE) Fail(arg, "value expected");
}

void Arguments::Expect(int arg, int type) const {
  if (lua_type(mL, arg) != type) FailType(arg, lua_typename(mL, type));
}

lua_Number Arguments::Number(int arg) const {
  const lua_Number n = lua_tonumber(mL, arg);
  // Zero is also what a value that is no number reads as; only then is the slower test needed.
  if (n == 0 && !lua_isnumber(mL, arg)) FailType(arg, lua_typename(mL, LUA_TNUMBER));
  return n;
}

lua_Number Arguments::Number(int arg, lua_Number fallback) const {
  return Absent(arg) ? fallback : Number(arg);
}

int64_t Arguments::Integer(int arg) const { return Clamp64(Number(arg)); }

int64_t Arguments::Integer(int arg, int64_t fallback) const { return Absent(arg) ? fallback : Integer(arg); }

int Arguments::Int(int arg) const { return ClampInt(Integer(arg)); }

int Arguments::Int(int arg, int fallback) const { return Absent(arg) ? fallback : Int(arg); }

std::string_view Arguments::String(int arg) const {
  const char* s = lua_tostring(mL, arg);
  if (s == nullptr) FailType(arg, lua_typename(mL, LUA_TSTRING));
  return {s, lua_strlen(mL, arg)};
}

std::string_view Arguments::String(int arg, std::string_view fallback) const {
  return Absent(arg) ? fallback : String(arg);
}

WideText Arguments::Wide(int arg) const {
  const lua_WChar* w = lua_towstring(mL, arg);
  if (w == nullptr) FailType(arg, lua_typename(mL, LUA_TWSTRING));
  return {w, lua_strlen(mL, arg)};
}

}  // namespace lualib
