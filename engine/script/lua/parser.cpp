#include "engine/script/lua/parser.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "engine/script/lua/frontend.h"

namespace lua {

namespace {

// Nesting of statements and expressions, which also bounds the parser's own recursion.
constexpr int kMaxLevels = 200;
constexpr int kMaxWhileCondition = 100;
constexpr int kMaxLoopCount = 100;
// A hint only saves rehashing; beyond this it would let a script reserve gigabytes up front.
constexpr double kMaxSizeHint = 1 << 16;
constexpr int kUnaryPriority = 8;

struct Priority {
  int left;
  int right;
};

// Indexed by BinOpr.
const Priority kPriority[] = {
    {6, 6}, {6, 6}, {7, 7}, {7, 7},          // + - * /
    {8, 8}, {8, 8}, {8, 8}, {8, 8},          // & | << >>
    {10, 9},                                  // ^ (right associative)
    {5, 4},                                   // .. (right associative)
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3},  // ~= == < <= > >=
    {2, 2}, {1, 1},                           // and or
};

UnOpr GetUnOpr(int token) {
  switch (token) {
    case TK_NOT: return OPR_NOT;
    case '-': return OPR_MINUS;
    default: return OPR_NOUNOPR;
  }
}

BinOpr GetBinOpr(int token) {
  switch (token) {
    case '+': return OPR_ADD;
    case '-': return OPR_SUB;
    case '*': return OPR_MUL;
    case '/': return OPR_DIV;
    case '&': return OPR_BAND;
    case '|': return OPR_BOR;
    case TK_SHL: return OPR_SHL;
    case TK_SHR: return OPR_SHR;
    case '^': return OPR_POW;
    case TK_CONCAT: return OPR_CONCAT;
    case TK_NE: return OPR_NE;
    case TK_EQ: return OPR_EQ;
    case '<': return OPR_LT;
    case TK_LE: return OPR_LE;
    case '>': return OPR_GT;
    case TK_GE: return OPR_GE;
    case TK_AND: return OPR_AND;
    case TK_OR: return OPR_OR;
    default: return OPR_NOBINOPR;
  }
}

bool BlockFollow(int token) {
  return token == TK_ELSE || token == TK_ELSEIF || token == TK_END || token == TK_UNTIL || token == TK_EOS;
}

std::string Quoted(int token) { return "`" + Lexer::TokenName(token) + "'"; }

}  // namespace

struct Parser::LhsAssign {
  LhsAssign* prev = nullptr;
  ExpDesc v;
};

struct Parser::ConsControl {
  ExpDesc v;  // last list item read
  ExpDesc* t = nullptr;
  int nh = 0;
  int na = 0;
  int tostore = 0;  // list items waiting for a SETLIST
};

// ---- helpers ----

bool Parser::TestNext(int c) {
  if (Tok() != c) return false;
  Next();
  return true;
}

void Parser::Check(int c) const {
  if (Tok() != c) Error(Quoted(c) + " expected");
}

void Parser::CheckNext(int c) {
  Check(c);
  Next();
}

void Parser::CheckMatch(int what, int who, int where) {
  if (TestNext(what)) return;
  if (where == lexer_.line()) Error(Quoted(what) + " expected");
  Error(Quoted(what) + " expected (to close " + Quoted(who) + " at line " + std::to_string(where) + ")");
}

std::string Parser::CheckName() {
  if (Tok() != TK_NAME) Error("<name> expected");
  std::string name = lexer_.Current().str;
  Next();
  return name;
}

void Parser::CodeString(ExpDesc& e, const std::string& s) {
  e = ExpDesc{};
  e.k = VK;
  e.info = fs_->StringK(s);
}

void Parser::EnterLevel() {
  if (++level_ > kMaxLevels) Error("chunk has too many syntax levels");
}

// ---- statements ----

std::unique_ptr<FuncState> Parser::MainFunction() {
  auto main = std::make_unique<FuncState>(lexer_, nullptr);
  fs_ = main.get();
  fs_->set_vararg();
  Next();
  Chunk();
  Check(TK_EOS);
  fs_->Close();
  return main;
}

