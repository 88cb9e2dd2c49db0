// Resources in the real server: discovery, the configured start list, broken meta files, JavaScript, Lua and Squirrel scripts.
#include <gtest/gtest.h>
#include <cstdlib>
#include "PlayerSession.h"
#include "ServerProcess.h"

using namespace KestroTest;
using TestClient::Bytes;

namespace {

// OnResourceStart fires once for every resource that starts, so the handler compares against
// thisResource and logs only its own start; the test then finds one "js saw its start" line naming
// jsres.
const char* const JS_SCRIPT =
    "addEventHandler('OnResourceStart', function(event, resource) {\n"
    "  if (resource == thisResource) console.log('js saw its start: ' + resource.name);\n"
    "});\n";
// The Lua twin of the script above. It is written into three resources (luares, zlast and the
// archived one), and each copy prints only its own name.
const char* const LUA_SCRIPT =
    "addEventHandler('OnResourceStart', function(event, resource)\n"
    "  if resource == thisResource then print('lua saw its start: ' .. resource.name) end\n"
    "end)\n";

}  // namespace

TEST(ResourceStart, ConfiguredResourcesStartFromFoldersGroupsAndArchives) {
    CServerProcess server;
    WriteScriptResource(server, "resources/jsres", "javascript", "main.js", JS_SCRIPT);
    WriteScriptResource(server, "resources/[games]/luares", "lua", "main.lua", LUA_SCRIPT);
    WriteScriptResource(server, "resources/zlast", "lua", "main.lua", LUA_SCRIPT);
    // "packing" lies outside resources/. It only supplies the two files that the tar command
    // packs, so it adds nothing to the cache count.
    WriteScriptResource(server, "packing", "lua", "main.lua", LUA_SCRIPT);
    std::string tar = "tar -cf '" + server.PathOf("resources/packed.tar") + "' -C '" + server.PathOf("packing") +
                      "' meta.xml main.lua";
    ASSERT_EQ(system(tar.c_str()), 0);
    server.WriteFile("resources/broken/meta.xml", "<meta><script src='a.lua' type='server'/></meta>");
    server.WriteFile("resources/missingdep/meta.xml", "<meta><dependency src='nowhere'/></meta>");
    server.WriteConfig(ServerXml("<resources><resource src='JSRES'/><resource src='luares'/><resource src='zlast'/>"
                                 "<resource src='packed'/><resource src='broken'/></resources>"));
    ASSERT_TRUE(server.Start({"-port", std::to_string(PickFreePort()), "-noinput"}));
    // Four are cached: jsres, luares, zlast and packed. Neither broken nor missingdep counts.
    EXPECT_TRUE(server.WaitForLine("4 resources in the resource cache")) << server.Output();
    // These lines are checked with HasLine because, in this test, they are expected to be printed
    // before the cache count line awaited just above.
    EXPECT_TRUE(server.HasLine("language attribute missing on script element in resource broken!")) << server.Output();
    EXPECT_TRUE(server.HasLine("Failed to load resource broken!")) << server.Output();
    EXPECT_TRUE(server.HasLine("Unable to find dependency nowhere for resource missingdep!")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("Starting resources...")) << server.Output();
    // The awaited order shows that the resource's own start handler runs between "Starting
    // resource" and "started".
    EXPECT_TRUE(server.WaitForLine("START: Starting resource jsres...")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("js saw its start: jsres")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("START: Resource jsres started.")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("lua saw its start: luares")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("lua saw its start: zlast")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("lua saw its start: packed")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("Error loading resource broken: resource not found!")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("4/5 Resources loaded, 1 failed")) << server.Output();
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    // This is checked after the exit, which shows that the archived resource is also stopped on an
    // interrupt.
    EXPECT_TRUE(server.HasLine("STOP: Resource packed stopped.")) << server.Output();
}

