// Positions and variable names for error messages, and the debug part of the host interface.
#include <cstring>

#include "engine/script/lua/state.h"

using namespace lua;

namespace lua {

namespace {

bool IsLua(const Frame* fr) { return (fr->flags & kFrameScript) != 0; }

FuncProto* ProtoOf(const Frame* fr) { return AsFunction(fr->callee)->script.proto; }

// Subtracts one from the saved position, so a frame whose pc still sits at its first instruction
// gives -1, which CurrentLine rejects.
int PcOf(const Frame* fr) { return static_cast<int>(fr->pc - ProtoOf(fr)->code) - 1; }

// Name of the n-th (1-based) local active at pc, or nullptr.
const char* LocalName(const FuncProto* f, int n, int pc) {
  // Locals are scanned in order of start_pc and the loop stops at the first one starting after pc;
  // only those whose range covers pc are counted. With a [0,10), b [2,5), c [6,10) and pc 7, n=2
  // names c, since b is skipped.
  for (int i = 0; i < f->num_locals && f->locals[i].start_pc <= pc; i++) {
    if (pc < f->locals[i].end_pc) {
      if (--n == 0) return Chars(f->locals[i].name);
    }
  }
  return nullptr;
}

// Lists the opcodes whose A field is not counted as a write to register A; every other opcode is
// taken to write it.
bool WritesA(OpCode op) {
  switch (op) {
    case OP_SETGLOBAL:
    case OP_SETUPVAL:
    case OP_SETTABLE:
    case OP_JMP:
    case OP_EQ:
    case OP_LT:
    case OP_LE:
    case OP_RETURN:
    case OP_SETLIST:
    case OP_SETLISTO:
    case OP_CLOSE:
    case OP_TFORPREP:
    case OP_TFORLOOP: return false;
    default: return true;
  }
}

const char* ConstantName(const FuncProto* f, int c) {
  // An RK operand at or above kMaxRegisters indexes the constants; only a string constant gives a
  // name, and registers or other constants give "?".
  if (IsConstantArg(c) && IsString(&f->constants[c - kMaxRegisters])) return Chars(AsString(&f->constants[c - kMaxRegisters]));
  return "?";
}

// True when a jump from before setpc lands after it, no later than pc: on that path the register
// holds another value (as in `(f or g)()`), so the write at setpc does not name it.
bool JumpedOver(const FuncProto* f, int setpc, int pc) {
  for (int p = 0; p < setpc; p++) {
    const Instr i = f->code[p];
    if (OpOf(i) != OP_JMP) continue;
    // A jump at p lands at p + 1 + sBx: a jump at 3 with sBx 4 lands at 8.
    const int dest = p + 1 + ArgSBx(i);
    if (dest > setpc && dest <= pc) return true;
  }
  return false;
}

// What register reg holds at pc: kind ("local", "global", "field" or "method") and name.
const char* DescribeRegister(const FuncProto* f, int pc, int reg, const char** name, int depth) {
  *name = LocalName(f, reg + 1, pc);
  if (*name) return "local";
  // Each MOVE followed adds one level of recursion; past 8 levels the register is left unnamed.
  if (depth > 8) return nullptr;
  // The last instruction before pc that wrote the register.
  int setpc = -1;
  for (int p = 0; p < pc; p++) {
    const Instr i = f->code[p];
    const OpCode op = OpOf(i);
    // The instructions after a CLOSURE, one per upvalue of the child, are skipped rather than
    // scanned as writes.
    if (op == OP_CLOSURE) {
      if (ArgA(i) == reg) setpc = p;
      p += f->children[ArgBx(i)]->num_upvalues;
      continue;
    }
    if (op == OP_LOADNIL) {
      // LOADNIL clears every register from A through B, so any register in that range counts as
      // written.
      if (ArgA(i) <= reg && reg <= ArgB(i)) setpc = p;
      continue;
    }
    if (op == OP_CALL || op == OP_TAILCALL) {
      // A call is counted as writing every register from A upward.
      if (reg >= ArgA(i)) setpc = p;
      continue;
    }
    // SELF puts the object in A+1; its write to A is caught by the WritesA test below.
    if (op == OP_SELF && reg == ArgA(i) + 1) setpc = p;
    if (WritesA(op) && ArgA(i) == reg) setpc = p;
  }
  // With no write before pc, or another path reaching pc around it, the content is unknown.
  if (setpc < 0 || JumpedOver(f, setpc, pc)) return nullptr;
  const Instr i = f->code[setpc];
  switch (OpOf(i)) {
    case OP_GETGLOBAL: *name = Chars(AsString(&f->constants[ArgBx(i)])); return "global";
    case OP_MOVE:
      // Only a copy from a lower register is followed, and the source is described as it stood at
      // setpc.
      if (ArgB(i) < ArgA(i)) return DescribeRegister(f, setpc, ArgB(i), name, depth + 1);
      return nullptr;
    case OP_GETTABLE: *name = ConstantName(f, ArgC(i)); return "field";
    case OP_SELF: *name = ConstantName(f, ArgC(i)); return "method";
    default: return nullptr;  // upvalues, among others, go unnamed
  }
}

}  // namespace

int CurrentLine(lua_State*, Frame* fr) {
  if (!IsLua(fr)) return -1;
  const FuncProto* f = ProtoOf(fr);
  const int pc = PcOf(fr);
  // The line table may be absent or shorter than the code; any pc outside it gives -1.
  if (f->lines == nullptr || pc < 0 || pc >= f->num_lines) return -1;
  return f->lines[pc];
}

void AddPosition(lua_State* L, const char* msg) {
  Frame* fr = L->frame;
  if (!IsLua(fr)) return;
  char buff[LUA_IDSIZE];
  const FuncProto* f = ProtoOf(fr);
  DisplayChunkName(buff, f->source ? Chars(f->source) : "?", LUA_IDSIZE);
  // The positioned string replaces the slot just below it, the message RaiseError leaves on top,
  // and the stack then drops back by one.
  lua_pushfstring(L, "%s:%d: %s", buff, CurrentLine(L, fr), msg);
  L->top[-2] = L->top[-1];
  L->top--;
}

[[noreturn]] void TypeError(lua_State* L, const Slot* o, const char* op) {
  const char* t = TypeName(o->kind);
  Frame* fr = L->frame;
  // A value can be named only when it is one of the current script frame's registers; its register
  // number is its offset from base.
  if (IsLua(fr) && o >= fr->base && o < fr->limit) {
    const char* name = nullptr;
    const char* kind = DescribeRegister(ProtoOf(fr), PcOf(fr), static_cast<int>(o - fr->base), &name, 0);
    if (kind) RaiseError(L, "attempt to %s %s `%s' (a %s value)", op, kind, name, t);
  }
  RaiseError(L, "attempt to %s a %s value", op, t);
}

}  // namespace lua

