// Elements made, changed and destroyed by JavaScript and Lua resources in the real server, seen by
// a watching test client; the map loader on a fixture map; the element script errors.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include "Multiplayer/NetObjectTypes.h"
#include "PlayerSession.h"

using namespace KestroTest;
using namespace Ferrox3D;
using TestClient::tMirroredElement;

namespace {

// The same scenario in each language: build on "build", change on "change", errors on "errors",
// destroy on "destroy"; the map resource goes on "dropmap".
const char* const JS_SCRIPT = R"(
var made = {};
addEventHandler('OnPlayerJoined', function(event, client) {
  spawnPlayer(client, [0, 0, 3]);
  console.log('player ' + (client.player instanceof game.Player) + ' ' + (getClientFromPlayerElement(client.player) == client));
});
function report(v) {
  var p = v.position;
  console.log('map vehicle ' + v.modelIndex + ' at ' + p.x + ',' + p.y + ',' + p.z + ' heading ' +
              v.heading.toFixed(2) + ' colours ' + v.colour1 + ',' + v.colour2);
}
getVehicles().forEach(report);
getPickups().forEach(function(p) { console.log('map pickup at ' + p.position.x + ',' + p.position.y); });
addCommandHandler('build', function(command, parameters, client) {
  made.vehicle = game.createVehicle(400, [5, 0, 3]);
  made.train = urbo.createVehicle(124, [0, 5, 3]);
  made.ped = game.createPed(7, [-5, 0, 3]);
  made.object = game.createObject(1337, [0, -5, 3]);
  made.building = game.createBuilding(1338, [3, 3, 3]);
  made.blip = game.createBlip(5, [1, 1, 1]);
  made.attached = game.createBlipAttachedTo(made.vehicle, 0, 3, 7);
  made.pickup = game.createPickup(1240, [2, 2, 3], 3);
  made.marker = game.createSphere([4, 4, 3], 2.5);
  console.log('built ' + (made.vehicle instanceof game.Vehicle) + ' ' + (made.train instanceof urbo.Train) + ' ' +
              made.vehicle.isType(ELEMENT_PHYSICAL) + ' ' + getPeds().length + ' ' + getElementCount() + ' ' +
              (getElementFromId(-1) === null) + ' ' + (made.attached.parent == made.vehicle) + ' ' +
              (made.vehicle.resource == thisResource));
});
addCommandHandler('change', function(command, parameters, client) {
  var v = made.vehicle;
  v.position = [6, 1, 3];
  v.heading = 1.5;
  v.modelIndex = 401;
  v.interior = 2;
  v.setColours(1, 2, 3, 4);
  v.setData('owner', 'alice');
  v.lockedStatus = 6;
  made.ped.dimension = 5;
  made.ped.netFlags.onAllDimensions = false;
  v.setSyncer(client, true);
  v.syncer = null;
  var kept = v.syncer == client;
  v.setSyncer(null);
  console.log('syncer ' + kept + ' ' + v.syncerId + ' ' + v.netFlags.forcedSyncer);
  console.log('changed ' + v.position.x + ' ' + v.heading.toFixed(2) + ' ' + v.getData('owner') + ' ' +
              v.locked + ' ' + made.ped.netFlags.registered);
});
function attempt(name, f) {
  try { f(); console.log('no error: ' + name); } catch (e) { console.log('error ' + name + ': ' + e.message); }
}
addCommandHandler('errors', function(command, parameters, client) {
  attempt('lock', function() { made.vehicle.lockedStatus = 7; });
  attempt('pickup', function() { game.createPickup(1240, [0, 0, 0], 0); });
  attempt('data', function() { made.vehicle.setData('big', 'x'.repeat(70000)); });
  attempt('getrot', function() { return made.marker.rotation; });
  attempt('setrot', function() { made.marker.rotation = [1, 2, 3]; });
  attempt('setpos', function() { made.vehicle.position = [NaN, 0, 0]; });
  attempt('seat', function() { made.vehicle.getOccupant(9); });
  attempt('colour', function() { made.vehicle.colour1 = 300; });
  attempt('warp', function() { made.ped.warpIntoVehicle(made.vehicle, -1); });
  attempt('weapon', function() { made.ped.giveWeapon(70000, 1); });
});
addCommandHandler('destroy', function(command, parameters, client) {
  var flags = made.object.netFlags;
  console.log('destroyed ' + destroyElement(made.object));
  attempt('dead', function() { return made.object.position; });
  attempt('deadflags', function() { return flags.sendSync; });
});
addCommandHandler('dropmap', function(command, parameters, client) {
  console.log('dropmap ' + findResourceByName('maps').stop());
});
)";