void Parser::Chunk() {
  EnterLevel();
  bool islast = false;
  while (!islast && !BlockFollow(Tok())) {
    islast = Statement();
    TestNext(';');
    fs_->set_freereg(fs_->nactvar());
  }
  LeaveLevel();
}

void Parser::Block() {
  BlockCnt bl;
  fs_->EnterBlock(bl, false);
  Chunk();
  fs_->LeaveBlock();
}

// Returns true for the statements that must end their block.
bool Parser::Statement() {
  int line = lexer_.line();
  switch (Tok()) {
    case TK_IF:
      IfStat(line);
      return false;
    case TK_WHILE:
      WhileStat(line);
      return false;
    case TK_DO:
      Next();
      Block();
      CheckMatch(TK_END, TK_DO, line);
      return false;
    case TK_FOR:
      ForStat(line);
      return false;
    case TK_REPEAT:
      RepeatStat(line);
      return false;
    case TK_FUNCTION:
      FuncStat(line);
      return false;
    case TK_LOCAL:
      Next();
      if (TestNext(TK_FUNCTION)) {
        LocalFunc();
      } else {
        LocalStat();
      }
      return false;
    case TK_RETURN:
      Next();
      RetStat();
      return true;
    case TK_BREAK:
      Next();
      LoopExit(true);
      return true;
    case TK_CONTINUE:
      Next();
      LoopExit(false);
      return true;
    default:
      ExprStat();
      return false;
  }
}

int Parser::Cond() {
  ExpDesc v;
  Expr(v);
  if (v.k == VNIL) v.k = VFALSE;  // both are false here
  fs_->GoIfTrue(v);
  return v.f;
}

int Parser::TestThenBlock() {
  Next();  // IF or ELSEIF
  int flist = Cond();
  CheckNext(TK_THEN);
  Block();
  return flist;
}

void Parser::IfStat(int line) {
  int flist = TestThenBlock();
  int escapelist = NO_JUMP;
  while (Tok() == TK_ELSEIF) {
    fs_->Concat(escapelist, fs_->Jump());
    fs_->PatchToHere(flist);
    flist = TestThenBlock();
  }
  if (Tok() == TK_ELSE) {
    fs_->Concat(escapelist, fs_->Jump());
    fs_->PatchToHere(flist);
    Next();
    Block();
  } else {
    fs_->Concat(escapelist, flist);
  }
  fs_->PatchToHere(escapelist);
  CheckMatch(TK_END, TK_IF, line);
}

void Parser::WhileStat(int line) {
  Next();
  int whileinit = fs_->GetLabel();
  int exitlist = Cond();
  if (fs_->pc() - whileinit > kMaxWhileCondition) Error("`while' condition too complex");
  BlockCnt bl;
  fs_->EnterBlock(bl, true);
  CheckNext(TK_DO);
  Block();
  fs_->PatchList(fs_->Jump(), whileinit);
  fs_->PatchList(bl.continuelist, whileinit);
  CheckMatch(TK_END, TK_WHILE, line);
  fs_->LeaveBlock();
  fs_->PatchToHere(exitlist);
}

void Parser::RepeatStat(int line) {
  int repeatinit = fs_->GetLabel();
  BlockCnt bl;
  fs_->EnterBlock(bl, true);
  Next();
  Block();
  CheckMatch(TK_UNTIL, TK_REPEAT, line);
  fs_->PatchToHere(bl.continuelist);  // a continue evaluates the condition
  fs_->PatchList(Cond(), repeatinit);
  fs_->LeaveBlock();
}

void Parser::ForStat(int line) {
  BlockCnt bl;
  fs_->EnterBlock(bl, true);
  Next();
  std::string varname = CheckName();
  switch (Tok()) {
    case '=':
      ForNum(varname, line);
      break;
    case ',':
    case TK_IN:
      ForList(varname);
      break;
    default:
      Error("`=' or `in' expected");
  }
  CheckMatch(TK_END, TK_FOR, line);
  fs_->LeaveBlock();
}

