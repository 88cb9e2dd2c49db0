// An in-process world of real elements: the element manager with a client table, the recording
// transport, and a byte builder for record fixtures written from the record layouts.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Multiplayer/WorldFixture.h"
#include "Server/Elements/ElementManager.h"
#include "Network/Packet.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/PlacedElements.h"
#include "Server/Elements/Object.h"
#include "Server/Elements/Train.h"

namespace element_test {

using namespace Ferrox3D;
using world_test::CRecordingTransport;
using world_test::tSent;

// Little-endian bytes, appended field by field.
class Bytes {
public:
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& F(float v) { return Raw(&v, 4); }
    Bytes& V(float x, float y, float z) { return F(x).F(y).F(z); }
    Bytes& Fill(uint8_t v, size_t n) {
        m_Data.insert(m_Data.end(), n, v);
        return *this;
    }
    Bytes& Append(const Bytes& other) {
        m_Data.insert(m_Data.end(), other.m_Data.begin(), other.m_Data.end());
        return *this;
    }
    // The identity matrix with a position row.
    Bytes& Matrix(float x, float y, float z) {
        return F(1).F(0).F(0).F(0).F(0).F(1).F(0).F(0).F(0).F(0).F(1).F(0).F(x).F(y).F(z).F(1);
    }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    Bytes& Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Data.insert(m_Data.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> m_Data;
};

// The common create record of an unregistered, unnamed element without data: syncer -1, parent -1,
// dimension 0, empty name, no data entries.
inline Bytes CommonCreate() { return Bytes().I32(-1).I32(-1).I32(0).U8(0).U16(0); }

inline std::vector<uint8_t> WrittenCreate(CNetObject* pElement) {
    CUnlimitedStream stream;
    EXPECT_TRUE(pElement->WriteCreatePacket(&stream));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetLength());
}
inline std::vector<uint8_t> WrittenSync(CNetObject* pElement) {
    CUnlimitedStream stream;
    EXPECT_TRUE(pElement->WriteSyncPacket(&stream));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetLength());
}
// Reads the whole record; false when the reader fails or leaves bytes unread.
inline bool ReadAll(bool (CNetObject::*read)(Stream*), CNetObject* pElement, const std::vector<uint8_t>& bytes) {
    CMemoryStream stream(bytes.data(), bytes.size());
    return (pElement->*read)(&stream) && stream.Tell() == bytes.size();
}
inline bool ReadSync(CNetObject* pElement, const std::vector<uint8_t>& bytes) {
    return ReadAll(&CNetObject::ReadSyncPacket, pElement, bytes);
}
inline bool ReadCreate(CNetObject* pElement, const std::vector<uint8_t>& bytes) {
    return ReadAll(&CNetObject::ReadCreatePacket, pElement, bytes);
}

class ElementWorld : public ::testing::Test {
protected:
    ElementWorld() {
        m_Manager.SetTransport(&m_Transport);
        m_Manager.SetEventHandlers(&m_Events);
        m_Manager.SetNetMachines(&m_Machines);
        SetGame(1);
    }
    void TearDown() override {
        m_Events.RemoveHandlers();
        m_Manager.DestroyAll();
    }
    void SetGame(int game) {
        tElementSettings settings;
        settings.m_GameId = game;
        m_Manager.SetSettings(settings);
    }

    CNetMachine* AddClient(int32_t index) {
        Strong<CNetMachine> pClient = Strong<CNetMachine>::Adopt(new CNetMachine);
        pClient->m_Name = "client" + std::to_string(index);
        pClient->m_bJoined = true;
        m_Machines.Store(index, pClient);
        return pClient;
    }
    // A new element of the mask, unregistered; the test keeps it.
    template <class T>
    T* Make(int32_t mask) {
        Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(m_Manager.Create(mask));
        m_Kept.push_back(pElement);
        return static_cast<T*>(pElement.Get());
    }
    template <class T>
    T* Add(int32_t mask, const CVector3D& position = {}) {
        T* pElement = Make<T>(mask);
        pElement->SetPosition(position);
        EXPECT_TRUE(m_Manager.RegisterNetObject(pElement));
        return pElement;
    }
    // A client with a spawned player at the position, dimension 0, created on its client.
    CServerPlayer* AddPlayer(int32_t index, const CVector3D& position = {}) {
        CNetMachine* pClient = AddClient(index);
        tSpawnRequest request;
        request.m_Position = position;
        CServerPlayer* pPlayer = SpawnPlayer(m_Manager, pClient, request);
        EXPECT_NE(pPlayer, nullptr);
        return pPlayer;
    }
    // The ids of a create or sync packet's records, in order.
    static std::vector<int32_t> RecordIds(const tSent& sent) {
        std::vector<int32_t> ids;
        CMemoryStream stream(sent.m_Body.data(), sent.m_Body.size());
        CBinaryReader reader(&stream);
        uint16_t count = 0, size = 0;
        reader.ReadUInt16(count);
        for (uint16_t i = 0; i < count && reader.ReadUInt16(size); ++i) {
            const uint64_t start = stream.Tell();
            int32_t type = 0, id = 0;
            reader.ReadInt32(type);
            reader.ReadInt32(id);
            ids.push_back(id);
            stream.Seek(static_cast<int64_t>(start + size), SEEK_SET);
        }
        return ids;
    }
    // Every id in the packets of that id the client received.
    std::vector<int32_t> IdsTo(int32_t client, uint32_t packetId) const {
        std::vector<int32_t> ids;
        for (const tSent& sent : m_Transport.To(client, packetId)) {
            if (packetId == PACKET_DELETE_ELEMENTS) {
                CMemoryStream stream(sent.m_Body.data(), sent.m_Body.size());
                CBinaryReader reader(&stream);
                uint16_t count = 0;
                int32_t id;
                reader.ReadUInt16(count);
                for (uint16_t i = 0; i < count && reader.ReadInt32(id); ++i)
                    ids.push_back(id);
            } else {
                for (int32_t id : RecordIds(sent))
                    ids.push_back(id);
            }
        }
        return ids;
    }
    std::vector<tSent> Sent(uint32_t id) const {
        std::vector<tSent> found;
        for (const tSent& sent : m_Transport.m_Sent)
            if (sent.m_Id == id)
                found.push_back(sent);
        return found;
    }

    CRecordingTransport m_Transport;
    CEventHandlers m_Events;
    CNetMachines m_Machines;
    CElementManager m_Manager;
    std::vector<Strong<CNetObject>> m_Kept;
};

}  // namespace element_test
