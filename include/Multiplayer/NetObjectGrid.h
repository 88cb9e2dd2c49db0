// Spatial hash of distance-streamed objects, per dimension, for the creation pass: which slots can
// possibly pass the stream-in test for a client at a point. Objects it cannot place (no distance
// streaming, all dimensions, attached, kept for their syncer, huge or NaN distances or positions)
// sit on a list tested for every client.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "Engine/Vector.h"

namespace Ferrox3D {

class CNetObject;

class CStreamGrid {
public:
    // Places every registered object with an id; remembers the manager's mutation count.
    void Build(const std::vector<CNetObject*>& slots, uint64_t mutations);
    bool IsCurrent(uint64_t mutations) const { return m_bBuilt && m_BuiltAt == mutations; }
    void Invalidate() { m_bBuilt = false; }
    // Slots, ascending, that may pass for a client in `dimension`, at `position` when it has one:
    // the always-tested list and the placed objects whose flat distance is within their reach.
    void Query(int32_t dimension, const CVector3D* pPosition, std::vector<uint32_t>& out) const;
    // True when the grid places the object by its position (given a finite one in range); false when
    // it is tested for every client whatever its position.
    static bool PlacesByPosition(const CNetObject* pObject);

private:
    struct tPlaced {
        uint32_t m_Slot;
        float m_fX, m_fY;
        float m_fReach;  // a little over the stream-in distance, so float rounding never excludes
    };
    struct tDimensionGrid {
        std::unordered_map<uint64_t, std::vector<tPlaced>> m_Cells;
        float m_fMaxStreamIn = 0.0f;
    };
    static bool CanPlace(CNetObject* pObject, CVector3D& position);

    std::unordered_map<int32_t, tDimensionGrid> m_Dimensions;
    std::vector<uint32_t> m_Always;
    uint64_t m_BuiltAt = 0;
    bool m_bBuilt = false;
};

}  // namespace Ferrox3D
