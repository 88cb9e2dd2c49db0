// Ped, vehicle and pickup messages from clients against a world of real elements: only the
// element's syncer is heard; what it says raises the script event and goes on to the right clients.
#include <functional>
#include <string>
#include "Elements/ElementWorld.h"
#include "Scripting/Event.h"
#include "Server/Game/ElementMessages.h"
#include "Server/Game/GameEvents.h"

namespace element_test {
namespace {

// These are client indices: SYNCER and HOLDER get players in SetUp, and BYSTANDER only a client.
constexpr int32_t SYNCER = 0;
constexpr int32_t HOLDER = 1;
constexpr int32_t BYSTANDER = 2;  // holds none of the elements

// Notes every raised event as "Name(arg,arg...)": elements as e<id>, clients as c<index>.
class CEventLog : public CEventHandler {
public:
    // With prevent set, cancellable events are stopped after being logged; the other events are
    // only logged.
    CEventLog(std::vector<std::string>& log, bool prevent)
        : CEventHandler(nullptr, nullptr), m_Log(log), m_bPrevent(prevent) {}
    void Execute(CEvent* pEvent, const char* name, CArgumentArray* pArguments) override {
        std::string line = std::string(name) + "(";
        // A null argument array logs as "Name()".
        for (size_t i = 0; pArguments && i < pArguments->GetArrayCount(); ++i)
            line += (i ? "," : "") + Describe(pArguments->GetAt(i));
        m_Log.push_back(line + ")");
        // Only CCancellableEvent instances can be stopped, which is why
        // ScriptsCancelOnlyGettingInAndOut still sees the jump and fall relays go out.
        if (auto* pCancellable = dynamic_cast<CCancellableEvent*>(pEvent); pCancellable && m_bPrevent)
            pCancellable->PreventDefault();
    }

private:
    // Kinds are tried in the order null, number, element, client; a number is read into an
    // int32_t, and an argument of any other kind logs as "?", which no expected line contains.
    static std::string Describe(const CArgument* pArgument) {
        if (pArgument->IsNull())
            return "null";
        if (pArgument->IsNumber()) {
            int32_t value = 0;
            pArgument->ToNumber(value);
            return std::to_string(value);
        }
        if (auto* pElement = dynamic_cast<CNetObject*>(pArgument->ToObject()))
            return "e" + std::to_string(pElement->GetId());
        if (auto* pClient = dynamic_cast<CNetMachine*>(pArgument->ToObject()))
            return "c" + std::to_string(pClient->GetIndex());
        return "?";
    }
    std::vector<std::string>& m_Log;
    bool m_bPrevent;
};

class ElementMessagesTest : public ElementWorld {
protected:
    void SetUp() override {
        // The game events must exist before Listen attaches handlers to them by name.
        CreateGameEvents(m_Events);
        AddPlayer(SYNCER);
        m_pHolderPlayer = AddPlayer(HOLDER);
        m_pSyncer = m_Machines.Get(SYNCER);
        m_pHolder = m_Machines.Get(HOLDER);
        AddClient(BYSTANDER);
        m_pPed = Add<CServerPed>(ELEMENT_PED, {1, 0, 0});
        m_pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE, {2, 0, 0});
        m_pOtherVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE, {3, 0, 0});
        m_pPickup = Add<CServerPickup>(ELEMENT_PICKUP, {4, 0, 0});
        // Runs before the syncers are set; the checks below expect it to have created the ped for
        // HOLDER and not for BYSTANDER.
        m_Manager.StreamingRound();
        for (CNetObject* pElement : std::initializer_list<CNetObject*>{m_pPed, m_pVehicle, m_pPickup})
            pElement->SetSyncer(m_pSyncer, true);
        // The other vehicle belongs to HOLDER, so that an accepted enter by the syncer's ped shows
        // as a change of its syncer; Reset puts HOLDER back.
        m_pOtherVehicle->SetSyncer(m_pHolder, true);
        ASSERT_TRUE(m_pPed->IsCreatedFor(HOLDER));
        ASSERT_FALSE(m_pPed->IsCreatedFor(BYSTANDER));
        // Seats the ped in m_pVehicle, the vehicle the exit case's event names.
        ASSERT_TRUE(m_pPed->SetVehicleEnteringState(m_pVehicle, 0, VEHICLE_STATE_IN_VEHICLE));
        Listen(false);
        // Packets sent while setting up are cleared, so each case sees only what its own message
        // caused.
        m_Transport.m_Sent.clear();
    }
    // Undoes what an accepted message changed, so the next one starts from the same world.
    void Reset() {
        // Sets back the syncer that an enter hands over, and turns the engine and toggle off again
        // so that the engine and toggle messages are a change each time.
        m_pOtherVehicle->SetSyncer(m_pHolder, true);
        m_pVehicle->SetEngine(false);
        m_pVehicle->m_bOpaqueToggle = false;
        m_Log.clear();
        m_Transport.m_Sent.clear();
    }
    void Listen(bool prevent) {
        // Removing the handlers first lets a second call replace the logging handlers instead of
        // adding a second set that logs every event twice.
        m_Events.RemoveHandlers();
        for (const char* name : {"OnPedCrouch", "OnPedEnterVehicle", "OnPedExitVehicle", "OnPedFall", "OnPedJump",
                                 "OnPedUncrouch", "OnPedWasted", "OnPickupCollected"})
            m_Events.GetEventType(name)->AddHandler(new CEventLog(m_Log, prevent));
    }
    // The clients that received packets of the id, with the body each got (all the same).
    std::vector<int32_t> Receivers(uint32_t id, std::vector<uint8_t>& body) const {
        // Clients come in the order Sent lists them; body ends as the last packet's body, which
        // stands for all of them since the relay's bodies are expected to be equal.
        std::vector<int32_t> clients;
        for (const tSent& sent : Sent(id)) {
            clients.push_back(sent.m_Client);
            body = sent.m_Body;
        }
        return clients;
    }

