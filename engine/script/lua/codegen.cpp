#include "engine/script/lua/codegen.h"

#include <cstring>
#include <utility>

#include "engine/script/lua/lexer.h"
#include "engine/script/lua/object.h"

namespace lua {

namespace {

bool HasJumps(const ExpDesc& e) { return e.t != e.f; }

bool IsTestMode(OpCode o) { return o == OP_EQ || o == OP_LT || o == OP_LE || o == OP_TEST; }

std::string Limit(const char* what, int limit) {
  return std::string("too many ") + what + " (limit=" + std::to_string(limit) + ")";
}

}  // namespace

FuncState::FuncState(Lexer& lexer, FuncState* parent) : lexer_(lexer), parent_(parent) {}

// ---- emission ----

int FuncState::Code(Instr i) {
  DischargeJpc();
  code_.push_back(i);
  lineinfo_.push_back(lexer_.lastline());
  return pc() - 1;
}

int FuncState::CodeABC(OpCode o, int a, int b, int c) { return Code(EncodeABC(o, a, b, c)); }

int FuncState::CodeABx(OpCode o, int a, int bx) { return Code(EncodeABx(o, a, bx)); }

void FuncState::FixLine(int line) { lineinfo_.back() = line; }

void FuncState::EnsureStack(int n) {
  int newstack = freereg_ + n;
  if (newstack <= maxstacksize_) return;
  if (newstack >= kMaxRegisters) lexer_.SyntaxErrorNear("function or expression too complex");
  maxstacksize_ = newstack;
}

void FuncState::ReserveRegs(int n) {
  EnsureStack(n);
  freereg_ += n;
}

// Extends a LOADNIL just before when nothing jumps between the two.
void FuncState::Nil(int from, int n) {
  if (pc() > lasttarget_ && pc() > 0 && jpc_ == NO_JUMP) {
    Instr& previous = code_.back();
    if (OpOf(previous) == OP_LOADNIL) {
      int pfrom = ArgA(previous);
      int pto = ArgB(previous);
      if (pfrom <= from && from <= pto + 1) {
        if (from + n - 1 > pto) SetArgB(previous, from + n - 1);
        return;
      }
    }
  }
  CodeABC(OP_LOADNIL, from, from + n - 1, 0);
}

void FuncState::Ret(int first, int nret) { CodeABC(OP_RETURN, first, nret + 1, 0); }

// ---- jumps ----
// A jump list threads through the offsets of its JMP instructions; NO_JUMP ends it.

int FuncState::Jump() {
  // Jumps waiting for "here" may as well follow this jump wherever it goes.
  int pending = jpc_;
  jpc_ = NO_JUMP;
  RemoveValues(pending);
  int j = CodeABx(OP_JMP, 0, NO_JUMP + kMaxArgSBx);
  Concat(j, pending);
  return j;
}

int FuncState::GetLabel() {
  lasttarget_ = pc();
  return pc();
}

int FuncState::GetJump(int at) const {
  int offset = ArgSBx(code_[static_cast<size_t>(at)]);
  return offset == NO_JUMP ? NO_JUMP : at + 1 + offset;
}

void FuncState::FixJump(int at, int dest) {
  int offset = dest - (at + 1);
  if (offset > kMaxArgSBx || offset < -kMaxArgSBx) lexer_.SyntaxErrorNear("control structure too long");
  SetArgSBx(instr(at), offset);
}

// The instruction that decides a jump: the test before it, or the jump itself.
Instr* FuncState::JumpControl(int at) {
  if (at >= 1 && IsTestMode(OpOf(instr(at - 1)))) return &instr(at - 1);
  return &instr(at);
}

// True when some jump of the list cannot deliver the expression's value itself.
bool FuncState::NeedValue(int list) {
  for (; list != NO_JUMP; list = GetJump(list)) {
    Instr i = *JumpControl(list);
    if (OpOf(i) != OP_TEST || ArgA(i) != NO_REG) return true;
  }
  return false;
}

// Value-carrying tests (A still NO_REG) copy into reg and go to vtarget; every other jump goes to
// dtarget. With reg NO_REG nothing is copied.
void FuncState::PatchListAux(int list, int vtarget, int reg, int dtarget) {
  while (list != NO_JUMP) {
    int next = GetJump(list);
    Instr* control = JumpControl(list);
    if (OpOf(*control) == OP_TEST && ArgA(*control) == NO_REG) {
      SetArgA(*control, reg == NO_REG ? ArgB(*control) : reg);
      FixJump(list, reg == NO_REG ? dtarget : vtarget);
    } else {
      FixJump(list, dtarget);
    }
    list = next;
  }
}

void FuncState::DischargeJpc() {
  PatchListAux(jpc_, pc(), NO_REG, pc());
  jpc_ = NO_JUMP;
}

void FuncState::PatchList(int list, int target) {
  if (target == pc()) {
    PatchToHere(list);
  } else {
    PatchListAux(list, target, NO_REG, target);
  }
}

void FuncState::PatchToHere(int list) {
  GetLabel();
  Concat(jpc_, list);
}

void FuncState::Concat(int& l1, int l2) {
  if (l2 == NO_JUMP) return;
  if (l1 == NO_JUMP) {
    l1 = l2;
    return;
  }
  int list = l1;
  for (int next = GetJump(list); next != NO_JUMP; next = GetJump(list)) list = next;
  FixJump(list, l2);
}

void FuncState::RemoveValues(int list) {
  for (; list != NO_JUMP; list = GetJump(list)) {
    Instr* control = JumpControl(list);
    if (OpOf(*control) == OP_TEST && ArgA(*control) == NO_REG) {
      SetArgA(*control, ArgB(*control));
    }
  }
}

// ---- constants ----

int FuncState::AddConstant(Constant c) {
  if (static_cast<int>(k_.size()) > kMaxArgBx) lexer_.SyntaxErrorNear(Limit("constants", kMaxArgBx));
  k_.push_back(std::move(c));
  return static_cast<int>(k_.size()) - 1;
}

int FuncState::StringK(const std::string& s) {
  auto it = stringIndex_.find(s);
  if (it != stringIndex_.end()) return it->second;
  Constant c(LUA_TSTRING);
  c.str = s;
  int index = AddConstant(std::move(c));
  stringIndex_.emplace(s, index);
  return index;
}

int FuncState::WStringK(const std::u16string& s) {
  auto it = wstringIndex_.find(s);
  if (it != wstringIndex_.end()) return it->second;
  Constant c(LUA_TWSTRING);
  c.wstr = s;
  int index = AddConstant(std::move(c));
  wstringIndex_.emplace(s, index);
  return index;
}

int FuncState::NumberK(double n) {
  uint64_t bits;
  std::memcpy(&bits, &n, sizeof bits);
  auto it = numberIndex_.find(bits);
  if (it != numberIndex_.end()) return it->second;
  Constant c(LUA_TNUMBER);
  c.number = n;
  int index = AddConstant(std::move(c));
  numberIndex_.emplace(bits, index);
  return index;
}

int FuncState::NilK() {
  if (nilIndex_ < 0) nilIndex_ = AddConstant(Constant(LUA_TNIL));
  return nilIndex_;
}

// ---- expressions ----

void FuncState::FreeReg(int reg) {
  if (reg >= nactvar() && reg < kMaxRegisters) --freereg_;
}

void FuncState::FreeExp(const ExpDesc& e) {
  if (e.k == VNONRELOC) FreeReg(e.info);
}

void FuncState::SetCallReturns(ExpDesc& e, int nresults) {
  if (e.k != VCALL) return;
  SetArgC(instr(e), nresults + 1);
  if (nresults == 1) {
    e.k = VNONRELOC;
    e.info = ArgA(instr(e));
  }
}

void FuncState::DischargeVars(ExpDesc& e) {
  switch (e.k) {
    case VLOCAL:
      e.k = VNONRELOC;
      break;
    case VUPVAL:
      e.info = CodeABC(OP_GETUPVAL, 0, e.info, 0);
      e.k = VRELOCABLE;
      break;
    case VGLOBAL:
      e.info = CodeABx(OP_GETGLOBAL, 0, e.info);
      e.k = VRELOCABLE;
      break;
    case VINDEXED:
      FreeReg(e.aux);
      FreeReg(e.info);
      e.info = CodeABC(OP_GETTABLE, 0, e.info, e.aux);
      e.k = VRELOCABLE;
      break;
    case VCALL:
      SetCallReturns(e, 1);
      break;
    default:
      break;
  }
}

void FuncState::Discharge2Reg(ExpDesc& e, int reg) {
  DischargeVars(e);
  switch (e.k) {
    case VNIL:
      Nil(reg, 1);
      break;
    case VFALSE:
    case VTRUE:
      CodeABC(OP_LOADBOOL, reg, e.k == VTRUE, 0);
      break;
    case VK:
      CodeABx(OP_LOADK, reg, e.info);
      break;
    case VKNUM:
      CodeABx(OP_LOADK, reg, NumberK(e.nval));
      break;
    case VRELOCABLE:
      SetArgA(instr(e), reg);
      break;
    case VNONRELOC:
      if (reg != e.info) CodeABC(OP_MOVE, reg, e.info, 0);
      break;
    default:
      return;  // nothing to load (VVOID, VJMP)
  }
  e.info = reg;
  e.k = VNONRELOC;
}

void FuncState::Discharge2AnyReg(ExpDesc& e) {
  if (e.k == VNONRELOC) return;
  ReserveRegs(1);
  Discharge2Reg(e, freereg_ - 1);
}

int FuncState::CodeLabel(int a, int b, int jump) {
  GetLabel();
  return CodeABC(OP_LOADBOOL, a, b, jump);
}

void FuncState::Exp2Reg(ExpDesc& e, int reg) {
  Discharge2Reg(e, reg);
  if (e.k == VJMP) Concat(e.t, e.info);
  if (HasJumps(e)) {
    int loadFalse = NO_JUMP;
    int loadTrue = NO_JUMP;
    if (NeedValue(e.t) || NeedValue(e.f)) {
      int skip = (e.k == VJMP) ? NO_JUMP : Jump();
      loadFalse = CodeLabel(reg, 0, 1);
      loadTrue = CodeLabel(reg, 1, 0);
      PatchToHere(skip);
    }
    int end = GetLabel();
    PatchListAux(e.f, end, reg, loadFalse);
    PatchListAux(e.t, end, reg, loadTrue);
  }
  e.f = e.t = NO_JUMP;
  e.info = reg;
  e.k = VNONRELOC;
}

void FuncState::Exp2NextReg(ExpDesc& e) {
  DischargeVars(e);
  FreeExp(e);
  ReserveRegs(1);
  Exp2Reg(e, freereg_ - 1);
}

int FuncState::Exp2AnyReg(ExpDesc& e) {
  DischargeVars(e);
  if (e.k == VNONRELOC) {
    if (!HasJumps(e)) return e.info;
    if (e.info >= nactvar()) {  // a temporary: the jumps may write into it
      Exp2Reg(e, e.info);
      return e.info;
    }
  }
  Exp2NextReg(e);
  return e.info;
}

void FuncState::Exp2Val(ExpDesc& e) {
  if (HasJumps(e)) {
    Exp2AnyReg(e);
  } else {
    DischargeVars(e);
  }
}

int FuncState::Exp2RK(ExpDesc& e) {
  Exp2Val(e);
  int index = -1;
  switch (e.k) {
    case VNIL:
      if (nilIndex_ >= 0 || static_cast<int>(k_.size()) + kMaxRegisters <= kMaxArgC) index = NilK();
      break;
    case VKNUM:
      index = NumberK(e.nval);
      break;
    case VK:
      index = e.info;
      break;
    default:
      break;
  }
  if (index >= 0 && index + kMaxRegisters <= kMaxArgC) {
    e.k = VK;
    e.info = index;
    return index + kMaxRegisters;
  }
  return Exp2AnyReg(e);
}

void FuncState::StoreVar(const ExpDesc& var, ExpDesc& ex) {
  switch (var.k) {
    case VLOCAL:
      FreeExp(ex);
      Exp2Reg(ex, var.info);
      return;
    case VUPVAL:
      CodeABC(OP_SETUPVAL, Exp2AnyReg(ex), var.info, 0);
      break;
    case VGLOBAL:
      CodeABx(OP_SETGLOBAL, Exp2AnyReg(ex), var.info);
      break;
    case VINDEXED:
      CodeABC(OP_SETTABLE, var.info, var.aux, Exp2RK(ex));
      break;
    default:
      break;
  }
  FreeExp(ex);
}

void FuncState::Self(ExpDesc& e, ExpDesc& key) {
  Exp2AnyReg(e);
  FreeExp(e);
  int func = freereg_;
  ReserveRegs(2);
  CodeABC(OP_SELF, func, e.info, Exp2RK(key));
  FreeExp(key);
  e.info = func;
  e.k = VNONRELOC;
}

void FuncState::Indexed(ExpDesc& t, ExpDesc& k) {
  t.aux = Exp2RK(k);
  t.k = VINDEXED;
}

void FuncState::InvertJump(ExpDesc& e) {
  Instr* control = JumpControl(e.info);
  SetArgA(*control, !ArgA(*control));
}

int FuncState::JumpOnCond(ExpDesc& e, int cond) {
  if (e.k == VRELOCABLE && e.info == pc() - 1 && OpOf(instr(e)) == OP_NOT) {
    // Test the operand of the NOT the other way round; the value it carries is not the
    // expression's, so the test copies nothing.
    int operand = ArgB(instr(e));
    code_.pop_back();
    lineinfo_.pop_back();
    CodeABC(OP_TEST, operand, operand, !cond);
    return Jump();
  }
  Discharge2AnyReg(e);
  FreeExp(e);
  CodeABC(OP_TEST, NO_REG, e.info, cond);
  return Jump();
}

// Falls through when e is true, jumps (through e.f) when it is false.
void FuncState::GoIfTrue(ExpDesc& e) {
  DischargeVars(e);
  int jump;
  switch (e.k) {
    case VK:
    case VKNUM:
    case VTRUE:
      jump = NO_JUMP;
      break;
    case VFALSE:
      jump = Jump();
      break;
    case VJMP:
      InvertJump(e);
      jump = e.info;
      break;
    default:
      jump = JumpOnCond(e, 0);
      break;
  }
  Concat(e.f, jump);
  PatchToHere(e.t);
  e.t = NO_JUMP;
}

void FuncState::GoIfFalse(ExpDesc& e) {
  DischargeVars(e);
  int jump;
  switch (e.k) {
    case VNIL:
    case VFALSE:
      jump = NO_JUMP;
      break;
    case VTRUE:
      jump = Jump();
      break;
    case VJMP:
      jump = e.info;
      break;
    default:
      jump = JumpOnCond(e, 1);
      break;
  }
  Concat(e.t, jump);
  PatchToHere(e.f);
  e.f = NO_JUMP;
}

void FuncState::CodeNot(ExpDesc& e) {
  DischargeVars(e);
  switch (e.k) {
    case VNIL:
    case VFALSE:
      e.k = VTRUE;
      break;
    case VK:
    case VKNUM:
    case VTRUE:
      e.k = VFALSE;
      break;
    case VJMP:
      InvertJump(e);
      break;
    case VRELOCABLE:
    case VNONRELOC:
      Discharge2AnyReg(e);
      FreeExp(e);
      e.info = CodeABC(OP_NOT, 0, e.info, 0);
      e.k = VRELOCABLE;
      break;
    default:
      break;
  }
  std::swap(e.f, e.t);
  RemoveValues(e.f);
  RemoveValues(e.t);
}

void FuncState::Prefix(UnOpr op, ExpDesc& e) {
  if (op == OPR_NOT) {
    CodeNot(e);
    return;
  }
  if (e.k == VKNUM && !HasJumps(e)) {
    e.nval = -e.nval;
    return;
  }
  Exp2AnyReg(e);
  FreeExp(e);
  e.info = CodeABC(OP_UNM, 0, e.info, 0);
  e.k = VRELOCABLE;
}

void FuncState::Infix(BinOpr op, ExpDesc& v) {
  switch (op) {
    case OPR_AND:
      GoIfTrue(v);
      break;
    case OPR_OR:
      GoIfFalse(v);
      break;
    case OPR_CONCAT:
      Exp2NextReg(v);  // operands must sit in consecutive registers
      break;
    default:
      Exp2RK(v);
      break;
  }
}

// Frees the registers of two operands, the higher one first.
static void FreeBoth(FuncState& fs, const ExpDesc& e1, const ExpDesc& e2) {
  bool firstHigher = e1.k == VNONRELOC && e2.k == VNONRELOC && e1.info > e2.info;
  if (firstHigher) {
    fs.FreeExp(e1);
    fs.FreeExp(e2);
  } else {
    fs.FreeExp(e2);
    fs.FreeExp(e1);
  }
}

void FuncState::CodeArith(OpCode op, ExpDesc& e1, ExpDesc& e2) {
  int o2 = Exp2RK(e2);
  int o1 = Exp2RK(e1);
  FreeBoth(*this, e1, e2);
  e1.info = CodeABC(op, 0, o1, o2);
  e1.k = VRELOCABLE;
}

void FuncState::CodeCompare(OpCode op, int cond, ExpDesc& e1, ExpDesc& e2) {
  int o2 = Exp2RK(e2);
  int o1 = Exp2RK(e1);
  FreeBoth(*this, e1, e2);
  CodeABC(op, cond, o1, o2);
  e1.info = Jump();
  e1.k = VJMP;
}

void FuncState::Posfix(BinOpr op, ExpDesc& e1, ExpDesc& e2) {
  switch (op) {
    case OPR_AND: {
      DischargeVars(e2);
      int f = e1.f;
      Concat(f, e2.f);
      e1 = e2;
      e1.f = f;
      return;
    }
    case OPR_OR: {
      DischargeVars(e2);
      int t = e1.t;
      Concat(t, e2.t);
      e1 = e2;
      e1.t = t;
      return;
    }
    case OPR_CONCAT:
      Exp2Val(e2);
      if (e2.k == VRELOCABLE && OpOf(instr(e2)) == OP_CONCAT &&
          ArgB(instr(e2)) == e1.info + 1) {
        // a .. (b .. c): widen the inner concatenation to start at a.
        FreeExp(e1);
        SetArgB(instr(e2), e1.info);
        e1.k = VRELOCABLE;
        e1.info = e2.info;
      } else {
        Exp2NextReg(e2);
        FreeBoth(*this, e1, e2);
        e1.info = CodeABC(OP_CONCAT, 0, e1.info, e2.info);
        e1.k = VRELOCABLE;
      }
      return;
    case OPR_ADD: CodeArith(OP_ADD, e1, e2); return;
    case OPR_SUB: CodeArith(OP_SUB, e1, e2); return;
    case OPR_MUL: CodeArith(OP_MUL, e1, e2); return;
    case OPR_DIV: CodeArith(OP_DIV, e1, e2); return;
    case OPR_BAND: CodeArith(OP_BAND, e1, e2); return;
    case OPR_BOR: CodeArith(OP_BOR, e1, e2); return;
    case OPR_SHL: CodeArith(OP_SHL, e1, e2); return;
    case OPR_SHR: CodeArith(OP_SHR, e1, e2); return;
    case OPR_POW: CodeArith(OP_POW, e1, e2); return;
    case OPR_EQ: CodeCompare(OP_EQ, 1, e1, e2); return;
    case OPR_NE: CodeCompare(OP_EQ, 0, e1, e2); return;
    case OPR_LT: CodeCompare(OP_LT, 1, e1, e2); return;
    case OPR_LE: CodeCompare(OP_LE, 1, e1, e2); return;
    case OPR_GT: CodeCompare(OP_LT, 1, e2, e1); e1 = e2; return;
    case OPR_GE: CodeCompare(OP_LE, 1, e2, e1); e1 = e2; return;
    case OPR_NOBINOPR: return;
  }
}

// ---- locals, upvalues, blocks ----

void FuncState::NewLocalVar(const std::string& name) {
  if (nactvar() + static_cast<int>(pending_.size()) >= kMaxLocals) {
    lexer_.SyntaxErrorNear(Limit("local variables", kMaxLocals));
  }
  locvars_.push_back(LocalVar(name));
  pending_.push_back(static_cast<int>(locvars_.size()) - 1);
}

void FuncState::AdjustLocalVars(int nvars) {
  for (int i = 0; i < nvars; ++i) {
    int index = pending_[static_cast<size_t>(i)];
    locvars_[static_cast<size_t>(index)].startpc = pc();
    actvar_.push_back(index);
  }
  pending_.erase(pending_.begin(), pending_.begin() + nvars);
}

void FuncState::StartLastLocalHere() { locvars_[static_cast<size_t>(actvar_.back())].startpc = pc(); }

void FuncState::RemoveVars(int tolevel) {
  while (nactvar() > tolevel) {
    locvars_[static_cast<size_t>(actvar_.back())].endpc = pc();
    actvar_.pop_back();
  }
}

int FuncState::SearchVar(const std::string& name) const {
  for (int i = nactvar() - 1; i >= 0; --i) {
    if (locvars_[static_cast<size_t>(actvar_[static_cast<size_t>(i)])].name == name) return i;
  }
  return -1;
}

void FuncState::MarkUpval(int level) {
  BlockCnt* bl = block_;
  while (bl != nullptr && bl->nactvar > level) bl = bl->previous;
  if (bl != nullptr) bl->upval = true;
}

int FuncState::IndexUpvalue(const std::string& name, const ExpDesc& v) {
  bool local = v.k == VLOCAL;
  for (size_t i = 0; i < upvalues_.size(); ++i) {
    if (upvalues_[i].inParentLocal == local && upvalues_[i].index == v.info) return static_cast<int>(i);
  }
  if (static_cast<int>(upvalues_.size()) >= kMaxUpvalues) {
    lexer_.SyntaxErrorNear(Limit("upvalues", kMaxUpvalues));
  }
  upvalues_.push_back(UpvalDesc{name, local, v.info});
  return static_cast<int>(upvalues_.size()) - 1;
}

// base: the name is used in fs itself (not from an inner function).
void FuncState::SingleVarAux(FuncState* fs, const std::string& name, ExpDesc& var, bool base) {
  if (fs == nullptr) {
    var = ExpDesc{};
    var.k = VGLOBAL;
    return;
  }
  int v = fs->SearchVar(name);
  if (v >= 0) {
    var = ExpDesc{};
    var.k = VLOCAL;
    var.info = v;
    if (!base) fs->MarkUpval(v);
    return;
  }
  SingleVarAux(fs->parent_, name, var, false);
  if (var.k == VGLOBAL) {
    if (base) var.info = fs->StringK(name);
    return;
  }
  var.info = fs->IndexUpvalue(name, var);
  var.k = VUPVAL;
}

void FuncState::SingleVar(const std::string& name, ExpDesc& var) { SingleVarAux(this, name, var, true); }

void FuncState::EnterBlock(BlockCnt& bl, bool isloop) {
  bl.isloop = isloop;
  bl.nactvar = nactvar();
  bl.upval = false;
  bl.breaklist = NO_JUMP;
  bl.continuelist = NO_JUMP;
  bl.previous = block_;
  block_ = &bl;
}

void FuncState::LeaveBlock() {
  BlockCnt* bl = block_;
  block_ = bl->previous;
  RemoveVars(bl->nactvar);
  // A break lands before the CLOSE so that it closes the loop's own captured variables too.
  PatchToHere(bl->breaklist);
  if (bl->upval) CodeABC(OP_CLOSE, bl->nactvar, 0, 0);
  freereg_ = nactvar();
}

int FuncState::AddChild(std::unique_ptr<FuncState> child) {
  if (static_cast<int>(children_.size()) > kMaxArgBx) lexer_.SyntaxErrorNear(Limit("functions", kMaxArgBx));
  children_.push_back(std::move(child));
  return static_cast<int>(children_.size()) - 1;
}

void FuncState::Close() {
  Ret(0, 0);
  RemoveVars(0);
}

// ---- conversion to the runtime's prototype ----
// Every string is made before the array that holds it, so an allocation failure never leaves an
// array with unset entries in a prototype the collector can see.

namespace {

template <class T>
T* CopyArray(lua_State* L, const std::vector<T>& from, int& size) {
  T* to = AllocArray<T>(L, static_cast<int>(from.size()));
  if (!from.empty()) std::memcpy(to, from.data(), from.size() * sizeof(T));
  size = static_cast<int>(from.size());
  return to;
}

StringObj* MakeString(lua_State* L, const std::string& s) { return NewString(L, s.data(), s.size()); }

}  // namespace

FuncProto* FuncState::ToProto(lua_State* L, const std::string& source) const {
  FuncProto* f = NewFuncProto(L);
  f->source = MakeString(L, source);
  f->line_defined = linedefined_;
  f->num_upvalues = static_cast<uint8_t>(upvalues_.size());
  f->num_params = static_cast<uint8_t>(numparams_);
  f->has_varargs = isVararg_ ? 1 : 0;
  f->frame_size = static_cast<uint8_t>(maxstacksize_);
  f->code = CopyArray(L, code_, f->code_size);
  f->lines = CopyArray(L, lineinfo_, f->num_lines);

  std::vector<Slot> constants(k_.size());
  for (size_t i = 0; i < k_.size(); ++i) {
    const Constant& c = k_[i];
    Slot& v = constants[i];
    switch (c.type) {
      case LUA_TNUMBER:
        PutNumber(&v, c.number);
        break;
      case LUA_TSTRING:
        PutString(&v, MakeString(L, c.str));
        break;
      case LUA_TWSTRING:
        PutString(&v, NewWString(L, reinterpret_cast<const lua_WChar*>(c.wstr.data()), c.wstr.size()));
        break;
      default:
        PutNil(&v);
        break;
    }
  }
  f->constants = CopyArray(L, constants, f->num_constants);

  std::vector<FuncProto*> protos;
  for (const auto& child : children_) protos.push_back(child->ToProto(L, source));
  f->children = CopyArray(L, protos, f->num_children);

  std::vector<LocalInfo> locvars;
  for (const LocalVar& v : locvars_) locvars.push_back(LocalInfo{MakeString(L, v.name), v.startpc, v.endpc});
  f->locals = CopyArray(L, locvars, f->num_locals);

  std::vector<StringObj*> names;
  for (const UpvalDesc& u : upvalues_) names.push_back(MakeString(L, u.name));
  f->upvalue_names = CopyArray(L, names, f->num_upvalue_names);
  return f;
}

}  // namespace lua
