// Engine objects as instances of native classes: one live instance per object, released by its hook.
#pragma once
#include "Engine/ObjectModel.h"
#include "Squirrel/SqVM.h"

class CSqScripting;

// The user pointer of an instance. It holds one reference to the object; the pointer is cleared
// when the object is destroyed by other means (Obliterate), so a script never reaches a dead object.
struct tSquirrelReferenceable {
    Ferrox3D::CBaseObject* m_pObject;
    sq::Instance* m_pInstance;  // not owned: the instance whose user pointer this is
};

// The record attached to an object (m_pSqScriptReference): the box of its live instance, if any.
class CSqScriptReference : public Ferrox3D::IUserData {
public:
    ~CSqScriptReference() override;
    tSquirrelReferenceable* m_pBox = nullptr;
};

namespace SqObjects {

// The object's instance of the given class record's class object (the live one when there is one).
sq::Value Push(CSqScripting& scripting, Ferrox3D::CBaseObject* pObject, const sq::Value& cls);
// Binds a new instance (made by a constructor or a clone) to the object; false with the error text
// when the instance is bound already or the object has a live instance.
bool Bind(CSqScripting& scripting, const sq::Value& instance, Ferrox3D::CBaseObject* pObject, const char*& error);
// The object of an instance of an engine class, or null; pIsBinding tells whether the value is such
// an instance at all (one whose object died included).
Ferrox3D::CBaseObject* Get(CSqScripting& scripting, const sq::Value& value, bool* pIsBinding = nullptr);
// The release hook of every engine class.
void Release(void* pUserPointer);

}  // namespace SqObjects