// Mirrors JS_SCRIPT step by step. pcall stands in for try/catch, tostring wraps the booleans
// because Lua's .. does not join them, and %g and %.2f print numbers the way the JavaScript string
// conversion and toFixed(2) do, so both languages log identical lines.
const char* const LUA_SCRIPT = R"(
local made = {}
addEventHandler('OnPlayerJoined', function(event, client)
  spawnPlayer(client, {0, 0, 3})
  print('player ' .. tostring(client.player:is_a(game.Player)) .. ' ' ..
        tostring(getClientFromPlayerElement(client.player) == client))
end)
for _, v in ipairs(getVehicles()) do
  local p = v.position
  print(string.format('map vehicle %d at %g,%g,%g heading %.2f colours %d,%d', v.modelIndex, p.x, p.y, p.z,
                      v.heading, v.colour1, v.colour2))
end
for _, p in ipairs(getPickups()) do
  print(string.format('map pickup at %g,%g', p.position.x, p.position.y))
end
addCommandHandler('build', function(command, parameters, client)
  made.vehicle = game.createVehicle(400, {5, 0, 3})
  made.train = urbo.createVehicle(124, {0, 5, 3})
  made.ped = game.createPed(7, {-5, 0, 3})
  made.object = game.createObject(1337, {0, -5, 3})
  made.building = game.createBuilding(1338, {3, 3, 3})
  made.blip = game.createBlip(5, {1, 1, 1})
  made.attached = game.createBlipAttachedTo(made.vehicle, 0, 3, 7)
  made.pickup = game.createPickup(1240, {2, 2, 3}, 3)
  made.marker = game.createSphere({4, 4, 3}, 2.5)
  print('built ' .. tostring(made.vehicle:is_a(game.Vehicle)) .. ' ' .. tostring(made.train:is_a(urbo.Train)) .. ' ' ..
        tostring(made.vehicle:isType(ELEMENT_PHYSICAL)) .. ' ' .. #getPeds() .. ' ' .. getElementCount() .. ' ' ..
        tostring(getElementFromId(-1) == nil) .. ' ' .. tostring(made.attached.parent == made.vehicle) .. ' ' ..
        tostring(made.vehicle.resource == thisResource))
end)
addCommandHandler('change', function(command, parameters, client)
  local v = made.vehicle
  v.position = {6, 1, 3}
  v.heading = 1.5
  v.modelIndex = 401
  v.interior = 2
  v:setColours(1, 2, 3, 4)
  v:setData('owner', 'alice')
  v.lockedStatus = 6
  made.ped.dimension = 5
  made.ped.netFlags.onAllDimensions = false
  v:setSyncer(client, true)
  v.syncer = nil
  local kept = v.syncer == client
  v:setSyncer(nil)
  print('syncer ' .. tostring(kept) .. ' ' .. v.syncerId .. ' ' .. tostring(v.netFlags.forcedSyncer))
  print(string.format('changed %g %.2f %s %s %s', v.position.x, v.heading, v:getData('owner'), tostring(v.locked),
                      tostring(made.ped.netFlags.registered)))
end)
local function attempt(name, f)
  local ok, err = pcall(f)
  if ok then print('no error: ' .. name) else print('error ' .. name .. ': ' .. tostring(err)) end
end
addCommandHandler('errors', function(command, parameters, client)
  attempt('lock', function() made.vehicle.lockedStatus = 7 end)
  attempt('pickup', function() game.createPickup(1240, {0, 0, 0}, 0) end)
  attempt('data', function() made.vehicle:setData('big', string.rep('x', 70000)) end)
  attempt('getrot', function() return made.marker.rotation end)
  attempt('setrot', function() made.marker.rotation = {1, 2, 3} end)
  attempt('setpos', function() made.vehicle.position = {0/0, 0, 0} end)
  attempt('seat', function() made.vehicle:getOccupant(9) end)
  attempt('colour', function() made.vehicle.colour1 = 300 end)
  attempt('warp', function() made.ped:warpIntoVehicle(made.vehicle, -1) end)
  attempt('weapon', function() made.ped:giveWeapon(70000, 1) end)
end)
addCommandHandler('destroy', function(command, parameters, client)
  local flags = made.object.netFlags
  print('destroyed ' .. tostring(destroyElement(made.object)))
  attempt('dead', function() return made.object.position end)
  attempt('deadflags', function() return flags.sendSync end)
end)
addCommandHandler('dropmap', function(command, parameters, client)
  print('dropmap ' .. tostring(findResourceByName('maps'):stop()))
end)
)";

