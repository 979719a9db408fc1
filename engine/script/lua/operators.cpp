// The language's operators on values of any kind: arithmetic and order with string coercion,
// equality, concatenation and indexing. The instruction loop handles the plain number cases
// itself and comes here for everything else, including the operands' metamethods.
#include <cstring>
#include <initializer_list>

#include "engine/script/lua/state.h"

namespace lua {

namespace {

// Handler chains (__index naming a table whose __index names another, ...) longer than this
// are taken for loops.
constexpr int kMaxHandlerChain = 100;

bool OnStack(lua_State* L, const Slot* p) { return p >= L->stack && p < L->stack + L->stack_size; }

// Calls the first value with the others as arguments. With out set, the call's first result
// is stored there; out may lie on the stack, which the call can move.
void CallHandler(lua_State* L, std::initializer_list<Slot> callee_and_args, Slot* out) {
  const ptrdiff_t out_offset = (out != nullptr && OnStack(L, out)) ? StackOffset(L, out) : -1;
  Slot* callee = L->top;
  for (const Slot& v : callee_and_args) *L->top++ = v;
  Call(L, callee, out != nullptr ? 1 : 0);
  if (out == nullptr) return;
  const Slot result = *--L->top;
  *(out_offset >= 0 ? StackAt(L, out_offset) : out) = result;
}

bool CallForTruth(lua_State* L, const Slot& handler, const Slot& a, const Slot& b) {
  Slot result;
  CallHandler(L, {handler, a, b}, &result);
  return !IsFalse(&result);
}

// The handler of an arithmetic or concatenation event: the left operand's, else the right one's;
// null unless it is a function (a callable table is not called here, unlike for comparisons).
const Slot* EitherHandler(lua_State* L, const Slot* a, const Slot* b, MetaEvent event) {
  const Slot* h = HandlerOf(L, a, event);
  if (h == nullptr) h = HandlerOf(L, b, event);
  return h != nullptr && IsFunction(h) ? h : nullptr;
}

// The handler of a comparison: both operands must carry the same one.
const Slot* SharedHandler(lua_State* L, const Slot* a, const Slot* b, MetaEvent event) {
  const Slot* ha = HandlerOf(L, a, event);
  if (ha == nullptr) return nullptr;
  const Slot* hb = HandlerOf(L, b, event);
  return (hb != nullptr && RawEqual(ha, hb)) ? ha : nullptr;
}

// __eq looks only at the two metatables' own fields (absent events are cached per table).
const Slot* EqualityHandler(lua_State* L, Table* ma, Table* mb) {
  const Slot* ha = CachedHandler(L, ma, EV_EQ);
  if (ha == nullptr || ma == mb) return ha;
  const Slot* hb = CachedHandler(L, mb, EV_EQ);
  return (hb != nullptr && RawEqual(ha, hb)) ? ha : nullptr;
}

// Converts a numeric `for' limit or step in place (strings as tonumber reads them).
void ForControl(lua_State* L, Slot* v, const char* what) {
  if (IsNumber(v)) return;
  Slot n;
  const Slot* r = ToNumber(v, &n);
  if (r == nullptr) RaiseError(L, "`for' %s must be a number", what);
  PutNumber(v, AsNumber(r));
}

[[noreturn]] void ArithError(lua_State* L, const Slot* a, const Slot* b) {
  Slot n;
  TypeError(L, ToNumber(a, &n) == nullptr ? a : b, "perform arithmetic on");
}

// `^' on two numbers calls the global function __pow (the math library installs one).
void Power(lua_State* L, Slot* out, lua_Number x, lua_Number y) {
  const Slot* pow = TableGetStr(AsTable(&L->globals), L->global->event_names[EV_POW]);
  if (!IsFunction(pow)) RaiseError(L, "`__pow' (`^' operator) is not a function");
  Slot sx, sy;
  PutNumber(&sx, x);
  PutNumber(&sy, y);
  CallHandler(L, {*pow, sx, sy}, out);
}

[[noreturn]] void OrderError(lua_State* L, const Slot* a, const Slot* b) {
  const char* ta = TypeName(a->kind);
  const char* tb = TypeName(b->kind);
  if (std::strcmp(ta, tb) == 0) RaiseError(L, "attempt to compare two %s values", ta);
  RaiseError(L, "attempt to compare %s with %s", ta, tb);
}

// Byte strings order by the locale's collation; an embedded zero ends a piece that strcoll
// sees, and the comparison goes on past it.
int CompareText(const StringObj* a, const StringObj* b) {
  const char* pa = Chars(a);
  const char* pb = Chars(b);
  const char* const ea = pa + a->length;
  const char* const eb = pb + b->length;
  for (;;) {
    const int order = std::strcoll(pa, pb);
    if (order != 0) return order;
    pa += std::strlen(pa) + 1;
    pb += std::strlen(pb) + 1;
    if (pa > ea || pb > eb) return (pa > ea) == (pb > eb) ? 0 : (pa > ea ? -1 : 1);
  }
}

// Wide strings order unit by unit.
int CompareWide(const StringObj* a, const StringObj* b) {
  const lua_WChar* pa = WChars(a);
  const lua_WChar* pb = WChars(b);
  const size_t common = a->length < b->length ? a->length : b->length;
  for (size_t i = 0; i < common; i++) {
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  }
  return (a->length > b->length) - (a->length < b->length);
}

// The order of two values of one kind that compare without metamethods, or false.
bool DirectOrder(const Slot* a, const Slot* b, int* order) {
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case LUA_TNUMBER: *order = AsNumber(a) < AsNumber(b) ? -1 : (AsNumber(a) == AsNumber(b) ? 0 : 1); return true;
    case LUA_TSTRING: *order = CompareText(AsString(a), AsString(b)); return true;
    case LUA_TWSTRING: *order = CompareWide(AsString(a), AsString(b)); return true;
    default: return false;
  }
}

bool Joinable(const Slot* o, bool wide) { return IsNumber(o) || (wide ? IsWString(o) : IsString(o)); }

// A run of operands concatenates into a wide string when its right-most string is wide.
bool WideRun(const Slot* first, const Slot* last) {
  for (const Slot* o = last; o >= first; o--) {
    if (IsString(o) || IsWString(o)) return IsWString(o);
  }
  return false;
}

// The shared scratch buffer with room for n bytes, its content kept. It grows by at least half
// its size, so that a text written piece by piece is copied only a few times.
char* ScratchBuffer(lua_State* L, size_t n) {
  SharedState* g = L->global;
  if (n > g->scratch_size) {
    const size_t size = n > g->scratch_size + g->scratch_size / 2 ? n : g->scratch_size + g->scratch_size / 2;
    g->scratch = static_cast<char*>(Realloc(L, g->scratch, g->scratch_size, size));
    g->scratch_size = size;
  }
  return g->scratch;
}

// Joins the longest run of joinable operands that ends at end[-1] (at most count of them) into
// one string stored at its first operand; returns the run's length. A number is written into the
// text as it stands: a string made of it would only be garbage.
int JoinRun(lua_State* L, Slot* end, int count, bool wide) {
  int n = 0;
  while (n < count && Joinable(end - n - 1, wide)) n++;
  const size_t unit = wide ? sizeof(lua_WChar) : 1;
  size_t total = 0;  // characters written
  for (const Slot* o = end - n; o < end; o++) {
    char digits[32];
    size_t len;
    if (IsNumber(o)) {
      len = static_cast<size_t>(FormatNumber(AsNumber(o), digits));
    } else {
      len = AsString(o)->length;
    }
    if (len > 4294967293u - total) RaiseError(L, "string size overflow");
    char* at = ScratchBuffer(L, (total + len + 1) * unit) + total * unit;
    if (!IsNumber(o)) {
      std::memcpy(at, AsString(o) + 1, len * unit);
    } else if (wide) {
      for (size_t i = 0; i < len; i++) reinterpret_cast<lua_WChar*>(at)[i] = static_cast<unsigned char>(digits[i]);
    } else {
      std::memcpy(at, digits, len);
    }
    total += len;
  }
  const char* text = L->global->scratch;
  PutString(end - n, wide ? NewWString(L, reinterpret_cast<const lua_WChar*>(text), total) : NewString(L, text, total));
  return n;
}

}  // namespace

