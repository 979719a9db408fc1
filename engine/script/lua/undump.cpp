// Loading compiled chunks. A chunk comes from outside, so every count, index and jump is checked
// before the virtual machine may run it.
#include <cstring>

#include "engine/script/lua/chunk.h"
#include "engine/script/lua/state.h"

namespace lua {

namespace {

// Bounds how deeply prototypes may nest, and with it the native recursion of Function, which calls
// itself once for each child.
constexpr int kMaxNesting = 200;
// Largest element count Count accepts: 2^26, that is 67108864.
constexpr uint32_t kMaxCount = 1u << 26;

// Reads one chunk field by field, in the order the format lays them out; swap is set by Header,
// and depth counts the Function calls still open.
struct Loader {
  lua_State* L;
  ChunkStream* z;
  const char* name;
  bool swap;
  int depth = 0;

  // Pushes the message with the chunk name and raises a syntax error; it never returns, so code
  // after a failed check runs only when the check passed.
  [[noreturn]] void Error(const char* what) {
    lua_pushfstring(L, "%s in %s", what, name);
    Throw(L, LUA_ERRSYNTAX);
  }
  [[noreturn]] void Malformed() { Error("bad code"); }

  // The stream must supply exactly size bytes; a short read is reported as an end of file.
  void Block(void* b, size_t size) {
    if (!z->Read(b, size)) Error("unexpected end of file");
  }
  // Reverses a field's bytes only when the chunk's byte order differs from this machine's: 01 02
  // 03 04 becomes 04 03 02 01.
  void Swap(void* b, size_t size) {
    if (!swap) return;
    unsigned char* p = static_cast<unsigned char*>(b);
    for (size_t i = 0; i < size / 2; i++) {
      const unsigned char t = p[i];
      p[i] = p[size - 1 - i];
      p[size - 1 - i] = t;
    }
  }
  int Byte() {
    const int c = z->Next();
    if (c == EOZ) Error("unexpected end of file");
    return c;
  }
  int32_t Int() {
    int32_t x;
    Block(&x, 4);
    Swap(&x, 4);
    return x;
  }
  uint32_t Size() {
    uint32_t x;
    Block(&x, 4);
    Swap(&x, 4);
    return x;
  }
  // A negative count or one above kMaxCount is malformed, so every length handed to Vector lies in
  // 0..2^26.
  int Count() {
    const int32_t n = Int();
    if (n < 0 || static_cast<uint32_t>(n) > kMaxCount) Malformed();
    return n;
  }
  lua_Number Number() {
    lua_Number x;
    Block(&x, sizeof x);
    Swap(&x, sizeof x);
    return x;
  }

  // The size counts the terminating zero: a size of 6 gives a 5-character string, and a size of 0
  // stands for no string at all (nullptr).
  StringObj* String() {
    const uint32_t size = Size();
    if (size == 0) return nullptr;
    char* buff = ReadGrowing(size);
    if (buff[size - 1] != '\0') Malformed();
    return NewString(L, buff, size - 1);
  }
  StringObj* WString() {
    const uint32_t size = Size();
    if (size == 0) return nullptr;
    // The size counts 16-bit characters, so the byte count is twice as large and is computed in
    // size_t.
    lua_WChar* buff = reinterpret_cast<lua_WChar*>(ReadGrowing(static_cast<size_t>(size) * 2));
    // Each character is swapped on its own, before the terminator check, so the check sees native
    // order.
    for (uint32_t i = 0; i < size; i++) Swap(&buff[i], 2);
    if (buff[size - 1] != 0) Malformed();
    return NewWString(L, buff, size - 1);
  }

  // Reads n bytes into the scratch buffer, growing it only as the bytes arrive, so that a
  // forged size ends at the end of the input rather than in a huge allocation.
  char* ReadGrowing(size_t n) {
    size_t got = 0;
    while (got < n) {
      // The read window starts at 4096 bytes and doubles, capped at n: for n = 10000 the scratch
      // buffer holds 4096, then 8192, then 10000 bytes.
      const size_t want = (got == 0) ? 4096 : got * 2;
      const size_t cap = want < n ? want : n;
      char* buff = ScratchBlock(cap);
      Block(buff + got, cap - got);
      got = cap;
    }
    // Taken from the shared state after the loop because ScratchBlock may have moved the buffer
    // while it grew.
    return L->global->scratch;
  }

