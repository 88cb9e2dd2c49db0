// The remote console of the real server, spoken to by an independent WebSocket client
// (tests/data/rcon/rcon_client.py) while test players watch the game.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "PlayerSession.h"

using namespace KestroTest;
using TestClient::CTestClient;

namespace {

const char* const NOT_RECOGNIZED = "' is not recognized as an internal or external command, operable program or batch file.";

class RemoteConsoleTest : public ::testing::Test {
protected:
    // The server with the remote console on and the given extra keys.
    void Start(const std::string& keys) {
        std::vector<uint16_t> ports = PickFreePorts(3);
        m_Server.m_Port = ports[0];
        m_RConPort = ports[2];
        CServerProcess& process = m_Server.m_Process;
        process.WriteFile("htdocs/hello.txt", "hello from htdocs");
        process.WriteConfig(ServerXml("<port>" + std::to_string(ports[0]) + "</port><httpport>" +
                                      std::to_string(ports[1]) + "</httpport><rconport>" + std::to_string(ports[2]) +
                                      "</rconport><rcon>true</rcon>" + keys));
        ASSERT_TRUE(process.Start({"-noinput"}) && process.WaitForLine("Server is now listening")) << process.Output();
    }

    // Runs the client with the steps to its end, calling pump meanwhile; its output lines.
    std::vector<std::string> Console(const std::vector<std::string>& steps, const std::function<void()>& pump = {}) {
        std::string command = "/usr/bin/python3 '" + std::string(KESTRO_TEST_DATA) + "/rcon/rcon_client.py' " +
                              std::to_string(m_RConPort);
        for (const std::string& step : steps)
            command += " '" + step + "'";
        command += " 2>&1";
        std::string output;
        std::atomic<bool> done{false};
        std::thread runner([&] {
            if (FILE* pPipe = popen(command.c_str(), "r")) {
                char buffer[4096];
                size_t got;
                while ((got = fread(buffer, 1, sizeof(buffer), pPipe)) > 0)
                    output.append(buffer, got);
                pclose(pPipe);
            }
            done = true;
        });
        while (!done) {
            if (pump)
                pump();
            std::this_thread::sleep_for(5ms);
        }
        runner.join();
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static size_t CountContaining(const std::vector<std::string>& lines, const std::string& text) {
        size_t count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }

    CGameServer m_Server;
    uint16_t m_RConPort = 0;
};

TEST_F(RemoteConsoleTest, AnOperatorLogsInAndRunsLinesAsOnTheConsole) {
    Start("<rconpassword>sesame</rconpassword>");
    auto alice = m_Server.Player("Alice");
    std::vector<std::string> lines = Console(
        {"cmd:say too early", "collect:300", "auth:wr0ngPassw0rd", "auth:sesame", "cmd:say hello from afar", "collect:300",
         "cmd:frobnicate the server", "collect:300", "cmd:perf", "collect:500", "http:/hello.txt", "http:/sig"},
        [&] { alice->Service(1); });
    std::string all = Joined(lines);
    ASSERT_GE(lines.size(), 6u) << all << m_Server.m_Process.Output();
    EXPECT_EQ(lines[0], "log 5 Not authenticated");
    EXPECT_EQ(lines[1], "auth 0");
    EXPECT_EQ(lines[2], "auth 1");
    EXPECT_EQ(CountContaining(lines, std::string("log 4 'frobnicate") + NOT_RECOGNIZED), 1u) << all;
    // perf writes several lines through the command table; each arrives with its level.
    EXPECT_EQ(CountContaining(lines, "log 3 perf: last"), 1u) << all;
    EXPECT_EQ(CountContaining(lines, "log 3 main loop: "), 1u) << all;
    EXPECT_EQ(CountContaining(lines, "log 3 sync records refused"), 1u) << all;
    EXPECT_EQ(CountContaining(lines, "http 200 hello from htdocs"), 1u) << all;
    EXPECT_EQ(CountContaining(lines, "http 200 KWEZ"), 1u) << all;

    ASSERT_TRUE(alice->WaitFor([&] { return !alice->Mirror().m_Chat.empty(); }, CLIENT_WAIT_MS)) << all;
    EXPECT_EQ(alice->Mirror().m_Chat[0].m_Text, "Console: hello from afar");
    EXPECT_EQ(alice->Mirror().m_Chat.size(), 1u) << "the line sent before the login did not run";
    CServerProcess& process = m_Server.m_Process;
    EXPECT_TRUE(process.HasLine("RCon: failed login from 127.0.0.1")) << process.Output();
    EXPECT_TRUE(process.HasLine("RCon: 127.0.0.1 logged in")) << process.Output();
    EXPECT_FALSE(process.HasLine("perf: last")) << "command output went to the console client only";
    EXPECT_EQ(process.Output().find("sesame"), std::string::npos) << "a password is never logged";
    EXPECT_EQ(process.Output().find("wr0ngPassw0rd"), std::string::npos) << "a password is never logged";
}

TEST_F(RemoteConsoleTest, WithoutAPasswordEveryLoginIsRefused) {
    Start("");
    EXPECT_TRUE(m_Server.m_Process.WaitForLine("The remote console has no password")) << m_Server.m_Process.Output();
    std::vector<std::string> lines = Console({"auth:", "auth:anything", "cmd:perf", "collect:300"});
    EXPECT_EQ(lines, (std::vector<std::string>{"auth 0", "auth 0", "log 5 Not authenticated"}));
}

TEST_F(RemoteConsoleTest, HostileConnectionsAreClosedAndStrangeFramesIgnored) {
    m_Server.m_Process.SetEnvironment("KESTRO_TEST_RCON_AUTH_TIMEOUT_MS", "2000");
    Start("<rconpassword>sesame</rconpassword>");
    // Not a console frame (no lead byte, wrong magic, unknown id): no answer, the connection stays.
    std::vector<std::string> ignored =
        Console({"raw:0234574b0100000000", "raw:86000000000100000000", "raw:860234574b0900000000", "collect:300",
                 "auth:sesame", "cmd:say nobody", "collect:200"});
    EXPECT_EQ(ignored, (std::vector<std::string>{"auth 1"}));
    // Not logged in within the time: closed. A logged-in connection stays open.
    EXPECT_EQ(Console({"closed:5000"}), (std::vector<std::string>{"closed"}));
    EXPECT_EQ(Console({"auth:sesame", "closed:3000"}), (std::vector<std::string>{"auth 1", "open"}));
    // A frame over the size limit closes the connection before any login.
    std::string big = "raw:860234574b01000000" + std::string(1200, 'a');
    EXPECT_EQ(Console({big, "closed:5000"}), (std::vector<std::string>{"closed"}));
    EXPECT_TRUE(m_Server.m_Process.IsRunning());
}

// 100 wrong passwords in a row: only a handful are checked, then the address is locked out, while
// the main loop keeps its pace and another address still logs in.
TEST_F(RemoteConsoleTest, GuessingPasswordsIsThrottledAndLockedOut) {
    Start("<rconpassword>sesame</rconpassword>");
    std::vector<std::string> brute = Console({"brute:100:guess", "auth:sesame"});
    ASSERT_EQ(brute.size(), 2u) << Joined(brute);
    // Every 65th message before a login closes the connection; the client then opens another.
    int accepted = -1, refused = -1;
    ASSERT_EQ(sscanf(brute[0].c_str(), "brute %d %d", &accepted, &refused), 2) << brute[0];
    EXPECT_EQ(accepted, 0);
    EXPECT_GE(refused, 95);
    EXPECT_EQ(brute[1], "auth 0") << "the right password is refused during the lock-out";
    CServerProcess& process = m_Server.m_Process;
    ASSERT_TRUE(process.WaitForLine("RCon: too many failed logins from 127.0.0.1")) << process.Output();
    std::vector<std::string> log = process.Lines();
    EXPECT_EQ(CountContaining(log, "RCon: failed login from 127.0.0.1"), 4u) << "only a few guesses were checked";

    std::vector<std::string> other = Console({"--from", "127.0.0.2", "auth:sesame", "cmd:perf", "collect:500"});
    ASSERT_GE(other.size(), 3u) << Joined(other);
    EXPECT_EQ(other[0], "auth 1");
    std::smatch passes;
    std::string all = Joined(other);
    ASSERT_TRUE(std::regex_search(all, passes, std::regex("main loop: (\\d+) passes"))) << all;
    // Without players a pass sleeps 50 ms: about 200 passes in the 10 s perf looks at.
    EXPECT_GE(std::stoi(passes[1]), 120) << all;
}

}  // namespace
