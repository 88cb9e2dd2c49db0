// Loading script files and reporting script errors with their file, line and traceback.
#include "LuaScripting/LuaUtil.h"
#include "LuaScripting/LuaScripting.h"
#include <cstring>
#include <string>
#include "Engine/Log.h"
#include "Engine/Stream.h"

namespace {

// State for lua_load's reader. The buffer holds each block until the next call, as lua_load
// requires.
struct tStreamReader {
    Ferrox3D::Stream* pStream;
    char buffer[4096];
};

const char* ReadStream(lua_State*, void* data, size_t* size) {
    auto* reader = static_cast<tStreamReader*>(data);
    *size = reader->pStream->Read(reader->buffer, sizeof(reader->buffer));
    // A zero-byte read returns null, which tells lua_load that the chunk has ended.
    return *size ? reader->buffer : nullptr;
}

// The marker that luaL_traceback puts before the traceback. ReportError splits the message at it.
const char TRACEBACK_MARK[] = "\nstack traceback:";

}  // namespace

bool CLuaUtil::LoadFile(lua_State* L, Ferrox3D::Stream* pStream, const char* fileName) {
    tStreamReader reader{pStream, {}};
    // The "@" prefix makes Lua treat the chunk name as a file name in error positions.
    std::string chunkName = std::string("@") + fileName;
    // Mode "t" accepts only text chunks and refuses precompiled ones.
    if (lua_load(L, ReadStream, &reader, chunkName.c_str(), "t") == LUA_OK)
        return true;
    const char* message = lua_tostring(L, -1);
    if (message && strncmp(message, fileName, strlen(fileName)) != 0) {  // the binary-chunk refusal names no file
        lua_pushfstring(L, "%s: %s", fileName, message);
        lua_remove(L, -2);
    }
    return false;
}

int CLuaUtil::MessageHandler(lua_State* L) {
    // An echoed error passes through unchanged and gets no second traceback.
    if (CLuaScripting::Get(L)->TakeEchoedError(L, 1))
        return 1;
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            message = lua_tostring(L, -1);
        else
            message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 starts the traceback at the function that raised the error.
    luaL_traceback(L, L, message, 1);
    return 1;
}

int CLuaUtil::ProtectedCall(lua_State* L, int nargs, int nresults) {
    // The slot of the called function. The handler is inserted there, below the function and its
    // arguments. For example, with top 5 and nargs 2, the handler goes into slot 3.
    int handler = lua_gettop(L) - nargs;
    lua_pushcfunction(L, MessageHandler);
    lua_insert(L, handler);
    int status = lua_pcall(L, nargs, nresults, handler);
    // Removing the handler leaves only the results above the caller's stack.
    lua_remove(L, handler);
    return status;
}

void CLuaUtil::ReportError(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    if (!text)
        text = "(error object is not a string)";
    const char* traceback = strstr(text, TRACEBACK_MARK);
    if (traceback) {
        // The first line is the message up to the marker, and the second line skips the marker's
        // leading newline.
        Ferrox3D::LogError("SCRIPT ERROR: %.*s", static_cast<int>(traceback - text), text);
        Ferrox3D::LogError("%s", traceback + 1);
    } else {
        Ferrox3D::LogError("SCRIPT ERROR: %s", text);
    }
    lua_pop(L, 1);
}