// The loop variable is the counter itself; FORLOOP adds the step before each pass, so the
// counter starts one step early.
void Parser::ForNum(const std::string& varname, int line) {
  int base = fs_->freereg();
  fs_->NewLocalVar(varname);
  fs_->NewLocalVar("(for limit)");
  fs_->NewLocalVar("(for step)");
  CheckNext('=');
  Exp1();
  CheckNext(',');
  Exp1();
  if (TestNext(',')) {
    Exp1();
  } else {
    fs_->CodeABx(OP_LOADK, fs_->freereg(), fs_->NumberK(1));
    fs_->ReserveRegs(1);
  }
  fs_->CodeABC(OP_SUB, base, base, base + 2);
  int prep = fs_->Jump();
  ForBody(base, line, 3, prep, true);
}

void Parser::ForList(const std::string& indexname) {
  int base = fs_->freereg();
  fs_->NewLocalVar("(for generator)");
  fs_->NewLocalVar("(for state)");
  fs_->NewLocalVar(indexname);
  int nvars = 3;
  while (TestNext(',')) {
    fs_->NewLocalVar(CheckName());
    ++nvars;
  }
  CheckNext(TK_IN);
  int line = lexer_.line();
  ExpDesc e;
  AdjustAssign(3, ExpList1(e), e);
  fs_->ReserveRegs(nvars - 3);
  fs_->EnsureStack(3);  // TFORLOOP calls the generator above the loop's variables
  int prep = fs_->CodeABx(OP_TFORPREP, base, NO_JUMP + kMaxArgSBx);
  ForBody(base, line, nvars, prep, false);
}

void Parser::ForBody(int base, int line, int nvars, int prep, bool isnum) {
  BlockCnt* loop = fs_->block();
  fs_->AdjustLocalVars(nvars);
  CheckNext(TK_DO);
  Block();
  fs_->PatchToHere(prep);
  fs_->PatchToHere(loop->continuelist);
  if (isnum) {
    int endfor = fs_->CodeABx(OP_FORLOOP, base, NO_JUMP + kMaxArgSBx);
    fs_->PatchList(endfor, prep + 1);
  } else {
    fs_->CodeABC(OP_TFORLOOP, base, 0, nvars - 3);  // C is one less than the loop's variables
    fs_->PatchList(fs_->Jump(), prep + 1);
  }
  fs_->FixLine(line);
}

void Parser::FuncStat(int line) {
  Next();
  ExpDesc v;
  ExpDesc b;
  bool needself = FuncName(v);
  Body(b, needself, line);
  fs_->StoreVar(v, b);
  fs_->FixLine(line);
}

bool Parser::FuncName(ExpDesc& v) {
  fs_->SingleVar(CheckName(), v);
  while (Tok() == '.') Field(v);
  if (Tok() != ':') return false;
  Field(v);
  return true;
}

void Parser::LocalFunc() {
  fs_->NewLocalVar(CheckName());
  ExpDesc v;
  v.k = VLOCAL;
  v.info = fs_->freereg();
  fs_->ReserveRegs(1);
  fs_->AdjustLocalVars(1);
  ExpDesc b;
  Body(b, false, lexer_.line());
  fs_->StoreVar(v, b);
  fs_->StartLastLocalHere();
}

void Parser::LocalStat() {
  int nvars = 0;
  do {
    fs_->NewLocalVar(CheckName());
    ++nvars;
  } while (TestNext(','));
  ExpDesc e;
  int nexps = TestNext('=') ? ExpList1(e) : 0;
  AdjustAssign(nvars, nexps, e);
  fs_->AdjustLocalVars(nvars);
}

