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

bool InStack(lua_State* L, const TValue* p) { return p >= L->stack && p < L->stack + L->stacksize; }

// Calls f(p1, p2) and stores its one result in res.
void CallTMRes(lua_State* L, const TValue* f, const TValue* p1, const TValue* p2, TValue* res) {
  const bool instack = InStack(L, res);
  const ptrdiff_t resr = instack ? SaveStack(L, res) : 0;
  TValue* top = L->top;
  top[0] = *f;
  top[1] = *p1;
  top[2] = *p2;
  L->top = top + 3;
  Call(L, top, 1);
  L->top--;
  if (instack) res = RestoreStack(L, resr);
  *res = *L->top;
}

void CallTM(lua_State* L, const TValue* f, const TValue* p1, const TValue* p2, const TValue* p3) {
  TValue* top = L->top;
  top[0] = *f;
  top[1] = *p1;
  top[2] = *p2;
  top[3] = *p3;
  L->top = top + 4;
  Call(L, top, 0);
}

bool CallBinTM(lua_State* L, const TValue* p1, const TValue* p2, TValue* res, TMS event) {
  const TValue* tm = GetTMByObj(L, p1, event);
  if (tm == nullptr) tm = GetTMByObj(L, p2, event);
  if (tm == nullptr) return false;
  const TValue f = *tm;
  CallTMRes(L, &f, p1, p2, res);
  return true;
}

[[noreturn]] void ArithError(lua_State* L, const TValue* p1, const TValue* p2) {
  TValue temp;
  if (ToNumber(p1, &temp) == nullptr) p2 = p1;
  TypeError(L, p2, "perform arithmetic on");
}

void Arith(lua_State* L, TValue* ra, const TValue* rb, const TValue* rc, TMS op) {
  TValue tempb, tempc;
  const TValue* b = ToNumber(rb, &tempb);
  const TValue* c = b ? ToNumber(rc, &tempc) : nullptr;
  if (b && c) {
    const lua_Number nb = nvalue(b), nc = nvalue(c);
    switch (op) {
      case TM_ADD: setnvalue(ra, nb + nc); break;
      case TM_SUB: setnvalue(ra, nb - nc); break;
      case TM_MUL: setnvalue(ra, nb * nc); break;
      case TM_DIV: setnvalue(ra, nb / nc); break;
      case TM_POW: {
        Table* g = hvalue(&L->gt);
        const TValue* f = TableGetStr(g, L->g->tmname[TM_POW]);
        if (!ttisfunction(f)) RunError(L, "`__pow' (`^' operator) is not a function");
        const TValue fv = *f, bv = *b, cv = *c;
        CallTMRes(L, &fv, &bv, &cv, ra);
        break;
      }
      default: break;
    }
    return;
  }
  if (!CallBinTM(L, rb, rc, ra, op)) ArithError(L, rb, rc);
}

[[noreturn]] void BitError(lua_State* L, const TValue* p1, const TValue* p2) {
  TypeError(L, ttisnumber(p1) ? p2 : p1, "perform arithmetic on");
}

const TValue* GetCompTM(lua_State* L, Table* mt1, Table* mt2, TMS event) {
  const TValue* tm1 = FastTM(L, mt1, event);
  if (tm1 == nullptr) return nullptr;
  if (mt1 == mt2) return tm1;
  const TValue* tm2 = FastTM(L, mt2, event);
  if (tm2 == nullptr || !RawEqualObj(tm1, tm2)) return nullptr;
  return tm1;
}

// -1: no metamethod; else the truth of its result.
int CallOrderTM(lua_State* L, const TValue* p1, const TValue* p2, TMS event) {
  const TValue* tm1 = GetTMByObj(L, p1, event);
  if (tm1 == nullptr) return -1;
  const TValue* tm2 = GetTMByObj(L, p2, event);
  if (tm2 == nullptr || !RawEqualObj(tm1, tm2)) return -1;
  const TValue f = *tm1;
  TValue res;
  CallTMRes(L, &f, p1, p2, &res);
  return !l_isfalse(&res);
}

