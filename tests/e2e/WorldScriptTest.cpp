// World time, weather, bridge, camera fades and camera interiors set by JavaScript and Lua
// resources in the real server, seen as messages by a watching test client; game D's session
// orders; the errors of bad arguments.
#include <gtest/gtest.h>
#include <string>
#include "Network/Packet.h"
#include "PlayerSession.h"

using namespace KestroTest;
using TestClient::Bytes;

namespace {

// The same scenario in each language: "world" sets time, weather, duration and bridge; "camera"
// forces the weather, fades the camera twice and sets the camera interior; "errors" tries bad calls;
// "extremes" sets the largest hour and minute.
const char* const JS_SCRIPT = R"(
addCommandHandler('world', function(command, parameters, client) {
  urbo.time.minuteDuration = 100000;
  urbo.time.hour = 25;
  urbo.time.minute = 130;
  urbo.time.second = 30;
  game.weather = 7;
  urbo.qrnBridgeEnabled = false;
  var t = urbo.time;
  console.log('time ' + t.hour + ' ' + t.minute + ' ' + t.second + ' ' + t.day + ' ' + t.minuteDuration + ' ' +
              urbo.weather + ' ' + urbo.qrnBridgeEnabled);
  t.minute = -11;
  console.log('backwards ' + t.hour + ' ' + t.minute + ' ' + t.day);
  t.minute = 10;
  t.hour = 3;
  t.day = 1;
});
addCommandHandler('camera', function(command, parameters, client) {
  urbo.forceWeather(9);
  fadeCamera(client, true);
  urbo.fadeCamera(client, false, 2.5, 0x11223344);
  client.cameraInterior = 3;
  console.log('camera ' + client.cameraInterior + ' ' + urbo.weather);
});
function attempt(name, f) {
  try { f(); console.log('no error: ' + name); } catch (e) { console.log('error ' + name + ': ' + e.message); }
}
addCommandHandler('errors', function(command, parameters, client) {
  attempt('session', function() { urbo.quickMatch(client, 1, 2); });
  attempt('host', function() { game.hostSession(client, 1, 2); });
  attempt('join', function() { game.joinSession(client, client); });
  attempt('fade', function() { urbo.fadeCamera(null, true); });
  attempt('force', function() { urbo.forceWeather('rain'); });
  attempt('hour', function() { urbo.time.hour = 'noon'; });
  attempt('weather', function() { urbo.weather = 256; });
  attempt('forced', function() { urbo.forceWeather(-1); });
  attempt('interior', function() { client.cameraInterior = 300; });
  console.log('kept ' + urbo.weather + ' ' + client.cameraInterior);
});
addCommandHandler('extremes', function(command, parameters, client) {
  var t = urbo.time;
  t.hour = 1e30;
  var hour = t.hour;
  t.hour = 0;
  t.minute = 1e30;
  console.log('extremes ' + hour + ' ' + t.minute + ' ' + t.hour);
});
)";

// The Lua twin of JS_SCRIPT: `%g` prints whole numbers without decimals, so both languages print
// the same lines the test waits for. `pcall` stands in for try/catch, and `math.maxinteger` stands
// in for 1e30.
const char* const LUA_SCRIPT = R"(
addCommandHandler('world', function(command, parameters, client)
  urbo.time.minuteDuration = 100000
  urbo.time.hour = 25
  urbo.time.minute = 130
  urbo.time.second = 30
  game.weather = 7
  urbo.qrnBridgeEnabled = false
  local t = urbo.time
  print(string.format('time %g %g %g %g %g %g %s', t.hour, t.minute, t.second, t.day, t.minuteDuration,
                      urbo.weather, tostring(urbo.qrnBridgeEnabled)))
  t.minute = -11
  print(string.format('backwards %g %g %g', t.hour, t.minute, t.day))
  t.minute = 10
  t.hour = 3
  t.day = 1
end)
addCommandHandler('camera', function(command, parameters, client)
  urbo.forceWeather(9)
  fadeCamera(client, true)
  urbo.fadeCamera(client, false, 2.5, 0x11223344)
  client.cameraInterior = 3
  print(string.format('camera %g %g', client.cameraInterior, urbo.weather))
end)
local function attempt(name, f)
  local ok, err = pcall(f)
  if ok then print('no error: ' .. name) else print('error ' .. name .. ': ' .. tostring(err)) end
end
addCommandHandler('errors', function(command, parameters, client)
  attempt('session', function() urbo.quickMatch(client, 1, 2) end)
  attempt('host', function() game.hostSession(client, 1, 2) end)
  attempt('join', function() game.joinSession(client, client) end)
  attempt('fade', function() urbo.fadeCamera(nil, true) end)
  attempt('force', function() urbo.forceWeather('rain') end)
  attempt('hour', function() urbo.time.hour = 'noon' end)
  attempt('weather', function() urbo.weather = 256 end)
  attempt('forced', function() urbo.forceWeather(-1) end)
  attempt('interior', function() client.cameraInterior = 300 end)
  print(string.format('kept %g %g', urbo.weather, client.cameraInterior))
end)
addCommandHandler('extremes', function(command, parameters, client)
  local t = urbo.time
  t.hour = math.maxinteger
  local hour = t.hour
  t.hour = 0
  t.minute = math.maxinteger
  print(string.format('extremes %g %g %g', hour, t.minute, t.hour))
end)
)";

