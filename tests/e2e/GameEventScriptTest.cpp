// The game events of JavaScript and Lua resources in the real server, raised by the messages two
// test clients send and by streaming: each arrives with its arguments, a cancelled one has no
// effect, and messages about elements the sender does not sync raise nothing.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "ElementMessages.h"
#include "Engine/BinaryIO.h"
#include "Engine/Stream.h"
#include "Multiplayer/NetObjectTypes.h"
#include "PlayerSession.h"

using namespace KestroTest;
using TestClient::Bytes;
using TestClient::CTestClient;
using Ferrox3D::PACKET_HEADER_SIZE;

namespace {

// The same scenario in each language. Every handled event is logged as "event NAME/ARGUMENT-COUNT"
// and its arguments (elements as e<id>, clients as c<index>, null as null); entering `barred`,
// streaming `hidden` in and every destruction are cancelled; /destroy destroys `barred`.
const char* const JS_SCRIPT = R"(
var hidden = game.createVehicle(412, [0, 5, 3]);
var free = game.createVehicle(410, [5, 0, 3]);
var barred = game.createVehicle(411, [-5, 0, 3]);
var pickup = game.createPickup(1240, [0, -5, 3]);
addEventHandler('OnPlayerJoined', function(event, client) { spawnPlayer(client, [0, 0, 3]); });
var formats = {OnPedSpawn: 'e', OnPedJump: 'e', OnPedCrouch: 'e', OnPedUncrouch: 'e', OnPedFall: 'ennn',
               OnPedWasted: 'eennc', OnPedEnterVehicle: 'een', OnPedExitVehicle: 'ee', OnPickupCollected: 'ee',
               OnElementDestroy: 'e', OnElementStreamIn: 'ec', OnElementStreamOut: 'ec'};
function show(kind, value) {
  if (value === null || value === undefined) return 'null';
  return kind == 'e' ? 'e' + value.id : kind == 'c' ? 'c' + value.index : String(value);
}
Object.keys(formats).forEach(function(name) {
  addEventHandler(name, function(event) {
    var element = arguments[1];
    if (name.indexOf('OnElementStream') == 0 && element != free) {
      if (element == hidden) event.preventDefault();
      return;
    }
    var parts = ['event ' + name + '/' + (arguments.length - 1)];
    for (var i = 0; i < formats[name].length; ++i) parts.push(show(formats[name][i], arguments[i + 1]));
    console.log(parts.join(' '));
    if ((name == 'OnPedEnterVehicle' && arguments[2] == barred) || name == 'OnElementDestroy')
      event.preventDefault();
  });
});
addCommandHandler('destroy', function(command, parameters, client) {
  console.log('destroyed ' + destroyElement(barred));
});
)";

// Mirrors JS_SCRIPT: select('#', ...) counts trailing nils as JavaScript's arguments.length does,
// so the logged /N counts agree; arguments[1] is the element because Lua tables start at 1; and %g
// prints 7, -3 and -2 as JavaScript's String does.
const char* const LUA_SCRIPT = R"(
local hidden = game.createVehicle(412, {0, 5, 3})
local free = game.createVehicle(410, {5, 0, 3})
local barred = game.createVehicle(411, {-5, 0, 3})
local pickup = game.createPickup(1240, {0, -5, 3})
addEventHandler('OnPlayerJoined', function(event, client) spawnPlayer(client, {0, 0, 3}) end)
local formats = {OnPedSpawn = 'e', OnPedJump = 'e', OnPedCrouch = 'e', OnPedUncrouch = 'e', OnPedFall = 'ennn',
                 OnPedWasted = 'eennc', OnPedEnterVehicle = 'een', OnPedExitVehicle = 'ee', OnPickupCollected = 'ee',
                 OnElementDestroy = 'e', OnElementStreamIn = 'ec', OnElementStreamOut = 'ec'}
local function show(kind, value)
  if value == nil then return 'null' end
  if kind == 'e' then return string.format('e%d', value.id) end
  if kind == 'c' then return string.format('c%d', value.index) end
  return string.format('%g', value)
