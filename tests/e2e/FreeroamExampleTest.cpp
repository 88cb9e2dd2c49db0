// The shipped freeroam example: a joining player is spawned, sees the map's vehicles and pickups
// streamed in, and /car puts one more vehicle beside them.
#include <gtest/gtest.h>
#include "Multiplayer/NetObjectTypes.h"
#include "PlayerSession.h"
#include "ShippedResources.h"

using namespace KestroTest;

namespace {
// Adds one per mirrored element of the given type, since the bool comparison converts to 0 or 1.
size_t CountOfType(TestClient::CTestClient& client, int32_t type) {
    size_t count = 0;
    for (const auto& [id, element] : client.Elements().m_Elements)
        count += element.m_Type == type;
    return count;
}
}  // namespace

TEST(FreeroamExample, SpawnsPlayersStreamsTheMapAndMakesCars) {
    CGameServer game;
    CServerProcess& server = game.m_Process;
    ASSERT_NO_FATAL_FAILURE(CopyShippedResource(server, FREEROAM_FILES));
    ASSERT_TRUE(game.Start("<resources><resource src='freeroam'/></resources>", false)) << server.Output();
    // Waited for before Anna joins, so the counts checked below are those of the map alone.
    EXPECT_TRUE(server.WaitForLine("freeroam: 4 vehicles and 2 pickups on the map")) << server.Output();

    auto pAnna = game.Player("Anna");
    EXPECT_TRUE(pAnna->WaitFor(
        [&] {
            // One player, Anna's own, plus the four vehicles and two pickups the log line
            // reported.
            return CountOfType(*pAnna, Ferrox3D::ELEMENT_PLAYER) == 1 &&
                   CountOfType(*pAnna, Ferrox3D::ELEMENT_VEHICLE) == 4 && CountOfType(*pAnna, Ferrox3D::ELEMENT_PICKUP) == 2;
        },
        CLIENT_WAIT_MS))
        << server.Output();
    // /car with model 410; the wait below passes once any mirrored vehicle has that model.
    pAnna->SendCommand("car", "410");
    EXPECT_TRUE(pAnna->WaitFor(
        [&] {
            for (const auto& [id, element] : pAnna->Elements().m_Elements)
                if (element.m_Type == Ferrox3D::ELEMENT_VEHICLE && element.m_Model == 410)
                    return true;
            return false;
        },
        CLIENT_WAIT_MS))
        << server.Output();
    // Fails on any log line containing Error, even when every wait above passed.
    EXPECT_FALSE(server.HasLine("Error")) << server.Output();
}
