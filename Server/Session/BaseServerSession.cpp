// The server's side of the transport: its events and start-up steps handed to the session layer.
#include "Multiplayer/NetMachine.h"
#include "Server/BaseServer.h"
#include "Server/OmbraGameProtocolHandler.h"
#include "Server/Session/ServerSession.h"
#include "Server/World/ServerWorld.h"

using namespace Ferrox3D;

bool CBaseServer::CreateNetworkHost() {
    // Query answering follows the configuration before the session opens, and even when opening
    // then fails.
    m_pQuery->SetAnswering(m_bServerQuery);
    if (!m_pSession->Open())
        return false;
    // The world is told only once the session has opened.
    m_pWorld->OnNetworkUp();
    return true;
}

void CBaseServer::CreateConsoleClient() { m_pSession->CreateConsoleClient(); }

void CBaseServer::UpdateTransport() { m_pSession->Update(); }

size_t CBaseServer::GetPlayerCount() const { return m_pSession->GetPlayerCount(); }

CNetMachine* CBaseServer::NewMachine() {
    // The machine is created with new and returned raw. It gets the client class, so scripts see
    // it as a Client.
    auto* pMachine = new CNetMachine;
    pMachine->SetReflectedClass(m_pClientClass);
    return pMachine;
}

bool CBaseServer::OnPlayerConnect(ENetPeer* pPeer) { return m_pSession->OnPlayerConnect(pPeer); }

void CBaseServer::OnPlayerDisconnect(ENetPeer* pPeer, uint32_t reason) {
    m_pSession->OnPlayerDisconnect(pPeer, reason);
}

void CBaseServer::ProcessPacket(const tPeerInfo& peer, uint32_t id, Stream* pStream) {
    // The packet's length is counted as incoming traffic before the session handles it, including
    // packets it later rejects.
    NoteIncoming(static_cast<size_t>(pStream->GetLength()));
    m_pSession->ProcessPacket(peer, id, pStream);
}

// Every FF FF datagram belongs to the query protocol.
bool CBaseServer::ReceiveDatagram(CNetSocket* pSocket) { return m_pQuery->ReceiveDatagram(pSocket); }