int lua_getstack(lua_State* L, int level, lua_Debug* ar) {
  Frame* fr = L->frame;
  // Level 0 is the current frame; each level steps one frame down. Reaching the bottom frame
  // L->frames, or running out of frames, reports failure.
  for (; level > 0 && fr > L->frames; fr--) level--;
  if (level != 0 || fr <= L->frames) return 0;
  ar->i_ci = static_cast<int>(fr - L->frames);
  return 1;
}

int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar) {
  Slot func;
  Frame* fr = nullptr;
  // With '>' the function is taken from the top and popped, and there is no frame, so 'l' gives -1
  // and 'n' gives no name.
  if (*what == '>') {
    func = *(L->top - 1);
    L->top--;
    what++;
  } else {
    fr = L->frames + ar->i_ci;
    func = *fr->callee;
  }
  const bool isLua = IsFunction(&func) && !AsFunction(&func)->native.is_native;
  int status = 1;
  for (; *what; what++) {
    switch (*what) {
      case 'S':
        if (isLua) {
          const FuncProto* p = AsFunction(&func)->script.proto;
          ar->source = p->source ? Chars(p->source) : "=?";
          ar->linedefined = p->line_defined;
          // A line_defined of 0 marks the main chunk.
          ar->what = (p->line_defined == 0) ? "main" : "Lua";
        } else {
          ar->source = "=[C]";
          ar->linedefined = -1;
          ar->what = "C";
        }
        DisplayChunkName(ar->short_src, ar->source, LUA_IDSIZE);
        break;
      case 'l': ar->currentline = fr ? CurrentLine(L, fr) : -1; break;
      case 'u': ar->nups = IsFunction(&func) ? AsFunction(&func)->native.num_upvalues : 0; break;
      case 'n':
        ar->name = nullptr;
        ar->namewhat = "";
        // A name comes from the caller's call instruction, so the caller must be a script frame
        // above the bottom frame, and a tail-called frame gets none.
        if (fr && fr > L->frames + 1 && IsLua(fr - 1) && !(fr->flags & kFrameTail)) {
          Frame* caller = fr - 1;
          const Instr i = ProtoOf(caller)->code[PcOf(caller)];
          if (OpOf(i) == OP_CALL || OpOf(i) == OP_TAILCALL) {
            const char* kind = DescribeRegister(ProtoOf(caller), PcOf(caller), ArgA(i), &ar->name, 0);
            ar->namewhat = kind ? kind : "";
            if (!kind) ar->name = nullptr;
          }
        }
        break;
      case 'f':
        *L->top = func;
        L->top++;
        break;
      default: status = 0;
    }
  }
  return status;
}

