// The table library: sorting (with and without an order function), insertion and removal with
// the kept size, iteration helpers and concatenation.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "tests/engine/script/lua/lib_harness.h"
#include "tests/support/testenv.h"

namespace ostrand::test {
namespace {

const LibCase kTableCases[] = {
    {"local t = {\"pear\", \"apple\", \"fig\", \"banana\"} table.sort(t) return table.concat(t, \" \")", "apple banana fig pear"},
    {"local t = {{n = \"b\", v = 2}, {n = \"a\", v = 3}, {n = \"c\", v = 1}} table.sort(t, function(x, y) return x.v < y.v end) return t[1].n .. t[2].n .. t[3].n", "cba"},
    {"local t = {3, 1, 2} table.sort(t) return table.concat(t, \",\")", "1,2,3"},
    {"local t = {3, 1, 2, 5, 4} table.sort(t, function(a, b) return a > b end) return table.concat(t, \",\")", "5,4,3,2,1"},
    {"local t = {} local x = 7 for i = 1, 200 do x = x * 31 + 11 while x >= 1009 do x = x - 1009 end t[i] = x end table.sort(t) for i = 2, 200 do if t[i - 1] > t[i] then return \"unsorted\" end end return table.getn(t), t[1], t[200]", "200|1|1008"},
    {"local t = {5, 5, 5, 1, 5, 5} table.sort(t) return table.concat(t, \",\")", "1,5,5,5,5,5"},
    // Elements that compare equal end where the partition leaves them.
    {"local t = {{k = 1, id = 0}, {k = 1, id = 1}, {k = 1, id = 2}, {k = 1, id = 3}} "
     "table.sort(t, function(a, b) return a.k < b.k end) "
     "local s = \"\" for _, v in ipairs(t) do s = s .. v.id end return s",
     "0213"},
    {"local t = {} table.sort(t) return table.getn(t)", "0"},
    {"local t = {2, 1} table.sort(t) return table.concat(t, \",\")", "1,2"},
    {"return pcall(table.sort, {1, \"x\", 2})", "false|attempt to compare string with number"},
    {"local t = {1, 2, 3} table.insert(t, 4) table.insert(t, 1, 0) return table.concat(t, \",\"), table.getn(t)", "0,1,2,3,4|5"},
    {"local t = {1, 2, 3, 4} local a = table.remove(t) local b = table.remove(t, 1) return a, b, table.concat(t, \",\"), table.getn(t)", "4|1|2,3|2"},
    {"return table.remove({})", ""},
    // A position past the end removes nothing and keeps the size.
    {"local t = {1, 2} local r = table.remove(t, 5) return r, table.concat(t, \",\"), table.getn(t)", "nil|1,2|2"},
    {"return table.getn({n = 5})", "5"},
    // A field "n" that converts to a number is the size, and it follows the size as it changes.
    {"local t = {1, 2} t.n = \"3\" table.insert(t, \"x\") return table.getn(t), t.n, t[4]", "4|4|x"},
    {"return table.getn({1, 2, 3})", "3"},
    {"return table.foreach({1, 2, 3}, function(k, v) if v == 2 then return \"found\" .. k end end)", "found2"},
    {"local s = 0 table.foreachi({1, 2, 3}, function(i, v) s = s + i * v end) return s", "14"},
    {"local keys = {} table.foreach({a = 1, b = 2}, function(k) table.insert(keys, k) end) table.sort(keys) return table.concat(keys)", "ab"},
    {"return table.concat({1, \"a\", 2.5}, \"-\")", "1-a-2.5"},
    {"return table.concat({\"a\", \"b\", \"c\", \"d\"}, \",\", 2, 3)", "b,c"},
    {"return table.concat({}, \",\")", ""},
    {"return table.concat({\"a\", \"b\"})", "ab"},
    {"return table.concat({\"a\", \"b\"}, \",\", 3)", ""},
    // An end of 0 stands for the size.
    {"return table.concat({1, 2, 3}, \",\", 1, 0), table.concat({1, 2, 3}, \",\", 2, 0)", "1,2,3|2,3"},
    {"local t = {} table.setn(t, 3) return table.getn(t)", "3"},
    {"local t = {n = 2, \"a\", \"b\"} table.insert(t, \"c\") return t.n, t[3]", "3|c"},
    {"local t = {n = 3, 1, 2, 3} table.remove(t) return t.n, t[3]", "2|nil"},
    // A position past the end grows the size up to it.
    {"local t = {1, 2} table.insert(t, 5, \"x\") return t[5], table.getn(t)", "x|5"},
    {"local t = {} table.insert(t, 3, \"c\") return table.getn(t), t[1], t[3]", "3|nil|c"},
    {"return table.concat({1, {}})", "error: case:1: bad argument #1 to `concat' (table contains non-strings)"},
    {"return table.getn(1)", "error: case:1: bad argument #1 to `getn' (table expected, got number)"},
    {"return table.foreach({}, 1)", "error: case:1: bad argument #2 to `foreach' (function expected, got number)"},
};

TEST(TableLibrary, Cases) { CheckCases(kTableCases); }

// Without an "n" field or a size set by setn, the size is one less than the first missing index.
TEST(TableLibrary, GetnCountsToTheFirstNil) {
  LibState state;
  EXPECT_EQ(state.Run("return table.getn({1, 2, nil, 4}), unpack({1, nil, 3})"), "2|1");
  EXPECT_EQ(state.Run("local t = {1, 2, nil, 4} local n = 0 table.foreachi(t, function() n = n + 1 end) return n"),
            "2");
}

// table.concat collects its result in many buffer pieces, some values longer than the buffer
// itself; the text equals the one joined with "..".
TEST(TableLibrary, ConcatAcrossManyBufferPieces) {
  LibState state;
  EXPECT_EQ(state.Run("local t, s, c = {}, '', 0 for i = 1, 200 do c = c + 7 if c >= 26 then c = c - 26 end "
                      "local piece = string.rep(string.char(65 + c), c * c * 20) t[i] = piece "
                      "if i > 1 then s = s .. '-' end s = s .. piece end "
                      "local r = table.concat(t, '-') return r == s, string.len(r)"),
            "true|854119");
}

// An order function that contradicts itself is reported, never followed off the array.
TEST(TableLibrary, InconsistentOrderFunction) {
  LibState state;
  EXPECT_EQ(state.Run("local t = {} for i = 1, 50 do t[i] = i end "
                      "return pcall(table.sort, t, function(a, b) return true end)"),
            "false|invalid order function for sorting");
  // A comparator answering at random may fail or not, but loses no element.
  EXPECT_EQ(state.Run("local t = {} for i = 1, 50 do t[i] = 51 - i end local x = 1 "
                      "pcall(table.sort, t, function(a, b) x = x * 31 + 7 while x >= 101 do x = x - 101 end "
                      "return x < 50 end) local s = 0 for i = 1, 50 do s = s + t[i] end return table.getn(t), s"),
            "50|1275");
  // Answers taken in turn from 0, 1, 1, 0 would keep the sort going for ever.
  EXPECT_EQ(state.Run("local k = 0 return pcall(table.sort, {1, 2, 3, 4, 5}, function() "
                      "k = k + 1 if k > 4 then k = 1 end return k == 2 or k == 3 end)"),
            "false|invalid order function for sorting");
}

// A script that sorts `count` arrays of {k = key, id = place} and returns one line per array: the
// outcome of the protected sort, the ids in their final order (from place 0 to one past the end,
// where an order function that contradicts itself can move elements) and every comparison made,
// by id ("nil" for an empty place). The arrays are short with few distinct keys, and each is
// ordered by one of: a strict order on the keys, a non-strict one, answers taken in turn from a
// random list of bits, and "<" through a shared __lt metamethod.
std::string SortCasesScript(int count) {
  std::mt19937 random(67);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::ostringstream s;
  s << "local out = {}\n"
       "local function run(keys, how, bits)\n"
       "  local log, t, turn = {}, {}, 0\n"
       "  local function seen(a, b)\n"
       "    local function id(v) if v == nil then return 'nil' end return v.id end\n"
       "    table.insert(log, id(a) .. '<' .. id(b))\n"
       "    if table.getn(log) > 20000 then error('endless', 0) end\n"
       "    return a ~= nil and b ~= nil\n"
       "  end\n"
       "  local orders = {\n"
       "    function(a, b) return seen(a, b) and a.k < b.k end,\n"
       "    function(a, b) return seen(a, b) and a.k <= b.k end,\n"
       "    function(a, b) seen(a, b) turn = turn + 1 if turn > string.len(bits) then turn = 1 end\n"
       "      return string.sub(bits, turn, turn) == '1' end,\n"
       "  }\n"
       "  local meta = {__lt = function(a, b) return seen(a, b) and a.k < b.k end}\n"
       "  for i = 1, table.getn(keys) do t[i] = setmetatable({k = keys[i], id = i}, meta) end\n"
       "  local ok, err = pcall(table.sort, t, orders[how])\n"
       "  local ids = {}\n"
       "  for i = 0, table.getn(keys) + 1 do ids[i + 1] = t[i] and t[i].id or '-' end\n"
       "  table.insert(out, tostring(ok) .. ' ' .. tostring(err) .. ' | ' .. table.concat(ids, ',') .. ' | ' ..\n"
       "    table.concat(log, ' '))\n"
       "end\n";
  for (int c = 0; c < count; ++c) {
    const int n = below(41);
    const int distinct = 1 + below(below(2) ? 3 : n + 1);
    s << "run({";
    for (int i = 0; i < n; ++i) s << (i ? "," : "") << below(distinct);
    s << "}, " << (c % 4 == 3 ? "nil" : std::to_string(1 + c % 4)) << ", '";
    const int bits = 1 + below(12);
    const int trueShare = below(11);  // tenths: from always false to always true
    for (int i = 0; i < bits; ++i) s << (below(10) < trueShare ? '1' : '0');
    s << "')\n";
  }
  s << "return table.concat(out, '\\n')\n";
  return s.str();
}

// Elements that compare equal, and order functions that are not a strict order, end where lua5.1
// puts them, whose sort is the one scripts have always run on: the same comparisons in the same
// order, the same places at the end. Where an order function keeps it sorting for ever, ours
// reports the order function.
TEST(TableLibrary, SortPlacesElementsAsTheReferenceDoes) {
  std::string version;
  if (RunCommand("lua5.1 -v", &version) != 0) GTEST_SKIP() << "lua5.1 is not installed";
  const std::string script = SortCasesScript(600);
  TempDir dir;
  WriteFileText(dir / "sort.lua", script);
  std::string reference;
  ASSERT_EQ(RunCommand("lua5.1 -e 'io.write((dofile(\"" + (dir / "sort.lua") + "\")))'", &reference), 0) << reference;
  LibState state;
  std::istringstream ours(state.Run(script));
  std::istringstream theirs(reference);
  std::string a, b;
  int line = 0;
  int differing = 0;
  int endless = 0;
  while (std::getline(theirs, b)) {
    ++line;
    std::getline(ours, a);
    bool agrees = a == b;
    if (b.rfind("false endless ", 0) == 0) {
      ++endless;
      agrees = a.rfind("false invalid order function for sorting ", 0) == 0;
    }
    if (!agrees && ++differing <= 3) ADD_FAILURE() << "array " << line << "\nours:   " << a << "\nlua5.1: " << b;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(line, 600);
  EXPECT_GT(endless, 0);
}

}  // namespace
}  // namespace ostrand::test
