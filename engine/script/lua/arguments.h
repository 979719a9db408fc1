// Typed reads of the arguments a script passed to a host function, raising the classic argument
// errors ("bad argument #1 to `f' (number expected, got nil)"). Built on the public host
// interface only, so the libraries and the engine's script binding share one set of checks.
#ifndef OSTRAND_SCRIPT_LUA_ARGUMENTS_H
#define OSTRAND_SCRIPT_LUA_ARGUMENTS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/script/lua/lua.h"

namespace lualib {

// A wide string argument: its 16-bit units and how many there are.
struct WideText {
  const lua_WChar* units;
  size_t size;
};

class Arguments {
public:
  explicit Arguments(lua_State* L) : mL(L) {}

  lua_State* State() const { return mL; }
  int Count() const { return lua_gettop(mL); }
  int Type(int arg) const { return lua_type(mL, arg); }
  // Neither given nor nil: an optional argument takes its default.
  bool Absent(int arg) const { return lua_type(mL, arg) <= LUA_TNIL; }

  // "bad argument #arg to `name' (message)", or "calling `name' on bad self" for a method's
  // receiver. Never returns.
  [[noreturn]] void Fail(int arg, const char* message) const;
  // "expected expected, got <type of the argument>".
  [[noreturn]] void FailType(int arg, const char* expected) const;
  void Require(bool condition, int arg, const char* message) const {
    if (!condition) Fail(arg, message);
  }

  // Any value, nil included, but present.
  void Any(int arg) const;
  void Expect(int arg, int type) const;

  lua_Number Number(int arg) const;
  lua_Number Number(int arg, lua_Number fallback) const;
  // Whole numbers: truncated toward zero and clamped to the type's range (NaN reads as 0).
  int64_t Integer(int arg) const;
  int64_t Integer(int arg, int64_t fallback) const;
  int Int(int arg) const;
  int Int(int arg, int fallback) const;
  // A string or a number (converted in place, as the host interface does).
  std::string_view String(int arg) const;
  std::string_view String(int arg, std::string_view fallback) const;
  WideText Wide(int arg) const;

private:
  lua_State* mL;
};

}  // namespace lualib

#endif
