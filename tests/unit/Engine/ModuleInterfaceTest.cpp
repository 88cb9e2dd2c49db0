// The native module interface driven through the public header: result codes and error texts,
// cached wrappers and their counts, calls of module natives, and taking back a failed registration.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "KestroModule.h"
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"
#include "Engine/LastError.h"
#include "Engine/ModuleInterface.h"
#include "Engine/NativeState.h"
#include "Engine/Scripting.h"
#include "Engine/Stream.h"
#include "Support/LogCapture.h"

using namespace Ferrox3D;

namespace {

// One counted interface pointer, released at the end of the scope.
template <typename I>
struct Ref {
    // The held reference; null means nothing to release, which lets the fixture reset it after
    // releasing early.
    I* p = nullptr;
    Ref() = default;
    // Copying is deleted so two Refs never release the same pointer.
    Ref(const Ref&) = delete;
    ~Ref() {
        if (p)
            p->Release();
    }
    // Passed as the out-parameter of a call that hands back a counted reference, which the
    // destructor then releases.
    I** Out() { return &p; }
    // The same slot typed for GetInterface and CreateInstance, which take void**.
    void** Void() { return reinterpret_cast<void**>(&p); }
    I* operator->() const { return p; }
    I* get() const { return p; }
};

// The native under test, run through the same path as a language binding's call.
using Body = std::function<bool(INativeState*)>;
// Matches the native callback signature: pUser is the Body given at registration, and the argument
// count is ignored.
bool RunBody(INativeState* pState, int32_t, void* pUser) { return (*static_cast<Body*>(pUser))(pState); }

// ok is what the function call returned, error the state's error text afterwards, and value the
// return value if one was set.
struct tCallResult {
    bool ok;
    std::string error;
    Strong<CArgument> value;
};

class ModuleInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept as a raw pointer so TearDown can check that its final Release returns 0.
        m_pInterface = new CModuleInterface(&m_Scripting);
        ASSERT_EQ(m_pInterface->CreateInstance(ID_ArgumentFactory, m_Factory.Void()), MODULE_OK);
        ASSERT_EQ(m_pInterface->GetScripting(m_Root.Out()), MODULE_OK);
        ASSERT_EQ(m_Root->GetGlobal(m_Global.Out()), MODULE_OK);
    }
    void TearDown() override {
        // The three references are released before the interface so its last Release can reach 0;
        // resetting p stops the member destructors from releasing them a second time.
        m_Global.~Ref();
        m_Global.p = nullptr;
        m_Root.~Ref();
        m_Root.p = nullptr;
        m_Factory.~Ref();
        m_Factory.p = nullptr;
        // A return of 0 shows nothing else still holds the interface.
        EXPECT_EQ(m_pInterface->Release(), 0u);
        // Every wrapper a test asked for was released: none is left in the cache.
        EXPECT_EQ(ModuleWrapperCache::Count(), 0u);
    }

    // Registers the body as a global function and calls it with the values (and "this").
    tCallResult Call(Body body, std::vector<CArgument*> values = {}, CBaseObject* pThis = nullptr) {
        // The user pointer is the local body, which lives only for this Call; the function is
        // removed again before body goes out of scope.
        EXPECT_EQ(m_Global->RegisterFunction("probe", "", &RunBody, &body), MODULE_OK);
        const ReflectedFunction* pFunction = m_Scripting.GetGlobal()->GetFunction("probe");
        CArgumentArray arguments;
        // AddAndOwn hands each value over to the array, so callers pass freshly allocated
        // arguments.
        for (CArgument* pValue : values)
            arguments.AddAndOwn(pValue);
        CNativeState state(&m_Scripting, nullptr, &arguments, pThis);
        // A braced initialiser is evaluated left to right, so the function runs before the error
        // and return value are read from the state.
        tCallResult result{pFunction->Call(state), state.GetError(), state.GetReturnValue()};
        // Leaves the global namespace as it was before the Call.
        m_Scripting.GetGlobal()->Remove(pFunction);
        return result;
    }

    CScripting m_Scripting;
    CModuleInterface* m_pInterface = nullptr;
    Ref<IArgumentFactory> m_Factory;
    Ref<IScripting> m_Root;
    Ref<IReflectedNamespace> m_Global;
    LogCapture m_Log;
};