  // Grows the shared scratch buffer and never shrinks it; ReadGrowing relies on the bytes already
  // read surviving the growth.
  char* ScratchBlock(size_t n) {
    SharedState* g = L->global;
    if (n > g->scratch_size) {
      g->scratch = static_cast<char*>(Realloc(L, g->scratch, g->scratch_size, n));
      g->scratch_size = n;
    }
    return g->scratch;
  }

  // Arrays grow as they are read so that a forged count cannot make a huge block up front.
  template <class T, class F>
  void Vector(T*& v, int& size, int n, F readOne) {
    int cap = 0;
    for (int i = 0; i < n; i++) {
      if (i == cap) {
        // The first capacity is min(n, 64), and each later one doubles the last, capped at n: for
        // n = 200 the steps are 64, 128, 200.
        const int newcap = (cap == 0) ? (n < 64 ? n : 64) : (cap * 2 < n ? cap * 2 : n);
        ResizeArray(L, v, cap, newcap);
        size = i;  // only the filled part counts while it is being read
      }
      readOne(v[i]);
      size = i + 1;
    }
    // Brings the array to exactly n elements when the last capacity step ended elsewhere.
    if (cap != n) ResizeArray(L, v, cap, n);
    size = n;
  }

  FuncProto* Function(StringObj* parentSource) {
    // Checked on entry, before anything is allocated, so a deeply nested forged chunk stops here
    // rather than deep in the native stack.
    if (++depth > kMaxNesting) Error("too many nested functions");
    FuncProto* f = NewFuncProto(L);
    f->source = String();
    // A prototype without its own source takes its parent's; the outermost one gets nullptr from
    // LoadBinaryChunk.
    if (f->source == nullptr) f->source = parentSource;
    f->line_defined = Int();
    // Each of these four header fields is a single byte, so each holds a value from 0 to 255.
    f->num_upvalues = static_cast<uint8_t>(Byte());
    f->num_params = static_cast<uint8_t>(Byte());
    f->has_varargs = static_cast<uint8_t>(Byte());
    f->frame_size = static_cast<uint8_t>(Byte());
    Vector(f->lines, f->num_lines, Count(), [&](int& x) { x = Int(); });
    Vector(f->locals, f->num_locals, Count(), [&](LocalInfo& v) {
      // The element is cleared first so that it holds a defined value while String allocates or
      // raises.
      v.name = nullptr;
      v.name = String();
      v.start_pc = Int();
      v.end_pc = Int();
      if (v.name == nullptr) Malformed();
    });
    Vector(f->upvalue_names, f->num_upvalue_names, Count(), [&](StringObj*& s) {
      s = nullptr;
      s = String();
      if (s == nullptr) Malformed();
    });
    Vector(f->constants, f->num_constants, Count(), [&](Slot& o) {
      PutNil(&o);
      const int t = Byte();
      switch (t) {
        case LUA_TNUMBER: PutNumber(&o, Number()); break;
        case LUA_TSTRING:
        case LUA_TWSTRING: {
          StringObj* s = (t == LUA_TSTRING) ? String() : WString();
          if (s == nullptr) Malformed();
          PutString(&o, s);
          break;
        }
        case LUA_TNIL: break;
        default: {
          lua_pushfstring(L, "bad constant type (%d) in %s", t, name);
          Throw(L, LUA_ERRSYNTAX);
        }
      }
    });
    Vector(f->children, f->num_children, Count(), [&](FuncProto*& p) {
      p = nullptr;
      // Children are read before the code, so Verify can check each closure's upvalue count
      // against its finished child.
      p = Function(f->source);
    });
    Vector(f->code, f->code_size, Count(), [&](Instr& i) {
      Block(&i, sizeof i);
      Swap(&i, sizeof i);
    });
    // Runs only once every part is read, because it checks the code against the constants, the
    // children and the counts.
    Verify(f);
    // Decremented only on success; a failed read or check raises and leaves the whole load.
    depth--;
    return f;
  }