// Each row gives the resource language, its entry file name and its script; the suite runs once
// per row.
const tLanguage LANGUAGES[] = {
    {"javascript", "main.js", JS_SCRIPT},
    {"lua", "main.lua", LUA_SCRIPT},
};

// True when the client has received a message of that id whose body is exactly the bytes.
bool HasBody(const TestClient::CTestClient& client, uint32_t id, const Bytes& body) {
    // Scans every message received so far and skips the PACKET_HEADER_SIZE header before
    // comparing; shorter payloads are passed over, so the iterator arithmetic never runs past the
    // end.
    for (const TestClient::tReceived& received : client.GetReceived())
        if (received.m_Id == id && received.m_Payload.size() >= Ferrox3D::PACKET_HEADER_SIZE &&
            Bytes(received.m_Payload.begin() + Ferrox3D::PACKET_HEADER_SIZE, received.m_Payload.end()) == body)
            return true;
    return false;
}

// One expected message: a label for the failure text, the message id and the exact body after the
// header.
struct tExpectedMessage {
    const char* m_Name;
    uint32_t m_Id;
    Bytes m_Body;
};

// Each row gets its own wait of up to CLIENT_WAIT_MS. The rows may arrive in any order, because
// each wait searches everything received so far.
void ExpectMessages(TestClient::CTestClient& client, const char* language, std::initializer_list<tExpectedMessage> rows) {
    for (const tExpectedMessage& row : rows)
        EXPECT_TRUE(client.WaitFor([&] { return HasBody(client, row.m_Id, row.m_Body); }, CLIENT_WAIT_MS))
            << language << ": " << row.m_Name << " never reached the client";
}

// Parameterised by tLanguage, so the JavaScript and Lua resources must behave identically.
class WorldScript : public ::testing::TestWithParam<tLanguage> {};

}  // namespace

// The scenario runs once per language and checks each result twice: the server log shows what the
// script read back, and the watching client receives the matching message bodies.
TEST_P(WorldScript, TimeWeatherAndCameraReachAWatchingClient) {
    const tLanguage& language = GetParam();
    CGameServer game;
    // The resource is named world, which the config passed to Start below loads.
    WriteScriptResource(game.m_Process, "resources/world", language.m_Name, language.m_File, language.m_Script);
    ASSERT_TRUE(game.Start("<resources><resource src='world'/></resources>", false)) << game.m_Process.Output();
    auto& out = game.m_Process;
    auto alice = game.Player("Alice");

    // 25:00 carries into day 1 at 01:00, 130 minutes into 03:10; 30 seconds are 500 thousandths.
    alice->SendCommand("world");
    // The day reads 1 because the hour overflow carried into it; 7 and false echo the weather and
    // bridge assignments.
    EXPECT_TRUE(out.WaitForLine("time 3 10 30 1 100000 7 false")) << out.Output();
    // Minute -11 at 03:10 counts back to 02:49 of the same day.
    EXPECT_TRUE(out.WaitForLine("backwards 2 49 1")) << out.Output();
    // Bodies are compared byte for byte. Any change to field order, width or byte order in these
    // messages must be mirrored here. The clock row holds hour 3, minute 10 and the 500
    // thousandths as two little-endian bytes. The weather row's first byte is 0 for a plain set.
    // The disabled bridge is eight zero bytes.
    ExpectMessages(*alice, language.m_Name,
                   {
                       {"minute duration", PACKET_WORLD_MINUTE_DURATION, Bytes{0x00, 0xE1, 0xF5, 0x05}},
                       {"clock", PACKET_WORLD_CLOCK, Bytes{3, 10, 0xF4, 0x01}},
                       {"weather", PACKET_WORLD_WEATHER, Bytes{0, 7}},
                       {"bridge", PACKET_BRIDGE_STATE, Bytes(8, 0)},
                   });

    alice->SendCommand("camera");
    // forceWeather(9) changes the weather the script reads back, and the interior reads back as 3.
    EXPECT_TRUE(out.WaitForLine("camera 3 9")) << out.Output();
    // Forced weather carries 1 in the first byte. Both fade bodies end with the duration as a
    // little-endian float: 1.0 when fadeCamera gets no duration, 2.5 when given. The coloured fade
    // adds 0x11223344 in reverse byte order.
    ExpectMessages(*alice, language.m_Name,
                   {
                       {"forced weather", PACKET_WORLD_WEATHER, Bytes{1, 9}},
                       {"fade in", PACKET_FADE_CAMERA, Bytes{1, 0x00, 0x00, 0x80, 0x3F}},
                       {"coloured fade out", PACKET_FADE_CAMERA, Bytes{2, 0x00, 0x00, 0x20, 0x40, 0x44, 0x33, 0x22, 0x11}},
                       {"camera interior", PACKET_CAMERA_INTERIOR, Bytes{3}},
                   });

    alice->SendCommand("errors");
    // Each pair is an attempt name and a fragment its error message must contain. The three
    // session orders fail because this server is not started as game D, unlike the
    // WorldScriptGameD test below.
    const std::pair<const char*, const char*> errors[] = {
        {"session", "Urbo D specific function."},
        {"host", "Urbo D specific function."},
        {"join", "Urbo D specific function."},
        {"fade", "argument 1"},
        {"force", "argument 1"},
        {"hour", ""},
        {"weather", "Weather 256 is out of range (0 to 255)"},
        {"forced", "Weather -1 is out of range (0 to 255)"},
        {"interior", "Interior 300 is out of range (0 to 255)"},
    };
    for (const auto& [name, text] : errors) {
        std::string line;
        // The matched log line is stored in `line`, so the fragment is checked against the whole
        // error text; each wait allows five seconds.
        EXPECT_TRUE(out.WaitForLine(std::string("error ") + name + ": ", std::chrono::seconds(5), &line))
            << language.m_Name << " " << name << "\n" << out.Output();
        EXPECT_NE(line.find(text), std::string::npos) << language.m_Name << ": " << line;
    }
    // An attempt that did not throw prints a "no error: " line, which fails the test for either
    // language.
    EXPECT_FALSE(out.HasLine("no error: ")) << out.Output();
    // Refused values leave the world and the client as they were.
    EXPECT_TRUE(out.WaitForLine("kept 9 3")) << out.Output();

    // The largest hour and minute a script can give carry into days without overflowing.
    alice->SendCommand("extremes");
    // The same line is expected from 1e30 in JavaScript and from `math.maxinteger` in Lua.
    EXPECT_TRUE(out.WaitForLine("extremes 7 7 18")) << out.Output();
}

