// Functions across the boundary: Squirrel closures as engine functions, engine functions as natives.
#pragma once
#include "Engine/Function.h"
#include "SquirrelScripting/SqReference.h"
#include "SquirrelScripting/SqScriptEnvironment.h"

// A Squirrel closure held by the engine (an event handler, a timer callback, an export), called in
// the environment it came from.
class CSqFunction : public Ferrox3D::CFunction {
public:
    CSqFunction(CSqScriptEnvironment* pEnvironment, tSquirrelStrongReference function);

    // The closure's return value reaches pResult. Fails with "the resource has stopped" once the
    // environment is gone.
    bool Call(Ferrox3D::CArgumentArray* pArguments, Ferrox3D::CReturnValue* pResult) override;
    const sq::Value& GetClosure() const { return m_Function.Get(); }

private:
    Ferrox3D::Strong<CSqScriptEnvironment> m_pEnvironment;
    tSquirrelStrongReference m_Function;
};

class CSqScripting;

namespace SqFunctions {

// A new CSqFunction for the closure, tied to the executing environment.
CSqFunction* MakeFunction(CSqScripting& scripting, const sq::Value& closure);
// A native closure that calls the engine function (null for null).
sq::Value EngineFunction(CSqScripting& scripting, Ferrox3D::CFunction* pFunction);

}  // namespace SqFunctions