void Parser::RetStat() {
  int first = 0;
  int nret = 0;
  if (!BlockFollow(Tok()) && Tok() != ';') {
    ExpDesc e;
    nret = ExpList1(e);
    if (e.k == VCALL) {
      fs_->SetCallReturns(e, LUA_MULTRET);
      if (nret == 1) SetOp(fs_->instr(e), OP_TAILCALL);
      first = fs_->nactvar();
      nret = LUA_MULTRET;
    } else if (nret == 1) {
      first = fs_->Exp2AnyReg(e);
    } else {
      fs_->Exp2NextReg(e);
      first = fs_->nactvar();
    }
  }
  fs_->Ret(first, nret);
}

int Parser::LoopCount() {
  if (Tok() != TK_NUMBER) return 1;
  double n = lexer_.Current().number;
  if (n != std::floor(n)) Error("loop block number must be integer");
  if (n < 1 || n > kMaxLoopCount) Error("loop block number out of range");
  Next();
  return static_cast<int>(n);
}

// break N / continue N: the N-th enclosing loop, the innermost being 1.
void Parser::LoopExit(bool isbreak) {
  int n = LoopCount();
  BlockCnt* bl = fs_->block();
  BlockCnt* inner = nullptr;  // the block just inside the target loop
  bool upval = false;
  int loops = 0;
  for (; bl != nullptr; inner = bl, bl = bl->previous) {
    if (bl->isloop && ++loops == n) break;
    upval = upval || bl->upval;
  }
  if (bl == nullptr) Error(isbreak ? "no loop to break" : "no loop to continue");
  if (isbreak) {
    if (upval) fs_->CodeABC(OP_CLOSE, bl->nactvar, 0, 0);
    fs_->Concat(bl->breaklist, fs_->Jump());
  } else {
    // The loop's own variables live on; only what the pass declared is closed.
    if (upval) fs_->CodeABC(OP_CLOSE, inner->nactvar, 0, 0);
    fs_->Concat(bl->continuelist, fs_->Jump());
  }
}

void Parser::ExprStat() {
  LhsAssign v;
  PrimaryExp(v.v);
  if (v.v.k == VCALL) {
    fs_->SetCallReturns(v.v, 0);  // a call statement keeps no results
  } else {
    Assignment(&v, 1);
  }
}

// In "a[i], i = ..." the table or key register of an earlier target may be a local assigned
// later; it is copied first so every target sees the old value.
void Parser::CheckConflict(LhsAssign* lh, const ExpDesc& v) {
  int extra = fs_->freereg();
  bool conflict = false;
  for (; lh != nullptr; lh = lh->prev) {
    if (lh->v.k != VINDEXED) continue;
    if (lh->v.info == v.info) {
      conflict = true;
      lh->v.info = extra;
    }
    if (lh->v.aux == v.info) {
      conflict = true;
      lh->v.aux = extra;
    }
  }
  if (conflict) {
    fs_->CodeABC(OP_MOVE, extra, v.info, 0);
    fs_->ReserveRegs(1);
  }
}

void Parser::Assignment(LhsAssign* lh, int nvars) {
  if (lh->v.k < VLOCAL || lh->v.k > VINDEXED) Error("syntax error");
  EnterLevel();
  if (TestNext(',')) {
    LhsAssign nv;
    nv.prev = lh;
    PrimaryExp(nv.v);
    if (nv.v.k == VLOCAL) CheckConflict(lh, nv.v);
    Assignment(&nv, nvars + 1);
  } else {
    CheckNext('=');
    ExpDesc e;
    int nexps = ExpList1(e);
    if (nexps == nvars) {
      fs_->SetCallReturns(e, 1);
      fs_->StoreVar(lh->v, e);
      LeaveLevel();
      return;
    }
    AdjustAssign(nvars, nexps, e);
    if (nexps > nvars) fs_->set_freereg(fs_->freereg() - (nexps - nvars));
  }
  ExpDesc e;
  e.k = VNONRELOC;
  e.info = fs_->freereg() - 1;
  fs_->StoreVar(lh->v, e);
  LeaveLevel();
}

