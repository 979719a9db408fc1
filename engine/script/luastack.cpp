#include "engine/script/luastack.h"

#include <cstdint>
#include <cstring>

#include "engine/script/lua/lua.h"
#include "engine/script/luatable.h"
#include "engine/system/log.h"

LuaStackGuard::LuaStackGuard(lua_State* state) : mState(state), mTop(lua_gettop(state)) {}

LuaStackGuard::~LuaStackGuard()
{
    lua_settop(mState, mTop);
}

namespace {

// Script strings are interned and the same short texts (names, labels, keys) cross into native
// code again and again, so the last ones converted are kept and shared instead of copied each
// time. A slot is found by the script string's address and checked by its bytes, because the
// address may be reused by another string once the first is collected.
struct TCachedText
{
    const char* data = nullptr;
    size_t length = 0;
    TString text;
    const char* bytes = "";  // text's own bytes, which stay put while the slot holds them
};

constexpr size_t kCachedTextSlots = 64;
constexpr size_t kCachedTextMaxLength = 64;
TCachedText gCachedTexts[kCachedTextSlots];

template <typename Word>
bool SameWord(const char* a, const char* b)
{
    Word x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

// Most texts are names and labels of 4 to 16 bytes: two overlapping words cover them, without the
// call and the loop of a general comparison.
bool SameBytes(const char* a, const char* b, size_t length)
{
    if (length >= 8 && length <= 16)
        return SameWord<uint64_t>(a, b) && SameWord<uint64_t>(a + length - 8, b + length - 8);
    if (length >= 4 && length < 8)
        return SameWord<uint32_t>(a, b) && SameWord<uint32_t>(a + length - 4, b + length - 4);
    return std::memcmp(a, b, length) == 0;
}

// Out of line, so that a hit, by far the common case, runs without the frame a miss needs.
[[gnu::noinline]] void Refill(TCachedText& slot, const char* data, size_t length)
{
    slot.data = data;
    slot.length = length;
    slot.text = TString(data, static_cast<int>(length));
    slot.bytes = slot.text.CStr();
}

TString SharedText(const char* data, size_t length)
{
    TCachedText& slot = gCachedTexts[(reinterpret_cast<uintptr_t>(data) >> 4) % kCachedTextSlots];
    if (slot.data != data || slot.length != length || !SameBytes(slot.bytes, data, length))
        Refill(slot, data, length);
    return slot.text;
}

}  // namespace

TString LuaToEngineString(lua_State* state, int index)
{
    // A number becomes a string in place, which is shared as any other.
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return LuaTextToEngineString(text, length);
}

TString LuaTextToEngineString(const char* text, size_t length)
{
    // The length, not the terminator, ends the text: strings may hold zero bytes.
    if (text == nullptr)
        return TString();
    if (length <= kCachedTextMaxLength)
        return SharedText(text, length);
    return TString(text, static_cast<int>(length));
}

void PushEngineString(lua_State* state, const TString& text)
{
    lua_pushlstring(state, text.CStr(), static_cast<size_t>(text.Length()));
}

TLuaTable* LuaToTable(lua_State* state, int index)
{
    lua_pushvalue(state, index);
    auto* table = new TLuaTable(state);
    table->AttachToScript();
    return table;
}

bool LuaPopBool(lua_State* state)
{
    bool value = false;
    switch (lua_type(state, -1)) {
    case LUA_TNIL:
        break;
    case LUA_TBOOLEAN:
        value = lua_toboolean(state, -1) != 0;
        break;
    case LUA_TNUMBER:
        value = lua_tonumber(state, -1) != 0;
        break;
    case LUA_TSTRING:
        Log("PopBool used on lua string %s", lua_tostring(state, -1));
        break;
    default:
        Log("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
            lua_type(state, -1));
        break;
    }
    lua_pop(state, 1);
    return value;
}

TColor LuaPopColor(lua_State* state)
{
    float components[4] = {0, 0, 0, 0};
    if (lua_istable(state, -1)) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(state, -1, i + 1);
            components[i] = static_cast<float>(lua_tonumber(state, -1));
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
    return TColor(components[0], components[1], components[2], components[3]);
}