// A callback that succeeds without doing anything, for calls that need a valid function pointer.
bool NoOp(INativeState*, int32_t, void*) { return true; }

TEST_F(ModuleInterfaceTest, ModuleInterfaceCodesAndErrorTexts) {
    Ref<IReflectedNamespace> own, missing;
    // Cases run in array order and build on each other: the namespace lookup fails before a name
    // is set and succeeds after it.
    struct tCase {
        const char* name;
        std::function<int32_t()> run;
        int32_t code;
        const char* error;  // the error text afterwards, when the case sets one
    } cases[] = {
        {"namespace before a name", [&] { return m_pInterface->GetNamespace(own.Out()); }, MODULE_FAILED,
         "Module not registered"},
        {"first name", [&] { return m_pInterface->SetInternalName("first"); }, MODULE_OK, nullptr},
        {"second name", [&] { return m_pInterface->SetInternalName("second"); }, MODULE_FAILED,
         "Module already registered"},
        {"namespace after the name", [&] { return m_pInterface->GetNamespace(own.Out()); }, MODULE_OK, nullptr},
        {"missing child", [&] { return m_Global->GetNamespace("nowhere", missing.Out()); }, MODULE_NOT_AVAILABLE,
         "Namespace nowhere not found."},
        {"highest log level", [&] { return m_pInterface->Log(MODULE_LOG_CRITICAL, "critical"); }, MODULE_OK, nullptr},
        {"log level 7", [&] { return m_pInterface->Log(7, "too high"); }, MODULE_OUT_OF_RANGE, nullptr},
        {"unknown instance", [&] { void* p; return m_pInterface->CreateInstance(ID_Array, &p); }, MODULE_NOT_AVAILABLE,
         nullptr},
        {"vector 4D value", [&] { Ref<IArgument> v; float f[4] = {}; return m_Factory->CreateVector4D(v.Out(), f); },
         MODULE_NOT_SUPPORTED, nullptr},
    };
    // Each case's result code is checked, and the error text only where the case gives one.
    for (const tCase& c : cases) {
        EXPECT_EQ(c.run(), c.code) << c.name;
        if (c.error)
            EXPECT_STREQ(m_pInterface->GetError(), c.error) << c.name;
    }
    // own was filled by the successful lookup and carries the first internal name, which the
    // refused second name did not replace.
    EXPECT_STREQ(own->GetName(), "first");
    // Only the one accepted name became a module namespace.
    EXPECT_EQ(m_Scripting.GetModuleNamespace()->GetNamespaces().size(), 1u);
    EXPECT_TRUE(m_Log.Contains("critical"));
    // Level 7 is refused and its text never reaches the log, while MODULE_LOG_CRITICAL is
    // accepted.
    EXPECT_FALSE(m_Log.Contains("too high"));
    uint32_t major = 0, minor = 0;
    EXPECT_EQ(m_pInterface->GetAPIVersion(major, minor), MODULE_OK);
    EXPECT_EQ(major * 10 + minor, 11u);
}

