// The front end's entry point: lexer, parser, resolver and code generator in turn.
#include "engine/script/lua/frontend.h"

#include <new>

#include "engine/script/lua/codegen.h"
#include "engine/script/lua/lexer.h"
#include "engine/script/lua/parser.h"
#include "engine/script/lua/resolver.h"

namespace lua {

namespace {

// Hands the lexer the stream's blocks as they are.
const char* StreamBlock(void* ud, size_t* size) {
  auto* z = static_cast<ChunkStream*>(ud);
  if (z->avail == 0) {
    if (z->Fill() == EOZ) {
      *size = 0;
      return nullptr;
    }
    // Fill took the block's first byte; give it back.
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
    std::unique_ptr<Chunk> chunk = Parser(lexer).Parse();
    Resolver(lexer).Run(*chunk);
    return FunctionCompiler(L, lexer, NewString(L, chunkname), chunk->main).Compile();
  } catch (const SyntaxError& e) {
    lua_pushstring(L, e.what());
    Throw(L, LUA_ERRSYNTAX);
  } catch (const std::bad_alloc&) {
    lua_pushstring(L, "not enough memory");
    Throw(L, LUA_ERRMEM);
  }
}

}  // namespace lua
