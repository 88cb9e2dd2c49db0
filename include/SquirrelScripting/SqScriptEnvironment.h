// One resource's Squirrel environment: its own root and constant tables in the shared VM.
#pragma once
#include "Engine/ObjectModel.h"
#include "Engine/Scripting.h"
#include "SquirrelScripting/SqReference.h"

class CSqScripting;

// Reference-counted: a function of the resource that the engine still holds (a timer, another
// resource, element data) keeps the record, and finds it destroyed once the resource has stopped.
class CSqScriptEnvironment : public Ferrox3D::CBaseObject, public Ferrox3D::CScriptEnvironment {
public:
    CSqScriptEnvironment(CSqScripting* pScripting, tSquirrelStrongReference root, tSquirrelStrongReference consts);
    ~CSqScriptEnvironment() override;

    // Gives back the creator's reference and lets go of the tables; later calls are refused.
    void Destroy() override;
    // Compiles the stream (read through the text reader, so a byte-order mark is honoured) named by
    // fileName and runs it with the root table as "this".
    bool DoFile(Ferrox3D::Stream* pStream, const char* fileName) override;
    bool DoString(std::string_view source, const char* fileName);

    bool IsDestroyed() const { return m_bDestroyed; }
    const sq::Value& GetRoot() const { return m_Root.Get(); }
    const sq::Value& GetConsts() const { return m_Consts.Get(); }
    // The language object while it lives, else null.
    CSqScripting* GetScripting() const;

    // What the resource's scripts gave seterrorhandler and setdebughook: installed in the VM only while
    // the resource's code runs, so one resource never sees another's errors or steps.
    tSquirrelStrongReference m_ErrorHandler;
    tSquirrelStrongReference m_DebugHook;

private:
    tSquirrelStrongReference m_Root;
    tSquirrelStrongReference m_Consts;
    bool m_bDestroyed = false;
};
