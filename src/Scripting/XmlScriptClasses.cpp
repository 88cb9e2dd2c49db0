// The script classes XmlElement and XmlDocument over element trees.
#include "Scripting/XmlScriptClasses.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include "Engine/ArgumentMap.h"
#include "Engine/NativeState.h"
#include "Scripting/Library/ScriptLibrary.h"

namespace Ferrox3D {

CXmlElement::CXmlElement(ReflectedClass* pClass, std::shared_ptr<CElementChunk> pTree, CElementChunk* pChunk,
                         CXmlElement* pParent)
    : m_pTree(std::move(pTree)), m_pChunk(pChunk), m_pParent(pParent) {
    SetReflectedClass(pClass);
    // A wrapper is built for every element chunk below pChunk, recursively, each sharing the tree
    // owner and pointing at its parent wrapper; other chunk types get no wrapper.
    for (size_t i = 0; i < m_pChunk->GetChildCount(); ++i)
        if (auto* pChild = dynamic_cast<CElementChunk*>(m_pChunk->GetChild(i)))
            m_Children.push_back(Strong<CXmlElement>::Adopt(new CXmlElement(pClass, m_pTree, pChild, this)));
}

void CXmlElement::AdoptTree(const std::shared_ptr<CElementChunk>& pTree) {
    // The tree owner is replaced on this element and its whole subtree, so a detached branch keeps
    // its chunks alive by itself.
    m_pTree = pTree;
    for (const auto& pChild : m_Children)
        pChild->AdoptTree(pTree);
}

void CXmlElement::Clear() {
    for (const auto& pChild : m_Children) {
        // Each element child is orphaned and becomes the root of its own tree, so a script still
        // holding it keeps a usable element with no parent.
        CElementChunk* pChunk = pChild->m_pChunk;
        pChunk->Orphan();
        pChild->AdoptTree(std::shared_ptr<CElementChunk>(pChunk));
        pChild->m_pParent = nullptr;
    }
    m_Children.clear();
    // Children that are not elements (binary files may hold other chunk types) go as well.
    while (m_pChunk->GetChildCount() > 0) {
        // Taking the last child each time relies on Orphan removing it from the parent's list;
        // otherwise the loop would not end.
        CChunk* pChunk = m_pChunk->GetChild(m_pChunk->GetChildCount() - 1);
        pChunk->Orphan();
        delete pChunk;
    }
}

namespace {

ReflectedClass* ClassOf(void* pUser) { return static_cast<ReflectedClass*>(pUser); }

template <typename T>
T* This(CNativeState* pState, void* pUser) {
    CBaseObject* pObject;
    if (!pState->GetThis(ClassOf(pUser), pObject))
        return nullptr;
    // GetThis has already checked this against the class in pUser; an object that is not a T then
    // fails with an "expected for 'this'" error.
    auto* pThis = dynamic_cast<T*>(pObject);
    if (!pThis)
        pState->Error("%s expected for 'this'", ClassOf(pUser)->GetName());
    return pThis;
}

bool NewElement(CNativeState* pState, int32_t, void* pUser) {
    // A new element owns a fresh, empty tree of which it is the root.
    auto pTree = std::make_shared<CElementChunk>();
    CElementChunk* pChunk = pTree.get();
    auto* pElement = new CXmlElement(ClassOf(pUser), std::move(pTree), pChunk, nullptr);
    pState->ReturnObject(pElement);
    // The reference taken by new is dropped once the state holds the object.
    pElement->Release();
    return true;
}

bool ChildrenCount(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlElement>(pState, pUser);
    if (!pThis)
        return false;
    pState->ReturnNumber(static_cast<int64_t>(pThis->GetChildren().size()));
    return true;
}

bool Children(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlElement>(pState, pUser);
    if (!pThis)
        return false;
    // The array lists the child wrappers in chunk order and is handed to the state by
    // ReturnAndOwn, so it is not deleted here.
    auto* pArray = new CArgumentArray;
    for (const auto& pChild : pThis->GetChildren())
        pArray->AddObject(pChild);
    pState->ReturnAndOwn(pArray);
    return true;
}

bool Parent(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlElement>(pState, pUser);
    if (!pThis)
        return false;
    // A root element, or one detached by clear, has no parent and yields null.
    if (pThis->GetParent())
        pState->ReturnObject(pThis->GetParent());
    else
        pState->ReturnNull();
    return true;
}

bool Name(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlElement>(pState, pUser);
    if (!pThis)
        return false;
    const std::string& name = pThis->GetChunk()->GetName();
    pState->ReturnString(name.data(), name.size());
    return true;
}

bool Text(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlElement>(pState, pUser);
    if (!pThis)
        return false;
    const std::string& text = pThis->GetChunk()->GetText();
    pState->ReturnString(text.data(), text.size());
    return true;
}

bool Attributes(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlElement>(pState, pUser);
    if (!pThis)
        return false;
    auto* pMap = new CArgumentMap;
    for (const auto& attribute : pThis->GetChunk()->GetAttributes()) {
        // Each value comes from CreateAttributeArgument, and an attribute for which it returns
        // null is left out of the map.
        CArgument* pValue = pThis->GetChunk()->CreateAttributeArgument(attribute.first.c_str());
        if (pValue)
            pMap->Set(attribute.first, pValue);
    }
    pState->ReturnAndOwn(pMap);
    return true;
}

bool Clear(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlElement>(pState, pUser);
    if (!pThis)
        return false;
    pThis->Clear();
    return true;
}

// The text of the attribute named by argument 1; null after "attribute %s doesn't exist".
const char* AttributeText(CNativeState* pState, void* pUser) {
    auto* pThis = This<CXmlElement>(pState, pUser);
    // The name is checked only when this is valid, so a bad this is reported first.
    const char* name = pThis ? pState->CheckString(0) : nullptr;
    if (!name)
        return nullptr;
    const char* text = pThis->GetChunk()->Attribute(name);
    if (!text)
        pState->Error("attribute %s doesn't exist", name);
    return text;
}

bool GetStringAttribute(CNativeState* pState, int32_t, void* pUser) {
    const char* text = AttributeText(pState, pUser);
    if (!text)
        return false;
    pState->ReturnString(text);
    return true;
}

bool GetBoolAttribute(CNativeState* pState, int32_t, void* pUser) {
    const char* text = AttributeText(pState, pUser);
    if (!text)
        return false;
    // Only "true", "1", "false" and "0" are accepted, each compared exactly.
    if (strcmp(text, "true") == 0 || strcmp(text, "1") == 0)
        pState->ReturnBoolean(true);
    else if (strcmp(text, "false") == 0 || strcmp(text, "0") == 0)
        pState->ReturnBoolean(false);
    else
        return pState->Error("attribute %s doesn't exist", pState->CheckString(0));
    return true;
}

// The leading base-10 digits (with an optional sign), 0 without any; clamped to 32 bits.
bool GetIntegerAttribute(CNativeState* pState, int32_t, void* pUser) {
    const char* text = AttributeText(pState, pUser);
    if (!text)
        return false;
    // "12abc" gives 12, "abc" gives 0, and "9999999999" gives 2147483647 after the clamp.
    long long value = strtoll(text, nullptr, 10);
    value = value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value;
    pState->ReturnNumber(static_cast<int32_t>(value));
    return true;
}

bool GetFloatAttribute(CNativeState* pState, int32_t, void* pUser) {
    const char* text = AttributeText(pState, pUser);
    if (!text)
        return false;
    // Text with no leading number yields 0.
    pState->ReturnNumber(strtof(text, nullptr));
    return true;
}

bool NewDocument(CNativeState* pState, int32_t, void* pUser) {
    auto* pDocument = new CXmlDocument;
    pDocument->SetReflectedClass(ClassOf(pUser));
    pState->ReturnObject(pDocument);
    pDocument->Release();
    return true;
}

bool RootElement(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlDocument>(pState, pUser);
    if (!pThis)
        return false;
    // A document yields null until a load has succeeded.
    if (pThis->m_pRoot)
        pState->ReturnObject(pThis->m_pRoot);
    else
        pState->ReturnNull();
    return true;
}

bool Load(CNativeState* pState, int32_t, void* pUser) {
    auto* pThis = This<CXmlDocument>(pState, pUser);
    Stream* pStream = pThis ? pState->CheckStream(0) : nullptr;
    if (!pStream)
        return false;
    // The parsed tree moves out of the unique_ptr into shared ownership, so the element wrappers
    // can share it.
    std::shared_ptr<CElementChunk> pTree(CElementChunk::Load(pStream).release());
    if (!pTree) {
        // A parse failure is a false result, not a script error, and the previous root stays in
        // place.
        pState->ReturnBoolean(false);
        return true;
    }
    CElementChunk* pChunk = pTree.get();
    // The element class is looked up by name, so XmlElement must be registered before any load.
    ReflectedClass* pElementClass = pState->GetScripting()->GetGlobal()->GetClass("XmlElement");
    // Replacing m_pRoot drops the document's reference to any earlier root element.
    pThis->m_pRoot = Strong<CXmlElement>::Adopt(new CXmlElement(pElementClass, std::move(pTree), pChunk, nullptr));
    pState->ReturnBoolean(true);
    return true;
}

}  // namespace

void RegisterXmlClasses(CScripting& scripting) {
    ReflectedNamespace* pGlobal = scripting.GetGlobal();
    ReflectedClass* pElement = pGlobal->NewClass("XmlElement");
    // Each handler receives its own class as pUser, which ClassOf and This use to check this.
    pElement->RegisterConstructor("t", NewElement, pElement);
    pElement->AddProperty(pElement, "childrenCount", ARGUMENT_LONGINTEGER, ChildrenCount);
    pElement->AddProperty(pElement, "children", ARGUMENT_ARRAY, Children);
    pElement->AddProperty(pElement, "parent", ARGUMENT_OBJECT, Parent);
    pElement->AddProperty(pElement, "name", ARGUMENT_STRING, Name);
    pElement->AddProperty(pElement, "text", ARGUMENT_STRING, Text);
    pElement->AddProperty(pElement, "attributes", ARGUMENT_MAP, Attributes);
    pElement->RegisterFunction("clear", "t", Clear, pElement);
    pElement->RegisterFunction("getStringAttribute", "ts", GetStringAttribute, pElement);
    pElement->RegisterFunction("getBoolAttribute", "ts", GetBoolAttribute, pElement);
    pElement->RegisterFunction("getIntegerAttribute", "ts", GetIntegerAttribute, pElement);
    pElement->RegisterFunction("getFloatAttribute", "ts", GetFloatAttribute, pElement);

    ReflectedClass* pDocument = pGlobal->NewClass("XmlDocument");
    pDocument->RegisterConstructor("t", NewDocument, pDocument);
    pDocument->AddProperty(pDocument, "rootElement", ARGUMENT_OBJECT, RootElement);
    pDocument->RegisterFunction("load", "tx", Load, pDocument);
}

}  // namespace Ferrox3D
