// Reflection and native calls driven the way a language binding drives them.
#include <gtest/gtest.h>
#include <cstring>
#include "Support/ArgumentTestUtil.h"
#include "Engine/LastError.h"
#include "Engine/NativeState.h"
#include "Engine/ReflectionHelpers.h"
#include "Engine/ScriptStream.h"

using namespace Ferrox3D;

namespace {

// A test class with one integer; its natives below.
class CCounter : public CBaseObject {
public:
    // Setting the reflected class here is what lets GetThis and CheckClass match the object
    // against test.Counter. m_Value is the only state that the natives below read and write.
    explicit CCounter(ReflectedClass* pClass, int value = 0) : m_Value(value) { SetReflectedClass(pClass); }
    int m_Value;
};

// The class is looked up again through the state's scripting on every call, so the natives keep no
// pointer of their own. SetUp must already have added namespace "test" with class "Counter".
// TreeLookups shows that a missing name gives null and sets the last error.
ReflectedClass* CounterClass(CNativeState* pState) {
    return pState->GetScripting()->GetGlobal()->GetNamespace("test")->GetClass("Counter");
}

// This is the constructor for mask "|i", so its one integer is optional. With argc 0, start stays
// 0. A non-number fails with the state's own error.
bool NewCounter(CNativeState* pState, int32_t argc, void*) {
    int32_t start = 0;
    if (argc > 0 && !pState->CheckNumber(0, start))
        return false;
    auto* pCounter = new CCounter(CounterClass(pState), start);
    pState->ReturnObject(pCounter);
    // EngineConstruction expects a count of 1 after Construct's result is adopted. So the returned
    // value holds the object, and the reference from new is dropped here.
    pCounter->Release();
    return true;
}

// This serves as the "value" property getter and as method "get" (mask "t"). When GetThis fails,
// its message is the native's error: "Counter expected for 'this'" for another class, or "'this'
// is null".
bool GetValue(CNativeState* pState, int32_t, void*) {
    CCounter* pThis;
    if (!pState->GetThis(CounterClass(pState), pThis))
        return false;
    pState->ReturnNumber(pThis->m_Value);
    return true;
}

// This is the property setter. Argument 0 is the new value, and nothing is returned. A wrong this
// or a non-number leaves m_Value unchanged.
bool SetValue(CNativeState* pState, int32_t, void*) {
    CCounter* pThis;
    int32_t value;
    if (!pState->GetThis(CounterClass(pState), pThis) || !pState->CheckNumber(0, value))
        return false;
    pThis->m_Value = value;
    return true;
}

// This is the clone hook. reflection.clone expects a new, distinct object that carries the same
// value (3 in ReflectionClone).
bool CloneCounter(CNativeState* pState, int32_t, void*) {
    CCounter* pThis;
    if (!pState->GetThis(CounterClass(pState), pThis))
        return false;
    // A new Counter gets the same class and value, so the copy passes the same class checks as the
    // original.
    auto* pCopy = new CCounter(CounterClass(pState), pThis->m_Value);
    pState->ReturnObject(pCopy);
    pCopy->Release();
    return true;
}

// This is the move hook. reflection.move calls it with the first object as this and the second as
// argument 0. With allowNull false, a non-Counter source fails here as "Expected Counter for
// argument 1", because argument index 0 is reported as argument 1.
bool MoveCounter(CNativeState* pState, int32_t, void*) {
    CCounter *pThis, *pSource;
    if (!pState->GetThis(CounterClass(pState), pThis) || !pState->CheckClass(CounterClass(pState), 0, false, pSource))
        return false;
    // The value is copied and then the source is zeroed. ReflectionMove checks 9 and 0 afterwards,
    // so the order of these two lines matters.
    pThis->m_Value = pSource->m_Value;
    pSource->m_Value = 0;
    return true;
}

// This is the ToString hook. A value of 4 gives "Counter 4", which ReflectionToString checks.
bool CounterToString(CNativeState* pState, int32_t, void*) {
    CCounter* pThis;
    if (!pState->GetThis(CounterClass(pState), pThis))
        return false;
    pState->ReturnString(("Counter " + std::to_string(pThis->m_Value)).c_str());
    return true;
}

// Every check of the state, one per argument, as named by the user pointer.
bool CheckOne(CNativeState* pState, int32_t, void* pUser) {
    // CallStatic sets pUser to the check's name for each call. The name chooses the one check run
    // against argument 0. Some branches also return the converted value so that a test can inspect
    // it.
    const std::string what = static_cast<const char*>(pUser);
    bool b;
    int32_t i;
    uint8_t u8;
    double d;
    size_t length;
    CVector2D v2;
    CVector3D v3;
    CMatrix4x4 m;
    CBaseObject* pObject;
    if (what == "boolean") return pState->CheckBoolean(0, b);
    if (what == "integer") return pState->CheckNumber(0, i);
    // The narrowed value is returned. NarrowIntegersTakeTheLowBits passes 0x1FF (511) and expects
    // 0xFF (255) back.
    if (what == "uint8") return pState->CheckNumber(0, u8) && (pState->ReturnNumber(u8), true);
    if (what == "number") return pState->CheckNumber(0, d);
    if (what == "string") return pState->CheckString(0) != nullptr;
    // The byte length comes back as a number. ArgumentChecksAcceptTheirKinds also passes a plain
    // string to this check.
    if (what == "bytes") return pState->CheckBytes(0, length) && (pState->ReturnNumber(uint32_t(length)), true);
    if (what == "Vector2D") return pState->CheckVector2D(0, v2) && (pState->ReturnVector2D(v2), true);
    if (what == "Vector3D") return pState->CheckVector3D(0, v3) && (pState->ReturnVector3D(v3), true);
    if (what == "Matrix4x4") return pState->CheckMatrix4x4(0, m);
    if (what == "Counter") return pState->CheckClass(CounterClass(pState), 0, false, pObject);
    // With allowNull true, both nil and undefined pass. The object, now null, is returned and
    // reads back as ARGUMENT_NIL in ClassCheckWithAllowNull.
    if (what == "Counter or null")
        return pState->CheckClass(CounterClass(pState), 0, true, pObject) && (pState->ReturnObject(pObject), true);
    if (what == "Instance") return pState->CheckReferenceable(0) != nullptr;
    if (what == "Function") return pState->CheckFunction(0) != nullptr;
    if (what == "Stream") return pState->CheckStream(0) != nullptr;
    // An unknown name fails through Error, and its result becomes the native's result.
    return pState->Error("unknown check");
}

// Fails, then runs a script callback that itself fails with another message.
bool FailThenCallBack(CNativeState* pState, int32_t, void*) {
    // CheckFunction gives null after setting its own error, so returning false passes that error
    // on.
    CFunction* pCallback = pState->CheckFunction(0);
    if (!pCallback)
        return false;
    // The outer error is set before the callback, whose Call clears the last error and sets its
    // own. NativeKeepsItsErrorAcrossACallbackIntoScript expects the caller to still read "outer
    // failure" afterwards.
    pState->Error("outer failure");
    // The callback is called with no arguments and no result.
    CArgumentArray none;
    pCallback->Call(&none, nullptr);  // a binding's call, clearing and setting the last error
    return false;
}

// This script function behaves like a binding's call: it clears, then sets the last error, always
// fails, and counts how often it ran.
class FailingScriptFunction : public CFunction {
public:
    bool Call(CArgumentArray*, CReturnValue*) override {
        ClearError();
        SetError("inner failure");
        ++m_Calls;
        return false;
    }
    int m_Calls = 0;
};

// This returns its first argument as the result. It adds nothing when no result is wanted or no
// argument was given, and it always reports success.
class EchoFunction : public CFunction {
public:
    bool Call(CArgumentArray* pArguments, CReturnValue* pResult) override {
        if (pResult && pArguments->GetArrayCount() > 0)
            pResult->Add(pArguments->GetAt(0));
        return true;
    }
};

// ok is the function's result. error is the last error read right after the call, which matters
// only when ok is false. value is a clone of the return value, or null when nothing was returned.
struct tCallResult {
    bool ok;
    std::string error;
    Strong<CArgument> value;
};

class NativeCall : public ::testing::Test {
protected:
    // This builds the tree that every test uses. The reflection functions (clone, move, tostring,
    // createFunction, call) are registered. Namespace "test" gets Counter with all hooks and Plain
    // with none, the check and failThenCallBack statics, and a global Stream class.
    void SetUp() override {
        m_Scripting.RegisterReflectionFunctions();
        ReflectedNamespace* pTest = m_Scripting.GetGlobal()->AddNamespace("test");
        m_pCounter = pTest->NewClass("Counter");
        // In mask "|i", the "|" comes before every letter, so the required count is 0 and argc may
        // be 0.
        m_pCounter->RegisterConstructor("|i", NewCounter);
        // The same GetValue serves as the getter and as method "get". RequiredArgumentCountOfMasks
        // expects the getter's signature to be "t".
        m_pCounter->AddProperty(nullptr, "value", ARGUMENT_INTEGER, GetValue, SetValue);
        m_pCounter->RegisterFunction("get", "t", GetValue);
        m_pCounter->RegisterClone(CloneCounter);
        m_pCounter->RegisterMove(MoveCounter);
        m_pCounter->RegisterToString(CounterToString);
        m_pPlain = pTest->NewClass("Plain");
        // check is registered with a null user pointer. CallStatic puts the name of the check into
        // a copy for each call.
        pTest->RegisterFunction("check", "x", CheckOne, nullptr);
        pTest->RegisterFunction("failThenCallBack", "c", FailThenCallBack);
        // TreeLookups expects this class back from GetStreamClass.
        m_pStreamClass = m_Scripting.GetGlobal()->NewClass("Stream");
    }