    CNetMachine* m_pSyncer = nullptr;
    CNetMachine* m_pHolder = nullptr;
    CServerPlayer* m_pHolderPlayer = nullptr;
    CServerPed* m_pPed = nullptr;
    CServerVehicle* m_pVehicle = nullptr;
    CServerVehicle* m_pOtherVehicle = nullptr;
    CServerPickup* m_pPickup = nullptr;
    std::vector<std::string> m_Log;
};

// Each case is one message: m_Send applies it as the given client, and the other fields are what
// it must cause when that client is the syncer.
struct tCase {
    const char* m_Name;
    std::function<void(CNetObjectMgr&, CNetMachine*)> m_Send;
    std::string m_Event;        // empty: none
    uint32_t m_RelayId;         // 0: nothing goes out
    std::vector<int32_t> m_To;  // the clients that get the relay
    std::vector<uint8_t> m_Body;
};

// Every message, from the syncer and then from a client that does not sync the element.
std::vector<tCase> Cases(int32_t ped, int32_t vehicle, int32_t other, int32_t pickup,
                         int32_t killer) {
    // The ids come from the elements SetUp made; killer is given the holder player's id.
    const std::string p = "e" + std::to_string(ped);
    // Engine, toggle and vehicle-action relays go to SYNCER and HOLDER, the sender included; the
    // ped relays go to HOLDER and BYSTANDER, every client but the sender, even one that lacks the
    // ped.
    const std::vector<int32_t> holders = {SYNCER, HOLDER};
    const std::vector<int32_t> others = {HOLDER, BYSTANDER};
    // Builds the sender for the messages that carry only a ped id, for the packet id given.
    auto motion = [](uint32_t id, int32_t pedId) {
        return [id, pedId](CNetObjectMgr& m, CNetMachine* s) { ApplyPedMotion(m, s, id, tPedMessage{pedId}); };
    };
    // Relay bodies carry the action as 1 for exit, 2 for enter as driver and 3 for enter as
    // passenger, whose events end in 1 and 0. Wasted logs a killer of -1 as null, ends with c0 for
    // the sending client and sends nothing, as does the pickup. Engine 7 and toggle 9 go out as 1,
    // and fall's last byte, 255, reaches the event as -1 but the relay as 255.
    return {
        {"exit", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedVehicleAction(m, s, {ped, PED_ACTION_EXIT, -1}); },
         "OnPedExitVehicle(" + p + ",e" + std::to_string(vehicle) + ")", PACKET_PED_VEHICLE_ACTION, holders,
         Bytes().I32(ped).U8(1).Data()},
        {"enter as driver",
         [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedVehicleAction(m, s, {ped, PED_ACTION_ENTER, other}); },
         "OnPedEnterVehicle(" + p + ",e" + std::to_string(other) + ",1)", PACKET_PED_VEHICLE_ACTION, holders,
         Bytes().I32(ped).U8(2).I32(other).Data()},
        {"enter as passenger",
         [=](CNetObjectMgr& m, CNetMachine* s) {
             ApplyPedVehicleAction(m, s, {ped, PED_ACTION_ENTER_PASSENGER, other});
         },
         "OnPedEnterVehicle(" + p + ",e" + std::to_string(other) + ",0)", PACKET_PED_VEHICLE_ACTION, holders,
         Bytes().I32(ped).U8(3).I32(other).Data()},
        {"wasted", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedWasted(m, s, {ped, killer, 5, 250}); },
         "OnPedWasted(" + p + ",e" + std::to_string(killer) + ",5,250,c0)", 0, {}, {}},
        {"wasted by nobody", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedWasted(m, s, {ped, -1, 0, 0}); },
         "OnPedWasted(" + p + ",null,0,0,c0)", 0, {}, {}},
        {"engine", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyVehicleEngine(m, s, {vehicle, 7}); }, "",
         PACKET_VEHICLE_ENGINE, holders, Bytes().I32(vehicle).U8(1).Data()},
        {"toggle", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyVehicleToggle(m, s, {vehicle, 9}); }, "",
         PACKET_VEHICLE_TOGGLE, holders, Bytes().I32(vehicle).U8(1).Data()},
        {"fall", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedFall(m, s, {ped, 1, -2, 255}); },
         "OnPedFall(" + p + ",1,-2,-1)", PACKET_PED_FALL, others, Bytes().I32(ped).I32(1).I32(-2).U8(255).Data()},
        {"jump", motion(PACKET_PED_JUMP, ped), "OnPedJump(" + p + ")", PACKET_PED_JUMP, others, Bytes().I32(ped).Data()},
        {"crouch", motion(PACKET_PED_CROUCH, ped), "OnPedCrouch(" + p + ")", PACKET_PED_CROUCH, others,
         Bytes().I32(ped).Data()},
        {"uncrouch", motion(PACKET_PED_UNCROUCH, ped), "OnPedUncrouch(" + p + ")", PACKET_PED_UNCROUCH, others,
         Bytes().I32(ped).Data()},
        {"148", motion(PACKET_PED_RELAY_148, ped), "", PACKET_PED_RELAY_148, others, Bytes().I32(ped).Data()},
        {"128", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedRelay128(m, s, {ped, 3, -4, 5}); }, "",
         PACKET_PED_RELAY_128, others, Bytes().I32(ped).U8(3).I32(-4).I32(5).Data()},
        {"144",
         [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedByteRelay(m, s, PACKET_PED_RELAY_144, {ped, 6}); }, "",
         PACKET_PED_RELAY_144, others, Bytes().I32(ped).U8(6).Data()},
        {"145",
         [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedByteRelay(m, s, PACKET_PED_RELAY_145, {ped, 7}); }, "",
         PACKET_PED_RELAY_145, others, Bytes().I32(ped).U8(7).Data()},
        {"146", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPedRelay146(m, s, {ped, {1, 2, 3, 4}}); }, "",
         PACKET_PED_RELAY_146, others, Bytes().I32(ped).U8(1).U8(2).U8(3).U8(4).Data()},
        {"147 value",
         [=](CNetObjectMgr& m, CNetMachine* s) {
             // The value kind goes out as 1 and the vectors kind as 2, written before the ped id,
             // whereas in the other relays the ped id leads.
             tPedRelay147Message message;
             message.m_Kind = PED_RELAY_147_VALUE;
             message.m_PedId = ped;
             message.m_Value = 2.0f;
             ApplyPedRelay147(m, s, message);
         },
         "", PACKET_PED_RELAY_147, others, Bytes().U8(1).I32(ped).F(2.0f).Data()},
        {"147 vectors",
         [=](CNetObjectMgr& m, CNetMachine* s) {
             // The fields are in the order kind, ped id, the two vectors, then the float, the same
             // order the relay body writes them.
             tPedRelay147Message message{PED_RELAY_147_VECTORS, ped, {1, 2, 3}, {4, 5, 6}, 0.5f};
             ApplyPedRelay147(m, s, message);
         },
         "", PACKET_PED_RELAY_147, others, Bytes().U8(2).I32(ped).V(1, 2, 3).V(4, 5, 6).F(0.5f).Data()},
        {"pickup", [=](CNetObjectMgr& m, CNetMachine* s) { ApplyPickupCollected(m, s, {pickup, ped}); },
         "OnPickupCollected(e" + std::to_string(pickup) + "," + p + ")", 0, {}, {}},
    };
}

