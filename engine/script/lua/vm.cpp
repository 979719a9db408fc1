// The virtual machine: the instruction loop and the operations it needs (indexing with
// metamethods, arithmetic, comparison, concatenation).
#include <cmath>
#include <cstring>

#include "engine/script/lua/state.h"

namespace lua {

namespace {

constexpr int kMaxTagLoop = 100;

// Conversion of a number to the 32-bit value the bitwise operators use: truncated toward zero,
// then the low 32 bits.
inline uint32_t ToBits(lua_Number d) {
  if (d > -9.2e18 && d < 9.2e18) return static_cast<uint32_t>(static_cast<int64_t>(d));
  if (std::isnan(d) || std::isinf(d)) return 0;
  lua_Number r = std::fmod(std::trunc(d), 4294967296.0);
  if (r < 0) r += 4294967296.0;
  return static_cast<uint32_t>(r);
}

bool InStack(lua_State* L, const Slot* p) { return p >= L->stack && p < L->stack + L->stack_size; }

// Calls f(p1, p2) and stores its one result in res.
void CallTMRes(lua_State* L, const Slot* f, const Slot* p1, const Slot* p2, Slot* res) {
  const bool instack = InStack(L, res);
  const ptrdiff_t resr = instack ? StackOffset(L, res) : 0;
  Slot* top = L->top;
  top[0] = *f;
  top[1] = *p1;
  top[2] = *p2;
  L->top = top + 3;
  Call(L, top, 1);
  L->top--;
  if (instack) res = StackAt(L, resr);
  *res = *L->top;
}

void CallTM(lua_State* L, const Slot* f, const Slot* p1, const Slot* p2, const Slot* p3) {
  Slot* top = L->top;
  top[0] = *f;
  top[1] = *p1;
  top[2] = *p2;
  top[3] = *p3;
  L->top = top + 4;
  Call(L, top, 0);
}

bool CallBinTM(lua_State* L, const Slot* p1, const Slot* p2, Slot* res, MetaEvent event) {
  const Slot* tm = HandlerOf(L, p1, event);
  if (tm == nullptr) tm = HandlerOf(L, p2, event);
  if (tm == nullptr) return false;
  const Slot f = *tm;
  CallTMRes(L, &f, p1, p2, res);
  return true;
}

[[noreturn]] void ArithError(lua_State* L, const Slot* p1, const Slot* p2) {
  Slot temp;
  if (ToNumber(p1, &temp) == nullptr) p2 = p1;
  TypeError(L, p2, "perform arithmetic on");
}

void Arith(lua_State* L, Slot* ra, const Slot* rb, const Slot* rc, MetaEvent op) {
  Slot tempb, tempc;
  const Slot* b = ToNumber(rb, &tempb);
  const Slot* c = b ? ToNumber(rc, &tempc) : nullptr;
  if (b && c) {
    const lua_Number nb = AsNumber(b), nc = AsNumber(c);
    switch (op) {
      case EV_ADD: PutNumber(ra, nb + nc); break;
      case EV_SUB: PutNumber(ra, nb - nc); break;
      case EV_MUL: PutNumber(ra, nb * nc); break;
      case EV_DIV: PutNumber(ra, nb / nc); break;
      case EV_POW: {
        Table* g = AsTable(&L->globals);
        const Slot* f = TableGetStr(g, L->global->event_names[EV_POW]);
        if (!IsFunction(f)) RaiseError(L, "`__pow' (`^' operator) is not a function");
        const Slot fv = *f, bv = *b, cv = *c;
        CallTMRes(L, &fv, &bv, &cv, ra);
        break;
      }
      default: break;
    }
    return;
  }
  if (!CallBinTM(L, rb, rc, ra, op)) ArithError(L, rb, rc);
}

[[noreturn]] void BitError(lua_State* L, const Slot* p1, const Slot* p2) {
  TypeError(L, IsNumber(p1) ? p2 : p1, "perform arithmetic on");
}

const Slot* GetCompTM(lua_State* L, Table* mt1, Table* mt2, MetaEvent event) {
  const Slot* tm1 = CachedHandler(L, mt1, event);
  if (tm1 == nullptr) return nullptr;
  if (mt1 == mt2) return tm1;
  const Slot* tm2 = CachedHandler(L, mt2, event);
  if (tm2 == nullptr || !RawEqual(tm1, tm2)) return nullptr;
  return tm1;
}

// -1: no metamethod; else the truth of its result.
int CallOrderTM(lua_State* L, const Slot* p1, const Slot* p2, MetaEvent event) {
  const Slot* tm1 = HandlerOf(L, p1, event);
  if (tm1 == nullptr) return -1;
  const Slot* tm2 = HandlerOf(L, p2, event);
  if (tm2 == nullptr || !RawEqual(tm1, tm2)) return -1;
  const Slot f = *tm1;
  Slot res;
  CallTMRes(L, &f, p1, p2, &res);
  return !IsFalse(&res);
}

[[noreturn]] void OrderError(lua_State* L, const Slot* p1, const Slot* p2) {
  const char* t1 = TypeName(p1->kind);
  const char* t2 = TypeName(p2->kind);
  if (t1[2] == t2[2] && std::strcmp(t1, t2) == 0) RaiseError(L, "attempt to compare two %s values", t1);
  RaiseError(L, "attempt to compare %s with %s", t1, t2);
}

int StrCompare(const StringObj* ls, const StringObj* rs) {
  const char* l = Chars(ls);
  size_t ll = ls->length;
  const char* r = Chars(rs);
  size_t lr = rs->length;
  for (;;) {
    const int temp = std::strcoll(l, r);
    if (temp != 0) return temp;
    // Equal up to a zero byte: continue past it.
    size_t len = std::strlen(l);
    if (len == lr) return (len == ll) ? 0 : 1;
    if (len == ll) return -1;
    len++;
    l += len;
    ll -= len;
    r += len;
    lr -= len;
  }
}

int WStrCompare(const StringObj* ls, const StringObj* rs) {
  const lua_WChar* l = WChars(ls);
  const lua_WChar* r = WChars(rs);
  const size_t n = ls->length < rs->length ? ls->length : rs->length;
  for (size_t i = 0; i < n; i++) {
    if (l[i] != r[i]) return l[i] < r[i] ? -1 : 1;
  }
  return ls->length < rs->length ? -1 : (ls->length > rs->length ? 1 : 0);
}

bool LessEqual(lua_State* L, const Slot* l, const Slot* r) {
  if (l->kind == r->kind) {
    if (IsNumber(l)) return AsNumber(l) <= AsNumber(r);
    if (IsString(l)) return StrCompare(AsString(l), AsString(r)) <= 0;
    if (IsWString(l)) return WStrCompare(AsString(l), AsString(r)) <= 0;
    int res = CallOrderTM(L, l, r, EV_LE);
    if (res != -1) return res;
    res = CallOrderTM(L, r, l, EV_LT);
    if (res != -1) return !res;
  }
  OrderError(L, l, r);
}

inline bool NarrowOperand(const Slot* o) { return IsString(o) || IsNumber(o); }
inline bool WideOperand(const Slot* o) { return IsWString(o) || IsNumber(o); }

// A run of concatenation operands is wide when the right-most string of any kind is wide.
bool WideRun(const Slot* first, const Slot* last) {
  for (const Slot* o = last; o >= first; o--) {
    if (IsWString(o)) return true;
    if (IsString(o)) return false;
  }
  return false;
}

char* Scratch(lua_State* L, size_t n) {
  SharedState* g = L->global;
  if (n > g->scratch_size) {
    g->scratch = static_cast<char*>(Realloc(L, g->scratch, g->scratch_size, n));
    g->scratch_size = n;
  }
  return g->scratch;
}

}  // namespace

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
    if (sobj->length >= sizeof buff) return nullptr;
    const lua_WChar* w = WChars(sobj);
    for (size_t i = 0; i <= sobj->length; i++) {
      if (w[i] > 127) return nullptr;
      buff[i] = static_cast<char>(w[i]);
    }
    if (std::strlen(buff) != sobj->length) return nullptr;
    if (ParseNumber(buff, &num)) {
      PutNumber(n, num);
      return n;
    }
  }
  return nullptr;
}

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
  for (int i = 0; i < len; i++) w[i] = static_cast<unsigned char>(s[i]);
  PutString(obj, NewWString(L, w, static_cast<size_t>(len)));
  return true;
}

