// The shared Squirrel VM's handle and a held reference to one of its values.
#pragma once
#include <memory>
#include <utility>
#include "Squirrel/SqVM.h"

class CSqScripting;

// The VM all resources share. It knows its language object while that lives; everything that keeps a
// Squirrel value also keeps this VM, so a value released after the language object (a script value
// dropped during shutdown) never reaches freed memory.
class CSqVM : public sq::VM {
public:
    CSqScripting* m_pOwner = nullptr;
};

using SqVMPtr = std::shared_ptr<CSqVM>;

// One Squirrel value held for the engine (a closure, a table, a class object) with the VM it lives in.
class tSquirrelStrongReference {
public:
    tSquirrelStrongReference() = default;
    tSquirrelStrongReference(SqVMPtr pVM, sq::Value value) : m_pVM(std::move(pVM)), m_Value(std::move(value)) {}

    void Set(SqVMPtr pVM, sq::Value value) {
        m_Value = sq::Value();
        m_pVM = std::move(pVM);
        m_Value = std::move(value);
    }
    tSquirrelStrongReference Copy() const { return *this; }
    void Clear() {
        m_Value = sq::Value();
        m_pVM.reset();
    }
    const sq::Value& Get() const { return m_Value; }
    CSqVM* GetVM() const { return m_pVM.get(); }
    const SqVMPtr& GetVMHandle() const { return m_pVM; }

private:
    SqVMPtr m_pVM;     // declared first: destroyed after the value
    sq::Value m_Value;
};
