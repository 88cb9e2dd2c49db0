// The game server's client file check: the list at join, the answer, and the time to give it.
#include <cstdlib>
#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/Log.h"
#include "Engine/Limits.h"
#include "Multiplayer/DisconnectReasons.h"
#include "Multiplayer/NetMachines.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboClient.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

bool CUrboServer::AddFileToAnticheat(const std::string& gamePath, const std::string& sourcePath) {
    CFileSystem* pFileSystem = g_pContext ? g_pContext->GetFileSystem() : nullptr;
    return m_FileCheck.AddFile(gamePath, sourcePath, pFileSystem);
}

// Records of any other class count as passed; only a game client record is held to its flag.
bool CUrboServer::HasPassedFileCheck(const CNetMachine& client) const {
    const auto* pClient = dynamic_cast<const CUrboClient*>(&client);
    return !pClient || pClient->m_bFilesVerified;
}

// Console clients and records without a peer get neither the list nor a deadline. The deadline is
// now plus the time-out: with a time-out of 30000 ms, a client joining at 10000 ms must pass by
// 40000.
void CUrboServer::OnPlayerJoin(CNetMachine* pClient) {
    auto* pGameClient = dynamic_cast<CUrboClient*>(pClient);
    if (!pGameClient || pClient->IsConsole() || !pClient->GetPeer())
        return;
    pGameClient->m_FileCheckDeadline = Now() + m_FileCheckTimeoutMs;
    Packet packet(PACKET_FILE_CHECK);
    m_FileCheck.WriteList(packet);
    pClient->SendPacket(&packet);
}

// An address that cannot be turned into text disconnects the client before the answer is checked.
// A pass only sets the flag. Both failure results fall through to the shared disconnect with the
// CRC reason, and the wrong-digest log names the file at the index Check left in failed.
void CUrboServer::CheckFileAnswer(CUrboClient& client, const tFileCheckAnswer& answer) {
    std::string address;
    if (!client.m_Address.ToString(address))
        return GetSession().DisconnectClient(&client, DISCONNECT_BAD_ADDRESS);
    size_t failed = 0;
    switch (m_FileCheck.Check(answer, failed)) {
    case FILE_CHECK_PASSED:
        client.m_bFilesVerified = true;
        return;
    case FILE_CHECK_WRONG_COUNT:
        LogWarn("CONNECT: %s revoked connection [CRC CHECK FAILED]", address.c_str());
        break;
    case FILE_CHECK_WRONG_DIGEST:
        LogWarn("CONNECT: %s revoked connection [CRC CHECK FAILED - %s]", address.c_str(),
                m_FileCheck.GetFiles()[failed].m_Path.c_str());
        break;
    }
    GetSession().DisconnectClient(&client, DISCONNECT_CRC_CHECK_FAILED);
}

// A client that never answers would hold a slot for as long as its connection lasts.
void CUrboServer::DropLateFileChecks() {
    // Late clients are gathered first and disconnected only after ForEach returns, so the machine
    // table is not changed while it is walked; each is held by a Strong reference meanwhile. The
    // signed difference survives the millisecond counter wrapping: with deadline 0xFFFFFF00 and
    // now 0x00000010, the difference is 0x110, which is positive, so the client is late. A client
    // exactly at its deadline is not late.
    uint32_t now = Now();
    std::vector<Strong<CUrboClient>> late;
    GetSession().GetMachines().ForEach([&](CNetMachine* pClient) {
        auto* pGameClient = dynamic_cast<CUrboClient*>(pClient);
        if (pGameClient && !pGameClient->m_bFilesVerified && pClient->GetPeer() &&
            static_cast<int32_t>(now - pGameClient->m_FileCheckDeadline) > 0)
            late.emplace_back(pGameClient);
    });
    for (const Strong<CUrboClient>& pClient : late) {
        std::string address;
        if (!pClient->m_Address.ToString(address))
            address = "unknown";
        LogWarn("CONNECT: %s revoked connection [FILE CHECK NOT ANSWERED]", address.c_str());
        GetSession().DisconnectClient(pClient, DISCONNECT_NONE);
    }
}

// Only a whole decimal number from 1 to 600000 is taken. Empty text, trailing characters, 0 or a
// larger value leave the time-out unchanged and log that the knob was ignored. For example, "5000"
// sets 5000 ms, while "5000ms" is ignored.
void CUrboServer::ApplyFileCheckTestKnob() {
    const char* pTimeout = getenv("KESTRO_TEST_FILE_CHECK_TIMEOUT_MS");
    if (!pTimeout)
        return;
    char* pEnd = nullptr;
    unsigned long milliseconds = strtoul(pTimeout, &pEnd, 10);
    if (*pTimeout && *pEnd == '\0' && milliseconds > 0 && milliseconds <= 600000) {
        m_FileCheckTimeoutMs = static_cast<uint32_t>(milliseconds);
        LogWarn("Test knob: file check time-out %lu ms", milliseconds);
    } else {
        LogWarn("Test knob KESTRO_TEST_FILE_CHECK_TIMEOUT_MS ignored: not 1 to 600000");
    }
}