    // What every binding does: convert arguments, make a state, call, read result or last error.
    tCallResult Call(const ReflectedFunction& function, CArgumentArray& arguments, CBaseObject* pThis = nullptr) {
        // The state is local, so anything it returns must be copied out before this method
        // returns.
        CNativeState state(&m_Scripting, nullptr, &arguments, pThis);
        // The last error is read right after the call, before any other call can set it.
        tCallResult result{function.Call(state), GetLastError(), nullptr};
        if (CArgument* pValue = state.GetReturnValue())
            result.value = Own(pValue->Clone());
        return result;
    }

    tCallResult CallStatic(const char* ns, const char* name, CArgumentArray& arguments, void* pUser = nullptr) {
        // A missing namespace or function makes the EXPECT_NE below fail, and the name is printed
        // with it.
        const ReflectedFunction* pFunction = m_Scripting.GetGlobal()->GetNamespace(ns)->GetFunction(name);
        EXPECT_NE(pFunction, nullptr) << name;
        // The registered function is copied, so each case's user pointer goes only into the copy
        // and the registered function is never changed.
        ReflectedFunction withUser = *pFunction;
        if (pUser)
            withUser.m_pUser = pUser;
        return Call(withUser, arguments);
    }

    Strong<CCounter> MakeCounter(int value) {
        // Adopt takes over the reference from new, so the Strong holds the only one.
        return Strong<CCounter>::Adopt(new CCounter(m_pCounter, value));
    }

