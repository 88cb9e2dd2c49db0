// Reflected classes as native Squirrel classes: constructors, methods, properties and the clone rules.
#pragma once
#include <string>
#include "Engine/Reflection.h"
#include "SquirrelScripting/SqReference.h"

// One per reflected class, kept in the class's per-language slot; it is also the class's type tag.
struct tSquirrelType {
    tSquirrelStrongReference m_Class;
    Ferrox3D::ReflectedClass* m_pClass;
};

namespace SqClasses {

// Makes the classes of the namespace and its children that have none yet (bases first).
bool DefineNamespace(CSqScripting& scripting, Ferrox3D::ReflectedNamespace* pNamespace);
// The record of a class in this binding's VM, or null.
tSquirrelType* GetSqType(CSqScripting& scripting, Ferrox3D::ReflectedClass* pClass);

}  // namespace SqClasses
