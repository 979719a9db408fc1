// The virtual machine: the instruction loop, with the plain number cases of the operators
// inline (operators.cpp does the rest), and the conversions between numbers and strings.
#include <cmath>
#include <cstring>

#include "engine/script/lua/state.h"

namespace lua {

namespace {

// Conversion of a number to the 32-bit value the bitwise operators use: truncated toward zero,
// then the low 32 bits.
inline uint32_t ToBits(lua_Number d) {
  // Inside ±9.2e18 the value fits an int64, and converting that to uint32_t keeps the low 32 bits:
  // -1.5 becomes -1 and then 4294967295.
  if (d > -9.2e18 && d < 9.2e18) return static_cast<uint32_t>(static_cast<int64_t>(d));
  // NaN and the infinities map to 0.
  if (std::isnan(d) || std::isinf(d)) return 0;
  // Larger magnitudes are reduced modulo 2^32 after truncation, and a negative remainder is moved
  // into 0..2^32 - 1.
  lua_Number r = std::fmod(std::trunc(d), 4294967296.0);
  if (r < 0) r += 4294967296.0;
  return static_cast<uint32_t>(r);
}

}  // namespace

// Returns obj itself when it is already a number, n when a string parses (n then holds the value),
// and nullptr otherwise.
const Slot* ToNumber(const Slot* obj, Slot* n) {
  if (IsNumber(obj)) return obj;
  lua_Number num;
  if (IsString(obj)) {
    if (ParseNumber(Chars(AsString(obj)), &num)) {
      PutNumber(n, num);
      return n;
    }
    return nullptr;
  }
  if (IsWString(obj)) {
    const StringObj* sobj = AsString(obj);
    char buff[128];
    // Only wide strings shorter than the 128-byte buffer are tried; longer ones are not numbers
    // here.
    if (sobj->length >= sizeof buff) return nullptr;
    const lua_WChar* w = WChars(sobj);
    // The loop includes the terminator at index length, so buff ends in a zero; any character
    // above 127 rejects the string.
    for (size_t i = 0; i <= sobj->length; i++) {
      if (w[i] > 127) return nullptr;
      buff[i] = static_cast<char>(w[i]);
    }
    // An embedded zero makes strlen shorter than the length, and such strings are rejected.
    if (std::strlen(buff) != sobj->length) return nullptr;
    if (ParseNumber(buff, &num)) {
      PutNumber(n, num);
      return n;
    }
  }
  return nullptr;
}

// A narrow string is kept as it is and a number is replaced by its formatted text; every other
// value, wide strings included, gives false.
bool ToStringInPlace(lua_State* L, Slot* obj) {
  if (IsString(obj)) return true;
  if (!IsNumber(obj)) return false;
  char s[32];
  const int len = FormatNumber(AsNumber(obj), s);
  PutString(obj, NewString(L, s, static_cast<size_t>(len)));
  return true;
}

bool ToWStringInPlace(lua_State* L, Slot* obj) {
  if (IsWString(obj)) return true;
  if (!IsNumber(obj)) return false;
  char s[32];
  const int len = FormatNumber(AsNumber(obj), s);
  lua_WChar w[32];
  // Each byte of the formatted number is widened to one wide character, so 12.5 becomes the four
  // characters of "12.5".
  for (int i = 0; i < len; i++) w[i] = static_cast<unsigned char>(s[i]);
  PutString(obj, NewWString(L, w, static_cast<size_t>(len)));
  return true;
}

// The instruction loop. It runs script frames until the frame marked kFrameEntry returns, or until a
// called C function yields.
// Tail merging would fold every instruction's dispatch back into one shared jump.
#if defined(__GNUC__) && !defined(__clang__)
#define NO_TAIL_MERGING __attribute__((optimize("no-crossjumping")))
#else
#define NO_TAIL_MERGING
#endif
NO_TAIL_MERGING void RunScript(lua_State* L) {
// Control comes back here whenever L->frame changes (a call, return or tail call), and the cached
// frame, base, constants and pc are reloaded.
reentry:
  Frame* fr = L->frame;
  ScriptFunction* fobj = &AsFunction(fr->callee)->script;
  Slot* base = fr->base;
  Slot* k = fobj->proto->constants;
  const Instr* pc = fr->pc;
#define REG_A() (base + ArgA(i))
#define REG_B() (base + ArgB(i))
// An operand that is a constant index selects k[x - kMaxRegisters]; any other one selects a
// register relative to base.
#define OPERAND_B() (IsConstantArg(ArgB(i)) ? k + (ArgB(i) - kMaxRegisters) : base + ArgB(i))
#define OPERAND_C() (IsConstantArg(ArgC(i)) ? k + (ArgC(i) - kMaxRegisters) : base + ArgC(i))
// Runs x with the pc saved (for error positions and calls), then reloads what x may move.
#define SAVING_PC(x)    \
  {                     \
    fr->pc = pc;   \
    x;                  \
    base = L->base;     \
    fr = L->frame;         \
  }
  // Each instruction jumps straight to the next one's code (one indirect jump per instruction,
  // which the branch predictor learns per opcode).
  static const void* const kDispatch[kNumOpcodes] = {
      &&op_MOVE,
      &&op_LOADK,
      &&op_LOADBOOL,
      &&op_LOADNIL,
      &&op_GETUPVAL,
      &&op_GETGLOBAL,
      &&op_GETTABLE,
      &&op_SETGLOBAL,
      &&op_SETUPVAL,
      &&op_SETTABLE,
      &&op_NEWTABLE,
      &&op_SELF,
      &&op_ADD,
      &&op_SUB,
      &&op_MUL,
      &&op_DIV,
      &&op_BAND,
      &&op_BOR,
      &&op_SHL,
      &&op_SHR,
      &&op_POW,
      &&op_UNM,
      &&op_NOT,
      &&op_CONCAT,
      &&op_JMP,
      &&op_EQ,
      &&op_LT,
      &&op_LE,
      &&op_TEST,
      &&op_CALL,
      &&op_TAILCALL,
      &&op_RETURN,
      &&op_FORLOOP,
      &&op_TFORLOOP,
      &&op_TFORPREP,
      &&op_SETLIST,
      &&op_SETLISTO,
      &&op_CLOSE,
      &&op_CLOSURE,
  };
// Fetches the instruction, advances pc past it, computes ra and jumps through the GNU
// labels-as-values table indexed by opcode.
#define DISPATCH()                          \
  {                                         \
    i = *pc++;                              \
    ra = REG_A();                              \
    goto* kDispatch[OpOf(i)];         \
  }
  Instr i;
  Slot* ra;
  DISPATCH();
  {
    {
      op_MOVE: *ra = *REG_B(); DISPATCH();
      op_LOADK: *ra = k[ArgBx(i)]; DISPATCH();
      // With C set, the next instruction is skipped.
      op_LOADBOOL:
        PutBoolean(ra, ArgB(i));
        if (ArgC(i)) pc++;
        DISPATCH();
      // Clears registers from B down to A, inclusive: A = 2 and B = 4 clears 4, 3 and 2; the
      // do-while always clears B.
      op_LOADNIL: {
        Slot* rb = REG_B();
        do {
          PutNil(rb--);
        } while (rb >= ra);
        DISPATCH();
      }
      op_GETUPVAL: *ra = *fobj->cells[ArgB(i)]->ref; DISPATCH();
      // A raw hit in the environment is used directly; only a missing or nil entry takes the full
      // path, where metamethods may run.
      op_GETGLOBAL: {
        const Slot* rb = k + ArgBx(i);
        const Slot* res = TableGetStr(fobj->env, AsString(rb));
        if (!IsNil(res)) {
          *ra = *res;
        } else {
          Slot g;
          PutTable(&g, fobj->env);
          SAVING_PC(GetIndexed(L, &g, rb, ra));
        }
        DISPATCH();
      }
      op_GETTABLE: {
        Slot* rb = REG_B();
        const Slot* rc = OPERAND_C();
        if (IsTable(rb)) {
          const Slot* res = TableGet(AsTable(rb), rc);
          // A nil result stands when the table has no metatable, since there is no __index to
          // consult.
          if (!IsNil(res) || AsTable(rb)->meta == nullptr) {
            *ra = *res;
            DISPATCH();
          }
        }
        SAVING_PC(GetIndexed(L, rb, rc, ra));
        DISPATCH();
      }
      op_SETGLOBAL: {
        // Only a field that already exists and is not nil is written directly; a new key goes
        // through SetIndexed so metamethods can run.
        Slot* own = FindStrSlot(fobj->env, AsString(k + ArgBx(i)));
        if (own != nullptr && !IsNil(own)) {
          L->global->table_stores++;
          *own = *ra;
          DISPATCH();
        }
        Slot g;
        PutTable(&g, fobj->env);
        SAVING_PC(SetIndexed(L, &g, k + ArgBx(i), ra));
        DISPATCH();
      }
      op_SETUPVAL:
        L->global->table_stores++;
        *fobj->cells[ArgB(i)]->ref = *ra;
        DISPATCH();
      // The raw store is done only for a table without a metatable; pc is saved first because
      // TableSet may grow the table or raise.
      op_SETTABLE: {
        const Slot* rb = OPERAND_B();
        const Slot* rc = OPERAND_C();
        if (IsTable(ra) && AsTable(ra)->meta == nullptr) {
          Table* h = AsTable(ra);
          fr->pc = pc;
          *TableSet(L, h, rb) = *rc;
          // FindHandler records missing handlers as bits in absent_events, and a store clears them
          // so a handler just stored is not masked.
          h->absent_events = 0;
          DISPATCH();
        }
        SAVING_PC(SetIndexed(L, ra, rb, rc));
        DISPATCH();
      }
      op_NEWTABLE: {
        Table* t;
        SAVING_PC(t = NewTable(L, DecodeTableSize(ArgB(i)), DecodeTableSize(ArgC(i))));
        // Written through base + ArgA rather than ra, because SAVING_PC reloaded base and ra may
        // point into a stack that has moved.
        PutTable(base + ArgA(i), t);
        SAVING_PC(MaybeCollect(L));
        DISPATCH();
      }
      op_SELF: {
        Slot* rb = REG_B();
        const Slot* rc = OPERAND_C();
        // The object is copied to A + 1 before the lookup, so the method call receives it as its
        // first argument.
        ra[1] = *rb;
        if (IsTable(rb)) {
          const Slot* res = TableGet(AsTable(rb), rc);
          if (!IsNil(res) || AsTable(rb)->meta == nullptr) {
            *ra = *res;
            DISPATCH();
          }
        }
        SAVING_PC(GetIndexed(L, rb, rc, ra));
        DISPATCH();
      }
#define ARITH(op, tm)                                                        \
  {                                                                          \
    const Slot* rb = OPERAND_B();                                                \
    const Slot* rc = OPERAND_C();                                                \
    if (IsNumber(rb) && IsNumber(rc)) {                                  \
      PutNumber(ra, AsNumber(rb) op AsNumber(rc));                               \
    } else {                                                                 \
      SAVING_PC(Arith(L, ra, rb, rc, tm));                                     \
    }                                                                        \
    DISPATCH();                                                              \
  }
      // Two numbers take the inline path; anything else goes to Arith with the event for
      // metamethod lookup.
      op_ADD: ARITH(+, EV_ADD)
      op_SUB: ARITH(-, EV_SUB)
      op_MUL: ARITH(*, EV_MUL)
      op_DIV: ARITH(/, EV_DIV)
#undef ARITH
#define BITOP(expr)                                                          \
  {                                                                          \
    const Slot* rb = OPERAND_B();                                                \
    const Slot* rc = OPERAND_C();                                                \
    if (!IsNumber(rb) || !IsNumber(rc)) SAVING_PC(BitError(L, rb, rc));    \
    const uint32_t x = ToBits(AsNumber(rb));                                   \
    const uint32_t y = ToBits(AsNumber(rc));                                   \
    PutNumber(ra, static_cast<lua_Number>(static_cast<uint32_t>(expr)));     \
    DISPATCH();                                                              \
  }
      op_BAND: BITOP(x & y)
      op_BOR: BITOP(x | y)
      op_SHL: BITOP(x << (y & 31))
      op_SHR: BITOP(x >> (y & 31))
#undef BITOP
      op_POW: {
        const Slot* rb = OPERAND_B();
        const Slot* rc = OPERAND_C();
        // Number operands stay inline; any others go to Arith with EV_POW.
        if (IsNumber(rb) && IsNumber(rc)) {
          PutNumber(ra, static_cast<lua_Number>(ToBits(AsNumber(rb)) ^ ToBits(AsNumber(rc))));
        } else {
          SAVING_PC(Arith(L, ra, rb, rc, EV_POW));
        }
        DISPATCH();
      }
      op_UNM: {
        const Slot* rb = REG_B();
        if (IsNumber(rb)) {
          PutNumber(ra, -AsNumber(rb));
        } else {
          SAVING_PC(Negate(L, ra, rb));
        }
        DISPATCH();
      }
      op_NOT: PutBoolean(ra, IsFalse(REG_B())); DISPATCH();
      op_CONCAT: {
        const int b = ArgB(i);
        const int c = ArgC(i);
        // Concatenates the c - b + 1 values ending at register c; the result is left at b and then
        // copied to A.
        SAVING_PC(Concat(L, c - b + 1, c));
        base[ArgA(i)] = base[b];
        SAVING_PC(MaybeCollect(L));
        DISPATCH();
      }
      op_JMP: pc += ArgSBx(i); DISPATCH();
      op_EQ: {
        const Slot* rb = OPERAND_B();
        const Slot* rc = OPERAND_C();
        bool res;
        if (rb->kind == rc->kind && rb->kind == LUA_TNUMBER) {
          res = AsNumber(rb) == AsNumber(rc);
        } else {
          SAVING_PC(res = ValuesEqual(L, rb, rc));
        }
        // A gives the expected outcome; a mismatch skips the next instruction. Example: A = 1 and
        // equal values take no skip, so the following jump runs.
        if (res != (ArgA(i) != 0)) pc++;
        DISPATCH();
      }
      op_LT: {
        const Slot* rb = OPERAND_B();
        const Slot* rc = OPERAND_C();
        bool res;
        if (IsNumber(rb) && IsNumber(rc)) {
          res = AsNumber(rb) < AsNumber(rc);
        } else {
          SAVING_PC(res = LessThan(L, rb, rc));
        }
        if (res != (ArgA(i) != 0)) pc++;
        DISPATCH();
      }
      op_LE: {
        const Slot* rb = OPERAND_B();
        const Slot* rc = OPERAND_C();
        bool res;
        if (IsNumber(rb) && IsNumber(rc)) {
          res = AsNumber(rb) <= AsNumber(rc);
        } else {
          SAVING_PC(res = LessEqual(L, rb, rc));
        }
        if (res != (ArgA(i) != 0)) pc++;
        DISPATCH();
      }
      op_TEST: {
        const Slot* rb = REG_B();
        // When the register's falseness differs from C, it is copied to A and execution goes on;
        // otherwise the next instruction is skipped.
        if (IsFalse(rb) != (ArgC(i) != 0)) {
          *ra = *rb;
        } else {
          pc++;
        }
        DISPATCH();
      }
      op_CALL:
      op_TAILCALL: {
        const int b = ArgB(i);
        // B - 1 arguments follow ra; B = 0 keeps the top left by a preceding open-ended call.
        if (b != 0) L->top = ra + b;
        fr->pc = pc;
        if (OpOf(i) == OP_TAILCALL && IsFunction(ra) && !AsFunction(ra)->native.is_native) {
          // Reuse this frame for the called script function.
          if (L->open_cells) CloseCells(L, base);
          // The function and its arguments move down to the callee slot of the current frame,
          // which is then dropped and begun again in the same place.
          Slot* dst = fr->callee;
          const int n = static_cast<int>(L->top - ra);
          for (int j = 0; j < n; j++) dst[j] = ra[j];
          L->top = dst + n;
          // The entry flag is carried over so that returning from the replacing function still
          // leaves RunScript.
          const uint8_t fresh = fr->flags & kFrameEntry;
          const int wanted = fr->want;
          L->frame--;
          BeginCall(L, dst, wanted);
          L->frame->flags |= fresh | kFrameTail;
          goto reentry;
        }
        // C - 1 results are wanted; C = 0 gives -1, an open count, the same as a tail call.
        const int nresults = (OpOf(i) == OP_TAILCALL) ? LUA_MULTRET : ArgC(i) - 1;
        if (IsFunction(ra) && !AsFunction(ra)->native.is_native) {
          // The common case of BeginCall, inline: a script function with room on the stack.
          FuncProto* p = AsFunction(ra)->script.proto;
          if (!p->has_varargs && L->stack_limit - ra > p->frame_size + 1 && L->frame + 1 != L->frames_end) {
            Slot* nbase = ra + 1;
            const int nargs = static_cast<int>(L->top - nbase);
            Frame* nci = ++L->frame;
            nci->callee = ra;
            nci->base = nbase;
            nci->limit = nbase + p->frame_size;
            nci->pc = p->code;
            nci->want = nresults;
            nci->flags = kFrameScript;
            L->base = nbase;
            // Registers from the smaller of nargs and num_params up to the frame limit are set to
            // nil: with 2 parameters and 5 arguments, the three extra ones are cleared as well.
            for (Slot* s = nbase + (nargs < p->num_params ? nargs : p->num_params); s < nci->limit; s++) PutNil(s);
            L->top = nci->limit;
            goto reentry;
          }
        }
        if (IsFunction(ra) && AsFunction(ra)->native.is_native && L->stack_limit - L->top > LUA_MINSTACK &&
            L->frame + 1 != L->frames_end) {
          // The common case of a C function, inline: room on the stack and a free record.
          if (!RunNativeFrame(L, ra, nresults)) return;
        } else {
          if (BeginCall(L, ra, nresults)) goto reentry;
          if (Yielded(L)) return;
        }
        fr = L->frame;
        base = L->base;
        // With a fixed result count the top returns to the frame limit; an open count keeps the
        // top the callee left.
        if (nresults >= 0) L->top = fr->limit;
        DISPATCH();
      }
      op_RETURN: {
        const int b = ArgB(i);
        // B - 1 values are returned from ra; B = 0 returns up to the current top.
        if (b != 0) L->top = ra + b - 1;
        if (L->open_cells && L->open_cells->ref >= base) CloseCells(L, base);
        fr->pc = pc;
        const bool fresh = (fr->flags & kFrameEntry) != 0;
        const int wanted = fr->want;
        FinishCall(L, ra);
        // An entry frame ends this run of the loop; any other frame resumes its caller at reentry.
        if (fresh) return;
        if (wanted >= 0) L->top = L->frame->limit;
        goto reentry;
      }
      op_FORLOOP: {
        if (!IsNumber(ra) || !IsNumber(ra + 1) || !IsNumber(ra + 2)) {
          // Converts in place or raises; the stack stays where it is.
          fr->pc = pc;
          ForControls(L, ra);
        }
        const lua_Number step = AsNumber(ra + 2);
        const lua_Number idx = AsNumber(ra) + step;
        const lua_Number limit = AsNumber(ra + 1);
        // The variable keeps the last value the loop ran with: closures made in the body share
        // it and see that value once the loop is over.
        if (step > 0 ? idx <= limit : idx >= limit) {
          pc += ArgSBx(i);
          PutNumber(ra, idx);
        }
        DISPATCH();
      }
      op_TFORLOOP: {
        const int c = ArgC(i) + 1;  // the number of loop variables
        // The generator, state and control are copied above the loop variables and called there,
        // asking for c results.
        Slot* cb = ra + 2 + c;
        cb[0] = ra[0];
        cb[1] = ra[1];
        cb[2] = ra[2];
        L->top = cb + 3;
        SAVING_PC(Call(L, cb, c));
        L->top = fr->limit;
        // Recomputed because the call may have moved the stack.
        ra = REG_A();
        cb = ra + 2 + c;
        for (int j = 0; j < c; j++) ra[2 + j] = cb[j];
        // A nil first variable ends the loop by skipping the jump that follows.
        if (IsNil(ra + 2)) pc++;
        DISPATCH();
      }
      op_TFORPREP: {
        // A table in A is replaced by the global next function, with the table moved to A + 1 as
        // its state.
        if (IsTable(ra)) {
          ra[1] = *ra;
          *ra = *TableGetStr(AsTable(&L->globals), NewString(L, "next", 4));
        }
        pc += ArgSBx(i);
        DISPATCH();
      }
      op_SETLIST:
      op_SETLISTO: {
        int bc = ArgBx(i);
        int n;
        if (OpOf(i) == OP_SETLISTO) {
          n = static_cast<int>(L->top - ra) - 1;
          L->top = fr->limit;
        } else {
          n = (bc & (kListBatch - 1)) + 1;
        }
        // The high bits of Bx give the first key minus one, and the low bits give the count minus
        // one: Bx = 2 * kListBatch + 3 stores ra[1..4] at keys 2 * kListBatch + 1 to + 4.
        bc &= ~(kListBatch - 1);
        // The chunk check cannot know what a register holds; a doctored chunk must not make a
        // raw store into something else.
        if (!IsTable(ra)) SAVING_PC(RaiseError(L, "bad code: list store into a %s value", TypeName(ra->kind)));
        Table* h = AsTable(ra);
        fr->pc = pc;
        for (; n > 0; n--) *TableSetNum(L, h, bc + n) = ra[n];
        DISPATCH();
      }
      op_CLOSE: CloseCells(L, ra); DISPATCH();
      op_CLOSURE: {
        FuncProto* p = fobj->proto->children[ArgBx(i)];
        const int nup = p->num_upvalues;
        ScriptFunction* ncl;
        SAVING_PC(ncl = NewScriptFunction(L, nup, fobj->env));
        ncl->proto = p;
        // Each of the nup following pseudo-instructions either shares a parent cell (GETUPVAL) or
        // gets a cell for a register of this frame; pc moves past all of them.
        for (int j = 0; j < nup; j++, pc++) {
          if (OpOf(*pc) == OP_GETUPVAL) {
            ncl->cells[j] = fobj->cells[ArgB(*pc)];
          } else {
            SAVING_PC(ncl->cells[j] = FindCell(L, base + ArgB(*pc)));
          }
        }
        PutFunction(base + ArgA(i), ncl);
        SAVING_PC(MaybeCollect(L));
        DISPATCH();
      }
    }
  }
#undef REG_A
#undef REG_B
#undef OPERAND_B
#undef OPERAND_C
#undef SAVING_PC
#undef DISPATCH
#undef NO_TAIL_MERGING
}

}  // namespace lua
