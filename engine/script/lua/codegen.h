// Code generator: walks one resolved function of the syntax tree and builds its prototype
// (instructions, constants, nested prototypes and the debug information the runtime reads).
//
// Registers are handed out as a stack: the function's active locals sit at the bottom in the
// order they were declared, and temporaries above them are taken by Reserve and given back by
// resetting the top to a mark once an expression or statement is done with them.
#ifndef OSTRAND_SCRIPT_LUA_CODEGEN_H
#define OSTRAND_SCRIPT_LUA_CODEGEN_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/lua/ast.h"
#include "engine/script/lua/object.h"

namespace lua {

class Lexer;

// Finds a constant's index by a 64-bit key (a number's bits or a string's address): open
// addressing over a power-of-two table, since a chunk may hold tens of thousands of constants.
class ConstantIndex {
 public:
  // The index stored for key; -1 in a new slot, which the caller then fills.
  int& operator[](uint64_t key);
  // Makes room for n keys at once.
  void Reserve(int n);

 private:
  struct Slot {
    uint64_t key;
    int index;
  };
  void Rehash(size_t size);

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

class FunctionCompiler {
 public:
  FunctionCompiler(lua_State* L, const Lexer& lexer, StringObj* source, FunctionNode* node);

  // Compiles the function and everything nested in it; throws SyntaxError at a limit.
  FuncProto* Compile();

 private:
  typedef std::vector<int> Jumps;  // pcs of jump instructions waiting for their target

  struct Loop {
    LoopStat* stat;
    int base;      // first register of the loop (its control variables, if any)
    int bodyBase;  // first register its body declares
    Jumps breaks;
    Jumps continues;
  };
  struct DebugLocal {
    LocalVar* var;
    int startpc;
    int endpc;
  };

  // Emission.
  int Emit(Instr i, int line);
  int EmitABC(OpCode op, int a, int b, int c, int line) { return Emit(EncodeABC(op, a, b, c), line); }
  int EmitABx(OpCode op, int a, int bx, int line) { return Emit(EncodeABx(op, a, bx), line); }
  int EmitJump(int line) { return EmitABx(OP_JMP, 0, kMaxArgSBx, line); }
  int pc() const { return static_cast<int>(code_.size()); }
  void PatchTo(int at, int target);
  void PatchJumps(const Jumps& jumps, int target);
  [[noreturn]] void Error(const Where& where, const std::string& message) const;

  // Registers and locals.
  int Reserve(int n);
  void SetTop(int top);
  void Activate(LocalVar* var, int reg);
  void DeactivateTo(size_t count);

  // Constants.
  int AddConstant(const Slot& v);
  int NumberConstant(double n);
  int StringValueConstant(StringObj* ts);
  int StringConstant(std::string_view s);
  int WStringConstant(std::u16string_view s);
  int NilConstant();
  int LiteralConstant(const Expr* e);

  // Expressions.
  void ToReg(Expr* e, int target);
  void ChainToReg(Expr* e, int target);
  template <class ChainReg>
  int LinkToReg(Expr* link, int in, int out, ChainReg chainReg);
  size_t PushRun(BinaryExpr* e);
  bool IsTopTemporary(int reg) const;
  int ToAnyReg(Expr* e);
  int OperandReg(Expr* e, int target);
  int SecondOperand(Expr* e, int target, int first);
  int ToNextReg(Expr* e);
  int ToRK(Expr* e);
  int CallInto(CallExpr* call, int nresults);
  void CallAt(CallExpr* call, int base, int callee, int nresults);
  bool ListToRegs(const List<Expr*>& values, int want);
  void NameToReg(NameExpr* e, int target);
  void ConcatToReg(BinaryExpr* e, int target);
  void TableToReg(TableExpr* t, int target);
  void ClosureToReg(FunctionExpr* f, int target);
  void CondJump(Expr* e, bool jumpIf, Jumps& jumps);
  template <class Test>
  void RunJumps(BinaryExpr* e, bool jumpIf, Jumps& jumps, Test test);
  void CompareJump(BinaryExpr* e, bool jumpIf, Jumps& jumps);
  void CompareWith(BinaryExpr* e, int left, bool jumpIf, Jumps& jumps);
  void ValueJump(Expr* e, bool jumpIf, int target, Jumps& jumps);

  // Statements.
  void CompileBlock(const Block& block);
  void CompileStat(Stat* s);
  void LocalStatement(LocalStat* s);
  void Assign(AssignStat* s);
  void Store(Expr* target, int objectReg, int keyRK, int valueReg, int line);
  void AssignOne(Expr* target, Expr* value, int line);
  void IfStatement(IfStat* s);
  void WhileStatement(WhileStat* s);
  void RepeatStatement(RepeatStat* s);
  void NumericForStatement(NumericForStat* s);
  void GenericForStatement(GenericForStat* s);
  Loop LoopBody(LoopStat* s, int base, int bodyBase);
  void ReturnStatement(ReturnStat* s);
  void LoopExit(LoopExitStat* s);
  Loop& LoopOf(const LoopStat* stat);

  FuncProto* Finish();

  lua_State* L_;
  const Lexer& lexer_;
  StringObj* source_;
  FunctionNode* node_;
  std::vector<Instr> code_;
  std::vector<int> lines_;
  std::vector<Slot> constants_;
  ConstantIndex numbers_;
  ConstantIndex strings_;
  int nil_ = -1;
  std::vector<FuncProto*> children_;
  std::vector<DebugLocal> debugLocals_;
  std::vector<size_t> active_;  // index in debugLocals_ of each active local, by register
  std::vector<Loop> loops_;
  std::vector<Expr*> chain_;  // links of the chains and runs being compiled, innermost last
  int top_ = 0;  // first free register
  int maxStack_ = 2;
  Where near_;  // the last place seen, for limits hit while generating
};

}  // namespace lua

#endif
