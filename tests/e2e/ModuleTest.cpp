// Native modules in the real server: what a module registers reaches JavaScript, Lua and Squirrel, a failed
// registration leaves nothing behind, the loading log, and a clean shutdown with a module loaded.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include "ServerProcess.h"

using namespace KestroTest;

namespace {

// Installs prebuilt test modules into a real server's folder, lists them in the config's modules
// section and checks their effects through console output. JavaScript, Lua and Squirrel resources
// print what the mtest module registers and probe that nothing registered by the failing mfail
// module is visible. Shutdown is checked by the order of the lines the module prints. ReadBinary
// reads a module file whole, InstallModule copies it under a relative path with ".so" appended,
// and Ports builds the config fragment with two free ports.
std::string ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Copies a test module into the server folder under relativePath (with ".so").
void InstallModule(CServerProcess& server, const char* name, const std::string& relativePath) {
    // An empty read, as when the built module file is absent, fails the test before anything is
    // written.
    std::string bytes = ReadBinary(std::string(KESTRO_TEST_MODULE_DIR) + "/" + name + ".so");
    ASSERT_FALSE(bytes.empty()) << name;
    server.WriteFile(relativePath + ".so", bytes);
}

// The game port comes first, then the HTTP port, each picked fresh for every server.
std::string Ports() {
    std::vector<uint16_t> ports = PickFreePorts(2);
    return "<port>" + std::to_string(ports[0]) + "</port><httpport>" + std::to_string(ports[1]) + "</httpport>";
}

// Each console line joins several results, so one WaitForLine checks them all. The try blocks turn
// thrown errors into lines. The typeof line probes every name mfail would have added. 'kept' keeps
// a Counter at 77 alive until shutdown.
const char* const JS_SCRIPT = R"(
var m = module.mtest;
console.log('js values ' + m.add(2, 3) + ' ' + m.concat('a', 'b') + ' ' + MTEST_ANSWER + ' ' + MTEST_MASK + ' ' +
            mtestGlobal() + ' ' + m.version + ' ' + m.returnTwice() + ' ' + m.callBack(function (x) { return x * 2; }));
try { m.fail(); } catch (e) { console.log('js fail ' + e.message); }
try { m.add('x', 1); } catch (e) { console.log('js check ' + e.message); }
var c = new m.Counter(5);
console.log('js counter ' + c.increment() + ' ' + c.increment(10) + ' ' + c.value + ' ' + reflection.tostring(c));
m.level = 9;
console.log('js level ' + m.level);
console.log('js failed module ' + typeof module.mfail + ' ' + typeof mfailGlobal + ' ' + typeof mfailProperty + ' ' +
            typeof mfailspace + ' ' + typeof MFAIL_DEFINE);
var kept = new m.Counter(77);
)";

// pcall turns the thrown error into false plus its message. The global 'kept' keeps a Counter at
// 88 alive until shutdown.
const char* const LUA_SCRIPT = R"(
local m = module.mtest
print('lua values ' .. m.add(2, 3) .. ' ' .. m.concat('a', 'b') .. ' ' .. MTEST_ANSWER .. ' ' .. MTEST_MASK .. ' ' ..
      tostring(mtestGlobal()) .. ' ' .. m.version .. ' ' .. m.returnTwice() .. ' ' ..
      m.callBack(function(x) return x * 2 end))
local ok, err = pcall(m.fail)
print('lua fail ' .. tostring(ok) .. ' ' .. tostring(err))
local c = m.Counter(5)
print('lua counter ' .. c:increment() .. ' ' .. c:increment(10) .. ' ' .. c.value)
print('lua failed module ' .. type(module.mfail) .. ' ' .. type(mfailGlobal) .. ' ' .. type(mfailspace) .. ' ' ..
      type(MFAIL_DEFINE))
kept = m.Counter(88)
)";

// Squirrel throws on a missing slot, so a name is appended only when looking it up succeeds; a
// count of 0 means mfail left none of them. The root slot 'kept' keeps a Counter at 99 alive.
const char* const SQUIRREL_SCRIPT = R"(
local m = module.mtest;
print("sq values " + m.add(2, 3) + " " + m.concat("a", "b") + " " + MTEST_ANSWER + " " + MTEST_MASK + " " +
      mtestGlobal() + " " + m.version + " " + m.returnTwice() + " " + m.callBack(function(x) { return x * 2; }));
try { m.fail(); } catch (e) { print("sq fail " + e); }
local c = m.Counter(5);
print("sq counter " + c.increment() + " " + c.increment(10) + " " + c.value);
local seen = [];
foreach (name in ["mfail", "mfailspace"]) {
    try { module[name]; seen.append(name); } catch (e) {}
}
try { mfailGlobal; seen.append("mfailGlobal"); } catch (e) {}
print("sq failed module sees " + seen.len());
::kept <- m.Counter(99);
)";

}  // namespace

