// The server's resource manager and the world: a stopping resource takes its elements, and only those.
#include <gtest/gtest.h>
#include "Multiplayer/WorldFixture.h"
#include "Scripting/Resource.h"
#include "Server/ServerResourceMgr.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;
using world_test::CTestElement;

// Four elements are registered: two owned by "mine", one by "other" and one by no resource.
// Removing the things of "mine" unregisters elements 0 and 2 alone, which leaves 2 in the world.
TEST(ServerResourceMgr, RemovingAResourcesThingsDestroysItsElementsOnly) {
    CUrboServer server;
    CNetObjectMgr& world = server.GetNetObjectMgr();
    Strong<CResource> pMine = Strong<CResource>::Adopt(new CResource(&server.GetResourceMgr(), "mine"));
    Strong<CResource> pOther = Strong<CResource>::Adopt(new CResource(&server.GetResourceMgr(), "other"));
    // The owner is set before registration, so the element already carries its resource when the
    // removal runs.
    auto make = [&](CResource* pOwner) {
        Strong<CTestElement> pElement = Strong<CTestElement>::Adopt(new CTestElement(&world, 1));
        pElement->SetResource(pOwner);
        EXPECT_TRUE(world.RegisterNetObject(pElement));
        return pElement;
    };
    // The Strong references keep unregistered elements alive, so their flags can still be read
    // afterwards.
    Strong<CTestElement> elements[] = {make(pMine), make(pOther), make(pMine), make(nullptr)};
    ASSERT_EQ(world.GetObjectCount(), 4u);

    server.GetResourceMgr().RemoveThingsAssociatedWithResource(pMine);

    EXPECT_FALSE(elements[0]->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_TRUE(elements[1]->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_FALSE(elements[2]->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_TRUE(elements[3]->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_EQ(world.GetObjectCount(), 2u);
    // Destroys the elements that are still registered before the server goes away.
    world.DestroyAll();
}
