// The entity position index: slots hashed by cell, moved between cells as their entities move.
#include "Multiplayer/NetObjectPositions.h"
#include <algorithm>
#include <cmath>
#include "Engine/Limits.h"

namespace Ferrox3D {

namespace {

// Floor puts negative coordinates in negative cells. For example, -0.5 falls in cell -1, not in
// cell 0.
int32_t CellOf(float coordinate) { return static_cast<int32_t>(std::floor(coordinate / POSITION_GRID_CELL)); }

// x goes in the high 32 bits and y in the low 32 bits as unsigned values. Query casts them back to
// int32, so negative cells round-trip.
uint64_t CellKey(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// A NaN coordinate fails the comparison. Update tests finiteness before it calls this.
bool IsOnGrid(float coordinate) { return std::fabs(coordinate) <= POSITION_GRID_MAX_COORDINATE; }

}  // namespace

CPositionIndex::CPositionIndex() : m_Entries(NET_OBJECT_SLOTS) {}

// Swaps the match with the last element and pops it, so order is not kept. A slot that is not
// present is ignored.
void CPositionIndex::Erase(std::vector<uint32_t>& slots, uint32_t slot) {
    auto found = std::find(slots.begin(), slots.end(), slot);
    if (found == slots.end())
        return;
    *found = slots.back();
    slots.pop_back();
}

// Emptied cells are erased, so m_Cells holds only occupied cells, which Query compares its span
// against. m_Count counts every slot not in PLACE_NONE, including PLACE_NOWHERE.
void CPositionIndex::Remove(uint32_t slot) {
    if (slot >= m_Entries.size())
        return;
    tEntry& entry = m_Entries[slot];
    if (entry.m_Place == PLACE_CELL) {
        auto cell = m_Cells.find(entry.m_Cell);
        if (cell != m_Cells.end()) {
            Erase(cell->second, slot);
            if (cell->second.empty())
                m_Cells.erase(cell);
        }
    } else if (entry.m_Place == PLACE_FAR) {
        Erase(m_Far, slot);
    }
    if (entry.m_Place != PLACE_NONE)
        --m_Count;
    entry = tEntry();
}

// A finite position on the grid goes to its x/y cell. A finite position off the grid goes to the
// far list, and a non-finite one to PLACE_NOWHERE. z only matters for the finiteness test.
void CPositionIndex::Update(uint32_t slot, const CVector3D& position) {
    if (slot >= m_Entries.size())
        return;
    tEntry& entry = m_Entries[slot];
    const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
    if (finite && IsOnGrid(position.x) && IsOnGrid(position.y)) {
        const uint64_t cell = CellKey(CellOf(position.x), CellOf(position.y));
        if (entry.m_Place == PLACE_CELL && entry.m_Cell == cell)
            return;  // most moves stay inside their cell
        Remove(slot);
        m_Cells[cell].push_back(slot);
        m_Entries[slot] = {PLACE_CELL, cell};
    } else {
        const ePlace place = finite ? PLACE_FAR : PLACE_NOWHERE;
        if (entry.m_Place == place)
            return;
        Remove(slot);
        if (place == PLACE_FAR)
            m_Far.push_back(slot);
        m_Entries[slot].m_Place = place;
    }
    // Remove took one off the count for any placed slot, so placing the slot again counts it back
    // once.
    ++m_Count;
}

void CPositionIndex::Query(const CVector3D& point, float radius, std::vector<uint32_t>& out) const {
    out.assign(m_Far.begin(), m_Far.end());
    // A negative or NaN radius, or a non-finite point, returns nothing. That includes the far list
    // copied above.
    if (!(radius >= 0.0f) || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
        out.clear();
        return;
    }
    // Clamped to just outside the grid: every placed entity sits within it.
    const float limit = POSITION_GRID_MAX_COORDINATE + POSITION_GRID_CELL;
    // Clamping keeps the cell range bounded however large the radius is, since no cell beyond the
    // limit can be occupied.
    auto cellOf = [limit](float c) { return CellOf(std::max(-limit, std::min(limit, c))); };
    const int32_t x0 = cellOf(point.x - radius), x1 = cellOf(point.x + radius);
    const int32_t y0 = cellOf(point.y - radius), y1 = cellOf(point.y + radius);
    const uint64_t span = static_cast<uint64_t>(x1 - x0 + 1) * static_cast<uint64_t>(y1 - y0 + 1);
    // When the rectangle spans more cells than are occupied, walking the occupied cells is cheaper
    // than probing each cell.
    if (span > m_Cells.size()) {
        for (const auto& cell : m_Cells) {
            const int32_t cx = static_cast<int32_t>(cell.first >> 32);
            const int32_t cy = static_cast<int32_t>(cell.first & 0xFFFFFFFFu);
            if (cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1)
                out.insert(out.end(), cell.second.begin(), cell.second.end());
        }
    } else {
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y) {
                auto cell = m_Cells.find(CellKey(x, y));
                if (cell != m_Cells.end())
                    out.insert(out.end(), cell->second.begin(), cell->second.end());
            }
    }
    // The far list and the cells are merged into one ascending slot list. It can include entities
    // beyond the radius, so callers filter by distance.
    std::sort(out.begin(), out.end());
}

}  // namespace Ferrox3D
