// A native module for the tests, built from the public header alone: a namespace with functions,
// properties, a class and defines, and a function in the global namespace.
#include <cstdio>
#include <initializer_list>
#include <string>
#include "KestroModule.h"

namespace {
// Kept from RegisterModule; CallBack and NewCounter create instances through it, and
// UnregisterModule releases the reference taken there.
IModuleInterface* g_pInterface = nullptr;
// Created in RegisterModule and held until UnregisterModule; GetThis checks the receiver against
// it.
IReflectedClass* g_pCounterClass = nullptr;
// Backing value of the level property; it starts at 1 and is written only by SetLevel.
int32_t g_Level = 1;

bool Add(INativeState* pState, int32_t, void*) {
    int32_t a, b;
    // The first failed check ends the call with false.
    if (!pState->CheckInt32(0, a) || !pState->CheckInt32(1, b))
        return false;
    pState->ReturnInt32(a + b);
    return true;
}

bool Concat(INativeState* pState, int32_t, void*) {
    size_t lengthA = 0, lengthB = 0;
    const char* a = pState->CheckString(0, &lengthA);
    // The second string is checked only if the first passed. The lengths are kept, so the strings
    // are joined by length rather than up to a NUL.
    const char* b = a ? pState->CheckString(1, &lengthB) : nullptr;
    if (!b)
        return false;
    std::string joined = std::string(a, lengthA) + std::string(b, lengthB);
    pState->ReturnString(joined.data(), joined.size());
    return true;
}

bool Fail(INativeState* pState, int32_t, void*) {
    // The format is filled in, so the message reads "module refuses 7 times".
    pState->SetError("module refuses %d times", 7);
    return false;
}

// Returns 1, then tries to return 2: the first value stays.
bool ReturnTwice(INativeState* pState, int32_t, void*) {
    pState->ReturnInt32(1);
    // Succeeds only if the second ReturnInt32 reports MODULE_NO_VALUE.
    return pState->ReturnInt32(2) == MODULE_NO_VALUE;
}

// Calls the script function with 21 and returns what it returned.
bool CallBack(INativeState* pState, int32_t, void*) {
    IFunction* pFunction = nullptr;
    if (!pState->CheckFunction(0, &pFunction))
        return false;
    IArgumentFactory* pFactory = nullptr;
    // Both arrays come from an argument factory and are reached through their ID_Array interfaces
    // for Insert and GetAt.
    g_pInterface->CreateInstance(ID_ArgumentFactory, reinterpret_cast<void**>(&pFactory));
    IArgument* pArguments = nullptr;
    IArgument* pResults = nullptr;
    IArgument* pNumber = nullptr;
    pFactory->CreateArray(&pArguments);
    pFactory->CreateArray(&pResults);
    pFactory->CreateInt32(&pNumber, 21);
    IArray* pArgumentArray = nullptr;
    IArray* pResultArray = nullptr;
    pArguments->GetInterface(ID_Array, reinterpret_cast<void**>(&pArgumentArray));
    pResults->GetInterface(ID_Array, reinterpret_cast<void**>(&pResultArray));
    pArgumentArray->Insert(pNumber);
    // A call that succeeds returns its result slot 0 if there is one, and returns nothing if the
    // slot is empty. Only a failed call sets an error.
    bool bResult = pFunction->Call(pArgumentArray, pResultArray) == MODULE_OK;
    IArgument* pReturned = nullptr;
    if (bResult && pResultArray->GetAt(0, &pReturned) == MODULE_OK) {
        pState->Return(pReturned);
        pReturned->Release();
    } else if (!bResult) {
        pState->SetError("callback failed");
    }
    // Every reference obtained above is released, both interfaces of each array and the function
    // from CheckFunction included.
    for (IUnknown* p : {static_cast<IUnknown*>(pResultArray), static_cast<IUnknown*>(pArgumentArray),
                        static_cast<IUnknown*>(pNumber), static_cast<IUnknown*>(pResults),
                        static_cast<IUnknown*>(pArguments), static_cast<IUnknown*>(pFactory),
                        static_cast<IUnknown*>(pFunction)})
        p->Release();
    return bResult;
}

bool GetVersion(INativeState* pState, int32_t, void*) { return pState->ReturnStringZ("1.0") == MODULE_OK; }
bool GetLevel(INativeState* pState, int32_t, void*) { return pState->ReturnInt32(g_Level) == MODULE_OK; }
bool SetLevel(INativeState* pState, int32_t, void*) { return pState->CheckInt32(0, g_Level); }
bool GlobalProbe(INativeState* pState, int32_t, void*) { return pState->ReturnBoolean(true) == MODULE_OK; }

// Destructor attached to each counter. It prints the final value, or -1 when no private value is
// set, and frees the int.
void FreeCounter(IBaseObject* pObject, void*) {
    int32_t* pValue = static_cast<int32_t*>(pObject->GetPrivate());
    printf("Counter freed at %d\n", pValue ? *pValue : -1);
    fflush(stdout);
    delete pValue;
}

// With no argument the counter starts at 0. The object gets the class, a heap int as private data,
// and FreeCounter to delete it. The local reference is dropped after ReturnObject.
bool NewCounter(INativeState* pState, int32_t argumentCount, void*) {
    int32_t start = 0;
    if (argumentCount > 0 && !pState->CheckInt32(0, start))
        return false;
    IBaseObject* pObject = nullptr;
    if (g_pInterface->CreateInstance(ID_BaseObject, reinterpret_cast<void**>(&pObject)) != MODULE_OK)
        return pState->SetError("no object"), false;
    pObject->AssignClass(g_pCounterClass);
    pObject->SetPrivate(new int32_t(start));
    pObject->AddDestructor(&FreeCounter, nullptr);
    pState->ReturnObject(pObject);
    pObject->Release();
    return true;
}

// The counter "this" refers to, or null after the call's error.
int32_t* ThisCounter(INativeState* pState) {
    IBaseObject* pThis = nullptr;
    if (pState->GetThis(&pThis, g_pCounterClass) != MODULE_OK)
        return nullptr;
    auto* pValue = static_cast<int32_t*>(pThis->GetPrivate());
    // The private int outlives this release, since only FreeCounter deletes it.
    pThis->Release();
    return pValue;
}

bool Increment(INativeState* pState, int32_t argumentCount, void*) {
    int32_t* pValue = ThisCounter(pState);
    int32_t step = 1;
    // For example, a counter at 5 incremented by 3 becomes 8, and 8 is returned.
    if (!pValue || (argumentCount > 0 && !pState->CheckInt32(0, step)))
        return false;
    *pValue += step;
    return pState->ReturnInt32(*pValue) == MODULE_OK;
}

bool CounterValue(INativeState* pState, int32_t, void*) {
    int32_t* pValue = ThisCounter(pState);
    return pValue && pState->ReturnInt32(*pValue) == MODULE_OK;
}

bool CounterText(INativeState* pState, int32_t, void*) {
    int32_t* pValue = ThisCounter(pState);
    if (!pValue)
        return false;
    // For example, "Counter(8)".
    std::string text = "Counter(" + std::to_string(*pValue) + ")";
    return pState->ReturnStringZ(text.c_str()) == MODULE_OK;
}

// These go into the global namespace, not the module's. MTEST_MASK uses DefineUnsigned because
// 0x80000000 exceeds the int32 range.
void RegisterGlobals(IModuleInterface* pInterface) {
    IScripting* pScripting = nullptr;
    IReflectedNamespace* pGlobal = nullptr;
    IDefineHandlers* pDefines = nullptr;
    pInterface->GetScripting(&pScripting);
    pScripting->GetGlobal(&pGlobal);
    pScripting->GetDefineHandlers(&pDefines);
    pGlobal->RegisterFunction("mtestGlobal", "", &GlobalProbe, nullptr);
    pDefines->DefineSigned("MTEST_ANSWER", -42);
    pDefines->DefineUnsigned("MTEST_MASK", 0x80000000u);
    pDefines->Release();
    pGlobal->Release();
    pScripting->Release();
}
}  // namespace

