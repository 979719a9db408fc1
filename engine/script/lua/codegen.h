// Code generator: builds one function's instructions, constants, locals and upvalues while the
// parser walks its source. Everything is kept in plain containers until ToProto turns the finished
// function into the runtime's prototype, so a syntax error needs no clean-up of runtime objects.
#ifndef OSTRAND_SCRIPT_LUA_CODEGEN_H
#define OSTRAND_SCRIPT_LUA_CODEGEN_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/lua/opcodes.h"

struct lua_State;

namespace lua {

class Lexer;
struct FuncProto;

constexpr int NO_JUMP = -1;
// A register number no function can have: marks a TEST whose jump may carry its value.
constexpr int NO_REG = kMaxArgA;

enum ExpKind {
  VVOID,       // no value (empty expression list)
  VNIL,
  VTRUE,
  VFALSE,
  VK,          // info = constant index
  VKNUM,       // nval = numeric literal not yet in the constant table
  VLOCAL,      // info = register of the local
  VUPVAL,      // info = upvalue index
  VGLOBAL,     // info = constant index of the name
  VINDEXED,    // info = table register, aux = key as RK
  VJMP,        // info = pc of the jump of a comparison
  VRELOCABLE,  // info = pc of an instruction whose A is still free
  VNONRELOC,   // info = register holding the value
  VCALL,       // info = pc of the CALL
};

struct ExpDesc {
  ExpKind k = VVOID;
  int info = 0;
  int aux = 0;
  double nval = 0;
  int t = NO_JUMP;  // jumps taken when the expression is true
  int f = NO_JUMP;  // jumps taken when it is false
};

enum BinOpr {
  OPR_ADD, OPR_SUB, OPR_MUL, OPR_DIV, OPR_BAND, OPR_BOR, OPR_SHL, OPR_SHR, OPR_POW,
  OPR_CONCAT,
  OPR_NE, OPR_EQ, OPR_LT, OPR_LE, OPR_GT, OPR_GE,
  OPR_AND, OPR_OR,
  OPR_NOBINOPR,
};

enum UnOpr { OPR_MINUS, OPR_NOT, OPR_NOUNOPR };

struct Constant {
  explicit Constant(int t) : type(t) {}
  int type;  // LUA_TNIL, LUA_TNUMBER, LUA_TSTRING or LUA_TWSTRING
  double number = 0;
  std::string str;
  std::u16string wstr;
};

struct LocalVar {
  explicit LocalVar(std::string n) : name(std::move(n)) {}
  std::string name;
  int startpc = 0;
  int endpc = 0;
};

struct UpvalDesc {
  std::string name;
  bool inParentLocal;  // captures a local of the enclosing function, else one of its upvalues
  int index;
};

// A block of statements; loops keep their pending break and continue jumps here.
struct BlockCnt {
  BlockCnt* previous = nullptr;
  int breaklist = NO_JUMP;
  int continuelist = NO_JUMP;
  int nactvar = 0;  // active locals outside the block
  bool upval = false;  // some local of the block is captured by a closure
  bool isloop = false;
};

class FuncState {
 public:
  FuncState(Lexer& lexer, FuncState* parent);

  FuncState* parent() const { return parent_; }
  BlockCnt* block() const { return block_; }
  int pc() const { return static_cast<int>(code_.size()); }
  int freereg() const { return freereg_; }
  void set_freereg(int r) { freereg_ = r; }
  int nactvar() const { return static_cast<int>(actvar_.size()); }
  void set_numparams(int n) { numparams_ = n; }
  void set_vararg() { isVararg_ = true; }
  void set_linedefined(int line) { linedefined_ = line; }
  Instr& instr(int pc) { return code_[static_cast<size_t>(pc)]; }
  Instr& instr(const ExpDesc& e) { return instr(e.info); }

  // Emission.
  int CodeABC(OpCode o, int a, int b, int c);
  int CodeABx(OpCode o, int a, int bx);
  void FixLine(int line);
  void EnsureStack(int n);
  void ReserveRegs(int n);
  void Nil(int from, int n);
  void Ret(int first, int nret);

  // Jumps.
  int Jump();
  int GetLabel();
  void PatchList(int list, int target);
  void PatchToHere(int list);
  void Concat(int& l1, int l2);

