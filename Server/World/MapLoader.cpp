// The map loader: vehicles and pickups from the element chunks of a map file.
#include "Server/World/MapLoader.h"
#include <cmath>
#include <cstdlib>
#include <strings.h>
#include "Engine/ElementChunk.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Elements/PlacedElements.h"
#include "Server/Elements/Transform.h"
#include "Server/Elements/Vehicle.h"

using namespace Ferrox3D;

namespace {
constexpr double PI = 3.14159265358979323846;

// A decimal attribute; absent, unreadable or not finite (a map must not place an element at "nan") reads as 0.
bool ReadNumber(const CElementChunk& element, const char* name, double& value) {
    const char* text = element.Attribute(name);
    if (!text)
        return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value))
        value = 0;
    return true;
}

// The long name wins and the short one is tried only when the long one is absent. So posX="abc"
// with x="5" gives 0, not 5, and neither present gives 0.
float Coordinate(const CElementChunk& element, const char* name, const char* fallback) {
    double value = 0;
    if (!ReadNumber(element, name, value))
        ReadNumber(element, fallback, value);
    return static_cast<float>(value);
}

CVector3D ReadPosition(const CElementChunk& element) {
    return CVector3D(Coordinate(element, "posX", "x"), Coordinate(element, "posY", "y"),
                     Coordinate(element, "posZ", "z"));
}

bool ReadModel(const CElementChunk& element, int32_t& model) {
    const char* text = element.Attribute("model");
    if (!text)
        return false;
    // strtol reads the leading digits: "12abc" gives 12 and "abc" gives 0.
    model = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    return true;
}

void LoadVehicle(CElementManager& manager, const CElementChunk& element, CResource* pResource) {
    // A null result from Create ends this element's load without registering anything.
    Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(manager.Create(ELEMENT_VEHICLE));
    auto* pVehicle = static_cast<CServerVehicle*>(pElement.Get());
    if (!pVehicle)
        return;
    pVehicle->SetResource(pResource);
    CMatrix4x4 matrix;
    double degrees = 0;
    // "angle" is tried before "rotZ"; with neither, the matrix keeps its default rotation. Degrees
    // become radians, so 90 gives about 1.5708.
    if (ReadNumber(element, "angle", degrees) || ReadNumber(element, "rotZ", degrees))
        SetHeadingRows(matrix, static_cast<float>(degrees / 180.0 * PI));
    const CVector3D position = ReadPosition(element);
    // The position fills the fourth row, with m[3][3] set to 1.
    matrix.m[3][0] = position.x;
    matrix.m[3][1] = position.y;
    matrix.m[3][2] = position.z;
    matrix.m[3][3] = 1.0f;
    pVehicle->SetMatrix(matrix);
    // The vehicle's model index is set only when the model attribute exists.
    int32_t model = -1;
    if (ReadModel(element, model))
        pVehicle->SetModelIndex(model);
    manager.RegisterElement(pVehicle);
}

void LoadPickup(CElementManager& manager, const CElementChunk& element, CResource* pResource) {
    Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(manager.Create(ELEMENT_PICKUP));
    auto* pPickup = static_cast<CServerPickup*>(pElement.Get());
    if (!pPickup)
        return;
    pPickup->SetResource(pResource);
    pPickup->SetPosition(ReadPosition(element));
    // When the attribute is absent, the pickup keeps the model it already had.
    ReadModel(element, pPickup->m_Model);
    manager.RegisterElement(pPickup);
}
}  // namespace

void LoadMapElements(CElementManager& manager, const CElementChunk& root, CResource* pResource) {
    // Children that are not element chunks are skipped, and names compare without case, so
    // "Vehicle" and "VEHICLE" both load.
    for (size_t i = 0; i < root.GetChildCount(); ++i) {
        CChunk* pChild = root.GetChild(i);
        if (!pChild || pChild->GetTypeId() != CHUNK_ELEMENT)
            continue;
        const auto& element = static_cast<const CElementChunk&>(*pChild);
        if (strcasecmp(element.GetName().c_str(), "vehicle") == 0)
            LoadVehicle(manager, element, pResource);
        else if (strcasecmp(element.GetName().c_str(), "pickup") == 0)
            LoadPickup(manager, element, pResource);
    }
}