// The holder goes first and must cause nothing; the other vehicle's syncer is checked too, since
// HOLDER syncs that one and the enter cases name it.
TEST_F(ElementMessagesTest, TheSyncerIsHeardAndAnyoneElseChangesNothing) {
    for (const tCase& test : Cases(m_pPed->GetId(), m_pVehicle->GetId(), m_pOtherVehicle->GetId(),
                                   m_pPickup->GetId(), m_pHolderPlayer->GetId())) {
        // Each case starts from the world SetUp made, undoing what the last case's syncer message
        // changed.
        Reset();
        test.m_Send(m_Manager, m_pHolder);
        EXPECT_TRUE(m_Log.empty()) << test.m_Name;
        EXPECT_TRUE(m_Transport.m_Sent.empty()) << test.m_Name;
        EXPECT_EQ(m_pOtherVehicle->GetSyncer(), m_pHolder) << test.m_Name;

        test.m_Send(m_Manager, m_pSyncer);
        // A message raises at most one event.
        EXPECT_EQ(m_Log, test.m_Event.empty() ? std::vector<std::string>{} : std::vector<std::string>{test.m_Event})
            << test.m_Name;
        // Messages without a relay must not send anything at all.
        if (!test.m_RelayId) {
            EXPECT_TRUE(m_Transport.m_Sent.empty()) << test.m_Name;
            continue;
        }
        std::vector<uint8_t> body;
        EXPECT_EQ(Receivers(test.m_RelayId, body), test.m_To) << test.m_Name;
        EXPECT_EQ(body, test.m_Body) << test.m_Name;
    }
}

