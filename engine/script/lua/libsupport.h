// Helpers shared by the base, string and table libraries (internal to the interpreter).
#ifndef OSTRAND_SCRIPT_LUA_LIBSUPPORT_H
#define OSTRAND_SCRIPT_LUA_LIBSUPPORT_H

#include <cstdint>

#include "engine/script/lua/lua.h"

namespace lualib {

// Truncation toward zero as the x86 conversion instructions do it: a value out of range (or NaN)
// gives the "integer indefinite" result instead of undefined behaviour.
int64_t TruncateToInt64(lua_Number n);
int32_t TruncateToInt32(lua_Number n);

// The low 32 (16, 8) bits of the 64-bit truncation, as scripts see unsigned fields.
inline uint32_t LowBits32(lua_Number n) { return static_cast<uint32_t>(TruncateToInt64(n)); }

// string.format, string.pack and string.unpack (registered by luaopen_string).
int StrFormat(lua_State* L);
int StrPack(lua_State* L);
int StrUnpack(lua_State* L);

// Registers the coroutine table (opened with the base library).
void OpenCoroutineLib(lua_State* L);

}  // namespace lualib

#endif
