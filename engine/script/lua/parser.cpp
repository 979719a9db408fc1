/*
 * Builds a syntax tree for one chunk from the lexer's tokens by recursive descent, allocating
 * every node in the chunk's pool and keeping one FunctionNode per function body in
 * chunk->functions, with the main function first. The statement routines call the expression
 * routines, which call back into the statement routines for function bodies. The members stats_,
 * exprs_, vars_ and items_ work as shared stacks: each construct records a mark, pushes its items
 * and takes them back with Collect, so nested constructs never mix entries. function_ and loops_
 * describe the function being read; FunctionBody saves and restores them around each nested
 * function. Binary operators are parsed by priority climbing in ExpressionAbove, which also folds
 * arithmetic on literals and the negation of literals.
 */
#include "engine/script/lua/parser.h"

#include <cmath>

namespace lua {

namespace {

// Nesting of blocks and expressions the parser accepts.
constexpr int kMaxLevels = 200;
// Highest loop count `break N` and `continue N` take.
constexpr int kMaxLoopCount = 100;
// Limit for the operand of `not` and unary minus: only a binary operator whose left priority is
// above 8 binds tighter, which is just `^`. So -x^2 reads as -(x^2), while -a*b and -a & b read as
// (-a)*b and (-a) & b.
constexpr int kUnaryPriority = 8;
// A hint only saves rehashing; beyond this it would let a script reserve gigabytes up front.
constexpr int kMaxSizeHint = 1 << 16;

// left is compared with the caller's limit and right is the limit passed for the right operand. A
// right priority below left makes the operator right-associative: in a..b..c the right side is
// read with limit 4 and takes the second `..` (left 5), giving a..(b..c). With {6,6}, a+b+c stops
// at the second `+` and gives (a+b)+c.
struct Priority {
  int left;
  int right;
};

// Binding strength of a binary operator token; left 0 for tokens that are not operators.
Priority PriorityOf(int token) {
  switch (token) {
    case TK_OR: return {1, 1};
    case TK_AND: return {2, 2};
    case TK_EQ: case TK_NE: case '<': case TK_LE: case '>': case TK_GE: return {3, 3};
    case TK_CONCAT: return {5, 4};
    case '+': case '-': return {6, 6};
    case '*': case '/': return {7, 7};
    case '&': case '|': case TK_SHL: case TK_SHR: return {8, 8};
    case '^': return {10, 9};
    default: return {0, 0};
  }
}

// Leaves op unchanged and returns false for `and`, `or` and non-operators; MakeBinary handles
// `and` and `or` before it gets here.
bool BinaryOpOf(int token, BinaryOp* op) {
  switch (token) {
    case '+': *op = BinaryOp::Add; return true;
    case '-': *op = BinaryOp::Sub; return true;
    case '*': *op = BinaryOp::Mul; return true;
    case '/': *op = BinaryOp::Div; return true;
    case '&': *op = BinaryOp::BitAnd; return true;
    case '|': *op = BinaryOp::BitOr; return true;
    case TK_SHL: *op = BinaryOp::ShiftLeft; return true;
    case TK_SHR: *op = BinaryOp::ShiftRight; return true;
    case '^': *op = BinaryOp::Pow; return true;
    case TK_CONCAT: *op = BinaryOp::Concat; return true;
    case TK_EQ: *op = BinaryOp::Eq; return true;
    case TK_NE: *op = BinaryOp::Ne; return true;
    case '<': *op = BinaryOp::Lt; return true;
    case TK_LE: *op = BinaryOp::Le; return true;
    case '>': *op = BinaryOp::Gt; return true;
    case TK_GE: *op = BinaryOp::Ge; return true;
    default: return false;
  }
}

// Tokens that end a block; ParseBlock stops on them without consuming them, and Return uses them
// to recognize a return with no values.
bool BlockFollows(int token) {
  return token == TK_ELSE || token == TK_ELSEIF || token == TK_END || token == TK_UNTIL || token == TK_EOS;
}

// Folds arithmetic on two literals; the VM computes these four in plain double arithmetic too.
bool Fold(BinaryOp op, double a, double b, double* out) {
  // Other operators (power, bitwise, concatenation, comparisons) return false and stay BinaryExpr
  // nodes.
  switch (op) {
    case BinaryOp::Add: *out = a + b; return true;
    case BinaryOp::Sub: *out = a - b; return true;
    case BinaryOp::Mul: *out = a * b; return true;
    case BinaryOp::Div: *out = a / b; return true;
    default: return false;
  }
}

// A number written in the chunk, also in parentheses (which leave a constant a constant).
const NumberExpr* LiteralNumber(const Expr* e) {
  while (e->kind == ExprKind::Paren) e = static_cast<const ParenExpr*>(e)->inner;
  // Returns the innermost node, so the caller reads value and computed from the literal itself.
  return e->kind == ExprKind::Number ? static_cast<const NumberExpr*>(e) : nullptr;
}

// A written zero and its negation are one constant, as equal numbers are: -0 in the chunk is 0.
// Only arithmetic, at run time or folded, makes a negative zero.
double Negated(const NumberExpr& n) {
  // Example: literal 0 gives -0.0, which compares equal to 0 with computed false, so 0.0 is
  // returned; 5 gives -5; a folded zero keeps -0.0.
  const double negated = -n.value;
  return negated == 0 && !n.computed ? 0.0 : negated;
}

}  // namespace

// chunk_, pool_ and function_ must be set before the first Next(), because reading tokens and
// parsing the body already count strings into function_ and allocate from pool_.
std::unique_ptr<Chunk> Parser::Parse() {
  auto chunk = std::make_unique<Chunk>();
  chunk_ = chunk.get();
  pool_ = &chunk->pool;
  chunk->functions.push_back(std::make_unique<FunctionNode>());
  FunctionNode* main = chunk->functions.back().get();
  chunk->main = main;
  function_ = main;
  Next();
  main->body = ParseBlock();
  if (Tok() != TK_EOS) Error("<eof> expected");
  main->endLine = lexer_.lastline();
  return chunk;
}

bool Parser::TestNext(int c) {
  if (Tok() != c) return false;
  Next();
  return true;
}

void Parser::Check(int c) const {
  if (Tok() != c) Error("`" + Lexer::TokenName(c) + "' expected");
}

void Parser::CheckNext(int c) {
  Check(c);
  Next();
}

// When the closing token is missing on the opener's own line, Check reports the short message;
// otherwise the message names the opener and its line.
void Parser::CheckMatch(int what, int who, int line) {
  if (TestNext(what)) return;
  if (line == lexer_.line()) Check(what);
  Error("`" + Lexer::TokenName(what) + "' expected (to close `" + Lexer::TokenName(who) + "' at line " +
        std::to_string(line) + ")");
}

// Every name read adds one to the current function's stringCount, repeated names included.
std::string_view Parser::Name() {
  if (Tok() != TK_NAME) Error("<name> expected");
  function_->stringCount++;
  std::string_view name = pool_->Text(lexer_.Current().str);
  Next();
  return name;
}

// Callers use this right after Name() has consumed a name, so the Where describes the token that
// follows it. Text is filled only for names, numbers and strings.
Where Parser::Here() {
  const TokenValue& t = lexer_.Current();
  Where w{lexer_.line(), t.token, {}};
  if (t.token == TK_NAME) {
    w.text = pool_->Text(t.str);
  } else if (t.token == TK_NUMBER || t.token == TK_STRING || t.token == TK_WSTRING) {
    w.text = pool_->Text(t.text);
  }
  return w;
}

void Parser::EnterLevel() {
  if (++level_ > kMaxLevels) Error("too many syntax levels");
}

// Copies entries from mark to the end into the pool and shrinks the scratch vector back to mark.
// Example: an outer construct pushes 2 entries, an inner one marks 2, pushes 3 and collects them,
// leaving 2 for the outer one.
template <class T>
List<T> Parser::Collect(std::vector<T>& scratch, size_t mark) {
  List<T> list;
  list.count = static_cast<int>(scratch.size() - mark);
  list.items = pool_->CopyArray(scratch.data() + mark, scratch.size() - mark);
  scratch.resize(mark);
  return list;
}

List<Expr*> Parser::Single(Expr* e) {
  List<Expr*> list;
  list.items = pool_->CopyArray(&e, 1);
  list.count = 1;
  return list;
}

// A local named by the next token.
LocalVar* Parser::NewLocalNamed() {
  std::string_view name = Name();
  return NewLocal(name, Here());
}

LocalVar* Parser::NewLocal(std::string_view name, Where where) {
  LocalVar* v = pool_->New<LocalVar>();
  v->name = name;
  v->where = where;
  return v;
}

// ---- Statements ----

Block Parser::ParseBlock() {
  // A statement may be followed by one `;`. Once return, break or continue sets last, the loop
  // stops and the next token must be one the caller expects, such as `end`.
  EnterLevel();
  const size_t mark = stats_.size();
  bool last = false;
  while (!last && !BlockFollows(Tok())) {
    stats_.push_back(Statement(&last));
    TestNext(';');
  }
  Block block;
  block.stats = Collect(stats_, mark);
  LeaveLevel();
  return block;
}

Stat* Parser::Statement(bool* last) {
  const int line = lexer_.line();
  switch (Tok()) {
    case TK_IF: return If(line);
    case TK_WHILE: return While(line);
    case TK_DO: {
      Next();
      DoStat* s = pool_->New<DoStat>(line);
      s->body = ParseBlock();
      CheckMatch(TK_END, TK_DO, line);
      return s;
    }
    case TK_FOR: return For(line);
    case TK_REPEAT: return Repeat(line);
    case TK_FUNCTION: return FunctionStatement(line);
    case TK_LOCAL:
      Next();
      if (TestNext(TK_FUNCTION)) {
        LocalVar* var = NewLocalNamed();
        return pool_->New<LocalFunctionStat>(line, var, FunctionBody(false, line));
      }
      return Local(line);
    case TK_RETURN:
      *last = true;
      return Return(line);
    case TK_BREAK:
      *last = true;
      return LoopExit(StatKind::Break, line);
    case TK_CONTINUE:
      *last = true;
      return LoopExit(StatKind::Continue, line);
    default: return ExprStatement(line);
  }
}

Stat* Parser::If(int line) {
  IfStat* s = pool_->New<IfStat>(line);
  const size_t mark = exprs_.size();
  std::vector<Block> blocks;
  do {
    Next();  // `if' or `elseif'
    exprs_.push_back(Expression());
    CheckNext(TK_THEN);
    blocks.push_back(ParseBlock());
  } while (Tok() == TK_ELSEIF);
  if (TestNext(TK_ELSE)) {
    blocks.push_back(ParseBlock());
    // With an else part, blocks holds one more entry than conditions.
    s->hasElse = true;
  }
  CheckMatch(TK_END, TK_IF, line);
  s->conditions = Collect(exprs_, mark);
  s->blocks = Collect(blocks, 0);
  return s;
}

Stat* Parser::While(int line) {
  Next();
  Expr* condition = Expression();
  // The Where is taken after the condition, so it describes the `do` token.
  WhileStat* s = pool_->New<WhileStat>(line, condition, Here());
  CheckNext(TK_DO);
  s->body = LoopBody();
  CheckMatch(TK_END, TK_WHILE, line);
  return s;
}

Stat* Parser::Repeat(int line) {
  Next();
  RepeatStat* s = pool_->New<RepeatStat>(line);
  s->body = LoopBody();
  CheckMatch(TK_UNTIL, TK_REPEAT, line);
  // The condition is read after LoopBody has returned, so loops_ no longer counts this loop while
  // it is parsed.
  s->condition = Expression();
  return s;
}

Stat* Parser::For(int line) {
  Next();
  std::string_view name = Name();
  const Where where = Here();
  switch (Tok()) {
    case '=': return NumericFor(name, where, line);
    case ',':
    case TK_IN: return GenericFor(name, where, line);
    default: Error("`=' or `in' expected");
  }
}

Stat* Parser::NumericFor(std::string_view name, Where where, int line) {
  NumericForStat* s = pool_->New<NumericForStat>(line);
  Next();  // `='
  s->start = Expression();
  CheckNext(',');
  s->limit = Expression();
  if (TestNext(',')) s->step = Expression();
  CheckNext(TK_DO);
  // The three control locals are created only after start, limit and step have been read, so those
  // expressions do not see them.
  s->control[0] = NewLocal(name, where);
  s->control[1] = NewLocal("(for limit)", where);
  s->control[2] = NewLocal("(for step)", where);
  s->body = LoopBody();
  CheckMatch(TK_END, TK_FOR, line);
  return s;
}

Stat* Parser::GenericFor(std::string_view name, Where where, int line) {
  GenericForStat* s = pool_->New<GenericForStat>(line);
  const size_t mark = vars_.size();
  vars_.push_back(NewLocal(name, where));
  while (TestNext(',')) vars_.push_back(NewLocalNamed());
  CheckNext(TK_IN);
  s->values = ExpressionList();
  CheckNext(TK_DO);
  s->control[0] = NewLocal("(for generator)", where);
  s->control[1] = NewLocal("(for state)", where);
  s->vars = Collect(vars_, mark);
  s->body = LoopBody();
  CheckMatch(TK_END, TK_FOR, line);
  return s;
}

// function a.b.c:m() ... end assigns the function to the field (or the global).
Stat* Parser::FunctionStatement(int line) {
  Next();
  Expr* target = NameReference();
  bool method = false;
  // After `:` the loop stops and method is set. Example: function a.b:m() gives the target
  // a["b"]["m"] and a body with a leading self parameter.
  while (Tok() == '.' || Tok() == ':') {
    method = Tok() == ':';
    Next();
    const int keyLine = lexer_.line();
    Expr* key = pool_->New<StringExpr>(keyLine, Name());
    target = pool_->New<IndexExpr>(keyLine, target, key);
    if (method) break;
  }
  AssignStat* s = pool_->New<AssignStat>(line);
  Expr* function = FunctionBody(method, line);
  s->targets = Single(target);
  s->values = Single(function);
  return s;
}

Stat* Parser::Local(int line) {
  LocalStat* s = pool_->New<LocalStat>(line);
  const size_t mark = vars_.size();
  do {
    vars_.push_back(NewLocalNamed());
  } while (TestNext(','));
  if (TestNext('=')) s->values = ExpressionList();
  s->vars = Collect(vars_, mark);
  return s;
}

Stat* Parser::Return(int line) {
  Next();
  ReturnStat* s = pool_->New<ReturnStat>(line);
  // Values are read only when the next token neither ends the block nor is `;`; line then becomes
  // the line of the statement's last token.
  if (!BlockFollows(Tok()) && Tok() != ';') s->values = ExpressionList();
  s->line = lexer_.lastline();
  return s;
}

Block Parser::LoopBody() {
  // loops_ counts the loops enclosing the current point of the current function; FunctionBody sets
  // it to 0, so break inside a nested function cannot reach an outer loop.
  ++loops_;
  Block body = ParseBlock();
  --loops_;
  return body;
}

// The resolver ties the statement to its loop; that the loop exists is checked here already, so
// that the error comes before any later syntax error, as when code was made while reading.
Stat* Parser::LoopExit(StatKind kind, int line) {
  Next();
  int depth = 1;
  // `break N` takes a whole number from 1 to kMaxLoopCount that is at most loops_. Example: break
  // 2 inside a single while reports "no loop to break".
  if (Tok() == TK_NUMBER) {
    const double n = lexer_.Current().number;
    if (n != std::floor(n)) Error("loop block number must be integer");
    if (n < 1 || n > kMaxLoopCount) Error("loop block number out of range");
    depth = static_cast<int>(n);
    Next();
  }
  if (depth > loops_) Error(kind == StatKind::Break ? "no loop to break" : "no loop to continue");
  return pool_->New<LoopExitStat>(kind, line, depth);
}

Stat* Parser::ExprStatement(int line) {
  Expr* first = PrefixExpression();
  // A call is a whole statement: an "=" or "," after it starts the next one, and is reported so.
  if (first->kind == ExprKind::Call) return pool_->New<CallStat>(line, static_cast<CallExpr*>(first));
  AssignStat* s = pool_->New<AssignStat>(line);
  const size_t mark = exprs_.size();
  Expr* target = first;
  for (;;) {
    // Only names and indexed expressions can be assigned, so (a) = 1 or f().x, g() = ... with a
    // call target report "syntax error".
    if (target->kind != ExprKind::Name && target->kind != ExprKind::Index) Error("syntax error");
    exprs_.push_back(target);
    if (!TestNext(',')) break;
    target = PrefixExpression();
  }
  CheckNext('=');
  s->targets = Collect(exprs_, mark);
  s->values = ExpressionList();
  s->line = lexer_.lastline();
  return s;
}

// ---- Expressions ----

List<Expr*> Parser::ExpressionList() {
  const size_t mark = exprs_.size();
  exprs_.push_back(Expression());
  while (TestNext(',')) exprs_.push_back(Expression());
  return Collect(exprs_, mark);
}

Expr* Parser::MakeBinary(int token, int line, Expr* left, Expr* right) {
  if (token == TK_AND) return pool_->New<BinaryExpr>(ExprKind::And, line, BinaryOp::Add, left, right);
  if (token == TK_OR) return pool_->New<BinaryExpr>(ExprKind::Or, line, BinaryOp::Add, left, right);
  // Add is only an initial value: BinaryOpOf overwrites it for every token other than `and` and
  // `or` to which PriorityOf gives a priority.
  BinaryOp op = BinaryOp::Add;
  BinaryOpOf(token, &op);
  double folded;
  // Folds only when both operands are bare NumberExpr nodes, not parenthesized ones; the result is
  // marked computed. Example: 2*3 becomes the literal 6, and 1/0 becomes infinity.
  if (left->kind == ExprKind::Number && right->kind == ExprKind::Number &&
      Fold(op, static_cast<NumberExpr*>(left)->value, static_cast<NumberExpr*>(right)->value, &folded)) {
    return pool_->New<NumberExpr>(line, folded, true);
  }
  return pool_->New<BinaryExpr>(ExprKind::Binary, line, op, left, right);
}

Expr* Parser::ExpressionAbove(int limit) {
  EnterLevel();
  Expr* e;
  if (Tok() == TK_NOT || Tok() == '-') {
    const UnaryOp op = Tok() == TK_NOT ? UnaryOp::Not : UnaryOp::Negate;
    Next();
    Expr* operand = ExpressionAbove(kUnaryPriority);
    // Only minus is folded, through parentheses, and it keeps the computed flag: -(3) becomes -3.
    // -2^2 stays a UnaryExpr, because 2^2 is not folded.
    if (const NumberExpr* n = op == UnaryOp::Negate ? LiteralNumber(operand) : nullptr) {
      e = pool_->New<NumberExpr>(lexer_.lastline(), Negated(*n), n->computed);
    } else {
      e = pool_->New<UnaryExpr>(lexer_.lastline(), op, operand);
    }
  } else {
    e = Operand();
  }
  for (;;) {
    const int token = Tok();
    const Priority p = PriorityOf(token);
    // Non-operator tokens have left priority 0, so they end the loop for any limit of 0 or more.
    if (p.left <= limit) break;
    Next();
    Expr* right = ExpressionAbove(p.right);
    // The node takes the line of the last token of its right operand.
    e = MakeBinary(token, lexer_.lastline(), e, right);
  }
  LeaveLevel();
  return e;
}

Expr* Parser::Operand() {
  const int line = lexer_.line();
  Expr* e;
  switch (Tok()) {
    case TK_NUMBER:
      e = pool_->New<NumberExpr>(line, lexer_.Current().number);
      function_->numberCount++;
      break;
    case TK_STRING:
      e = pool_->New<StringExpr>(line, pool_->Text(lexer_.Current().str));
      function_->stringCount++;
      break;
    case TK_WSTRING:
      e = pool_->New<WStringExpr>(line, pool_->Units(lexer_.Current().wstr));
      function_->stringCount++;
      break;
    case TK_NIL: e = pool_->New<Expr>(ExprKind::Nil, line); break;
    case TK_TRUE: e = pool_->New<Expr>(ExprKind::True, line); break;
    case TK_FALSE: e = pool_->New<Expr>(ExprKind::False, line); break;
    // Table constructors and function bodies consume their own tokens and return at once; the
    // other cases are consumed by the Next() below.
    case '{': return TableConstructor();
    case TK_FUNCTION: Next(); return FunctionBody(false, line);
    default: return PrefixExpression();
  }
  Next();
  return e;
}

Expr* Parser::NameReference() {
  const int line = lexer_.line();
  std::string_view name = Name();
  NameExpr* e = pool_->New<NameExpr>(Here(), name);
  // The Where holds the token after the name, while line is reset to the line of the name itself.
  e->line = line;
  return e;
}

Expr* Parser::PrefixBase() {
  if (Tok() == TK_NAME) return NameReference();
  if (Tok() == '(') {
    const int line = lexer_.line();
    Next();
    Expr* inner = Expression();
    CheckMatch(')', '(', line);
    return pool_->New<ParenExpr>(line, inner);
  }
  Error("unexpected symbol");
}

Expr* Parser::PrefixExpression() {
  Expr* e = PrefixBase();
  for (;;) {
    switch (Tok()) {
      case '.': {
        Next();
        const int line = lexer_.line();
        Expr* key = pool_->New<StringExpr>(line, Name());
        e = pool_->New<IndexExpr>(line, e, key);
        break;
      }
      case '[': {
        Next();
        Expr* key = Expression();
        CheckNext(']');
        e = pool_->New<IndexExpr>(lexer_.lastline(), e, key);
        break;
      }
      case ':': {
        Next();
        std::string_view method = Name();
        e = Arguments(e, method);
        break;
      }
      case '(':
      case TK_STRING:
      // A call's arguments may be a parenthesized list, one string literal or one table
      // constructor.
      case '{': e = Arguments(e, {}); break;
      default: return e;
    }
  }
}

Expr* Parser::Arguments(Expr* callee, std::string_view method) {
  const int line = lexer_.line();
  CallExpr* call = pool_->New<CallExpr>(line, callee);
  call->method = method;
  switch (Tok()) {
    case '(': {
      // A `(` on a later line than the callee's last token is rejected instead of being read as a
      // call. Example: f on one line and (g) on the next reports an error.
      if (line != lexer_.lastline()) Error("ambiguous syntax (function call x new statement)");
      Next();
      if (Tok() != ')') call->args = ExpressionList();
      CheckMatch(')', '(', line);
      break;
    }
    case '{': {
      call->args = Single(TableConstructor());
      break;
    }
    case TK_STRING: {
      call->args = Single(pool_->New<StringExpr>(line, pool_->Text(lexer_.Current().str)));
      function_->stringCount++;
      Next();
      break;
    }
    default: Error("function arguments expected");
  }
  return call;
}

// The new FunctionNode is added to chunk_->functions before its body is read, so functions are
// listed in the order of their `function` keywords, after main.
FunctionExpr* Parser::FunctionBody(bool method, int line) {
  chunk_->functions.push_back(std::make_unique<FunctionNode>());
  FunctionNode* f = chunk_->functions.back().get();
  f->line = line;
  FunctionNode* outer = function_;
  const int outerLoops = loops_;
  function_ = f;
  loops_ = 0;
  const size_t mark = vars_.size();
  // For methods, self is always the first parameter.
  if (method) vars_.push_back(NewLocal("self", Here()));
  CheckNext('(');
  if (Tok() != ')') {
    do {
      if (Tok() == TK_NAME) {
        vars_.push_back(NewLocalNamed());
      } else if (Tok() == TK_DOTS) {
        Next();
        // `...` must be the last parameter; it creates the local arg, which is kept in f->arg and
        // not in params.
        f->arg = NewLocal("arg", Here());
        break;
      } else {
        Error("<name> or `...' expected");
      }
    } while (TestNext(','));
  }
  f->params = Collect(vars_, mark);
  CheckNext(')');
  f->body = ParseBlock();
  // endLine is the line of the closing `end`, read before CheckMatch consumes it.
  f->endLine = lexer_.line();
  CheckMatch(TK_END, TK_FUNCTION, line);
  function_ = outer;
  loops_ = outerLoops;
  return pool_->New<FunctionExpr>(f->endLine, f);
}

int Parser::SizeHint(int line) {
  Next();  // `&'
  if (Tok() != TK_NUMBER) Error("size expected following & (line " + std::to_string(line) + ")");
  double n = lexer_.Current().number;
  Next();
  // Zero, negative and NaN hints become 0; fractions are truncated and large values are capped.
  // Example: &2.5 gives 2, and &1e9 gives 65536.
  if (!(n > 0)) return 0;
  return n > kMaxSizeHint ? kMaxSizeHint : static_cast<int>(n);
}

Expr* Parser::TableConstructor() {
  const int line = lexer_.line();
  TableExpr* t = pool_->New<TableExpr>(line);
  CheckNext('{');
  // Example: {&10 &4; 1, 2} gives hashHint 10 and arrayHint 4.
  if (Tok() == '&') {
    t->hashHint = SizeHint(line);
    if (Tok() == '&') t->arrayHint = SizeHint(line);
  }
  const size_t mark = items_.size();
  do {
    // One `;' may stand before the first item and after any separator (an old form of the
    // language); it also separates the size hints from the first item.
    TestNext(';');
    if (Tok() == '}') break;
    TableItem item{nullptr, nullptr};
    // The lookahead tells `name = value` apart from a positional item that begins with a name.
    if (Tok() == TK_NAME && lexer_.Lookahead().token == '=') {
      const int keyLine = lexer_.line();
      item.key = pool_->New<StringExpr>(keyLine, Name());
      Next();  // `='
    } else if (Tok() == '[') {
      Next();
      item.key = Expression();
      CheckNext(']');
      CheckNext('=');
    } else {
      // positional counts the items without a key, in the order they are written.
      t->positional++;
    }
    item.value = Expression();
    items_.push_back(item);
  } while (TestNext(',') || TestNext(';'));
  CheckMatch('}', '{', line);
  t->items = Collect(items_, mark);
  t->endLine = lexer_.lastline();
  return t;
}

}  // namespace lua