const char* lua_getlocal(lua_State* L, const lua_Debug* ar, int n) {
  Frame* fr = L->frames + ar->i_ci;
  if (!IsLua(fr)) return nullptr;
  const char* name = LocalName(ProtoOf(fr), n, PcOf(fr));
  // The n-th active local lives in register n-1 of the frame.
  if (name) {
    *L->top = fr->base[n - 1];
    L->top++;
  }
  return name;
}

const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n) {
  Frame* fr = L->frames + ar->i_ci;
  // The value is popped even when the frame is native or n names no local.
  L->top--;
  if (!IsLua(fr)) return nullptr;
  const char* name = LocalName(ProtoOf(fr), n, PcOf(fr));
  if (name) fr->base[n - 1] = *L->top;
  L->global->table_stores++;
  return name;
}

namespace {

Slot* UpvalueSlot(lua_State* L, int funcindex, int n, const char** name) {
  // The function is pushed and popped only to read the value at funcindex.
  lua_pushvalue(L, funcindex);
  const Slot f = *(L->top - 1);
  L->top--;
  if (!IsFunction(&f)) return nullptr;
  FunctionObj* fobj = AsFunction(&f);
  if (fobj->native.is_native) {
    if (n < 1 || n > fobj->native.num_upvalues) return nullptr;
    *name = "";
    return &fobj->native.upvalues[n - 1];
  }
  const FuncProto* p = fobj->script.proto;
  // A script function's upvalue must be within both its prototype's names and its own cells.
  if (n < 1 || n > p->num_upvalue_names || n > fobj->script.num_upvalues) return nullptr;
  *name = Chars(p->upvalue_names[n - 1]);
  return fobj->script.cells[n - 1]->ref;
}

}  // namespace

const char* lua_getupvalue(lua_State* L, int funcindex, int n) {
  const char* name = nullptr;
  Slot* v = UpvalueSlot(L, funcindex, n, &name);
  if (v == nullptr) return nullptr;
  *L->top = *v;
  L->top++;
  return name;
}

const char* lua_setupvalue(lua_State* L, int funcindex, int n) {
  const char* name = nullptr;
  Slot* v = UpvalueSlot(L, funcindex, n, &name);
  if (v == nullptr) return nullptr;
  L->top--;
  *v = *L->top;
  L->global->table_stores++;
  return name;
}

// Hooks are recorded for the debug interface but the interpreter does not call them.
int lua_sethook(lua_State* L, lua_Hook func, int mask, int count) {
  // A null hook or a zero mask clears both, so the two are never half set.
  if (func == nullptr || mask == 0) {
    mask = 0;
    func = nullptr;
  }
  L->hook = func;
  L->hook_mask = mask;
  L->hook_count = count;
  return 1;
}

lua_Hook lua_gethook(lua_State* L) { return L->hook; }
int lua_gethookmask(lua_State* L) { return L->hook_mask; }
int lua_gethookcount(lua_State* L) { return L->hook_count; }
