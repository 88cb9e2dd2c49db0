// Instance identity of engine objects and their release when Squirrel frees the instance.
#include "SquirrelScripting/SqObjects.h"
#include "SquirrelScripting/SqScripting.h"

using Ferrox3D::CBaseObject;

namespace {

// The record is null until the object's first instance is created or bound.
CSqScriptReference* RecordOf(CBaseObject* pObject) {
    return static_cast<CSqScriptReference*>(pObject->GetSqScriptReference());
}

// Ties a box holding one reference to the object to the instance.
tSquirrelReferenceable* MakeBox(CBaseObject* pObject, const sq::Value& instance) {
    // The box ties the object to its instance. The AddRef keeps the object alive until Release
    // frees the box.
    auto* box = new tSquirrelReferenceable{pObject, instance.As<sq::Instance>()};
    pObject->AddRef();
    CSqScriptReference* record = RecordOf(pObject);
    if (!record) {
        record = new CSqScriptReference();
        pObject->AddSqScriptReference(record);
    }
    // The record points at the newest box. Push and Bind refuse a second live instance, so an
    // object has at most one.
    record->m_pBox = box;
    return box;
}

bool HasLiveInstance(CBaseObject* pObject) {
    CSqScriptReference* record = RecordOf(pObject);
    return record && record->m_pBox;
}

}  // namespace

CSqScriptReference::~CSqScriptReference() {
    // The object is being destroyed: its instance must not reach it again.
    if (m_pBox)
        m_pBox->m_pObject = nullptr;
}

namespace SqObjects {

// An object that already has a live instance gets that same instance back, so its identity is
// kept. cls is used only when a new instance is made.
sq::Value Push(CSqScripting& scripting, CBaseObject* pObject, const sq::Value& cls) {
    if (!pObject)
        return sq::Value();
    if (CSqScriptReference* record = RecordOf(pObject))
        if (record->m_pBox)
            return sq::Value(record->m_pBox->m_pInstance);
    sq::Value instance = scripting.GetVM().CreateInstance(cls);
    // If the instance cannot be created, null is returned and the object gets no reference and no
    // record.
    if (instance.IsNull())
        return instance;
    scripting.GetVM().SetInstanceUserPointer(instance, MakeBox(pObject, instance));
    return instance;
}

bool Bind(CSqScripting& scripting, const sq::Value& instance, CBaseObject* pObject, const char*& error) {
    sq::VM& vm = scripting.GetVM();
    // Only an instance that has no user pointer yet can be bound.
    if (instance.type() != sq::Type::Instance || vm.InstanceUserPointer(instance, nullptr)) {
        error = "the instance is bound to an object already";
        return false;
    }
    // Refused so that one object never ends up with two instances.
    if (HasLiveInstance(pObject)) {
        error = "the object already has an instance";
        return false;
    }
    vm.SetInstanceUserPointer(instance, MakeBox(pObject, instance));
    return true;
}

CBaseObject* Get(CSqScripting& scripting, const sq::Value& value, bool* pIsBinding) {
    if (pIsBinding)
        *pIsBinding = false;
    if (value.type() != sq::Type::Instance)
        return nullptr;
    auto* instance = value.As<sq::Instance>();
    // Instances of classes not tagged by this scripting, such as blobs or script classes, are not
    // bindings.
    if (!instance->cls || !scripting.IsClassTag(instance->cls->typeTag))
        return nullptr;
    if (pIsBinding)
        *pIsBinding = true;
    auto* box = static_cast<tSquirrelReferenceable*>(instance->userPointer);
    // A null box means the instance was never bound. A null object means the object was destroyed
    // first.
    return box ? box->m_pObject : nullptr;
}

void Release(void* pUserPointer) {
    auto* box = static_cast<tSquirrelReferenceable*>(pUserPointer);
    CBaseObject* pObject = box->m_pObject;  // null when the object died first
    if (pObject) {
        CSqScriptReference* record = RecordOf(pObject);
        // The record is cleared only if it still points at this box.
        if (record && record->m_pBox == box)
            record->m_pBox = nullptr;
    }
    delete box;
    // Releasing last matters: if this destroys the object, its record no longer points at the box
    // freed above, so the record's destructor does not write into it.
    if (pObject)
        pObject->Release();
}

}  // namespace SqObjects
