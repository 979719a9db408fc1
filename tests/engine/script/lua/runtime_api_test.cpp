// The host interface: stack and registry access, the additions for wide strings, type
// metatables and boxed pointers, resume on the main state, protected calls, the allocation
// function, the collector and the file hooks of luaL_loadfile.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"
#include "engine/script/lua/lualib.h"
#include "engine/script/lua/nativeargs.h"
#include "engine/script/lua/state.h"

namespace ostrand::test {
namespace {

class ApiTest : public ::testing::Test {
protected:
  // Each test gets its own state with the base, string and table libraries open; the destructor
  // closes it, so nothing a test leaves behind reaches the next test.
  ApiTest() : L(lua_open()) {
    luaopen_base(L);
    luaopen_string(L);
    luaopen_table(L);
    // The library openers can leave values on the stack. Emptying it lets tests use absolute
    // indices from 1, as ToLStringIsToStringWithItsLength and TablesThroughTheInterface do.
    lua_settop(L, 0);
  }
  ~ApiTest() override { lua_close(L); }

  // Runs a chunk; returns "" on success or the error message.
  std::string Do(const char* code, int nresults = 0) {
    // The chunk name "=test" makes runtime messages read "test:1: ...", which the resume test
    // matches exactly. On success any requested results stay on the stack. On failure the message
    // is popped, so the stack is as it was before the call.
    int status = luaL_loadbuffer(L, code, std::strlen(code), "=test");
    if (status == 0) status = lua_pcall(L, 0, nresults, 0);
    if (status == 0) return "";
    // An error value with no string form is reported as "?" rather than building a std::string
    // from a null pointer.
    std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return msg;
  }