// Letter case, "angle" over "rotZ", "x" for "posX", missing coordinates and model, an ignored tag.
const char* const MAP_FILE = R"(<map>
  <vehicle model="400" posX="10" posY="20" posZ="3" rotZ="90"/>
  <VEHICLE model="401" x="11" y="21" z="3" angle="45" rotZ="90"/>
  <Vehicle posX="12"/>
  <pickup model="1240" x="13" y="22" z="3"/>
  <object model="5" x="1"/>
</map>)";

// Each entry gives the language, the script file name and its source; the name also becomes the
// test-name suffix at instantiation.
const tLanguage LANGUAGES[] = {
    {"javascript", "main.js", JS_SCRIPT},
    {"lua", "main.lua", LUA_SCRIPT},
};

// Linear scan of the client's mirrored elements, returning the first one that has the given type
// and satisfies the predicate, or nullptr when none does.
const tMirroredElement* FindElement(TestClient::CTestClient& client, int32_t type,
                                    const std::function<bool(const tMirroredElement&)>& match) {
    for (const auto& [id, element] : client.Elements().m_Elements)
        if (element.m_Type == type && match(element))
            return &element;
    return nullptr;
}

// Returns the id of the first mirrored element with that type and model, or -1, which the tests
// read as "gone" by checking < 0.
int32_t FindId(TestClient::CTestClient& client, int32_t type, int32_t model) {
    for (const auto& [id, element] : client.Elements().m_Elements)
        if (element.m_Type == type && element.m_Model == model)
            return id;
    return -1;
}

// One element the client must eventually mirror: a name for the failure message, the element type,
// and a predicate on its fields.
struct tExpected {
    const char* m_Name;
    int32_t m_Type;
    std::function<bool(const tMirroredElement&)> m_Match;
};

class ElementScript : public ::testing::TestWithParam<tLanguage> {};

}  // namespace

