// The script API in JavaScript: conversions both ways, classes and inheritance, natives and their errors.
#include "JSTestApi.h"
#include "JSTestSupport.h"

using Ferrox3D::LOGTYPE_ERROR;

class JSReflectionTest : public JSBindingTest {
protected:
    // The test API is registered with the scripting, and the language is marked alive for the
    // test.
    void RegisterApi(Ferrox3D::CScripting& scripting) override {
        RegisterTestApi(scripting);
        g_TestApi.bLanguageAlive = true;
    }
    void TearDown() override {
        // The base teardown runs first, while the flag is still set. Then the flag is cleared and
        // the test API released.
        JSBindingTest::TearDown();
        g_TestApi.bLanguageAlive = false;
        ReleaseTestApi();
    }
    // Every expression must log "true".
    void ExpectAllTrue(std::initializer_list<const char*> expressions) {
        // Eval gives back the value's text, so each expression must produce exactly "true".
        for (const char* expression : expressions)
            EXPECT_EQ(Eval(expression), "true") << expression;
    }
};

TEST_F(JSReflectionTest, JavaScriptValuesReachNativesAsTheirKinds) {
    struct Case { const char* arguments; const char* kinds; };
    // Integers stay integers only within 32 bits, so 2 ** 31 becomes a number. A BigInt of 2n **
    // 40n stays an integer while 2n ** 80n becomes a number. A Symbol arrives as undefined, and
    // plain objects and Maps arrive as jsvalue.
    const Case cases[] = {
        {"undefined, null, true", "undefined:null:boolean"},
        {"1, -2147483648, 1.5, 2 ** 31", "integer:integer:number:number"},
        {"'text', Symbol('s')", "string:undefined"},
        {"2n ** 40n, 2n ** 80n", "integer:number"},
        {"[1, 'a', [null]]", "array[integer,string,array[null,],]"},
        {"{a: 1}, new Map()", "jsvalue:jsvalue"},
        {"new ArrayBuffer(4), function () {}, () => 1", "bytes:function:function"},
        {"new Thing(), new Vec3(), new Vec2(), new Matrix4x4()", "instance:Vector3D:Vector2D:Matrix4x4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("kindsOf(") + c.arguments + ")"), c.kinds) << c.arguments;
}

TEST_F(JSReflectionTest, SixtyFourBitIntegers) {
    // 2^53 + 1 = 9007199254740993 cannot be held by a double. Getting it back exactly shows that
    // the BigInt reaches the native as a 64-bit integer.
    EXPECT_EQ(Eval("longOf(2n ** 53n + 1n)"), "9007199254740993");
    EXPECT_EQ(Eval("longOf(-(2n ** 62n))"), "-4611686018427387904");
    EXPECT_EQ(Eval("longOf(-5)"), "-5");
    EXPECT_EQ(Eval("makeLong() === 2 ** 40"), "true");
}

TEST_F(JSReflectionTest, ValuesRoundTripThroughANative) {
    // Objects, functions and Things come back identical (===). ArrayBuffers and Vec3 come back as
    // equal copies (!==), and Vec3 keeps both index and name access.
    ExpectAllTrue({
        "echo(undefined) === undefined && echo(null) === null && echo(false) === false",
        "echo(7) === 7 && echo(-0.25) === -0.25 && echo(2 ** 40) === 2 ** 40",
        "echo('h\\u00e9llo \\u2713') === 'h\\u00e9llo \\u2713'",
        "echo('a\\0b').length === 3",
        "JSON.stringify(echo([1, [2, ['x', null]]])) === '[1,[2,[\"x\",null]]]'",
        "(() => { const o = {k: 1}; return echo(o) === o; })()",
        "(() => { const f = () => 1; return echo(f) === f; })()",
        "(() => { const t = new Thing(1); return echo(t) === t; })()",
        "(() => { const b = new Uint8Array([1, 0, 255]).buffer; const c = new Uint8Array(echo(b));"
        " return c.length === 3 && c[2] === 255 && echo(b) !== b; })()",
        "(() => { const v = new Vec3(); v.x = 1; v[2] = 3; const w = echo(v);"
        " return w !== v && w instanceof Vec3 && w[0] === 1 && w.z === 3; })()",
    });
}

TEST_F(JSReflectionTest, EngineValuesBecomeJavaScriptValues) {
    // makeValues fills one global that the checks below share.
    ASSERT_TRUE(Run("var values = makeValues();"));
    ExpectAllTrue({
        "JSON.stringify(values.list) === '[1,\"x\",null]' && values.flag === true",
        "values.vector instanceof Vec3 && values.vector[2] === 3 && values.vector.y === 2",
        "values.matrix instanceof Matrix4x4 && values.matrix.tx === 7",
        "values.bytes instanceof ArrayBuffer && new Uint8Array(values.bytes)[1] === 0",
        "'nothing' in values && values.nothing === undefined",
        "nullObject() === null",
        "(() => { const add = makeAdder(); return add(2, 3) === 5 && echo(add)(1, 1) === 2; })()",
    });
}

TEST_F(JSReflectionTest, CyclicValuesFailInsteadOfRecursingForever) {
    // A self-containing array must end in a catchable error instead of endless conversion.
    EXPECT_EQ(Eval("(() => { const a = []; a.push(a); try { echo(a); } catch (e) { return e.message; } })()"),
              "value nested too deeply");
}

TEST_F(JSReflectionTest, ClassesConstructorsAndInheritance) {
    ExpectAllTrue({
        "new Thing(5).getValue() === 5",
        "(() => { const t = new Thing(); t.value = 9; return t.getValue() === 9 && t.readOnly === 9; })()",
        "new Special(1) instanceof Thing && new Special(1) instanceof Special",
        "!(new Thing() instanceof Special)",
        "new Special(4).getValue() === 4 && new Special().specialOnly() === 'special'",
        "Thing.prototype.setValue.length === 1 && Thing.name === 'Thing'",
        "Object.getOwnPropertyDescriptor(Thing.prototype, 'value').get.name === 'get value'",
        "Object.getOwnPropertyDescriptor(Thing.prototype, 'value').set.name === 'set value'",
        "!Object.keys(Thing.prototype).length",
        "(() => { class Mine extends Thing { constructor() { super(3); this.extra = 1; } }"
        " const m = new Mine(); return m instanceof Mine && m instanceof Thing && m.getValue() === 3 && m.extra === 1; })()",
        "(() => { const t = new Thing(); t.added = 2; return t.added === 2; })()",
    });
}

TEST_F(JSReflectionTest, NativeErrorsAreCatchableWithFileAndLine) {
    struct Case { const char* expression; const char* message; };
    // Each native failure reaches the script as a caught exception with this exact message.
    const Case cases[] = {
        {"Thing(1)", "Constructor Thing requires 'new'"},
        {"new Abstract()", "Illegal constructor."},
        {"Thing.prototype.getValue.call({})", "'getValue' called on an object that does not implement interface Thing."},
        {"Special.prototype.specialOnly.call(new Thing())", "Special expected for 'this'"},
        {"new Thing('x')", "Expected integer for argument 1"},
        {"fail()", "custom failure 42"},
        {"(function () { 'use strict'; new Thing().readOnly = 1; })()", "setting getter-only property \"readOnly\""},
    };
    for (const Case& c : cases) {
        std::string script = std::string("try { ") + c.expression + " } catch (e) { console.log(e.message) }";
        m_Log.Clear();
        ASSERT_TRUE(Run(script)) << c.expression;
        EXPECT_EQ(m_Log.InfoTexts(), std::vector<std::string>{c.message}) << c.expression;
    }
    m_Log.Clear();
    EXPECT_FALSE(Run("var a = 1;\n\nfail();", "errors.js"));
    EXPECT_TRUE(m_Log.Has("Error: custom failure 42", LOGTYPE_ERROR));
    EXPECT_TRUE(m_Log.HasSubstring("File: errors.js Line: 3"));
}

TEST_F(JSReflectionTest, NamespacesAliasesAndProperties) {
    ExpectAllTrue({
        "util.twice(2) === 4 && u === util && u.twice.length === 1",
        "(counter = 5, counter === 5)",
        "typeof Referenceable === 'undefined' && typeof echo === 'function'",
    });
}

TEST_F(JSReflectionTest, CallbacksFromNatives) {
    // The native calls back with two values whose sum joins to "1two".
    EXPECT_EQ(Eval("callBack((a, b) => a + b)"), "1two");
    m_Log.Clear();
    // A throw inside the callback turns into "callback failed" at the native's call site, while
    // the callback's own error is still logged.
    EXPECT_EQ(Eval("(() => { try { callBack(() => { throw new Error('inner'); }); } catch (e) { return e.message; } })()"),
              "callback failed");
    EXPECT_TRUE(m_Log.Has("Error: inner", LOGTYPE_ERROR)) << "the handler's own error is reported";
}

// The failure deep down is reported once; the errors the natives raise on its way out are not
// reported again at every level, unless a script turns it into a new error.
TEST_F(JSReflectionTest, RecursionThroughNativesEndsInOneReport) {
    // This collects error lines but leaves out the "File:" location lines, so each failure counts
    // once.
    auto reports = [this] {
        std::vector<std::string> texts;
        for (const tLogLine& line : m_Log.m_Lines)
            if (line.level == LOGTYPE_ERROR && line.text.rfind("File:", 0) != 0)
                texts.push_back(line.text);
        return texts;
    };
    m_Log.Clear();
    // Unbounded recursion through natives must give a single report, and the runtime must stay
    // usable afterwards.
    EXPECT_FALSE(Run("function dive() { return callBack(dive); }\ndive();"));
    ASSERT_EQ(reports().size(), 1u) << reports().back();
    EXPECT_NE(reports()[0].find("too much recursion"), std::string::npos) << reports()[0];
    EXPECT_EQ(Eval("'alive'"), "alive");

    m_Log.Clear();
    // When the script catches and throws anew, a second report appears with the native's message
    // inside it.
    EXPECT_FALSE(Run("function dive() { return callBack(dive); }\n"
                     "try { dive(); } catch (e) { throw new Error('outer ' + e.message); }"));
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[1], "Error: outer callback failed");
}

TEST_F(JSReflectionTest, OneWrapperPerObject) {
    // Each call gives back the same wrapper. It refuses new properties, unlike a Thing made by
    // script.
    ExpectAllTrue({
        "getShared() === getShared()",
        "(() => { try { getShared().extra = 1; return false; } catch (e) {"
        " return e.message === \"can't define property \\\"extra\\\": Object is not extensible\"; } })()",
        "(() => { getShared().setValue(11); return getShared().value === 11; })()",
    });
}

TEST_F(JSReflectionTest, ConstructorReturningAWrappedObjectReusesItsWrapper) {
    // A constructor that returns an already wrapped object gives back that same wrapper.
    ExpectAllTrue({"new Singleton() === new Singleton()", "new Singleton() instanceof Thing"});
    m_pScripting->CollectGarbage();
    CTestThing* pSingleton = GetSingleton();
    ASSERT_NE(pSingleton, nullptr);
    EXPECT_EQ(pSingleton->GetRefCount(), 1) << "one native reference, no extra one from the constructor";
    // After release, the wrapper alone holds the singleton, so only a collection destroys it.
    ReleaseTestApi();  // the wrapper is still alive, so the object waits for the collector
    g_TestApi.bLanguageAlive = true;
    EXPECT_EQ(g_TestApi.thingsDestroyed, 0);
    m_pScripting->CollectGarbage();
    EXPECT_EQ(g_TestApi.thingsDestroyed, 1);
    EXPECT_EQ(m_pScripting->GetRecordCount(), 0u);
}

TEST_F(JSReflectionTest, ObjectsSurviveWhileReachableAndDieAfterCollection) {
    // Only the 500 unreachable Specials die in the first collection; keep survives.
    ASSERT_TRUE(Run("var keep = new Thing(7); for (let i = 0; i < 500; ++i) new Special(i);"));
    m_pScripting->CollectGarbage();
    EXPECT_EQ(g_TestApi.thingsDestroyed, 500);
    EXPECT_EQ(Eval("keep.getValue()"), "7");
    ASSERT_TRUE(Run("keep = null; collectGarbage();"));
    m_pScripting->Checkpoint();
    EXPECT_EQ(g_TestApi.thingsDestroyed, 501);
    // Of the 501 destructions, none may happen inside a collection itself.
    EXPECT_EQ(g_TestApi.destroyedDuringCollection, 0);
}