void ForControls(lua_State* L, Slot* ra) {
  // The counter is the loop's variable, which the body may assign: it is checked at every step
  // and never converted.
  if (!IsNumber(ra)) RaiseError(L, "`for' initial value must be a number");
  ForControl(L, ra + 1, "limit");
  ForControl(L, ra + 2, "step");
}

void Arith(lua_State* L, Slot* out, const Slot* a, const Slot* b, MetaEvent op) {
  Slot na, nb;
  const Slot* x = ToNumber(a, &na);
  const Slot* y = x != nullptr ? ToNumber(b, &nb) : nullptr;
  if (y == nullptr) {
    const Slot* h = EitherHandler(L, a, b, op);
    if (h == nullptr) ArithError(L, a, b);
    CallHandler(L, {*h, *a, *b}, out);
    return;
  }
  const lua_Number p = AsNumber(x), q = AsNumber(y);
  switch (op) {
    case EV_ADD: PutNumber(out, p + q); break;
    case EV_SUB: PutNumber(out, p - q); break;
    case EV_MUL: PutNumber(out, p * q); break;
    case EV_DIV: PutNumber(out, p / q); break;
    case EV_POW: Power(L, out, p, q); break;
    default: break;
  }
}

void Negate(lua_State* L, Slot* out, const Slot* a) {
  Slot n;
  const Slot* x = ToNumber(a, &n);
  if (x != nullptr) {
    PutNumber(out, -AsNumber(x));
    return;
  }
  // Unary minus is a binary event whose second operand is nil.
  Slot nil;
  PutNil(&nil);
  const Slot* h = EitherHandler(L, a, &nil, EV_UNM);
  if (h == nullptr) TypeError(L, a, "perform arithmetic on");
  CallHandler(L, {*h, *a, nil}, out);
}