[[noreturn]] void OrderError(lua_State* L, const TValue* p1, const TValue* p2) {
  const char* t1 = TypeName(p1->tt);
  const char* t2 = TypeName(p2->tt);
  if (t1[2] == t2[2] && std::strcmp(t1, t2) == 0) RunError(L, "attempt to compare two %s values", t1);
  RunError(L, "attempt to compare %s with %s", t1, t2);
}

int StrCompare(const TString* ls, const TString* rs) {
  const char* l = getstr(ls);
  size_t ll = ls->len;
  const char* r = getstr(rs);
  size_t lr = rs->len;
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

int WStrCompare(const TString* ls, const TString* rs) {
  const lua_WChar* l = getwstr(ls);
  const lua_WChar* r = getwstr(rs);
  const size_t n = ls->len < rs->len ? ls->len : rs->len;
  for (size_t i = 0; i < n; i++) {
    if (l[i] != r[i]) return l[i] < r[i] ? -1 : 1;
  }
  return ls->len < rs->len ? -1 : (ls->len > rs->len ? 1 : 0);
}

bool LessEqual(lua_State* L, const TValue* l, const TValue* r) {
  if (l->tt == r->tt) {
    if (ttisnumber(l)) return nvalue(l) <= nvalue(r);
    if (ttisstring(l)) return StrCompare(tsvalue(l), tsvalue(r)) <= 0;
    if (ttiswstring(l)) return WStrCompare(tsvalue(l), tsvalue(r)) <= 0;
    int res = CallOrderTM(L, l, r, TM_LE);
    if (res != -1) return res;
    res = CallOrderTM(L, r, l, TM_LT);
    if (res != -1) return !res;
  }
  OrderError(L, l, r);
}

inline bool NarrowOperand(const TValue* o) { return ttisstring(o) || ttisnumber(o); }
inline bool WideOperand(const TValue* o) { return ttiswstring(o) || ttisnumber(o); }

// A run of concatenation operands is wide when the right-most string of any kind is wide.
bool WideRun(const TValue* first, const TValue* last) {
  for (const TValue* o = last; o >= first; o--) {
    if (ttiswstring(o)) return true;
    if (ttisstring(o)) return false;
  }
  return false;
}

char* Scratch(lua_State* L, size_t n) {
  GlobalState* g = L->g;
  if (n > g->buffsize) {
    g->buff = static_cast<char*>(Realloc(L, g->buff, g->buffsize, n));
    g->buffsize = n;
  }
  return g->buff;
}

}  // namespace

const TValue* ToNumber(const TValue* obj, TValue* n) {
  if (ttisnumber(obj)) return obj;
  lua_Number num;
  if (ttisstring(obj)) {
    if (StrToNumber(getstr(tsvalue(obj)), &num)) {
      setnvalue(n, num);
      return n;
    }
    return nullptr;
  }
  if (ttiswstring(obj)) {
    const TString* ts = tsvalue(obj);
    char buff[128];
    if (ts->len >= sizeof buff) return nullptr;
    const lua_WChar* w = getwstr(ts);
    for (size_t i = 0; i <= ts->len; i++) {
      if (w[i] > 127) return nullptr;
      buff[i] = static_cast<char>(w[i]);
    }
    if (std::strlen(buff) != ts->len) return nullptr;
    if (StrToNumber(buff, &num)) {
      setnvalue(n, num);
      return n;
    }
  }
  return nullptr;
}

bool ToStringInPlace(lua_State* L, TValue* obj) {
  if (ttisstring(obj)) return true;
  if (!ttisnumber(obj)) return false;
  char s[32];
  const int len = NumberToStr(nvalue(obj), s);
  setsvalue(obj, NewString(L, s, static_cast<size_t>(len)));
  return true;
}

