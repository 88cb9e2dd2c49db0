// Calling natives of the reflection tree from Squirrel: functions, methods, constructors, accessors.
#pragma once
#include "Engine/ArgumentArray.h"
#include "Engine/ObjectModel.h"
#include "Engine/Reflection.h"
#include "Squirrel/SqVM.h"

namespace SqNative {

// A native closure named after the function; with isMethod "this" must be an engine instance.
sq::Value MakeFunction(sq::VM& vm, const Ferrox3D::ScriptFunction* pFunction, void* pUser, bool isMethod);

// Calls the native with pThis and the stack values first..Top() as arguments, for a native closure
// to return: 1 with the result pushed, 0 for none, or the thrown error.
int Call(sq::VM& vm, const Ferrox3D::ScriptFunction& function, void* pUser, Ferrox3D::CBaseObject* pThis, int first);
// The same with the native's result left in result, not converted: 0, or the thrown error.
int Invoke(sq::VM& vm, const Ferrox3D::ScriptFunction& function, void* pUser, Ferrox3D::CBaseObject* pThis, int first,
           Ferrox3D::CReturnValue& result);

}  // namespace SqNative
