// Client-created vehicles and peds against the real server: the answer with the new id, the
// element reaching another client and following its creator's sync, dropping it, the room a
// spawned-in vehicle needs, the refusals, the per-client limit and the option being off.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Engine/Limits.h"
#include "Engine/ProductInfo.h"
#include "Multiplayer/NetObjectTypes.h"
#include "PlayerSession.h"

using namespace KestroTest;
using namespace Ferrox3D;
using TestClient::BuildLocalPedRequest;
using TestClient::BuildLocalVehicleRequest;
using TestClient::CTestClient;
using TestClient::tLocalElementResult;
using TestClient::tLocalRequest;
using TestClient::tPlayerSync;
using TestClient::tVehicleSync;

namespace {

// Tests client-created vehicles and peds in a real server with one or two test clients.
// CLocalWorld writes a config with the synclocalentities option on or off, joins Alice and
// optionally Bob, and SPAWN_SCRIPT spawns each player at the origin and logs the player count so
// Start can wait for each join. Ask sends a request built by the test client library, pumps every
// client until a new result packet arrives and returns that packet's id. Drop sends a
// delete-elements message and awaits nothing. The tests check the answer's fields, mirroring to
// Bob, refusals, the per-client cap and the option being off.
const char* const SPAWN_SCRIPT =
    "addEventHandler('OnPlayerJoined', function(event, client) {\n"
    "  spawnPlayer(client, [0, 0, 3]);\n"
    "  console.log('spawned ' + getPlayerCount());\n"
    "});\n";

// A vehicle sync record with only the position set. z defaults to 3, the height SPAWN_SCRIPT
// spawns players at, so the distances in the refusal cases are horizontal only.
tVehicleSync VehicleAt(float x, float y, float z = 3) {
    tVehicleSync sync;
    sync.m_Position[0] = x;
    sync.m_Position[1] = y;
    sync.m_Position[2] = z;
    return sync;
}

// Same as VehicleAt, but the record is typed as a ped because peds share the player sync record.
tPlayerSync PedAt(float x, float y, float z = 3) {
    tPlayerSync sync;
    sync.m_Type = ELEMENT_PED;
    sync.m_Position[0] = x;
    sync.m_Position[1] = y;
    sync.m_Position[2] = z;
    return sync;
}

// The reference is echoed back in the answer (checked as 41 below). The create byte stays 0 unless
// a case sets it; in the refusal cases, bytes 1 and 3 bring in a spacing rule that 0 and 2 do not.
tLocalRequest Request(int32_t reference, uint8_t createByte = 0) {
    tLocalRequest request;
    request.m_Reference = reference;
    request.m_CreateByte = createByte;
    return request;
}

// A server running the spawning resource, with Alice (and Bob when asked) joined and spawned at
// the origin.
class CLocalWorld {
public:
    // Returns false at the first step that fails. Alice must log "spawned 1" before Bob joins, so
    // that "spawned 2" can only be his.
    bool Start(bool bSyncLocalEntities, bool bWithBob) {
        WriteScriptResource(m_Game.m_Process, "resources/spawn", "javascript", "main.js", SPAWN_SCRIPT);
        const std::string option = bSyncLocalEntities ? "true" : "false";
        std::vector<uint16_t> ports = PickFreePorts(2);
        m_Game.m_Port = ports[0];
        // Console input stays open for the perf command.
        m_Game.m_Process.WriteConfig(ServerXml(
            "<port>" + std::to_string(ports[0]) + "</port><httpport>" + std::to_string(ports[1]) +
            "</httpport><synclocalentities>" + option + "</synclocalentities><streaminterval>500</streaminterval>"
            "<resources><resource src='spawn'/></resources>"));
        if (!m_Game.m_Process.Start() || !m_Game.m_Process.WaitForLine("Server is now listening"))
            return false;
        m_pAlice = m_Game.Player("Alice");
        // m_All holds every client that WaitFor pumps. It is narrowed when a client disconnects.
        m_All = {m_pAlice.get()};
        if (!m_Game.m_Process.WaitForLine("spawned 1"))
            return false;
        if (bWithBob) {
            m_pBob = m_Game.Player("Bob");
            m_All.push_back(m_pBob.get());
            if (!m_Game.m_Process.WaitForLine("spawned 2"))
                return false;
        }
        return true;
    }

    // Waits on one client's condition while servicing every client in m_All, so the other clients
    // keep answering the server and updating their mirrors during the wait.
    bool WaitFor(CTestClient& client, const std::function<bool()>& condition) {
        return client.WaitFor(condition, CLIENT_WAIT_MS, [this] { ServiceAll(m_All); });
    }

