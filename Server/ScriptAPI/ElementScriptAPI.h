// The element share of the script API: the Element and NetObjectFlags classes, the global element
// functions and constants, and the game namespace urbo (alias game) with its classes and creators.
#pragma once

class CBaseServer;
class CElementManager;
namespace Ferrox3D {
class CDefineHandlers;
class ReflectedClass;
class ReflectedNamespace;
}  // namespace Ferrox3D

// The script classes of the elements; the user pointer of every element native.
struct tElementScript {
    CBaseServer* m_pServer = nullptr;
    CElementManager* m_pManager = nullptr;
    Ferrox3D::ReflectedClass* m_pElement = nullptr;
    Ferrox3D::ReflectedClass* m_pFlags = nullptr;
    Ferrox3D::ReflectedClass* m_pEntity = nullptr;
    Ferrox3D::ReflectedClass* m_pPhysical = nullptr;
    Ferrox3D::ReflectedClass* m_pPed = nullptr;
    Ferrox3D::ReflectedClass* m_pPlayer = nullptr;
    Ferrox3D::ReflectedClass* m_pVehicle = nullptr;
    Ferrox3D::ReflectedClass* m_pTrain = nullptr;
    Ferrox3D::ReflectedClass* m_pBlip = nullptr;
    Ferrox3D::ReflectedClass* m_pObject = nullptr;
    Ferrox3D::ReflectedClass* m_pBuilding = nullptr;
    Ferrox3D::ReflectedClass* m_pPickup = nullptr;
    Ferrox3D::ReflectedClass* m_pMarker = nullptr;
};

// Everything below, in start-up order; new elements of the manager get their class from now on.
void RegisterElementScriptAPI(tElementScript& script, Ferrox3D::ReflectedNamespace* pGlobal,
                              Ferrox3D::CDefineHandlers& defines);

// The Element and NetObjectFlags classes and the global element functions.
void DefineElementClass(tElementScript& script, Ferrox3D::ReflectedNamespace* pGlobal);
// The NetObjectFlags class and the netFlags property of Element.
void DefineNetObjectFlagsClass(tElementScript& script, Ferrox3D::ReflectedNamespace* pGlobal);
// The urbo classes and their members.
void DefineGameClasses(tElementScript& script, Ferrox3D::ReflectedNamespace* pGame);
// The creators in urbo; spawnPlayer and the lookups and counts in the global namespace.
void RegisterGameCreators(tElementScript& script, Ferrox3D::ReflectedNamespace* pGlobal,
                          Ferrox3D::ReflectedNamespace* pGame);
void DefineElementConstants(Ferrox3D::CDefineHandlers& defines);
