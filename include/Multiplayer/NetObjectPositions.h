// Index of where registered entities stand, by grid cell over every dimension, for "what is near
// this point" questions; kept current as entities move, so no question walks all slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "Engine/Vector.h"

namespace Ferrox3D {

class CPositionIndex {
public:
    CPositionIndex();

    // Places the slot at the position, or moves it there. A position outside the grid's
    // coordinates goes on the list every question tests; a non-finite one is never near anything.
    void Update(uint32_t slot, const CVector3D& position);
    void Remove(uint32_t slot);
    // Slots, ascending, that may stand within the radius of the point: a superset the caller
    // measures exactly.
    void Query(const CVector3D& point, float radius, std::vector<uint32_t>& out) const;
    size_t GetCount() const { return m_Count; }

private:
    enum ePlace : uint8_t { PLACE_NONE, PLACE_CELL, PLACE_FAR, PLACE_NOWHERE };
    struct tEntry {
        ePlace m_Place = PLACE_NONE;
        uint64_t m_Cell = 0;
    };
    static void Erase(std::vector<uint32_t>& slots, uint32_t slot);

    std::vector<tEntry> m_Entries;  // by slot
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_Cells;
    std::vector<uint32_t> m_Far;
    size_t m_Count = 0;
};

}  // namespace Ferrox3D