TEST_F(ModuleInterfaceTest, NullPointersGiveMinus6BeforeAnythingChanges) {
    Ref<IReflectedClass> cls;
    ASSERT_EQ(m_Global->NewClass(cls.Out(), "Thing", nullptr), MODULE_OK);
    Ref<IArgument> value, array, map;
    m_Factory->CreateInt32(value.Out(), 1);
    m_Factory->CreateArray(array.Out());
    m_Factory->CreateDictionary(map.Out());
    Ref<IArray> items;
    Ref<IDictionary> entries;
    ASSERT_EQ(array->GetInterface(ID_Array, items.Void()), MODULE_OK);
    ASSERT_EQ(map->GetInterface(ID_Dictionary, entries.Void()), MODULE_OK);
    Ref<IBaseObject> object;
    ASSERT_EQ(m_pInterface->CreateInstance(ID_BaseObject, object.Void()), MODULE_OK);
    Ref<IDefineHandlers> defines;
    ASSERT_EQ(m_Root->GetDefineHandlers(defines.Out()), MODULE_OK);
    // Counts taken before the null calls show afterwards that none of them added a define,
    // namespace or function.
    size_t defineCount = m_Scripting.GetDefineHandlers()->GetDefines().size();
    size_t namespaceCount = m_Scripting.GetGlobal()->GetNamespaces().size();
    size_t functionCount = m_Scripting.GetGlobal()->GetFunctions().size();

    // Each call passes null where a pointer is required, including calls whose other arguments are
    // valid, such as AddNamespace with a name or RegisterFunction with a callback.
    std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
        {"GetInterface", [&] { return value->GetInterface(ID_Argument, nullptr); }},
        {"CreateInstance", [&] { return m_pInterface->CreateInstance(ID_BaseObject, nullptr); }},
        {"GetScripting", [&] { return m_pInterface->GetScripting(nullptr); }},
        {"GetNamespace", [&] { return m_pInterface->GetNamespace(nullptr); }},
        {"SetInternalName", [&] { return m_pInterface->SetInternalName(nullptr); }},
        {"Log", [&] { return m_pInterface->Log(3, nullptr); }},
        {"SetError", [&] { return m_pInterface->SetError(nullptr); }},
        {"GetGlobal", [&] { return m_Root->GetGlobal(nullptr); }},
        {"GetDefineHandlers", [&] { return m_Root->GetDefineHandlers(nullptr); }},
        {"DefineSigned", [&] { return defines->DefineSigned(nullptr, 1); }},
        {"child", [&] { return m_Global->GetNamespace(nullptr, nullptr); }},
        {"AddNamespace", [&] { return m_Global->AddNamespace("fresh", nullptr); }},
        {"RegisterFunction", [&] { return m_Global->RegisterFunction("f", "", nullptr, nullptr); }},
        {"function name", [&] { return m_Global->RegisterFunction(nullptr, "", &NoOp, nullptr); }},
        {"AddProperty", [&] { return m_Global->AddProperty(nullptr, "p", 0, nullptr, &NoOp); }},
        {"NewClass", [&] { return m_Global->NewClass(nullptr, "C", nullptr); }},
        {"IsA", [&] { return cls->IsA(nullptr); }},
        {"RegisterConstructor", [&] { return cls->RegisterConstructor(nullptr, &NoOp, nullptr); }},
        {"RegisterClone", [&] { return cls->RegisterClone(nullptr, nullptr); }},
        {"CreateNull", [&] { return m_Factory->CreateNull(nullptr); }},
        {"CreateString", [&] { Ref<IArgument> v; return m_Factory->CreateString(v.Out(), nullptr, 3); }},
        {"CreateObject", [&] { Ref<IArgument> v; return m_Factory->CreateObject(v.Out(), nullptr); }},
        {"CreateMatrix4x4", [&] { Ref<IArgument> v; return m_Factory->CreateMatrix4x4(v.Out(), nullptr); }},
        {"CreateFunction", [&] { Ref<IArgument> v; return m_Factory->CreateFunction(v.Out(), nullptr, &NoOp, nullptr); }},
        {"Clone", [&] { return value->Clone(nullptr); }},
        {"ToString", [&] { return value->ToString(nullptr, nullptr); }},
        {"ToObject", [&] { return value->ToObject(nullptr, nullptr); }},
        {"ToVector3D", [&] { return value->ToVector3D(nullptr); }},
        {"ToInt32", [&] { return value->ToInt32(nullptr); }},
        {"ToFunction", [&] { return value->ToFunction(nullptr); }},
        {"GetAt", [&] { return items->GetAt(0, nullptr); }},
        {"Insert", [&] { return items->Insert(nullptr); }},
        {"Move", [&] { return items->Move(nullptr); }},
        {"Get", [&] { return entries->Get(nullptr, nullptr); }},
        {"Set", [&] { return entries->Set("k", nullptr); }},
        {"AddDestructor", [&] { return object->AddDestructor(nullptr, nullptr); }},
        {"AssignClass", [&] { return object->AssignClass(nullptr); }},
        {"GetReflectedClass", [&] { return object->GetReflectedClass(nullptr); }},
    };
    // Every call must give MODULE_NULL_POINTER.
    for (auto& [name, run] : calls)
        EXPECT_EQ(run(), MODULE_NULL_POINTER) << name;
    EXPECT_EQ(m_Scripting.GetDefineHandlers()->GetDefines().size(), defineCount);
    EXPECT_EQ(m_Scripting.GetGlobal()->GetNamespaces().size(), namespaceCount);
    EXPECT_EQ(m_Scripting.GetGlobal()->GetFunctions().size(), functionCount);
    // Get with a null out-pointer is refused whether or not the key exists.
    EXPECT_EQ(entries->Get("k", nullptr), MODULE_NULL_POINTER);
    // The refused Insert and Move left the array empty.
    EXPECT_EQ(items->GetCount(), 0u);
}

