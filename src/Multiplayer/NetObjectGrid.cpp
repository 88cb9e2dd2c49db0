// The streaming grid: distance-streamed objects hashed by cell per dimension, the rest on a list.
#include "Multiplayer/NetObjectGrid.h"
#include <algorithm>
#include <cmath>
#include "Engine/Limits.h"
#include "Multiplayer/NetObject.h"

namespace Ferrox3D {

namespace {

int32_t CellOf(float coordinate) { return static_cast<int32_t>(std::floor(coordinate / STREAM_GRID_CELL)); }

uint64_t CellKey(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

bool IsPlaceable(float coordinate) { return std::isfinite(coordinate) && std::fabs(coordinate) <= STREAM_GRID_MAX_COORDINATE; }

}  // namespace

// Only an object whose stream-in test depends on its own dimension and its distance can be left
// out for a client far away; everything else is tested for every client.
bool CStreamGrid::PlacesByPosition(const CNetObject* pObject) {
    if (!pObject->HasFlag(NETOBJECT_DISTANCE_STREAMING) || pObject->HasFlag(NETOBJECT_ON_ALL_DIMENSIONS) ||
        pObject->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER) || pObject->GetParent())
        return false;
    float streamIn = pObject->GetStreamInDistance();
    return std::isfinite(streamIn) && streamIn <= STREAM_GRID_MAX_DISTANCE;
}

bool CStreamGrid::CanPlace(CNetObject* pObject, CVector3D& position) {
    return PlacesByPosition(pObject) && pObject->GetPosition(position) && IsPlaceable(position.x) &&
           IsPlaceable(position.y) && IsPlaceable(position.z);
}

void CStreamGrid::Build(const std::vector<CNetObject*>& slots, uint64_t mutations) {
    m_Dimensions.clear();
    m_Always.clear();
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        CNetObject* pObject = slots[slot];
        if (!pObject || pObject->IsLocal())
            continue;
        CVector3D position;
        if (!CanPlace(pObject, position)) {
            m_Always.push_back(static_cast<uint32_t>(slot));
            continue;
        }
        tDimensionGrid& grid = m_Dimensions[pObject->GetDimension()];
        float reach = pObject->GetStreamInDistance() * 1.001f + 0.01f;
        grid.m_Cells[CellKey(CellOf(position.x), CellOf(position.y))].push_back(
            {static_cast<uint32_t>(slot), position.x, position.y, reach});
        grid.m_fMaxStreamIn = std::max(grid.m_fMaxStreamIn, pObject->GetStreamInDistance());
    }
    m_BuiltAt = mutations;
    m_bBuilt = true;
}

void CStreamGrid::Query(int32_t dimension, const CVector3D* pPosition, std::vector<uint32_t>& out) const {
    out.assign(m_Always.begin(), m_Always.end());
    auto it = m_Dimensions.find(dimension);
    // Without a position, or at a position no distance can be measured from, no placed object passes.
    if (it == m_Dimensions.end() || !pPosition || !IsPlaceable(pPosition->x) || !IsPlaceable(pPosition->y) ||
        !std::isfinite(pPosition->z))
        return;
    const tDimensionGrid& grid = it->second;
    // Cells whose square comes within the largest stream-in distance of the point; the 2D distance
    // never exceeds the 3D one, so nothing that can pass is missed.
    int32_t x0 = CellOf(pPosition->x - grid.m_fMaxStreamIn), x1 = CellOf(pPosition->x + grid.m_fMaxStreamIn);
    int32_t y0 = CellOf(pPosition->y - grid.m_fMaxStreamIn), y1 = CellOf(pPosition->y + grid.m_fMaxStreamIn);
    size_t always = out.size();
    // The flat distance never exceeds the 3D one the stream-in test measures, so an object whose
    // flat distance is beyond its reach cannot pass.
    auto take = [&](const std::vector<tPlaced>& cell) {
        for (const tPlaced& placed : cell) {
            float dx = placed.m_fX - pPosition->x, dy = placed.m_fY - pPosition->y;
            if (dx * dx + dy * dy <= placed.m_fReach * placed.m_fReach)
                out.push_back(placed.m_Slot);
        }
    };
    if (static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1) > grid.m_Cells.size()) {
        for (const auto& cell : grid.m_Cells) {
            int32_t cx = static_cast<int32_t>(cell.first >> 32), cy = static_cast<int32_t>(cell.first & 0xFFFFFFFFu);
            if (cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1)
                take(cell.second);
        }
    } else {
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y) {
                auto cell = grid.m_Cells.find(CellKey(x, y));
                if (cell != grid.m_Cells.end())
                    take(cell->second);
            }
    }
    if (out.size() > always) {
        std::sort(out.begin() + static_cast<ptrdiff_t>(always), out.end());
        std::inplace_merge(out.begin(), out.begin() + static_cast<ptrdiff_t>(always), out.end());
    }
}

}  // namespace Ferrox3D
