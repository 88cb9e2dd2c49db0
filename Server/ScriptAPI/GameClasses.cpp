// The element classes of the game namespace and their members: Entity, Physical, Ped, Player,
// Vehicle, Train, Blip, Object, Building, Pickup, Marker, CarGenerator and World.
#include <array>
#include <cstdint>
#include "Engine/Limits.h"
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Engine/ReflectionHelpers.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Elements/Object.h"
#include "Server/Elements/PlacedElements.h"
#include "Server/Elements/Player.h"
#include "Server/Elements/Train.h"
#include "Server/ScriptAPI/ElementScriptAPI.h"

using namespace Ferrox3D;

namespace {
// Every native here is registered with the tElementScript as its user pointer, so this cast
// recovers it.
tElementScript& Script(void* pUser) { return *static_cast<tElementScript*>(pUser); }

// Each alias binds an element type to its script class, so every getter and setter made with it
// checks "this" against that class and the destroyed state first.
template <typename Object, ReflectedClass* tElementScript::*Class>
using Member = ElementProperty<Object, Class>;
using EntityMember = Member<CServerEntity, &tElementScript::m_pEntity>;
using PhysicalMember = Member<CServerPhysical, &tElementScript::m_pPhysical>;
using VehicleMember = Member<CServerVehicle, &tElementScript::m_pVehicle>;
using TrainMember = Member<CServerTrain, &tElementScript::m_pTrain>;
using PedMember = Member<CServerPed, &tElementScript::m_pPed>;

// This is the inclusive upper bound that CheckPaletteColour accepts.
constexpr int64_t PALETTE_COLOUR_MAX = 255;

// Entity.
int32_t Model(CServerEntity& entity) { return entity.GetModelIndex(); }
void SetModel(CServerEntity& entity, int32_t model) { entity.SetModelIndex(model); }
int32_t Interior(CServerEntity& entity) { return entity.GetInterior(); }
// The interior is stored as one byte, so the value wraps: 256 becomes 0 and -1 becomes 255.
void SetInterior(CServerEntity& entity, int32_t interior) { entity.SetInterior(static_cast<uint8_t>(interior)); }
float Heading(CServerEntity& entity) { return entity.GetHeading(); }

// Reads "this" as an Entity, refusing a destroyed element, and returns the full 4x4 matrix.
bool GetMatrix(CNativeState* pState, int32_t, void* pUser) {
    CServerEntity* pEntity;
    if (!GetElementThis(pState, Script(pUser).m_pEntity, pEntity))
        return false;
    pState->ReturnMatrix4x4(pEntity->GetMatrix());
    return true;
}

// A false result from the entity's SetMatrix becomes a script error rather than a silent no-op.
bool SetMatrix(CNativeState* pState, int32_t, void* pUser) {
    CServerEntity* pEntity;
    CMatrix4x4 matrix;
    if (!GetElementThis(pState, Script(pUser).m_pEntity, pEntity) || !pState->CheckMatrix4x4(0, matrix))
        return false;
    if (!pEntity->SetMatrix(matrix))
        return pState->Error("Unable to set the matrix");
    return true;
}

// This setter has the native signature, so ElementProperty::Add registers it unwrapped; it
// therefore does its own "this" check.
bool SetHeading(CNativeState* pState, int32_t, void* pUser) {
    CServerEntity* pEntity;
    float heading = 0;
    if (!GetElementThis(pState, Script(pUser).m_pEntity, pEntity) || !pState->CheckNumber(0, heading))
        return false;
    if (!pEntity->SetHeading(heading))
        return pState->Error("Unable to set the heading");
    return true;
}

// Physical.
const CVector3D& Velocity(CServerPhysical& physical) { return physical.GetVelocity(); }
const CVector3D& TurnVelocity(CServerPhysical& physical) { return physical.GetTurnVelocity(); }

// The member-function parameter lets one native serve both velocity and turnVelocity; the two use
// the same error text.
template <bool (CServerPhysical::*Set)(const CVector3D&)>
bool SetVector(CNativeState* pState, int32_t, void* pUser) {
    CServerPhysical* pPhysical;
    CVector3D value;
    if (!GetElementThis(pState, Script(pUser).m_pPhysical, pPhysical) || !pState->CheckVector3D(0, value))
        return false;
    if (!(pPhysical->*Set)(value))
        return pState->Error("Unable to set the velocity");
    return true;
}

// Vehicle.
bool Locked(CServerVehicle& vehicle) { return vehicle.IsLocked(); }
// Only the two states locked and unlocked can be set through this boolean; lockedStatus gives
// access to the raw status value.
void SetLocked(CServerVehicle& vehicle, bool locked) { vehicle.SetDoorsLocked(locked ? VEHICLE_LOCKED : VEHICLE_UNLOCKED); }
int32_t LockedStatus(CServerVehicle& vehicle) { return vehicle.GetLockedStatus(); }
bool Engine(CServerVehicle& vehicle) { return vehicle.GetEngine(); }
void SetEngine(CServerVehicle& vehicle, bool on) { vehicle.SetEngine(on); }

// The number is cut to one byte before SetDoorsLocked sees it, so 257 arrives as 1; a false result
// from SetDoorsLocked becomes a script error.
bool SetLockedStatus(CNativeState* pState, int32_t, void* pUser) {
    CServerVehicle* pVehicle;
    int64_t value = 0;
    if (!GetElementThis(pState, Script(pUser).m_pVehicle, pVehicle) || !pState->CheckNumber(0, value))
        return false;
    if (!pVehicle->SetDoorsLocked(static_cast<uint8_t>(value)))
        return pState->Error("invalid vehicle lock status");
    return true;
}

// Accepts 0 to 255 inclusive; 256 fails with "Colour 256 is out of range (0 to 255)" and leaves
// colour untouched.
bool CheckPaletteColour(CNativeState* pState, size_t index, uint8_t& colour) {
    int64_t value = 0;
    if (!pState->CheckNumber(index, value))
        return false;
    if (value < 0 || value > PALETTE_COLOUR_MAX)
        return pState->Error("Colour %lld is out of range (0 to 255)", static_cast<long long>(value));
    colour = static_cast<uint8_t>(value);
    return true;
}

// ARGB colours come as 32-bit numbers, signed (as scripts write 0xFF000000 | x) or not.
bool CheckRGBColour(CNativeState* pState, size_t index, uint32_t& colour) {
    int64_t value = 0;
    if (!pState->CheckNumber(index, value))
        return false;
    if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX))
        return pState->Error("Colour %lld is out of range", static_cast<long long>(value));
    colour = static_cast<uint32_t>(value);
    return true;
}

