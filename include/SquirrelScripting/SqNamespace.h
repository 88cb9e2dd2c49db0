// Reflected namespaces as Squirrel tables: functions, classes, child namespaces, property delegates.
#pragma once
#include "Engine/Reflection.h"
#include "Squirrel/SqVM.h"

class CSqScripting;

namespace SqNamespace {

// Fills the table with the namespace (recursively) and gives it a delegate whose _get and _set reach
// the namespace's properties; other keys follow Squirrel's own rules.
void Publish(CSqScripting& scripting, Ferrox3D::ReflectedNamespace* pNamespace, const sq::Value& table);

}  // namespace SqNamespace