void Parser::AdjustAssign(int nvars, int nexps, ExpDesc& e) {
  int extra = nvars - nexps;
  if (e.k == VCALL) {
    extra = extra + 1 < 0 ? 0 : extra + 1;
    fs_->SetCallReturns(e, extra);
    if (extra > 1) fs_->ReserveRegs(extra - 1);
    return;
  }
  if (e.k != VVOID) fs_->Exp2NextReg(e);
  if (extra > 0) {
    int reg = fs_->freereg();
    fs_->ReserveRegs(extra);
    fs_->Nil(reg, extra);
  }
}

// ---- expressions ----

void Parser::Expr(ExpDesc& v) { SubExpr(v, 0); }

// Reads operators binding tighter than limit; returns the first operator it left.
BinOpr Parser::SubExpr(ExpDesc& v, int limit) {
  EnterLevel();
  UnOpr uop = GetUnOpr(Tok());
  if (uop != OPR_NOUNOPR) {
    Next();
    SubExpr(v, kUnaryPriority);
    fs_->Prefix(uop, v);
  } else {
    SimpleExp(v);
  }
  BinOpr op = GetBinOpr(Tok());
  while (op != OPR_NOBINOPR && kPriority[op].left > limit) {
    Next();
    fs_->Infix(op, v);
    ExpDesc v2;
    BinOpr nextop = SubExpr(v2, kPriority[op].right);
    fs_->Posfix(op, v, v2);
    op = nextop;
  }
  LeaveLevel();
  return op;
}

void Parser::SimpleExp(ExpDesc& v) {
  v = ExpDesc{};
  switch (Tok()) {
    case TK_NUMBER:
      v.k = VKNUM;
      v.nval = lexer_.Current().number;
      break;
    case TK_STRING:
      CodeString(v, lexer_.Current().str);
      break;
    case TK_WSTRING:
      v.k = VK;
      v.info = fs_->WStringK(lexer_.Current().wstr);
      break;
    case TK_NIL:
      v.k = VNIL;
      break;
    case TK_TRUE:
      v.k = VTRUE;
      break;
    case TK_FALSE:
      v.k = VFALSE;
      break;
    case '{':
      Constructor(v);
      return;
    case TK_FUNCTION:
      Next();
      Body(v, false, lexer_.line());
      return;
    default:
      PrimaryExp(v);
      return;
  }
  Next();
}

void Parser::PrefixExp(ExpDesc& v) {
  switch (Tok()) {
    case '(': {
      int line = lexer_.line();
      Next();
      Expr(v);
      CheckMatch(')', '(', line);
      fs_->DischargeVars(v);
      return;
    }
    case TK_NAME:
      fs_->SingleVar(CheckName(), v);
      return;
    default:
      Error("unexpected symbol");
  }
}

void Parser::PrimaryExp(ExpDesc& v) {
  PrefixExp(v);
  for (;;) {
    switch (Tok()) {
      case '.':
        Field(v);
        break;
      case '[': {
        fs_->Exp2AnyReg(v);
        ExpDesc key;
        YIndex(key);
        fs_->Indexed(v, key);
        break;
      }
      case ':': {
        Next();
        ExpDesc key;
        CodeString(key, CheckName());
        fs_->Self(v, key);
        FuncArgs(v);
        break;
      }
      case '(':
      case TK_STRING:
      case '{':
        fs_->Exp2NextReg(v);
        FuncArgs(v);
        break;
      default:
        return;
    }
  }
}

void Parser::Field(ExpDesc& v) {
  fs_->Exp2AnyReg(v);
  Next();  // '.' or ':'
  ExpDesc key;
  CodeString(key, CheckName());
  fs_->Indexed(v, key);
}

void Parser::YIndex(ExpDesc& v) {
  Next();  // '['
  Expr(v);
  fs_->Exp2Val(v);
  CheckNext(']');
}