// Drives one language through the whole scenario: the map loader, build, change, errors, destroy,
// then stopping the map resource, each checked both in the server log and in the client's mirror.
TEST_P(ElementScript, ElementsReachAWatchingClientAndFollowTheirScript) {
    const tLanguage& language = GetParam();
    CGameServer game;
    WriteScriptResource(game.m_Process, "resources/world", language.m_Name, language.m_File, language.m_Script);
    game.m_Process.WriteFile("resources/maps/meta.xml", "<meta><map src='world.map' type='server'/></meta>");
    game.m_Process.WriteFile("resources/maps/world.map", MAP_FILE);
    // maps is listed before world, so the map's elements exist when the script's top-level
    // getVehicles and getPickups run.
    ASSERT_TRUE(game.Start("<resources><resource src='maps'/><resource src='world'/></resources>", false))
        << game.m_Process.Output();

    // The map resource starts first: its elements are there when the script runs.
    auto& out = game.m_Process;
    // The script prints the vehicle lines before the pickup line, so once the pickup line is seen,
    // HasLine can check the vehicle lines without waiting.
    EXPECT_TRUE(out.WaitForLine("map pickup at 13,22")) << out.Output();
    // rotZ="90" degrees becomes a heading of 1.57 radians; the trailing space stops the match
    // before the colours, which are not checked here.
    EXPECT_TRUE(out.HasLine("map vehicle 400 at 10,20,3 heading 1.57 ")) << out.Output();
    // The upper-case tag, the x/y/z names and angle="45" are honoured, with angle winning over
    // rotZ: 45 degrees gives 0.785, printed as 0.79.
    EXPECT_TRUE(out.HasLine("map vehicle 401 at 11,21,3 heading 0.79 ")) << out.Output();
    // A vehicle with only posX gets model -1, zero y and z, zero heading and zero colours.
    EXPECT_TRUE(out.HasLine("map vehicle -1 at 12,0,0 heading 0.00 colours 0,0")) << out.Output();

    auto alice = game.Player("Alice");
    // "true true": the player element is a game.Player, and getClientFromPlayerElement maps it
    // back to the same client.
    EXPECT_TRUE(out.WaitForLine("player true true")) << out.Output();
    alice->SendCommand("build");
    // The build line is checked in two parts, so the element count between them is never pinned.
    EXPECT_TRUE(out.WaitForLine("built true true true 2 ")) << out.Output();
    // These last three are getElementFromId(-1) being null, the attached blip's parent being the
    // vehicle, and the vehicle's resource being thisResource.
    EXPECT_TRUE(out.HasLine(" true true true")) << out.Output();

    // Both the script's elements and the map's must reach the client; the predicates tell apart
    // elements of the same type, such as the two blips by the options bit 4 and a parent, and the
    // vehicles by position or model.
    const tExpected created[] = {
        {"vehicle", ELEMENT_VEHICLE, [](const tMirroredElement& e) { return e.m_Model == 400 && e.m_Position[0] == 5; }},
        {"train", ELEMENT_TRAIN, [](const tMirroredElement& e) { return e.m_Model == 124; }},
        {"ped", ELEMENT_PED, [](const tMirroredElement& e) { return e.m_Model == 7 && e.m_PedType == 21; }},
        {"object", ELEMENT_OBJECT, [](const tMirroredElement& e) { return e.m_Model == 1337; }},
        {"building", ELEMENT_BUILDING, [](const tMirroredElement& e) { return e.m_Model == 1338; }},
        {"icon blip", ELEMENT_BLIP,
         [](const tMirroredElement& e) { return e.m_BlipIcon == 5 && (e.m_BlipOptions & 4) && e.m_BlipSize == 2; }},
        {"attached blip", ELEMENT_BLIP,
         [](const tMirroredElement& e) { return e.m_Parent >= 0 && e.m_BlipIcon == 7 && !(e.m_BlipOptions & 4); }},
        {"pickup", ELEMENT_PICKUP, [](const tMirroredElement& e) { return e.m_PickupModel == 1240 && e.m_PickupType == 3; }},
        {"marker", ELEMENT_MARKER, [](const tMirroredElement& e) { return e.m_Radius == 2.5f; }},
        {"map vehicle rotZ", ELEMENT_VEHICLE, [](const tMirroredElement& e) { return e.m_Model == 400 && e.m_Position[1] == 20; }},
        {"map vehicle without model", ELEMENT_VEHICLE,
         [](const tMirroredElement& e) { return e.m_Model == -1 && e.m_Colours == std::array<uint32_t, 4>{}; }},
        {"map pickup", ELEMENT_PICKUP, [](const tMirroredElement& e) { return e.m_PickupModel == 1240 && e.m_Position[0] == 13; }},
    };
    // Each element gets its own CLIENT_WAIT_MS wait, so one missing element is reported by name
    // without hiding the others.
    for (const tExpected& expected : created)
        EXPECT_TRUE(alice->WaitFor([&] { return FindElement(*alice, expected.m_Type, expected.m_Match) != nullptr; },
                                   CLIENT_WAIT_MS))
            << language.m_Name << ": " << expected.m_Name << " never reached the client";
    // The built vehicle is the only one at x 5 (the map vehicles sit at 10, 11 and 12). Its id is
    // taken now because "change" moves it to x 6.
    int32_t vehicleId = -1;
    for (const auto& [id, element] : alice->Elements().m_Elements)
        if (element.m_Type == ELEMENT_VEHICLE && element.m_Position[0] == 5)
            vehicleId = id;
    const tMirroredElement* pAttached = FindElement(*alice, ELEMENT_BLIP, [](const tMirroredElement& e) { return e.m_Parent >= 0; });
    ASSERT_NE(pAttached, nullptr);

    alice->SendCommand("change");
    // A forced syncer survives the syncer property; setSyncer replaces it and the forced flag.
    EXPECT_TRUE(out.WaitForLine("syncer true -1 false")) << out.Output();
    // Read back on the server: x 6, heading 1.50, owner "alice", locked true after lockedStatus 6,
    // and the ped still registered.
    EXPECT_TRUE(out.WaitForLine("changed 6 1.50 alice true true")) << out.Output();
    // The vehicle is found by the id captured before "change", since its position and model have
    // both changed.
    EXPECT_TRUE(alice->WaitFor(
        [&] {
            const tMirroredElement* pVehicle = alice->Elements().Find(vehicleId);
            return pVehicle && pVehicle->m_Model == 401 && pVehicle->m_Interior == 2 && pVehicle->m_Locked == 6 &&
                   pVehicle->m_Colours == std::array<uint32_t, 4>{1, 2, 3, 4} && pVehicle->m_Data.count("owner");
        },
        CLIENT_WAIT_MS))
        << language.m_Name << ": the vehicle's changes never reached the client";
    // Once the ped is moved to dimension 5 and loses onAllDimensions, the client must drop every
    // ped with model 7.
    EXPECT_TRUE(alice->WaitFor([&] { return FindId(*alice, ELEMENT_PED, 7) < 0; }, CLIENT_WAIT_MS))
        << language.m_Name << ": the ped moved to another dimension but stayed on the client";

    alice->SendCommand("errors");
    // Each attempt must throw; the text only needs to appear somewhere in the logged message.
    const std::pair<const char*, const char*> errors[] = {
        {"lock", "invalid vehicle lock status"},
        {"pickup", "Pickup type 0 is invalid"},
        {"data", "data is not storable"},
        {"getrot", "Unable to get rotation"},
        {"setrot", "Unable to set the rotation"},
        {"setpos", "Unable to set position"},
        {"seat", "Seat 9 is out of range"},
        {"colour", "Colour 300 is out of range"},
        {"warp", "Seat -1 is out of range"},
        {"weapon", "Weapon and ammunition must be between 0 and 65535"},
    };
    for (const auto& [name, text] : errors) {
        std::string line;
        // The out-parameter receives the matched line, which is then searched for the expected
        // text; each wait allows 5 seconds.
        EXPECT_TRUE(out.WaitForLine(std::string("error ") + name + ": ", std::chrono::seconds(5), &line))
            << language.m_Name << " " << name << "\n" << out.Output();
        EXPECT_NE(line.find(text), std::string::npos) << language.m_Name << ": " << line;
    }

    alice->SendCommand("destroy");
    // destroyElement returns true. Afterwards, reading the dead element and reading a netFlags
    // object fetched before destruction must both throw.
    EXPECT_TRUE(out.WaitForLine("destroyed true")) << out.Output();
    EXPECT_TRUE(out.WaitForLine("error dead: ")) << out.Output();
    EXPECT_TRUE(out.WaitForLine("error deadflags: ")) << out.Output();
    EXPECT_TRUE(alice->WaitFor([&] { return FindId(*alice, ELEMENT_OBJECT, 1337) < 0; }, CLIENT_WAIT_MS))
        << language.m_Name << ": the destroyed object stayed on the client";

    // The map's elements go with their resource; the script's stay.
    alice->SendCommand("dropmap");
    // Stopping the maps resource must remove its vehicle without a model and its pickup at x 13.
    EXPECT_TRUE(alice->WaitFor(
        [&] {
            return FindId(*alice, ELEMENT_VEHICLE, -1) < 0 &&
                   !FindElement(*alice, ELEMENT_PICKUP, [](const tMirroredElement& e) { return e.m_Position[0] == 13; });
        },
        CLIENT_WAIT_MS))
        << language.m_Name << ": the map's elements outlived their resource\n" << out.Output();
    // The script's vehicle belongs to the world resource and must survive the map being dropped.
    EXPECT_NE(alice->Elements().Find(vehicleId), nullptr);
    // No line may contain "ERROR: Script" during the run; every error the scenario triggers is
    // caught inside the script.
    EXPECT_FALSE(out.HasLine("ERROR: Script")) << out.Output();
}

