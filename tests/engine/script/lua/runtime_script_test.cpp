// The interpreter core seen from scripts: closures, metamethods, the `arg` table, coroutines,
// errors, the collector and the wide-string rules of arithmetic and concatenation.
#include <gtest/gtest.h>

#include "tests/engine/script/lua/lib_harness.h"

namespace ostrand::test {
namespace {

const LibCase kClosureCases[] = {
    {"local function counter() local n = 0 return function() n = n + 1 return n end end "
     "local a, b = counter(), counter() return a(), a(), b(), a()",
     "1|2|1|3"},
    // Each pass of a loop gets its own local; a closure made inside keeps it after the loop.
    {"local fs = {} for i = 1, 3 do local j = i * 10 fs[i] = function() return j end end "
     "return fs[1](), fs[2](), fs[3]()",
     "10|20|30"},
    {"local fs, i = {}, 1 while i <= 2 do local k = i fs[i] = function() k = k + 1 return k end i = i + 1 end "
     "return fs[1](), fs[1](), fs[2]()",
     "2|3|3"},
    // Two closures share one upvalue, also after the frame that made it returned.
    {"local function pair() local v = 0 return function(x) v = x end, function() return v end end "
     "local set, get = pair() set(7) return get()",
     "7"},
    // A loop has one set of control variables for all its passes: the closures see the values
    // left when the loop ends (also when it is left with break). A numeric loop's variable keeps
    // the last value the body ran with.
    {"local a = {} for i = 1, 3 do a[i] = function() return i end end "
     "local b = {} for k, v in pairs({10, 20}) do b[k] = function() return v end end "
     "local f for i = 1, 3 do f = function() return i end break end local x = 99 "
     "return a[1](), a[3](), b[1](), b[2](), f()",
     "3|3|nil|nil|1"},
    {"local a = {} for i = 3, 1, -1 do a[i] = function() return i end end "
     "local b = {} for i = 1, 2, 0.5 do b[i] = function() return i end end return a[3](), b[1]()",
     "1|2"},
    // A deep tail-call chain runs in constant stack space.
    {"local function loop(n) if n == 0 then return 'done' end return loop(n - 1) end return loop(100000)", "done"},
    {"local function r() return 1 + r() end return r()", "error~stack overflow"},
};

const LibCase kVarargCases[] = {
    {"local function f(...) return arg.n, arg[1], arg[3] end return f(4, 5, 6)", "3|4|6"},
    {"local function f(a, ...) return a, arg.n end return f(), f(1), f(1, 2, 3)", "nil|1|1|2"},
    // unpack takes the count from the field n, so holes pass through.
    {"local function f(...) return unpack(arg) end return f(1, nil, 3)", "1|nil|3"},
    {"local function f(a, b) return a, b end return f(1, 2, 3)", "1|2"},
    // Registers past the parameters start as nil even when extra arguments were passed.
    {"local function f(a) local b return b end return f(1, 2, 3)", "nil"},
};

const LibCase kMetamethodCases[] = {
    {"local mt = {__index = function(t, k) return k .. '!' end} local o = setmetatable({}, mt) "
     "return o.x, o[1], rawget(o, 'x')",
     "x!|1!|nil"},
    {"local base = {v = 1} local mid = setmetatable({}, {__index = base}) "
     "local o = setmetatable({}, {__index = mid}) return o.v",
     "1"},
    {"local log = {} local o = setmetatable({}, {__newindex = function(t, k, v) rawset(t, k, v * 2) end}) "
     "o.a = 5 o.a = 6 return o.a",
     "6"},
    {"local V = {} V.__add = function(a, b) return a.x + b.x end V.__unm = function(a) return -a.x end "
     "V.__concat = function(a, b) return 'cat' end V.__call = function(self, y) return self.x * y end "
     "local a = setmetatable({x = 2}, V) local b = setmetatable({x = 3}, V) "
     "return a + b, -a, a .. 'z', 'z' .. a, a(10)",
     "5|-2|cat|cat|20"},
    {"local V = {__eq = function() return true end, __lt = function(a, b) return a.n < b.n end, "
     "__le = function(a, b) return a.n <= b.n end} "
     "local a, b = setmetatable({n = 1}, V), setmetatable({n = 2}, V) "
     "return a == b, a ~= b, a < b, b <= a, a > b",
     "true|false|true|false|false"},
    // __eq is only tried when both operands share it.
    {"local a = setmetatable({}, {__eq = function() return true end}) local b = {} return a == b", "false"},
    // Without __le, a <= b is not (b < a).
    {"local V = {__lt = function(a, b) return a.n < b.n end} "
     "return setmetatable({n = 1}, V) <= setmetatable({n = 1}, V)",
     "true"},
    {"local t = setmetatable({}, {__index = function(t, k) return t[k + 1] end}) return t[1]",
     "error~stack overflow"},
    {"local o = setmetatable({}, {__index = 'x'}) return o.len", "error~attempt to index"},
    {"return 1 + {}", "error~attempt to perform arithmetic on a table value"},
    {"local t = {} return t.x.y", "error~attempt to index field `x' (a nil value)"},
    {"undefinedname()", "error~attempt to call global `undefinedname' (a nil value)"},
    // A value that may come from either side of `or'/`and' is no one variable.
    {"f = nil g = nil (f or g)()", "error~attempt to call a nil value"},
    {"local t = {} local x = (t.a or t.b).c", "error~attempt to index a nil value"},
    {"local t = {} return (t.a and t.b) + 1", "error~attempt to perform arithmetic on a nil value"},
    {"return {} < {}", "error~attempt to compare two table values"},
    {"return 1 < 'x'", "error~attempt to compare number with string"},
    {"return 'a' .. {}", "error~attempt to concatenate a table value"},
    // Arithmetic and concatenation call only a function; comparisons call a callable table too.
    {"local c = setmetatable({}, {__call = function() return 0 end}) return setmetatable({}, {__add = c}) + 1",
     "error: case:1: attempt to perform arithmetic on a table value"},
    {"local c = setmetatable({}, {__call = function() return 0 end}) return -setmetatable({}, {__unm = c})",
     "error: case:1: attempt to perform arithmetic on a table value"},
    {"local c = setmetatable({}, {__call = function() return 0 end}) return 1 .. setmetatable({}, {__concat = c})",
     "error: case:1: attempt to concatenate a table value"},
    {"return setmetatable({}, {__add = 5}) + 1", "error: case:1: attempt to perform arithmetic on a table value"},
    {"local c = setmetatable({}, {__call = function() return 0 end}) local mt = {__lt = c, __le = c, __eq = c} "
     "local a, b = setmetatable({}, mt), setmetatable({}, mt) return a < b, a <= b, a == b",
     "true|true|true"},
    // Every type but table and userdata has a metatable of its own (an empty table at first).
    {"return type(getmetatable(true)), type(getmetatable(print)), getmetatable({})", "table|table|nil"},
};

const LibCase kLoopCases[] = {
    {"local s = 0 for i = 10, 1, -3 do s = s * 100 + i end return s", "10070401"},
    {"local n = 0 for i = 1, 0 do n = n + 1 end for x = 0.5, 1.5, 0.5 do n = n + x end return n", "3"},
    // Control values are converted as tonumber does; anything else names the value at fault.
    {"local s, t = 0, nil for i = '1', ' 10 ', '0x3' do s = s + i t = type(i) end return s, t", "22|number"},
    // The loop starts by taking the step from the initial value, so a bad one of either is an
    // arithmetic error.
    {"for i = 'a', 2 do end", "error: case:1: attempt to perform arithmetic on a string value"},
    {"for i = 1, 2, nil do end", "error: case:1: attempt to perform arithmetic on a nil value"},
    {"for i = 1, {} do end", "error~`for' limit must be a number"},
    {"for i = 1, '2x' do end", "error~`for' limit must be a number"},
    {"for i = 1, 2 do i = {} end", "error~`for' initial value must be a number"},
    // A table in place of an iterator walks it as with next.
    {"local n = 0 for k, v in {1, 2, x = 3} do n = n + v end return n", "6"},
    {"local t = {} for i = 1, 100 do t[i] = i end for k in pairs(t) do t[k] = nil end return next(t)", "nil"},
};

// Programs on which Lua 5.0 and its successors part ways.
const LibCase kLua50Cases[] = {
    {"local f for i = 1, 3 do f = function() return i end end return f()", "3"},
    {"local t = {} for i = 1, 2 do t[i] = function() return i end end return t[1](), t[2]()", "2|2"},
    {"return assert(1, 2, 3)", "1"},
    {"for i = {}, 2 do end", "error: case:1: attempt to perform arithmetic on a table value"},
    {"for i = 1, 2, \"x\" do end", "error: case:1: attempt to perform arithmetic on a string value"},
    {"return loadstring('x = \"abc')", "nil|[string \"x = \"abc\"]:1: unfinished string near `<eof>'"},
    {"return loadstring('while true do end end')",
     "nil|[string \"while true do end end\"]:1: <eof> expected near `end'"},
    {"return loadstring('x = 3..4')",
     "nil|[string \"x = 3..4\"]:1: ambiguous syntax (decimal point x string concatenation) near `3..'"},
    {"return table.concat(1, \"\", {})", "error: case:1: bad argument #3 to `concat' (number expected, got table)"},
    {"return pcall(next, {1}, false)", "false|invalid key for `next'"},
    {"local t = {1, 2} t.n = \"3\" return table.getn(t)", "3"},
    // A negative field n is left alone; the size is kept aside, where table.getn finds it.
    {"local t = {n = -1, 1, 2} table.insert(t, \"x\") return t.n, table.getn(t)", "-1|3"},
    // An error raised while a chunk runs shows less of the chunk's name than one of loading it.
    {"return pcall(loadstring(\"error('x')\", string.rep(\"a\", 80)))", "false|[string \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\"]:1: x"},
    {"return pcall(loadstring(\"error('x')\", \"=\" .. string.rep(\"b\", 80)))", "false|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb:1: x"},
    // Lua 5.0 gives nil here but also drops the last element; the array stays as it was.
    {"local t = {\"a\"} local function count(...) return arg.n end "
     "return count(table.remove(t, 4)), table.remove(t, 0), table.getn(t), t[1]",
     "1|nil|1|a"},
};

const LibCase kScriptCoroutineCases[] = {
    {"local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) "
     "local d, e = coroutine.yield(c * 2) return d + e end) "
     "local _, x = coroutine.resume(co, 1, 2) local _, y = coroutine.resume(co, 10) "
     "local _, z = coroutine.resume(co, 3, 4) return x, y, z, coroutine.status(co)",
     "3|20|7|dead"},
    {"local co = coroutine.create(function() error('oops') end) local ok, msg = coroutine.resume(co) "
     "return ok, coroutine.status(co), coroutine.resume(co)",
     "false|dead|false|cannot resume dead coroutine"},
    {"local g = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end) return g(), g(), g()",
     "1|2|3"},
    {"local co = coroutine.create(function() return pcall(coroutine.yield, 1) end) return coroutine.resume(co)",
     "true|false|attempt to yield across metamethod/C-call boundary"},
    {"local outer = coroutine.wrap(function() local inner = coroutine.wrap(function() "
     "coroutine.yield('a') coroutine.yield('b') end) coroutine.yield(inner() .. inner()) end) return outer()",
     "ab"},
    // A wrapped coroutine's text error is raised again with the caller's position before it.
    {"local w = coroutine.wrap(function() error('x', 0) end) return pcall(function() w() end)", "false|case:1: x"},
    {"local w = coroutine.wrap(function() error(42, 0) end) return pcall(function()\n w() end)",
     "false|case:2: 42"},
    {"local w = coroutine.wrap(function() error('x', 0) end) return pcall(w)", "false|x"},
    {"local w = coroutine.wrap(function() error({}, 0) end) local ok, e = pcall(w) return type(e)", "table"},
    {"local w = coroutine.wrap(function() error(L\"x\", 0) end) return pcall(function() w() end)",
     "false|L\"x\""},
};

const LibCase kCollectorCases[] = {
    {"local w = setmetatable({}, {__mode = 'k'}) local keep = {} w[keep] = 1 w[{}] = 2 collectgarbage() "
     "local n = 0 for k in pairs(w) do n = n + 1 end return n, w[keep]",
     "1|1"},
    // Strings are values: a weak table never loses them.
    {"local w = setmetatable({}, {__mode = 'v'}) w[1] = {} w[2] = 'text' w[3] = 4 collectgarbage() "
     "return w[1], w[2], w[3]",
     "nil|text|4"},
    {"local t = {} for i = 1, 20000 do t[i] = {i} end t = nil collectgarbage() return gcinfo() < 1000", "true"},
};

const LibCase kScriptWideCases[] = {
    {"return L\"ab\" .. 1, L\"x\" .. L\"y\" .. 2.5", "L\"ab1\"|L\"xy2.5\""},
    {"return 'a' .. L\"b\"", "error~attempt to concatenate a string value"},
    {"return L\"b\" .. 'a'", "error~attempt to concatenate a wstring value"},
    {"return 1 .. 2, L\"12\" + 1, L\"0x10\" * 1", "12|13|16"},
    {"return L\"ab\" == 'ab', L\"ab\" == L\"ab\", L\"a\" < L\"b\"", "false|true|true"},
    {"local t = {[L\"k\"] = 1, k = 2} return t[L\"k\"], t.k", "1|2"},
};

TEST(RuntimeScript, Closures) { CheckCases(kClosureCases); }
TEST(RuntimeScript, VarargTable) { CheckCases(kVarargCases); }
TEST(RuntimeScript, Metamethods) { CheckCases(kMetamethodCases); }
TEST(RuntimeScript, Loops) { CheckCases(kLoopCases); }
TEST(RuntimeScript, Lua50Behaviour) { CheckCases(kLua50Cases); }
TEST(RuntimeScript, Coroutines) { CheckCases(kScriptCoroutineCases); }
TEST(RuntimeScript, Collector) { CheckCases(kCollectorCases); }
TEST(RuntimeScript, WideStrings) { CheckCases(kScriptWideCases); }

}  // namespace
}  // namespace ostrand::test
