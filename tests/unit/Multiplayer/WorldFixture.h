// An in-process world for replication tests: a manager with a client table, a transport that records
// every packet each client would receive, a minimal element type with a position and a sync record,
// and engine event handlers that can cancel or act.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentKinds.h"
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Scripting/EventHandlers.h"

namespace world_test {

using namespace Ferrox3D;

struct tSent {
    int32_t m_Client;  // -1: the broadcast to everyone
    uint32_t m_Id;
    std::vector<uint8_t> m_Body;
    ePacketPriority m_Priority;
    uint32_t m_Flags;
    uint8_t m_Channel;
};

class CRecordingTransport : public INetObjectTransport {
public:
    void SendToClient(CNetMachine* pClient, const Packet& packet, ePacketPriority priority, uint32_t flags,
                      uint8_t channel) override {
        Record(pClient->GetIndex(), packet, priority, flags, channel);
    }
    void SendToEveryone(const Packet& packet, ePacketPriority priority, uint32_t flags, uint8_t channel) override {
        Record(-1, packet, priority, flags, channel);
    }
    size_t GetQueuedBytes(CNetMachine* pClient) override { return m_QueuedBytes[pClient->GetIndex()]; }
    size_t GetReliableBacklog(CNetMachine* pClient) override { return m_Backlog[pClient->GetIndex()]; }
    void DisconnectSlowClient(CNetMachine* pClient) override {
        if (m_OnDisconnect)
            m_OnDisconnect(pClient);
    }

    // Packets of one id, in order, that the client received (broadcasts included).
    std::vector<tSent> To(int32_t client, uint32_t id) const {
        std::vector<tSent> found;
        for (const tSent& sent : m_Sent)
            if (sent.m_Id == id && (sent.m_Client == client || sent.m_Client == -1))
                found.push_back(sent);
        return found;
    }
    std::vector<tSent> m_Sent;
    size_t m_QueuedBytes[256] = {};
    size_t m_Backlog[256] = {};
    std::function<void(CNetMachine*)> m_OnDisconnect;

private:
    void Record(int32_t client, const Packet& packet, ePacketPriority priority, uint32_t flags, uint8_t channel) {
        const uint8_t* p = packet.GetBytes();
        m_Sent.push_back({client, packet.GetId(),
                          std::vector<uint8_t>(p + PACKET_HEADER_SIZE, p + packet.GetSize()), priority, flags,
                          channel});
    }
};

// The smallest element: a type mask, a position, and a sync record of one uint32 and one float.
class CTestElement : public CNetObject {
public:
    CTestElement(CNetObjectMgr* pManager, int32_t type, const CVector3D& position = {}, bool streamed = true)
        : CNetObject(pManager), m_Position(position) {
        m_Type = type;
        if (streamed) {
            SetFlag(NETOBJECT_DISTANCE_STREAMING, true);
            SetStreamDistances(100.0f, 200.0f);
        }
    }
    bool SetPosition(const CVector3D& position) override {
        m_Position = position;
        NotifyMoved();
        return true;
    }
    bool GetPosition(CVector3D& position) override {
        position = m_Position;
        return true;
    }
    bool WriteSyncPacket(Stream* pStream) override {
        CBinaryWriter writer(pStream);
        return writer.WriteUInt32(m_SyncValue) && writer.WriteFloat(m_Position.x);
    }
    bool ReadSyncPacket(Stream* pStream) override {
        CBinaryReader reader(pStream);
        uint32_t value = 0;
        float x = 0;
        if (!reader.ReadUInt32(value) || !reader.ReadFloat(x))
            return false;
        m_SyncValue = value;
        m_Position.x = x;
        ++m_SyncReads;
        return true;
    }
    CVector3D m_Position;
    uint32_t m_SyncValue = 0;
    int m_SyncReads = 0;
};

// An engine handler that runs a function with the event and the trigger's arguments.
class CTestHandler : public CEventHandler {
public:
    using Action = std::function<void(CCancellableEvent*, CArgumentArray*)>;
    explicit CTestHandler(Action action) : CEventHandler(nullptr, nullptr), m_Action(std::move(action)) {}
    void Execute(CEvent* pEvent, const char*, CArgumentArray* pArguments) override {
        m_Action(static_cast<CCancellableEvent*>(pEvent), pArguments);
    }

private:
    Action m_Action;
};

class WorldTest : public ::testing::Test {
protected:
    WorldTest() {
        m_Manager.SetTransport(&m_Transport);
        m_Manager.SetEventHandlers(&m_Events);
        m_Manager.SetNetMachines(&m_Machines);
    }
    // Handlers capture the test body's locals: they go before the world is taken down.
    void TearDown() override {
        m_Events.RemoveHandlers();
        m_Manager.DestroyAll();
    }