TEST_F(ModuleInterfaceTest, NativeStateCodesInsideACall) {
    Ref<IReflectedClass> counter, other;
    ASSERT_EQ(m_Global->NewClass(counter.Out(), "Counter", nullptr), MODULE_OK);
    ASSERT_EQ(m_Global->NewClass(other.Out(), "Other", nullptr), MODULE_OK);
    Strong<CBaseObject> pOther = Strong<CBaseObject>::Adopt(new CBaseObject());
    // UnwrapClass gives the engine class behind the module wrapper, so this object belongs to
    // Other and not to Counter.
    pOther->SetReflectedClass(UnwrapClass(other.get()));

    // Every case is called with one integer argument, 5, so index 0 exists and index 1 lies beyond
    // it; a successful call expects an empty error text.
    struct tCase {
        const char* name;
        Body body;
        CBaseObject* pThis;
        // The expected outcome of the call, not the body's own return: a set error makes a call
        // fail even when the body returns true.
        bool ok;
        // The expected error text; a failed check on index 0 reports "argument 1", counting from
        // one.
        const char* error;
    } cases[] = {
        {"argument beyond the last",
         [](INativeState* s) { Ref<IArgument> a; return s->GetArgument(1, a.Out()) == MODULE_OUT_OF_RANGE && !a.p; },
         nullptr, true, ""},
        {"second return keeps the first",
         [](INativeState* s) { return s->ReturnInt32(1) == MODULE_OK && s->ReturnStringZ("2") == MODULE_NO_VALUE; },
         nullptr, true, ""},
        {"vector 4D return",
         [](INativeState* s) { float f[4] = {}; return s->ReturnVector4D(f) == MODULE_NOT_SUPPORTED; }, nullptr, true,
         ""},
        {"null return pointer", [](INativeState* s) { return s->ReturnString(nullptr, 0) == MODULE_NULL_POINTER; },
         nullptr, true, ""},
        {"no this",
         [&](INativeState* s) { Ref<IBaseObject> t; return s->GetThis(t.Out(), counter.get()) == MODULE_NOT_AVAILABLE; },
         nullptr, true, ""},
        {"this of another class",
         [&](INativeState* s) { Ref<IBaseObject> t; return s->GetThis(t.Out(), counter.get()) == MODULE_FAILED; },
         pOther.Get(), false, "Counter expected for 'this'"},
        {"vector 4D check", [](INativeState* s) { float f[4]; return s->CheckVector4D(0, f); }, nullptr, false,
         "Expected Vector4D for argument 1"},
        {"error with format", [](INativeState* s) { s->SetError("bad %s %d", "value", 3); return false; }, nullptr,
         false, "bad value 3"},
        {"false without a reason", [](INativeState*) { return false; }, nullptr, false, "Module function failed"},
        {"success after an error", [](INativeState* s) { s->SetError("still bad"); return true; }, nullptr, false,
         "still bad"},
    };
    // Each case registers and calls its body afresh with a new state, so errors and return values
    // do not carry over between cases.
    for (tCase& c : cases) {
        tCallResult result = Call(c.body, {new CArgumentInteger(5)}, c.pThis);
        EXPECT_EQ(result.ok, c.ok) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
    // The "second return keeps the first" body is run again to read what was stored: the integer
    // from ReturnInt32, not the later string.
    tCallResult twice = Call(cases[1].body);
    ASSERT_TRUE(twice.value);
    EXPECT_EQ(twice.value->GetType(), ARGUMENT_INTEGER);
}

TEST_F(ModuleInterfaceTest, ValuesConvertAndRefuseWithTheirCodes) {
    Ref<IArgument> number, text, array, map, truth;
    m_Factory->CreateDouble(number.Out(), 2.5);
    m_Factory->CreateStringZ(text.Out(), "hi");
    m_Factory->CreateArray(array.Out());
    m_Factory->CreateDictionary(map.Out());
    m_Factory->CreateBoolean(truth.Out(), false);
    int32_t i = 0;
    float f[16];
    const char* s = nullptr;
    size_t length = 0;
    Ref<IFunction> function;
    Ref<IArgument> absent;
    Ref<IDictionary> entries;
    void* unknown = nullptr;
    ASSERT_EQ(map->GetInterface(ID_Dictionary, entries.Void()), MODULE_OK);
    // The codes are computed in order as the array is built, so i, s and length are already filled
    // when they are checked at the end.
    struct tCase {
        const char* name;
        int32_t code;
        int32_t expected;
    } cases[] = {
        {"number to int", number->ToInt32(&i), MODULE_OK},
        {"text to int", text->ToInt32(&i), MODULE_NO_VALUE},
        {"text", text->ToString(&s, &length), MODULE_OK},
        {"vector 4D", number->ToVector4D(f), MODULE_NOT_SUPPORTED},
        {"number to vector", number->ToVector3D(f), MODULE_NO_VALUE},
        {"number to function", number->ToFunction(function.Out()), MODULE_NO_VALUE},
        {"false", truth->ToBoolean(), MODULE_FALSE},
        {"array as dictionary", array->GetInterface(ID_Dictionary, &unknown), MODULE_NOT_AVAILABLE},
        {"number as array", number->GetInterface(ID_Array, &unknown), MODULE_NOT_AVAILABLE},
        {"factory as argument", m_Factory->GetInterface(ID_Argument, &unknown), MODULE_NOT_AVAILABLE},
        {"module as stream", m_pInterface->GetInterface(ID_Stream, &unknown), MODULE_NOT_AVAILABLE},
        {"namespace as class", m_Global->GetInterface(ID_ReflectedClass, &unknown), MODULE_NOT_AVAILABLE},
        {"scripting as defines", m_Root->GetInterface(ID_DefineHandlers, &unknown), MODULE_NOT_AVAILABLE},
        {"absent key", entries->Get("none", absent.Out()), MODULE_NOT_AVAILABLE},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(c.code, c.expected) << c.name;
    // A dictionary stores the value itself, but never itself.
    EXPECT_EQ(entries->Set("self", map.get()), MODULE_NOT_SUPPORTED);
    // Setting a key that already exists succeeds again.
    EXPECT_EQ(entries->Set("n", number.get()), MODULE_OK);
    EXPECT_EQ(entries->Set("n", number.get()), MODULE_OK);
    Ref<IArgument> stored;
    ASSERT_EQ(entries->Get("n", stored.Out()), MODULE_OK);
    // Get hands back the very value that was stored, whereas arrays store copies.
    EXPECT_EQ(stored.get(), number.get());
    EXPECT_EQ(entries->Remove("n"), MODULE_OK);
    // The second removal finds no key.
    EXPECT_EQ(entries->Remove("n"), MODULE_NOT_AVAILABLE);
    // ToInt32 read 2.5 as 2.
    EXPECT_EQ(i, 2);
    EXPECT_EQ(std::string(s, length), "hi");
    EXPECT_STREQ(number->GetTypeName(), "number");
    EXPECT_EQ(number->GetType(), MODULE_VALUE_DOUBLE);
    EXPECT_TRUE(number->IsNumber() && array->IsArray() && map->IsDictionary() && !text->IsNull());
    // Every refused GetInterface left the out-pointer null.
    EXPECT_EQ(unknown, nullptr);
}

TEST_F(ModuleInterfaceTest, EveryInterfaceRefusesAnUnknownIdAndAnswersItsOwn) {
    // An id that none of the interfaces answers.
    const tUUID unknown = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    Ref<IReflectedClass> cls;
    Ref<IDefineHandlers> defines;
    Ref<IArgument> list, map, function;
    Ref<IArray> items;
    Ref<IDictionary> entries;
    Ref<IFunction> callable;
    Ref<IBaseObject> object;
    ASSERT_EQ(m_Global->NewClass(cls.Out(), "Thing", nullptr), MODULE_OK);
    ASSERT_EQ(m_Root->GetDefineHandlers(defines.Out()), MODULE_OK);
    m_Factory->CreateArray(list.Out());
    m_Factory->CreateDictionary(map.Out());
    m_Factory->CreateFunction(function.Out(), m_Root.get(), &NoOp, nullptr);
    ASSERT_EQ(list->GetInterface(ID_Array, items.Void()), MODULE_OK);
    ASSERT_EQ(map->GetInterface(ID_Dictionary, entries.Void()), MODULE_OK);
    ASSERT_EQ(function->GetInterface(ID_Function, callable.Void()), MODULE_OK);
    ASSERT_EQ(m_pInterface->CreateInstance(ID_BaseObject, object.Void()), MODULE_OK);
    auto* pStream = new CUnlimitedStream();
    Ref<IStream> stream;
    // Assigning p directly hands the wrapper's reference to the Ref, which releases it at the end.
    stream.p = WrapStream(pStream);
    pStream->Release();  // the wrapper keeps it alive

    // Each object is paired with the id of its own interface; list is queried as a plain argument.
    std::vector<std::pair<IUnknown*, const tUUID*>> interfaces = {
        {m_pInterface, &ID_ModuleInterface}, {m_Factory.get(), &ID_ArgumentFactory}, {m_Root.get(), &ID_Scripting},
        {defines.get(), &ID_DefineHandlers},  {m_Global.get(), &ID_ReflectedNamespace}, {cls.get(), &ID_ReflectedClass},
        {list.get(), &ID_Argument},           {items.get(), &ID_Array},                 {entries.get(), &ID_Dictionary},
        {callable.get(), &ID_Function},       {object.get(), &ID_BaseObject},           {stream.get(), &ID_Stream},
    };
    bool ran = false;
    // The native state exists only during a call, so its queries run inside a registered body.
    Call([&](INativeState* s) {
        ran = true;
        // A non-null start value makes the next check prove that a refused query writes null.
        void* p = &p;
        EXPECT_EQ(s->GetInterface(unknown, &p), MODULE_NOT_AVAILABLE);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(s->GetInterface(ID_NativeState, &p), MODULE_OK);
        EXPECT_EQ(p, static_cast<INativeState*>(s));
        // Balances the reference the successful query added.
        s->Release();
        return true;
    });
    EXPECT_TRUE(ran);
    // For each object the unknown id is refused and clears p, its own id returns the same pointer
    // with one more reference, and releasing that brings the count back to 1, the reference the
    // test holds.
    for (auto [pInterface, pOwn] : interfaces) {
        void* p = &p;
        EXPECT_EQ(pInterface->GetInterface(unknown, &p), MODULE_NOT_AVAILABLE);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(pInterface->GetInterface(*pOwn, &p), MODULE_OK);
        EXPECT_EQ(p, static_cast<void*>(pInterface)) << "own interface";
        EXPECT_EQ(pInterface->Release(), 1u);
    }
}

TEST_F(ModuleInterfaceTest, WrappersAreCachedWithTheirOwnCounts) {
    size_t cached = ModuleWrapperCache::Count();  // the fixture's script root and global namespace
    auto* pValue = new CArgumentInteger(7);
    // Wrapping the same value twice gives one cached wrapper, which holds a single reference on
    // the value.
    IArgument* pFirst = WrapArgument(pValue);
    IArgument* pSecond = WrapArgument(pValue);
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(pValue->GetRefCount(), 2);  // the creator's and the wrapper's
    // The wrapper keeps its own count: 1 from the first wrap, 2 from the second, so AddRef gives 3
    // and the three releases give 2, 1 and 0.
    EXPECT_EQ(pFirst->AddRef(), 3u);
    EXPECT_EQ(pFirst->Release(), 2u);
    EXPECT_EQ(pSecond->Release(), 1u);
    EXPECT_EQ(ModuleWrapperCache::Count(), cached + 1);
    // The last release drops the wrapper from the cache along with its reference on the value,
    // leaving only the creator's.
    EXPECT_EQ(pFirst->Release(), 0u);
    EXPECT_EQ(ModuleWrapperCache::Count(), cached);
    EXPECT_EQ(pValue->GetRefCount(), 1);
    pValue->Release();

    // Arrays: items go in as copies, come out as the cached wrappers of the stored values.
    Ref<IArgument> list, item, again;
    Ref<IArray> items, target;
    m_Factory->CreateArray(list.Out());
    list->GetInterface(ID_Array, items.Void());
    Ref<IArgument> other;
    m_Factory->CreateArray(other.Out());
    other->GetInterface(ID_Array, target.Void());
    m_Factory->CreateInt32(item.Out(), 4);
    // Inserting the same argument twice stores two separate copies.
    EXPECT_EQ(items->Insert(item.get()), MODULE_OK);
    EXPECT_EQ(items->Insert(item.get()), MODULE_OK);
    // Two items have indices 0 and 1, so index 2 is out of range.
    EXPECT_EQ(items->GetAt(2, again.Out()), MODULE_OUT_OF_RANGE);
    EXPECT_EQ(items->Resize(SIZE_MAX), MODULE_OUT_OF_RANGE);  // refused, not an allocation failure
    EXPECT_EQ(items->GetCount(), 2u);
    // Move transfers every item to target and empties the source.
    EXPECT_EQ(items->Move(target.get()), MODULE_OK);
    EXPECT_EQ(items->GetCount(), 0u);
    EXPECT_EQ(target->GetCount(), 2u);
    EXPECT_EQ(target->GetAt(1, again.Out()), MODULE_OK);
    EXPECT_NE(again.get(), item.get());  // a copy, not the value itself
    int32_t read = 0;
    EXPECT_EQ(again->ToInt32(&read), MODULE_OK);
    EXPECT_EQ(read, 4);
}

TEST_F(ModuleInterfaceTest, DestructorHookSeesThePrivatePointerOnce) {
    // Static so the captureless hook lambda, which converts to a plain function pointer, can reach
    // them.
    static int s_Runs = 0;
    static void* s_Seen = nullptr;
    // Reset because static values persist when the test runs repeatedly.
    s_Runs = 0;
    int data = 0;
    {
        Ref<IBaseObject> object;
        ASSERT_EQ(m_pInterface->CreateInstance(ID_BaseObject, object.Void()), MODULE_OK);
        object->SetPrivate(&data);
        auto hook = [](IBaseObject* pObject, void*) {
            ++s_Runs;
            s_Seen = pObject->GetPrivate();
        };
        EXPECT_EQ(object->AddDestructor(hook, nullptr), MODULE_OK);
        // An object accepts only one destructor hook; a second is refused.
        EXPECT_EQ(object->AddDestructor(hook, nullptr), MODULE_NOT_SUPPORTED);
        EXPECT_EQ(s_Runs, 0);
    }
    // Releasing the last reference at the end of the scope ran the hook once, while the private
    // pointer could still be read.
    EXPECT_EQ(s_Runs, 1);
    EXPECT_EQ(s_Seen, &data);
}

TEST_F(ModuleInterfaceTest, FunctionValuesRunTheNativeWithItsUserPointer) {
    // Static storage keeps the user pointer valid for as long as the function value exists;
    // const_cast only fits it to the void* parameter.
    static const int s_Offset = 100;
    auto native = [](INativeState* pState, int32_t count, void* pUser) {
        int32_t value = 0;
        // The native refuses any call that does not have exactly one integer argument.
        if (count != 1 || !pState->CheckInt32(0, value))
            return false;
        // With argument 5 and offset 100 the result is 105.
        return pState->ReturnInt32(value + *static_cast<const int*>(pUser)) == MODULE_OK;
    };
    Ref<IArgument> value, arguments, results, number, answer;
    ASSERT_EQ(m_Factory->CreateFunction(value.Out(), m_Root.get(), native, const_cast<int*>(&s_Offset)), MODULE_OK);
    EXPECT_TRUE(value->IsFunction());
    Ref<IFunction> function;
    ASSERT_EQ(value->GetInterface(ID_Function, function.Void()), MODULE_OK);
    m_Factory->CreateArray(arguments.Out());
    m_Factory->CreateArray(results.Out());
    m_Factory->CreateInt32(number.Out(), 5);
    Ref<IArray> in, out;
    arguments->GetInterface(ID_Array, in.Void());
    results->GetInterface(ID_Array, out.Void());
    in->Insert(number.get());
    // The call reads its arguments from in and leaves the native's return value at index 0 of out.
    EXPECT_EQ(function->Call(in.get(), out.get()), MODULE_OK);
    ASSERT_EQ(out->GetAt(0, answer.Out()), MODULE_OK);
    int32_t read = 0;
    answer->ToInt32(&read);
    EXPECT_EQ(read, 105);
    EXPECT_EQ(function->Call(nullptr, nullptr), MODULE_FAILED);  // no argument: the native refuses
}

TEST_F(ModuleInterfaceTest, FailedRegistrationIsTakenBack) {
    ReflectedNamespace* pGlobal = m_Scripting.GetGlobal();
    // Created directly before the journal opens, so the class survives the rollback and only loses
    // what is added to it below.
    ReflectedClass* pExisting = pGlobal->NewClass("Existing");
    size_t functions = pGlobal->GetFunctions().size(), properties = pGlobal->GetProperties().size();
    size_t classes = pGlobal->GetClasses().size(), namespaces = pGlobal->GetNamespaces().size();
    size_t defines = m_Scripting.GetDefineHandlers()->GetDefines().size();

    // From here on, registrations are recorded until Rollback undoes them.
    ModuleRegistrationJournal::Open();
    {
        Ref<IReflectedClass> added, existing;
        Ref<IReflectedNamespace> child;
        Ref<IDefineHandlers> defineHandlers;
        // Setting the internal name creates a module namespace, which the rollback removes as
        // well.
        ASSERT_EQ(m_pInterface->SetInternalName("journal"), MODULE_OK);
        EXPECT_EQ(m_Global->RegisterFunction("f", "", &NoOp, nullptr), MODULE_OK);
        EXPECT_EQ(m_Global->AddProperty(nullptr, "p", 0, &NoOp, nullptr), MODULE_OK);
        EXPECT_EQ(m_Global->NewClass(added.Out(), "Added", nullptr), MODULE_OK);
        EXPECT_EQ(added->RegisterFunction("m", "t", &NoOp, nullptr), MODULE_OK);
        EXPECT_EQ(m_Global->AddNamespace("child", child.Out()), MODULE_OK);
        EXPECT_EQ(child->RegisterFunction("g", "", &NoOp, nullptr), MODULE_OK);
        // Wrapping an existing class lets the module add to it, and those additions are recorded
        // too.
        existing.p = WrapClass(pExisting);
        EXPECT_EQ(existing->RegisterToString(&NoOp, nullptr), MODULE_OK);
        EXPECT_EQ(existing->RegisterFunction("extra", "t", &NoOp, nullptr), MODULE_OK);
        ASSERT_EQ(m_Root->GetDefineHandlers(defineHandlers.Out()), MODULE_OK);
        EXPECT_EQ(defineHandlers->DefineSigned("GONE", 1), MODULE_OK);
        EXPECT_NE(pExisting->GetToStringHook(), nullptr);
        // Kept without a release, as a module keeps what it means to use later.
        IReflectedNamespace* pKept = nullptr;
        EXPECT_EQ(m_Global->AddNamespace("kept", &pKept), MODULE_OK);
    }
    // Counted after the block's Refs were released, so only wrappers still held are included.
    size_t cachedBefore = ModuleWrapperCache::Count();
    ModuleRegistrationJournal::Rollback();
    EXPECT_EQ(ModuleWrapperCache::Count(), cachedBefore - 1);  // the kept wrapper went with the rest

    // Every count matches its value from before the journal opened.
    EXPECT_EQ(pGlobal->GetFunctions().size(), functions);
    EXPECT_EQ(pGlobal->GetProperties().size(), properties);
    EXPECT_EQ(pGlobal->GetClasses().size(), classes);
    EXPECT_EQ(pGlobal->GetNamespaces().size(), namespaces);
    EXPECT_TRUE(m_Scripting.GetModuleNamespace()->GetNamespaces().empty());
    EXPECT_EQ(m_Scripting.GetDefineHandlers()->GetDefines().size(), defines);
    // The hook and method added to the existing class are gone, while the class itself remains.
    EXPECT_EQ(pExisting->GetToStringHook(), nullptr);
    EXPECT_TRUE(pExisting->GetFunctions().empty());
    // After the journal is closed, registrations stay.
    EXPECT_EQ(m_Global->RegisterFunction("kept", "", &NoOp, nullptr), MODULE_OK);
    // The journal closed at the first Rollback, so this call undoes nothing.
    ModuleRegistrationJournal::Rollback();
    EXPECT_NE(pGlobal->GetFunction("kept"), nullptr);
}

}  // namespace
