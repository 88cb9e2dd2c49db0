// A Squirrel resource in the real server: commands, network events, an export a JavaScript resource calls,
// a refused wire value, stopping itself, and the kept export failing cleanly once it has stopped.
#include <gtest/gtest.h>
#include "PlayerSession.h"

using namespace KestroTest;

namespace {

// A Squirrel export, a command handler and three network handlers. sq.table sends a table, which
// the wire refuses, and the error is caught and printed. sqstop prints after calling stop, to show
// that the resource keeps running until its handler returns.
const char* const SQ_SCRIPT = R"(
exportFunction("double", function(x) { return x * 2 })
addCommandHandler("sqcmd", function(command, parameters, client) {
    print("sq command from " + client.name + ": " + parameters)
})
addNetworkHandler("sq.ping", function(client, value) {
    triggerNetworkEvent("sq.pong", client, value * 2)
})
addNetworkHandler("sq.table", function(client) {
    try { triggerNetworkEvent("sq.back", client, {a = 1}) } catch (e) { print("sq refused: " + e) }
})
addCommandHandler("sqstop", function(command, parameters, client) {
    thisResource.stop()
    print("sq still running until the handler returns: " + thisResource.name)
})
)";

// The export is fetched once at load and kept. jscall calls it again after sqres has stopped, and
// catches the error.
const char* const JS_SCRIPT = R"(
var doubled = findResourceByName("sqres").getExport("double");
console.log("js got " + doubled(21));
addCommandHandler("jscall", function (command, parameters, client) {
  var result;
  try { result = doubled(2); } catch (e) { result = "error " + e.message; }
  console.log("js after stop: " + result);
});
)";

}  // namespace

TEST(SquirrelResource, ServesCommandsNetworkEventsAndExportsThenStopsItself) {
    CGameServer game;
    CServerProcess& server = game.m_Process;
    WriteScriptResource(server, "resources/sqres", "squirrel", "main.nut", SQ_SCRIPT);
    server.WriteFile("resources/jscaller/meta.xml",
                     "<meta><dependency src='sqres'/><script src='main.js' type='server' language='javascript'/></meta>");
    server.WriteFile("resources/jscaller/main.js", JS_SCRIPT);
    // Only jscaller is listed. sqres has to come in through the dependency.
    ASSERT_TRUE(game.Start("<resources><resource src='jscaller'/></resources>", false)) << server.Output();
    EXPECT_TRUE(server.WaitForLine("js got 42")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("1/1 Resources loaded, 0 failed")) << server.Output();

    auto pPlayer = game.Player("Sam");
    pPlayer->SendCommand("sqcmd", "one two");
    EXPECT_TRUE(server.WaitForLine("sq command from Sam: one two")) << server.Output();
    // sq.ping with 21 should come back as one sq.pong carrying 42.
    pPlayer->SendNetworkEvent("sq.ping", {TestClient::tWireValue::Integer(21)});
    auto& events = pPlayer->Mirror().m_NetworkEvents;
    EXPECT_TRUE(pPlayer->WaitFor([&] { return !events.empty(); }, CLIENT_WAIT_MS)) << server.Output();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Name, "sq.pong");
    EXPECT_EQ(events[0].m_Arguments, "[42]");
    pPlayer->SendNetworkEvent("sq.table", {});
    // The table argument is refused when sent, and the script's catch prints the error text.
    EXPECT_TRUE(server.WaitForLine("sq refused: Network event sq.back could not be sent")) << server.Output();

    pPlayer->SendCommand("sqstop");
    EXPECT_TRUE(server.WaitForLine("sq still running until the handler returns: sqres")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("STOP: Resource sqres stopped.")) << server.Output();
    pPlayer->SendCommand("jscall");
    // The kept export now fails in the Squirrel machine, and the JavaScript handler still
    // finishes.
    EXPECT_TRUE(server.WaitForLine("sqvm: the resource has stopped.")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("js after stop:")) << server.Output();
    // A new player can still join after a resource stopped itself, so the server kept serving.
    auto pLater = game.Player("Later");  // still serving
    EXPECT_GE(pLater->GetIndex(), 0);
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    EXPECT_FALSE(server.HasLine("Assertion failed")) << server.Output();
}