TEST(NativeModules, RegistrationsReachEveryLanguageAndShutdownIsClean) {
    CServerProcess server;
    // mfail is listed with mtest so that its failed registration can be checked for leftovers in
    // all three languages.
    InstallModule(server, "mtest", "mods/mtest");
    InstallModule(server, "mfail", "mods/mfail");
    WriteScriptResource(server, "resources/mjs", "javascript", "main.js", JS_SCRIPT);
    WriteScriptResource(server, "resources/mlua", "lua", "main.lua", LUA_SCRIPT);
    WriteScriptResource(server, "resources/msq", "squirrel", "main.nut", SQUIRREL_SCRIPT);
    server.WriteConfig(ServerXml(Ports() +
                                 "<modules><module src='mods/mtest'/><module src='mods/mfail'/></modules>"
                                 "<resources><resource src='mjs'/><resource src='mlua'/><resource src='msq'/></resources>"));
    ASSERT_TRUE(server.Start({"-noinput"})) << server.Output();

    for (const char* line : {"js values 5 ab -42 2147483648 true 1.0 1 42", "js fail module refuses 7 times",
                             "js check Expected integer for argument 1", "js counter 6 16 16 Counter(16)",
                             "js level 9",
                             "js failed module undefined undefined undefined undefined undefined",
                             "lua values 5 ab -42 2147483648 true 1.0 1 42", "lua fail false module refuses 7 times",
                             "lua counter 6 16 16", "lua failed module nil nil nil nil",
                             "sq values 5 ab -42 2147483648 true 1.0 1 42", "sq fail module refuses 7 times",
                             "sq counter 6 16 16", "sq failed module sees 0"})
        EXPECT_TRUE(server.WaitForLine(line)) << line << "\n" << server.Output();
    EXPECT_FALSE(server.HasLine("unreachable module code ran"));

    // Every object the module made is released (its hook runs) before the module is unregistered
    // and its library closed; a hook that ran later would crash the server or trip the sanitizer.
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    std::string output = server.Output();
    // The three freed lines are expected in the output before this line.
    size_t unregistered = output.find("mtest unregistered 1");
    ASSERT_NE(unregistered, std::string::npos) << output;
    for (const char* freed : {"Counter freed at 77", "Counter freed at 88", "Counter freed at 99"}) {
        size_t at = output.find(freed);
        EXPECT_NE(at, std::string::npos) << freed << "\n" << output;
        EXPECT_LT(at, unregistered) << freed;
    }
    // Any sanitizer report in the output fails the test even when the exit status is 0.
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
}

TEST(NativeModules, LoadingLogsEachEntryAndTheSummary) {
    CServerProcess server;
    InstallModule(server, "mtest", "mtest");
    InstallModule(server, "mfail", "mods/mfail");
    InstallModule(server, "noregister", "mods/noregister");
    // "libz" exists on the system's library path; without a "/" it must still be looked up in
    // the server folder, where there is none.
    server.WriteConfig(ServerXml(Ports() +
                                 "<modules><module src='mods/missing'/><module src='mods/noregister'/>"
                                 "<module src='mods/mfail'/><module/><module src='libz'/><module src='mtest'/></modules>"));
    ASSERT_TRUE(server.Start({"-noinput"})) << server.Output();
    ASSERT_TRUE(server.WaitForLine("Server is now listening")) << server.Output();
    // Six entries, one of them with no src; only mtest loads, which gives "1/6" and "5 failed".
    std::vector<std::string> expected = {"Loading modules...",
                                         "Module missing failed to load!",
                                         "Error loading module mods/missing!",
                                         "'RegisterModule' undefined in module noregister!",
                                         "Error loading module mods/noregister!",
                                         "Module mfail failed to register: not today",
                                         "Error loading module mods/mfail!",
                                         "Error loading module: attribute src not defined!",
                                         "Module libz failed to load!",
                                         "Error loading module libz!",
                                         "Loaded module mtest",
                                         "1/6 Modules loaded, 5 failed"};
    std::vector<std::string> lines = server.Lines();
    size_t next = 0;
    // The lines are scanned once, and next advances on each match, so the expected lines must
    // appear in order but other lines may come between them.
    for (const std::string& line : lines)
        if (next < expected.size() && line.find(expected[next]) != std::string::npos)
            ++next;
    EXPECT_EQ(next, expected.size()) << "missing in order: " << (next < expected.size() ? expected[next] : "")
                                     << "\n" << server.Output();
    // libz never got as far as the RegisterModule lookup, so it was not loaded from the system's
    // library path.
    EXPECT_FALSE(server.HasLine("'RegisterModule' undefined in module libz!"));
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

TEST(NativeModules, EmptyModulesListLogsZeroSummary) {
    CServerProcess server;
    // An empty modules section still goes through loading and logs a zero summary.
    server.WriteConfig(ServerXml(Ports() + "<modules></modules>"));
    ASSERT_TRUE(server.Start({"-noinput"})) << server.Output();
    EXPECT_TRUE(server.WaitForLine("0/0 Modules loaded, 0 failed")) << server.Output();
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}
