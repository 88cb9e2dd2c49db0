// The published script API seen from Lua: conversions, classes, namespaces, objects across collections.
#include "LuaApiFixture.h"
#include "LuaScripting/LuaObjects.h"

using namespace LuaApi;

// conversions.lua does its own asserts; on failure the whole log is printed.
TEST_F(LuaApiTest, ConvertsValuesBothWays) {
    EXPECT_TRUE(RunLuaFile(Environment("conversions"), "conversions.lua")) << m_Log.All();
}

// Each Environment has its own globals: `shared`, set by classes.lua in a, is nil in b, while the
// class table Animal is visible in both.
TEST_F(LuaApiTest, ClassTablesWithInheritance) {
    CLuaScriptEnvironment* a = Environment("a");
    EXPECT_TRUE(RunLuaFile(a, "classes.lua")) << m_Log.All();
    CLuaScriptEnvironment* b = Environment("b");
    EXPECT_TRUE(RunLuaText(b, "assert(shared == nil and Animal ~= nil)")) << m_Log.All();
    EXPECT_TRUE(RunLuaText(a, "assert(shared == Animal)")) << m_Log.All();
}

// namespaces.lua must leave the native counter at exactly 3 through the published property.
TEST_F(LuaApiTest, NamespaceTablesAndProperties) {
    EXPECT_TRUE(RunLuaFile(Environment("ns"), "namespaces.lua")) << m_Log.All();
    EXPECT_EQ(m_Api.m_Counter, 3);
}

// liveBefore is taken first, so animals made elsewhere in the fixture don't affect the final
// comparison.
TEST_F(LuaApiTest, ObjectsAcrossCollections) {
    CLuaScriptEnvironment* env = Environment("gc");
    int liveBefore = CAnimal::s_Live;
    EXPECT_TRUE(RunLuaFile(env, "collection.lua")) << m_Log.All();
    EXPECT_TRUE(RunLuaText(env, "rescued = nil")) << m_Log.All();
    m_Lua.CollectGarbage();
    // A Lua finalizer runs in one cycle and its object is freed in a later one, hence two
    // collections.
    m_Lua.CollectGarbage();
    // A count of 1 means only the fixture's own reference remains.
    EXPECT_EQ(m_Api.m_pHeld->GetRefCount(), 1);  // every userdata gave its reference back
    EXPECT_EQ(CAnimal::s_Live, liveBefore);
}