    CScripting m_Scripting;
    ReflectedClass* m_pCounter;
    ReflectedClass* m_pPlain;
    ReflectedClass* m_pStreamClass;
};

}  // namespace

TEST_F(NativeCall, RequiredArgumentCountOfMasks) {
    // Letters after "|" and the letters "t" and "*" are not counted. "tvf" gives 2 (v, f), "s|x*"
    // gives 1 (s), "sx|i" gives 2, "ci*" gives 2, and "t" and "" give 0.
    const std::pair<const char*, int> masks[] = {{"tvf", 2}, {"s|x*", 1}, {"", 0}, {"sx|i", 2}, {"ci*", 2}, {"t", 0}};
    for (const auto& [mask, count] : masks)
        EXPECT_EQ(GetRequiredArgumentCount(mask), count) << mask;
    EXPECT_EQ(m_pCounter->GetProperty("value")->m_Getter.GetSignature(), std::string("t"));
}

TEST_F(NativeCall, TreeLookups) {
    ReflectedNamespace* pGlobal = m_Scripting.GetGlobal();
    ClearError();
    // Adding a namespace that already exists returns the same one and sets no error.
    EXPECT_EQ(pGlobal->AddNamespace("test"), pGlobal->AddNamespace("test"));
    EXPECT_STREQ(GetLastError(), "");
    EXPECT_EQ(pGlobal->GetNamespace("nothing"), nullptr);
    EXPECT_STREQ(GetLastError(), "Namespace nothing not found.");
    EXPECT_EQ(m_pCounter->GetProperty("missing"), nullptr);
    EXPECT_STREQ(GetLastError(), "Property missing not found.");
    // Special has Counter as its base. Its property lookup falls back to the base, and IsA holds
    // only from derived to base.
    ReflectedClass* pDerived = pGlobal->GetNamespace("test")->NewClass("Special", m_pCounter);
    EXPECT_EQ(pDerived->GetProperty("value"), m_pCounter->GetProperty("value")) << "found through the base";
    EXPECT_TRUE(pDerived->IsA(m_pCounter));
    EXPECT_FALSE(m_pCounter->IsA(pDerived));
    EXPECT_EQ(pGlobal->GetStreamClass(), m_pStreamClass);
    ASSERT_NE(m_Scripting.GetReflectionNamespace(), nullptr);
    EXPECT_STREQ(m_Scripting.GetFunctionClass()->GetName(), "Function");
}

