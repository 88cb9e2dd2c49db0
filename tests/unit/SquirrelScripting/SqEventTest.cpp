// Events and timers-like engine calls with Squirrel handlers: order, failures, results and converted arguments.
#include "SqTestFixture.h"
#include "Support/ScriptEventFixture.h"

using namespace SqApi;

namespace {

using SqEventTest = LuaApi::CScriptEventFixture<CSqScripting, CSqScriptEnvironment>;

// Event names match without regard to case, since "ONTEST" adds to the same event. Handlers run in
// the order they were added. The throwing second handler is logged, but the third still runs.
// Removing by name alone leaves the event with no handlers. An unknown event name throws the
// quoted message.
TEST_F(SqEventTest, HandlersRunInOrderAndAFailingOneStopsOnlyItself) {
    ASSERT_TRUE(RunSq(m_pEnvironment, R"SQ(
        local log = []
        assert(addEvent("OnTest", 2))
        assert(addEventHandler("OnTest", function(event, a, b) {
            assert(event instanceof CancellableEvent && event instanceof Event)
            log.append("first:" + a + "," + b)
        }))
        assert(addEventHandler("ONTEST", function(event, a, b) {
            throw "handler failure"
        }))
        assert(addEventHandler("OnTest", function(event, a, b) {
            log.append("third:" + event.isDefaultPrevented())
            event.preventDefault()
        }))
        assert(triggerEvent("OnTest", null, 1, "x") == true)
        assert(log.len() == 2 && log[0] == "first:1,x" && log[1] == "third:false", log.len())
        assert(removeEventHandler("OnTest"))
        assert(triggerEvent("OnTest", null, 1, 2) == false)
        local e = null
        try { triggerEvent("NoSuchEvent") } catch (err) { e = err }
        assert(e == "Event 'NoSuchEvent' doesn't exist", e)
    )SQ", "events.nut")) << m_Log.All();
    EXPECT_TRUE(m_Log.Contains("sqvm: handler failure.")) << m_Log.All();
    EXPECT_TRUE(m_Log.Contains("events.nut line [9]")) << m_Log.All();
}

// Script handlers receive engine arguments converted: the held object, a vector with field x, and
// a map with a string and a two-element list. A handler that fails inside the engine's dispatch is
// logged, while the other handler's result is still kept.
TEST_F(SqEventTest, EngineEventsReachSquirrelWithConvertedArguments) {
    ASSERT_TRUE(RunSq(m_pEnvironment, R"SQ(
        received <- null
        addEventHandler("OnEngine", function(event, element, position, data) {
            received = {element = element, x = position.x, name = data.name, count = data.list.len()}
        })
        addEventHandler("OnEngine", function(event, ...) {
            local t = null
            return t.field  // fails inside the engine's dispatch
        })
    )SQ", "events.nut")) << m_Log.All();
    // The arguments are an object, the vector (7, 8, 9), and a map with "name" set to "payload"
    // and "list" holding 1 and 2.
    Strong<CArgumentArray> args = Strong<CArgumentArray>::Adopt(new CArgumentArray());
    args->AddObject(m_Api.m_pHeld);
    args->AddVector3D(CVector3D(7, 8, 9));
    auto* data = new CArgumentMap();
    data->Set("name", new CArgumentString("payload"));
    auto* list = new CArgumentArray();
    list->AddNumber(int32_t(1));
    list->AddNumber(int32_t(2));
    data->Set("list", list);
    args->AddAndOwn(data);
    EXPECT_TRUE(m_pEngineEvent->Trigger(args));
    EXPECT_TRUE(m_Log.Contains("sqvm: the index 'field' does not exist.")) << m_Log.All();
    EXPECT_TRUE(m_Log.Contains("events.nut line [8]")) << m_Log.All();
    // received is a root slot created with <-, so a later run in the same environment can read it.
    EXPECT_TRUE(RunSq(m_pEnvironment, R"SQ(
        assert(received.element == held())
        assert(received.x == 7 && received.name == "payload" && received.count == 2)
    )SQ")) << m_Log.All();
}

}  // namespace