TEST_F(ElementMessagesTest, ScriptsCancelOnlyGettingInAndOut) {
    // With every handler preventing, enter and exit still log their events, but nothing is sent
    // and the vehicle keeps its forced syncer HOLDER.
    Listen(true);
    ApplyPedVehicleAction(m_Manager, m_pSyncer, {m_pPed->GetId(), PED_ACTION_ENTER, m_pOtherVehicle->GetId()});
    ApplyPedVehicleAction(m_Manager, m_pSyncer, {m_pPed->GetId(), PED_ACTION_EXIT, -1});
    EXPECT_EQ(m_Log.size(), 2u);
    EXPECT_TRUE(m_Transport.m_Sent.empty());
    EXPECT_EQ(m_pOtherVehicle->GetSyncer(), m_pHolder);
    EXPECT_TRUE(m_pOtherVehicle->HasFlag(NETOBJECT_FORCED_SYNCER));

    // The other events cannot be cancelled: the relay goes out all the same.
    ApplyPedMotion(m_Manager, m_pSyncer, PACKET_PED_JUMP, {m_pPed->GetId()});
    ApplyPedFall(m_Manager, m_pSyncer, {m_pPed->GetId(), 1, 2, 3});
    // Two packets each, to HOLDER and BYSTANDER.
    EXPECT_EQ(Sent(PACKET_PED_JUMP).size(), 2u);
    EXPECT_EQ(Sent(PACKET_PED_FALL).size(), 2u);
}