void GetIndexed(lua_State* L, const Slot* t, const Slot* key, Slot* val) {
  Slot tv = *t;
  const Slot k = *key;
  for (int loop = 0; loop < kMaxTagLoop; loop++) {
    const Slot* tm;
    if (IsTable(&tv)) {
      Table* h = AsTable(&tv);
      const Slot* res = TableGet(h, &k);
      if (!IsNil(res) || (tm = CachedHandler(L, h->meta, EV_INDEX)) == nullptr) {
        *val = *res;
        return;
      }
    } else if ((tm = HandlerOf(L, &tv, EV_INDEX)) == nullptr) {
      TypeError(L, t, "index");
    }
    if (IsFunction(tm)) {
      const Slot f = *tm;
      CallTMRes(L, &f, &tv, &k, val);
      return;
    }
    tv = *tm;
  }
  RaiseError(L, "loop in gettable");
}

void SetIndexed(lua_State* L, const Slot* t, const Slot* key, const Slot* val) {
  Slot tv = *t;
  for (int loop = 0; loop < kMaxTagLoop; loop++) {
    const Slot* tm;
    if (IsTable(&tv)) {
      Table* h = AsTable(&tv);
      const Slot* oldval = TableGet(h, key);
      if (!IsNil(oldval) || (tm = CachedHandler(L, h->meta, EV_NEWINDEX)) == nullptr) {
        *TableSet(L, h, key) = *val;
        h->absent_events = 0;
        return;
      }
    } else if ((tm = HandlerOf(L, &tv, EV_NEWINDEX)) == nullptr) {
      TypeError(L, t, "index");
    }
    if (IsFunction(tm)) {
      const Slot f = *tm;
      CallTM(L, &f, &tv, key, val);
      return;
    }
    tv = *tm;
  }
  RaiseError(L, "loop in settable");
}