bool ToWStringInPlace(lua_State* L, TValue* obj) {
  if (ttiswstring(obj)) return true;
  if (!ttisnumber(obj)) return false;
  char s[32];
  const int len = NumberToStr(nvalue(obj), s);
  lua_WChar w[32];
  for (int i = 0; i < len; i++) w[i] = static_cast<unsigned char>(s[i]);
  setsvalue(obj, NewWString(L, w, static_cast<size_t>(len)));
  return true;
}

void GetTable(lua_State* L, const TValue* t, const TValue* key, TValue* val) {
  TValue tv = *t;
  const TValue k = *key;
  for (int loop = 0; loop < kMaxTagLoop; loop++) {
    const TValue* tm;
    if (ttistable(&tv)) {
      Table* h = hvalue(&tv);
      const TValue* res = TableGet(h, &k);
      if (!ttisnil(res) || (tm = FastTM(L, h->metatable, TM_INDEX)) == nullptr) {
        *val = *res;
        return;
      }
    } else if ((tm = GetTMByObj(L, &tv, TM_INDEX)) == nullptr) {
      TypeError(L, t, "index");
    }
    if (ttisfunction(tm)) {
      const TValue f = *tm;
      CallTMRes(L, &f, &tv, &k, val);
      return;
    }
    tv = *tm;
  }
  RunError(L, "loop in gettable");
}

void SetTable(lua_State* L, const TValue* t, const TValue* key, const TValue* val) {
  TValue tv = *t;
  for (int loop = 0; loop < kMaxTagLoop; loop++) {
    const TValue* tm;
    if (ttistable(&tv)) {
      Table* h = hvalue(&tv);
      const TValue* oldval = TableGet(h, key);
      if (!ttisnil(oldval) || (tm = FastTM(L, h->metatable, TM_NEWINDEX)) == nullptr) {
        *TableSet(L, h, key) = *val;
        h->flags = 0;
        return;
      }
    } else if ((tm = GetTMByObj(L, &tv, TM_NEWINDEX)) == nullptr) {
      TypeError(L, t, "index");
    }
    if (ttisfunction(tm)) {
      const TValue f = *tm;
      CallTM(L, &f, &tv, key, val);
      return;
    }
    tv = *tm;
  }
  RunError(L, "loop in settable");
}

bool RawEqualObj(const TValue* a, const TValue* b) {
  if (a->tt != b->tt) return false;
  switch (a->tt) {
    case LUA_TNIL: return true;
    case LUA_TNUMBER: return nvalue(a) == nvalue(b);
    case LUA_TBOOLEAN: return a->value.b == b->value.b;
    case LUA_TLIGHTUSERDATA: return a->value.p == b->value.p;
    default: return a->value.gc == b->value.gc;
  }
}

bool EqualObj(lua_State* L, const TValue* a, const TValue* b) {
  if (a->tt != b->tt) return false;
  const TValue* tm;
  switch (a->tt) {
    case LUA_TNIL: return true;
    case LUA_TNUMBER: return nvalue(a) == nvalue(b);
    case LUA_TBOOLEAN: return a->value.b == b->value.b;
    case LUA_TLIGHTUSERDATA: return a->value.p == b->value.p;
    case LUA_TUSERDATA:
      if (uvalue(a) == uvalue(b)) return true;
      tm = GetCompTM(L, uvalue(a)->metatable, uvalue(b)->metatable, TM_EQ);
      break;
    case LUA_TTABLE:
      if (hvalue(a) == hvalue(b)) return true;
      tm = GetCompTM(L, hvalue(a)->metatable, hvalue(b)->metatable, TM_EQ);
      break;
    default: return a->value.gc == b->value.gc;
  }
  if (tm == nullptr) return false;
  const TValue f = *tm;
  TValue res;
  CallTMRes(L, &f, a, b, &res);
  return !l_isfalse(&res);
}

bool LessThan(lua_State* L, const TValue* l, const TValue* r) {
  if (l->tt == r->tt) {
    if (ttisnumber(l)) return nvalue(l) < nvalue(r);
    if (ttisstring(l)) return StrCompare(tsvalue(l), tsvalue(r)) < 0;
    if (ttiswstring(l)) return WStrCompare(tsvalue(l), tsvalue(r)) < 0;
    const int res = CallOrderTM(L, l, r, TM_LT);
    if (res != -1) return res;
  }
  OrderError(L, l, r);
}