TEST_F(NativeCall, ArgumentChecksAcceptTheirKinds) {
    auto counter = MakeCounter(1);
    EchoFunction function;
    struct Case {
        const char* check;
        std::function<void(CArgumentArray&)> fill;
    };
    // Each check also accepts near kinds: integer accepts 2.9, number accepts an int64, and bytes
    // accepts a string.
    const Case cases[] = {
        {"boolean", [](CArgumentArray& a) { a.AddBoolean(false); }},
        {"integer", [](CArgumentArray& a) { a.AddNumber(2.9); }},
        {"number", [](CArgumentArray& a) { a.AddNumber(int64_t(5)); }},
        {"string", [](CArgumentArray& a) { a.AddString(""); }},
        {"bytes", [](CArgumentArray& a) { a.AddBytes("ab", 2); }},
        {"bytes", [](CArgumentArray& a) { a.AddString("abc"); }},
        {"Vector2D", [](CArgumentArray& a) { a.AddVector2D({1, 2}); }},
        {"Matrix4x4", [](CArgumentArray& a) { a.AddMatrix4x4(CMatrix4x4()); }},
        {"Counter", [&](CArgumentArray& a) { a.AddObject(counter); }},
        {"Instance", [&](CArgumentArray& a) { a.AddObject(counter); }},
        {"Function", [&](CArgumentArray& a) { a.AddFunction(&function); }},
    };
    for (const Case& c : cases) {
        CArgumentArray arguments;
        c.fill(arguments);
        // The cast only drops const to fit the void* user pointer. CheckOne only reads the name.
        EXPECT_TRUE(CallStatic("test", "check", arguments, const_cast<char*>(c.check)).ok) << c.check;
    }
}

TEST_F(NativeCall, ArgumentChecksNameTheKindAndTheArgument) {
    auto plain = Own<CBaseObject>(new CBaseObject());
    plain->SetReflectedClass(m_pPlain);
    const char* checks[] = {"boolean", "integer", "number", "string", "bytes", "Vector2D",
                            "Vector3D", "Matrix4x4", "Counter", "Instance", "Function", "Stream"};
    for (const char* check : checks) {
        // Variant 0 passes the wrong kind: a Plain object, or a number for Instance, since an
        // object is what Instance accepts. Variant 1 passes nothing. Both must give the same
        // "Expected <check> for argument 1".
        for (int variant = 0; variant < 2; ++variant) {
            CArgumentArray arguments;
            if (variant == 0 && strcmp(check, "Instance") == 0)
                arguments.AddNumber(1);
            else if (variant == 0)
                arguments.AddObject(plain);  // the wrong kind (or class) for every other check
            auto result = CallStatic("test", "check", arguments, const_cast<char*>(check));
            EXPECT_FALSE(result.ok) << check;
            EXPECT_EQ(result.error, std::string("Expected ") + check + " for argument 1") << check << variant;
        }
    }
}

