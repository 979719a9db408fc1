// Syntax tree of a chunk, as the parser builds it, the resolver annotates it and the code
// generator reads it. Nodes live in a NodePool and are never freed one by one; they hold only
// trivially destructible members (texts are views into the pool).
#ifndef OSTRAND_SCRIPT_LUA_AST_H
#define OSTRAND_SCRIPT_LUA_AST_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace lua {

class NodePool {
 public:
  template <class T, class... Args>
  T* New(Args&&... args) {
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }
  template <class T>
  T* CopyArray(const T* items, size_t n) {
    if (n == 0) return nullptr;
    T* out = static_cast<T*>(Allocate(sizeof(T) * n, alignof(T)));
    std::memcpy(static_cast<void*>(out), items, sizeof(T) * n);
    return out;
  }
  // Empty texts still point somewhere, as the runtime's string functions expect.
  std::string_view Text(const std::string& s) {
    if (s.empty()) return std::string_view("", 0);
    return std::string_view(CopyArray(s.data(), s.size()), s.size());
  }
  std::u16string_view Units(const std::u16string& s) {
    if (s.empty()) return std::u16string_view(u"", 0);
    return std::u16string_view(CopyArray(s.data(), s.size()), s.size());
  }

 private:
  void* Allocate(size_t size, size_t align) {
    size_t at = (used_ + align - 1) & ~(align - 1);
    if (blocks_.empty() || at + size > blockSize_) {
      blockSize_ = size > kBlock ? size : kBlock;
      blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(blockSize_));
      at = 0;
    }
    used_ = at + size;
    return blocks_.back().get() + at;
  }

  static constexpr size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  size_t blockSize_ = 0;
  size_t used_ = 0;
};

// Where a name or statement stands, for errors found after parsing: the line and the token that
// followed it, as a syntax error at that point would have shown them (text is kept for names,
// numbers and strings).
struct Where {
  int line = 0;
  int token = 0;
  std::string_view text;
};

template <class T>
struct List {
  T* items = nullptr;
  int count = 0;
  T* begin() const { return items; }
  T* end() const { return items + count; }
  T& operator[](int i) const { return items[i]; }
};

// A local variable; the resolver marks the ones closures capture, the code generator gives each
// its register.
struct LocalVar {
  std::string_view name;
  Where where;
  bool captured = false;
  int reg = -1;
};

enum class ExprKind : unsigned char {
  Nil, True, False, Number, String, WString,
  Name, Index, Call, Function, Binary, Unary, And, Or, Table, Paren,
};

enum class BinaryOp : unsigned char {
  Add, Sub, Mul, Div, BitAnd, BitOr, ShiftLeft, ShiftRight, Pow,
  Concat, Eq, Ne, Lt, Le, Gt, Ge,
};

enum class UnaryOp : unsigned char { Negate, Not };

struct Expr {
  Expr(ExprKind k, int l) : kind(k), line(l) {}
  ExprKind kind;
  int line;
};

struct NumberExpr : Expr {
  NumberExpr(int l, double v, bool computed = false) : Expr(ExprKind::Number, l), value(v), computed(computed) {}
  double value;
  bool computed;  // folded arithmetic on literals, which stands for the same arithmetic at run time
};

struct StringExpr : Expr {
  StringExpr(int l, std::string_view t) : Expr(ExprKind::String, l), text(t) {}
  std::string_view text;
};

struct WStringExpr : Expr {
  WStringExpr(int l, std::u16string_view u) : Expr(ExprKind::WString, l), units(u) {}
  std::u16string_view units;
};

enum class NameScope : unsigned char { Global, Local, Upvalue };

struct NameExpr : Expr {
  NameExpr(Where w, std::string_view n) : Expr(ExprKind::Name, w.line), name(n), where(w) {}
  std::string_view name;
  Where where;
  // Filled by the resolver.
  NameScope scope = NameScope::Global;
  LocalVar* local = nullptr;  // Local
  int upvalue = 0;            // Upvalue: index in the function's upvalue list
};

struct IndexExpr : Expr {
  IndexExpr(int l, Expr* o, Expr* k) : Expr(ExprKind::Index, l), object(o), key(k) {}
  Expr* object;
  Expr* key;
};

struct CallExpr : Expr {
  CallExpr(int l, Expr* f) : Expr(ExprKind::Call, l), callee(f) {}
  Expr* callee;
  std::string_view method;  // o:method(...) when not empty
  List<Expr*> args;
};

struct FunctionNode;

struct FunctionExpr : Expr {
  FunctionExpr(int l, FunctionNode* f) : Expr(ExprKind::Function, l), function(f) {}
  FunctionNode* function;
};

struct BinaryExpr : Expr {
  BinaryExpr(ExprKind k, int l, BinaryOp o, Expr* a, Expr* b) : Expr(k, l), op(o), left(a), right(b) {}
  BinaryOp op;  // for Binary only; And and Or share the node
  Expr* left;
  Expr* right;
};

