// A headless player's client over ENet (range coder on) that speaks the game protocol, for tests and load.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "ClientMessages.h"
#include "ElementMessages.h"
#include "ElementMirror.h"
#include <memory>
#include "Multiplayer/GameMessages.h"
#include "Network/DatagramFaults.h"
#include "Network/ENetHandles.h"
#include "SessionMirror.h"

namespace TestClient {

struct tReceived {
    uint32_t m_Id;   // 0 when the payload had no valid header
    uint8_t m_Channel;
    Bytes m_Payload;  // header included
};

class CTestClient {
public:
    CTestClient();
    CTestClient(const CTestClient&) = delete;
    CTestClient& operator=(const CTestClient&) = delete;

    // The local IPv4 address to send from, before Open (another loopback address such as
    // 127.0.0.2 looks like another machine to the server).
    void SetLocalAddress(const std::string& address) { m_LocalAddress = address; }
    // Drops, delays and reorders the datagrams this client receives (the server's sends), before Open.
    void SetDatagramFaults(const tDatagramFaults& faults) { m_Faults = faults; }
    const CDatagramFaultInjector* GetFaultInjector() const { return m_pFaultInjector.get(); }
    // Starts the ENet connection; Service() completes it. False when the host cannot be made.
    bool Open(const char* host, uint16_t port);
    // Opens and services until connected (or disconnected, or the time-out).
    bool Connect(const char* host, uint16_t port, uint32_t timeoutMs);

    // Services the host once, waiting up to timeoutMs for the first event.
    void Service(uint32_t timeoutMs = 0);
    // Calls pump (or Service(5)) until the condition holds or the time-out passes.
    bool WaitFor(const std::function<bool()>& condition, uint32_t timeoutMs, const std::function<void()>& pump = {});
    bool WaitForMessage(uint32_t id, uint32_t timeoutMs, const std::function<void()>& pump = {});
    bool WaitForDisconnect(uint32_t timeoutMs, const std::function<void()>& pump = {});
    // The whole handshake: connect message, then waits for the client list (true) or a refusal.
    bool Handshake(const tConnectRequest& request, uint32_t timeoutMs, const std::function<void()>& pump = {});

    bool Send(const Bytes& payload, uint8_t channel = 0, uint32_t enetFlags = ENET_PACKET_FLAG_RELIABLE);
    bool SendConnect(const tConnectRequest& request) { return Send(BuildConnect(request)); }
    bool SendJoin() { return Send(BuildJoin()); }
    bool SendChat(const std::string& text) { return Send(BuildChat(text)); }
    bool SendCommand(const std::string& command, const std::string& parameters = "") {
        return Send(BuildCommand(command, parameters));
    }
    bool SendNetworkEvent(const std::string& name, const std::vector<tWireValue>& arguments = {}) {
        return Send(BuildNetworkEvent(name, arguments));
    }
    bool SendDisconnectMessage(const uint32_t* pReason = nullptr) { return Send(BuildDisconnect(pReason)); }
    // The game-file check: by default the client answers the server's list as soon as it arrives,
    // with the digest set for each listed path (zeros for a path without one).
    void SetAnswerFileCheck(bool answer) { m_bAnswerFileCheck = answer; }
    void SetFileDigest(const std::string& path, const tFileDigest& digest) { m_FileDigests[path] = digest; }
    const std::vector<std::string>& GetFileCheckList() const { return m_FileCheckList; }
    // A raw UDP datagram from this client's socket, outside ENet (query traffic, garbage).
    bool SendDatagram(const Bytes& datagram);
    // Answers received on the socket outside ENet are not captured; use a plain socket for those.

    // ENet disconnect carrying the data; the graceful path waits for the server's acknowledgement.
    void DisconnectTransport(uint32_t data);
    // Drops the connection without telling the server.
    void Abandon();

    bool IsConnected() const { return m_bConnected; }
    bool WasDisconnected() const { return m_bDisconnected; }
    uint32_t GetDisconnectData() const { return m_DisconnectData; }
    const std::vector<tReceived>& GetReceived() const { return m_Received; }
    size_t CountReceived(uint32_t id) const;
    // For long runs: messages are counted but not kept in GetReceived, the element mirror may be
    // left out, and the hook sees each message's body (after the header) as it arrives.
    void SetKeepReceived(bool keep) { m_bKeepReceived = keep; }
    void SetMirrorElements(bool mirror) { m_bMirrorElements = mirror; }
    using tMessageHook = std::function<void(uint32_t id, const uint8_t* pBody, size_t size)>;
    void SetMessageHook(tMessageHook hook) { m_MessageHook = std::move(hook); }
    // The host's UDP socket (-1 before Open), for waiting on many clients at once.
    int GetSocket() const { return m_pHost ? static_cast<int>(m_pHost->socket) : -1; }
    size_t GetMalformedCount() const { return m_Malformed; }
    CSessionMirror& Mirror() { return m_Mirror; }
    // The elements the server created for this client; record formats follow the game of Handshake.
    CElementMirror& Elements() { return m_Elements; }
    int32_t GetIndex() const { return m_Mirror.m_bAccepted ? m_Mirror.m_Accepted.m_Index : -1; }

private:
    void HandleEvent(ENetEvent& event);
    void Receive(const ENetEvent& event);
    void AnswerFileCheck(Ferrox3D::CBinaryReader& body);

    CENetLibrary m_Library;
    std::string m_LocalAddress;
    tDatagramFaults m_Faults;
    ENetHostPtr m_pHost;
    std::unique_ptr<CDatagramFaultInjector> m_pFaultInjector;
    ENetPeer* m_pPeer = nullptr;
    bool m_bConnected = false;
    bool m_bDisconnected = false;
    uint32_t m_DisconnectData = 0;
    std::vector<tReceived> m_Received;
    std::map<uint32_t, size_t> m_ReceivedCounts;
    bool m_bKeepReceived = true;
    bool m_bMirrorElements = true;
    tMessageHook m_MessageHook;
    size_t m_Malformed = 0;
    CSessionMirror m_Mirror;
    CElementMirror m_Elements;
    bool m_bAnswerFileCheck = true;
    std::map<std::string, tFileDigest> m_FileDigests;
    std::vector<std::string> m_FileCheckList;
};

}  // namespace TestClient