TEST_F(NativeCall, VectorsFromArraysOfExactlyTheirSize) {
    struct Case {
        std::vector<double> numbers;
        bool addString;
        bool ok;
    };
    // Only exactly three numbers make a Vector3D. Two, two plus the string "3", and four numbers
    // all fail, so a numeric string in an array is not taken as a number.
    const Case cases[] = {{{1, 2, 3}, false, true}, {{1, 2}, false, false}, {{1, 2}, true, false}, {{1, 2, 3, 4}, false, false}};
    for (const Case& c : cases) {
        auto array = new CArgumentArray();
        for (double n : c.numbers)
            array->AddNumber(n);
        if (c.addString)
            array->AddString("3");
        CArgumentArray arguments;
        // AddAndOwn hands over the raw new array, and the outer arguments own it from here.
        arguments.AddAndOwn(array);
        auto result = CallStatic("test", "check", arguments, const_cast<char*>("Vector3D"));
        EXPECT_EQ(result.ok, c.ok) << c.numbers.size();
        if (c.ok) {
            CVector3D v;
            result.value->ToVector3D(v);
            EXPECT_EQ(v, CVector3D(1, 2, 3));
        } else {
            EXPECT_EQ(result.error, "Expected Vector3D for argument 1");
        }
    }
}

TEST_F(NativeCall, NarrowIntegersTakeTheLowBits) {
    CArgumentArray arguments;
    // 0x1FF is 511. The uint8 check keeps the low byte, 0xFF (255).
    arguments.AddNumber(int32_t(0x1FF));
    auto result = CallStatic("test", "check", arguments, const_cast<char*>("uint8"));
    ASSERT_TRUE(result.ok);
    int32_t value;
    result.value->ToNumber(value);
    EXPECT_EQ(value, 0xFF);
}

TEST_F(NativeCall, ClassCheckWithAllowNull) {
    // Both nil and undefined count as null for allowNull. They come back as ARGUMENT_NIL either
    // way.
    for (auto type : {ARGUMENT_NIL, ARGUMENT_UNDEFINED}) {
        CArgumentArray arguments;
        arguments.AddAndOwn(CArgument::Create(type));
        auto result = CallStatic("test", "check", arguments, const_cast<char*>("Counter or null"));
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value->GetType(), ARGUMENT_NIL);
        // The same argument fails once null is not allowed.
        result = CallStatic("test", "check", arguments, const_cast<char*>("Counter"));
        EXPECT_EQ(result.error, "Expected Counter for argument 1");
    }
}

TEST_F(NativeCall, MethodsAndPropertiesCheckThis) {
    auto counter = MakeCounter(7);
    auto plain = Own<CBaseObject>(new CBaseObject());
    plain->SetReflectedClass(m_pPlain);
    const ReflectedFunction& get = *m_pCounter->GetFunction("get");
    CArgumentArray none;
    auto result = Call(get, none, counter);
    ASSERT_TRUE(result.ok);
    int32_t value;
    result.value->ToNumber(value);
    EXPECT_EQ(value, 7);

    // Both failures come from GetThis inside GetValue: first a Plain object, then no object at
    // all.
    EXPECT_EQ(Call(get, none, plain).error, "Counter expected for 'this'");
    EXPECT_EQ(Call(get, none, nullptr).error, "'this' is null");

    const ReflectedProperty& property = *m_pCounter->GetProperty("value");
    CArgumentArray newValue;
    newValue.AddNumber(11);
    // The setter gets its own state, with the counter as this and 11 as argument 0.
    CNativeState setter(&m_Scripting, nullptr, &newValue, counter);
    EXPECT_TRUE(property.Set(setter));
    EXPECT_EQ(counter->m_Value, 11);
    EXPECT_FALSE(property.IsReadOnly());
}

TEST_F(NativeCall, ThisThatDiedReadsAsNull) {
    // The state gets the counter as this, and then the only reference is released. GetThisObject
    // must then give null, not a dead object, so the state does not keep this alive.
    auto* pCounter = new CCounter(m_pCounter, 1);
    CArgumentArray none;
    CNativeState state(&m_Scripting, nullptr, &none, pCounter);
    pCounter->Release();
    EXPECT_EQ(state.GetThisObject(), nullptr);
}