end
for name, format in pairs(formats) do
  addEventHandler(name, function(event, ...)
    local count, arguments = select('#', ...), {...}
    if name:find('OnElementStream') == 1 and arguments[1] ~= free then
      if arguments[1] == hidden then event:preventDefault() end
      return
    end
    local parts = {'event ' .. name .. '/' .. count}
    for i = 1, #format do parts[#parts + 1] = show(format:sub(i, i), arguments[i]) end
    print(table.concat(parts, ' '))
    if (name == 'OnPedEnterVehicle' and arguments[2] == barred) or name == 'OnElementDestroy' then
      event:preventDefault()
    end
  end)
end
addCommandHandler('destroy', function(command, parameters, client)
  print('destroyed ' .. tostring(destroyElement(barred)))
end)
)";

// Each entry runs the whole test once, giving the test name suffix and the language the resource
// is written in.
const tLanguage LANGUAGES[] = {
    {"javascript", "main.js", JS_SCRIPT},
    {"lua", "main.lua", LUA_SCRIPT},
};

// Writes the payload through the callback into a stream, then wraps its bytes with id by
// BuildMessage.
Bytes Message(uint32_t id, const std::function<void(Ferrox3D::CBinaryWriter&)>& write) {
    Ferrox3D::CUnlimitedStream stream;
    Ferrox3D::CBinaryWriter writer(&stream);
    write(writer);
    return TestClient::BuildMessage(id, Bytes(stream.GetData(), stream.GetData() + stream.GetLength()));
}

// The payload is only the ped's 32-bit id.
Bytes PedMessage(uint32_t id, int32_t pedId) {
    return Message(id, [&](Ferrox3D::CBinaryWriter& w) { w.WriteInt32(pedId); });
}

// a and b are two bytes that appear as the third and fourth logged arguments of OnPedWasted; a
// killer of -1 is logged as null.
Bytes Wasted(int32_t pedId, int32_t killerId, uint8_t a, uint8_t b) {
    return Message(PACKET_PED_WASTED, [&](Ferrox3D::CBinaryWriter& w) {
        w.WriteInt32(pedId);
        w.WriteInt32(killerId);
        w.WriteUInt8(a);
        w.WriteUInt8(b);
    });
}

// Pickup first, then ped, the order OnPickupCollected logs them in.
Bytes Collected(int32_t pickupId, int32_t pedId) {
    return Message(PACKET_PICKUP_COLLECTED, [&](Ferrox3D::CBinaryWriter& w) {
        w.WriteInt32(pickupId);
        w.WriteInt32(pedId);
    });
}

// The actions of every PACKET_PED_VEHICLE_ACTION the client received, in order.
std::vector<uint8_t> VehicleActions(const CTestClient& client) {
    std::vector<uint8_t> actions;
    // The action is the byte after the header and a four-byte field; the size test keeps that
    // index in range, and shorter messages are skipped.
    for (const TestClient::tReceived& received : client.GetReceived())
        if (received.m_Id == PACKET_PED_VEHICLE_ACTION && received.m_Payload.size() > PACKET_HEADER_SIZE + 4)
            actions.push_back(received.m_Payload[PACKET_HEADER_SIZE + 4]);
    return actions;
}

// Pickups compare m_PickupModel, everything else m_Model; returns the first match in map order, or
// -1 when the client holds no such element.
int32_t FindModel(CTestClient& client, int32_t type, int32_t model) {
    for (const auto& [id, element] : client.Elements().m_Elements)
        if (element.m_Type == type && (type == Ferrox3D::ELEMENT_PICKUP ? element.m_PickupModel : element.m_Model) == model)
            return id;
    return -1;
}

