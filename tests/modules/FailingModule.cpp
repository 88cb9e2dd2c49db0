// A native module that registers a little of everything and then fails its registration.
#include <cstdio>
#include <initializer_list>
#include "KestroModule.h"

namespace {
bool Unreachable(INativeState* pState, int32_t, void*) {
    printf("unreachable module code ran\n");
    return pState->ReturnBoolean(true) == MODULE_OK;
}
}  // namespace

KESTRO_MODULE_EXPORT intptr_t RegisterModule(void*, IModuleInterface* pInterface) {
    pInterface->AddRef();  // kept for later, like a module that would have succeeded
    pInterface->SetInternalName("mfail");
    IReflectedNamespace* pOwn = nullptr;
    pInterface->GetNamespace(&pOwn);
    pOwn->RegisterFunction("f", "", &Unreachable, nullptr);
    IReflectedClass* pClass = nullptr;
    pOwn->NewClass(&pClass, "Ghost", nullptr);
    pClass->RegisterConstructor("", &Unreachable, nullptr);
    pClass->Release();
    // pOwn is kept (never released), like a module that would have used it later.

    IScripting* pScripting = nullptr;
    IReflectedNamespace* pGlobal = nullptr;
    IReflectedNamespace* pChild = nullptr;
    IDefineHandlers* pDefines = nullptr;
    pInterface->GetScripting(&pScripting);
    pScripting->GetGlobal(&pGlobal);
    pScripting->GetDefineHandlers(&pDefines);
    pGlobal->RegisterFunction("mfailGlobal", "", &Unreachable, nullptr);
    pGlobal->AddProperty(nullptr, "mfailProperty", MODULE_VALUE_BOOLEAN, &Unreachable, nullptr);
    pGlobal->AddNamespace("mfailspace", &pChild);
    pChild->RegisterFunction("g", "", &Unreachable, nullptr);
    pDefines->DefineSigned("MFAIL_DEFINE", 1);
    for (IUnknown* p : {static_cast<IUnknown*>(pDefines), static_cast<IUnknown*>(pChild),
                        static_cast<IUnknown*>(pGlobal), static_cast<IUnknown*>(pScripting)})
        p->Release();

    pInterface->SetError("not today");
    return 1;  // whatever it returns, the error decides
}