  lua_State* L;
};

// Bound functions read a thread's start through a pointer to the whole state, where the state's
// type is not complete: the start must be the state's own base, at its address.
TEST_F(ApiTest, AThreadsStartIsReadAtItsAddress) {
  // Checks both the main state and a new thread. For each one, HeadOf must return the state
  // pointer itself seen as a ThreadHead, and its top must match the state's own field.
  for (lua_State* thread : {L, lua_newthread(L)}) {
    EXPECT_EQ(lua::HeadOf(thread), static_cast<const lua::ThreadHead*>(thread));
    EXPECT_EQ(lua::HeadOf(thread)->top, thread->top);
  }
}

TEST_F(ApiTest, RegistryPseudoIndicesReadReferences) {
  lua_pushstring(L, "first");
  const int r1 = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushnumber(L, 42);
  const int r2 = luaL_ref(L, LUA_REGISTRYINDEX);
  // lua_refindex turns a registry reference into a pseudo-index. The next line shows it equals
  // -LUA_REFINDEXBASE minus the reference, and a reference never made (r2 + 100) reads as nil.
  lua_pushvalue(L, lua_refindex(r1));
  lua_pushvalue(L, -LUA_REFINDEXBASE - r2);
  lua_pushvalue(L, lua_refindex(r2 + 100));
  EXPECT_STREQ(lua_tostring(L, -3), "first");
  EXPECT_EQ(lua_tonumber(L, -2), 42);
  EXPECT_TRUE(lua_isnil(L, -1));
  EXPECT_EQ(lua_type(L, lua_refindex(r1)), LUA_TSTRING);
  // After luaL_unref, the pseudo-index for r1 no longer yields the string.
  luaL_unref(L, LUA_REGISTRYINDEX, r1);
  EXPECT_TRUE(lua_type(L, lua_refindex(r1)) != LUA_TSTRING);
}

TEST_F(ApiTest, TypeMetatables) {
  // Pushes the metatable shared by all numbers. The base library creates it, so it is a table
  // before any script runs.
  lua_pushtypemetatable(L, LUA_TNUMBER);
  EXPECT_TRUE(lua_istable(L, -1));
  lua_pop(L, 1);
  // Registered by the base library under the type's name.
  lua_pushstring(L, "_number");
  lua_rawget(L, LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_istable(L, -1));
  lua_pop(L, 1);
  ASSERT_EQ(Do("local mt = {__index = function(n, k) return n * 2 end} _G_mt = mt"), "");
  lua_pushstring(L, "_G_mt");
  lua_gettable(L, LUA_GLOBALSINDEX);
  // Pops the table stored in _G_mt and makes it the number metatable. Indexing 21 then calls
  // __index with n = 21, giving 42.
  lua_settypemetatable(L, LUA_TNUMBER);
  ASSERT_EQ(Do("local n = 21 result = n.anything"), "");
  lua_pushstring(L, "result");
  lua_gettable(L, LUA_GLOBALSINDEX);
  EXPECT_EQ(lua_tonumber(L, -1), 42);
  // A value that is not a table leaves the slot alone.
  const int top = lua_gettop(L);
  lua_pushnumber(L, 1);
  // A non-table value is still popped, so the top returns to its earlier height. The slot keeps
  // the table set above, as the lookup on 5 confirms.
  lua_settypemetatable(L, LUA_TNUMBER);
  EXPECT_EQ(lua_gettop(L), top);
  lua_pushnumber(L, 5);
  ASSERT_TRUE(lua_getmetatable(L, -1));
  lua_pushstring(L, "__index");
  lua_rawget(L, -2);
  EXPECT_TRUE(lua_isfunction(L, -1));
}

TEST_F(ApiTest, BoxedPointersAndUserdata) {
  int target = 7;
  // A boxed pointer is a full userdata, yet lua_touserdata returns the stored pointer rather than
  // the block address. That is why it compares equal to &target.
  lua_pushboxedpointer(L, &target);
  EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
  EXPECT_EQ(lua_touserdata(L, -1), &target);
  void* block = lua_newuserdata(L, 16);
  EXPECT_EQ(lua_touserdata(L, -1), block);
  lua_pushlightuserdata(L, &target);
  EXPECT_EQ(lua_touserdata(L, -1), &target);
  // The light userdata and the boxed pointer hold the same address but are different values, so
  // they are not raw-equal.
  EXPECT_FALSE(lua_rawequal(L, -1, -3));
}

// lua_tolstring gives what lua_tostring and lua_strlen give, including their conversion of a
// number in place.
TEST_F(ApiTest, ToLStringIsToStringWithItsLength) {
  lua_pushlstring(L, "a\0b", 3);
  lua_pushnumber(L, 2.5);
  lua_pushboolean(L, 1);
  const lua_WChar units[] = {'w', 0};
  lua_pushwstring(L, units);
  struct Case {
    int index;
    const char* text;  // nullptr: no text
    size_t length;
  };
  // Index 5 lies above the four pushed values, so it has no text, just like the boolean and the
  // wide string. Starting length at 99 shows that the call still writes 0 there.
  const Case cases[] = {{1, "a\0b", 3}, {2, "2.5", 3}, {3, nullptr, 0}, {4, nullptr, 0}, {5, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    size_t length = 99;
    const char* text = lua_tolstring(L, c.index, &length);
    EXPECT_EQ(length, c.length);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::string(text, length), std::string(c.text, c.length));
      EXPECT_EQ(lua_strlen(L, c.index), c.length);
    }
  }
  // Reading index 2 as text turned the number into a string in its stack slot.
  EXPECT_EQ(lua_type(L, 2), LUA_TSTRING);
  EXPECT_EQ(lua_tolstring(L, 1, nullptr), lua_tostring(L, 1));
}

TEST_F(ApiTest, WideStrings) {
  // The zero unit in the middle tests both lengths. pushlwstring with a length of 4 keeps it and
  // 'b', while pushwstring stops at the first zero and stores 2 units.
  const lua_WChar units[] = {0x263A, 'a', 0, 'b', 0};
  lua_pushlwstring(L, units, 4);
  EXPECT_EQ(lua_type(L, -1), LUA_TWSTRING);
  EXPECT_STREQ(lua_typename(L, LUA_TWSTRING), "wstring");
  EXPECT_EQ(lua_strlen(L, -1), 4u);
  EXPECT_TRUE(lua_isstring(L, -1));
  EXPECT_EQ(lua_tostring(L, -1), nullptr);
  // Comparing sizeof units, five units, shows the stored string has a zero unit after its four.
  // Its lengths count units, and lua_tostring refuses to give narrow text for it.
  EXPECT_EQ(std::memcmp(lua_towstring(L, -1), units, sizeof units), 0);
  lua_pushwstring(L, units);
  EXPECT_EQ(lua_strlen(L, -1), 2u);
  EXPECT_EQ(lua_wstrlen(units), 2u);
  // The same units are the same object; a narrow string with the same text is not equal.
  lua_pushlwstring(L, units, 2);
  // Wide strings with equal units are one object, so the 2-unit push equals the earlier
  // pushwstring value.
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pushstring(L, "\xe2\x98\xba" "a");
  EXPECT_FALSE(lua_equal(L, -1, -2));
  // A null pointer pushes nil instead of a string.
  lua_pushwstring(L, nullptr);
  EXPECT_TRUE(lua_isnil(L, -1));
  // A number turns into a wide string in place.
  lua_pushnumber(L, 1.5);
  // Like the narrow case, lua_towstring replaces the number in its slot with the wide,
  // zero-terminated text of 1.5.
  const lua_WChar* w = lua_towstring(L, -1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(lua_type(L, -1), LUA_TWSTRING);
  EXPECT_EQ(w[0], '1');
  EXPECT_EQ(w[1], '.');
  EXPECT_EQ(w[2], '5');
  EXPECT_EQ(w[3], 0);
}

// Adds 3 * LUAL_BUFFERSIZE units at once, so the wide buffer must span several pieces. The result
// must match the input in length and content. luaL_checklwstring then raises an argument error
// unless argument 1 is, or converts to, a wide string. The function returns the built string.
int BuildWide(lua_State* L) {
  luaL_Buffer b;
  luaL_wbuffinit(L, &b);
  std::vector<lua_WChar> units;
  for (int i = 0; i < 3 * LUAL_BUFFERSIZE; i++) units.push_back(static_cast<lua_WChar>(0x100 + i % 500));
  luaL_addlwstring(&b, units.data(), units.size());
  luaL_pushresult(&b);
  if (lua_strlen(L, -1) != units.size()) return luaL_error(L, "length %d", static_cast<int>(lua_strlen(L, -1)));
  if (std::memcmp(lua_towstring(L, -1), units.data(), units.size() * 2) != 0) return luaL_error(L, "units differ");
  size_t len = 0;
  luaL_checklwstring(L, 1, &len);
  return 1;
}

TEST_F(ApiTest, WideBufferAndArgumentCheck) {
  lua_register(L, "BuildWide", BuildWide);
  // L"x" writes a wide string literal in script. BuildWide(12) is accepted because a number
  // converts, as it does with lua_towstring.
  EXPECT_EQ(Do("local w = BuildWide(L\"x\") assert(type(w) == 'wstring') BuildWide(12)"), "");
  const std::string err = Do("BuildWide('narrow')");
  EXPECT_NE(err.find("bad argument #1 to `BuildWide' (wstring expected, got string)"), std::string::npos) << err;
}

TEST_F(ApiTest, PushesNeverRunPastTheStack) {
  // 5000 pushes with no lua_checkstack call: the stack must grow on its own, and every value must
  // stay readable.
  for (int i = 0; i < 5000; i++) lua_pushnumber(L, i);
  EXPECT_EQ(lua_gettop(L), 5000);
  EXPECT_EQ(lua_tonumber(L, 1), 0);
  EXPECT_EQ(lua_tonumber(L, -1), 4999);
  lua_settop(L, 0);
}

// Yields the top value, the argument given to Wait, back to whoever resumed.
int YieldTwice(lua_State* L) { return lua_yield(L, 1); }

// Suspended means a frame above the first entry of frames is active and carries the yielded flag.
bool IsSuspended(lua_State* L) { return L->frame != L->frames && (L->frame->flags & lua::kFrameYielded) != 0; }

TEST_F(ApiTest, ResumeOnTheMainStateLeavesItUsableWhileSuspended) {
  lua_register(L, "Wait", YieldTwice);
  ASSERT_EQ(Do("log = '' function Run() log = log .. 'a' local v = Wait('first') log = log .. v "
               "Wait('second') log = log .. 'c' return 'end' end"),
            "");
  lua_pushstring(L, "Run");
  lua_gettable(L, LUA_GLOBALSINDEX);
  // Trace: the first resume runs until Wait('first') and yields "first". Resuming with "b" sets v
  // and logs it, then Wait('second') yields. The last resume appends 'c' and returns 'end', so the
  // host's extra '+' leaves the log as "a+bc".
  ASSERT_EQ(lua_resume(L, 0), 0);
  EXPECT_TRUE(IsSuspended(L));
  EXPECT_STREQ(lua_tostring(L, -1), "first");
  lua_pop(L, 1);
  // The host keeps loading and calling on the same state.
  ASSERT_EQ(Do("log = log .. '+'"), "");
  // Host calls that fail while the function is suspended must not end the suspended run.
  ASSERT_EQ(Do("error('host error')"), "test:1: host error");
  EXPECT_TRUE(IsSuspended(L));
  lua_pushstring(L, "b");
  ASSERT_EQ(lua_resume(L, 1), 0);
  EXPECT_TRUE(IsSuspended(L));
  lua_pop(L, 1);
  ASSERT_EQ(lua_resume(L, 0), 0);
  EXPECT_FALSE(IsSuspended(L));
  EXPECT_STREQ(lua_tostring(L, -1), "end");
  lua_settop(L, 0);
  ASSERT_EQ(Do("assert(log == 'a+bc', log)"), "");
  // Not suspended any more: a resume with nothing to run fails without harm.
  EXPECT_EQ(lua_resume(L, 0), LUA_ERRRUN);
  lua_settop(L, 0);
}

TEST_F(ApiTest, FailedResumeReturnsTheMainStateToIdle) {
  lua_register(L, "Wait", YieldTwice);
  ASSERT_EQ(Do("function Bad() Wait(1) error('late failure') end function Good() Wait(2) return 'ok' end"), "");
  lua_pushstring(L, "Bad");
  lua_gettable(L, LUA_GLOBALSINDEX);
  ASSERT_EQ(lua_resume(L, 0), 0);
  lua_pop(L, 1);
  // An error after a yield ends the run. It returns LUA_ERRRUN with the message on top and leaves
  // the state idle, so a new function can then be resumed to completion.
  ASSERT_EQ(lua_resume(L, 0), LUA_ERRRUN);
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("late failure"), std::string::npos);
  EXPECT_FALSE(IsSuspended(L));
  lua_settop(L, 0);
  lua_pushstring(L, "Good");
  lua_gettable(L, LUA_GLOBALSINDEX);
  ASSERT_EQ(lua_resume(L, 0), 0);
  ASSERT_EQ(lua_resume(L, 0), 0);
  EXPECT_STREQ(lua_tostring(L, -1), "ok");
}

// As an error handler it gets the message at index 1 and returns it wrapped. Its result replaces
// the error value that lua_pcall leaves.
int Handler(lua_State* L) {
  lua_pushfstring(L, "handled <%s>", lua_tostring(L, 1));
  return 1;
}

TEST_F(ApiTest, ProtectedCallsAndErrorHandlers) {
  lua_pushcfunction(L, Handler);
  ASSERT_EQ(luaL_loadbuffer(L, "error('boom')", 13, "=chunk"), 0);
  // Error function index 1 is Handler, pushed below the chunk. The chunk name "=chunk" yields
  // "chunk:1: boom".
  EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRRUN);
  EXPECT_STREQ(lua_tostring(L, -1), "handled <chunk:1: boom>");
  lua_settop(L, 0);
  // An error inside the handler is an error in error handling.
  ASSERT_EQ(Do("function BadHandler() error('again') end"), "");
  lua_pushstring(L, "BadHandler");
  lua_gettable(L, LUA_GLOBALSINDEX);
  ASSERT_EQ(luaL_loadbuffer(L, "error('x')", 10, "=chunk"), 0);
  // The handler itself raises an error, so the call reports LUA_ERRERR instead of LUA_ERRRUN.
  EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRERR);
  lua_settop(L, 0);
  // Syntax errors come back from the load.
  EXPECT_EQ(luaL_loadbuffer(L, "x = = 1", 7, "=bad"), LUA_ERRSYNTAX);
  lua_settop(L, 0);
  EXPECT_EQ(lua_cpcall(L, Handler, nullptr), 0);
}