void Parser::FuncArgs(ExpDesc& f) {
  int line = lexer_.line();
  ExpDesc args;
  switch (Tok()) {
    case '(':
      if (line != lexer_.lastline()) Error("ambiguous syntax (function call x new statement)");
      Next();
      if (Tok() != ')') {
        ExpList1(args);
        fs_->SetCallReturns(args, LUA_MULTRET);
      }
      CheckMatch(')', '(', line);
      break;
    case '{':
      Constructor(args);
      break;
    case TK_STRING:
      CodeString(args, lexer_.Current().str);
      Next();
      break;
    default:
      Error("function arguments expected");
  }
  int base = f.info;
  int nparams;
  if (args.k == VCALL) {
    nparams = LUA_MULTRET;
  } else {
    if (args.k != VVOID) fs_->Exp2NextReg(args);
    nparams = fs_->freereg() - (base + 1);
  }
  f = ExpDesc{};
  f.k = VCALL;
  f.info = fs_->CodeABC(OP_CALL, base, nparams + 1, 2);
  fs_->FixLine(line);
  fs_->set_freereg(base + 1);  // the call leaves one result by default
}

int Parser::ExpList1(ExpDesc& v) {
  int n = 1;
  Expr(v);
  while (TestNext(',')) {
    fs_->Exp2NextReg(v);
    Expr(v);
    ++n;
  }
  return n;
}

void Parser::Exp1() {
  ExpDesc e;
  Expr(e);
  fs_->Exp2NextReg(e);
}

void Parser::Body(ExpDesc& e, bool needself, int line) {
  auto child = std::make_unique<FuncState>(lexer_, fs_);
  child->set_linedefined(line);
  FuncState* outer = fs_;
  fs_ = child.get();
  CheckNext('(');
  if (needself) {
    fs_->NewLocalVar("self");
    fs_->AdjustLocalVars(1);
  }
  ParList();
  CheckNext(')');
  Chunk();
  CheckMatch(TK_END, TK_FUNCTION, line);
  fs_->Close();
  fs_ = outer;

  const FuncState& f = *child;
  int index = fs_->AddChild(std::move(child));
  e = ExpDesc{};
  e.k = VRELOCABLE;
  e.info = fs_->CodeABx(OP_CLOSURE, 0, index);
  for (const UpvalDesc& u : f.upvalues()) {
    fs_->CodeABC(u.inParentLocal ? OP_MOVE : OP_GETUPVAL, 0, u.index, 0);
  }
}

// A vararg function receives its extra arguments in the local `arg`, a table the call makes.
void Parser::ParList() {
  int nparams = 0;
  bool vararg = false;
  if (Tok() != ')') {
    do {
      switch (Tok()) {
        case TK_DOTS:
          Next();
          vararg = true;
          break;
        case TK_NAME:
          fs_->NewLocalVar(CheckName());
          ++nparams;
          break;
        default:
          Error("<name> or `...' expected");
      }
    } while (!vararg && TestNext(','));
  }
  fs_->AdjustLocalVars(nparams);
  fs_->set_numparams(fs_->nactvar());
  if (vararg) {
    fs_->set_vararg();
    fs_->NewLocalVar("arg");
    fs_->AdjustLocalVars(1);
  }
  fs_->ReserveRegs(fs_->nactvar());
}

// "{" ["&" hash-size ["&" array-size]] items "}": the hints only raise the sizes the items give.
void Parser::Constructor(ExpDesc& t) {
  int line = lexer_.line();
  int pc = fs_->CodeABC(OP_NEWTABLE, 0, 0, 0);
  ConsControl cc;
  cc.t = &t;
  t = ExpDesc{};
  t.k = VRELOCABLE;
  t.info = pc;
  fs_->Exp2NextReg(t);
  CheckNext('{');
  int hashHint = 0;
  int arrayHint = 0;
  if (TestNext('&')) {
    hashHint = SizeHint(line);
    if (TestNext('&')) arrayHint = SizeHint(line);
  }
  do {
    TestNext(';');
    if (Tok() == '}') break;
    CloseListField(cc);
    switch (Tok()) {
      case TK_NAME:
        if (lexer_.Lookahead().token == '=') {
          RecField(cc);
        } else {
          ListField(cc);
        }
        break;
      case '[':
        RecField(cc);
        break;
      default:
        ListField(cc);
        break;
    }
  } while (TestNext(',') || TestNext(';'));
  CheckMatch('}', '{', line);
  LastListField(cc);
  SetArgB(fs_->instr(pc), EncodeTableSize(static_cast<unsigned>(std::max(cc.na, arrayHint))));
  SetArgC(fs_->instr(pc), EncodeTableSize(static_cast<unsigned>(std::max(cc.nh, hashHint))));
}

