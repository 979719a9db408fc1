/*
 * Binds names, loops and upvalues by walking a parsed chunk. Each script function gets a Function
 * record on the C++ stack, linked to its parent through current_. Inside a record, `active` holds
 * the visible locals, newest last, and `scopes` marks where each block's locals begin, so closing
 * a block is a truncation. Loop exits are recorded while walking and finished only after the whole
 * function body is resolved.
 */
#include "engine/script/lua/resolver.h"

#include <string>

#include "engine/script/lua/opcodes.h"

namespace lua {

namespace {

// The left operand of an index, a call or a binary operator. Chains of these can be tens of
// thousands of nodes long, so they are walked in a loop: first down to the innermost left
// operand, then back out resolving each node's other operands, in the order of the source.
Expr* LeftOperand(Expr* e) {
  // Only these kinds yield a non-null left operand, so they are the only nodes ResolveExpr pushes
  // onto chain_.
  switch (e->kind) {
    case ExprKind::Index: return static_cast<IndexExpr*>(e)->object;
    case ExprKind::Call: return static_cast<CallExpr*>(e)->callee;
    case ExprKind::Binary:
    case ExprKind::And:
    case ExprKind::Or: return static_cast<BinaryExpr*>(e)->left;
    default: return nullptr;
  }
}

}  // namespace

void Resolver::Run(Chunk& chunk) { ResolveFunction(chunk.main); }

void Resolver::Error(const Where& where, const std::string& message) const {
  lexer_.SyntaxErrorAt(where.line, message, where.token, where.text);
}

// Parameters and the vararg local share one scope, and the body block opens its own scope inside
// it.
void Resolver::ResolveFunction(FunctionNode* node) {
  Function f{node, current_, {}, {}, {}};
  current_ = &f;
  OpenScope();
  for (LocalVar* p : node->params) Declare(p);
  if (node->arg) Declare(node->arg);
  ResolveBlock(node->body);
  CloseScope();
  // Captures are known only after the whole body is resolved, since a closure later in the loop
  // can capture a local declared before the exit. So an exit is marked `close` only once its whole
  // function is done.
  for (PendingExit& exit : f.exits) {
    for (const LocalVar* v : exit.left) exit.stat->close = exit.stat->close || v->captured;
  }
  current_ = f.parent;
}

void Resolver::Declare(LocalVar* var) {
  // The check counts the new local, so declaring one more when kMaxLocals are already active
  // raises the error.
  if (current_->active.size() + 1 > static_cast<size_t>(kMaxLocals)) {
    Error(var->where, "too many local variables (limit=" + std::to_string(kMaxLocals) + ")");
  }
  current_->active.push_back(var);
}

void Resolver::OpenScope(LoopStat* loop) { current_->scopes.push_back(Scope{current_->active.size(), loop}); }

void Resolver::CloseScope() {
  // Dropping the scope's locals from `active` hides them from later lookups, while scopes below
  // keep their start indices.
  current_->active.resize(current_->scopes.back().start);
  current_->scopes.pop_back();
}

void Resolver::ResolveBlock(const Block& block) {
  OpenScope();
  for (Stat* s : block.stats) ResolveStat(s);
  CloseScope();
}

void Resolver::ResolveStat(Stat* s) {
  switch (s->kind) {
    case StatKind::Call: ResolveExpr(static_cast<CallStat*>(s)->call); break;
    case StatKind::Local: {
      auto* l = static_cast<LocalStat*>(s);
      // Values are resolved before the new locals exist, so in `local x = x` the right side finds
      // the outer x or a global.
      ResolveList(l->values);
      for (LocalVar* v : l->vars) Declare(v);
      break;
    }
    case StatKind::Assign: {
      auto* a = static_cast<AssignStat*>(s);
      ResolveList(a->targets);
      ResolveList(a->values);
      break;
    }
    case StatKind::Do: ResolveBlock(static_cast<DoStat*>(s)->body); break;
    case StatKind::While: {
      auto* w = static_cast<WhileStat*>(s);
      ResolveExpr(w->condition);
      // The condition is resolved outside the loop scope. That scope holds no locals here, and
      // ResolveBlock adds the body's scope just above it, which `continue` relies on.
      OpenScope(w);
      ResolveBlock(w->body);
      CloseScope();
      break;
    }
    case StatKind::Repeat: {
      auto* r = static_cast<RepeatStat*>(s);
      // ResolveBlock closes the body scope before the condition is resolved, so the condition
      // cannot see locals declared in the body.
      OpenScope(r);
      ResolveBlock(r->body);
      ResolveExpr(r->condition);
      CloseScope();
      break;
    }
    case StatKind::NumericFor: {
      auto* f = static_cast<NumericForStat*>(s);
      ResolveExpr(f->start);
      ResolveExpr(f->limit);
      if (f->step) ResolveExpr(f->step);
      OpenScope(f);
      // Control variables sit in the loop scope and body locals in the nested block scope, which
      // is what separates `break` from `continue`.
      for (LocalVar* v : f->control) Declare(v);
      ResolveBlock(f->body);
      CloseScope();
      break;
    }
    case StatKind::GenericFor: {
      auto* f = static_cast<GenericForStat*>(s);
      ResolveList(f->values);
      OpenScope(f);
      for (LocalVar* v : f->control) Declare(v);
      for (LocalVar* v : f->vars) Declare(v);
      ResolveBlock(f->body);
      CloseScope();
      break;
    }
    case StatKind::If: {
      auto* i = static_cast<IfStat*>(s);
      ResolveList(i->conditions);
      for (const Block& b : i->blocks) ResolveBlock(b);
      break;
    }
    case StatKind::LocalFunction: {
      auto* l = static_cast<LocalFunctionStat*>(s);
      // The local is declared before its function is resolved, so the function body can refer to
      // itself.
      Declare(l->var);
      ResolveExpr(l->function);
      break;
    }
    case StatKind::Return: ResolveList(static_cast<ReturnStat*>(s)->values); break;
    case StatKind::Break:
    case StatKind::Continue: ResolveLoopExit(static_cast<LoopExitStat*>(s)); break;
  }
}

// `break N` leaves the N-th enclosing loop with its control variables; `continue N` stays in it
// and leaves only what its body declared. The parser made sure the loop exists.
void Resolver::ResolveLoopExit(LoopExitStat* s) {
  const bool isBreak = s->kind == StatKind::Break;
  std::vector<Scope>& scopes = current_->scopes;
  size_t i = scopes.size();
  // Walks down from the innermost scope and counts only loop scopes. With depth 1 in a for body,
  // scopes end in [for scope (loop), body scope], so i stops at the for scope.
  for (int loops = 0; loops < s->depth;) {
    if (scopes[--i].loop) loops++;
  }
  s->loop = scopes[i].loop;
  // Because ResolveBlock opens the body scope right inside each loop scope, scopes[i + 1] exists
  // and starts at the body's first local.
  const size_t from = isBreak ? scopes[i].start : scopes[i + 1].start;
  std::vector<LocalVar*>& active = current_->active;
  // Snapshot of every local from `from` upward that is visible at the jump. Their capture flags
  // are read later, in ResolveFunction.
  current_->exits.push_back(PendingExit{s, std::vector<LocalVar*>(active.begin() + static_cast<long>(from), active.end())});
}

void Resolver::ResolveList(const List<Expr*>& list) {
  for (Expr* e : list) ResolveExpr(e);
}

void Resolver::ResolveExpr(Expr* e) {
  // chain_ is shared by nested calls. Each call pushes above its own mark and truncates back to
  // it, so entries below stay valid. For `a.b(c) + d`, the chain is [Binary, Call, Index]; `a` is
  // resolved first, then `b`, `c` and `d`, in source order.
  const size_t outer = chain_.size();
  for (Expr* left; (left = LeftOperand(e)) != nullptr; e = left) chain_.push_back(e);
  ResolveOperand(e);
  for (size_t i = chain_.size(); i-- > outer;) ResolveRightOperands(chain_[i]);
  chain_.resize(outer);
}

void Resolver::ResolveRightOperands(Expr* e) {
  switch (e->kind) {
    case ExprKind::Index: ResolveExpr(static_cast<IndexExpr*>(e)->key); break;
    case ExprKind::Call: ResolveList(static_cast<CallExpr*>(e)->args); break;
    // Only Binary, And and Or reach this branch, and all three are BinaryExpr.
    default: ResolveExpr(static_cast<BinaryExpr*>(e)->right); break;
  }
}

void Resolver::ResolveOperand(Expr* e) {
  switch (e->kind) {
    case ExprKind::Name: ResolveName(static_cast<NameExpr*>(e)); break;
    // The nested function is resolved with current_ as its parent, so its free names become
    // upvalues through Lookup.
    case ExprKind::Function: ResolveFunction(static_cast<FunctionExpr*>(e)->function); break;
    case ExprKind::Unary: ResolveExpr(static_cast<UnaryExpr*>(e)->operand); break;
    case ExprKind::Paren: ResolveExpr(static_cast<ParenExpr*>(e)->inner); break;
    case ExprKind::Table:
      for (const TableItem& item : static_cast<TableExpr*>(e)->items) {
        if (item.key) ResolveExpr(item.key);
        ResolveExpr(item.value);
      }
      break;
    default: break;
  }
}

void Resolver::ResolveName(NameExpr* e) {
  e->scope = Lookup(current_, e->name, e->where, &e->local, &e->upvalue);
}

NameScope Resolver::Lookup(Function* f, std::string_view name, const Where& where, LocalVar** var, int* index) {
  // Scanning from the newest local makes inner declarations shadow outer ones with the same name.
  for (size_t i = f->active.size(); i-- > 0;) {
    if (f->active[i]->name == name) {
      *var = f->active[i];
      return NameScope::Local;
    }
  }
  // A name found nowhere up to the main function is global.
  if (f->parent == nullptr) return NameScope::Global;
  LocalVar* outerVar = nullptr;
  int outerIndex = 0;
  // An outer hit adds an upvalue to each function between the owner and this one. A parent's local
  // becomes captured and referenced directly, while a parent's upvalue is referenced by its index.
  switch (Lookup(f->parent, name, where, &outerVar, &outerIndex)) {
    case NameScope::Global: return NameScope::Global;
    case NameScope::Local:
      outerVar->captured = true;
      *index = AddUpvalue(f, name, outerVar, 0, where);
      return NameScope::Upvalue;
    case NameScope::Upvalue: *index = AddUpvalue(f, name, nullptr, outerIndex, where); return NameScope::Upvalue;
  }
  return NameScope::Global;
}

int Resolver::AddUpvalue(Function* f, std::string_view name, LocalVar* local, int outer, const Where& where) {
  std::vector<Upvalue>& ups = f->node->upvalues;
  for (size_t i = 0; i < ups.size(); i++) {
    // Entries are matched by local pointer, or by outer index when there is no local. A repeated
    // name therefore reuses its slot, and the returned index is its position in the node's list.
    if (ups[i].local == local && (local != nullptr || ups[i].outer == outer)) return static_cast<int>(i);
  }
  if (ups.size() + 1 > static_cast<size_t>(kMaxUpvalues)) {
    Error(where, "too many upvalues (limit=" + std::to_string(kMaxUpvalues) + ")");
  }
  ups.push_back(Upvalue{name, local, outer});
  return static_cast<int>(ups.size() - 1);
}

}  // namespace lua