  void Verify(const FuncProto* f);

  // Must run before Function, because it sets swap, and every multi-byte field read afterwards
  // depends on it.
  void Header() {
    char sig[4];
    Block(sig, 4);
    if (std::memcmp(sig, kChunkSignature, 4) != 0) Error("bad signature");
    const int version = Byte();
    if (version != kChunkVersion) {
      // The version byte holds the major version in its high nibble and the minor one in its low
      // nibble: 0x50 prints as 5.0.
      lua_pushfstring(L, "%s: bad version %d.%d, expected %d.%d", name, version >> 4, version & 15,
                      kChunkVersion >> 4, kChunkVersion & 15);
      Throw(L, LUA_ERRSYNTAX);
    }
    const int little = Byte();
    // Byte swapping is needed when the chunk's little-endian flag and this machine disagree.
    swap = (little != 0) != MachineIsLittleEndian();
    // The next eight bytes must match these in order; what names each one in the message.
    const int sizes[] = {4, 4, static_cast<int>(sizeof(Instr)), kBitsOp, kBitsA, kBitsB, kBitsC, static_cast<int>(sizeof(lua_Number))};
    const char* const what[] = {"int", "size_t", "Instr", "OP", "A", "B", "C", "number"};
    for (int i = 0; i < 8; i++) {
      const int s = Byte();
      if (s != sizes[i]) {
        lua_pushfstring(L, "virtual machine mismatch in %s: size of %s is %d but read %d", name, what[i], sizes[i], s);
        Throw(L, LUA_ERRSYNTAX);
      }
    }
    // Read after swap is settled, so a mismatch means the number format differs, not the byte
    // order.
    if (Number() != kChunkTestNumber) Error("unknown number format");
  }
};

void Loader::Verify(const FuncProto* f) {
  const int maxstack = f->frame_size;
  const int n = f->code_size;
  // The parameters, plus one slot when the function takes varargs, must fit in the frame.
  if (maxstack > kMaxRegisters || f->num_params + f->has_varargs > maxstack) Malformed();
  // Line info is either absent or holds exactly one entry for each instruction; upvalue names
  // follow the same rule for each upvalue.
  if (f->num_lines != 0 && f->num_lines != n) Malformed();
  if (f->num_upvalue_names != 0 && f->num_upvalue_names != f->num_upvalues) Malformed();
  // Requiring a final OP_RETURN keeps execution from falling off the end of the code.
  if (n == 0 || OpOf(f->code[n - 1]) != OP_RETURN) Malformed();
  auto reg = [&](int r) {
    if (r < 0 || r >= maxstack) Malformed();
  };
  auto rk = [&](int x) {
    // A constant operand stands for entry x - kMaxRegisters of the constants, the same mapping
    // RunScript uses for its operands.
    if (IsConstantArg(x)) {
      if (x - kMaxRegisters >= f->num_constants) Malformed();
    } else {
      reg(x);
    }
  };
  // A jump target is valid when it is an instruction index from 0 to n - 1.
  auto target = [&](int pc) {
    if (pc < 0 || pc >= n) Malformed();
  };
  auto stringk = [&](int bx) {
    if (bx >= f->num_constants || !(IsString(&f->constants[bx]) || IsWString(&f->constants[bx]))) Malformed();
  };
  for (int pc = 0; pc < n; pc++) {
    const Instr i = f->code[pc];
    const int op = static_cast<int>(OpOf(i));
    const int a = ArgA(i), b = ArgB(i), c = ArgC(i), bx = ArgBx(i);
    // Also keeps the opcode inside the dispatch table of RunScript, which has kNumOpcodes entries.
    if (op >= kNumOpcodes) Malformed();
    switch (static_cast<OpCode>(op)) {
      case OP_MOVE: reg(a); reg(b); break;
      case OP_LOADK: reg(a); if (bx >= f->num_constants) Malformed(); break;
      // With C set, the next instruction is skipped, so pc + 2 must still be inside the code.
      case OP_LOADBOOL: reg(a); if (c) target(pc + 2); break;
      case OP_LOADNIL: reg(a); reg(b); break;
      case OP_GETUPVAL:
      case OP_SETUPVAL: reg(a); if (b >= f->num_upvalues) Malformed(); break;
      case OP_GETGLOBAL:
      case OP_SETGLOBAL: reg(a); stringk(bx); break;
      case OP_GETTABLE: reg(a); reg(b); rk(c); break;
      case OP_SETTABLE: reg(a); rk(b); rk(c); break;
      case OP_NEWTABLE: reg(a); break;
      case OP_SELF: reg(a + 1); reg(b); rk(c); break;
      case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_BAND: case OP_BOR:
      case OP_SHL: case OP_SHR: case OP_POW: reg(a); rk(b); rk(c); break;
      case OP_UNM:
      case OP_NOT: reg(a); reg(b); break;
      case OP_CONCAT: reg(a); reg(c); if (b >= c) Malformed(); break;
      case OP_JMP: target(pc + 1 + ArgSBx(i)); break;
      case OP_EQ: case OP_LT: case OP_LE: rk(b); rk(c); target(pc + 2); break;
      case OP_TEST: reg(a); reg(b); target(pc + 2); break;
      case OP_CALL:
      case OP_TAILCALL:
        reg(a);
        // B - 1 arguments sit in a + 1..a + B - 1, and C - 1 results land in a..a + C - 2; B = 0
        // or C = 0 leaves the count open.
        if (b > 0) reg(a + b - 1);
        if (c > 1) reg(a + c - 2);
        break;
      // B - 1 return values occupy a..a + B - 2.
      case OP_RETURN: reg(a); if (b > 1) reg(a + b - 2); break;
      case OP_FORLOOP: reg(a + 2); target(pc + 1 + ArgSBx(i)); break;
      // The loop copies generator, state and control to a + C + 3..a + C + 5 before its call, so
      // the highest of these registers is checked.
      case OP_TFORLOOP: reg(a + c + 5); target(pc + 2); break;
      case OP_TFORPREP: reg(a + 1); target(pc + 1 + ArgSBx(i)); break;
      // The low bits of Bx hold the count minus one, and values come from a + 1 onward, so a +
      // count is the last register read.
      case OP_SETLIST: reg(a + (bx & (kListBatch - 1)) + 1); break;
      case OP_SETLISTO: reg(a); break;
      case OP_CLOSE: reg(a); break;
      case OP_CLOSURE: {
        reg(a);
        if (bx >= f->num_children) Malformed();
        const int nup = f->children[bx]->num_upvalues;
        // The nup pseudo-instructions must all come before the final return.
        if (pc + nup >= n - 1) Malformed();
        for (int j = 1; j <= nup; j++) {
          const Instr u = f->code[pc + j];
          if (OpOf(u) == OP_MOVE) {
            reg(ArgB(u));
          } else if (OpOf(u) == OP_GETUPVAL) {
            if (ArgB(u) >= f->num_upvalues) Malformed();
          } else {
            Malformed();
          }
        }
        // The pseudo-instructions are skipped here so they are never checked as ordinary
        // instructions.
        pc += nup;
        break;
      }
    }
  }
}

}  // namespace

// A name that begins with '@' or '=' loses that first character, and one that begins with the
// escape byte is shown as "binary string". The Loader starts with swap false until Header reads
// the byte order.
FuncProto* LoadBinaryChunk(lua_State* L, ChunkStream* z, const char* chunkname) {
  const char* name = chunkname;
  if (*name == '@' || *name == '=') {
    name++;
  } else if (*name == '\x1b') {
    name = "binary string";
  }
  Loader loader{L, z, name, false};
  loader.Header();
  return loader.Function(nullptr);
}

}  // namespace lua