int Parser::SizeHint(int line) {
  if (Tok() != TK_NUMBER) Error("size expected following & (line " + std::to_string(line) + ")");
  double n = std::trunc(lexer_.Current().number);
  Next();
  if (!(n > 0)) return 0;
  return static_cast<int>(std::min(n, kMaxSizeHint));
}

void Parser::RecField(ConsControl& cc) {
  int reg = fs_->freereg();
  ExpDesc key;
  if (Tok() == TK_NAME) {
    CodeString(key, CheckName());
  } else {
    YIndex(key);
  }
  ++cc.nh;
  CheckNext('=');
  int rkkey = fs_->Exp2RK(key);
  ExpDesc val;
  Expr(val);
  fs_->CodeABC(OP_SETTABLE, cc.t->info, rkkey, fs_->Exp2RK(val));
  fs_->set_freereg(reg);
}

void Parser::ListField(ConsControl& cc) {
  Expr(cc.v);
  if (cc.na >= kMaxArgBx) Error("too many items in a constructor (limit=" + std::to_string(kMaxArgBx) + ")");
  ++cc.na;
  ++cc.tostore;
}

void Parser::CloseListField(ConsControl& cc) {
  if (cc.v.k == VVOID) return;
  fs_->Exp2NextReg(cc.v);
  cc.v.k = VVOID;
  if (cc.tostore == kListBatch) {
    fs_->CodeABx(OP_SETLIST, cc.t->info, cc.na - 1);
    cc.tostore = 0;
    fs_->set_freereg(cc.t->info + 1);
  }
}

void Parser::LastListField(ConsControl& cc) {
  if (cc.tostore == 0) return;
  if (cc.v.k == VCALL) {
    fs_->SetCallReturns(cc.v, LUA_MULTRET);
    fs_->CodeABx(OP_SETLISTO, cc.t->info, cc.na - 1);
  } else {
    if (cc.v.k != VVOID) fs_->Exp2NextReg(cc.v);
    fs_->CodeABx(OP_SETLIST, cc.t->info, cc.na - 1);
  }
  fs_->set_freereg(cc.t->info + 1);
}

// ---- entry point ----

namespace {

const char* StreamBlock(void* ud, size_t* size) {
  auto* z = static_cast<ChunkStream*>(ud);
  if (z->avail == 0) {
    if (z->Fill() == EOZ) {
      *size = 0;
      return nullptr;
    }
    // Fill consumed the block's first byte; hand over the whole block.
    z->cursor--;
    z->avail++;
  }
  const char* block = z->cursor;
  *size = z->avail;
  z->cursor += z->avail;
  z->avail = 0;
  return block;
}

}  // namespace

FuncProto* ParseChunk(lua_State* L, ChunkStream* z, const char* chunkname) {
  try {
    Lexer lexer(StreamBlock, z, chunkname);
    Parser parser(lexer);
    std::unique_ptr<FuncState> main = parser.MainFunction();
    return main->ToProto(L, chunkname);
  } catch (const SyntaxError& e) {
    lua_pushstring(L, e.what());
    Throw(L, LUA_ERRSYNTAX);
  } catch (const std::bad_alloc&) {
    lua_pushstring(L, "not enough memory");
    Throw(L, LUA_ERRMEM);
  }
}

}  // namespace lua