    // The answers the client got so far, in order.
    static std::vector<tLocalElementResult> Results(const CTestClient& client) {
        std::vector<tLocalElementResult> results;
        for (const TestClient::tReceived& received : client.GetReceived()) {
            tLocalElementResult result;
            if (received.m_Id == PACKET_LOCAL_ELEMENT_RESULT) {
                EXPECT_TRUE(TestClient::ReadLocalElementResult(received.m_Payload, result)) << "malformed answer";
                results.push_back(result);
            }
        }
        return results;
    }

    // Sends the request and waits for its answer; the answer's id (-2 when none came).
    int32_t Ask(CTestClient& client, const TestClient::Bytes& request) {
        const size_t before = Results(client).size();
        client.Send(request);
        if (!WaitFor(client, [&] { return Results(client).size() > before; }))
            return -2;
        return Results(client)[before].m_Id;
    }

    // The body is a count of 1 followed by the element id, sent as PACKET_DELETE_ELEMENTS. Callers
    // check the effect themselves, because no answer is awaited here.
    void Drop(CTestClient& client, int32_t id) {
        Ferrox3D::CUnlimitedStream body;
        Ferrox3D::CBinaryWriter writer(&body);
        writer.WriteUInt16(1);
        writer.WriteInt32(id);
        client.Send(TestClient::BuildMessage(PACKET_DELETE_ELEMENTS,
                                             TestClient::Bytes(body.GetData(), body.GetData() + body.GetLength())));
    }

    CGameServer m_Game;
    std::unique_ptr<CTestClient> m_pAlice, m_pBob;
    // Raw pointers into m_pAlice and m_pBob, which own the clients.
    std::vector<CTestClient*> m_All;
};

constexpr int GAME = GAME_URBO_A;

}  // namespace

TEST(LocalElements, SharedVehicleAndPedReachOthersFollowTheirCreatorAndEndWhenDropped) {
    CLocalWorld world;
    ASSERT_TRUE(world.Start(true, true)) << world.m_Game.m_Process.Output();
    CTestClient& alice = *world.m_pAlice;
    CTestClient& bob = *world.m_pBob;

    // The syncer index and the dimension of the record are not the client's to choose.
    tLocalRequest vehicleRequest = Request(41);
    // Bob's index as syncer and dimension 5 are sent on purpose; the checks on Bob's mirror show
    // the server used Alice and dimension 0 instead.
    vehicleRequest.m_Syncer = bob.GetIndex();
    vehicleRequest.m_Dimension = 5;
    alice.Send(BuildLocalVehicleRequest(GAME, vehicleRequest, VehicleAt(20, 0)));
    ASSERT_TRUE(world.WaitFor(alice, [&] { return !CLocalWorld::Results(alice).empty(); }))
        << world.m_Game.m_Process.Output();
    const tLocalElementResult answer = CLocalWorld::Results(alice)[0];
    EXPECT_EQ(answer.m_Type, ELEMENT_VEHICLE);
    EXPECT_EQ(answer.m_Reference, 41);
    // The token set by the request builder must come back unchanged, along with the reference.
    EXPECT_EQ(answer.m_Token, vehicleRequest.m_Token);
    const int32_t vehicleId = answer.m_Id;
    ASSERT_GT(vehicleId, 0);

    ASSERT_TRUE(world.WaitFor(bob, [&] { return bob.Elements().Find(vehicleId) != nullptr; }))
        << world.m_Game.m_Process.Output();
    const TestClient::tMirroredElement& seen = *bob.Elements().Find(vehicleId);
    EXPECT_EQ(seen.m_Type, ELEMENT_VEHICLE);
    EXPECT_EQ(seen.m_Model, 400);
    EXPECT_EQ(seen.m_Syncer, alice.GetIndex());
    EXPECT_EQ(seen.m_Dimension, 0);
    EXPECT_EQ(seen.m_Position[0], 20);
    // Alice has the vehicle already: streaming (which served her first) never sent her its create
    // record; she knows it only from the syncer announcement, so her mirror has no model for it.
    const TestClient::tMirroredElement* pOwn = alice.Elements().Find(vehicleId);
    EXPECT_TRUE(pOwn == nullptr || pOwn->m_Model == -1);

    // This is Alice's second answer, so its type is read at index 1 of Results.
    const int32_t pedId =
        world.Ask(alice, BuildLocalPedRequest(GAME, Request(42), PedAt(0, 20)));
    ASSERT_GT(pedId, 0);
    EXPECT_EQ(CLocalWorld::Results(alice)[1].m_Type, ELEMENT_PED);
    ASSERT_TRUE(world.WaitFor(bob, [&] { return bob.Elements().Find(pedId) != nullptr; }));
    EXPECT_EQ(bob.Elements().Find(pedId)->m_PedType, 4);

    // Its creator syncs it: the move reaches Bob. (A vehicle's sync goes out only while someone sits in it.)
    tPlayerSync moved = PedAt(0, 25);
    moved.m_Id = pedId;
    // The sync carries the ped's id, so it moves the ped rather than Alice's own player.
    alice.Send(TestClient::BuildPlayerSync(GAME, moved), 1);
    EXPECT_TRUE(world.WaitFor(bob, [&] {
        const TestClient::tMirroredElement* pSeen = bob.Elements().Find(pedId);
        return pSeen && pSeen->m_Position[1] == 25;
    })) << world.m_Game.m_Process.Output();

    // Dropping it (message 12) ends the shared vehicle for everyone.
    world.Drop(alice, vehicleId);
    EXPECT_TRUE(world.WaitFor(bob, [&] { return bob.Elements().Find(vehicleId) == nullptr; }))
        << world.m_Game.m_Process.Output();

    // Its creator leaving hands the ped to Bob, who still holds it; once he drops it, it is gone.
    alice.DisconnectTransport(0);
    // Alice is no longer pumped once her transport is closed; waiting now services only Bob.
    world.m_All = {&bob};
    EXPECT_TRUE(world.WaitFor(bob, [&] {
        const TestClient::tMirroredElement* pSeen = bob.Elements().Find(pedId);
        return pSeen && pSeen->m_Syncer == bob.GetIndex();
    })) << world.m_Game.m_Process.Output();
    world.Drop(bob, pedId);
    // perf prints the server's element count; once both shared elements are gone, only Bob's
    // player remains.
    ASSERT_TRUE(world.m_Game.m_Process.WriteInput("perf\n"));
    // Bob's player is the only element left.
    EXPECT_TRUE(world.WaitFor(bob, [&] { return world.m_Game.m_Process.HasLine("elements: 1,"); }))
        << world.m_Game.m_Process.Output();
}

