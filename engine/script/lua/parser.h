// Recursive-descent parser of the script language: turns the lexer's tokens into a syntax tree.
// It checks only the grammar; names are bound by the resolver and code is made by the generator.
#ifndef OSTRAND_SCRIPT_LUA_PARSER_H
#define OSTRAND_SCRIPT_LUA_PARSER_H

#include <memory>
#include <string>
#include <vector>

#include "engine/script/lua/ast.h"
#include "engine/script/lua/lexer.h"

namespace lua {

class Parser {
 public:
  explicit Parser(Lexer& lexer) : lexer_(lexer) {}

  // Parses the whole chunk; throws SyntaxError.
  std::unique_ptr<Chunk> Parse();

 private:
  int Tok() const { return lexer_.token(); }
  void Next() { lexer_.Next(); }
  [[noreturn]] void Error(const std::string& message) const { lexer_.SyntaxErrorNear(message); }
  bool TestNext(int c);
  void Check(int c) const;
  void CheckNext(int c);
  void CheckMatch(int what, int who, int line);
  std::string_view Name();
  Where Here();
  void EnterLevel();
  void LeaveLevel() { --level_; }
  template <class T>
  List<T> Collect(std::vector<T>& scratch, size_t mark);

  // Statements.
  Block ParseBlock();
  Stat* Statement(bool* last);
  Stat* If(int line);
  Stat* While(int line);
  Stat* Repeat(int line);
  Stat* For(int line);
  Stat* NumericFor(std::string_view name, Where where, int line);
  Stat* GenericFor(std::string_view name, Where where, int line);
  Stat* FunctionStatement(int line);
  Stat* Local(int line);
  Stat* Return(int line);
  Block LoopBody();
  Stat* LoopExit(StatKind kind, int line);
  Stat* ExprStatement(int line);
  LocalVar* NewLocal(std::string_view name, Where where);
  LocalVar* NewLocalNamed();
  List<Expr*> Single(Expr* e);

  // Expressions.
  Expr* Expression() { return ExpressionAbove(0); }
  Expr* ExpressionAbove(int limit);
  Expr* Operand();
  Expr* NameReference();
  Expr* PrefixBase();
  Expr* PrefixExpression();
  Expr* Arguments(Expr* callee, std::string_view method);
  List<Expr*> ExpressionList();
  FunctionExpr* FunctionBody(bool method, int line);
  Expr* TableConstructor();
  int SizeHint(int line);
  Expr* MakeBinary(int token, int line, Expr* left, Expr* right);

  Lexer& lexer_;
  Chunk* chunk_ = nullptr;
  NodePool* pool_ = nullptr;
  FunctionNode* function_ = nullptr;  // the function being read
  int loops_ = 0;                     // loops around the current point in that function
  int level_ = 0;
  std::vector<Expr*> exprs_;  // scratch stacks for lists being read
  std::vector<Stat*> stats_;
  std::vector<LocalVar*> vars_;
  std::vector<TableItem> items_;
};

}  // namespace lua

#endif
