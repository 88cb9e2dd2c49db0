// The world's client messages and the perf command, against the real server binary: element
// messages without elements change nothing, malformed ones are reported, and perf shows the
// main loop's figures with the joined player.
#include <gtest/gtest.h>
#include <string>
#include "ClientMessages.h"
#include "Engine/BinaryIO.h"
#include "PlayerSession.h"

using namespace KestroTest;
using TestClient::Bytes;
using TestClient::BuildMessage;

namespace {

Bytes Body(const std::function<void(Ferrox3D::CBinaryWriter&)>& write) {
    Ferrox3D::CUnlimitedStream stream;
    Ferrox3D::CBinaryWriter writer(&stream);
    write(writer);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetLength());
}

}  // namespace

TEST(WorldMessages, ElementMessagesAreReadSafelyAndPerfReportsTheLoop) {
    CGameServer server;
    std::vector<uint16_t> ports = PickFreePorts(2);
    server.m_Port = ports[0];
    CServerProcess& process = server.m_Process;
    process.WriteConfig(ServerXml("<port>" + std::to_string(ports[0]) + "</port><httpport>" +
                                  std::to_string(ports[1]) + "</httpport>"));
    ASSERT_TRUE(process.Start() && process.WaitForLine("Server is now listening")) << process.Output();
    auto alice = server.Player("Alice");
    std::vector<TestClient::CTestClient*> all = {alice.get()};

    // A sync record for an element that does not exist, dropped ids nobody holds, streaming off and on.
    alice->Send(BuildMessage(PACKET_ELEMENT_SYNC, Body([](Ferrox3D::CBinaryWriter& w) {
                    w.WriteUInt16(1);
                    w.WriteUInt16(12);
                    w.WriteInt32(526);
                    w.WriteInt32(77);
                    w.WriteUInt32(0);
                })), 1);
    alice->Send(BuildMessage(PACKET_DELETE_ELEMENTS, Body([](Ferrox3D::CBinaryWriter& w) {
                    w.WriteUInt16(2);
                    w.WriteInt32(-1);
                    w.WriteInt32(5);
                })));
    alice->Send(BuildMessage(PACKET_STREAMING_ENABLED, Bytes{0}));
    alice->Send(BuildMessage(PACKET_STREAMING_ENABLED, Bytes{1}));
    // Malformed: a record larger than the message, two bytes of an id, an empty streaming flag.
    alice->Send(BuildMessage(PACKET_ELEMENT_SYNC, Body([](Ferrox3D::CBinaryWriter& w) {
                    w.WriteUInt16(1);
                    w.WriteUInt16(5000);
                    w.WriteInt32(526);
                    w.WriteInt32(1);
                })), 1);
    alice->Send(BuildMessage(PACKET_REQUEST_SYNCER, Bytes{1, 2}));
    alice->Send(BuildMessage(PACKET_STREAMING_ENABLED));
    for (const char* line : {"Dropped a malformed element sync message from Alice",
                             "Dropped a malformed syncer request message from Alice",
                             "Dropped a malformed streaming enabled message from Alice"}) {
        EXPECT_TRUE(alice->WaitFor([&] { return process.HasLine(line); }, CLIENT_WAIT_MS, [&] { ServiceAll(all); }))
            << line << "\n" << process.Output();
    }
    EXPECT_FALSE(process.HasLine("Dropped a malformed dropped elements message")) << process.Output();

    ASSERT_TRUE(process.WriteInput("perf\n"));
    EXPECT_TRUE(alice->WaitFor([&] { return process.HasLine("elements: 0, joined clients: 1"); }, CLIENT_WAIT_MS,
                               [&] { ServiceAll(all); }))
        << process.Output();
    EXPECT_TRUE(process.HasLine("main loop: ")) << process.Output();
    EXPECT_TRUE(process.HasLine("streaming rounds: ")) << process.Output();
    EXPECT_TRUE(alice->IsConnected());
}