void Concat(lua_State* L, int total, int last) {
  do {
    TValue* top = L->base + last + 1;
    const bool wide = WideRun(top - total, top - 1);
    bool (*ok)(const TValue*) = wide ? WideOperand : NarrowOperand;
    int n = 2;
    if (!ok(top - 2) || !ok(top - 1)) {
      if (!CallBinTM(L, top - 2, top - 1, top - 2, TM_CONCAT)) {
        const TValue* bad = ok(top - 2) ? top - 1 : top - 2;
        TypeError(L, bad, "concatenate");
      }
    } else {
      const size_t unit = wide ? sizeof(lua_WChar) : 1;
      const size_t maxlen = 4294967293u;
      size_t tl = 0;
      for (n = 0; n < total && ok(top - n - 1); n++) {
        TValue* o = top - n - 1;
        if (wide) ToWStringInPlace(L, o); else ToStringInPlace(L, o);
        const size_t l = tsvalue(o)->len;
        if (l > maxlen - tl) RunError(L, "string size overflow");
        tl += l;
      }
      char* buffer = Scratch(L, tl * unit + unit);
      size_t pos = 0;
      for (int i = n; i > 0; i--) {
        const TString* ts = tsvalue(top - i);
        std::memcpy(buffer + pos, ts + 1, ts->len * unit);
        pos += ts->len * unit;
      }
      TString* res = wide ? NewWString(L, reinterpret_cast<lua_WChar*>(buffer), tl) : NewString(L, buffer, tl);
      setsvalue(top - n, res);
    }
    total -= n - 1;
    last -= n - 1;
  } while (total > 1);
}

