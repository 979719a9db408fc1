// The compiler's own choices checked through a real state: loop variables shared by the passes
// of a loop, the lines errors report, names in error messages, number literals out of range,
// constant folding, the order in which assignments read and write, and chains and nesting that no
// stack of a compiling thread limits.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "tests/engine/script/lua/lib_harness.h"

namespace ostrand::test {
namespace {

// A numeric or generic loop has one set of control variables for all its passes; the body's own
// locals are new in every pass.
const LibCase kLoopVariableCases[] = {
    {"local f, seen for i = 1, 3 do if i == 1 then f = function() return i end end "
     "if i == 3 then seen = f() end end return seen",
     "3"},
    {"local f, seen for k, v in ipairs({'a', 'b', 'c'}) do if k == 1 then f = function() return k .. v end end "
     "if k == 3 then seen = f() end end return seen",
     "3c"},
    {"local get, set = {}, {} for i = 1, 2 do get[i] = function() return i end set[i] = function(v) i = v end end "
     "set[1](42) return get[2](), get[1]() == get[2]()",
     "42|true"},
    {"local f for i = 1, 5 do f = function() return i end if i == 2 then break end end return f()", "2"},
    // The variable is the loop's counter: the body's assignments steer the loop and are checked.
    {"local s = '' for i = 1, 10 do s = s .. i i = i + 2 end return s", "14710"},
    {"return pcall(function() for i = 1, 2 do i = \"3\" end end)",
     "false|case:1: `for' initial value must be a number"},
    {"local fs = {} for i = 1, 3 do local x = i fs[i] = function() return x end end return fs[1](), fs[3]()", "1|3"},
    {"local fs = {} for i = 1, 3 do local x = i fs[i] = function() return x end if i < 3 then continue end end "
     "return fs[1](), fs[2]()",
     "1|2"},
};

// Run-time errors name the line of the construct that failed.
const LibCase kErrorLineCases[] = {
    {"local n = 5\nfor k, v in n do\n  local x = 1\nend", "error: case:2: attempt to call a number value"},
    {"local t = {}\nfor k\nin\nnext, 3\ndo\nend", "error~case:2:"},
    {"local x = 1\nfor i = x, {} do\nend", "error: case:2: `for' limit must be a number"},
    {"local a = {}\nlocal b = a\n  + 1", "error: case:3: attempt to perform arithmetic on local `a' (a table value)"},
    {"local f\nf(\n1)", "error: case:2: attempt to call local `f' (a nil value)"},
    {"while true do\n  local y = nil\n  if y.z then break end\nend", "error: case:3: attempt to index local `y' (a nil value)"},
};

// Error messages name what held the faulty value, from the instructions that loaded it.
const LibCase kNameCases[] = {
    {"return missing()", "error: case:1: attempt to call global `missing' (a nil value)"},
    {"local t = {} return t.a.b", "error: case:1: attempt to index field `a' (a nil value)"},
    {"local t = {} t:go()", "error: case:1: attempt to call method `go' (a nil value)"},
    // Upvalues go unnamed.
    {"local u return (function() return u.x end)()", "error: case:1: attempt to index a nil value"},
    {"local up = {} return (function() return up + 1 end)()",
     "error: case:1: attempt to perform arithmetic on a table value"},
    {"local a, b = 1 return a + b", "error: case:1: attempt to perform arithmetic on local `b' (a nil value)"},
    {"return -{}", "error: case:1: attempt to perform arithmetic on a table value"},
};

// A literal beyond the range of a double reads as tonumber reads the same text.
const LibCase kNumberLiteralCases[] = {
    {"return 1e400, -1e400, 1e-400, 2e308 == tonumber('2e308'), 1e-400 == tonumber('1e-400')",
     "inf|-inf|0|true|true"},
    {"return 123456789012345678901234567890, .5e1, 3., 0x10", "1.2345678901235e+29|5|3|16"},
};

// Folded literals give what the VM computes from the same values in registers.
const LibCase kFoldingCases[] = {
    {"local z, one, two = 0, 1, 2 return 1 / -(0 * 1) == one / -z, 1 / 0 == one / z, 0 / 0 ~= 0 / 0, -0 == 0",
     "true|true|true|true"},
    // A written zero negated is the constant 0; arithmetic, folded or at run time, gives -0.
    {"return -0, - 0, -(0), - - 0, -0.0, 1 / -0, tostring(-0)", "0|0|0|0|0|inf|0"},
    {"local z = 0 return -z, 0 * -1, -(1 - 1), -(0 * 5), 1 / -z", "-0|-0|-0|-0|-inf"},
    {"local a, b = 7, 2 return 7 / 2 - 3 * 2 + 1 == a / b - 3 * b + 1, - - 3, 2 ^ 3 + 1, -2 ^ 2, 3 - -2", "true|3|2|-0|5"},
    {"return 0.1 + 0.2 == 0.3, 1e308 * 10, -(1 - 1)", "false|inf|-0"},
};

// Every table and key on the left is read before any target is written.
const LibCase kAssignmentCases[] = {
    {"local a, i = {}, 1 i, a[i] = i + 1, 20 return i, a[1], a[2]", "2|20|nil"},
    {"local a, b, c = 1, 2 a, b, c = c, a, b return a, b, c", "nil|1|2"},
    {"local t = {} t.x, t.y, t.z = (function() return 1, 2, 3 end)() return t.x, t.y, t.z", "1|2|3"},
    {"local t = {} t.x, t.y = 1 return t.x, t.y", "1|nil"},
    {"local x = 3 x = nil or x return x", "3"},
    {"local x, y = false, 4 x = x or y and nil or 'd' y = y and {y} return x, y[1]", "d|4"},
    {"local x = 1 x = {x, x} return x[2]", "1"},
    {"local s = 'a' s = s .. s .. (s .. 'b') return s", "aaab"},
};

// Chains of operators and fields far longer than the register file compile.
TEST(FrontendCompiler, LongChainsFitInAFewRegisters) {
  std::string sum = "local a = 1 return a";
  std::string fields = "local t = {} t.v = t return t";
  for (int i = 0; i < 600; ++i) {
    sum += i % 2 ? " + a" : " - -a";
    fields += ".v";
  }
  LibState state;
  EXPECT_EQ(state.Run(sum), "601");
  EXPECT_EQ(state.Run(fields + " == t"), "true");
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

constexpr size_t kSmallStack = 256 * 1024;

// Runs a script in a fresh state on a thread with a small stack, as a host may compile on a
// worker thread, and returns what LibState::Run gives.
std::string RunOnSmallStack(const std::string& script, size_t stack = kSmallStack) {
  struct Job {
    const std::string* script;
    std::string result;
  } job{&script, "not run"};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack);
  pthread_t thread;
  auto body = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    LibState state;
    j->result = state.Run(*j->script);
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, &job) == 0) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return job.result;
}

