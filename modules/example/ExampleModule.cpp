// The example native module: the namespace module.example with a function, a read-only property,
// a class with a constructor and a method, and a define.
#include <string>
#include "KestroModule.h"

namespace {
// Kept from RegisterModule, with the reference taken there by AddRef and given back in
// UnregisterModule; NewGreeter uses it to create engine objects.
IModuleInterface* g_pInterface = nullptr;
// Filled by NewClass during registration; NewGreeter tags new objects with it, Greet checks "this"
// against it, and UnregisterModule releases it.
IReflectedClass* g_pGreeterClass = nullptr;

// module.example.add(a, b): the sum of two integers.
bool Add(INativeState* pState, int32_t, void*) {
    int32_t a, b;
    // The Check calls set the script error themselves when an argument is missing or not an
    // integer, so returning false is all that is left to do.
    if (!pState->CheckInt32(0, a) || !pState->CheckInt32(1, b))
        return false;
    return pState->ReturnInt32(a + b) == MODULE_OK;
}

// Getter of the read-only "version" property; it was registered with no setter.
bool GetVersion(INativeState* pState, int32_t, void*) { return pState->ReturnStringZ("1.0") == MODULE_OK; }

// Destructor hook added by NewGreeter: when the engine object dies it frees the name string stored
// as its private data.
void FreeGreeter(IBaseObject* pObject, void*) { delete static_cast<std::string*>(pObject->GetPrivate()); }

// new module.example.Greeter(name)
bool NewGreeter(INativeState* pState, int32_t, void*) {
    size_t length = 0;
    // The length is kept so the stored name holds exactly the bytes CheckString reports.
    const char* name = pState->CheckString(0, &length);
    if (!name)
        return false;
    IBaseObject* pObject = nullptr;
    // ID_BaseObject gives a new plain engine object that carries one counted reference.
    if (g_pInterface->CreateInstance(ID_BaseObject, reinterpret_cast<void**>(&pObject)) != MODULE_OK) {
        pState->SetError("Cannot create a Greeter");
        return false;
    }
    // Assigning the class is what lets GetThis in Greet accept the object as a Greeter.
    pObject->AssignClass(g_pGreeterClass);
    pObject->SetPrivate(new std::string(name, length));
    // Frees the name when the object is destroyed; without it the string would leak.
    pObject->AddDestructor(&FreeGreeter, nullptr);
    pState->ReturnObject(pObject);
    // Gives back the reference CreateInstance handed out, following the rule that counted
    // out-parameters are released when done.
    pObject->Release();
    return true;
}

// greeter.greet(): "Hello, <name>!"
bool Greet(INativeState* pState, int32_t, void*) {
    IBaseObject* pThis = nullptr;
    // GetThis fails both when there is no instance and when it is not a Greeter; both cases get
    // the same script error.
    if (pState->GetThis(&pThis, g_pGreeterClass) != MODULE_OK) {
        pState->SetError("Greeter expected for 'this'");
        return false;
    }
    // For a Greeter made with "Ana" this gives "Hello, Ana!".
    std::string text = "Hello, " + *static_cast<std::string*>(pThis->GetPrivate()) + "!";
    // The name has already been copied into text, so the reference can be dropped before
    // returning.
    pThis->Release();
    return pState->ReturnString(text.data(), text.size()) == MODULE_OK;
}
}  // namespace

// Exports MODULE_NAME, which makes the namespace module.example.
KESTRO_MODULE_NAME("example")

KESTRO_MODULE_EXPORT intptr_t RegisterModule(void*, IModuleInterface* pInterface) {
    // The pointer is kept in a global past this call, so it needs its own reference.
    pInterface->AddRef();
    g_pInterface = pInterface;
    // Must come before GetNamespace, which fails until the internal name is set.
    pInterface->SetInternalName("example");
    IReflectedNamespace* pNamespace = nullptr;
    if (pInterface->GetNamespace(&pNamespace) != MODULE_OK) {
        pInterface->SetError("no namespace");
        // SetError during RegisterModule also marks the registration as failed.
        return 0;
    }
    pNamespace->RegisterFunction("add", "ii", &Add, nullptr);
    // A null setter makes the property read-only.
    pNamespace->AddProperty(nullptr, "version", MODULE_VALUE_STRING, &GetVersion, nullptr);
    // Null base: Greeter derives from no other class.
    pNamespace->NewClass(&g_pGreeterClass, "Greeter", nullptr);
    g_pGreeterClass->RegisterConstructor("s", &NewGreeter, nullptr);
    g_pGreeterClass->RegisterFunction("greet", "t", &Greet, nullptr);
    pNamespace->Release();

    IScripting* pScripting = nullptr;
    IDefineHandlers* pDefines = nullptr;
    pInterface->GetScripting(&pScripting);
    pScripting->GetDefineHandlers(&pDefines);
    // Defines are named integer constants that every script language sees as globals.
    pDefines->DefineSigned("EXAMPLE_ANSWER", 42);
    pDefines->Release();
    pScripting->Release();

    pInterface->Log(MODULE_LOG_INFO, "The example module is ready");
    return 1;
}

KESTRO_MODULE_EXPORT void UnregisterModule(intptr_t) {
    // Releases the class and interface references that registration took.
    g_pGreeterClass->Release();
    g_pInterface->Release();
}
