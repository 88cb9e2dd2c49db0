// Objects (script class Object) and buildings (script class Building): entities without records of
// their own; objects sync as physical entities, buildings by their matrix.
#pragma once
#include "Server/Elements/Physical.h"

class CServerObject : public CServerPhysical {
public:
    explicit CServerObject(CElementManager* pManager) : CServerPhysical(pManager) { m_Type = Ferrox3D::ELEMENT_OBJECT; }
};

class CServerBuilding : public CServerEntity {
public:
    explicit CServerBuilding(CElementManager* pManager) : CServerEntity(pManager) {
        m_Type = Ferrox3D::ELEMENT_BUILDING;
    }
};
