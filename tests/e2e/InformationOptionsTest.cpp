// "-help" and "-version" answer and exit 0 without starting a server.
#include <gtest/gtest.h>
#include "ServerProcess.h"

using namespace KestroTest;

// Launches the server with each information option and checks that it prints the expected text and
// exits with status 0. No config file exists, so any attempt to really start would print the
// missing-config or starting message checked below. The cases show that a double dash and upper
// case are both accepted.
TEST(InformationOptions, AnswerAndExitWithoutStarting) {
    struct Case {
        const char* option;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"--help", {"Usage: kestro-server [options]", "-maxplayers", "--version"}},
        {"-HELP", {"Usage: kestro-server [options]"}},
        {"-version", {"KestroServer 1.6.1 (Ferrox3D 1.2.0, network protocol 29)", "SpiderMonkey: JavaScript-C102",
                      "Lua: Lua 5.3", "ENet: 1."}},
    };
    for (const Case& c : cases) {
        CServerProcess server;  // no server.xml: a start would fail with status 1
        ASSERT_TRUE(server.Start({c.option}));
        EXPECT_EQ(server.WaitForExit(), 0) << c.option << "\n" << server.Output();
        for (const std::string& text : c.expected)
            EXPECT_TRUE(server.HasLine(text)) << c.option << ": " << text << "\n" << server.Output();
        EXPECT_FALSE(server.HasLine("server.xml doesn't exist")) << server.Output();
        EXPECT_FALSE(server.HasLine("Server is starting")) << server.Output();
    }
}
