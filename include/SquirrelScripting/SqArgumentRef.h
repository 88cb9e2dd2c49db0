// A script value that holds any other Squirrel value (tables, classes, generators, threads) by reference.
#pragma once
#include "Engine/Argument.h"
#include "SquirrelScripting/SqReference.h"

class CArgumentSqRef : public Ferrox3D::CArgument {
public:
    explicit CArgumentSqRef(tSquirrelStrongReference reference)
        : CArgument(Ferrox3D::ARGUMENT_SQREF), m_Reference(std::move(reference)) {}

    // The value, or null for another VM.
    sq::Value Get(const sq::VM& vm) const {
        return m_Reference.GetVM() == &vm ? m_Reference.Get() : sq::Value();
    }
    Ferrox3D::CArgument* Clone() const override { return new CArgumentSqRef(m_Reference.Copy()); }

private:
    tSquirrelStrongReference m_Reference;
};