// Sends each case in turn on one connection. A missing answer ends the test, and a case counts as
// accepted exactly when its id is positive.
TEST(LocalElements, RequestsThatCarryMoreThanTheClientOwnsOrAreMalformedAreRefused) {
    CLocalWorld world;
    ASSERT_TRUE(world.Start(true, false)) << world.m_Game.m_Process.Output();
    CTestClient& alice = *world.m_pAlice;

    struct tCase {
        const char* m_Name;
        bool m_bAccepted;
        std::function<TestClient::Bytes()> m_Build;
    };
    // Returns a builder rather than bytes, so each case's request is built only when it is sent.
    // Vehicles use reference 1 and peds reference 2.
    auto vehicle = [](std::function<void(tLocalRequest&)> change, tVehicleSync sync = VehicleAt(0, -40)) {
        return [change, sync] {
            tLocalRequest request = Request(1);
            change(request);
            return BuildLocalVehicleRequest(GAME, request, sync);
        };
    };
    auto ped = [](std::function<void(tLocalRequest&)> change, tPlayerSync sync = PedAt(0, -40)) {
        return [change, sync] {
            tLocalRequest request = Request(2);
            change(request);
            return BuildLocalPedRequest(GAME, request, sync);
        };
    };
    auto none = [](tLocalRequest&) {};
    // spawnedIn sets the create byte. With bytes 1 and 3, a vehicle 9.9 from the player at the
    // origin is refused and one at 10.0 is accepted; with byte 2 at 9.9, or byte 0 right at the
    // player, it is accepted.
    auto spawnedIn = [](uint8_t createByte) { return [createByte](tLocalRequest& r) { r.m_CreateByte = createByte; }; };
    // A ped claiming to sit in vehicle 9999, which Alice never created.
    tPlayerSync inStrangeVehicle = PedAt(0, -40);
    inStrangeVehicle.m_VehicleId = 9999;
    inStrangeVehicle.m_VehicleState = 3;
    // The players stand at the origin; the accepted rows stay out of each other's way.
    const tCase cases[] = {
        {"a well-formed vehicle", true, vehicle(none)},
        {"a well-formed ped", true, ped(none)},
        {"a create record cut short", false, vehicle([](tLocalRequest& r) { r.m_Cut = 100; })},
        {"a sync record cut short", false, vehicle([](tLocalRequest& r) { r.m_Cut = 1; })},
        {"a ped sync record cut short", false, ped([](tLocalRequest& r) { r.m_Cut = 1; })},
        {"a byte after the records", false, vehicle([](tLocalRequest& r) { r.m_Extra = {0}; })},
        {"records longer than any pair", false,
         vehicle([](tLocalRequest& r) { r.m_Extra.assign(MAX_LOCAL_ELEMENT_RECORDS, 0); })},
        {"a parent", false, vehicle([](tLocalRequest& r) { r.m_Parent = 1; })},
        {"a name", false, ped([](tLocalRequest& r) { r.m_Name = "spawnpoint"; })},
        {"element data", false, vehicle([](tLocalRequest& r) { r.m_DataKey = "owner"; })},
        {"a ped in a vehicle the client does not have", false, ped(none, inStrangeVehicle)},
        {"a non-finite position", false, vehicle(none, VehicleAt(NAN, 0))},
        {"spawned in (1) 9.9 from a player", false, vehicle(spawnedIn(1), VehicleAt(0, 9.9f))},
        {"spawned in (3) 9.9 from a player", false, vehicle(spawnedIn(3), VehicleAt(-9.9f, 0))},
        {"spawned in (1) 10.0 from a player", true, vehicle(spawnedIn(1), VehicleAt(10, 0))},
        {"create byte 2 9.9 from a player", true, vehicle(spawnedIn(2), VehicleAt(0, 9.9f))},
        {"create byte 0 at a player", true, vehicle(none, VehicleAt(0, 0, 3))},
        {"a ped at a player", true, ped(none, PedAt(0, 0))},
    };
    for (const tCase& c : cases) {
        const int32_t id = world.Ask(alice, c.m_Build());
        ASSERT_NE(id, -2) << c.m_Name << ": no answer\n" << world.m_Game.m_Process.Output();
        EXPECT_EQ(id > 0, c.m_bAccepted) << c.m_Name << ": id " << id;
    }
    // Refusals answer with an id instead of dropping the connection.
    EXPECT_TRUE(alice.IsConnected());
}