// Index is 0 to 3, one per colourN property.
template <int Index>
int32_t PaletteColour(CServerVehicle& vehicle) { return vehicle.GetPaletteColours()[Index]; }

// Changes only entry Index; the other three palette entries keep their values.
template <int Index>
bool SetPaletteColour(CNativeState* pState, int32_t, void* pUser) {
    CServerVehicle* pVehicle;
    uint8_t colour = 0;
    if (!GetElementThis(pState, Script(pUser).m_pVehicle, pVehicle) || !CheckPaletteColour(pState, 0, colour))
        return false;
    pVehicle->SetPaletteColour(Index, colour);
    return true;
}

// Only the first min(4, argumentCount) arguments are read; the rest stay 0, so two arguments a and
// b give {a, b, 0, 0}. Any bad argument aborts before the vehicle changes.
bool SetColours(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CServerVehicle* pVehicle;
    std::array<uint8_t, 4> colours{};
    if (!GetElementThis(pState, Script(pUser).m_pVehicle, pVehicle))
        return false;
    for (int32_t i = 0; i < 4 && i < argumentCount; ++i)
        if (!CheckPaletteColour(pState, static_cast<size_t>(i), colours[static_cast<size_t>(i)]))
            return false;
    pVehicle->SetColours(colours);
    return true;
}

bool SetRGBColours(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CServerVehicle* pVehicle;
    // Entries not given keep these defaults: the first two are 0 and the last two are 0xFF000000.
    std::array<uint32_t, 4> colours{0, 0, 0xFF000000, 0xFF000000};
    if (!GetElementThis(pState, Script(pUser).m_pVehicle, pVehicle))
        return false;
    for (int32_t i = 0; i < 4 && i < argumentCount; ++i)
        if (!CheckRGBColour(pState, static_cast<size_t>(i), colours[static_cast<size_t>(i)]))
            return false;
    pVehicle->SetRGBColours(colours);
    return true;
}

bool RandomiseColours(CNativeState* pState, int32_t, void* pUser) {
    CServerVehicle* pVehicle;
    if (!GetElementThis(pState, Script(pUser).m_pVehicle, pVehicle))
        return false;
    pVehicle->RandomiseColours();
    // ApplyColourChanges runs after the randomising, so it covers the new colours.
    pVehicle->ApplyColourChanges();
    return true;
}