// calls counts every request. inUse is the net byte total, which must be 0 once every block is
// freed. fail refuses requests that grow a block.
struct Counting {
  long calls = 0;
  long long inUse = 0;
  bool fail = false;
};
Counting g_counting;

// A size of zero frees and subtracts the old size. Growth fails while fail is set, but shrinking
// still goes through realloc. inUse changes only when realloc succeeds, so growing 16 to 32 bytes
// adds 16.
void* CountingAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  Counting* c = static_cast<Counting*>(ud);
  c->calls++;
  if (nsize == 0) {
    c->inUse -= static_cast<long long>(osize);
    std::free(ptr);
    return nullptr;
  }
  if (c->fail && nsize > osize) return nullptr;
  void* p = std::realloc(ptr, nsize);
  if (p) c->inUse += static_cast<long long>(nsize) - static_cast<long long>(osize);
  return p;
}

TEST(RuntimeAlloc, EveryBlockGoesThroughTheAllocationFunction) {
  g_counting = Counting{};
  // The function must be set before lua_open. The state keeps using it after the global setting is
  // cleared, as the zero inUse after lua_close shows.
  lua_setallocf(CountingAlloc, &g_counting);
  lua_State* L = lua_open();
  lua_setallocf(nullptr, nullptr);
  ASSERT_NE(L, nullptr);
  luaopen_base(L);
  const char* code = "local t = {} for i = 1, 1000 do t[i] = 'v' .. i end";
  ASSERT_EQ(luaL_loadbuffer(L, code, std::strlen(code), "=alloc"), 0);
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
  EXPECT_GT(g_counting.calls, 100);
  EXPECT_GT(lua_getgccount(L), 0);
  // Out of memory is an error of its own kind, and the state stays usable.
  g_counting.fail = true;
  const char* hungry = "local t = {} for i = 1, 100000 do t[i] = {} end";
  // The load allocates while fail is set, so it returns LUA_ERRMEM with its own message. The state
  // then loads normally, and running the chunk under fail gives the same code.
  ASSERT_EQ(luaL_loadbuffer(L, hungry, std::strlen(hungry), "=hungry"), LUA_ERRMEM);
  EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
  lua_pop(L, 1);
  g_counting.fail = false;
  ASSERT_EQ(luaL_loadbuffer(L, hungry, std::strlen(hungry), "=hungry"), 0);
  g_counting.fail = true;
  EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRMEM);
  g_counting.fail = false;
  lua_close(L);
  // Every byte the state allocated, including what it held at close, went back through
  // CountingAlloc.
  EXPECT_EQ(g_counting.inUse, 0);
}

