// The published script API seen from Squirrel: conversions, classes, namespaces, objects and collections.
#include "SqTestFixture.h"
#include "Engine/LastError.h"

using namespace SqApi;

namespace {

// A Squirrel expression and the text Describe gives for the engine value it converts to.
struct tConversionCase {
    const char* expression;
    const char* expected;  // Describe() of the engine value
};

TEST_F(SqApiTest, SquirrelValuesBecomeEngineValues) {
    // Integers become 32-bit integers from -2147483648 to 2147483647 and longs beyond; tables,
    // classes and script instances are not converted but passed on as tagged references, as are
    // blobs.
    const tConversionCase cases[] = {
        {"null", "nil"},
        {"true", "boolean:true"},
        {"2147483647", "integer:2147483647"},  // the largest 32-bit value is still an integer
        {"2147483648", "long:2147483648"},
        {"-2147483648", "integer:-2147483648"},
        {"-2147483649", "long:-2147483649"},
        {"1.5", "float:1.5"},
        {"\"h\\xc3\\xa9\"", "string:h\xc3\xa9"},
        {"\"h\xc3\xa9\"", "string:h\xc3\xa9"},  // UTF-8 in the source keeps its bytes
        {"[1, \"two\", [false]]", "array[integer:1,string:two,array[boolean:false]]"},
        {"function() {}", "function"},
        {"Vec3()", "vector3:0,0,0"},
        {"held()", "object:Animal"},
        {"Dog(\"rex\")", "object:Dog"},
        {"blob(2)", "tag:21"},
        {"{a = 1}", "tag:20"},  // tables stay references
        {"Animal", "tag:20"},
        {"(class {})()", "tag:20"},  // script instances too: the wire refuses them
    };
    CSqScriptEnvironment* env = Environment("conversions");
    for (const tConversionCase& c : cases) {
        // Cleared so the last log line belongs to this case.
        m_Log.Clear();
        // The expression goes through describe and print, and the text is read back from the log's
        // last line.
        std::string script = std::string("print(describe(") + c.expression + "))";
        ASSERT_TRUE(RunSq(env, script)) << c.expression << "\n" << m_Log.All();
        EXPECT_EQ(m_Log.m_Lines.back().second, c.expected) << c.expression;
    }
}

TEST_F(SqApiTest, EngineValuesBecomeSquirrelValues) {
    // The string and bytes samples keep their zero byte, bytes become a blob, nil and undefined
    // both become null, and the object sample is the same instance held() returns.
    EXPECT_TRUE(RunSq(Environment("values"), R"SQ(
        assert(sample("bool") == true)
        local s = sample("string")
        assert(typeof s == "string" && s.len() == 3 && s[1] == 0)
        local b = sample("bytes")
        assert(b instanceof blob && b.len() == 3 && b[0] == 1 && b[2] == 0)
        assert(sample("int") == -7 && sample("long") == 1 << 40)
        assert(sample("float") == 1.5 && sample("double") == 0.25)
        local v = sample("vec3")
        assert(v instanceof Vec3 && v.x == 1)
        assert(sample("vec2") instanceof Vec2 && sample("matrix") instanceof Matrix4x4)
        assert(sample("nil") == null && sample("undefined") == null)
        assert(sample("object") == held())
        assert(sample("function")(1, 2.5) == 3.5)
        local a = sample("array")
        assert(a.len() == 3 && a[0] == 1 && a[1] == "two" && a[2][0] == false)
        local m = sample("map")
        assert(m.name == "x" && m.five == 5)
        local t = {}
        assert(echo(t) == t)  // a table handed to a native comes back as itself
        assert(describe(sample("string")) == "string:a\x00b")
    )SQ")) << m_Log.All();
}

TEST_F(SqApiTest, ClassesMethodsAndProperties) {
    // The checks cover a subclass reaching its base's methods, a readonly property, unknown
    // properties, calls with a wrong this, a class scripts may not extend, and one without a
    // constructor.
    EXPECT_TRUE(RunSq(Environment("classes"), R"SQ(
        local d = Dog("rex")
        assert(d.speak() == "woof" && d.fetch(5) == 5 && d.name == "rex" && d.legs == 4)
        d.name = "max"
        assert(d.name == "max" && d instanceof Animal && typeof d == "Dog" && typeof held() == "Animal")
        assert(Animal("a").speak() == "..." && Animal("a").tostring() == "Animal(a)")
        local function fails(f) { try { f(); } catch (e) { return e; } return null; }
        assert(fails(@() d.legs = 3) == "property 'legs' readonly")
        assert(fails(@() d.nothing) == "the index 'nothing' does not exist")
        assert(fails(@() d.nothing = 1) == "the index 'nothing' does not exist")
        assert(fails(@() Dog.speak.call({})) == "the object is not a class instance")
        assert(fails(@() Dog.fetch.call(Animal("a"), 1)) == "Dog expected for 'this'")
        assert(fails(@() Animal(1)) == "Expected string for argument 1")
        assert(fails(@() compilestring("class Mine extends Animal {}")()) == "this class cannot be inherited")
        assert(fails(@() reflection.Function()) == "this class has no constructor")
    )SQ")) << m_Log.All();
}

TEST_F(SqApiTest, CloningCopiesValuesButNotElements) {
    // Cloning a Vec3 gives a separate instance with the same values; held()'s class refuses
    // cloning.
    EXPECT_TRUE(RunSq(Environment("clone"), R"SQ(
        local v = sample("vec3")
        local c = clone v
        assert(c != v && c instanceof Vec3 && describe(c) == "vector3:1,2,3")
        local e = null
        try { clone held() } catch (err) { e = err }
        assert(e == "instances of this class cannot be cloned", e)
    )SQ")) << m_Log.All();
}

TEST_F(SqApiTest, NativeConstructorsMustMakeAFreshObject) {
    // Broken's constructor makes no object; Twin fails because held's object already has an
    // instance, which stays intact; a bound Vec3 refuses a second constructor call.
    EXPECT_TRUE(RunSq(Environment("constructors"), R"SQ(
        local function fails(f) { try { f(); } catch (e) { return e; } return null; }
        assert(fails(Broken) == "the constructor returned no object")
        local h = held()
        assert(fails(Twin) == "the object already has an instance")
        assert(held() == h && h.name == "held")
        local v = Vec3()
        assert(fails(@() v.constructor()) == "the instance is bound to an object already")
    )SQ")) << m_Log.All();
}

TEST_F(SqApiTest, NamespacesPropertiesAndDefines) {
    // tools and t are one namespace; 3 assigned to tools.level makes counter read 3, and the same
    // value reaches m_Counter; = cannot create globals, but <- can, and a function stored in the
    // namespace still finds mine and twice.
    EXPECT_TRUE(RunSq(Environment("ns"), R"SQ(
        local function fails(f) { try { f(); } catch (e) { return e; } return null; }
        assert(tools.twice(4) == 8 && t.twice(5) == 10 && t == tools)
        counter = 2
        tools.level = counter + 1
        assert(counter == 3 && version == "1.0")
        assert(fails(@() tools.fixed = 1) == "property 'fixed' readonly")
        assert(fails(@() version = "2") == "property 'version' readonly")
        assert(fails(@() nothing) == "the index 'nothing' does not exist")
        assert(fails(function() { undeclared = 1 }) == "the index 'undeclared' does not exist")
        mine <- 7
        tools.extra <- function() { return mine + twice(1) }
        assert(mine == 7 && tools.extra() == 9)  // a namespace as "this" still reaches the globals
        assert(NEG_ONE == -1 && ALL_BITS == 4294967295)
    )SQ")) << m_Log.All();
    // The assignments reached the engine's counter.
    EXPECT_EQ(m_Api.m_Counter, 3);
}

TEST_F(SqApiTest, GlobalsAndConstantsStayInTheirResource) {
    // Each environment has its own root and constant tables.
    CSqScriptEnvironment* a = Environment("a");
    CSqScriptEnvironment* b = Environment("b");
    ASSERT_TRUE(RunSq(a, "const LIMIT = 5; enum Colour { red, green }; shared <- 1; assert(LIMIT == 5)")) << m_Log.All();
    EXPECT_TRUE(RunSq(a, "assert(LIMIT == 5 && Colour.green == 1 && shared == 1)")) << m_Log.All();
    EXPECT_FALSE(RunSq(b, "print(LIMIT)"));
    // The runtime error reaches the log with the "sqvm:" prefix.
    EXPECT_TRUE(m_Log.Contains("sqvm: the index 'LIMIT' does not exist.")) << m_Log.All();
    EXPECT_TRUE(RunSq(b, "assert(!getroottable().rawin(\"shared\") && !getconsttable().rawin(\"Colour\"))"))
        << m_Log.All();
}

TEST_F(SqApiTest, ObjectsKeepOneInstanceAndAreReleasedByCollections) {
    CSqScriptEnvironment* env = Environment("gc");
    // CAnimal::s_Live counts live animal objects; it must come back to this value once the
    // script's Dogs are released.
    int liveBefore = CAnimal::s_Live;
    // The ring cycle is freed by the script's own collection, the cycle array is left for the host
    // collection below, and kept holds references until the next run.
    ASSERT_TRUE(RunSq(env, R"SQ(
        local h = held()
        assert(h == held() && h == sample("object"))
        local ring = {dog = Dog("cyclic"), owner = h}
        ring.self <- ring
        ring = null
        collectgarbage()
        kept <- [held(), Dog("kept")]
        local cycle = [held()]
        cycle.append(cycle)
    )SQ")) << m_Log.All();
    m_Squirrel.CollectGarbage();
    // While kept refers to the script's instance, that instance holds a reference to the held
    // object.
    EXPECT_GT(m_Api.m_pHeld->GetRefCount(), 1);  // the script's instance while it is referenced
    ASSERT_TRUE(RunSq(env, "kept = null; collectgarbage()")) << m_Log.All();
    m_Squirrel.CollectGarbage();
    EXPECT_EQ(m_Api.m_pHeld->GetRefCount(), 1);  // every instance gave its reference back
    EXPECT_EQ(CAnimal::s_Live, liveBefore);
    // held() still works after the old instance was released, giving a new one.
    EXPECT_TRUE(RunSq(env, "assert(held().name == \"held\")")) << m_Log.All();  // a fresh instance
}

TEST_F(SqApiTest, ObjectDestroyedByTheEngineIsNeverReached) {
    CSqScriptEnvironment* env = Environment("victim");
    // The engine destroys the object after the script got a reference to it.
    CAnimal* victim = CTestApi::NewAnimalObject("victim", m_Api.m_pAnimal);
    sq::VM& vm = m_Squirrel.GetVM();
    ASSERT_TRUE(vm.NewSlot(env->GetRoot(), vm.MakeString("victim"), m_Squirrel.ObjectValue(victim)));
    victim->Obliterate();  // the instance's reference notwithstanding
    // The stale instance acts as a null this and describes as nil.
    EXPECT_TRUE(RunSq(env, R"SQ(
        local e = null
        try { victim.name } catch (err) { e = err }
        assert(e == "'this' is null", e)
        assert(describe(victim) == "nil")
        victim = null
        collectgarbage()
    )SQ")) << m_Log.All();
}

TEST_F(SqApiTest, EngineCallsGetResultsAndRunInTheirResource) {
    CSqScriptEnvironment* env = Environment("owner");
    // 0x1230 is 4656 in decimal, the second number in the result below, showing the stored
    // function ran in this resource.
    env->SetResource(reinterpret_cast<CResource*>(uintptr_t(0x1230)));
    ASSERT_TRUE(RunSq(env, "assert(resourceOf() == 0x1230); store(function(x) { return [x * 2, resourceOf()] })"))
        << m_Log.All();
    // Adopt takes over the reference new gave, so args owns the array.
    Strong<CArgumentArray> args = Strong<CArgumentArray>::Adopt(new CArgumentArray());
    args->AddNumber(int32_t(21));
    CReturnValue result;
    ASSERT_TRUE(m_Api.m_pStored->Call(args, &result)) << m_Log.All();
    // 21 * 2 = 42, then 4656 from resourceOf.
    EXPECT_EQ(Describe(result.GetReturnArgument()), "array[integer:42,integer:4656]");
    // callBack calls a script function from the engine with two arguments: 2 + 3 = 5.
    EXPECT_TRUE(RunSq(env, "assert(callBack(@(a, b) a + b, 2, 3) == 5)")) << m_Log.All();
}

TEST_F(SqApiTest, FunctionKeptAfterItsResourceStoppedFailsCleanly) {
    // Made directly, not through Environment(), so the test can destroy it below.
    auto* env = static_cast<CSqScriptEnvironment*>(m_Squirrel.CreateEnvironment("stopping"));
    ASSERT_TRUE(RunSq(env, "local captured = held(); store(function() { return captured.name })")) << m_Log.All();
    env->Destroy();  // the resource stops; the engine still holds the function
    m_Squirrel.CollectGarbage();
    CReturnValue result;
    // The call fails and leaves the message both in GetLastError and in the log.
    EXPECT_FALSE(m_Api.m_pStored->Call(nullptr, &result));
    EXPECT_STREQ(GetLastError(), "the resource has stopped");
    EXPECT_TRUE(m_Log.Contains("sqvm: the resource has stopped.")) << m_Log.All();
    m_Api.m_pStored.Reset();  // the last reference to the environment goes with it
}

TEST_F(SqApiTest, WireRefusesTablesAndScriptInstances) {
    CSqScriptEnvironment* env = Environment("wire");
    // The stored function returns an array holding a table and a script instance.
    ASSERT_TRUE(RunSq(env, "store(function() { return [{a = 1}, (class {})()] })")) << m_Log.All();
    CReturnValue result;
    ASSERT_TRUE(m_Api.m_pStored->Call(nullptr, &result)) << m_Log.All();
    const CArgument* value = result.GetReturnArgument();
    ASSERT_TRUE(value && value->IsArray());
    CUnlimitedStream stream;
    for (size_t i = 0; i < 2; ++i)
        EXPECT_FALSE(static_cast<const CArgumentArray*>(value)->GetAt(i)->Write(&stream)) << i;
    EXPECT_EQ(stream.GetLength(), 0u);
}

}  // namespace