KESTRO_MODULE_NAME("mtest")

KESTRO_MODULE_EXPORT intptr_t RegisterModule(void* pNamespace, IModuleInterface* pInterface) {
    // Stored before anything is registered, since later calls need it. The AddRef is matched by
    // the Release in UnregisterModule.
    g_pInterface = pInterface;
    pInterface->AddRef();
    pInterface->SetInternalName("mtest");
    IReflectedNamespace* pOwn = nullptr;
    pInterface->GetNamespace(&pOwn);
    pOwn->RegisterFunction("add", "ii", &Add, nullptr);
    pOwn->RegisterFunction("concat", "ss", &Concat, nullptr);
    pOwn->RegisterFunction("fail", "", &Fail, nullptr);
    pOwn->RegisterFunction("returnTwice", "", &ReturnTwice, nullptr);
    pOwn->RegisterFunction("callBack", "f", &CallBack, nullptr);
    pOwn->AddProperty(nullptr, "version", MODULE_VALUE_STRING, &GetVersion, nullptr);
    pOwn->AddProperty(nullptr, "level", MODULE_VALUE_INTEGER, &GetLevel, &SetLevel);
    // The class reference from NewClass is kept in g_pCounterClass, unlike pOwn, which is released
    // below.
    pOwn->NewClass(&g_pCounterClass, "Counter", nullptr);
    g_pCounterClass->RegisterConstructor("|i", &NewCounter, nullptr);
    g_pCounterClass->RegisterFunction("increment", "t|i", &Increment, nullptr);
    g_pCounterClass->AddProperty(nullptr, "value", MODULE_VALUE_INTEGER, &CounterValue, nullptr);
    g_pCounterClass->RegisterToString(&CounterText, nullptr);
    pOwn->Release();
    RegisterGlobals(pInterface);
    pInterface->Log(MODULE_LOG_INFO, "mtest registered");
    // Returns 1 when a namespace pointer was passed and 2 otherwise; UnregisterModule prints
    // whatever value it receives.
    return pNamespace ? 1 : 2;
}

KESTRO_MODULE_EXPORT void UnregisterModule(intptr_t registered) {
    printf("mtest unregistered %d\n", static_cast<int>(registered));
    fflush(stdout);
    // Drops the references taken in RegisterModule, the class first, then the interface.
    g_pCounterClass->Release();
    g_pInterface->Release();
}
