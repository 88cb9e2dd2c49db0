// Script errors at load, in an event handler and in a timer are logged with their place; the server keeps serving.
#include <gtest/gtest.h>
#include "PlayerSession.h"

using namespace KestroTest;

namespace {

// Each resource has a handler that throws on every join and a 1 ms timer that throws once. The
// error lines therefore come both at start-up and when a player joins.
const char* const JS_SCRIPT =
    "addEventHandler('OnPlayerJoined', function(event, client) { throw new Error('js boom in event'); });\n"
    "setTimeout(function() { throw new Error('js boom in timer'); }, 1);\n";
// The load prints before it throws, so the error is raised partway through the top-level code.
const char* const JS_BROKEN = "console.log('half');\nthrow new Error('js boom at load');\n";
const char* const LUA_SCRIPT =
    "addEventHandler('OnPlayerJoined', function(event, client) error('lua boom in event') end)\n"
    "setTimeout(function() error('lua boom in timer') end, 1)\n";
const char* const LUA_BROKEN = "print('half')\nerror('lua boom at load')\n";
const char* const SQ_SCRIPT =
    "addEventHandler(\"OnPlayerJoined\", function(event, client) { throw \"sq boom in event\" })\n"
    "setTimeout(function() { throw \"sq boom in timer\" }, 1)\n";
const char* const SQ_BROKEN = "print(\"half\")\nthrow \"sq boom at load\"\n";

}  // namespace

// The good and broken resource of each language are listed side by side, so one failing load must
// not stop the next resource from starting.
TEST(ScriptErrors, LoggedAtLoadInEventsAndTimersWhileTheServerKeepsServing) {
    CGameServer game;
    CServerProcess& server = game.m_Process;
    WriteScriptResource(server, "resources/jsok", "javascript", "main.js", JS_SCRIPT);
    WriteScriptResource(server, "resources/jsbad", "javascript", "main.js", JS_BROKEN);
    WriteScriptResource(server, "resources/luaok", "lua", "main.lua", LUA_SCRIPT);
    WriteScriptResource(server, "resources/luabad", "lua", "main.lua", LUA_BROKEN);
    WriteScriptResource(server, "resources/sqok", "squirrel", "main.nut", SQ_SCRIPT);
    WriteScriptResource(server, "resources/sqbad", "squirrel", "main.nut", SQ_BROKEN);
    ASSERT_TRUE(game.Start("<resources><resource src='jsok'/><resource src='jsbad'/><resource src='luaok'/>"
                           "<resource src='luabad'/><resource src='sqok'/><resource src='sqbad'/></resources>",
                           false))
        << server.Output();
    EXPECT_TRUE(server.WaitForLine("js boom at load")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("main.lua:2: lua boom at load")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("js boom in timer")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("main.lua:2: lua boom in timer")) << server.Output();
    // Squirrel reports through "sqvm:" with a trailing full stop. A stack line gives the function,
    // the resource path and line [2], and a START line reports the failed load.
    EXPECT_TRUE(server.HasLine("sqvm: sq boom at load.")) << server.Output();
    EXPECT_TRUE(server.HasLine("[0]: function [main()] /resources/sqbad/main.nut line [2]")) << server.Output();
    EXPECT_TRUE(server.HasLine("START: Resource sqbad failed to load!")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("sqvm: sq boom in timer.")) << server.Output();

    auto pFirst = game.Player("First");
    EXPECT_TRUE(server.WaitForLine("js boom in event")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("main.lua:1: lua boom in event")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("sqvm: sq boom in event.")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("main.nut line [1]")) << server.Output();
    auto pSecond = game.Player("Second");  // still serving after every error
    // A non-negative index means the second player was given a slot after all those errors.
    EXPECT_GE(pSecond->GetIndex(), 0);
    EXPECT_TRUE(server.HasLine("File: ")) << server.Output();
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}