// Counts lines containing text anywhere, so "event OnPedWasted/" counts every wasted event
// whatever its arguments.
size_t CountLines(CServerProcess& server, const std::string& text) {
    std::vector<std::string> lines = server.Lines();
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The leading space joins the pieces into a log line: E(7) is " e7", as show() prints an element.
std::string E(int32_t id) { return " e" + std::to_string(id); }
std::string C(const CTestClient& client) { return " c" + std::to_string(client.GetIndex()); }

// Parameterized by tLanguage; each instance runs one language's script through the same scenario.
class GameEventScript : public ::testing::TestWithParam<tLanguage> {
protected:
    // Each run writes the language's script as the events resource and starts the server with a
    // 500 ms stream interval.
    void SetUp() override {
        const tLanguage& language = GetParam();
        WriteScriptResource(Server(), "resources/events", language.m_Name, language.m_File, language.m_Script);
        ASSERT_TRUE(m_Game.Start("<resources><resource src='events'/></resources><streaminterval>500</streaminterval>",
                                 false))
            << Server().Output();
    }

    CServerProcess& Server() { return m_Game.m_Process; }

    // Polls on Anna while servicing both clients, so Ben keeps receiving while a condition about
    // him is awaited.
    bool Wait(const std::function<bool()>& condition) {
        return m_pAnna->WaitFor(condition, CLIENT_WAIT_MS, [this] { ServiceAll({m_pAnna.get(), m_pBen.get()}); });
    }
    // Polls, servicing both clients, until the server has printed line.
    bool WaitForLine(const std::string& line) {
        return Wait([&] { return Server().HasLine(line); });
    }

    CGameServer m_Game;
    std::unique_ptr<CTestClient> m_pAnna, m_pBen;
};

TEST_P(GameEventScript, ClientMessagesAndStreamingRaiseTheGameEventsWithTheirArguments) {
    m_pAnna = m_Game.Player("Anna");
    m_pBen = m_Game.Player("Ben");
    CTestClient& anna = *m_pAnna;
    CTestClient& ben = *m_pBen;
    using namespace Ferrox3D;
    int32_t free = -1, barred = -1, pickup = -1;
    // Element ids come from the server, so they are read from Anna's mirror; the wait also needs
    // each client to hold the other's ped and Ben to hold free.
    ASSERT_TRUE(Wait([&] {
        free = FindModel(anna, ELEMENT_VEHICLE, 410);
        barred = FindModel(anna, ELEMENT_VEHICLE, 411);
        pickup = FindModel(anna, ELEMENT_PICKUP, 1240);
        return free >= 0 && barred >= 0 && pickup >= 0 && anna.Elements().Find(ben.Mirror().m_LocalPlayer) &&
               ben.Elements().Find(anna.Mirror().m_LocalPlayer) && ben.Elements().Find(free);
    })) << Server().Output();
    // Each client's own ped id, taken from its own mirror.
    const int32_t annasPed = anna.Mirror().m_LocalPlayer, bensPed = ben.Mirror().m_LocalPlayer;

    // Spawning and streaming; `hidden` was refused in the passes that streamed `free` in.
    for (const std::string& line :
         {"event OnPedSpawn/1" + E(annasPed), "event OnPedSpawn/1" + E(bensPed),
          "event OnElementStreamIn/2" + E(free) + C(anna), "event OnElementStreamIn/2" + E(free) + C(ben)})
        EXPECT_TRUE(WaitForLine(line)) << line << "\n" << Server().Output();
    // 412 is hidden, whose stream-in handler cancels, so neither client ever receives it.
    EXPECT_EQ(FindModel(anna, ELEMENT_VEHICLE, 412), -1);
    EXPECT_EQ(FindModel(ben, ELEMENT_VEHICLE, 412), -1);

    // Ped messages from their syncer: the event, and the message relayed to the other client.
    struct tRelayedCase {
        const char* m_Name;
        Bytes m_Message;
        std::string m_Line;
    };
    // The fall payload is ped, 7, -3 and a byte 0xFE, which the expected line shows as -2.
    const tRelayedCase relayed[] = {
        {"jump", PedMessage(PACKET_PED_JUMP, annasPed), "event OnPedJump/1" + E(annasPed)},
        {"crouch", PedMessage(PACKET_PED_CROUCH, annasPed), "event OnPedCrouch/1" + E(annasPed)},
        {"uncrouch", PedMessage(PACKET_PED_UNCROUCH, annasPed), "event OnPedUncrouch/1" + E(annasPed)},
        {"fall", Message(PACKET_PED_FALL, [&](CBinaryWriter& w) {
             w.WriteInt32(annasPed);
             w.WriteInt32(7);
             w.WriteInt32(-3);
             w.WriteUInt8(0xFE);
         }),
         "event OnPedFall/4" + E(annasPed) + " 7 -3 -2"},
    };
    for (const tRelayedCase& c : relayed) {
        // The message id is read back from bytes 4 to 7, little-endian, so the wait can count
        // Ben's copies of this message type.
        const uint32_t id = c.m_Message[4] | c.m_Message[5] << 8 | c.m_Message[6] << 16 | c.m_Message[7] << 24;
        ASSERT_TRUE(anna.Send(c.m_Message));
        // Each case uses a different id, so Ben's count of 1 is this message's relayed copy.
        EXPECT_TRUE(WaitForLine(c.m_Line) && Wait([&] { return ben.CountReceived(id) == 1; }))
            << c.m_Name << "\n" << Server().Output();
    }

    // Wasted, with and without a killer: an event only.
    anna.Send(Wasted(annasPed, bensPed, 4, 5));
    // With killer -1 the second logged argument is null; the client argument is Anna's in both
    // lines.
    anna.Send(Wasted(annasPed, -1, 0, 0));
    EXPECT_TRUE(WaitForLine("event OnPedWasted/5" + E(annasPed) + E(bensPed) + " 4 5" + C(anna))) << Server().Output();
    EXPECT_TRUE(WaitForLine("event OnPedWasted/5" + E(annasPed) + " null 0 0" + C(anna))) << Server().Output();

    // Entering: accepted for `free` (driver's door: 1), cancelled for `barred` (passenger: 0), which
    // nobody hears of; the jump that follows reaches Ben after anything the cancelled request sent.
    anna.Send(TestClient::BuildPedVehicleAction(annasPed, PED_ACTION_ENTER, free));
    anna.Send(TestClient::BuildPedVehicleAction(annasPed, PED_ACTION_ENTER_PASSENGER, barred));
    anna.Send(PedMessage(PACKET_PED_JUMP, annasPed));
    EXPECT_TRUE(WaitForLine("event OnPedEnterVehicle/3" + E(annasPed) + E(free) + " 1")) << Server().Output();
    EXPECT_TRUE(WaitForLine("event OnPedEnterVehicle/3" + E(annasPed) + E(barred) + " 0")) << Server().Output();
    // Two: the earlier relayed jump and the one just sent, so the action check below sees a
    // settled list.
    EXPECT_TRUE(Wait([&] { return ben.CountReceived(PACKET_PED_JUMP) == 2; })) << Server().Output();
    // Only the accepted enter for free reached Ben.
    EXPECT_EQ(VehicleActions(ben), std::vector<uint8_t>{PED_ACTION_ENTER});

    // Exiting needs the ped in a vehicle, which only its sync tells the server.
    TestClient::tPlayerSync inside;
    inside.m_Id = annasPed;
    // Vehicle state 3 with vehicle free puts the ped in free; the wait below shows the server has
    // applied it before the exit is sent.
    inside.m_VehicleState = 3;
    inside.m_VehicleId = free;
    anna.Send(TestClient::BuildPlayerSync(1, inside), PACKET_CHANNEL_SYNC);
    ASSERT_TRUE(Wait([&] {
        const TestClient::tMirroredElement* pPed = ben.Elements().Find(annasPed);
        return pPed && pPed->m_VehicleId == free;
    })) << Server().Output();
    // The exit names no vehicle; the event's second argument comes from the sync above.
    anna.Send(TestClient::BuildPedVehicleAction(annasPed, PED_ACTION_EXIT));
    EXPECT_TRUE(WaitForLine("event OnPedExitVehicle/2" + E(annasPed) + E(free))) << Server().Output();
    const std::vector<uint8_t> enterThenExit = {PED_ACTION_ENTER, PED_ACTION_EXIT};
    // Waited for first so the equality checks see complete lists, not partial ones.
    EXPECT_TRUE(Wait([&] { return VehicleActions(anna).size() == 2 && VehicleActions(ben).size() == 2; }));
    EXPECT_EQ(VehicleActions(anna), enterThenExit);
    EXPECT_EQ(VehicleActions(ben), enterThenExit);

    // The pickup's syncer collects it.
    anna.Send(Collected(pickup, annasPed));
    EXPECT_TRUE(WaitForLine("event OnPickupCollected/2" + E(pickup) + E(annasPed))) << Server().Output();

    // Ben syncs neither Anna's ped nor the pickup: only his own jump, sent last, raises an event.
    ben.Send(PedMessage(PACKET_PED_JUMP, annasPed));
    // Every message here names Anna's ped or pickup, which Ben does not sync, or asks to put her
    // ped into barred.
    ben.Send(Wasted(annasPed, bensPed, 1, 1));
    ben.Send(Collected(pickup, bensPed));
    ben.Send(TestClient::BuildPedVehicleAction(annasPed, PED_ACTION_ENTER, barred));
    ben.Send(PedMessage(PACKET_PED_JUMP, bensPed));
    EXPECT_TRUE(WaitForLine("event OnPedJump/1" + E(bensPed))) << Server().Output();
    // Anna's two jumps: the relayed case and the one sent after the enter requests.
    EXPECT_EQ(CountLines(Server(), "event OnPedJump/1" + E(annasPed)), 2u);
    // Two wasted, one collected and two enters are all Anna's own; Ben's messages added none.
    EXPECT_EQ(CountLines(Server(), "event OnPedWasted/"), 2u);
    EXPECT_EQ(CountLines(Server(), "event OnPickupCollected/"), 1u);
    EXPECT_EQ(CountLines(Server(), "event OnPedEnterVehicle/"), 2u);

    // A registered element's destruction cannot be cancelled.
    anna.SendCommand("destroy");
    // The OnElementDestroy handler cancels every destruction, yet destroyElement returns true and
    // both clients lose barred.
    EXPECT_TRUE(WaitForLine("event OnElementDestroy/1" + E(barred))) << Server().Output();
    EXPECT_TRUE(WaitForLine("destroyed true")) << Server().Output();
    EXPECT_TRUE(Wait([&] { return !anna.Elements().Find(barred) && !ben.Elements().Find(barred); }));

    // Walking far away streams `free` out of Anna's world.
    TestClient::tPlayerSync away;
    away.m_Id = annasPed;
    // Only x is set: 1000 units away from free at (5, 0, 3).
    away.m_Position[0] = 1000;
    anna.Send(TestClient::BuildPlayerSync(1, away), PACKET_CHANNEL_SYNC);
    // free is the only element the stream handlers log, and the client argument is Anna's.
    EXPECT_TRUE(WaitForLine("event OnElementStreamOut/2" + E(free) + C(anna))) << Server().Output();
    EXPECT_TRUE(Wait([&] { return !anna.Elements().Find(free); }));
    // Checked after all waits, so a script error from any handler fails the run even when every
    // expected line appeared.
    EXPECT_FALSE(Server().HasLine("SCRIPT ERROR")) << Server().Output();
    EXPECT_FALSE(Server().HasLine("Error")) << Server().Output();
}

// Names the instances javascript and lua from m_Name.
INSTANTIATE_TEST_SUITE_P(Languages, GameEventScript, ::testing::ValuesIn(LANGUAGES),
                         [](const ::testing::TestParamInfo<tLanguage>& info) { return std::string(info.param.m_Name); });

}  // namespace
