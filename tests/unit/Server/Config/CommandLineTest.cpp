// Command-line options: case, values, refusals and the player clamp.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "Server/BaseServer.h"
#include "Server/Config/CommandLine.h"

// Option names match in any case (-NoInput). The word "unknown" is not an option and is ignored.
// An 80-character bind address is cut to 63. Of -multithreaded and -disablemultithreaded, the
// later one decides.
TEST(CommandLine, OptionsAndValues) {
    tCommandLine line = ParseCommandLine(std::vector<std::string>{
        "-NoInput", "-dumpdoc", "-config", "x.xml", "-httpport", "80", "-rconport", "81", "-bindip",
        std::string(80, '1'), "unknown", "-multithreaded", "-disablemultithreaded", "-maxplayers", "12"});
    EXPECT_TRUE(line.noInput);
    EXPECT_TRUE(line.dumpDoc);
    EXPECT_EQ(line.configPath, "x.xml");
    EXPECT_EQ(line.httpPort, 80);
    EXPECT_EQ(line.rconPort, 81);
    EXPECT_EQ(line.bindIP->size(), 63u);
    EXPECT_EQ(line.multithreaded, false);  // the later option wins
    EXPECT_EQ(line.maxPlayers, 12);
    // port is an optional and stays empty when -port is never given.
    EXPECT_FALSE(line.port);
}

TEST(CommandLine, BadValuesAreRefusedOrClamped) {
    struct Case {
        std::vector<std::string> args;
        std::optional<uint16_t> port;
        std::optional<int> maxPlayers;
    };
    // A port must parse as a number within uint16_t range, so 70000 and -1 leave it empty.
    // -maxplayers above 255 is clamped to 255, while a negative or non-numeric count is ignored.
    const Case cases[] = {
        {{"-port"}, std::nullopt, std::nullopt},               // last argument: no effect
        {{"-port", "abc"}, std::nullopt, std::nullopt},        // not a number: warned, ignored
        {{"-port", "70000"}, std::nullopt, std::nullopt},
        {{"-port", "-1"}, std::nullopt, std::nullopt},
        {{"-port", "22003"}, 22003, std::nullopt},
        {{"-maxplayers", "500"}, std::nullopt, 255},            // clamped to the slot table
        {{"-maxplayers", "255"}, std::nullopt, 255},
        {{"-maxplayers", "-3"}, std::nullopt, std::nullopt},
        {{"-maxplayers", "ten"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        tCommandLine line = ParseCommandLine(c.args);
        // Each failure prints the case's last argument to identify it.
        EXPECT_EQ(line.port, c.port) << c.args.back();
        EXPECT_EQ(line.maxPlayers, c.maxPlayers) << c.args.back();
    }
}

TEST(CommandLine, OverridesApplyAfterTheParse) {
    CBaseServer server;
    server.m_usPort = 1;
    server.m_MaxPlayers = 3;
    // Only the options present override the server. -port is absent, so m_usPort keeps the 1 set
    // above.
    server.ApplyCommandLine(ParseCommandLine(std::vector<std::string>{"-maxplayers", "200", "-multithreaded"}));
    EXPECT_EQ(server.m_usPort, 1);
    EXPECT_EQ(server.m_MaxPlayers, 200);  // not checked against the configuration's limit
    EXPECT_TRUE(server.m_bMultithreaded);
}

TEST(CommandLine, HelpAndVersionInEitherSpelling) {
    struct Case {
        std::vector<std::string> args;
        bool help;
        bool version;
    };
    const Case cases[] = {
        {{"-help"}, true, false},       {{"--HELP"}, true, false},     {{"-version"}, false, true},
        {{"--version"}, false, true},   {{"-port", "-help"}, false, false},  // a value, not an option
        {{"---help", "help"}, false, false},
    };
    for (const Case& c : cases) {
        tCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.help, c.help) << c.args.front();
        EXPECT_EQ(line.version, c.version) << c.args.front();
    }
}

TEST(CommandLine, ReadmeAndHelpListEveryOption) {
    std::ifstream file(std::string(KESTRO_TEST_DATA) + "/../../README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    std::string text = readme.str();
    size_t section = text.find("## Command line");
    ASSERT_NE(section, std::string::npos);
    // The section ends at the next "## " heading. If there is none, find returns npos and substr
    // stops at the end of the text.
    std::string commandLine = text.substr(section, text.find("\n## ", section + 1) - section);
    std::string usage = UsageText();
    for (const tCommandLineOption& option : CommandLineOptions()) {
        for (const char* name : {option.m_Name, option.m_Alias}) {
            // An option without an alias has a null m_Alias and is skipped.
            if (!name)
                continue;
            EXPECT_NE(commandLine.find(std::string("`") + name + "`"), std::string::npos) << name << " in README";
            // In the usage text each name must be preceded by a space.
            EXPECT_NE(usage.find(std::string(" ") + name), std::string::npos) << name << " in -help";
        }
    }
}