TEST_F(ElementMessagesTest, AcceptedEnterEndsAForcedSyncer) {
    // Without prevention, entering the other vehicle gives it the ped's syncer and clears the
    // forced flag it got in SetUp.
    ApplyPedVehicleAction(m_Manager, m_pSyncer, {m_pPed->GetId(), PED_ACTION_ENTER, m_pOtherVehicle->GetId()});
    EXPECT_EQ(m_pOtherVehicle->GetSyncer(), m_pSyncer);
    EXPECT_FALSE(m_pOtherVehicle->HasFlag(NETOBJECT_FORCED_SYNCER));
}

// Ids of the wrong kind of element, of nothing, or states that make the message moot.
TEST_F(ElementMessagesTest, MessagesThatNameNoSuitableElementChangeNothing) {
    // The cases run with no Reset between them, so any case that raised an event would also fail
    // the log check of every case after it.
    const int32_t ped = m_pPed->GetId();
    const int32_t vehicle = m_pVehicle->GetId();
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"jump of a vehicle", [&] { ApplyPedMotion(m_Manager, m_pSyncer, PACKET_PED_JUMP, {vehicle}); }},
        {"jump of id -1", [&] { ApplyPedMotion(m_Manager, m_pSyncer, PACKET_PED_JUMP, {-1}); }},
        {"jump of an unused id", [&] { ApplyPedMotion(m_Manager, m_pSyncer, PACKET_PED_JUMP, {9999}); }},
        {"engine of a ped", [&] { ApplyVehicleEngine(m_Manager, m_pSyncer, {ped, 1}); }},
        {"engine already off", [&] { ApplyVehicleEngine(m_Manager, m_pSyncer, {vehicle, 0}); }},
        {"toggle already off", [&] { ApplyVehicleToggle(m_Manager, m_pSyncer, {vehicle, 0}); }},
        {"enter a ped", [&] { ApplyPedVehicleAction(m_Manager, m_pSyncer, {ped, PED_ACTION_ENTER, ped}); }},
        {"unknown action", [&] { ApplyPedVehicleAction(m_Manager, m_pSyncer, {ped, 4, vehicle}); }},
        {"pickup by a vehicle",
         [&] { ApplyPickupCollected(m_Manager, m_pSyncer, {m_pPickup->GetId(), vehicle}); }},
        {"pickup that is a ped", [&] { ApplyPickupCollected(m_Manager, m_pSyncer, {ped, ped}); }},
        {"147 of another kind",
         [&] {
             tPedRelay147Message message;
             // Kind 9 matches neither kind used in the relay cases.
             message.m_Kind = 9;
             message.m_PedId = ped;
             ApplyPedRelay147(m_Manager, m_pSyncer, message);
         }},
        {"enter a vehicle the sender's game does not have",
         [&] {
             // This case and the next change the world for good, so they come last.
             m_pOtherVehicle->SetCreatedFor(SYNCER, false);
             ApplyPedVehicleAction(m_Manager, m_pSyncer, {ped, PED_ACTION_ENTER, m_pOtherVehicle->GetId()});
             // Besides sending nothing, a refused enter must not hand the vehicle over.
             EXPECT_EQ(m_pOtherVehicle->GetSyncer(), m_pHolder);
         }},
        {"exit on foot",
         [&] {
             ASSERT_TRUE(m_pPed->SetVehicleEnteringState(nullptr, 0, VEHICLE_STATE_ON_FOOT));
             // Clears what changing the state sent, so only the exit message is checked.
             m_Transport.m_Sent.clear();
             ApplyPedVehicleAction(m_Manager, m_pSyncer, {ped, PED_ACTION_EXIT, -1});
         }},
    };
    for (const auto& [name, send] : cases) {
        send();
        EXPECT_TRUE(m_Log.empty()) << name;
        EXPECT_TRUE(m_Transport.m_Sent.empty()) << name;
    }
}

}  // namespace
}  // namespace element_test
