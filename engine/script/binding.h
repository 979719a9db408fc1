#pragma once

// Makes native functions and member functions script globals. The thunk of each signature is
// generated from the C++ types: arguments convert from the script values at the same positions
// (absent ones as nil), the result is pushed as one value.

#include <cmath>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/base/string.h"
#include "engine/script/lua/lua.h"
#include "engine/script/lua/nativeargs.h"
#include "engine/script/luastack.h"

class TLuaTable;

namespace binding {

template <typename T>
struct Arg;

template <>
struct Arg<TString>
{
    static TString Get(lua_State* state, int index)
    {
        size_t length = 0;
        const char* text = lua::NativeArgText(state, index, &length);
        return LuaTextToEngineString(text, length);
    }
};
template <>
struct Arg<const TString&> : Arg<TString>
{
};
template <>
struct Arg<int>
{
    static int Get(lua_State* state, int index)
    {
        double value = lua::NativeArgNumber(state, index);
        return std::isfinite(value) && std::fabs(value) < 2147483648.0 ? static_cast<int>(value) : 0;
    }
};
template <>
struct Arg<float>
{
    static float Get(lua_State* state, int index) { return static_cast<float>(lua::NativeArgNumber(state, index)); }
};
template <>
struct Arg<double>
{
    static double Get(lua_State* state, int index) { return lua::NativeArgNumber(state, index); }
};
template <>
struct Arg<bool>
{
    static bool Get(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }
};
template <>
struct Arg<TLuaTable*>
{
    static TLuaTable* Get(lua_State* state, int index) { return LuaToTable(state, index); }
};

inline void Push(lua_State* state, int value) { lua_pushnumber(state, value); }
inline void Push(lua_State* state, float value) { lua_pushnumber(state, value); }
inline void Push(lua_State* state, double value) { lua_pushnumber(state, value); }
inline void Push(lua_State* state, bool value) { lua_pushboolean(state, value); }
inline void Push(lua_State* state, const TString& value) { PushEngineString(state, value); }
// A pointer result pushes only through a conversion of its own (the messages' is beside them, found
// by argument lookup), never as a boolean.
template <typename T>
void Push(lua_State* state, T* value) = delete;

// Calls the target with the converted arguments and pushes its result.
template <typename R, typename Target, typename... A, size_t... I>
int Invoke(lua_State* state, Target&& target, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>) {
        target(Arg<A>::Get(state, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        Push(state, target(Arg<A>::Get(state, static_cast<int>(I) + 1)...));
        return 1;
    }
}

template <typename R, typename... A>
int FreeThunk(lua_State* state)
{
    using Function = R (*)(A...);
    Function function = *static_cast<Function*>(lua::NativeFirstUpvalueData(state));
    return Invoke<R, Function, A...>(state, std::move(function), std::index_sequence_for<A...>());
}

template <typename T, typename R, typename... A>
struct MemberRecord
{
    T* object;
    R (T::*member)(A...);
};

template <typename T, typename R, typename... A>
int MemberThunk(lua_State* state)
{
    auto* record = static_cast<MemberRecord<T, R, A...>*>(lua::NativeFirstUpvalueData(state));
    auto call = [record](A... args) -> R { return (record->object->*record->member)(std::forward<A>(args)...); };
    return Invoke<R, decltype(call), A...>(state, std::move(call), std::index_sequence_for<A...>());
}

// Pushes the name, the record as a userdata, the closure over it, and sets the global.
template <typename Record>
void Register(lua_State* state, const char* name, const Record& record, lua_CFunction thunk)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    lua_pushstring(state, name);
    new (lua_newuserdata(state, sizeof(Record))) Record(record);
    lua_pushcclosure(state, thunk, 1);
    lua_settable(state, LUA_GLOBALSINDEX);
}

}  // namespace binding

template <typename R, typename... A>
void BindFunction(lua_State* state, const char* name, R (*function)(A...))
{
    binding::Register(state, name, function, &binding::FreeThunk<R, A...>);
}

template <typename T, typename R, typename... A>
void BindMember(lua_State* state, const char* name, T* object, R (T::*member)(A...))
{
    binding::Register(state, name, binding::MemberRecord<T, R, A...>{object, member},
                      &binding::MemberThunk<T, R, A...>);
}

// A raw binding reads its own arguments and returns the number of values it pushed.
template <typename T>
void BindRaw(lua_State* state, const char* name, T* object, int (T::*member)(lua_State*))
{
    binding::Register(state, name, binding::MemberRecord<T, int, lua_State*>{object, member},
                      [](lua_State* s) {
                          auto* record = static_cast<binding::MemberRecord<T, int, lua_State*>*>(
                              lua::NativeFirstUpvalueData(s));
                          return (record->object->*record->member)(s);
                      });
}
