// Instr encoding of the script virtual machine (shared by the code generator, the VM, the
// chunk dumper and loader).
//
// An instruction is 32 bits: opcode in bits 0-5, C in bits 6-14, B in bits 15-23, A in bits 24-31.
// Bx is B and C together (18 bits, unsigned); sBx is Bx minus kMaxArgSBx (signed jumps).
//
// RK(x): x < kMaxRegisters is register x, otherwise constant (x - kMaxRegisters).
// R(x): register; Kst(x): constant; Gbl: the running function's environment table.
//
//  MOVE      A B    R(A) := R(B)
//  LOADK     A Bx   R(A) := Kst(Bx)
//  LOADBOOL  A B C  R(A) := (Bool)B; if (C) pc++
//  LOADNIL   A B    R(A) := ... := R(B) := nil
//  GETUPVAL  A B    R(A) := UpValue[B]
//  GETGLOBAL A Bx   R(A) := Gbl[Kst(Bx)]
//  GETTABLE  A B C  R(A) := R(B)[RK(C)]
//  SETGLOBAL A Bx   Gbl[Kst(Bx)] := R(A)
//  SETUPVAL  A B    UpValue[B] := R(A)
//  SETTABLE  A B C  R(A)[RK(B)] := RK(C)
//  NEWTABLE  A B C  R(A) := {} with array size DecodeTableSize(B) and hash size DecodeTableSize(C)
//  SELF      A B C  R(A+1) := R(B); R(A) := R(B)[RK(C)]
//  ADD SUB MUL DIV BAND BOR SHL SHR POW   A B C   R(A) := RK(B) op RK(C)
//  UNM       A B    R(A) := -R(B)
//  NOT       A B    R(A) := not R(B)
//  CONCAT    A B C  R(A) := R(B) .. ... .. R(C)   (B < C)
//  JMP       sBx    pc += sBx
//  EQ        A B C  if ((RK(B) == RK(C)) ~= A) then pc++
//  LT        A B C  if ((RK(B) <  RK(C)) ~= A) then pc++
//  LE        A B C  if ((RK(B) <= RK(C)) ~= A) then pc++
//  TEST      A B C  if (truth of R(B)) == C then R(A) := R(B) else pc++
//  CALL      A B C  R(A), ..., R(A+C-2) := R(A)(R(A+1), ..., R(A+B-1))
//                   B == 0: arguments up to the top; C == 0: results set the top
//  TAILCALL  A B C  return R(A)(R(A+1), ..., R(A+B-1))   (C is always 0)
//  RETURN    A B    return R(A), ..., R(A+B-2); B == 0: up to the top
//  FORLOOP   A sBx  R(A) += R(A+2); if R(A) <?= R(A+1) then pc += sBx
//                   (<= for a positive step, >= otherwise; the code before the loop stores
//                   R(A) := R(A) - R(A+2) and jumps to this instruction)
//  TFORLOOP  A C    R(A+2), ..., R(A+2+C) := R(A)(R(A+1), R(A+2)); if R(A+2) == nil then pc++
//                   (the next instruction is the JMP back to the loop body; the call is made
//                   in R(A+3+C) .. R(A+5+C), which the frame must have room for)
//  TFORPREP  A sBx  if R(A) is a table then R(A+1) := R(A); R(A) := next; then pc += sBx
//  SETLIST   A Bx   R(A)[Bx - Bx % kListBatch + i] := R(A+i), 1 <= i <= Bx % kListBatch + 1
//  SETLISTO  A Bx   as SETLIST, with the values R(A+1) up to the top
//  CLOSE     A      close all upvalues at or above R(A)
//  CLOSURE   A Bx   R(A) := closure(KPROTO[Bx]); followed by one pseudo-instruction per
//                   upvalue: MOVE 0 B (captures local R(B)) or GETUPVAL 0 B (upvalue B)
#ifndef OSTRAND_SCRIPT_LUA_OPCODES_H
#define OSTRAND_SCRIPT_LUA_OPCODES_H

#include <cstdint>

