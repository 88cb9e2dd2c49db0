// Turns the elements of a resource's map file into registered server elements.
#pragma once

class CElementManager;
namespace Ferrox3D {
class CElementChunk;
class CResource;
}  // namespace Ferrox3D

// Each child of the root named "vehicle" or "pickup" (any letter case) becomes an element of the
// resource, registered at once; other children are skipped. Numbers that do not read count as 0.
void LoadMapElements(CElementManager& manager, const Ferrox3D::CElementChunk& root, Ferrox3D::CResource* pResource);
