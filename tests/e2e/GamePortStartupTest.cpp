// Opening the game port: the bind address as a host name, and a port that cannot be opened.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "ServerProcess.h"
#include "TestClient.h"

using namespace KestroTest;

TEST(GamePortStartup, PortInUseNamesPortAndProtocolThenExitsOne) {
    uint16_t port = PickFreePort();
    // SOCK_CLOEXEC keeps the server process, started after this, from inheriting the blocker
    // socket.
    int blocker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // The blocker holds the UDP port on the same loopback address the server will bind, so the
    // server's own bind must fail.
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    CServerProcess server;
    server.WriteConfig(ServerXml("<bindip>127.0.0.1</bindip>"));
    // The port comes on the command line while bindip comes from the config, so both point at the
    // address the blocker holds.
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    server.CloseInput();
    EXPECT_TRUE(server.WaitForLine("UDP port " + std::to_string(port) + " is already in use")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("Failed to start the server!")) << server.Output();
    // The blocker is closed only after the server exits, so the port stays taken for the whole
    // run.
    EXPECT_EQ(server.WaitForExit(), 1) << server.Output();
    close(blocker);
}

// A host name is resolved once, and the game port binds the address it resolved to.
TEST(GamePortStartup, BindIpMayBeAHostName) {
    CServerProcess server;
    uint16_t port = PickFreePort();
    // The HTTP port gets a separate free port, so that listener cannot collide with the game port.
    server.WriteConfig(ServerXml("<bindip>localhost</bindip><port>" + std::to_string(port) + "</port><httpport>" +
                                 std::to_string(PickFreePort()) + "</httpport>"));
    ASSERT_TRUE(server.Start({"-noinput"}));
    ASSERT_TRUE(server.WaitForLine("Server is now listening on port " + std::to_string(port))) << server.Output();
    TestClient::CTestClient client;
    EXPECT_TRUE(client.Connect("127.0.0.1", port, 5000)) << server.Output();
    // An interrupt must lead to an orderly exit with code 0.
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

TEST(GamePortStartup, BindIpThatDoesNotResolveIsRefused) {
    CServerProcess server;
    // Names under .invalid are reserved never to resolve, so this bindip cannot become an address.
    server.WriteConfig(ServerXml("<bindip>no-such-host.invalid</bindip>"));
    ASSERT_TRUE(server.Start({"-port", std::to_string(PickFreePort())}));
    server.CloseInput();
    EXPECT_TRUE(server.WaitForLine("bindip no-such-host.invalid is not an IPv4 address")) << server.Output();
    EXPECT_EQ(server.WaitForExit(), 1) << server.Output();
}