// The instruction loop. It runs script frames until the frame marked CI_FRESH returns, or until a
// called C function yields.
// Tail merging would fold every instruction's dispatch back into one shared jump.
#if defined(__GNUC__) && !defined(__clang__)
#define NO_TAIL_MERGING __attribute__((optimize("no-crossjumping")))
#else
#define NO_TAIL_MERGING
#endif
NO_TAIL_MERGING void Execute(lua_State* L) {
reentry:
  CallInfo* ci = L->ci;
  LClosure* cl = &clvalue(ci->func)->l;
  TValue* base = ci->base;
  TValue* k = cl->p->k;
  const Instruction* pc = ci->savedpc;
#define RA() (base + GETARG_A(i))
#define RB() (base + GETARG_B(i))
#define RKB() (ISK(GETARG_B(i)) ? k + (GETARG_B(i) - MAXSTACK) : base + GETARG_B(i))
#define RKC() (ISK(GETARG_C(i)) ? k + (GETARG_C(i) - MAXSTACK) : base + GETARG_C(i))
#define PROTECT(x)      \
  {                     \
    ci->savedpc = pc;   \
    x;                  \
    base = L->base;     \
    ci = L->ci;         \
  }
  // Each instruction jumps straight to the next one's code (one indirect jump per instruction,
  // which the branch predictor learns per opcode).
  static const void* const kDispatch[NUM_OPCODES] = {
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
    goto* kDispatch[GET_OPCODE(i)];         \
  }
  Instruction i;
  TValue* ra;
  DISPATCH();
  {
    {
      op_MOVE: *ra = *RB(); DISPATCH();
      op_LOADK: *ra = k[GETARG_Bx(i)]; DISPATCH();
      op_LOADBOOL:
        setbvalue(ra, GETARG_B(i));
        if (GETARG_C(i)) pc++;
        DISPATCH();
      op_LOADNIL: {
        TValue* rb = RB();
        do {
          setnilvalue(rb--);
        } while (rb >= ra);
        DISPATCH();
      }
      op_GETUPVAL: *ra = *cl->upvals[GETARG_B(i)]->v; DISPATCH();
      op_GETGLOBAL: {
        const TValue* rb = k + GETARG_Bx(i);
        const TValue* res = TableGetStr(cl->env, tsvalue(rb));
        if (!ttisnil(res)) {
          *ra = *res;
        } else {
          TValue g;
          sethvalue(&g, cl->env);
          PROTECT(GetTable(L, &g, rb, ra));
        }
        DISPATCH();
      }
      op_GETTABLE: {
        TValue* rb = RB();
        const TValue* rc = RKC();
        if (ttistable(rb)) {
          const TValue* res = TableGet(hvalue(rb), rc);
          if (!ttisnil(res) || hvalue(rb)->metatable == nullptr) {
            *ra = *res;
            DISPATCH();
          }
        }
        PROTECT(GetTable(L, rb, rc, ra));
        DISPATCH();
      }
      op_SETGLOBAL: {
        TValue g;
        sethvalue(&g, cl->env);
        PROTECT(SetTable(L, &g, k + GETARG_Bx(i), ra));
        DISPATCH();
      }
      op_SETUPVAL: *cl->upvals[GETARG_B(i)]->v = *ra; DISPATCH();
      op_SETTABLE: {
        const TValue* rb = RKB();
        const TValue* rc = RKC();
        if (ttistable(ra) && hvalue(ra)->metatable == nullptr) {
          Table* h = hvalue(ra);
          ci->savedpc = pc;
          *TableSet(L, h, rb) = *rc;
          h->flags = 0;
          DISPATCH();
        }
        PROTECT(SetTable(L, ra, rb, rc));
        DISPATCH();
      }
      op_NEWTABLE: {
        Table* t;
        PROTECT(t = NewTable(L, FbToInt(GETARG_B(i)), FbToInt(GETARG_C(i))));
        sethvalue(base + GETARG_A(i), t);
        PROTECT(CheckGC(L));
        DISPATCH();
      }
      op_SELF: {
        TValue* rb = RB();
        const TValue* rc = RKC();
        ra[1] = *rb;
        if (ttistable(rb)) {
          const TValue* res = TableGet(hvalue(rb), rc);
          if (!ttisnil(res) || hvalue(rb)->metatable == nullptr) {
            *ra = *res;
            DISPATCH();
          }
        }
        PROTECT(GetTable(L, rb, rc, ra));
        DISPATCH();
      }
#define ARITH(op, tm)                                                        \
  {                                                                          \
    const TValue* rb = RKB();                                                \
    const TValue* rc = RKC();                                                \
    if (ttisnumber(rb) && ttisnumber(rc)) {                                  \
      setnvalue(ra, nvalue(rb) op nvalue(rc));                               \
    } else {                                                                 \
      PROTECT(Arith(L, ra, rb, rc, tm));                                     \
    }                                                                        \
    DISPATCH();                                                              \
  }
      op_ADD: ARITH(+, TM_ADD)
      op_SUB: ARITH(-, TM_SUB)
      op_MUL: ARITH(*, TM_MUL)
      op_DIV: ARITH(/, TM_DIV)
#undef ARITH
#define BITOP(expr)                                                          \
  {                                                                          \
    const TValue* rb = RKB();                                                \
    const TValue* rc = RKC();                                                \
    if (!ttisnumber(rb) || !ttisnumber(rc)) PROTECT(BitError(L, rb, rc));    \
    const uint32_t x = ToBits(nvalue(rb));                                   \
    const uint32_t y = ToBits(nvalue(rc));                                   \
    setnvalue(ra, static_cast<lua_Number>(static_cast<uint32_t>(expr)));     \
    DISPATCH();                                                              \
  }
      op_BAND: BITOP(x & y)
      op_BOR: BITOP(x | y)
      op_SHL: BITOP(x << (y & 31))
      op_SHR: BITOP(x >> (y & 31))
#undef BITOP
      op_POW: {
        const TValue* rb = RKB();
        const TValue* rc = RKC();
        if (ttisnumber(rb) && ttisnumber(rc)) {
          setnvalue(ra, static_cast<lua_Number>(ToBits(nvalue(rb)) ^ ToBits(nvalue(rc))));
        } else {
          PROTECT(Arith(L, ra, rb, rc, TM_POW));
        }
        DISPATCH();
      }
      op_UNM: {
        const TValue* rb = RB();
        TValue temp;
        const TValue* n = ToNumber(rb, &temp);
        if (n) {
          setnvalue(ra, -nvalue(n));
        } else {
          TValue nil;
          setnilvalue(&nil);
          PROTECT(if (!CallBinTM(L, rb, &nil, ra, TM_UNM)) TypeError(L, rb, "perform arithmetic on"));
        }
        DISPATCH();
      }
      op_NOT: setbvalue(ra, l_isfalse(RB())); DISPATCH();
      op_CONCAT: {
        const int b = GETARG_B(i);
        const int c = GETARG_C(i);
        PROTECT(Concat(L, c - b + 1, c));
        base[GETARG_A(i)] = base[b];
        PROTECT(CheckGC(L));
        DISPATCH();
      }
      op_JMP: pc += GETARG_sBx(i); DISPATCH();
      op_EQ: {
        const TValue* rb = RKB();
        const TValue* rc = RKC();
        bool res;
        if (rb->tt == rc->tt && rb->tt == LUA_TNUMBER) {
          res = nvalue(rb) == nvalue(rc);
        } else {
          PROTECT(res = EqualObj(L, rb, rc));
        }
        if (res != (GETARG_A(i) != 0)) pc++;
        DISPATCH();
      }
      op_LT: {
        const TValue* rb = RKB();
        const TValue* rc = RKC();
        bool res;
        if (ttisnumber(rb) && ttisnumber(rc)) {
          res = nvalue(rb) < nvalue(rc);
        } else {
          PROTECT(res = LessThan(L, rb, rc));
        }
        if (res != (GETARG_A(i) != 0)) pc++;
        DISPATCH();
      }
      op_LE: {
        const TValue* rb = RKB();
        const TValue* rc = RKC();
        bool res;
        if (ttisnumber(rb) && ttisnumber(rc)) {
          res = nvalue(rb) <= nvalue(rc);
        } else {
          PROTECT(res = LessEqual(L, rb, rc));
        }
        if (res != (GETARG_A(i) != 0)) pc++;
        DISPATCH();
      }
      op_TEST: {
        const TValue* rb = RB();
        if (l_isfalse(rb) != (GETARG_C(i) != 0)) {
          *ra = *rb;
        } else {
          pc++;
        }
        DISPATCH();
      }
      op_CALL:
      op_TAILCALL: {
        const int b = GETARG_B(i);
        if (b != 0) L->top = ra + b;
        ci->savedpc = pc;
        if (GET_OPCODE(i) == OP_TAILCALL && ttisfunction(ra) && !clvalue(ra)->c.isC) {
          // Reuse this frame for the called script function.
          if (L->openupval) CloseUpvals(L, base);
          TValue* dst = ci->func;
          const int n = static_cast<int>(L->top - ra);
          for (int j = 0; j < n; j++) dst[j] = ra[j];
          L->top = dst + n;
          const uint8_t fresh = ci->flags & CI_FRESH;
          const int wanted = ci->nresults;
          L->ci--;
          PreCall(L, dst, wanted);
          L->ci->flags |= fresh | CI_TAIL;
          goto reentry;
        }
        const int nresults = (GET_OPCODE(i) == OP_TAILCALL) ? LUA_MULTRET : GETARG_C(i) - 1;
        if (ttisfunction(ra) && !clvalue(ra)->c.isC) {
          // The common case of PreCall, inline: a script function with room on the stack.
          Proto* p = clvalue(ra)->l.p;
          if (!p->is_vararg && L->stack_last - ra > p->maxstacksize + 1 && L->ci + 1 != L->end_ci) {
            TValue* nbase = ra + 1;
            const int nargs = static_cast<int>(L->top - nbase);
            CallInfo* nci = ++L->ci;
            nci->func = ra;
            nci->base = nbase;
            nci->top = nbase + p->maxstacksize;
            nci->savedpc = p->code;
            nci->nresults = nresults;
            nci->flags = CI_LUA;
            L->base = nbase;
            for (TValue* s = nbase + (nargs < p->numparams ? nargs : p->numparams); s < nci->top; s++) setnilvalue(s);
            L->top = nci->top;
            goto reentry;
          }
        }
        if (PreCall(L, ra, nresults)) goto reentry;
        if (Yielded(L)) return;
        ci = L->ci;
        base = L->base;
        if (nresults >= 0) L->top = ci->top;
        DISPATCH();
      }
      op_RETURN: {
        const int b = GETARG_B(i);
        if (b != 0) L->top = ra + b - 1;
        if (L->openupval && L->openupval->v >= base) CloseUpvals(L, base);
        ci->savedpc = pc;
        const bool fresh = (ci->flags & CI_FRESH) != 0;
        const int wanted = ci->nresults;
        PostCall(L, ra);
        if (fresh) return;
        if (wanted >= 0) L->top = L->ci->top;
        goto reentry;
      }
      op_FORLOOP: {
        if (!ttisnumber(ra)) PROTECT(RunError(L, "`for' initial value must be a number"));
        if (!ttisnumber(ra + 1)) PROTECT(RunError(L, "`for' limit must be a number"));
        if (!ttisnumber(ra + 2)) PROTECT(RunError(L, "`for' step must be a number"));
        const lua_Number step = nvalue(ra + 2);
        const lua_Number idx = nvalue(ra) + step;
        const lua_Number limit = nvalue(ra + 1);
        if (step > 0 ? idx <= limit : idx >= limit) pc += GETARG_sBx(i);
        setnvalue(ra, idx);
        DISPATCH();
      }
      op_TFORLOOP: {
        const int c = GETARG_C(i) + 1;  // the number of loop variables
        TValue* cb = ra + 2 + c;
        cb[0] = ra[0];
        cb[1] = ra[1];
        cb[2] = ra[2];
        L->top = cb + 3;
        PROTECT(Call(L, cb, c));
        L->top = ci->top;
        ra = RA();
        cb = ra + 2 + c;
        for (int j = 0; j < c; j++) ra[2 + j] = cb[j];
        if (ttisnil(ra + 2)) pc++;
        DISPATCH();
      }
      op_TFORPREP: {
        if (ttistable(ra)) {
          ra[1] = *ra;
          *ra = *TableGetStr(hvalue(&L->gt), NewString(L, "next", 4));
        }
        pc += GETARG_sBx(i);
        DISPATCH();
      }
      op_SETLIST:
      op_SETLISTO: {
        int bc = GETARG_Bx(i);
        int n;
        if (GET_OPCODE(i) == OP_SETLISTO) {
          n = static_cast<int>(L->top - ra) - 1;
          L->top = ci->top;
        } else {
          n = (bc & (FIELDS_PER_FLUSH - 1)) + 1;
        }
        bc &= ~(FIELDS_PER_FLUSH - 1);
        Table* h = hvalue(ra);
        ci->savedpc = pc;
        for (; n > 0; n--) *TableSetNum(L, h, bc + n) = ra[n];
        DISPATCH();
      }
      op_CLOSE: CloseUpvals(L, ra); DISPATCH();
      op_CLOSURE: {
        Proto* p = cl->p->p[GETARG_Bx(i)];
        const int nup = p->nups;
        LClosure* ncl;
        PROTECT(ncl = NewLClosure(L, nup, cl->env));
        ncl->p = p;
        for (int j = 0; j < nup; j++, pc++) {
          if (GET_OPCODE(*pc) == OP_GETUPVAL) {
            ncl->upvals[j] = cl->upvals[GETARG_B(*pc)];
          } else {
            PROTECT(ncl->upvals[j] = FindUpval(L, base + GETARG_B(*pc)));
          }
        }
        setclvalue(base + GETARG_A(i), ncl);
        PROTECT(CheckGC(L));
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
