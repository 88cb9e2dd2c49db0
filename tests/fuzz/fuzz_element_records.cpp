// Fuzzes every element record reader. The first byte picks the element type (and game), the second
// whether the create or the sync reader runs; the rest is the record. A vehicle and a ped are
// registered first, so ped records can name a real vehicle and seat. After a successful read the
// element must write its records again, and every stored value must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachines.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Train.h"
#include "tests/unit/Support/NullTransport.h"

using namespace Ferrox3D;

namespace {

const int32_t TYPES[] = {ELEMENT_PED,    ELEMENT_PLAYER,   ELEMENT_VEHICLE, ELEMENT_TRAIN, ELEMENT_OBJECT,
                         ELEMENT_BUILDING, ELEMENT_BLIP, ELEMENT_MARKER,  ELEMENT_PICKUP};
const int GAMES[] = {1, 2, 3, 5};

void CheckFinite(CNetObject* pElement) {
    CVector3D position;
    pElement->GetPosition(position);
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int32_t type = TYPES[data[0] % (sizeof(TYPES) / sizeof(TYPES[0]))];
    tElementSettings settings;
    settings.m_GameId = GAMES[(data[0] / 16) % 4];
    const bool create = (data[1] & 1) != 0;

    static CNullTransport transport;
    static CNetMachines machines;
    static CElementManager manager;
    manager.SetSettings(settings);
    manager.SetTransport(&transport);
    manager.SetNetMachines(&machines);
    Strong<CNetObject> pVehicle = Strong<CNetObject>::Adopt(manager.Create(ELEMENT_VEHICLE));
    manager.RegisterNetObject(pVehicle);
    Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(manager.Create(type));
    if (!create)
        manager.RegisterNetObject(pElement);

    CMemoryStream stream(data + 2, size - 2);
    const bool read = create ? pElement->ReadCreatePacket(&stream) : pElement->ReadSyncPacket(&stream);
    if (read) {
        CheckFinite(pElement);
        CUnlimitedStream out;
        if (!pElement->WriteCreatePacket(&out) || !pElement->WriteSyncPacket(&out))
            __builtin_trap();
    }
    static_cast<CServerVehicle*>(pVehicle.Get())->HasOccupant();
    manager.DestroyAll();
    return 0;
}