TEST(LocalElements, OneClientMayShareOnlySoManyElementsAtOnce) {
    CLocalWorld world;
    ASSERT_TRUE(world.Start(true, false)) << world.m_Game.m_Process.Output();
    CTestClient& alice = *world.m_pAlice;
    std::vector<int32_t> ids;
    for (size_t i = 0; i < MAX_LOCAL_ELEMENTS_PER_CLIENT; ++i) {
        // All requests use the same spot, which is allowed because create byte 0 has no spacing
        // rule.
        ids.push_back(world.Ask(alice, BuildLocalPedRequest(GAME, Request(static_cast<int32_t>(i)), PedAt(5, 5))));
        ASSERT_GT(ids.back(), 0) << "request " << i;
    }
    // The request past MAX_LOCAL_ELEMENTS_PER_CLIENT is answered with -1 rather than ignored.
    EXPECT_EQ(world.Ask(alice, BuildLocalPedRequest(GAME, Request(100), PedAt(5, 5))), -1);
    // Dropping one makes room for another.
    world.Drop(alice, ids[0]);
    // The delete was sent before this request on the same connection, so the freed place is
    // available when the request arrives.
    EXPECT_GT(world.Ask(alice, BuildLocalPedRequest(GAME, Request(101), PedAt(5, 5))), 0);
}

TEST(LocalElements, RequestsAreIgnoredWhileTheOptionIsOff) {
    CLocalWorld world;
    ASSERT_TRUE(world.Start(false, false)) << world.m_Game.m_Process.Output();
    CTestClient& alice = *world.m_pAlice;
    alice.Send(BuildLocalVehicleRequest(GAME, Request(1), VehicleAt(0, 40)));
    alice.Send(BuildLocalPedRequest(GAME, Request(2), PedAt(0, 40)));
    // The chat line comes back after anything the requests could have caused.
    alice.SendChat("fence");
    ASSERT_TRUE(alice.WaitForMessage(PACKET_CHAT, CLIENT_WAIT_MS)) << world.m_Game.m_Process.Output();
    // No result packet arrived before the chat echo, so neither request was answered.
    EXPECT_EQ(alice.CountReceived(PACKET_LOCAL_ELEMENT_RESULT), 0u);
    ASSERT_TRUE(world.m_Game.m_Process.WriteInput("perf\n"));
    // A count of 1, Alice's player, shows neither request created an element.
    EXPECT_TRUE(world.WaitFor(alice, [&] { return world.m_Game.m_Process.HasLine("elements: 1,"); }))
        << world.m_Game.m_Process.Output();
}
