// Writing compiled chunks. Size fields are 4 bytes on every build; values use the machine's
// byte order, which the header records.
#include <cstring>

#include "engine/script/lua/chunk.h"
#include "engine/script/lua/state.h"

namespace lua {

namespace {

// Bundles the state, the writer callback and its data so that every emitter ends in Block. The
// writer therefore receives the chunk as many small writes in call order, and Header has to run
// before Function.
struct Dumper {
  lua_State* L;
  lua_Chunkwriter writer;
  void* data;

  void Block(const void* b, size_t size) { writer(L, b, size, data); }
  void Byte(int y) {
    const char x = static_cast<char>(y);
    Block(&x, 1);
  }
  void Int(int x) {
    const int32_t v = x;
    Block(&v, 4);
  }
  // The value is narrowed to uint32_t, so the field holds the size modulo 2^32.
  void Size(size_t x) {
    const uint32_t v = static_cast<uint32_t>(x);
    Block(&v, 4);
  }
  void Number(lua_Number x) { Block(&x, sizeof x); }

  // A null string writes only a zero size and no bytes. Otherwise the size counts one byte past
  // the text: "abc" writes 4 and then 4 bytes taken from Chars.
  void String(const StringObj* s) {
    if (s == nullptr) {
      Size(0);
      return;
    }
    Size(s->length + 1);
    Block(Chars(s), s->length + 1);
  }
  // The size field counts units, not bytes. With 2-byte units, a length of 3 writes 4 and then 8
  // bytes.
  void WString(const StringObj* s) {
    Size(s->length + 1);
    Block(WChars(s), (s->length + 1) * sizeof(lua_WChar));
  }

  // Fields are written in a fixed order that a loader must follow. Nested prototypes are written
  // depth-first, before the parent's code.
  void Function(const FuncProto* f) {
    String(f->source);
    Int(f->line_defined);
    Byte(f->num_upvalues);
    Byte(f->num_params);
    Byte(f->has_varargs);
    Byte(f->frame_size);
    Int(f->num_lines);
    for (int i = 0; i < f->num_lines; i++) Int(f->lines[i]);
    Int(f->num_locals);
    for (int i = 0; i < f->num_locals; i++) {
      String(f->locals[i].name);
      Int(f->locals[i].start_pc);
      Int(f->locals[i].end_pc);
    }
    Int(f->num_upvalue_names);
    for (int i = 0; i < f->num_upvalue_names; i++) String(f->upvalue_names[i]);
    Int(f->num_constants);
    for (int i = 0; i < f->num_constants; i++) {
      const Slot* o = &f->constants[i];
      // Every constant gets its kind byte. Only numbers, strings and wide strings add a payload
      // after it.
      Byte(o->kind);
      switch (o->kind) {
        case LUA_TNUMBER: Number(AsNumber(o)); break;
        case LUA_TSTRING: String(AsString(o)); break;
        case LUA_TWSTRING: WString(AsString(o)); break;
        default: break;
      }
    }
    Int(f->num_children);
    for (int i = 0; i < f->num_children; i++) Function(f->children[i]);
    Int(f->code_size);
    // Instructions go out as one raw block of code_size * sizeof(Instr) bytes.
    Block(f->code, sizeof(Instr) * static_cast<size_t>(f->code_size));
  }

  void Header() {
    Block(kChunkSignature, 4);
    Byte(kChunkVersion);
    Byte(MachineIsLittleEndian() ? 1 : 0);
    // Both widths are fixed at 4 because Int and Size always write exactly 4 bytes, whatever
    // sizeof gives.
    Byte(4);  // int
    Byte(4);  // size field
    Byte(sizeof(Instr));
    Byte(kBitsOp);
    Byte(kBitsA);
    Byte(kBitsB);
    Byte(kBitsC);
    Byte(sizeof(lua_Number));
    // The test number follows the size bytes, so a reader can check the number format byte for
    // byte.
    Number(kChunkTestNumber);
  }
};

}  // namespace

int DumpBinaryChunk(lua_State* L, const FuncProto* f, lua_Chunkwriter w, void* data) {
  Dumper d{L, w, data};
  d.Header();
  d.Function(f);
  return 0;
}

}  // namespace lua