// Runs the scenario once per language, naming each instance by its language.
INSTANTIATE_TEST_SUITE_P(Languages, ElementScript, ::testing::ValuesIn(LANGUAGES),
                         [](const ::testing::TestParamInfo<tLanguage>& info) {
                             return std::string(info.param.m_Name);
                         });

namespace {

// A full world: creators still hand out unregistered elements, but an attached blip that cannot be
// registered is an error and leaves its parent without a child.
const char* const FULL_WORLD_SCRIPT = R"(
var first = game.createObject(1, [0, 0, -100]);
var last = first;
while (getElementCount() < 16384) last = game.createObject(1, [0, 0, -100]);
var extra = game.createObject(2, [0, 0, -100]);
console.log('full ' + getElementCount() + ' ' + extra.id + ' ' + extra.isLocal);
try { game.createBlipAttachedTo(first, 3); } catch (e) { console.log('attached: ' + e.message + ' children ' + first.children.length); }
destroyElement(last);
var dead = last;
destroyElement(first);
try { game.createBlipAttachedTo(first, 3); } catch (e) { console.log('dead parent: ' + e.message); }
console.log('registered later ' + registerNetObject(extra) + ' ' + (extra.id >= 0));
)";

// The reflected classes reach Squirrel as they reach the other languages.
const char* const SQ_SCRIPT = R"(
local v = game.createVehicle(400, [1.0, 2.0, 3.0])
v.colour1 = 5
print("sq sees " + (v instanceof urbo.Vehicle) + " " + getVehicleCount() + " " + v.position.y + " " + v.colour1 +
      " " + ELEMENT_VEHICLE)