TEST_F(LuaApiTest, ObjectDestroyedByTheEngineIsNeverReached) {
    CLuaScriptEnvironment* env = Environment("victim");
    CAnimal* victim = CTestApi::NewAnimalObject("victim", m_Api.m_pAnimal);
    lua_State* L = m_Lua.GetState();
    // Pushes the environment table, pushes the wrapped object, stores it as `victim` and pops the
    // table, leaving the stack as it was.
    env->PushTable(L);
    m_Lua.PushObject(L, victim);
    lua_setfield(L, -2, "victim");
    lua_pop(L, 1);
    size_t records = CLuaReferenceable::GetLiveCount();
    // The script still holds the userdata, yet exactly one live record disappears.
    victim->Obliterate();  // strong holders (the userdata) notwithstanding
    EXPECT_EQ(CLuaReferenceable::GetLiveCount(), records - 1);
    // Touching a field of the destroyed object raises a catchable error instead of reaching freed
    // memory, and describe sees it as nil.
    EXPECT_TRUE(RunLuaText(env, R"(
        local ok, err = pcall(function() return victim.name end)
        assert(not ok and err:find("'this' is null", 1, true), err)
        assert(describe(victim) == "nil")
        victim = nil
        collectgarbage()
    )")) << m_Log.All();
}

// The stored closure and its upvalue must outlive the collected coroutine that created it, and
// calling it from the engine must give "got it".
TEST_F(LuaApiTest, FunctionsMadeInCoroutinesAreCalledOnTheMainState) {
    CLuaScriptEnvironment* env = Environment("co");
    ASSERT_TRUE(RunLuaText(env, R"(
        local co = coroutine.create(function()
            local prefix = "got "
            store(function(x) return prefix .. x end)
            coroutine.yield()
        end)
        coroutine.resume(co)
        co = nil
        collectgarbage()
        collectgarbage()
    )")) << m_Log.All();
    ASSERT_TRUE(m_Api.m_pStored);
    Strong<CArgumentArray> args = Strong<CArgumentArray>::Adopt(new CArgumentArray());
    args->AddString("it");
    CReturnValue result;
    ASSERT_TRUE(m_Api.m_pStored->Call(args, &result)) << m_Log.All();
    EXPECT_EQ(Describe(result.GetReturnArgument()), "string:got it");
    // Releasing the stored function here means it is not held past the test.
    m_Api.m_pStored.Reset();
}

TEST_F(LuaApiTest, CallsRunInTheirResource) {
    CLuaScriptEnvironment* env = Environment("owner");
    // The test never dereferences this pointer; it only checks that the same value comes back.
    // 0x1230 is 4656 in decimal, as the integer result shows.
    auto* resource = reinterpret_cast<CResource*>(uintptr_t(0x1230));
    env->SetResource(resource);
    ASSERT_TRUE(RunLuaText(env, "assert(resourceOf() == 0x1230); store(function() return resourceOf() end)"))
        << m_Log.All();
    CReturnValue result;
    ASSERT_TRUE(m_Api.m_pStored->Call(nullptr, &result)) << m_Log.All();
    EXPECT_EQ(Describe(result.GetReturnArgument()), "integer:4656");
    m_Api.m_pStored.Reset();
}

TEST_F(LuaApiTest, ErrorsInCallsFromTheEngineAreReportedWithFileAndLine) {
    CLuaScriptEnvironment* env = Environment("handler");
    ASSERT_TRUE(RunLuaText(env, "store(function()\n  error('in handler')\nend)", "handler.lua"));
    // Passing null for both the arguments and the result is accepted; the Lua error turns into a
    // false return.
    EXPECT_FALSE(m_Api.m_pStored->Call(nullptr, nullptr));
    EXPECT_TRUE(m_Log.Contains("SCRIPT ERROR: handler.lua:2: in handler")) << m_Log.All();
    m_Log.Clear();
    // callBack calls the given function. Its error is logged with outer.lua:2, while the script's
    // pcall sees "callback failed".
    EXPECT_TRUE(RunLuaText(env, R"(
        local ok, err = pcall(callBack, function() error("inner") end)
        assert(not ok and err:find("callback failed", 1, true), err)
    )", "outer.lua")) << m_Log.All();
    EXPECT_TRUE(m_Log.Contains("SCRIPT ERROR: outer.lua:2: inner")) << m_Log.All();
    m_Api.m_pStored.Reset();
}

// The failure deep down is reported once, not again by every level it passes on its way out;
// an error a script makes of it is its own.
TEST_F(LuaApiTest, RecursionThroughNativesEndsInOneReport) {
    // rfind with position 0 tests for the prefix, so only lines that start with "SCRIPT ERROR: "
    // are counted.
    auto reports = [this] {
        size_t count = 0;
        for (const auto& line : m_Log.m_Lines)
            count += line.second.rfind("SCRIPT ERROR: ", 0) == 0;
        return count;
    };
    CLuaScriptEnvironment* env = Environment("recursion");
    // The failure from the deepest call is caught by the script's pcall, but it must still be
    // logged once, not once per level.
    EXPECT_TRUE(RunLuaText(env, R"(
        local depth = 0
        local function dive() depth = depth + 1; return callBack(dive) end
        local ok, err = pcall(dive)
        assert(not ok and depth > 10, tostring(err))
    )")) << m_Log.All();
    EXPECT_EQ(reports(), 1u) << m_Log.All();

    // Uncaught, the whole run fails but adds only one report.
    EXPECT_FALSE(RunLuaText(env, R"(
        local function dive() return callBack(dive) end
        dive()
    )"));
    EXPECT_EQ(reports(), 2u) << m_Log.All();
    // Here the script raises a new error from the caught one, so two reports are added: the deep
    // failure and the script's own.
    EXPECT_FALSE(RunLuaText(env, R"(
        local function dive() return callBack(dive) end
        local ok, err = pcall(dive)
        error("outer " .. err)
    )"));
    EXPECT_EQ(reports(), 4u) << m_Log.All();
    // The default chunk name is test.lua, and the inner location is kept inside the script's
    // message.
    EXPECT_TRUE(m_Log.Contains("test.lua:4: outer test.lua:2: callback failed")) << m_Log.All();
}