    CNetMachine* AddClient(int32_t index, bool joined = true) {
        Strong<CNetMachine> pClient = Strong<CNetMachine>::Adopt(new CNetMachine);
        pClient->m_Name = "client" + std::to_string(index);
        pClient->m_bJoined = joined;
        m_Machines.Store(index, pClient);
        return pClient;
    }
    // A registered element the test keeps a reference to.
    CTestElement* AddElement(int32_t type, const CVector3D& position = {}, bool streamed = true) {
        Strong<CTestElement> pElement = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, type, position, streamed));
        EXPECT_TRUE(m_Manager.RegisterNetObject(pElement));
        m_Kept.push_back(pElement);
        return pElement;
    }
    // A client with a player element at the position (dimension 0).
    CNetMachine* AddPlayer(int32_t index, const CVector3D& position = {}) {
        CNetMachine* pClient = AddClient(index);
        CTestElement* pPlayer = AddElement(ELEMENT_PLAYER, position);
        pPlayer->SetFlag(NETOBJECT_DISTANCE_STREAMING, false);
        pClient->m_PlayerId = pPlayer->GetId();
        return pClient;
    }
    void On(const char* event, CTestHandler::Action action) {
        m_Events.GetEventType(event)->AddHandler(new CTestHandler(std::move(action)));
    }
    // The ids in a create packet's records, in order.
    static std::vector<int32_t> CreatedIds(const tSent& sent) {
        std::vector<int32_t> ids;
        CMemoryStream stream(sent.m_Body.data(), sent.m_Body.size());
        CBinaryReader reader(&stream);
        uint16_t count = 0, size = 0;
        reader.ReadUInt16(count);
        for (uint16_t i = 0; i < count && reader.ReadUInt16(size); ++i) {
            uint64_t start = stream.Tell();
            int32_t type = 0, id = 0;
            reader.ReadInt32(type);
            reader.ReadInt32(id);
            ids.push_back(id);
            stream.Seek(static_cast<int64_t>(start + size), SEEK_SET);
        }
        return ids;
    }
    // The ids of a delete packet.
    static std::vector<int32_t> DeletedIds(const tSent& sent) {
        std::vector<int32_t> ids;
        CMemoryStream stream(sent.m_Body.data(), sent.m_Body.size());
        CBinaryReader reader(&stream);
        uint16_t count = 0;
        reader.ReadUInt16(count);
        int32_t id;
        for (uint16_t i = 0; i < count && reader.ReadInt32(id); ++i)
            ids.push_back(id);
        return ids;
    }
    std::vector<int32_t> AllCreatedIds(int32_t client) const {
        std::vector<int32_t> ids;
        for (const tSent& sent : m_Transport.To(client, PACKET_CREATE_ELEMENTS))
            for (int32_t id : CreatedIds(sent))
                ids.push_back(id);
        return ids;
    }

    CRecordingTransport m_Transport;
    CEventHandlers m_Events;
    CNetMachines m_Machines;
    CNetObjectMgr m_Manager;
    std::vector<Strong<CTestElement>> m_Kept;
};

// A packet body from bytes written by f.
inline std::vector<uint8_t> Body(const std::function<void(CBinaryWriter&)>& f) {
    CUnlimitedStream stream;
    CBinaryWriter writer(&stream);
    f(writer);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetLength());
}

}  // namespace world_test
