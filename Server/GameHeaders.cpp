// The configured game's enumeration header: its members become script constants.
#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/Scripting.h"
#include "Server/ServerResourceMgr.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

namespace {

const struct {
    int gameId;
    const char* path;  // in the virtual file system; the built-in archive holds placeholders
    const char* fileName;  // as error lines name it
} GAME_HEADERS[] = {
    {GAME_URBO_A, "/UrboInterface/UrboAEnums.h", "UrboAEnums.h"},
    {GAME_URBO_B, "/UrboInterface/UrboBEnums.h", "UrboBEnums.h"},
    {GAME_URBO_C, "/UrboInterface/UrboCEnums.h", "UrboCEnums.h"},
    {GAME_URBO_D, "/UrboInterface/UrboDEnums.h", "UrboDEnums.h"},
};

}  // namespace

void CUrboServer::LoadGameHeader() {
    CFileSystem* pFileSystem = g_pContext ? g_pContext->GetFileSystem() : nullptr;
    for (const auto& header : GAME_HEADERS) {
        if (header.gameId != m_GameId || !pFileSystem)
            continue;
        if (Strong<Stream> pStream = pFileSystem->Open(header.path, false))
            GetResourceMgr().GetScripting()->GetDefineHandlers()->Process(pStream, header.fileName);
    }
}