TEST_F(NativeCall, AFunctionWithoutEntryCannotBeCalled) {
    ReflectedFunction empty;
    // A function with a name but no entry point fails when called, and its error names the
    // function.
    empty.m_Function = ScriptFunction("ghost", "", nullptr);
    CArgumentArray none;
    auto result = Call(empty, none);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Cannot call ghost");
}

TEST_F(NativeCall, NativeKeepsItsErrorAcrossACallbackIntoScript) {
    FailingScriptFunction callback;
    CArgumentArray arguments;
    arguments.AddFunction(&callback);
    auto result = CallStatic("test", "failThenCallBack", arguments);
    EXPECT_EQ(callback.m_Calls, 1);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "outer failure");

    // Unlike FailingScriptFunction::Call, which replaces the last error, Invoke is expected to
    // give back the caller's "kept" after the call fails.
    SetError("kept");
    EXPECT_FALSE(callback.Invoke(&arguments, nullptr));
    EXPECT_STREQ(GetLastError(), "kept") << "Invoke keeps the caller's error";
}

TEST_F(NativeCall, StreamsGoInAndOutAsStreamObjects) {
    auto* pStream = new CUnlimitedStream();
    CArgumentArray none;
    CNativeState state(&m_Scripting, nullptr, &none);
    // ReturnStream wraps the stream in an object of the Stream class registered in SetUp. The
    // local reference is then dropped, and the stream must stay reachable through the returned
    // value.
    state.ReturnStream(pStream);
    pStream->Release();
    CArgument* pValue = state.GetReturnValue();
    ASSERT_TRUE(pValue->IsObject());
    EXPECT_EQ(pValue->ToStream(), pStream);
    EXPECT_EQ(pValue->ToObject()->GetReflectedClass(), m_pStreamClass);

    CArgumentArray arguments;
    arguments.Add(pValue);
    EXPECT_TRUE(CallStatic("test", "check", arguments, const_cast<char*>("Stream")).ok);
    // A closed stream no longer passes CheckStream. The error is "Stream closed", not a wrong-kind
    // message.
    static_cast<CScriptStream*>(pValue->ToObject())->Close();
    auto result = CallStatic("test", "check", arguments, const_cast<char*>("Stream"));
    EXPECT_EQ(result.error, "Stream closed");
}

TEST_F(NativeCall, ReflectionClone) {
    auto counter = MakeCounter(3);
    auto plain = Own<CBaseObject>(new CBaseObject());
    plain->SetReflectedClass(m_pPlain);
    auto classless = Own<CBaseObject>(new CBaseObject());

    CArgumentArray arguments;
    arguments.AddObject(counter);
    // The clone hook must make a new object. The pointer test and the value test below check both
    // sides.
    auto result = CallStatic("reflection", "clone", arguments);
    ASSERT_TRUE(result.ok) << result.error;
    auto* pCopy = static_cast<CCounter*>(result.value->ToObject());
    EXPECT_NE(pCopy, counter.Get());
    EXPECT_EQ(pCopy->m_Value, 3);

    const std::pair<CBaseObject*, const char*> failures[] = {
        {plain, "Class is not cloneable"}, {classless, "Class not part of reflection"}, {nullptr, "Expected Object for argument 1"}};
    for (const auto& [pObject, message] : failures) {
        CArgumentArray one;
        one.AddObject(pObject);
        EXPECT_EQ(CallStatic("reflection", "clone", one).error, message);
    }
    // A hook that succeeds but returns nothing is caught by reflection.clone, not passed on as an
    // empty result.
    m_pCounter->RegisterClone([](CNativeState*, int32_t, void*) { return true; });
    EXPECT_EQ(CallStatic("reflection", "clone", arguments).error, "Clone didn't return anything");
}

