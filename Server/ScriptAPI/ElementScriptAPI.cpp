// Registration of the element script API on the script root, and the element-type constants.
#include "Server/ScriptAPI/ElementScriptAPI.h"
#include "Engine/DefineHandlers.h"
#include "Engine/Reflection.h"
#include "Multiplayer/NetObjectTypes.h"
#include "Server/Elements/ElementManager.h"

using namespace Ferrox3D;

// The order matters: DefineElementClass sets m_pElement, which the flags class and the game
// classes use, and DefineGameClasses fills the class pointers that the table below reads.
void RegisterElementScriptAPI(tElementScript& script, ReflectedNamespace* pGlobal, CDefineHandlers& defines) {
    DefineElementClass(script, pGlobal);
    DefineNetObjectFlagsClass(script, pGlobal);
    ReflectedNamespace* pGame = pGlobal->AddNamespace("urbo");
    pGame->SetAlias("game");
    // The time namespace is only created here; nothing is added to it in this function.
    pGame->AddNamespace("time");
    DefineGameClasses(script, pGame);
    RegisterGameCreators(script, pGlobal, pGame);
    DefineElementConstants(defines);
    // Each row tells the manager which script class its new elements of that type mask receive.
    const struct {
        int32_t m_Mask;
        ReflectedClass* m_pClass;
    } classes[] = {
        {ELEMENT_PED, script.m_pPed},         {ELEMENT_PLAYER, script.m_pPlayer},
        {ELEMENT_VEHICLE, script.m_pVehicle}, {ELEMENT_TRAIN, script.m_pTrain},
        {ELEMENT_BLIP, script.m_pBlip},       {ELEMENT_OBJECT, script.m_pObject},
        {ELEMENT_BUILDING, script.m_pBuilding}, {ELEMENT_PICKUP, script.m_pPickup},
        {ELEMENT_MARKER, script.m_pMarker},
    };
    for (const auto& row : classes)
        script.m_pManager->SetElementClass(row.m_Mask, row.m_pClass);
}

void DefineElementConstants(CDefineHandlers& defines) {
    // Each name is defined to its type mask, so scripts compare element types with the same values
    // the C++ code uses.
    static const struct {
        const char* m_Name;
        int32_t m_Value;
    } constants[] = {
        {"ELEMENT_ELEMENT", ELEMENT_ELEMENT},   {"ELEMENT_TRANSFORMABLE", ELEMENT_TRANSFORMABLE},
        {"ELEMENT_ENTITY", ELEMENT_ENTITY},     {"ELEMENT_PHYSICAL", ELEMENT_PHYSICAL},
        {"ELEMENT_PED", ELEMENT_PED},           {"ELEMENT_PLAYER", ELEMENT_PLAYER},
        {"ELEMENT_VEHICLE", ELEMENT_VEHICLE},   {"ELEMENT_BLIP", ELEMENT_BLIP},
        {"ELEMENT_OBJECT", ELEMENT_OBJECT},     {"ELEMENT_BUILDING", ELEMENT_BUILDING},
        {"ELEMENT_TRAIN", ELEMENT_TRAIN},       {"ELEMENT_PICKUP", ELEMENT_PICKUP},
    };
    for (const auto& constant : constants)
        defines.Define(constant.m_Name, constant.m_Value);
}
