// Events with Lua handlers: dispatch order, failing handlers, engine-raised events with converted arguments.
#include "LuaApiFixture.h"
#include "Support/ScriptEventFixture.h"

using namespace LuaApi;

namespace {

using LuaEventTest = CScriptEventFixture<CLuaScripting, CLuaScriptEnvironment>;

TEST_F(LuaEventTest, HandlersRunInOrderAndAFailingOneStopsOnlyItself) {
    ASSERT_TRUE(RunLuaFile(m_pEnvironment, "events.lua")) << m_Log.All();
    EXPECT_TRUE(m_Log.Contains("SCRIPT ERROR: events.lua:10: handler failure")) << m_Log.All();
}

// The engine's event carries an object, a vector and a map holding a string and a two-element
// list.
TEST_F(LuaEventTest, EngineEventsReachLuaWithConvertedArguments) {
    ASSERT_TRUE(RunLuaFile(m_pEnvironment, "events.lua")) << m_Log.All();
    m_Log.Clear();
    Strong<CArgumentArray> args = Strong<CArgumentArray>::Adopt(new CArgumentArray());
    args->AddObject(m_Api.m_pHeld);
    args->AddVector3D(CVector3D(7, 8, 9));
    auto* data = new CArgumentMap();
    data->Set("name", new CArgumentString("payload"));
    auto* list = new CArgumentArray();
    list->AddNumber(int32_t(1));
    list->AddNumber(int32_t(2));
    data->Set("list", list);
    // AddAndOwn hands the map, and the list inside it, to args.
    args->AddAndOwn(data);
    EXPECT_TRUE(m_pEngineEvent->Trigger(args));
    // Another handler recorded the converted values in `received`; count 2 is the length of the
    // list.
    EXPECT_TRUE(m_Log.Contains("SCRIPT ERROR: events.lua:30: attempt to index a nil value")) << m_Log.All();
    EXPECT_TRUE(RunLuaText(m_pEnvironment, R"(
        assert(received.element == held())
        assert(received.x == 7 and received.name == "payload" and received.count == 2)
    )")) << m_Log.All();
}
}  // namespace