TEST(ResourceStart, ShippedExamplesServePlayersWithoutErrors) {
    CGameServer game;
    CServerProcess& server = game.m_Process;
    for (const char* file : {"greeter-js/meta.xml", "greeter-js/server.js", "greeter-lua/meta.xml", "greeter-lua/server.lua",
                             "greeter-sq/meta.xml", "greeter-sq/server.nut"}) {
        std::string command = std::string("cp '") + KESTRO_SOURCE_DIR + "/resources/" + file + "' '" +
                              server.PathOf(std::string("resources/") + file) + "'";
        // An empty file is written at the destination first so that its folder exists before cp
        // runs, since cp does not create folders.
        server.WriteFile(std::string("resources/") + file, "");
        ASSERT_EQ(system(command.c_str()), 0);
    }
    ASSERT_TRUE(game.Start("<resources><resource src='greeter-lua'/><resource src='greeter-sq'/></resources>", false))
        << server.Output();
    EXPECT_TRUE(server.WaitForLine("greeter-js: greeter-js is running on Linux")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("greeter-lua: Hello, operator!")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("greeter-sq: Hello, Squirrel!")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("2/2 Resources loaded, 0 failed")) << server.Output();

    auto pAnna = game.Player("Anna");
    auto pBen = game.Player("Ben");
    EXPECT_TRUE(server.WaitForLine("greeter-js: welcome, Ben!")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("greeter-sq: hello, Ben!")) << server.Output();
    pAnna->SendChat("hi all");
    EXPECT_TRUE(server.WaitForLine("Anna: hi all")) << server.Output();
    // The count of chat packets is taken before the command so that the wait below fires only on a
    // reply to "roll".
    size_t chatsBefore = pBen->CountReceived(PACKET_CHAT);
    pBen->SendCommand("roll");
    EXPECT_TRUE(pBen->WaitFor([&] { return pBen->CountReceived(PACKET_CHAT) > chatsBefore; }, CLIENT_WAIT_MS,
                              [&] { ServiceAll({pAnna.get(), pBen.get()}); }))
        << server.Output();
    EXPECT_TRUE(server.WaitForLine("greeter-lua: Ben rolled")) << server.Output();
    pAnna->SendCommand("time");
    EXPECT_TRUE(server.WaitForLine("greeter-sq: told Anna the time")) << server.Output();

    // The ping example answers numbers only; a map, a string or nothing at all gets no answer and
    // no error line.
    using TestClient::tWireValue;
    const uint8_t mapArgument[] = {1, 18, 1, 2, 1, 'k', 4, 1, 0, 0, 0};  // [ {k: 1} ]
    // A hand-written body: one length byte of 12, then the 12 characters of the event name. The
    // argument bytes are appended after it.
    Bytes body = {12, 'g', 'r', 'e', 'e', 't', 'e', 'r', '.', 'p', 'i', 'n', 'g'};
    body.insert(body.end(), std::begin(mapArgument), std::end(mapArgument));
    pBen->Send(TestClient::BuildMessage(PACKET_NETWORK_EVENT, body));
    pBen->SendNetworkEvent("greeter.ping", {tWireValue::String("text")});
    pBen->SendNetworkEvent("greeter.ping", {});
    pBen->SendNetworkEvent("greeter.ping", {tWireValue::Integer(42)});
    auto& events = pBen->Mirror().m_NetworkEvents;
    EXPECT_TRUE(pBen->WaitFor([&] { return !events.empty(); }, CLIENT_WAIT_MS,
                              [&] { ServiceAll({pAnna.get(), pBen.get()}); }))
        << server.Output();
    // Four pings went out and exactly one reply came back, which is the one for the integer. The
    // reply carries its arguments as the text "[42]".
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_Name, "greeter.pong");
    EXPECT_EQ(events[0].m_Arguments, "[42]");
    pAnna->SendDisconnectMessage();
    EXPECT_TRUE(server.WaitForLine("greeter-lua: Anna has left")) << server.Output();
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    // The log is searched only after the exit, so a script error anywhere in the run, including
    // the disconnect, would fail this.
    EXPECT_FALSE(server.HasLine("ERROR")) << server.Output();
    EXPECT_FALSE(server.HasLine("SCRIPT ERROR")) << server.Output();
}
