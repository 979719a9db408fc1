// Internal representation of script values and collectable objects.
//
// A value is a tagged union (Slot). Collectable objects all start with HeapObject and are
// allocated through the state's allocation function. Strings and wide strings share one
// interning table: the same text is always the same object, so equality is pointer equality.
#ifndef OSTRAND_SCRIPT_LUA_OBJECT_H
#define OSTRAND_SCRIPT_LUA_OBJECT_H

#include <cstddef>
#include <cstdint>

#include "engine/script/lua/lua.h"
#include "engine/script/lua/opcodes.h"

namespace lua {

// The declared constructor makes this no plain-old-data type, so that the objects built on it
// lay their first small fields into the padding after `mark': a string's header is then 24
// bytes, not 32, and a table's 56, not 64.
struct HeapObject {
  HeapObject() = default;
  HeapObject* next_obj;  // the collector's list (for strings: the chain of their interning bucket)
  uint8_t kind;      // LUA_T* type number
  uint8_t mark;
};

union Value {
  HeapObject* obj;
  void* ptr;
  lua_Number num;
  int truth;
};

struct Slot {
  Value as;
  int kind;
};

inline bool IsCollectable(const Slot* o) { return o->kind >= LUA_TSTRING; }

// A string (kind LUA_TSTRING) or wide string (kind LUA_TWSTRING). The characters follow the header
// and always end with a zero character (or zero unit).
struct StringObj : HeapObject {
  uint8_t keyword;  // free for the lexer (reserved-word number); fixed strings are never collected
  uint32_t hash;
  size_t length;  // in bytes or in 16-bit units
};

static_assert(sizeof(StringObj) == 24, "a string's header fills the padding of HeapObject");

inline const char* Chars(const StringObj* sobj) { return reinterpret_cast<const char*>(sobj + 1); }
inline char* Chars(StringObj* sobj) { return reinterpret_cast<char*>(sobj + 1); }
inline const lua_WChar* WChars(const StringObj* sobj) { return reinterpret_cast<const lua_WChar*>(sobj + 1); }
inline lua_WChar* WChars(StringObj* sobj) { return reinterpret_cast<lua_WChar*>(sobj + 1); }

struct Table;

struct alignas(16) UserdataObj : HeapObject {
  uint8_t boxed;  // a boxed pointer: the block holds one pointer handed out by lua_touserdata
  Table* meta;
  size_t size;
};
inline void* UserBytes(UserdataObj* u) { return u + 1; }

struct LocalInfo {
  StringObj* name;
  int start_pc;  // first point where the variable is active
  int end_pc;    // first point where the variable is dead
};

// A function prototype. Arrays are allocated with AllocArray/ResizeArray and released by the
// collector with their recorded sizes.
struct FuncProto : HeapObject {
  Slot* constants;
  Instr* code;
  FuncProto** children;
  int* lines;  // line of each instruction
  LocalInfo* locals;
  StringObj** upvalue_names;  // upvalue names
  StringObj* source;
  int num_constants;
  int code_size;
  int num_children;
  int num_lines;
  int num_locals;
  int num_upvalue_names;
  int line_defined;
  uint8_t num_upvalues;  // number of upvalues
  uint8_t num_params;
  uint8_t has_varargs;  // the function gets the table `arg` in register numparams
  uint8_t frame_size;
  HeapObject* gray_next;
};

struct Cell : HeapObject {
  Slot* ref;     // the stack slot while open, else &value
  Slot closed;  // the closed value
  Cell* next_open;  // the thread's open upvalues, highest slot first
};

struct NativeFunction : HeapObject {
  uint8_t is_native;
  uint8_t num_upvalues;
  Table* env;
  lua_CFunction fn;
  Slot upvalues[1];
};

struct ScriptFunction : HeapObject {
  uint8_t is_native;
  uint8_t num_upvalues;
  Table* env;
  FuncProto* proto;
  Cell* cells[1];
};

union FunctionObj {
  NativeFunction native;
  ScriptFunction script;
};

inline bool IsNativeFunction(const Slot* o) {
  return o->kind == LUA_TFUNCTION && reinterpret_cast<const NativeFunction*>(o->as.obj)->is_native;
}

struct HashEntry {
  Slot value;
  Slot key;  // nil: a free slot
};

struct Table : HeapObject {
  uint8_t absent_events;  // bit set: the metamethod of that event is known to be absent
  uint8_t log2_hash_size;  // log2 of the hash part's size
  uint8_t weak_mode;   // set by the collector from __mode
  Table* meta;
  Slot* array_part;
  HashEntry* hash_part;
  int array_size;
  int hash_used;  // slots of the hash part holding a key
  HeapObject* gray_next;
};

// Value accessors.
inline bool IsNil(const Slot* o) { return o->kind == LUA_TNIL; }
inline bool IsNumber(const Slot* o) { return o->kind == LUA_TNUMBER; }
inline bool IsString(const Slot* o) { return o->kind == LUA_TSTRING; }
inline bool IsWString(const Slot* o) { return o->kind == LUA_TWSTRING; }
inline bool IsTable(const Slot* o) { return o->kind == LUA_TTABLE; }
inline bool IsFunction(const Slot* o) { return o->kind == LUA_TFUNCTION; }
inline bool IsBoolean(const Slot* o) { return o->kind == LUA_TBOOLEAN; }
inline bool IsUserdata(const Slot* o) { return o->kind == LUA_TUSERDATA; }
inline bool IsThread(const Slot* o) { return o->kind == LUA_TTHREAD; }
inline bool IsLightUserdata(const Slot* o) { return o->kind == LUA_TLIGHTUSERDATA; }

inline lua_Number AsNumber(const Slot* o) { return o->as.num; }
inline StringObj* AsString(const Slot* o) { return static_cast<StringObj*>(o->as.obj); }
inline Table* AsTable(const Slot* o) { return static_cast<Table*>(o->as.obj); }
inline FunctionObj* AsFunction(const Slot* o) { return reinterpret_cast<FunctionObj*>(o->as.obj); }
inline UserdataObj* AsUserdata(const Slot* o) { return static_cast<UserdataObj*>(o->as.obj); }
inline lua_State* AsThread(const Slot* o);
inline bool IsFalse(const Slot* o) { return o->kind == LUA_TNIL || (o->kind == LUA_TBOOLEAN && o->as.truth == 0); }

inline void PutNil(Slot* o) { o->kind = LUA_TNIL; }
inline void PutNumber(Slot* o, lua_Number n) { o->as.num = n; o->kind = LUA_TNUMBER; }
inline void PutBoolean(Slot* o, int b) { o->as.truth = b; o->kind = LUA_TBOOLEAN; }
inline void PutPointer(Slot* o, void* p) { o->as.ptr = p; o->kind = LUA_TLIGHTUSERDATA; }
inline void PutString(Slot* o, StringObj* s) { o->as.obj = s; o->kind = s->kind; }
inline void PutTable(Slot* o, Table* t) { o->as.obj = t; o->kind = LUA_TTABLE; }
inline void PutFunction(Slot* o, void* fobj) { o->as.obj = static_cast<HeapObject*>(fobj); o->kind = LUA_TFUNCTION; }
inline void PutUserdata(Slot* o, UserdataObj* u) { o->as.obj = u; o->kind = LUA_TUSERDATA; }
inline void CopySlot(Slot* dst, const Slot* src) { *dst = *src; }

// Memory: every block goes through the state's allocation function and is counted.
void* Realloc(lua_State* L, void* block, size_t oldsize, size_t newsize);
template <class T>
T* AllocArray(lua_State* L, int n) {
  return static_cast<T*>(Realloc(L, nullptr, 0, sizeof(T) * static_cast<size_t>(n)));
}
template <class T>
void ResizeArray(lua_State* L, T*& v, int& size, int newsize) {
  v = static_cast<T*>(Realloc(L, v, sizeof(T) * static_cast<size_t>(size), sizeof(T) * static_cast<size_t>(newsize)));
  size = newsize;
}
template <class T>
void FreeArray(lua_State* L, T* v, int size) {
  Realloc(L, v, sizeof(T) * static_cast<size_t>(size), 0);
}

// Interned strings.
StringObj* NewString(lua_State* L, const char* s, size_t len);
StringObj* NewString(lua_State* L, const char* s);
StringObj* NewWString(lua_State* L, const lua_WChar* s, size_t len);
// Keeps a string alive for the state's lifetime (reserved words).
void FixString(StringObj* sobj);

// Objects.
FuncProto* NewFuncProto(lua_State* L);
Table* NewTable(lua_State* L, int narray, int nhash);
const Slot* TableGet(Table* t, const Slot* key);
const Slot* TableGetNum(Table* t, int key);
// First slot to probe: the high bits of a multiplicative mix, since neighbouring keys often
// have neighbouring hashes.
inline uint32_t HomeIndex(const Table* t, uint32_t h) { return (h * 0x9E3779B1u) >> (32 - t->log2_hash_size); }
// Probes go home, home + 1, home + 3, home + 6, ...: the growing steps reach every slot of a
// power-of-two table, and keys with nearby homes do not pile up into one long run.
inline uint32_t NextProbe(const Table* t, uint32_t i, uint32_t& step) { return (i + ++step) & ((1u << t->log2_hash_size) - 1); }
extern const Slot kNilSlot;
// The value slot of a string key, or nullptr when the key has none.
inline Slot* FindStrSlot(Table* t, StringObj* key) {
  if (t->hash_part == nullptr) return nullptr;
  uint32_t step = 0;
  for (uint32_t i = HomeIndex(t, key->hash);; i = NextProbe(t, i, step)) {
    HashEntry* n = &t->hash_part[i];
    if (n->key.kind == key->kind && n->key.as.obj == key) return &n->value;
    if (IsNil(&n->key)) return nullptr;
  }
}
inline const Slot* TableGetStr(Table* t, StringObj* key) {
  const Slot* v = FindStrSlot(t, key);
  return v ? v : &kNilSlot;
}
// The value slot of key, or nullptr when the key has none (nil keys have none).
Slot* FindSlot(Table* t, const Slot* key);
// The slot for key, created when absent (key must not be nil or NaN).
Slot* TableSet(lua_State* L, Table* t, const Slot* key);
Slot* TableSetNum(lua_State* L, Table* t, int key);

// Conversions.
// Reads a number as the language does (decimal, with optional exponent; leading and trailing
// spaces allowed). False when the text is not a number.
bool ParseNumber(const char* s, lua_Number* result);
// "%.14g" into buff (at least 32 bytes); returns the length.
int FormatNumber(lua_Number n, char* buff);
// A printable chunk name for messages: "@file" gives the file name, "=name" the name, source text
// gives [string "..."]. bufflen is the size of out including the terminating zero.
void DisplayChunkName(char* out, const char* source, size_t bufflen);

}  // namespace lua

#endif
