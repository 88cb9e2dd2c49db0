// The global functions toColour, collectAllGarbage and inPoly.
#include <vector>
#include "Engine/NativeState.h"
#include "Engine/VectorMath.h"
#include "Scripting/Library/ScriptLibrary.h"

namespace Ferrox3D {

namespace {

constexpr int32_t MAX_POLYGON_CORNERS = 128;

// Colours are signed ARGB words everywhere (values, wire, constants), so toColour(255, 0, 0)
// equals COLOUR_RED in every language.
bool ToColour(CNativeState* pState, int32_t argumentCount, void*) {
    // Alpha defaults to 255, fully opaque.
    uint32_t channels[4] = {0, 0, 0, 255};
    // The first three channels are always checked; the fourth only when a fourth argument was
    // given.
    for (int32_t i = 0; i < 4 && (i < 3 || i < argumentCount); ++i)
        if (!pState->CheckNumber(static_cast<size_t>(i), channels[i]))
            return false;
    // Each channel keeps only its low 8 bits, so 256 becomes 0 and 300 becomes 44.
    uint32_t red = channels[0] & 0xFF, green = channels[1] & 0xFF, blue = channels[2] & 0xFF;
    uint32_t alpha = channels[3] & 0xFF;
    // Example: toColour(255, 0, 0) builds 0xFFFF0000, which is -65536 as a signed word.
    pState->ReturnNumber(static_cast<int32_t>(alpha << 24 | red << 16 | green << 8 | blue));
    return true;
}

bool CollectAllGarbage(CNativeState* pState, int32_t, void*) {
    // Without a scripting object nothing is collected, and the call still succeeds.
    if (pState->GetScripting())
        pState->GetScripting()->CollectGarbage();
    return true;
}

bool InPoly(CNativeState* pState, int32_t argumentCount, void*) {
    CVector2D point;
    if (!pState->CheckVector2D(0, point))
        return false;
    // Every argument after the point is a corner; fewer than three corners still go to
    // IsPointInPolygon as they are.
    int32_t cornerCount = argumentCount > 1 ? argumentCount - 1 : 0;
    // The count is checked before the corner array is allocated.
    if (cornerCount > MAX_POLYGON_CORNERS)
        return pState->Error("Too many points");
    std::vector<CVector2D> corners(static_cast<size_t>(cornerCount));
    for (int32_t i = 0; i < cornerCount; ++i)
        if (!pState->CheckVector2D(static_cast<size_t>(i + 1), corners[i]))
            return false;
    pState->ReturnBoolean(IsPointInPolygon(point, corners.data(), corners.size()));
    return true;
}

}  // namespace

void RegisterGlobalHelpers(ReflectedNamespace* pGlobal) {
    pGlobal->RegisterFunction("toColour", "iii|i", ToColour);
    pGlobal->RegisterFunction("collectAllGarbage", "", CollectAllGarbage);
    pGlobal->RegisterFunction("inPoly", "z*", InPoly);
}

}  // namespace Ferrox3D