try { v.colour2 = 256 } catch (e) { print("sq error: " + e) }
)";

}  // namespace

// The JavaScript resource fills the world to 16384 elements and probes the limit; the Squirrel
// resource checks that the same classes and errors reach Squirrel.
TEST(ElementScriptLimits, FullWorldAndSquirrel) {
    CGameServer game;
    WriteScriptResource(game.m_Process, "resources/full", "javascript", "main.js", FULL_WORLD_SCRIPT);
    WriteScriptResource(game.m_Process, "resources/sq", "squirrel", "main.nut", SQ_SCRIPT);
    ASSERT_TRUE(game.Start("<resources><resource src='full'/><resource src='sq'/></resources>", false))
        << game.m_Process.Output();
    auto& out = game.m_Process;
    // The 60-second wait allows for creating 16384 objects. The object made past the limit has id
    // -1 and is local, meaning it was created but not registered.
    EXPECT_TRUE(out.WaitForLine("full 16384 -1 true", std::chrono::seconds(60))) << out.Output();
    // The attached blip cannot be registered, so creation fails and first is left with zero
    // children.
    EXPECT_TRUE(out.WaitForLine("attached: Failed to create blip children 0")) << out.Output();
    EXPECT_TRUE(out.WaitForLine("dead parent: The element in argument 1 has been destroyed")) << out.Output();
    // Destroying two objects frees room, so registering the extra object now succeeds and gives it
    // an id of 0 or more.
    EXPECT_TRUE(out.WaitForLine("registered later true true")) << out.Output();
    // Vehicle count 1, y 2, colour1 5, and the ELEMENT_VEHICLE constant printed as 142.
    EXPECT_TRUE(out.WaitForLine("sq sees true 1 2 5 142")) << out.Output();
    // 256 is one past the allowed colour range of 0 to 255.
    EXPECT_TRUE(out.WaitForLine("sq error: Colour 256 is out of range (0 to 255)")) << out.Output();
}

// Stopping a resource destroys its elements even when destroying one takes others with it: the
// vehicle's attached blip goes with the vehicle, and nothing but the resource held either.
TEST(ElementScriptLimits, StoppingAResourceDestroysElementsThatTakeOthersWithThem) {
    CGameServer game;
    // Three vehicles, each with an attached blip. No script variable keeps them, and
    // collectgarbage runs before the resource stops itself, so only the resource holds them.
    WriteScriptResource(game.m_Process, "resources/owner", "lua", "main.lua",
                        "for i = 1, 3 do game.createBlipAttachedTo(game.createVehicle(400, {i, 0, 0}), 1) end\n"
                        "collectgarbage()\n"
                        "print('owner made ' .. getBlipCount() .. ' ' .. getVehicleCount())\n"
                        "thisResource:stop()\n");
    // Logs the element count 50 ms after any resource stops, giving the teardown time to finish.
    WriteScriptResource(game.m_Process, "resources/watch", "javascript", "main.js",
                        "addEventHandler('OnResourceStop', function(event, resource) {\n"
                        "  setTimeout(function() { console.log('left ' + getElementCount()); }, 50);\n"
                        "});\n");
    // watch starts first, so its OnResourceStop handler exists before owner stops itself.
    ASSERT_TRUE(game.Start("<resources><resource src='watch'/><resource src='owner'/></resources>", false))
        << game.m_Process.Output();
    EXPECT_TRUE(game.m_Process.WaitForLine("owner made 3 3")) << game.m_Process.Output();
    EXPECT_TRUE(game.m_Process.WaitForLine("STOP: Resource owner stopped.")) << game.m_Process.Output();
    // "left 0": the three vehicles and three blips are all gone, even though each blip goes with
    // its vehicle.
    EXPECT_TRUE(game.m_Process.WaitForLine("left 0")) << game.m_Process.Output();
}