// Left-leaning chains tens of thousands of links long compile and run on a small stack: each pass
// walks them in a loop.
TEST(FrontendCompiler, LongChainsNeedNoStack) {
  struct Case {
    std::string script;
    const char* expected;
  } cases[] = {
      {"local x = 1 return x" + Repeat(" + x", 29999), "30000"},
      {"x = 1 return x" + Repeat(" - x", 29999), "-29998"},
      {"local a = {} a.b = a return a" + Repeat(".b", 50000) + " == a", "true"},
      {"local a = {} a[1] = a return a" + Repeat("[1]", 50000) + " == a", "true"},
      {"local function a() return a end return a" + Repeat("()", 50000) + " == a", "true"},
      {"local a = {} function a:m() return self end return a" + Repeat(":m()", 50000) + " == a", "true"},
      {"local a = {n = 0} function a:m() self.n = self.n + 1 return self end a" + Repeat(":m()", 50000) +
           " return a.n",
       "50000"},
      {"local x = false return x" + Repeat(" or x", 30000) + " or 'last'", "last"},
      {"local x = true if x" + Repeat(" and x", 30000) + " then return 'all' end", "all"},
      {"local x = true return x" + Repeat(" == x", 30000), "true"},
      {"local t = {v = 1} t.t = t function t.f() return t end return t" + Repeat(".t.f()", 10000) + ".v" +
           Repeat(" * 2", 10000) + " > 0",
       "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunOnSmallStack(c.script), c.expected) << c.script.substr(0, 60);
}

// Nesting is limited as the language limits it, and the deepest nesting allowed compiles on a
// small stack too (four times as large under AddressSanitizer, whose frames are several times
// larger, the more so where calls are inlined).
TEST(FrontendCompiler, NestingLimitsHoldOnASmallStack) {
#if defined(__SANITIZE_ADDRESS__)
  const size_t stack = 4 * kSmallStack;
#else
  const size_t stack = kSmallStack;
#endif
  struct Case {
    std::function<std::string(int)> script;
    int deepest;
  } cases[] = {
      {[](int n) { return "return " + Repeat("(", n) + "1" + Repeat(")", n); }, 198},
      {[](int n) { return Repeat("do ", n) + Repeat("end ", n); }, 199},
      {[](int n) { return "return " + Repeat("function() return ", n) + "1" + Repeat(" end", n); }, 99},
      {[](int n) { return "return " + Repeat("- ", n) + "1"; }, 198},
      {[](int n) { return "return " + Repeat("not ", n) + "1"; }, 198},
      {[](int n) { return "local y = 'y' return y" + Repeat(" .. y", n - 1); }, 199},
      {[](int n) { return "local y = 1 return y" + Repeat(" ^ y", n - 1); }, 199},
      {[](int n) { return "return " + Repeat("{", n) + Repeat("}", n); }, 199},
      {[](int n) { return "local function f(x) return x end return " + Repeat("f(", n) + Repeat(")", n); }, 199},
      {[](int n) { return "local a = {1} return " + Repeat("a[", n) + "1" + Repeat("]", n); }, 198},
      {[](int n) { return Repeat("if true then ", n) + Repeat("end ", n); }, 199},
  };
  for (const Case& c : cases) {
    const std::string deepest = c.script(c.deepest);
    EXPECT_EQ(RunOnSmallStack(deepest, stack).rfind("error", 0), std::string::npos) << deepest.substr(0, 60);
    EXPECT_NE(RunOnSmallStack(c.script(c.deepest + 1), stack).find(": too many syntax levels"),
              std::string::npos)
        << deepest.substr(0, 60);
  }
}

// A constructor with tens of thousands of items: list items stored in batches, keys and values
// beyond the constants an operand can name, and a call's results at the end.
TEST(FrontendCompiler, LargeConstructor) {
  std::string items;
  for (int i = 1; i <= 10000; ++i) items += std::to_string(i) + ".5, k" + std::to_string(i) + " = 'v" + std::to_string(i) + "', ";
  LibState state;
  EXPECT_EQ(state.Run("local t = {" + items + "(function() return 'x', 'y' end)()} "
                      "return table.getn(t), t[1], t[33], t[10000], t.k1, t.k9999, t[10002]"),
            "10002|1.5|33.5|10000.5|v1|v9999|y");
}

TEST(FrontendCompiler, LoopVariablesAreSharedByThePasses) { CheckCases(kLoopVariableCases); }
TEST(FrontendCompiler, ErrorLines) { CheckCases(kErrorLineCases); }
TEST(FrontendCompiler, NamesInErrors) { CheckCases(kNameCases); }
TEST(FrontendCompiler, NumberLiteralsOutOfRange) { CheckCases(kNumberLiteralCases); }
TEST(FrontendCompiler, ConstantFoldingMatchesTheVm) { CheckCases(kFoldingCases); }
TEST(FrontendCompiler, AssignmentOrder) { CheckCases(kAssignmentCases); }

}  // namespace
}  // namespace ostrand::test
