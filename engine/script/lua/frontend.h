// The contract between the runtime and the compiler front end (lexer, parser, resolver, code
// generator).
//
// lua_load hands the front end a ChunkStream positioned at the first byte of a source chunk
// (a binary chunk never reaches it) and calls
//
//     lua::FuncProto* lua::ParseChunk(lua_State* L, lua::ChunkStream* z, const char* chunkname);
//
// which returns the main function's prototype: no parameters, not vararg (no `arg` local), no
// upvalues, `source` the chunk name as a string. While it runs the collector is held off, so the objects it creates
// (strings, tables, prototypes) need no anchoring; the runtime wraps the result in a closure.
//
// Registers past a function's parameters (and past `arg` in a vararg function) are nil when it
// starts.
//
// Errors: push the complete message (for syntax errors "chunkid:line: msg near `token'") with
// lua_pushfstring and call Throw(L, LUA_ERRSYNTAX). Memory errors are raised by Realloc itself.
#ifndef OSTRAND_SCRIPT_LUA_FRONTEND_H
#define OSTRAND_SCRIPT_LUA_FRONTEND_H

#include "engine/script/lua/object.h"

namespace lua {

constexpr int EOZ = -1;  // end of stream

// Buffered byte reader over a lua_Chunkreader.
struct ChunkStream {
  lua_State* L;
  lua_Chunkreader reader;
  void* data;
  const char* cursor;
  size_t avail;  // bytes left in the current block

  // The next byte (0..255) or EOZ.
  int Next() {
    if (avail > 0) {
      avail--;
      return static_cast<unsigned char>(*cursor++);
    }
    return Fill();
  }
  // The next byte without consuming it, or EOZ.
  int Peek() {
    if (avail == 0) {
      if (Fill() == EOZ) return EOZ;
      avail++;
      cursor--;
    }
    return static_cast<unsigned char>(*cursor);
  }
  // Reads n bytes into out; false when the stream ends first.
  bool Read(void* out, size_t count);
  int Fill();
};

// Implemented by the front end.
FuncProto* ParseChunk(lua_State* L, ChunkStream* z, const char* chunkname);

// Raises an error whose message is on the top of the stack; status is one of the LUA_ERR* codes.
[[noreturn]] void Throw(lua_State* L, int status);

}  // namespace lua

#endif