  // Constants.
  int StringK(const std::string& s);
  int WStringK(const std::u16string& s);
  int NumberK(double n);

  // Expressions.
  void DischargeVars(ExpDesc& e);
  int Exp2AnyReg(ExpDesc& e);
  void Exp2NextReg(ExpDesc& e);
  void Exp2Val(ExpDesc& e);
  int Exp2RK(ExpDesc& e);
  void StoreVar(const ExpDesc& var, ExpDesc& ex);
  void Self(ExpDesc& e, ExpDesc& key);
  void Indexed(ExpDesc& t, ExpDesc& k);
  void GoIfTrue(ExpDesc& e);
  void SetCallReturns(ExpDesc& e, int nresults);
  void Prefix(UnOpr op, ExpDesc& e);
  void Infix(BinOpr op, ExpDesc& v);
  void Posfix(BinOpr op, ExpDesc& e1, ExpDesc& e2);
  void FreeExp(const ExpDesc& e);

  // Locals, upvalues and blocks.
  // Declares a local that becomes visible at the next AdjustLocalVars.
  void NewLocalVar(const std::string& name);
  void AdjustLocalVars(int nvars);
  // A local function is only visible to debug information once its closure exists.
  void StartLastLocalHere();
  void RemoveVars(int tolevel);
  // Resolves a name to a local, an upvalue or a global.
  void SingleVar(const std::string& name, ExpDesc& var);
  void EnterBlock(BlockCnt& bl, bool isloop);
  void LeaveBlock();
  int AddChild(std::unique_ptr<FuncState> child);
  const std::vector<UpvalDesc>& upvalues() const { return upvalues_; }

  // Ends the function (final return, locals closed).
  void Close();
  FuncProto* ToProto(lua_State* L, const std::string& source) const;

 private:
  int Code(Instr i);
  int GetJump(int pc) const;
  void FixJump(int pc, int dest);
  Instr* JumpControl(int pc);
  bool NeedValue(int list);
  void PatchListAux(int list, int vtarget, int reg, int dtarget);
  void DischargeJpc();
  void FreeReg(int reg);
  void Discharge2Reg(ExpDesc& e, int reg);
  void Discharge2AnyReg(ExpDesc& e);
  void Exp2Reg(ExpDesc& e, int reg);
  int CodeLabel(int a, int b, int jump);
  int JumpOnCond(ExpDesc& e, int cond);
  void GoIfFalse(ExpDesc& e);
  void InvertJump(ExpDesc& e);
  void RemoveValues(int list);
  void CodeNot(ExpDesc& e);
  void CodeArith(OpCode op, ExpDesc& e1, ExpDesc& e2);
  void CodeCompare(OpCode op, int cond, ExpDesc& e1, ExpDesc& e2);
  int AddConstant(Constant c);
  int NilK();
  int SearchVar(const std::string& name) const;
  void MarkUpval(int level);
  int IndexUpvalue(const std::string& name, const ExpDesc& v);
  static void SingleVarAux(FuncState* fs, const std::string& name, ExpDesc& var, bool base);

  Lexer& lexer_;
  FuncState* parent_;
  BlockCnt* block_ = nullptr;
  std::vector<Instr> code_;
  std::vector<int> lineinfo_;
  std::vector<Constant> k_;
  std::map<uint64_t, int> numberIndex_;
  std::map<std::string, int> stringIndex_;
  std::map<std::u16string, int> wstringIndex_;
  int nilIndex_ = -1;
  std::vector<std::unique_ptr<FuncState>> children_;
  std::vector<LocalVar> locvars_;
  std::vector<int> actvar_;  // index in locvars_ of each active local, by register
  std::vector<int> pending_;  // declared locals not yet visible
  std::vector<UpvalDesc> upvalues_;
  int lasttarget_ = -1;  // pc of the last jump target
  int jpc_ = NO_JUMP;    // jumps to the next instruction emitted
  int freereg_ = 0;
  int maxstacksize_ = 2;
  int numparams_ = 0;
  bool isVararg_ = false;
  int linedefined_ = 0;
};

}  // namespace lua

#endif
