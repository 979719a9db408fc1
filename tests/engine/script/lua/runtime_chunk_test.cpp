// Compiled chunks: dumped and reloaded functions behave like the source, the header and wide
// constants have the expected layout, a chunk of the other byte order loads, and malformed chunks
// are errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/script/lua/chunk.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"
#include "engine/script/lua/lualib.h"
#include "engine/script/lua/opcodes.h"
#include "tests/engine/script/lua/lib_harness.h"
#include "tests/support/testenv.h"

namespace ostrand::test {
namespace {

int AppendBytes(lua_State*, const void* p, size_t size, void* ud) {
  static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
  return 1;
}

std::string Compile(lua_State* L, const std::string& source) {
  EXPECT_EQ(luaL_loadbuffer(L, source.data(), source.size(), "=source"), 0) << lua_tostring(L, -1);
  std::string chunk;
  EXPECT_EQ(lua_dump(L, AppendBytes, &chunk), 1);
  lua_pop(L, 1);
  return chunk;
}

const char* const kRoundTripScripts[] = {
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(15)",
    "local t = {&4 &4 x = 1, 'a', 'b'} local s = '' for k, v in pairs(t) do s = s .. tostring(v) end "
    "return string.len(s), t.x",
    "local w = L\"\\x263Aab\" return w, w .. 1, type(w)",
    "local n = 0 for i = 1, 5 do if i == 3 then continue end n = n + (i << 1) end return n, 5 ^ 3",
    "local function mk() local c = 0 return function(...) c = c + arg.n return c end end "
    "local f = mk() f(1, 2) return f(1)",
    "local co = coroutine.wrap(function(a) local b = coroutine.yield(a * 2) return b + 1 end) "
    "return co(4), co(10)",
    "return pcall(function() local t = nil return t.x end)",
};

TEST(RuntimeChunk, DumpedChunksBehaveLikeTheirSource) {
  for (const char* script : kRoundTripScripts) {
    LibState direct;
    const std::string expected = direct.Run(script);
    LibState loaded;
    const std::string chunk = Compile(loaded.L(), script);
    // Run the chunk text through the same runner: it recognises the binary signature.
    const std::string actual = loaded.Run(chunk);
    // The runner names source chunks "case"; the dumped one keeps the name it was compiled with.
    std::string normalised = actual;
    const std::string from = "source:";
    for (size_t p; (p = normalised.find(from)) != std::string::npos;) normalised.replace(p, from.size(), "case:");
    EXPECT_EQ(normalised, expected) << script;
  }
}

TEST(RuntimeChunk, HeaderAndWideConstantLayout) {
  LibState state;
  const std::string chunk = Compile(state.L(), "return L\"hi\"");
  const unsigned char header[] = {0x1B, 'L', 'u', 'a', 0x50, 1, 4, 4, 4, 6, 8, 9, 9, 8};
  ASSERT_GT(chunk.size(), sizeof header + 8);
  EXPECT_EQ(std::memcmp(chunk.data(), header, sizeof header), 0);
  // The wide constant: type 9, a 4-byte count with the terminating zero, then 16-bit units.
  const std::string wide("\x09\x03\x00\x00\x00h\x00i\x00\x00\x00", 11);
  EXPECT_NE(chunk.find(wide), std::string::npos);
}

// Builds a chunk by hand in either byte order: a main function returning one constant.
class ChunkBuilder {
public:
  explicit ChunkBuilder(bool big) : mBig(big) {
    mOut.append("\x1bLua\x50", 5);
    mOut.push_back(big ? 0 : 1);
    mOut.append("\x04\x04\x04\x06\x08\x09\x09\x08", 8);
    Number(3.14159265358979323846E7);
  }
  void Int(uint32_t v) { Bytes(&v, 4); }
  void Number(double d) { Bytes(&d, 8); }
  void Unit(uint16_t u) { Bytes(&u, 2); }
  void Byte(int b) { mOut.push_back(static_cast<char>(b)); }
  void Str(const char* s) {
    Int(static_cast<uint32_t>(std::strlen(s) + 1));
    mOut.append(s, std::strlen(s) + 1);
  }
  // Function header up to the constants (no debug information).
  void FunctionStart() {
    Str("=built");
    Int(0);
    Byte(0);  // nups
    Byte(0);  // params
    Byte(0);  // vararg
    Byte(2);  // max stack
    Int(0);   // line info
    Int(0);   // locals
    Int(0);   // upvalue names
  }
  // No nested functions; LOADK 0 0, RETURN 0 2.
  void FunctionEnd() {
    Int(0);
    Int(2);
    Int(1u);  // OP_LOADK with A 0, Bx 0
    Int(31u | (2u << 15));  // OP_RETURN with A 0, B 2
  }
  const std::string& Data() const { return mOut; }

private:
  void Bytes(const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    for (size_t i = 0; i < n; i++) mOut.push_back(mBig ? c[n - 1 - i] : c[i]);
  }
  bool mBig;
  std::string mOut;
};

std::string WideChunk(bool big) {
  ChunkBuilder b(big);
  b.FunctionStart();
  b.Int(1);
  b.Byte(9);
  b.Int(3);
  b.Unit(0x263A);
  b.Unit('x');
  b.Unit(0);
  b.FunctionEnd();
  return b.Data();
}

TEST(RuntimeChunk, ChunksOfEitherByteOrderLoad) {
  for (bool big : {false, true}) {
    LibState state;
    EXPECT_EQ(state.Run(WideChunk(big)), "L\"\\x263ax\"") << (big ? "big endian" : "little endian");
  }
}

TEST(RuntimeChunk, MalformedChunksAreErrors) {
  LibState state;
  ChunkBuilder bad(false);
  bad.FunctionStart();
  bad.Int(1);
  bad.Byte(7);
  EXPECT_EQ(state.Run(bad.Data()), "error: bad constant type (7) in case");
  // Every truncation of a valid chunk fails cleanly.
  const std::string good = Compile(state.L(), kRoundTripScripts[0]);
  for (size_t n = 1; n < good.size(); n++) {
    const std::string r = state.Run(good.substr(0, n));
    EXPECT_EQ(r.rfind("error: ", 0), 0u) << "length " << n;
  }
  // Code that reaches outside the function is refused before it runs.
  std::string chunk = WideChunk(false);
  chunk[chunk.size() - 8 + 3] = 0x40;  // LOADK's A register far beyond the stack
  EXPECT_EQ(state.Run(chunk), "error: bad code in case");
}

TEST(RuntimeChunk, DumpedFunctionsWithUpvaluesGetNilOnes) {
  LibState state;
  EXPECT_EQ(state.Run("local a = 5 local function f() return a end return loadstring(string.dump(f))()"), "nil");
  // The loaded function's upvalues are its own: writing them leaves the original alone.
  EXPECT_EQ(state.Run("local a, b = 5, 6 local function f(v) if v then a = v end return a, b end "
                      "local g = loadstring(string.dump(f)) g(7) return g(), a"),
            "7|5");
}

// Replaces the one occurrence of instruction from in a little-endian chunk with to.
void PatchInstruction(std::string& chunk, lua::Instr from, lua::Instr to) {
  const std::string a(reinterpret_cast<const char*>(&from), sizeof from);
  const std::string b(reinterpret_cast<const char*>(&to), sizeof to);
  const size_t at = chunk.find(a);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(chunk.find(a, at + 1), std::string::npos);
  chunk.replace(at, a.size(), b);
}

TEST(RuntimeChunk, ListStoresIntoNonTablesAreErrors) {
  if (!lua::MachineIsLittleEndian()) GTEST_SKIP() << "patches little-endian chunks";
  struct {
    const char* source;
    lua::OpCode op;
    int bx;
  } cases[] = {
      {"local s = 'text' local t = {1, 2} return t[1], s", lua::OP_SETLIST, 1},
      {"local s = 'text' local t = {string.byte('abc', 1, 3)} return t[1], s", lua::OP_SETLISTO, 0},
  };
  for (const auto& c : cases) {
    LibState state;
    std::string chunk = Compile(state.L(), c.source);
    // Register 0 holds the string, register 1 the table.
    PatchInstruction(chunk, lua::EncodeABx(c.op, 1, c.bx), lua::EncodeABx(c.op, 0, c.bx));
    EXPECT_EQ(state.Run(chunk), "error: source:1: bad code: list store into a string value") << c.source;
    EXPECT_EQ(state.Run("return string.rep('text', 2)"), "texttext") << c.source;
  }
}

TEST(RuntimeChunk, LuarunRunsAndCompilesFiles) {
  const std::string luarun = std::string(OSTRAND_BIN_DIR) + "/luarun";
  if (!std::filesystem::exists(luarun)) GTEST_SKIP() << "luarun is not built";
  TempDir dir;
  WriteFileText(dir / "a.lua", "x = 40");
  WriteFileText(dir / "b.lua", "print(x + 2, L\"\\x263A\") error('stop')");
  std::string out;
  EXPECT_EQ(RunCommand(luarun + " " + (dir / "a.lua") + " " + (dir / "b.lua"), &out), 1);
  EXPECT_EQ(out, "42\t\xe2\x98\xba\n" + (dir / "b.lua") + ":1: stop\n");
  out.clear();
  EXPECT_EQ(RunCommand(luarun + " -c " + (dir / "a.luac") + " " + (dir / "a.lua"), &out), 0);
  WriteFileText(dir / "c.lua", "print(x)");
  out.clear();
  EXPECT_EQ(RunCommand(luarun + " " + (dir / "a.luac") + " " + (dir / "c.lua"), &out), 0);
  EXPECT_EQ(out, "40\n");
}

}  // namespace
}  // namespace ostrand::test