namespace lua {

typedef uint32_t Instr;

enum OpCode : int {
  OP_MOVE = 0,
  OP_LOADK,
  OP_LOADBOOL,
  OP_LOADNIL,
  OP_GETUPVAL,
  OP_GETGLOBAL,
  OP_GETTABLE,
  OP_SETGLOBAL,
  OP_SETUPVAL,
  OP_SETTABLE,
  OP_NEWTABLE,
  OP_SELF,
  OP_ADD,
  OP_SUB,
  OP_MUL,
  OP_DIV,
  OP_BAND,
  OP_BOR,
  OP_SHL,
  OP_SHR,
  OP_POW,
  OP_UNM,
  OP_NOT,
  OP_CONCAT,
  OP_JMP,
  OP_EQ,
  OP_LT,
  OP_LE,
  OP_TEST,
  OP_CALL,
  OP_TAILCALL,
  OP_RETURN,
  OP_FORLOOP,
  OP_TFORLOOP,
  OP_TFORPREP,
  OP_SETLIST,
  OP_SETLISTO,
  OP_CLOSE,
  OP_CLOSURE,
};
constexpr int kNumOpcodes = OP_CLOSURE + 1;

constexpr int kBitsOp = 6;
constexpr int kBitsA = 8;
constexpr int kBitsB = 9;
constexpr int kBitsC = 9;
constexpr int kBitsBx = kBitsB + kBitsC;
constexpr int kShiftC = kBitsOp;
constexpr int kShiftB = kShiftC + kBitsC;
constexpr int kShiftBx = kShiftC;
constexpr int kShiftA = kShiftB + kBitsB;

constexpr int kMaxArgA = (1 << kBitsA) - 1;
constexpr int kMaxArgB = (1 << kBitsB) - 1;
constexpr int kMaxArgC = (1 << kBitsC) - 1;
constexpr int kMaxArgBx = (1 << kBitsBx) - 1;
constexpr int kMaxArgSBx = kMaxArgBx >> 1;

// Registers per function; RK operands at or above it name constants.
constexpr int kMaxRegisters = 250;
// Values a SETLIST stores at most.
constexpr int kListBatch = 32;
// Limit of a function's upvalues and of its locals.
constexpr int kMaxUpvalues = 32;
constexpr int kMaxLocals = 200;

inline OpCode OpOf(Instr i) { return static_cast<OpCode>(i & ((1u << kBitsOp) - 1)); }
inline int ArgA(Instr i) { return static_cast<int>(i >> kShiftA); }
inline int ArgB(Instr i) { return static_cast<int>((i >> kShiftB) & kMaxArgB); }
inline int ArgC(Instr i) { return static_cast<int>((i >> kShiftC) & kMaxArgC); }
inline int ArgBx(Instr i) { return static_cast<int>((i >> kShiftBx) & kMaxArgBx); }
inline int ArgSBx(Instr i) { return ArgBx(i) - kMaxArgSBx; }
inline bool IsConstantArg(int x) { return x >= kMaxRegisters; }

inline Instr EncodeABC(OpCode o, int a, int b, int c) {
  return static_cast<Instr>(o) | (static_cast<Instr>(a) << kShiftA) |
         (static_cast<Instr>(b) << kShiftB) | (static_cast<Instr>(c) << kShiftC);
}
inline Instr EncodeABx(OpCode o, int a, int bx) {
  return static_cast<Instr>(o) | (static_cast<Instr>(a) << kShiftA) |
         (static_cast<Instr>(bx) << kShiftBx);
}
inline void SetOp(Instr& i, OpCode o) { i = (i & ~((1u << kBitsOp) - 1)) | o; }
inline void SetArgA(Instr& i, int a) {
  i = (i & ~(static_cast<Instr>(kMaxArgA) << kShiftA)) | (static_cast<Instr>(a) << kShiftA);
}
inline void SetArgB(Instr& i, int b) {
  i = (i & ~(static_cast<Instr>(kMaxArgB) << kShiftB)) | (static_cast<Instr>(b) << kShiftB);
}
inline void SetArgC(Instr& i, int c) {
  i = (i & ~(static_cast<Instr>(kMaxArgC) << kShiftC)) | (static_cast<Instr>(c) << kShiftC);
}
inline void SetArgBx(Instr& i, int bx) {
  i = (i & ~(static_cast<Instr>(kMaxArgBx) << kShiftBx)) | (static_cast<Instr>(bx) << kShiftBx);
}
inline void SetArgSBx(Instr& i, int sbx) { SetArgBx(i, sbx + kMaxArgSBx); }

// Table sizes in NEWTABLE are "floating-point bytes": values below 8 stand for themselves, others
// for (8 + low three bits) << (high bits - 1). EncodeTableSize rounds up.
inline int DecodeTableSize(int x) {
  if (x < 8) return x;
  int e = (x >> 3) - 1;
  if (e > 21) e = 21;
  return ((x & 7) + 8) << e;
}
inline int EncodeTableSize(unsigned int x) {
  if (x < 8) return static_cast<int>(x);
  int e = 1;
  while (x >= 16) {
    x = (x + 1) >> 1;
    e++;
  }
  return (e << 3) | static_cast<int>(x - 8);
}

extern const char* const kOpNames[kNumOpcodes];

}  // namespace lua

#endif