INSTANTIATE_TEST_SUITE_P(Languages, WorldScript, ::testing::ValuesIn(LANGUAGES),
                         [](const ::testing::TestParamInfo<tLanguage>& info) {
                             // Test names end in the language name, such as javascript or lua.
                             return std::string(info.param.m_Name);
                         });

// On a game D server the session orders reach their clients: hosting and quick-matching carry the
// mode and id; joining copies the host's session and names the host.
TEST(WorldScriptGameD, SessionOrdersReachTheirClients) {
    CGameServer game;
    // The join command is typed by Bob but orders Bob into Alice's session and Alice into a quick
    // match. So each order must reach the client named in the call, not the one who typed the
    // command.
    WriteScriptResource(game.m_Process, "resources/sessions", "javascript", "main.js", R"(
function byName(name) { return getClients().filter(function(c) { return c.name == name; })[0]; }
addCommandHandler('host', function(command, parameters, client) { urbo.hostSession(client, 3, 42); });
addCommandHandler('join', function(command, parameters, client) {
  game.joinSession(client, byName('Alice'));
  game.quickMatch(byName('Alice'), 4, 7);
  console.log('orders sent');
});
)");
    // Set before Start and before any Player call, so every client made below uses the game D
    // request.
    game.m_Request.m_Game = GAME_URBO_D;
    ASSERT_TRUE(game.Start("<game>urbo:d</game><resources><resource src='sessions'/></resources>", false))
        << game.m_Process.Output();
    auto alice = game.Player("Alice");
    auto bob = game.Player("Bob");
    std::vector<TestClient::CTestClient*> all = {alice.get(), bob.get()};
    // Services both clients while either waits, so neither falls behind on messages meant for it.
    auto pump = [&] { ServiceAll(all); };

    alice->SendCommand("host");
    // Mode 3 and id 42 from the script arrive as two little-endian 32-bit values.
    EXPECT_TRUE(alice->WaitFor([&] { return HasBody(*alice, PACKET_HOST_SESSION, Bytes{3, 0, 0, 0, 42, 0, 0, 0}); },
                               CLIENT_WAIT_MS, pump));
    bob->SendCommand("join");
    EXPECT_TRUE(game.m_Process.WaitForLine("orders sent")) << game.m_Process.Output();
    // The join body names the host as one byte followed by three zeros, so only the index's low
    // byte is compared.
    const auto aliceIndex = static_cast<uint8_t>(alice->GetIndex());
    // Bob's join repeats the host's mode and id from Alice's hosting order, then names Alice.
    EXPECT_TRUE(bob->WaitFor(
        [&] { return HasBody(*bob, PACKET_JOIN_SESSION, Bytes{3, 0, 0, 0, 42, 0, 0, 0, aliceIndex, 0, 0, 0}); },
        CLIENT_WAIT_MS, pump));
    // The quick match goes to Alice even though Bob typed the command.
    EXPECT_TRUE(alice->WaitFor([&] { return HasBody(*alice, PACKET_QUICK_MATCH, Bytes{4, 0, 0, 0, 7, 0, 0, 0}); },
                               CLIENT_WAIT_MS, pump));
    // Script errors are logged with this prefix; every order in the join handler must have run
    // without one.
    EXPECT_FALSE(game.m_Process.HasLine("ERROR: Script")) << game.m_Process.Output();
}