// The __gc finalizer adds one to global "collected". The first time, lua_tonumber reads nil as 0,
// so the count starts at 1.
int CountGC(lua_State* L) {
  lua_pushstring(L, "collected");
  lua_gettable(L, LUA_GLOBALSINDEX);
  const double n = lua_tonumber(L, -1);
  lua_pushstring(L, "collected");
  lua_pushnumber(L, n + 1);
  lua_settable(L, LUA_GLOBALSINDEX);
  return 0;
}

// A host keeps what it read from a state's tables while the count stands still.
TEST_F(ApiTest, StoreCountMovesWithEveryTableStore) {
  // The first table.getn makes the table of sizes.
  ASSERT_EQ(Do("t = {1, 2}; m = setmetatable({1}, {}); g = 0; table.getn(t); "
               "w = setmetatable({}, {__mode = 'v'})"),
            "");
  const struct {
    const char* code;
    bool stores;
  } cases[] = {
      {"local a = t[1] + m[1] + g + table.getn(t)", false},
      {"t[1] = 5", true},
      {"t.x = 1", true},
      {"m[1] = 2", true},
      {"g = 1", true},
      {"rawset(t, 2, 3)", true},
      {"table.insert(t, 9)", true},
      {"local u = {}", true},
      {"collectgarbage()", true},  // clears the weak table's entries
  };
  for (const auto& c : cases) {
    // Each case must change lua_getstorecount exactly when its code stores into a table. A
    // read-only line such as the first case must leave it alone.
    const unsigned before = lua_getstorecount(L);
    ASSERT_EQ(Do(c.code), "") << c.code;
    EXPECT_EQ(c.stores, lua_getstorecount(L) != before) << c.code;
  }
  const unsigned before = lua_getstorecount(L);
  lua_pushnumber(L, 7);
  // A raw store from the host counts too.
  lua_rawseti(L, LUA_GLOBALSINDEX, 1);
  EXPECT_NE(before, lua_getstorecount(L));
}