bool Fix(CNativeState* pState, int32_t, void* pUser) {
    CServerVehicle* pVehicle;
    if (!GetElementThis(pState, Script(pUser).m_pVehicle, pVehicle))
        return false;
    pVehicle->Fix();
    return true;
}

// Accepts 0 to VEHICLE_SEAT_COUNT - 1; the error message prints that upper bound.
bool CheckSeat(CNativeState* pState, size_t index, int32_t& seat) {
    if (!pState->CheckNumber(index, seat))
        return false;
    if (seat < 0 || seat >= static_cast<int32_t>(VEHICLE_SEAT_COUNT))
        return pState->Error("Seat %d is out of range (0 to %zu)", seat, VEHICLE_SEAT_COUNT - 1);
    return true;
}

bool GetOccupant(CNativeState* pState, int32_t, void* pUser) {
    CServerVehicle* pVehicle;
    int32_t seat = 0;
    if (!GetElementThis(pState, Script(pUser).m_pVehicle, pVehicle) || !CheckSeat(pState, 0, seat))
        return false;
    CServerPed* pPed = pVehicle->GetOccupant(seat);
    // An empty seat gives null, not an error.
    pPed ? pState->ReturnObject(pPed) : pState->ReturnNull();
    return true;
}

bool GetOccupants(CNativeState* pState, int32_t, void* pUser) {
    CServerVehicle* pVehicle;
    if (!GetElementThis(pState, Script(pUser).m_pVehicle, pVehicle))
        return false;
    // Occupants are listed in seat order with empty seats skipped, so a position in the array is
    // not a seat number; ReturnAndOwn hands the array to the state.
    auto* pList = new CArgumentArray;
    for (int32_t seat = 0; seat < static_cast<int32_t>(VEHICLE_SEAT_COUNT); ++seat)
        if (CServerPed* pPed = pVehicle->GetOccupant(seat))
            pList->AddObject(pPed);
    pState->ReturnAndOwn(pList);
    return true;
}

// Train.
int32_t Track(CServerTrain& train) { return train.m_Track; }
// The track is stored in one byte, so values outside 0 to 255 wrap.
void SetTrack(CServerTrain& train, int32_t track) { train.m_Track = static_cast<uint8_t>(track); }

// Ped.
int32_t Skin(CServerPed& ped) { return ped.GetModelIndex(); }
void SetSkin(CServerPed& ped, int32_t model) { ped.SetModelIndex(model); }
// -1 means the ped is not in a vehicle.
int32_t Seat(CServerPed& ped) { return ped.IsInVehicle() ? ped.GetSeat() : -1; }
// Gives null when the ped is not in a vehicle or has no manager; otherwise it gives whatever
// FindById returns for the vehicle id.
CBaseObject* PedVehicle(CServerPed& ped) {
    return ped.IsInVehicle() && ped.GetManager() ? ped.GetManager()->FindById(ped.GetVehicleId()) : nullptr;
}
int32_t Weapon(CServerPed& ped) { return ped.GetWeapon(); }
int32_t Ammunition(CServerPed& ped) { return ped.GetAmmunition(); }
int32_t ClipAmmunition(CServerPed& ped) { return ped.m_ClipAmmunition; }
int32_t WeaponState(CServerPed& ped) { return ped.m_WeaponState; }
// Both entering states count, so entering another way still reports true.
bool IsEntering(CServerPed& ped) {
    return ped.GetEnteringState() == VEHICLE_STATE_ENTERING || ped.GetEnteringState() == VEHICLE_STATE_ENTERING_OTHER;
}
bool IsExiting(CServerPed& ped) { return ped.GetEnteringState() == VEHICLE_STATE_EXITING; }

// The vehicle argument may not be null, and the seat must be in range; the ped is then placed in
// the vehicle-occupied state directly, with no entering step.
bool WarpIntoVehicle(CNativeState* pState, int32_t, void* pUser) {
    CServerPed* pPed;
    CServerVehicle* pVehicle;
    int32_t seat = 0;
    if (!GetElementThis(pState, Script(pUser).m_pPed, pPed) ||
        !CheckElementArgument(pState, Script(pUser).m_pVehicle, 0, false, pVehicle) || !CheckSeat(pState, 1, seat))
        return false;
    // A local vehicle is refused before the ped's state is touched.
    if (pVehicle->IsLocal())
        return pState->Error("The vehicle is not registered");
    pPed->SetVehicleEnteringState(pVehicle, static_cast<uint8_t>(seat), VEHICLE_STATE_IN_VEHICLE);
    return true;
}

