// Binds every name of a parsed chunk to a local, an upvalue or a global, gives each function its
// upvalue list, ties `break` and `continue` to their loops and finds which of them leave locals
// that closures captured. Scope limits (locals and upvalues per function) are checked here.
#ifndef OSTRAND_SCRIPT_LUA_RESOLVER_H
#define OSTRAND_SCRIPT_LUA_RESOLVER_H

#include <vector>

#include "engine/script/lua/ast.h"
#include "engine/script/lua/lexer.h"

namespace lua {

class Resolver {
 public:
  // The lexer only formats error messages (chunk name and token names).
  explicit Resolver(const Lexer& lexer) : lexer_(lexer) {}

  // Throws SyntaxError.
  void Run(Chunk& chunk);

 private:
  struct Scope {
    size_t start;            // first of its locals in `active`
    LoopStat* loop;          // set for the scope holding a loop's control variables
  };
  struct PendingExit {
    LoopExitStat* stat;
    std::vector<LocalVar*> left;  // locals the jump leaves behind
  };
  struct Function {
    FunctionNode* node;
    Function* parent;
    std::vector<LocalVar*> active;
    std::vector<Scope> scopes;
    std::vector<PendingExit> exits;
  };

  void ResolveFunction(FunctionNode* node);
  void Declare(LocalVar* var);
  void OpenScope(LoopStat* loop = nullptr);
  void CloseScope();
  void ResolveBlock(const Block& block);
  void ResolveStat(Stat* s);
  void ResolveLoopExit(LoopExitStat* s);
  void ResolveExpr(Expr* e);
  void ResolveRightOperands(Expr* e);
  void ResolveOperand(Expr* e);
  void ResolveList(const List<Expr*>& list);
  void ResolveName(NameExpr* e);
  // Finds name in f or its enclosing functions: Local (var set), Upvalue (index set) or Global.
  NameScope Lookup(Function* f, std::string_view name, const Where& where, LocalVar** var, int* index);
  int AddUpvalue(Function* f, std::string_view name, LocalVar* local, int outer, const Where& where);
  [[noreturn]] void Error(const Where& where, const std::string& message) const;

  const Lexer& lexer_;
  Function* current_ = nullptr;
  std::vector<Expr*> chain_;  // nodes of the chains being resolved, innermost last
};

}  // namespace lua

#endif