[[noreturn]] void BitError(lua_State* L, const Slot* a, const Slot* b) {
  TypeError(L, IsNumber(a) ? b : a, "perform arithmetic on");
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
  if (RawEqual(a, b)) return true;
  if (a->kind != b->kind) return false;
  const Slot* h = nullptr;
  if (IsTable(a)) h = EqualityHandler(L, AsTable(a)->meta, AsTable(b)->meta);
  if (IsUserdata(a)) h = EqualityHandler(L, AsUserdata(a)->meta, AsUserdata(b)->meta);
  return h != nullptr && CallForTruth(L, *h, *a, *b);
}

bool LessThan(lua_State* L, const Slot* a, const Slot* b) {
  int order;
  if (DirectOrder(a, b, &order)) return order < 0;
  const Slot* lt = a->kind == b->kind ? SharedHandler(L, a, b, EV_LT) : nullptr;
  if (lt == nullptr) OrderError(L, a, b);
  return CallForTruth(L, *lt, *a, *b);
}

bool LessEqual(lua_State* L, const Slot* a, const Slot* b) {
  int order;
  if (DirectOrder(a, b, &order)) return order <= 0;
  if (a->kind == b->kind) {
    // Without __le, a <= b is taken as not (b < a).
    if (const Slot* le = SharedHandler(L, a, b, EV_LE)) return CallForTruth(L, *le, *a, *b);
    if (const Slot* lt = SharedHandler(L, b, a, EV_LT)) return !CallForTruth(L, *lt, *b, *a);
  }
  OrderError(L, a, b);
}

void Concat(lua_State* L, int total, int last) {
  // Right to left: each step folds the trailing run of strings and numbers into one string, or
  // hands the last two operands to __concat.
  while (total > 1) {
    Slot* end = L->base + last + 1;
    const bool wide = WideRun(end - total, end - 1);
    int folded = 2;
    if (Joinable(end - 2, wide) && Joinable(end - 1, wide)) {
      folded = JoinRun(L, end, total, wide);
    } else {
      const Slot* h = EitherHandler(L, end - 2, end - 1, EV_CONCAT);
      if (h == nullptr) TypeError(L, Joinable(end - 2, wide) ? end - 1 : end - 2, "concatenate");
      CallHandler(L, {*h, end[-2], end[-1]}, end - 2);
    }
    total -= folded - 1;
    last -= folded - 1;
  }
}

// t[key] as the language reads it: a table's own non-nil field wins; otherwise its __index
// handler (for other kinds, their metatable's) is called when it is a function, or indexed in
// its turn when it is anything else.
void GetIndexed(lua_State* L, const Slot* t, const Slot* key, Slot* val) {
  Slot current = *t;
  const Slot k = *key;
  for (int hops = 0; hops < kMaxHandlerChain; hops++) {
    const Slot* handler;
    if (IsTable(&current)) {
      Table* h = AsTable(&current);
      const Slot* own = TableGet(h, &k);
      handler = IsNil(own) ? CachedHandler(L, h->meta, EV_INDEX) : nullptr;
      if (handler == nullptr) {
        *val = *own;
        return;
      }
    } else {
      handler = HandlerOf(L, &current, EV_INDEX);
      if (handler == nullptr) TypeError(L, hops == 0 ? t : &current, "index");
    }
    if (IsFunction(handler)) {
      CallHandler(L, {*handler, current, k}, val);
      return;
    }
    current = *handler;
  }
  RaiseError(L, "loop in gettable");
}

// t[key] = val as the language writes it: an existing non-nil field is overwritten in place;
// a new field goes through __newindex when the table (or the value's kind) has one.
void SetIndexed(lua_State* L, const Slot* t, const Slot* key, const Slot* val) {
  Slot current = *t;
  for (int hops = 0; hops < kMaxHandlerChain; hops++) {
    const Slot* handler;
    if (IsTable(&current)) {
      Table* h = AsTable(&current);
      Slot* own = FindSlot(h, key);
      handler = (own == nullptr || IsNil(own)) ? CachedHandler(L, h->meta, EV_NEWINDEX) : nullptr;
      if (handler == nullptr) {
        // The table may be a metatable whose handlers change with this store.
        h->absent_events = 0;
        L->global->table_stores++;
        *(own ? own : TableSet(L, h, key)) = *val;
        return;
      }
    } else {
      handler = HandlerOf(L, &current, EV_NEWINDEX);
      if (handler == nullptr) TypeError(L, hops == 0 ? t : &current, "index");
    }
    if (IsFunction(handler)) {
      CallHandler(L, {*handler, current, *key, *val}, nullptr);
      return;
    }
    current = *handler;
  }
  RaiseError(L, "loop in settable");
}

}  // namespace lua