TEST_F(ApiTest, CollectorRunsFinalizersAndHonoursTheThreshold) {
  lua_newtable(L);
  lua_pushstring(L, "__gc");
  lua_pushcfunction(L, CountGC);
  lua_settable(L, -3);
  const int mt = lua_gettop(L);
  for (int i = 0; i < 10; i++) {
    lua_newuserdata(L, 8);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    // Popping leaves these ten userdata unreachable. The eleventh, below, stays on the stack.
    lua_pop(L, 1);
  }
  lua_newuserdata(L, 8);  // still on the stack: not collected
  lua_pushvalue(L, mt);
  lua_setmetatable(L, -2);
  // A threshold of 0 starts a collection at once. The ten finalizers run and "collected" becomes
  // 10, and the threshold is then at least the count in use.
  lua_setgcthreshold(L, 0);
  lua_pushstring(L, "collected");
  lua_gettable(L, LUA_GLOBALSINDEX);
  EXPECT_EQ(lua_tonumber(L, -1), 10);
  lua_pop(L, 1);
  EXPECT_GE(lua_getgcthreshold(L), lua_getgccount(L));
  const int before = lua_getgccount(L);
  ASSERT_EQ(Do("garbage = {} for i = 1, 50000 do garbage[i] = {i} end garbage = nil"), "");
  EXPECT_GT(lua_getgccount(L), before + 100);
  lua_setgcthreshold(L, 0);
  // The 50000 small tables are garbage once the global is nil, so forcing a collection brings the
  // count back under before + 100.
  EXPECT_LT(lua_getgccount(L), before + 100);
}

