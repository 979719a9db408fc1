#include "engine/script/lua/codegen.h"

#include <algorithm>
#include <cstring>

#include "engine/script/lua/lexer.h"

namespace lua {

namespace {

// Instructions a `while' condition may take.
constexpr int kMaxWhileCondition = 100;

bool IsLiteral(const Expr* e) {
  switch (e->kind) {
    case ExprKind::Nil:
    case ExprKind::True:
    case ExprKind::False:
    case ExprKind::Number:
    case ExprKind::String:
    case ExprKind::WString: return true;
    default: return false;
  }
}

bool LiteralIsTrue(const Expr* e) { return e->kind != ExprKind::Nil && e->kind != ExprKind::False; }

bool IsLocal(const Expr* e) {
  return e->kind == ExprKind::Name && static_cast<const NameExpr*>(e)->scope == NameScope::Local;
}

// The left operand of a link of a left-leaning chain (an index, a call, or a binary operator
// other than `..', whose runs lean right), which the link reads first; null for other nodes.
// Such chains can be tens of thousands of links long, so they are walked in loops.
Expr* ChainLeft(Expr* e) {
  switch (e->kind) {
    case ExprKind::Index: return static_cast<IndexExpr*>(e)->object;
    case ExprKind::Call: return static_cast<CallExpr*>(e)->callee;
    case ExprKind::Binary: {
      auto* b = static_cast<BinaryExpr*>(e);
      return b->op == BinaryOp::Concat ? nullptr : b->left;
    }
    default: return nullptr;
  }
}

// A call whose results are not cut to one value by the context.
bool IsOpenCall(const Expr* e) { return e->kind == ExprKind::Call; }

bool EndsFlow(const Block& block) {
  if (block.stats.count == 0) return false;
  const StatKind k = block.stats[block.stats.count - 1]->kind;
  return k == StatKind::Return || k == StatKind::Break || k == StatKind::Continue;
}

OpCode ArithOpcode(BinaryOp op) {
  switch (op) {
    case BinaryOp::Add: return OP_ADD;
    case BinaryOp::Sub: return OP_SUB;
    case BinaryOp::Mul: return OP_MUL;
    case BinaryOp::Div: return OP_DIV;
    case BinaryOp::BitAnd: return OP_BAND;
    case BinaryOp::BitOr: return OP_BOR;
    case BinaryOp::ShiftLeft: return OP_SHL;
    case BinaryOp::ShiftRight: return OP_SHR;
    default: return OP_POW;
  }
}

template <class T>
T* CopyOut(lua_State* L, const std::vector<T>& from, int* size) {
  T* to = AllocArray<T>(L, static_cast<int>(from.size()));
  if (!from.empty()) std::memcpy(static_cast<void*>(to), from.data(), from.size() * sizeof(T));
  *size = static_cast<int>(from.size());
  return to;
}

StringObj* MakeString(lua_State* L, std::string_view s) { return NewString(L, s.data(), s.size()); }

}  // namespace

FunctionCompiler::FunctionCompiler(lua_State* L, const Lexer& lexer, StringObj* source, FunctionNode* node)
    : L_(L), lexer_(lexer), source_(source), node_(node) {
  near_ = Where{node->line, TK_EOS, {}};
  numbers_.Reserve(node->numberCount);
  strings_.Reserve(node->stringCount);
}

FuncProto* FunctionCompiler::Compile() {
  for (LocalVar* p : node_->params) Activate(p, Reserve(1));
  if (node_->arg) Activate(node_->arg, Reserve(1));
  for (Stat* s : node_->body.stats) CompileStat(s);
  EmitABC(OP_RETURN, 0, 1, 0, node_->endLine);
  DeactivateTo(0);
  return Finish();
}

FuncProto* FunctionCompiler::Finish() {
  FuncProto* f = NewFuncProto(L_);
  f->source = source_;
  f->line_defined = node_->line;
  f->num_upvalues = static_cast<uint8_t>(node_->upvalues.size());
  f->num_params = static_cast<uint8_t>(node_->params.count);
  f->has_varargs = node_->arg ? 1 : 0;
  f->frame_size = static_cast<uint8_t>(maxStack_);
  f->code = CopyOut(L_, code_, &f->code_size);
  f->lines = CopyOut(L_, lines_, &f->num_lines);
  f->constants = CopyOut(L_, constants_, &f->num_constants);
  f->children = CopyOut(L_, children_, &f->num_children);
  std::vector<LocalInfo> locals;
  locals.reserve(debugLocals_.size());
  for (const DebugLocal& d : debugLocals_) locals.push_back(LocalInfo{MakeString(L_, d.var->name), d.startpc, d.endpc});
  f->locals = CopyOut(L_, locals, &f->num_locals);
  std::vector<StringObj*> names;
  for (const Upvalue& u : node_->upvalues) names.push_back(MakeString(L_, u.name));
  f->upvalue_names = CopyOut(L_, names, &f->num_upvalue_names);
  return f;
}

// ---- Emission ----

int FunctionCompiler::Emit(Instr i, int line) {
  code_.push_back(i);
  lines_.push_back(line);
  return pc() - 1;
}

void FunctionCompiler::PatchTo(int at, int target) {
  const int offset = target - (at + 1);
  if (offset > kMaxArgSBx || offset < -kMaxArgSBx) Error(near_, "control structure too long");
  SetArgSBx(code_[static_cast<size_t>(at)], offset);
}

void FunctionCompiler::PatchJumps(const Jumps& jumps, int target) {
  for (int at : jumps) PatchTo(at, target);
}

void FunctionCompiler::Error(const Where& where, const std::string& message) const {
  lexer_.SyntaxErrorAt(where.line, message, where.token, where.text);
}

// ---- Registers and locals ----

int FunctionCompiler::Reserve(int n) {
  const int first = top_;
  SetTop(top_ + n);
  return first;
}

void FunctionCompiler::SetTop(int top) {
  top_ = top;
  if (top_ > maxStack_) {
    if (top_ >= kMaxRegisters) Error(near_, "function or expression too complex");
    maxStack_ = top_;
  }
}

void FunctionCompiler::Activate(LocalVar* var, int reg) {
  var->reg = reg;
  active_.push_back(debugLocals_.size());
  debugLocals_.push_back(DebugLocal{var, pc(), 0});
}

void FunctionCompiler::DeactivateTo(size_t count) {
  while (active_.size() > count) {
    debugLocals_[active_.back()].endpc = pc();
    active_.pop_back();
  }
}

// ---- Constants ----

int FunctionCompiler::AddConstant(const Slot& v) {
  if (constants_.size() > static_cast<size_t>(kMaxArgBx)) Error(near_, "constant table overflow");
  constants_.push_back(v);
  return static_cast<int>(constants_.size() - 1);
}

int& ConstantIndex::operator[](uint64_t key) {
  if ((used_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
  const size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (slots_[i].index >= 0 && slots_[i].key != key) i = (i + 1) & mask;
  if (slots_[i].index < 0) {
    slots_[i].key = key;
    used_++;
  }
  return slots_[i].index;
}

void ConstantIndex::Reserve(int n) {
  size_t size = 16;
  while (size < static_cast<size_t>(n) * 2 + 2) size *= 2;
  if (size > slots_.size()) Rehash(size);
}

void ConstantIndex::Rehash(size_t size) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot{0, -1});
  used_ = 0;
  for (const Slot& s : old) {
    if (s.index >= 0) (*this)[s.key] = s.index;
  }
}

int FunctionCompiler::NumberConstant(double n) {
  uint64_t bits;
  std::memcpy(&bits, &n, sizeof bits);
  int& index = numbers_[bits];
  if (index < 0) {
    Slot v;
    PutNumber(&v, n);
    index = AddConstant(v);
  }
  return index;
}

int FunctionCompiler::StringValueConstant(StringObj* ts) {
  int& index = strings_[reinterpret_cast<uintptr_t>(ts)];
  if (index < 0) {
    Slot v;
    PutString(&v, ts);
    index = AddConstant(v);
  }
  return index;
}

int FunctionCompiler::StringConstant(std::string_view s) { return StringValueConstant(MakeString(L_, s)); }

int FunctionCompiler::WStringConstant(std::u16string_view s) {
  return StringValueConstant(NewWString(L_, reinterpret_cast<const lua_WChar*>(s.data()), s.size()));
}

int FunctionCompiler::NilConstant() {
  if (nil_ < 0) {
    Slot v;
    PutNil(&v);
    nil_ = AddConstant(v);
  }
  return nil_;
}

// The constant index of a literal that has one (booleans are loaded by instruction); -1 if none.
int FunctionCompiler::LiteralConstant(const Expr* e) {
  switch (e->kind) {
    case ExprKind::Nil: return NilConstant();
    case ExprKind::Number: return NumberConstant(static_cast<const NumberExpr*>(e)->value);
    case ExprKind::String: return StringConstant(static_cast<const StringExpr*>(e)->text);
    case ExprKind::WString: return WStringConstant(static_cast<const WStringExpr*>(e)->units);
    default: return -1;
  }
}

// ---- Expressions ----

// Puts the value of e in register target. Temporaries above the top are released on return, and
// target is written only once every operand has been read, so it may be a local the
// expression itself reads.
void FunctionCompiler::ToReg(Expr* e, int target) {
  const int mark = top_;
  switch (e->kind) {
    case ExprKind::Nil: EmitABC(OP_LOADNIL, target, target, 0, e->line); break;
    case ExprKind::True: EmitABC(OP_LOADBOOL, target, 1, 0, e->line); break;
    case ExprKind::False: EmitABC(OP_LOADBOOL, target, 0, 0, e->line); break;
    case ExprKind::Number:
    case ExprKind::String:
    case ExprKind::WString: EmitABx(OP_LOADK, target, LiteralConstant(e), e->line); break;
    case ExprKind::Name: NameToReg(static_cast<NameExpr*>(e), target); break;
    case ExprKind::Function: ClosureToReg(static_cast<FunctionExpr*>(e), target); break;
    case ExprKind::Index:
    case ExprKind::Call: ChainToReg(e, target); break;
    case ExprKind::Binary:
      if (ChainLeft(e)) {
        ChainToReg(e, target);
      } else {
        ConcatToReg(static_cast<BinaryExpr*>(e), target);
      }
      break;
    case ExprKind::Unary: {
      auto* u = static_cast<UnaryExpr*>(e);
      const int operand = OperandReg(u->operand, target);
      EmitABC(u->op == UnaryOp::Not ? OP_NOT : OP_UNM, target, operand, 0, e->line);
      break;
    }
    case ExprKind::And:
    case ExprKind::Or: {
      // Every operand but the last jumps out with its value when it decides the result.
      Jumps done;
      const size_t first = PushRun(static_cast<BinaryExpr*>(e));
      for (size_t i = chain_.size() - 1; i > first; i--) ValueJump(chain_[i], e->kind == ExprKind::Or, target, done);
      ToReg(chain_[first], target);
      chain_.resize(first);
      PatchJumps(done, pc());
      break;
    }
    case ExprKind::Table: TableToReg(static_cast<TableExpr*>(e), target); break;
    case ExprKind::Paren: ToReg(static_cast<ParenExpr*>(e)->inner, target); break;
  }
  top_ = mark;
}

// A chain such as a.b[c]:d() + e == f is walked from its innermost link out. Its value moves
// through one register: target when that is the top temporary, else one temporary taken when
// first needed (a chain on a local needs none for its first link).
void FunctionCompiler::ChainToReg(Expr* e, int target) {
  const int mark = top_;
  const size_t outer = chain_.size();
  Expr* base = e;
  for (Expr* left; (left = ChainLeft(base)) != nullptr; base = left) chain_.push_back(base);
  int reg = IsTopTemporary(target) ? target : -1;
  auto chainReg = [&] {
    if (reg < 0) reg = Reserve(1);
    return reg;
  };
  int value;
  if (IsLiteral(base) || IsLocal(base)) {
    value = ToRK(base);
  } else {
    value = chainReg();
    ToReg(base, value);
  }
  for (size_t i = chain_.size(); i-- > outer;) {
    const bool last = i == outer;
    value = LinkToReg(chain_[i], value, last ? target : chainReg(), chainReg);
    top_ = reg < 0 ? mark : std::max(mark, reg + 1);
  }
  chain_.resize(outer);
}

// Applies one link to the value in register (or constant) in, leaving the result in out.
template <class ChainReg>
int FunctionCompiler::LinkToReg(Expr* link, int in, int out, ChainReg chainReg) {
  switch (link->kind) {
    case ExprKind::Index: {
      auto* i = static_cast<IndexExpr*>(link);
      EmitABC(OP_GETTABLE, out, in, SecondOperand(i->key, out, in), link->line);
      return out;
    }
    case ExprKind::Call: {
      auto* call = static_cast<CallExpr*>(link);
      const int base = chainReg();
      if (call->method.empty() && in != base) EmitABC(OP_MOVE, base, in, 0, link->line);
      CallAt(call, base, in, 1);
      if (out != base) EmitABC(OP_MOVE, out, base, 0, link->line);
      return out;
    }
    default: {
      auto* b = static_cast<BinaryExpr*>(link);
      if (b->op >= BinaryOp::Eq) {
        Jumps isTrue;
        CompareWith(b, in, true, isTrue);
        EmitABC(OP_LOADBOOL, out, 0, 1, link->line);
        PatchJumps(isTrue, pc());
        EmitABC(OP_LOADBOOL, out, 1, 0, link->line);
      } else {
        EmitABC(ArithOpcode(b->op), out, in, SecondOperand(b->right, out, in), link->line);
      }
      return out;
    }
  }
}

// The operands of a run of one kind of `and' or `or' (a or b or c), pushed on chain_ from the last
// to the first; returns where the run starts there.
size_t FunctionCompiler::PushRun(BinaryExpr* e) {
  const size_t first = chain_.size();
  Expr* rest = e;
  for (; rest->kind == e->kind; rest = static_cast<BinaryExpr*>(rest)->left) {
    chain_.push_back(static_cast<BinaryExpr*>(rest)->right);
  }
  chain_.push_back(rest);
  return first;
}

bool FunctionCompiler::IsTopTemporary(int reg) const {
  return reg == top_ - 1 && reg >= static_cast<int>(active_.size());
}

int FunctionCompiler::ToAnyReg(Expr* e) {
  if (IsLocal(e)) return static_cast<NameExpr*>(e)->local->reg;
  return ToNextReg(e);
}

// The register of an operand whose value is needed before target is written. When target is the
// top temporary the operand goes there, so that a chain like a + b + c ... or a.b.c ... uses one
// register however long it is.
int FunctionCompiler::OperandReg(Expr* e, int target) {
  if (!IsTopTemporary(target) || IsLocal(e)) return ToAnyReg(e);
  ToReg(e, target);
  return target;
}

// The RK operand read after first: it may use target too when first did not.
int FunctionCompiler::SecondOperand(Expr* e, int target, int first) {
  if (first == target || IsLiteral(e)) return ToRK(e);
  return OperandReg(e, target);
}

int FunctionCompiler::ToNextReg(Expr* e) {
  const int target = Reserve(1);
  ToReg(e, target);
  return target;
}

int FunctionCompiler::ToRK(Expr* e) {
  if (IsLiteral(e)) {
    const int k = LiteralConstant(e);
    if (k >= 0 && k + kMaxRegisters <= kMaxArgC) return k + kMaxRegisters;
  }
  return ToAnyReg(e);
}

void FunctionCompiler::NameToReg(NameExpr* e, int target) {
  near_ = e->where;
  switch (e->scope) {
    case NameScope::Local:
      if (e->local->reg != target) EmitABC(OP_MOVE, target, e->local->reg, 0, e->line);
      break;
    case NameScope::Upvalue: EmitABC(OP_GETUPVAL, target, e->upvalue, 0, e->line); break;
    case NameScope::Global: EmitABx(OP_GETGLOBAL, target, StringConstant(e->name), e->line); break;
  }
}

// a .. b .. c is one CONCAT over consecutive registers.
void FunctionCompiler::ConcatToReg(BinaryExpr* e, int target) {
  // The run starts in target when that is the top temporary.
  const bool inTarget = IsTopTemporary(target);
  const int first = inTarget ? target : top_;
  Expr* rest = e;
  while (rest->kind == ExprKind::Binary && static_cast<BinaryExpr*>(rest)->op == BinaryOp::Concat) {
    Expr* operand = static_cast<BinaryExpr*>(rest)->left;
    if (rest == e && inTarget) {
      ToReg(operand, target);
    } else {
      ToNextReg(operand);
    }
    rest = static_cast<BinaryExpr*>(rest)->right;
  }
  ToNextReg(rest);
  EmitABC(OP_CONCAT, target, first, top_ - 1, e->line);
}

void FunctionCompiler::TableToReg(TableExpr* t, int target) {
  // The items may read the target (a local being assigned), so the table is built on the top.
  const int table = IsTopTemporary(target) ? target : Reserve(1);
  int records = t->items.count - t->positional;
  int positional = t->positional;
  const int newtable = EmitABC(OP_NEWTABLE, table, 0, 0, t->line);
  int stored = 0;   // positional items already stored
  int pending = 0;  // positional items waiting in registers
  for (int i = 0; i < t->items.count; i++) {
    const TableItem& item = t->items[i];
    if (item.key) {
      const int mark = top_;
      const int key = ToRK(item.key);
      const int value = ToRK(item.value);
      EmitABC(OP_SETTABLE, table, key, value, item.value->line);
      top_ = mark;
      continue;
    }
    if (i == t->items.count - 1 && IsOpenCall(item.value)) {
      CallInto(static_cast<CallExpr*>(item.value), -1);
      EmitABx(OP_SETLISTO, table, stored, t->endLine);
      positional--;
      pending = 0;
      break;
    }
    ToNextReg(item.value);
    if (++pending == kListBatch) {
      EmitABx(OP_SETLIST, table, stored + pending - 1, item.value->line);
      stored += pending;
      pending = 0;
      top_ = table + 1;
    }
  }
  if (pending > 0) EmitABx(OP_SETLIST, table, stored + pending - 1, t->endLine);
  if (positional < t->arrayHint) positional = t->arrayHint;
  if (records < t->hashHint) records = t->hashHint;
  SetArgB(code_[static_cast<size_t>(newtable)], EncodeTableSize(static_cast<unsigned>(positional)));
  SetArgC(code_[static_cast<size_t>(newtable)], EncodeTableSize(static_cast<unsigned>(records)));
  if (table != target) EmitABC(OP_MOVE, target, table, 0, t->endLine);
}

void FunctionCompiler::ClosureToReg(FunctionExpr* f, int target) {
  FunctionCompiler child(L_, lexer_, source_, f->function);
  children_.push_back(child.Compile());
  if (children_.size() > static_cast<size_t>(kMaxArgBx)) Error(near_, "too many functions");
  EmitABx(OP_CLOSURE, target, static_cast<int>(children_.size() - 1), f->line);
  for (const Upvalue& u : f->function->upvalues) {
    if (u.local) {
      EmitABC(OP_MOVE, 0, u.local->reg, 0, f->line);
    } else {
      EmitABC(OP_GETUPVAL, 0, u.outer, 0, f->line);
    }
  }
}

// Calls with the function and its arguments on the top; the results start where the function
// was and nresults of them (all, when negative) are left there. Returns that register.
int FunctionCompiler::CallInto(CallExpr* call, int nresults) {
  const int base = top_;
  CallAt(call, base, call->method.empty() ? ToNextReg(call->callee) : ToAnyReg(call->callee), nresults);
  return base;
}

// The call's function sits in base already, or for a method call its object in callee; base is
// the top temporary or the top.
void FunctionCompiler::CallAt(CallExpr* call, int base, int callee, int nresults) {
  if (!call->method.empty()) {
    SetTop(base + 2);
    StringExpr name(call->line, call->method);
    EmitABC(OP_SELF, base, callee, ToRK(&name), call->line);
    top_ = base + 2;
  }
  bool open = false;
  for (int i = 0; i < call->args.count; i++) {
    Expr* arg = call->args[i];
    if (i == call->args.count - 1 && IsOpenCall(arg)) {
      CallInto(static_cast<CallExpr*>(arg), -1);
      open = true;
    } else {
      ToNextReg(arg);
    }
  }
  const int b = open ? 0 : top_ - base;
  EmitABC(OP_CALL, base, b, nresults + 1, call->line);
  top_ = base;
  if (nresults > 0) SetTop(base + nresults);
}

// Puts the values in consecutive registers from the top, adjusted to want values (all of them,
// the last call's results included, when want is negative). True when that call's results
// run to the stack top.
bool FunctionCompiler::ListToRegs(const List<Expr*>& values, int want) {
  const int base = top_;
  for (int i = 0; i < values.count; i++) {
    Expr* e = values[i];
    const bool last = i == values.count - 1;
    if (last && IsOpenCall(e)) {
      const int n = want < 0 ? -1 : (want > i ? want - i : 0);
      CallInto(static_cast<CallExpr*>(e), n);
      if (n < 0) return true;
      break;
    }
    if (want < 0 || i < want) {
      ToNextReg(e);
    } else {
      const int mark = top_;
      ToNextReg(e);
      top_ = mark;
    }
  }
  if (want >= 0) {
    const int have = top_ - base;
    if (have < want) {
      const int first = Reserve(want - have);
      EmitABC(OP_LOADNIL, first, base + want - 1, 0, values.count ? values[values.count - 1]->line : near_.line);
    }
    top_ = base + want;
  }
  return false;
}

// Jumps when the truth of e is jumpIf, falls through otherwise.
void FunctionCompiler::CondJump(Expr* e, bool jumpIf, Jumps& jumps) {
  if (IsLiteral(e)) {
    if (LiteralIsTrue(e) == jumpIf) jumps.push_back(EmitJump(e->line));
    return;
  }
  switch (e->kind) {
    case ExprKind::Unary:
      if (static_cast<UnaryExpr*>(e)->op == UnaryOp::Not) {
        CondJump(static_cast<UnaryExpr*>(e)->operand, !jumpIf, jumps);
        return;
      }
      break;
    case ExprKind::And:
    case ExprKind::Or:
      RunJumps(static_cast<BinaryExpr*>(e), jumpIf, jumps,
               [&](Expr* operand, bool when, Jumps& to) { CondJump(operand, when, to); });
      return;
    case ExprKind::Binary: {
      auto* b = static_cast<BinaryExpr*>(e);
      if (b->op >= BinaryOp::Eq) {
        CompareJump(b, jumpIf, jumps);
        return;
      }
      break;
    }
    case ExprKind::Paren: CondJump(static_cast<ParenExpr*>(e)->inner, jumpIf, jumps); return;
    default: break;
  }
  const int mark = top_;
  const int reg = ToAnyReg(e);
  EmitABC(OP_TEST, reg, reg, jumpIf ? 1 : 0, e->line);
  jumps.push_back(EmitJump(e->line));
  top_ = mark;
}

// The jumps of a run of `and' or `or' (a or b or c): `or' jumps on true when any operand is
// true, `and' on false when any is false. When that is the jump asked for, test(operand, jumpIf,
// jumps) makes each operand's jump; otherwise all but the last operand only skip past the run,
// and the last one decides.
template <class Test>
void FunctionCompiler::RunJumps(BinaryExpr* e, bool jumpIf, Jumps& jumps, Test test) {
  const bool shortCut = e->kind == ExprKind::Or;
  const size_t first = PushRun(e);
  Jumps skip;
  for (size_t i = chain_.size() - 1; i > first; i--) {
    if (jumpIf == shortCut) {
      test(chain_[i], jumpIf, jumps);
    } else {
      CondJump(chain_[i], shortCut, skip);
    }
  }
  test(chain_[first], jumpIf, jumps);
  chain_.resize(first);
  PatchJumps(skip, pc());
}

void FunctionCompiler::CompareJump(BinaryExpr* e, bool jumpIf, Jumps& jumps) {
  const int mark = top_;
  CompareWith(e, ToRK(e->left), jumpIf, jumps);
  top_ = mark;
}

// Compares the left operand, already in the register or constant left, with the right one.
void FunctionCompiler::CompareWith(BinaryExpr* e, int left, bool jumpIf, Jumps& jumps) {
  const int right = ToRK(e->right);
  switch (e->op) {
    case BinaryOp::Eq: EmitABC(OP_EQ, jumpIf, left, right, e->line); break;
    case BinaryOp::Ne: EmitABC(OP_EQ, !jumpIf, left, right, e->line); break;
    case BinaryOp::Lt: EmitABC(OP_LT, jumpIf, left, right, e->line); break;
    case BinaryOp::Le: EmitABC(OP_LE, jumpIf, left, right, e->line); break;
    case BinaryOp::Gt: EmitABC(OP_LT, jumpIf, right, left, e->line); break;
    default: EmitABC(OP_LE, jumpIf, right, left, e->line); break;
  }
  jumps.push_back(EmitJump(e->line));
}

// Jumps with the value of e in target when its truth is jumpIf; falls through otherwise.
// target is written on the jumping path only.
void FunctionCompiler::ValueJump(Expr* e, bool jumpIf, int target, Jumps& jumps) {
  if (IsLiteral(e)) {
    if (LiteralIsTrue(e) == jumpIf) {
      ToReg(e, target);
      jumps.push_back(EmitJump(e->line));
    }
    return;
  }
  if (e->kind == ExprKind::And || e->kind == ExprKind::Or) {
    RunJumps(static_cast<BinaryExpr*>(e), jumpIf, jumps,
             [&](Expr* operand, bool when, Jumps& to) { ValueJump(operand, when, target, to); });
    return;
  }
  const int mark = top_;
  const int reg = ToAnyReg(e);
  EmitABC(OP_TEST, target, reg, jumpIf ? 1 : 0, e->line);
  jumps.push_back(EmitJump(e->line));
  top_ = mark;
}

// ---- Statements ----

void FunctionCompiler::CompileBlock(const Block& block) {
  const size_t count = active_.size();
  const int mark = top_;
  for (Stat* s : block.stats) CompileStat(s);
  bool captured = false;
  for (size_t i = count; i < active_.size(); i++) captured = captured || debugLocals_[active_[i]].var->captured;
  if (captured && !EndsFlow(block)) EmitABC(OP_CLOSE, mark, 0, 0, near_.line);
  DeactivateTo(count);
  top_ = mark;
}

void FunctionCompiler::CompileStat(Stat* s) {
  near_.line = s->line;
  switch (s->kind) {
    case StatKind::Call: CallInto(static_cast<CallStat*>(s)->call, 0); break;
    case StatKind::Local: LocalStatement(static_cast<LocalStat*>(s)); break;
    case StatKind::Assign: Assign(static_cast<AssignStat*>(s)); break;
    case StatKind::Do: CompileBlock(static_cast<DoStat*>(s)->body); break;
    case StatKind::While: WhileStatement(static_cast<WhileStat*>(s)); break;
    case StatKind::Repeat: RepeatStatement(static_cast<RepeatStat*>(s)); break;
    case StatKind::NumericFor: NumericForStatement(static_cast<NumericForStat*>(s)); break;
    case StatKind::GenericFor: GenericForStatement(static_cast<GenericForStat*>(s)); break;
    case StatKind::If: IfStatement(static_cast<IfStat*>(s)); break;
    case StatKind::LocalFunction: {
      auto* l = static_cast<LocalFunctionStat*>(s);
      const int reg = Reserve(1);
      Activate(l->var, reg);
      ClosureToReg(l->function, reg);
      // Debug information shows the local once its closure exists.
      debugLocals_.back().startpc = pc();
      break;
    }
    case StatKind::Return: ReturnStatement(static_cast<ReturnStat*>(s)); break;
    case StatKind::Break:
    case StatKind::Continue: LoopExit(static_cast<LoopExitStat*>(s)); break;
  }
  top_ = static_cast<int>(active_.size());
}

void FunctionCompiler::LocalStatement(LocalStat* s) {
  const int base = top_;
  if (s->values.count == 0) {
    EmitABC(OP_LOADNIL, base, base + s->vars.count - 1, 0, s->line);
    Reserve(s->vars.count);
  } else {
    ListToRegs(s->values, s->vars.count);
  }
  for (int i = 0; i < s->vars.count; i++) Activate(s->vars[i], base + i);
}

void FunctionCompiler::Assign(AssignStat* s) {
  if (s->targets.count == 1 && s->values.count == 1) {
    AssignOne(s->targets[0], s->values[0], s->line);
    return;
  }
  // Every table and key is read before any target is written; a local that is itself assigned
  // here is copied first, since the stores run from the last target to the first.
  std::vector<int> objects(static_cast<size_t>(s->targets.count));
  std::vector<int> keys(static_cast<size_t>(s->targets.count));
  auto assignedLocal = [&](Expr* e) {
    if (e->kind != ExprKind::Name || static_cast<NameExpr*>(e)->scope != NameScope::Local) return false;
    for (Expr* t : s->targets) {
      if (t->kind == ExprKind::Name && static_cast<NameExpr*>(t)->local == static_cast<NameExpr*>(e)->local) return true;
    }
    return false;
  };
  for (int i = 0; i < s->targets.count; i++) {
    if (s->targets[i]->kind != ExprKind::Index) continue;
    auto* index = static_cast<IndexExpr*>(s->targets[i]);
    objects[static_cast<size_t>(i)] = assignedLocal(index->object) ? ToNextReg(index->object) : ToAnyReg(index->object);
    keys[static_cast<size_t>(i)] = assignedLocal(index->key) ? ToNextReg(index->key) : ToRK(index->key);
  }
  const int values = top_;
  ListToRegs(s->values, s->targets.count);
  for (int i = s->targets.count; i-- > 0;) {
    Store(s->targets[i], objects[static_cast<size_t>(i)], keys[static_cast<size_t>(i)], values + i, s->line);
  }
}

void FunctionCompiler::Store(Expr* target, int objectReg, int keyRK, int valueReg, int line) {
  if (target->kind == ExprKind::Index) {
    EmitABC(OP_SETTABLE, objectReg, keyRK, valueReg, line);
    return;
  }
  auto* n = static_cast<NameExpr*>(target);
  switch (n->scope) {
    case NameScope::Local:
      if (n->local->reg != valueReg) EmitABC(OP_MOVE, n->local->reg, valueReg, 0, line);
      break;
    case NameScope::Upvalue: EmitABC(OP_SETUPVAL, valueReg, n->upvalue, 0, line); break;
    case NameScope::Global: EmitABx(OP_SETGLOBAL, valueReg, StringConstant(n->name), line); break;
  }
}

void FunctionCompiler::AssignOne(Expr* target, Expr* value, int line) {
  if (target->kind == ExprKind::Index) {
    auto* index = static_cast<IndexExpr*>(target);
    const int object = ToAnyReg(index->object);
    const int key = ToRK(index->key);
    const int v = ToRK(value);
    EmitABC(OP_SETTABLE, object, key, v, line);
    return;
  }
  auto* n = static_cast<NameExpr*>(target);
  if (n->scope == NameScope::Local) {
    ToReg(value, n->local->reg);
    return;
  }
  Store(target, 0, 0, ToAnyReg(value), line);
}

void FunctionCompiler::IfStatement(IfStat* s) {
  Jumps done;
  for (int i = 0; i < s->conditions.count; i++) {
    Jumps next;
    CondJump(s->conditions[i], false, next);
    CompileBlock(s->blocks[i]);
    const bool more = i + 1 < s->blocks.count;
    if (more && !EndsFlow(s->blocks[i])) done.push_back(EmitJump(near_.line));
    PatchJumps(next, pc());
  }
  if (s->hasElse) CompileBlock(s->blocks[s->blocks.count - 1]);
  PatchJumps(done, pc());
}

// The condition follows the body, so a pass runs it once with one jump back.
void FunctionCompiler::WhileStatement(WhileStat* s) {
  const int enter = EmitJump(s->line);
  const int body = pc();
  const Loop loop = LoopBody(s, top_, top_);
  const int condition = pc();
  PatchJumps(loop.continues, condition);
  PatchTo(enter, condition);
  Jumps again;
  CondJump(s->condition, true, again);
  if (pc() - condition > kMaxWhileCondition) Error(s->where, "`while' condition too complex");
  PatchJumps(again, body);
  PatchJumps(loop.breaks, pc());
}

void FunctionCompiler::RepeatStatement(RepeatStat* s) {
  const int body = pc();
  const Loop loop = LoopBody(s, top_, top_);
  PatchJumps(loop.continues, pc());
  Jumps again;
  CondJump(s->condition, false, again);
  PatchJumps(again, body);
  PatchJumps(loop.breaks, pc());
}

// The loop variable is one register for every pass: FORLOOP steps it in place, and closures made
// in the body share it; once the loop ends it holds the last value the body ran with.
void FunctionCompiler::NumericForStatement(NumericForStat* s) {
  const int base = top_;
  ToNextReg(s->start);
  ToNextReg(s->limit);
  if (s->step) {
    ToNextReg(s->step);
  } else {
    EmitABx(OP_LOADK, Reserve(1), NumberConstant(1), s->line);
  }
  EmitABC(OP_SUB, base, base, base + 2, s->line);
  const int enter = EmitJump(s->line);
  const size_t count = active_.size();
  for (int i = 0; i < 3; i++) Activate(s->control[i], base + i);
  const int body = pc();
  const Loop loop = LoopBody(s, base, base + 3);
  PatchJumps(loop.continues, pc());
  PatchTo(enter, pc());
  PatchTo(EmitABx(OP_FORLOOP, base, 0, s->line), body);
  if (s->control[0]->captured) EmitABC(OP_CLOSE, base, 0, 0, s->line);
  PatchJumps(loop.breaks, pc());
  DeactivateTo(count);
}

void FunctionCompiler::GenericForStatement(GenericForStat* s) {
  const int base = top_;
  ListToRegs(s->values, 3);
  const int nvars = s->vars.count;
  // The iterator is called above the variables, with its function and two arguments.
  SetTop(base + 2 + nvars + 3);
  top_ = base + 2 + nvars;
  const size_t count = active_.size();
  Activate(s->control[0], base);
  Activate(s->control[1], base + 1);
  bool captured = false;
  for (int i = 0; i < nvars; i++) {
    Activate(s->vars[i], base + 2 + i);
    captured = captured || s->vars[i]->captured;
  }
  const int prep = EmitABx(OP_TFORPREP, base, 0, s->line);
  const int body = pc();
  const Loop loop = LoopBody(s, base, base + 2 + nvars);
  PatchJumps(loop.continues, pc());
  PatchTo(prep, pc());
  EmitABC(OP_TFORLOOP, base, 0, nvars - 1, s->line);
  PatchTo(EmitJump(s->line), body);
  if (captured) EmitABC(OP_CLOSE, base, 0, 0, s->line);
  PatchJumps(loop.breaks, pc());
  DeactivateTo(count);
}

FunctionCompiler::Loop FunctionCompiler::LoopBody(LoopStat* s, int base, int bodyBase) {
  loops_.push_back(Loop{s, base, bodyBase, {}, {}});
  CompileBlock(s->body);
  Loop loop = std::move(loops_.back());
  loops_.pop_back();
  return loop;
}

void FunctionCompiler::ReturnStatement(ReturnStat* s) {
  const int base = top_;
  if (s->values.count == 1 && IsOpenCall(s->values[0])) {
    const int call = CallInto(static_cast<CallExpr*>(s->values[0]), -1);
    SetOp(code_.back(), OP_TAILCALL);
    EmitABC(OP_RETURN, call, 0, 0, s->line);
    return;
  }
  if (s->values.count == 1) {
    EmitABC(OP_RETURN, ToAnyReg(s->values[0]), 2, 0, s->line);
    return;
  }
  const bool open = ListToRegs(s->values, -1);
  EmitABC(OP_RETURN, base, open ? 0 : s->values.count + 1, 0, s->line);
}

FunctionCompiler::Loop& FunctionCompiler::LoopOf(const LoopStat* stat) {
  for (size_t i = loops_.size(); i-- > 0;) {
    if (loops_[i].stat == stat) return loops_[i];
  }
  return loops_.back();
}

void FunctionCompiler::LoopExit(LoopExitStat* s) {
  Loop& loop = LoopOf(s->loop);
  const bool isBreak = s->kind == StatKind::Break;
  if (s->close) EmitABC(OP_CLOSE, isBreak ? loop.base : loop.bodyBase, 0, 0, s->line);
  const int jump = EmitJump(s->line);
  (isBreak ? loop.breaks : loop.continues).push_back(jump);
}

}  // namespace lua
