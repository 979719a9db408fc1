// Memory accounting, number conversions, chunk names and the string interning table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/script/lua/state.h"

namespace lua {

namespace {

// Blocks of this size or more are refused before they reach the allocation function.
constexpr size_t kMaxBlock = 4294967293u;

}  // namespace

void* Realloc(lua_State* L, void* block, size_t oldsize, size_t newsize) {
  SharedState* g = L->global;
  if (newsize >= kMaxBlock) RaiseError(L, "memory allocation error: block too big");
  void* p = g->alloc(g->alloc_data, block, oldsize, newsize);
  if (p == nullptr && newsize > 0) {
    PutString(L->top, g->oom_message);
    L->top++;
    Throw(L, LUA_ERRMEM);
  }
  g->bytes_in_use = g->bytes_in_use - oldsize + newsize;
  return p;
}

bool ParseNumber(const char* s, lua_Number* result) {
  char* end;
  const lua_Number res = std::strtod(s, &end);
  if (end == s) return false;
  // The C library also reads "inf" and "nan", which are not numbers in the language.
  for (const char* c = s; c < end; c++) {
    if (*c == 'n' || *c == 'N' || *c == 'i' || *c == 'I') return false;
  }
  while (*end == ' ' || (*end >= '\t' && *end <= '\r')) end++;
  if (*end != '\0') return false;
  *result = res;
  return true;
}

int FormatNumber(lua_Number n, char* buff) { return std::snprintf(buff, 32, "%.14g", n); }

void DisplayChunkName(char* out, const char* source, size_t bufflen) {
  if (*source == '=') {
    std::snprintf(out, bufflen, "%s", source + 1);
    return;
  }
  if (*source == '@') {
    source++;
    const size_t l = std::strlen(source);
    if (l + 1 > bufflen) {
      std::snprintf(out, bufflen, "...%s", source + l - (bufflen - 4));
    } else {
      std::snprintf(out, bufflen, "%s", source);
    }
    return;
  }
  // Source text: its first line, cut to fit in [string "..."]; Lua 5.0 leaves two places unused.
  const size_t room = bufflen - 17;
  size_t len = std::strcspn(source, "\n\r");
  bool cut = source[len] != '\0';
  if (len > room) {
    len = room;
    cut = true;
  }
  std::snprintf(out, bufflen, "[string \"%.*s%s\"]", static_cast<int>(len), source, cut ? "..." : "");
}

// Interning table.

namespace {

inline uint64_t Word(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Names and keys hash whole, eight bytes at a time, and the result is fully mixed: names that
// share long prefixes or differ in one letter land anywhere in a table. Texts longer than
// kWholeHash hash both ends whole and the middle at even steps, so building a long string
// piece by piece costs no more than copying it.
constexpr size_t kWholeHash = 256;
constexpr size_t kHashedEnd = 128;
constexpr size_t kMiddleSamples = 32;

uint32_t HashBytes(const unsigned char* s, size_t len) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0x243F6A8885A308D3ull ^ (len * kMul);
  const auto mix = [&h](uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 32;
  };
  if (len <= kWholeHash) {
    size_t i = 0;
    for (; i + 8 <= len; i += 8) mix(Word(s + i));
    uint64_t rest = 0;
    std::memcpy(&rest, s + i, len - i);
    mix(rest);
  } else {
    for (size_t i = 0; i < kHashedEnd; i += 8) mix(Word(s + i));
    const size_t step = (len - 2 * kHashedEnd) / kMiddleSamples + 1;
    for (size_t i = kHashedEnd; i + 8 <= len - kHashedEnd; i += step) mix(Word(s + i));
    for (size_t i = len - kHashedEnd; i < len; i += 8) mix(Word(s + i));
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

StringObj* Intern(lua_State* L, const void* data, size_t len, int kind) {
  SharedState* g = L->global;
  const size_t unit = (kind == LUA_TWSTRING) ? sizeof(lua_WChar) : 1;
  const uint32_t h = HashBytes(static_cast<const unsigned char*>(data), len * unit);
  for (HeapObject* o = g->strings.buckets[h & (g->strings.size - 1)]; o != nullptr; o = o->next_obj) {
    StringObj* sobj = static_cast<StringObj*>(o);
    if (sobj->hash == h && sobj->length == len && sobj->kind == kind && (len == 0 || std::memcmp(sobj + 1, data, len * unit) == 0)) {
      return sobj;
    }
  }
  if (len + 1 > (kMaxBlock - sizeof(StringObj)) / unit) RaiseError(L, "string size overflow");
  StringObj* sobj = static_cast<StringObj*>(Realloc(L, nullptr, 0, sizeof(StringObj) + (len + 1) * unit));
  sobj->kind = static_cast<uint8_t>(kind);
  sobj->mark = 0;
  sobj->keyword = 0;
  sobj->hash = h;
  sobj->length = len;
  if (len > 0) std::memcpy(sobj + 1, data, len * unit);
  std::memset(reinterpret_cast<char*>(sobj + 1) + len * unit, 0, unit);
  HeapObject** bucket = &g->strings.buckets[h & (g->strings.size - 1)];
  sobj->next_obj = *bucket;
  *bucket = sobj;
  g->strings.count++;
  if (g->strings.count > static_cast<uint32_t>(g->strings.size) && g->strings.size <= (1 << 29)) {
    ResizeInternTable(L, g->strings.size * 2);
  }
  return sobj;
}

}  // namespace

size_t StringSize(const StringObj* sobj) {
  const size_t unit = (sobj->kind == LUA_TWSTRING) ? sizeof(lua_WChar) : 1;
  return sizeof(StringObj) + (sobj->length + 1) * unit;
}

void ResizeInternTable(lua_State* L, int newsize) {
  SharedState* g = L->global;
  HeapObject** newhash = AllocArray<HeapObject*>(L, newsize);
  for (int i = 0; i < newsize; i++) newhash[i] = nullptr;
  for (int i = 0; i < g->strings.size; i++) {
    HeapObject* o = g->strings.buckets[i];
    while (o != nullptr) {
      HeapObject* next = o->next_obj;
      const uint32_t h = static_cast<StringObj*>(o)->hash;
      o->next_obj = newhash[h & (newsize - 1)];
      newhash[h & (newsize - 1)] = o;
      o = next;
    }
  }
  FreeArray(L, g->strings.buckets, g->strings.size);
  g->strings.buckets = newhash;
  g->strings.size = newsize;
}

void InitInternTable(lua_State* L) {
  SharedState* g = L->global;
  g->strings.buckets = nullptr;
  g->strings.size = 0;
  g->strings.count = 0;
  ResizeInternTable(L, 64);
}

StringObj* NewString(lua_State* L, const char* s, size_t len) { return Intern(L, s, len, LUA_TSTRING); }

StringObj* NewString(lua_State* L, const char* s) { return Intern(L, s, std::strlen(s), LUA_TSTRING); }

StringObj* NewWString(lua_State* L, const lua_WChar* s, size_t len) { return Intern(L, s, len, LUA_TWSTRING); }

}  // namespace lua