struct UnaryExpr : Expr {
  UnaryExpr(int l, UnaryOp o, Expr* e) : Expr(ExprKind::Unary, l), op(o), operand(e) {}
  UnaryOp op;
  Expr* operand;
};

struct ParenExpr : Expr {
  ParenExpr(int l, Expr* e) : Expr(ExprKind::Paren, l), inner(e) {}
  Expr* inner;
};

struct TableItem {
  Expr* key;  // null for a positional item
  Expr* value;
};

struct TableExpr : Expr {
  explicit TableExpr(int l) : Expr(ExprKind::Table, l) {}
  List<TableItem> items;
  int positional = 0;  // items without a key
  int hashHint = 0;
  int arrayHint = 0;
  int endLine = 0;
};

enum class StatKind : unsigned char {
  Call, Local, Assign, Do, While, Repeat, If, NumericFor, GenericFor, LocalFunction, Return, Break,
  Continue,
};

struct Stat {
  Stat(StatKind k, int l) : kind(k), line(l) {}
  StatKind kind;
  int line;
};

struct Block {
  List<Stat*> stats;
};

struct CallStat : Stat {
  CallStat(int l, CallExpr* c) : Stat(StatKind::Call, l), call(c) {}
  CallExpr* call;
};

struct LocalStat : Stat {
  explicit LocalStat(int l) : Stat(StatKind::Local, l) {}
  List<LocalVar*> vars;
  List<Expr*> values;
};

struct AssignStat : Stat {
  explicit AssignStat(int l) : Stat(StatKind::Assign, l) {}
  List<Expr*> targets;  // names and index expressions
  List<Expr*> values;
};

struct DoStat : Stat {
  DoStat(int l) : Stat(StatKind::Do, l) {}
  Block body;
};

// Loops carry the pieces the code generator needs to place `break` and `continue` jumps.
struct LoopStat : Stat {
  LoopStat(StatKind k, int l) : Stat(k, l) {}
  Block body;
};

struct WhileStat : LoopStat {
  WhileStat(int l, Expr* c, Where w) : LoopStat(StatKind::While, l), condition(c), where(w) {}
  Expr* condition;
  Where where;  // for "condition too complex"
};

struct RepeatStat : LoopStat {
  explicit RepeatStat(int l) : LoopStat(StatKind::Repeat, l) {}
  Expr* condition = nullptr;
};

struct NumericForStat : LoopStat {
  explicit NumericForStat(int l) : LoopStat(StatKind::NumericFor, l) {}
  LocalVar* control[3] = {};  // the variable, the limit and the step
  Expr* start = nullptr;
  Expr* limit = nullptr;
  Expr* step = nullptr;  // null: 1
};

struct GenericForStat : LoopStat {
  explicit GenericForStat(int l) : LoopStat(StatKind::GenericFor, l) {}
  LocalVar* control[2] = {};  // the generator and its state
  List<LocalVar*> vars;
  List<Expr*> values;
};

struct IfStat : Stat {
  explicit IfStat(int l) : Stat(StatKind::If, l) {}
  List<Expr*> conditions;
  List<Block> blocks;  // one per condition, then the else block when hasElse
  bool hasElse = false;
};

struct LocalFunctionStat : Stat {
  LocalFunctionStat(int l, LocalVar* v, FunctionExpr* f) : Stat(StatKind::LocalFunction, l), var(v), function(f) {}
  LocalVar* var;
  FunctionExpr* function;
};

struct ReturnStat : Stat {
  explicit ReturnStat(int l) : Stat(StatKind::Return, l) {}
  List<Expr*> values;
};

// `break` and `continue`, with their loop count.
struct LoopExitStat : Stat {
  LoopExitStat(StatKind k, int l, int n) : Stat(k, l), depth(n) {}
  int depth;
  // Filled by the resolver.
  LoopStat* loop = nullptr;
  bool close = false;  // some local the jump leaves is captured
};

struct Upvalue {
  std::string_view name;
  LocalVar* local;  // a local of the enclosing function, or null
  int outer;        // else the enclosing function's upvalue number
};

struct FunctionNode {
  int line = 0;     // of `function`; 0 for the main chunk
  int endLine = 0;  // of its `end`
  List<LocalVar*> params;  // with `self` first for methods
  LocalVar* arg = nullptr;  // the vararg table
  Block body;
  std::vector<Upvalue> upvalues;  // filled by the resolver
  // Literals and names read in its body: the most constants it can need of either kind.
  int numberCount = 0;
  int stringCount = 0;
};

// A parsed chunk: the main function and the pool every node lives in.
struct Chunk {
  NodePool pool;
  std::vector<std::unique_ptr<FunctionNode>> functions;
  FunctionNode* main = nullptr;
};

}  // namespace lua

#endif