bool RawEqual(const Slot* a, const Slot* b) {
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case LUA_TNIL: return true;
    case LUA_TNUMBER: return AsNumber(a) == AsNumber(b);
    case LUA_TBOOLEAN: return a->as.truth == b->as.truth;
    case LUA_TLIGHTUSERDATA: return a->as.ptr == b->as.ptr;
    default: return a->as.obj == b->as.obj;
  }
}

bool ValuesEqual(lua_State* L, const Slot* a, const Slot* b) {
  if (a->kind != b->kind) return false;
  const Slot* tm;
  switch (a->kind) {
    case LUA_TNIL: return true;
    case LUA_TNUMBER: return AsNumber(a) == AsNumber(b);
    case LUA_TBOOLEAN: return a->as.truth == b->as.truth;
    case LUA_TLIGHTUSERDATA: return a->as.ptr == b->as.ptr;
    case LUA_TUSERDATA:
      if (AsUserdata(a) == AsUserdata(b)) return true;
      tm = GetCompTM(L, AsUserdata(a)->meta, AsUserdata(b)->meta, EV_EQ);
      break;
    case LUA_TTABLE:
      if (AsTable(a) == AsTable(b)) return true;
      tm = GetCompTM(L, AsTable(a)->meta, AsTable(b)->meta, EV_EQ);
      break;
    default: return a->as.obj == b->as.obj;
  }
  if (tm == nullptr) return false;
  const Slot f = *tm;
  Slot res;
  CallTMRes(L, &f, a, b, &res);
  return !IsFalse(&res);
}

bool LessThan(lua_State* L, const Slot* l, const Slot* r) {
  if (l->kind == r->kind) {
    if (IsNumber(l)) return AsNumber(l) < AsNumber(r);
    if (IsString(l)) return StrCompare(AsString(l), AsString(r)) < 0;
    if (IsWString(l)) return WStrCompare(AsString(l), AsString(r)) < 0;
    const int res = CallOrderTM(L, l, r, EV_LT);
    if (res != -1) return res;
  }
  OrderError(L, l, r);
}

