// Fuzzes the element messages of clients against a small live world: sync records (with readers
// that read more or less than announced), dropped elements, syncer requests and streaming on/off,
// interleaved with streaming and sync rounds. Input: a sequence of (selector byte, uint16 length,
// body) messages.
#include <cstddef>
#include <cstdint>
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"
#include "tests/unit/Support/NullTransport.h"

using namespace Ferrox3D;

namespace {

// Reads a varying shape: a string, then as many floats as its first byte says.
class CFuzzElement : public CNetObject {
public:
    CFuzzElement(CNetObjectMgr* pManager, int32_t type, float x) : CNetObject(pManager), m_Position(x, 0, 0) {
        m_Type = type;
        SetFlag(NETOBJECT_DISTANCE_STREAMING, true);
        SetStreamDistances(100, 200);
    }
    bool GetPosition(CVector3D& position) override {
        position = m_Position;
        return true;
    }
    bool ReadSyncPacket(Stream* pStream) override {
        CBinaryReader reader(pStream);
        std::string text;
        if (!reader.ReadString(text, 256))
            return false;
        size_t floats = text.empty() ? 0 : static_cast<uint8_t>(text[0]) % 8;
        for (size_t i = 0; i < floats; ++i)
            if (!reader.ReadFloat(m_Position.y))
                return false;
        return true;
    }
    bool WriteSyncPacket(Stream* pStream) override { return CBinaryWriter(pStream).WriteFloat(m_Position.y); }
    CVector3D m_Position;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CNullTransport transport;
    CNetMachines machines;
    CNetObjectMgr manager;
    manager.SetTransport(&transport);
    manager.SetNetMachines(&machines);
    manager.SetSyncSettings({WORLD_SYNC_REPLAY, PRIORITY_LOW, 0});
    for (int32_t i = 0; i < 3; ++i) {
        Strong<CNetMachine> pClient = Strong<CNetMachine>::Adopt(new CNetMachine);
        pClient->m_bJoined = true;
        machines.Store(i, pClient);
    }
    for (int i = 0; i < 12; ++i) {
        Strong<CFuzzElement> e = Strong<CFuzzElement>::Adopt(new CFuzzElement(&manager, i % 3 ? ELEMENT_OBJECT : ELEMENT_VEHICLE, i * 10.0f));
        e->SetFlag(NETOBJECT_TRANSIENT, i % 4 == 0);
        e->SetFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, i % 5 == 0);
        manager.RegisterNetObject(e);
        if (i < 3)
            machines.Get(i)->m_PlayerId = e->GetId();
    }
    manager.StreamingRound();
    size_t at = 0;
    while (at + 3 <= size) {
        uint8_t selector = data[at];
        size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        length = std::min(length, size - at);
        CMemoryStream body(data + at, length);
        at += length;
        CNetMachine* pClient = machines.Get(selector % 3);
        if (!pClient)
            continue;
        switch ((selector >> 2) % 6) {
        case 0: manager.ReceiveSync(pClient, &body); break;
        case 1: manager.ReceiveDroppedObjects(pClient, &body); break;
        case 2: manager.ReceiveSyncerRequest(pClient, &body); break;
        case 3: manager.ReceiveStreamingEnabled(pClient, &body); break;
        case 4: manager.StreamingRound(); break;
        default: manager.SyncRound(); break;
        }
    }
    manager.DestroyAll();
    return 0;
}
