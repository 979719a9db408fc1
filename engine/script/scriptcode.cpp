/*
 * Compiles a Lua script file into a binary chunk held as a TScriptCode asset, cached by file name
 * in the current asset manager. Load returns a live asset of this class under that name when there
 * is one. On a miss, Compile opens a separate Lua state, sets LUA_PATH, loads the file and dumps
 * the compiled chunk into a string, closing the state on success and on failure.
 */
#include "engine/script/scriptcode.h"

#include <string>

#include "engine/files/assetmanager.h"
#include "engine/files/scriptfilehook.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"
#include "engine/script/luastack.h"

namespace {

int AppendChunk(lua_State* state, const void* data, size_t size, void* buffer)
{
    // The dump may call this many times; each piece is appended, so the buffer ends up holding the
    // whole chunk, including any zero bytes. Returning 0 lets the dump continue.
    static_cast<std::string*>(buffer)->append(static_cast<const char*>(data), size);
    return 0;
}

// Compiles the file in a state of its own; the compiled chunk, or empty with the message.
std::shared_ptr<TScriptCode> Compile(const TString& fileName, TString searchPath, TString* error)
{
    lua_State* state = lua_open();
    if (searchPath.IsEmpty())
        searchPath = "assets/?;../?;?";
    // The path is set by running a one-line chunk, e.g. "x" gives LUA_PATH='x' ;, which runs only
    // if it compiles and whose outcome is ignored.
    TString setPath = TString("LUA_PATH='") + searchPath + "' ;";
    if (luaL_loadbuffer(state, setPath.CStr(), static_cast<size_t>(setPath.Length()), "LUA_PATH") == 0)
        lua_pcall(state, 0, 0, 0);
    // Clears whatever the path chunk left on the stack, so the loaded file's chunk or error is at
    // the top.
    lua_settop(state, 0);
    InstallScriptFileHooks();
    std::shared_ptr<TScriptCode> code;
    if (luaL_loadfile(state, fileName.CStr()) != 0) {
        if (error)
            *error = LuaToEngineString(state, -1);
    } else {
        std::string buffer;
        lua_dump(state, &AppendChunk, &buffer);
        code = std::make_shared<TScriptCode>(buffer.data(), static_cast<int>(buffer.size()));
    }
    lua_close(state);
    return code;
}

}  // namespace

TScriptCode::TScriptCode(const char* data, int length) : mCode(data, length), mLength(length) {}

TAssetClassId TScriptCode::ClassId()
{
    // The address of this function-local static is unique to the class, so it serves as the class
    // id.
    static const char tag = 0;
    return &tag;
}

std::shared_ptr<TScriptCode> TScriptCode::Load(const TString& fileName, const TString& searchPath,
                                               TString* error)
{
    if (fileName.IsEmpty())
        return nullptr;
    TAssetManager* manager = TAssetManager::Current();
    if (manager) {
        std::shared_ptr<TAsset> live = manager->Get(fileName);
        // An asset of another class under the same name is not returned as script code.
        if (live && live->IsKindOf(ClassId()))
            return std::static_pointer_cast<TScriptCode>(live);
    }
    std::shared_ptr<TScriptCode> code = Compile(fileName, searchPath, error);
    if (code && manager)
        manager->Register(fileName, code);
    return code;
}