// The third argument is read only when it is given; otherwise active stays false.
bool GiveWeapon(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CServerPed* pPed;
    int64_t weapon = 0, ammunition = 0;
    bool active = false;
    if (!GetElementThis(pState, Script(pUser).m_pPed, pPed) || !pState->CheckNumber(0, weapon) ||
        !pState->CheckNumber(1, ammunition) || (argumentCount > 2 && !pState->CheckBoolean(2, active)))
        return false;
    // The range check runs after all arguments are read: 65536 ammunition or a negative weapon
    // fails and gives nothing.
    if (weapon < 0 || weapon > UINT16_MAX || ammunition < 0 || ammunition > UINT16_MAX)
        return pState->Error("Weapon and ammunition must be between 0 and 65535");
    pPed->GiveWeapon(static_cast<uint32_t>(weapon), static_cast<uint32_t>(ammunition), active);
    return true;
}

void DefineEntity(tElementScript& script, ReflectedClass* pClass) {
    // A getter and setter pair makes the property writable; a lone getter, as in DefinePed, makes
    // it read-only.
    EntityMember::Add<Model, SetModel>(pClass, &script, "modelIndex", ARGUMENT_INTEGER);
    EntityMember::Add<Interior, SetInterior>(pClass, &script, "interior", ARGUMENT_INTEGER);
    // Matrix uses plain natives, because GetMatrix and SetMatrix do their own "this" check.
    pClass->AddProperty(&script, "matrix", ARGUMENT_MATRIX4X4, GetMatrix, SetMatrix);
    EntityMember::Add<Heading, SetHeading>(pClass, &script, "heading", ARGUMENT_FLOAT);
}

void DefinePhysical(tElementScript& script, ReflectedClass* pClass) {
    PhysicalMember::Add<Velocity, SetVector<&CServerPhysical::SetVelocity>>(pClass, &script, "velocity",
                                                                              ARGUMENT_VECTOR3D);
    PhysicalMember::Add<TurnVelocity, SetVector<&CServerPhysical::SetTurnVelocity>>(pClass, &script, "turnVelocity",
                                                                                      ARGUMENT_VECTOR3D);
}

void DefineVehicle(tElementScript& script, ReflectedClass* pClass) {
    VehicleMember::Add<Locked, SetLocked>(pClass, &script, "locked", ARGUMENT_BOOLEAN);
    VehicleMember::Add<LockedStatus, SetLockedStatus>(pClass, &script, "lockedStatus", ARGUMENT_INTEGER);
    VehicleMember::Add<Engine, SetEngine>(pClass, &script, "engine", ARGUMENT_BOOLEAN);
    VehicleMember::Add<PaletteColour<0>, SetPaletteColour<0>>(pClass, &script, "colour1", ARGUMENT_INTEGER);
    VehicleMember::Add<PaletteColour<1>, SetPaletteColour<1>>(pClass, &script, "colour2", ARGUMENT_INTEGER);
    VehicleMember::Add<PaletteColour<2>, SetPaletteColour<2>>(pClass, &script, "colour3", ARGUMENT_INTEGER);
    VehicleMember::Add<PaletteColour<3>, SetPaletteColour<3>>(pClass, &script, "colour4", ARGUMENT_INTEGER);
    // A data member pointer serves as both getter and setter here; the reflection helpers read and
    // write the field directly.
    VehicleMember::Add<&CServerVehicle::m_bStrongGrip, &CServerVehicle::m_bStrongGrip>(pClass, &script, "strongGrip",
                                                                                       ARGUMENT_BOOLEAN);
    pClass->RegisterFunction("setColours", "tii", SetColours, &script);
    pClass->RegisterFunction("setRGBColours", "tii", SetRGBColours, &script);
    pClass->RegisterFunction("randomiseColours", "t", RandomiseColours, &script);
    pClass->RegisterFunction("fix", "t", Fix, &script);
    pClass->RegisterFunction("getOccupant", "ti", GetOccupant, &script);
    pClass->RegisterFunction("getOccupants", "t", GetOccupants, &script);
}