TEST_F(NativeCall, ReflectionMove) {
    auto target = MakeCounter(0), source = MakeCounter(9);
    auto plain = Own<CBaseObject>(new CBaseObject());
    plain->SetReflectedClass(m_pPlain);
    CArgumentArray arguments;
    arguments.AddObject(target);
    arguments.AddObject(source);
    // The first argument is the target and the second the source, which gives 9 to the target and
    // 0 to the source.
    ASSERT_TRUE(CallStatic("reflection", "move", arguments).ok);
    EXPECT_EQ(target->m_Value, 9);
    EXPECT_EQ(source->m_Value, 0);

    CArgumentArray same, one, unmovable, wrongSource;
    same.AddObject(target);
    same.AddObject(target);
    one.AddObject(target);
    unmovable.AddObject(plain);
    unmovable.AddObject(target);
    wrongSource.AddObject(target);
    wrongSource.AddObject(plain);
    // Same object twice, a missing second argument, and a Plain target are each rejected with
    // their own message.
    EXPECT_EQ(CallStatic("reflection", "move", same).error, "Cannot move to same place");
    EXPECT_EQ(CallStatic("reflection", "move", one).error, "Expected Object for argument 2");
    EXPECT_EQ(CallStatic("reflection", "move", unmovable).error, "Class is not movable");
    // The source is checked inside MoveCounter, and its error passes to the caller unchanged.
    EXPECT_EQ(CallStatic("reflection", "move", wrongSource).error, "Expected Counter for argument 1")
        << "the hook's own error reaches the script";
}

TEST_F(NativeCall, ReflectionToString) {
    auto counter = MakeCounter(4);
    auto plain = Own<CBaseObject>(new CBaseObject());
    plain->SetReflectedClass(m_pPlain);
    CArgumentArray arguments, withPlain;
    arguments.AddObject(counter);
    withPlain.AddObject(plain);
    auto result = CallStatic("reflection", "tostring", arguments);
    ASSERT_TRUE(result.ok);
    EXPECT_STREQ(result.value->ToString(), "Counter 4");
    EXPECT_EQ(CallStatic("reflection", "tostring", withPlain).error, "Class doesn't implement ToString");
    // Each replaced hook tests one outcome: no return value at all, then a return that is not a
    // string.
    m_pCounter->RegisterToString([](CNativeState*, int32_t, void*) { return true; });
    EXPECT_EQ(CallStatic("reflection", "tostring", arguments).error, "ToString didn't return anything");
    // The comma operator returns the number and then reports success.
    m_pCounter->RegisterToString([](CNativeState* pState, int32_t, void*) { return pState->ReturnNumber(1), true; });
    EXPECT_EQ(CallStatic("reflection", "tostring", arguments).error, "ToString didn't return a string");
}

TEST_F(NativeCall, ReflectionFunctionObjects) {
    auto* pEcho = new EchoFunction();
    CArgumentArray arguments;
    arguments.AddFunction(pEcho);
    // The reference from new is dropped, so from here the argument array is what keeps the echo
    // function alive.
    pEcho->Release();
    // createFunction wraps the function in an object of the scripting's Function class.
    auto made = CallStatic("reflection", "createFunction", arguments);
    ASSERT_TRUE(made.ok);
    EXPECT_EQ(made.value->ToObject()->GetReflectedClass(), m_Scripting.GetFunctionClass());

    CArgumentArray call;
    // reflection.call takes the function object first and passes the rest to it. Echo returns its
    // first argument, "back".
    call.Add(made.value);
    call.AddString("back");
    auto result = CallStatic("reflection", "call", call);
    ASSERT_TRUE(result.ok);
    EXPECT_STREQ(result.value->ToString(), "back");

    auto counter = MakeCounter(1);
    CArgumentArray notFunction;
    notFunction.AddObject(counter);
    // A Counter is an object but not of the Function class, so the call is refused.
    EXPECT_EQ(CallStatic("reflection", "call", notFunction).error, "Expected Function for argument 1");
}