void Concat(lua_State* L, int total, int last) {
  do {
    Slot* top = L->base + last + 1;
    const bool wide = WideRun(top - total, top - 1);
    bool (*ok)(const Slot*) = wide ? WideOperand : NarrowOperand;
    int n = 2;
    if (!ok(top - 2) || !ok(top - 1)) {
      if (!CallBinTM(L, top - 2, top - 1, top - 2, EV_CONCAT)) {
        const Slot* bad = ok(top - 2) ? top - 1 : top - 2;
        TypeError(L, bad, "concatenate");
      }
    } else {
      const size_t unit = wide ? sizeof(lua_WChar) : 1;
      const size_t maxlen = 4294967293u;
      size_t tl = 0;
      for (n = 0; n < total && ok(top - n - 1); n++) {
        Slot* o = top - n - 1;
        if (wide) ToWStringInPlace(L, o); else ToStringInPlace(L, o);
        const size_t l = AsString(o)->length;
        if (l > maxlen - tl) RaiseError(L, "string size overflow");
        tl += l;
      }
      char* buffer = Scratch(L, tl * unit + unit);
      size_t pos = 0;
      for (int i = n; i > 0; i--) {
        const StringObj* sobj = AsString(top - i);
        std::memcpy(buffer + pos, sobj + 1, sobj->length * unit);
        pos += sobj->length * unit;
      }
      StringObj* res = wide ? NewWString(L, reinterpret_cast<lua_WChar*>(buffer), tl) : NewString(L, buffer, tl);
      PutString(top - n, res);
    }
    total -= n - 1;
    last -= n - 1;
  } while (total > 1);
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
reentry:
  Frame* fr = L->frame;
  ScriptFunction* fobj = &AsFunction(fr->callee)->script;
  Slot* base = fr->base;
  Slot* k = fobj->proto->constants;
  const Instr* pc = fr->pc;
#define RA() (base + ArgA(i))
#define RB() (base + ArgB(i))
#define RKB() (IsConstantArg(ArgB(i)) ? k + (ArgB(i) - kMaxRegisters) : base + ArgB(i))
#define RKC() (IsConstantArg(ArgC(i)) ? k + (ArgC(i) - kMaxRegisters) : base + ArgC(i))
#define PROTECT(x)      \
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
#define DISPATCH()                          \
  {                                         \
    i = *pc++;                              \
    ra = RA();                              \
    goto* kDispatch[OpOf(i)];         \
  }
  Instr i;
  Slot* ra;
  DISPATCH();
  {
    {
      op_MOVE: *ra = *RB(); DISPATCH();
      op_LOADK: *ra = k[ArgBx(i)]; DISPATCH();
      op_LOADBOOL:
        PutBoolean(ra, ArgB(i));
        if (ArgC(i)) pc++;
        DISPATCH();
      op_LOADNIL: {
        Slot* rb = RB();
        do {
          PutNil(rb--);
        } while (rb >= ra);
        DISPATCH();
      }
      op_GETUPVAL: *ra = *fobj->cells[ArgB(i)]->ref; DISPATCH();
      op_GETGLOBAL: {
        const Slot* rb = k + ArgBx(i);
        const Slot* res = TableGetStr(fobj->env, AsString(rb));
        if (!IsNil(res)) {
          *ra = *res;
        } else {
          Slot g;
          PutTable(&g, fobj->env);
          PROTECT(GetIndexed(L, &g, rb, ra));
        }
        DISPATCH();
      }
      op_GETTABLE: {
        Slot* rb = RB();
        const Slot* rc = RKC();
        if (IsTable(rb)) {
          const Slot* res = TableGet(AsTable(rb), rc);
          if (!IsNil(res) || AsTable(rb)->meta == nullptr) {
            *ra = *res;
            DISPATCH();
          }
        }
        PROTECT(GetIndexed(L, rb, rc, ra));
        DISPATCH();
      }
      op_SETGLOBAL: {
        Slot g;
        PutTable(&g, fobj->env);
        PROTECT(SetIndexed(L, &g, k + ArgBx(i), ra));
        DISPATCH();
      }
      op_SETUPVAL: *fobj->cells[ArgB(i)]->ref = *ra; DISPATCH();
      op_SETTABLE: {
        const Slot* rb = RKB();
        const Slot* rc = RKC();
        if (IsTable(ra) && AsTable(ra)->meta == nullptr) {
          Table* h = AsTable(ra);
          fr->pc = pc;
          *TableSet(L, h, rb) = *rc;
          h->absent_events = 0;
          DISPATCH();
        }
        PROTECT(SetIndexed(L, ra, rb, rc));
        DISPATCH();
      }
      op_NEWTABLE: {
        Table* t;
        PROTECT(t = NewTable(L, DecodeTableSize(ArgB(i)), DecodeTableSize(ArgC(i))));
        PutTable(base + ArgA(i), t);
        PROTECT(MaybeCollect(L));
        DISPATCH();
      }
      op_SELF: {
        Slot* rb = RB();
        const Slot* rc = RKC();
        ra[1] = *rb;
        if (IsTable(rb)) {
          const Slot* res = TableGet(AsTable(rb), rc);
          if (!IsNil(res) || AsTable(rb)->meta == nullptr) {
            *ra = *res;
            DISPATCH();
          }
        }
        PROTECT(GetIndexed(L, rb, rc, ra));
        DISPATCH();
      }
#define ARITH(op, tm)                                                        \
  {                                                                          \
    const Slot* rb = RKB();                                                \
    const Slot* rc = RKC();                                                \
    if (IsNumber(rb) && IsNumber(rc)) {                                  \
      PutNumber(ra, AsNumber(rb) op AsNumber(rc));                               \
    } else {                                                                 \
      PROTECT(Arith(L, ra, rb, rc, tm));                                     \
    }                                                                        \
    DISPATCH();                                                              \
  }
      op_ADD: ARITH(+, EV_ADD)
      op_SUB: ARITH(-, EV_SUB)
      op_MUL: ARITH(*, EV_MUL)
      op_DIV: ARITH(/, EV_DIV)
#undef ARITH
#define BITOP(expr)                                                          \
  {                                                                          \
    const Slot* rb = RKB();                                                \
    const Slot* rc = RKC();                                                \
    if (!IsNumber(rb) || !IsNumber(rc)) PROTECT(BitError(L, rb, rc));    \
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
        const Slot* rb = RKB();
        const Slot* rc = RKC();
        if (IsNumber(rb) && IsNumber(rc)) {
          PutNumber(ra, static_cast<lua_Number>(ToBits(AsNumber(rb)) ^ ToBits(AsNumber(rc))));
        } else {
          PROTECT(Arith(L, ra, rb, rc, EV_POW));
        }
        DISPATCH();
      }
      op_UNM: {
        const Slot* rb = RB();
        Slot temp;
        const Slot* n = ToNumber(rb, &temp);
        if (n) {
          PutNumber(ra, -AsNumber(n));
        } else {
          Slot nil;
          PutNil(&nil);
          PROTECT(if (!CallBinTM(L, rb, &nil, ra, EV_UNM)) TypeError(L, rb, "perform arithmetic on"));
        }
        DISPATCH();
      }
      op_NOT: PutBoolean(ra, IsFalse(RB())); DISPATCH();
      op_CONCAT: {
        const int b = ArgB(i);
        const int c = ArgC(i);
        PROTECT(Concat(L, c - b + 1, c));
        base[ArgA(i)] = base[b];
        PROTECT(MaybeCollect(L));
        DISPATCH();
      }
      op_JMP: pc += ArgSBx(i); DISPATCH();
      op_EQ: {
        const Slot* rb = RKB();
        const Slot* rc = RKC();
        bool res;
        if (rb->kind == rc->kind && rb->kind == LUA_TNUMBER) {
          res = AsNumber(rb) == AsNumber(rc);
        } else {
          PROTECT(res = ValuesEqual(L, rb, rc));
        }
        if (res != (ArgA(i) != 0)) pc++;
        DISPATCH();
      }
      op_LT: {
        const Slot* rb = RKB();
        const Slot* rc = RKC();
        bool res;
        if (IsNumber(rb) && IsNumber(rc)) {
          res = AsNumber(rb) < AsNumber(rc);
        } else {
          PROTECT(res = LessThan(L, rb, rc));
        }
        if (res != (ArgA(i) != 0)) pc++;
        DISPATCH();
      }
      op_LE: {
        const Slot* rb = RKB();
        const Slot* rc = RKC();
        bool res;
        if (IsNumber(rb) && IsNumber(rc)) {
          res = AsNumber(rb) <= AsNumber(rc);
        } else {
          PROTECT(res = LessEqual(L, rb, rc));
        }
        if (res != (ArgA(i) != 0)) pc++;
        DISPATCH();
      }
      op_TEST: {
        const Slot* rb = RB();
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
        if (b != 0) L->top = ra + b;
        fr->pc = pc;
        if (OpOf(i) == OP_TAILCALL && IsFunction(ra) && !AsFunction(ra)->native.is_native) {
          // Reuse this frame for the called script function.
          if (L->open_cells) CloseCells(L, base);
          Slot* dst = fr->callee;
          const int n = static_cast<int>(L->top - ra);
          for (int j = 0; j < n; j++) dst[j] = ra[j];
          L->top = dst + n;
          const uint8_t fresh = fr->flags & kFrameEntry;
          const int wanted = fr->want;
          L->frame--;
          BeginCall(L, dst, wanted);
          L->frame->flags |= fresh | kFrameTail;
          goto reentry;
        }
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
            for (Slot* s = nbase + (nargs < p->num_params ? nargs : p->num_params); s < nci->limit; s++) PutNil(s);
            L->top = nci->limit;
            goto reentry;
          }
        }
        if (BeginCall(L, ra, nresults)) goto reentry;
        if (Yielded(L)) return;
        fr = L->frame;
        base = L->base;
        if (nresults >= 0) L->top = fr->limit;
        DISPATCH();
      }
      op_RETURN: {
        const int b = ArgB(i);
        if (b != 0) L->top = ra + b - 1;
        if (L->open_cells && L->open_cells->ref >= base) CloseCells(L, base);
        fr->pc = pc;
        const bool fresh = (fr->flags & kFrameEntry) != 0;
        const int wanted = fr->want;
        FinishCall(L, ra);
        if (fresh) return;
        if (wanted >= 0) L->top = L->frame->limit;
        goto reentry;
      }
      op_FORLOOP: {
        if (!IsNumber(ra)) PROTECT(RaiseError(L, "`for' initial value must be a number"));
        if (!IsNumber(ra + 1)) PROTECT(RaiseError(L, "`for' limit must be a number"));
        if (!IsNumber(ra + 2)) PROTECT(RaiseError(L, "`for' step must be a number"));
        const lua_Number step = AsNumber(ra + 2);
        const lua_Number idx = AsNumber(ra) + step;
        const lua_Number limit = AsNumber(ra + 1);
        if (step > 0 ? idx <= limit : idx >= limit) pc += ArgSBx(i);
        PutNumber(ra, idx);
        DISPATCH();
      }
      op_TFORLOOP: {
        const int c = ArgC(i) + 1;  // the number of loop variables
        Slot* cb = ra + 2 + c;
        cb[0] = ra[0];
        cb[1] = ra[1];
        cb[2] = ra[2];
        L->top = cb + 3;
        PROTECT(Call(L, cb, c));
        L->top = fr->limit;
        ra = RA();
        cb = ra + 2 + c;
        for (int j = 0; j < c; j++) ra[2 + j] = cb[j];
        if (IsNil(ra + 2)) pc++;
        DISPATCH();
      }
      op_TFORPREP: {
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
        bc &= ~(kListBatch - 1);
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
        PROTECT(ncl = NewScriptFunction(L, nup, fobj->env));
        ncl->proto = p;
        for (int j = 0; j < nup; j++, pc++) {
          if (OpOf(*pc) == OP_GETUPVAL) {
            ncl->cells[j] = fobj->cells[ArgB(*pc)];
          } else {
            PROTECT(ncl->cells[j] = FindCell(L, base + ArgB(*pc)));
          }
        }
        PutFunction(base + ArgA(i), ncl);
        PROTECT(MaybeCollect(L));
        DISPATCH();
      }
    }
  }
#undef RA
#undef RB
#undef RKB
#undef RKC
#undef PROTECT
#undef DISPATCH
#undef NO_TAIL_MERGING
}

}  // namespace lua