void DefineTrain(tElementScript& script, ReflectedClass* pClass) {
    TrainMember::Add<Track, SetTrack>(pClass, &script, "track", ARGUMENT_INTEGER);
    TrainMember::Add<&CServerTrain::m_fTrackPosition, &CServerTrain::m_fTrackPosition>(pClass, &script,
                                                                                       "trackPosition", ARGUMENT_FLOAT);
    TrainMember::Add<&CServerTrain::m_fSpeed, &CServerTrain::m_fSpeed>(pClass, &script, "speed", ARGUMENT_FLOAT);
    TrainMember::Add<&CServerTrain::m_bDerailed, &CServerTrain::m_bDerailed>(pClass, &script, "derailed",
                                                                             ARGUMENT_BOOLEAN);
    TrainMember::Add<&CServerTrain::m_bHeadlights, &CServerTrain::m_bHeadlights>(pClass, &script, "headlights",
                                                                                 ARGUMENT_BOOLEAN);
    TrainMember::Add<&CServerTrain::m_bTaillights, &CServerTrain::m_bTaillights>(pClass, &script, "taillights",
                                                                                 ARGUMENT_BOOLEAN);
}

void DefinePed(tElementScript& script, ReflectedClass* pClass) {
    PedMember::Add<Skin, SetSkin>(pClass, &script, "skin", ARGUMENT_INTEGER);
    PedMember::Add<PedVehicle>(pClass, &script, "vehicle", ARGUMENT_OBJECT);
    PedMember::Add<Seat>(pClass, &script, "seat", ARGUMENT_INTEGER);
    // Only a getter is given, so health is read-only from scripts.
    PedMember::Add<&CServerPed::m_fHealth>(pClass, &script, "health", ARGUMENT_FLOAT);
    PedMember::Add<&CServerPed::m_fArmour>(pClass, &script, "armour", ARGUMENT_FLOAT);
    PedMember::Add<Weapon>(pClass, &script, "weapon", ARGUMENT_INTEGER);
    PedMember::Add<Ammunition>(pClass, &script, "weaponAmmunition", ARGUMENT_INTEGER);
    PedMember::Add<ClipAmmunition>(pClass, &script, "weaponClipAmmunition", ARGUMENT_INTEGER);
    PedMember::Add<WeaponState>(pClass, &script, "weaponState", ARGUMENT_INTEGER);
    PedMember::Add<IsEntering>(pClass, &script, "isEnteringVehicle", ARGUMENT_BOOLEAN);
    PedMember::Add<IsExiting>(pClass, &script, "isExitingVehicle", ARGUMENT_BOOLEAN);
    pClass->RegisterFunction("warpIntoVehicle", "txi", WarpIntoVehicle, &script);
    pClass->RegisterFunction("giveWeapon", "tii|b", GiveWeapon, &script);
}
}  // namespace

// Each class is created after its parent, because NewClass takes the parent pointer: Ped and
// Vehicle come after Physical, Player after Ped, and Train after Vehicle. The members are added
// only once all classes exist.
void DefineGameClasses(tElementScript& script, ReflectedNamespace* pGame) {
    ReflectedClass* pElement = script.m_pElement;
    // World and CarGenerator are not stored in the script struct, so no native here checks against
    // them.
    pGame->NewClass("World");
    script.m_pEntity = pGame->NewClass("Entity", pElement);
    script.m_pPhysical = pGame->NewClass("Physical", script.m_pEntity);
    script.m_pPed = pGame->NewClass("Ped", script.m_pPhysical);
    script.m_pPlayer = pGame->NewClass("Player", script.m_pPed);
    script.m_pVehicle = pGame->NewClass("Vehicle", script.m_pPhysical);
    script.m_pTrain = pGame->NewClass("Train", script.m_pVehicle);
    script.m_pBlip = pGame->NewClass("Blip", pElement);
    script.m_pObject = pGame->NewClass("Object", script.m_pPhysical);
    script.m_pBuilding = pGame->NewClass("Building", script.m_pEntity);
    script.m_pPickup = pGame->NewClass("Pickup", pElement);
    script.m_pMarker = pGame->NewClass("Marker", pElement);
    pGame->NewClass("CarGenerator", pElement);
    DefineEntity(script, script.m_pEntity);
    DefinePhysical(script, script.m_pPhysical);
    DefineVehicle(script, script.m_pVehicle);
    DefineTrain(script, script.m_pTrain);
    DefinePed(script, script.m_pPed);
}