TEST_F(NativeCall, EngineConstruction) {
    // Construct runs the registered constructor with no arguments and returns one reference, which
    // Adopt takes over. That is why the count is 1.
    Strong<CBaseObject> made = Strong<CBaseObject>::Adopt(Reflection::Construct(&m_Scripting, m_pCounter));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_EQ(made->GetReflectedClass(), m_pCounter);

    EXPECT_EQ(Reflection::Construct(&m_Scripting, m_pPlain), nullptr);
    EXPECT_STREQ(GetLastError(), "Class is not constructable");
    // Each broken constructor replaces the one before on Plain and produces its own message: no
    // return, a non-object return, or a null object.
    const std::pair<NativeProc, const char*> constructors[] = {
        {[](CNativeState*, int32_t, void*) { return true; }, "Constructor didn't return anything"},
        {[](CNativeState* s, int32_t, void*) { return s->ReturnNumber(1), true; }, "Constructor didn't return object"},
        {[](CNativeState* s, int32_t, void*) { return s->ReturnAndOwn(new CArgumentObject(nullptr)), true; },
         "Constructor returned null"},
    };
    for (const auto& [proc, message] : constructors) {
        m_pPlain->RegisterConstructor("", proc);
        EXPECT_EQ(Reflection::Construct(&m_Scripting, m_pPlain), nullptr);
        EXPECT_STREQ(GetLastError(), message);
    }
}

TEST_F(NativeCall, ToArgumentUnwrapsVectorObjects) {
    ReflectedClass* pVec3 = m_Scripting.GetGlobal()->NewClass("Vec3");
    auto* pVector = new CObjectValue<CVector3D>(CVector3D(1, 2, 3));
    pVector->SetReflectedClass(pVec3);
    // A CObjectValue<CVector3D> comes out as a Vector3D value, not an object. The counter below
    // still comes out as its own object.
    auto value = Own(Reflection::ToArgument(pVector, &m_Scripting));
    pVector->Release();
    ASSERT_TRUE(value->IsVector3D());
    auto counter = MakeCounter(1);
    EXPECT_EQ(Own(Reflection::ToArgument(counter, &m_Scripting))->ToObject(), counter.Get());
}

TEST_F(NativeCall, LanguageTable) {
    // This fake VM counts how often each call runs. ok sets what DefineClasses reports.
    struct FakeVM : CScriptingVM {
        bool ok = true;
        int defined = 0, collected = 0;
        bool DefineClasses() override { return ++defined, ok; }
        void CollectGarbage() override { ++collected; }
        CScriptEnvironment* CreateEnvironment(const char*) override { return nullptr; }
    } lua, js;
    m_Scripting.AddVM("Lua", &lua);
    m_Scripting.AddVM("SpiderMonkey", &js);
    EXPECT_EQ(m_Scripting.GetVM("Lua"), &lua);
    // VM names are matched exactly, so "lua" finds nothing.
    EXPECT_EQ(m_Scripting.GetVM("lua"), nullptr);
    lua.ok = false;
    // DefineAllClasses stops at Lua's failure before reaching the second VM. This relies on Lua
    // having been added first.
    EXPECT_FALSE(m_Scripting.DefineAllClasses());
    EXPECT_EQ(js.defined, 0) << "stops at the first failure";
    m_Scripting.CollectGarbage();
    // Garbage collection reaches each VM whatever DefineAllClasses did: one each, so 2.
    EXPECT_EQ(lua.collected + js.collected, 2);
}

TEST_F(NativeCall, DefinesKeepOrderAndSignedness) {
    CDefineHandlers* pDefines = m_Scripting.GetDefineHandlers();
    // Defines keep the order of the calls and are not merged. KEY_A twice gives three entries.
    pDefines->Define("KEY_A", int32_t(-4));
    pDefines->Define("COLOUR_WHITE", uint32_t(0xFFFFFFFF));
    pDefines->Define("KEY_A", int32_t(1));
    const auto& defines = pDefines->GetDefines();
    ASSERT_EQ(defines.size(), 3u);
    EXPECT_EQ(defines[0].GetSigned(), -4);
    // The flag separates an unsigned 0xFFFFFFFF from a signed value with the same bits.
    EXPECT_FALSE(defines[0].isUnsigned);
    EXPECT_EQ(defines[1].value, 0xFFFFFFFFu);
    EXPECT_TRUE(defines[1].isUnsigned);
    EXPECT_EQ(defines[2].name, "KEY_A") << "duplicates are kept";
}
