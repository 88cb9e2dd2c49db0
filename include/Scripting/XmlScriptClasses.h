// The objects behind the script classes XmlElement and XmlDocument.
#pragma once
#include <memory>
#include <vector>
#include "Engine/ElementChunk.h"
#include "Engine/ObjectModel.h"

namespace Ferrox3D {

class ReflectedClass;

// One element of a tree. Every element shares ownership of the tree it lives in, so an element a
// script keeps stays valid after its document or parent is gone; the cache holds one child
// object per child element, made with the element.
class CXmlElement : public CBaseObject {
public:
    // An element for pChunk inside pTree (pChunk is pTree itself for a root), with its children.
    CXmlElement(ReflectedClass* pClass, std::shared_ptr<CElementChunk> pTree, CElementChunk* pChunk,
                CXmlElement* pParent);

    CElementChunk* GetChunk() const { return m_pChunk; }
    CXmlElement* GetParent() const { return m_pParent.Get(); }
    const std::vector<Strong<CXmlElement>>& GetChildren() const { return m_Children; }
    // Removes every child element: their objects keep their own subtrees and lose their parent.
    void Clear();

private:
    void AdoptTree(const std::shared_ptr<CElementChunk>& pTree);

    std::shared_ptr<CElementChunk> m_pTree;
    CElementChunk* m_pChunk;
    Weak<CXmlElement> m_pParent;
    std::vector<Strong<CXmlElement>> m_Children;
};

class CXmlDocument : public CBaseObject {
public:
    Strong<CXmlElement> m_pRoot;  // null while empty
};

}  // namespace Ferrox3D