// In-memory files for the loader hooks. opens logs each open as "name:mode", and failRead makes
// every read return -1.
struct MemFiles {
  std::map<std::string, std::string> files;
  std::vector<std::string> opens;
  bool failRead = false;
};
MemFiles g_files;

struct MemHandle {
  std::string data;
  size_t pos = 0;
};

void* MemOpen(const char* name, const char* mode) {
  g_files.opens.push_back(std::string(name) + ":" + mode);
  auto it = g_files.files.find(name);
  // An unknown name gives null. Otherwise the handle copies the file text and MemClose deletes it.
  return it == g_files.files.end() ? nullptr : new MemHandle{it->second};
}
long MemRead(void* h, void* buf, size_t n) {
  if (g_files.failRead) return -1;
  MemHandle* m = static_cast<MemHandle*>(h);
  // Copies at most what is left, so a read at the end returns 0.
  const size_t k = std::min(n, m->data.size() - m->pos);
  std::memcpy(buf, m->data.data() + m->pos, k);
  m->pos += k;
  return static_cast<long>(k);
}
void MemClose(void* h) { delete static_cast<MemHandle*>(h); }
const char* MemError() { return "no such asset"; }

TEST_F(ApiTest, LoadFileReadsThroughTheHooks) {
  // The hooks are global, in the order open, read, close, error. The test clears them at its end
  // so the next test uses the default.
  const luaL_FileHooks hooks = {MemOpen, MemRead, MemClose, MemError};
  luaL_setfilehooks(&hooks);
  g_files = MemFiles{};
  std::string big = "x = 0\n";
  for (int i = 0; i < 300; i++) big += "x = x + 1\n";
  g_files.files["big.lua"] = big;
  g_files.files["err.lua"] = "\n\nerror('at line 3')";
  g_files.files["bom.lua"] = std::string("\xff\xfe" "y\0=\0" "5\0", 8);

  EXPECT_EQ(luaL_loadfile(L, "big.lua"), 0);
  EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
  EXPECT_EQ(Do("assert(x == 300)"), "");
  EXPECT_EQ(luaL_loadfile(L, "err.lua"), 0);
  EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
  // The chunk name is the file name, and the error keeps its line, 3.
  EXPECT_STREQ(lua_tostring(L, -1), "err.lua:3: at line 3");
  lua_settop(L, 0);
  // A first byte that is not text reopens the file untranslated.
  g_files.opens.clear();
  EXPECT_EQ(luaL_loadfile(L, "bom.lua"), 0);
  EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
  EXPECT_EQ(Do("assert(y == 5)"), "");
  // The first open uses mode "rt". The first byte is not text, so the file is opened again with
  // "rb" and its bytes are loaded untranslated.
  EXPECT_EQ(g_files.opens, (std::vector<std::string>{"bom.lua:rt", "bom.lua:rb"}));
  EXPECT_EQ(luaL_loadfile(L, "missing.lua"), LUA_ERRFILE);
  // A missing file, or a failed read, gives LUA_ERRFILE with "cannot read", the name and
  // MemError's text.
  EXPECT_STREQ(lua_tostring(L, -1), "cannot read missing.lua: no such asset");
  lua_settop(L, 0);
  g_files.failRead = true;
  EXPECT_EQ(luaL_loadfile(L, "big.lua"), LUA_ERRFILE);
  EXPECT_STREQ(lua_tostring(L, -1), "cannot read big.lua: no such asset");
  lua_settop(L, 0);
  luaL_setfilehooks(nullptr);
}

TEST_F(ApiTest, TablesThroughTheInterface) {
  lua_newtable(L);
  for (int i = 1; i <= 10; i++) {
    lua_pushnumber(L, i * i);
    lua_rawseti(L, 1, i);
  }
  lua_pushstring(L, "k");
  lua_pushstring(L, "v");
  lua_settable(L, 1);
  // luaL_getn counts keys 1 to 10 only, since the string key "k" is not part of the size.
  EXPECT_EQ(luaL_getn(L, 1), 10);
  int count = 0;
  double sum = 0;
  lua_pushnil(L);
  // Popping only the value leaves the key for the next lua_next. This visits 11 pairs, and the
  // squares add up to 385.
  while (lua_next(L, 1)) {
    count++;
    if (lua_type(L, -1) == LUA_TNUMBER) sum += lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  EXPECT_EQ(count, 11);
  EXPECT_EQ(sum, 385);
  lua_pushstring(L, "a");
  lua_pushnumber(L, 1);
  lua_pushstring(L, "b");
  // Concatenation turns the number 1 into text, giving "a1b".
  lua_concat(L, 3);
  EXPECT_STREQ(lua_tostring(L, -1), "a1b");
}

}  // namespace
}  // namespace ostrand::test
