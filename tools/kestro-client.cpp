// Command-line test client: connects N headless players to a server for manual tests and load.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Network/Packet.h"
#include "Swarm.h"
#include "TestClient.h"

using TestClient::CTestClient;

namespace {

struct tOptions {
    std::string m_Host = "127.0.0.1";
    uint16_t m_Port = 22000;
    int m_Clients = 1;
    std::string m_Name = "Player";
    TestClient::tConnectRequest m_Request;
    bool m_bJoin = true;
    std::string m_Chat;
    std::string m_Command;
    std::string m_Parameters;
    int m_StaySeconds = 0;
    uint32_t m_TimeoutMs = 5000;
};

void PrintUsage() {
    printf("usage: kestro-client [-host H] [-port P] [-clients N] [-name BASE] [-password PW] [-game ID]\n"
           "                     [-version A.B.C.D] [-protocol V] [-nojoin] [-chat TEXT]\n"
           "                     [-command CMD [-parameters TEXT]] [-stay SECONDS] [-timeout MS]\n"
           "Connects N players named BASE1..BASEN at once, runs the handshake (and join), sends the chat\n"
           "line or command, stays connected while printing what arrives, then leaves.\n"
           "\n"
           "usage: kestro-client swarm [-host H] [-port P] [-players N] [-seconds S] [-area SIDE] [-speed U]\n"
           "                           [-name BASE] [-game ID] [-jointimeout MS] [-seed N]\n"
           "N players (default 127) join, wait to be spawned, then walk at random in a square of SIDE units\n"
           "around the origin (default 200) sending player sync at the server's sync interval for S seconds\n"
           "(default 60). Prints joined and lost players, records received per second and the delay of the\n"
           "others' relayed sync records; the exit status is 0 when every player joined and none was lost.\n");
}

// Reads argv from index 2, since argv[1] is "swarm", as flag and value pairs. Any unknown flag
// fails. The loop stops before a flag that has no value, and the even-argc test below then rejects
// it. For example, "kestro-client swarm -players" gives argc 3, so the loop never runs and 3 is
// odd, which makes the result false.
bool ParseSwarmOptions(int argc, char** argv, TestClient::tSwarmOptions& options) {
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "-host")
            options.m_Host = value;
        else if (arg == "-port")
            options.m_Port = static_cast<uint16_t>(atoi(value));
        else if (arg == "-players")
            options.m_Players = atoi(value);
        else if (arg == "-seconds")
            options.m_Seconds = static_cast<uint32_t>(atoi(value));
        else if (arg == "-area")
            options.m_AreaSide = static_cast<float>(atof(value));
        else if (arg == "-speed")
            options.m_Speed = static_cast<float>(atof(value));
        else if (arg == "-name")
            options.m_Name = value;
        else if (arg == "-game")
            options.m_Game = static_cast<uint8_t>(atoi(value));
        else if (arg == "-jointimeout")
            options.m_JoinTimeoutMs = static_cast<uint32_t>(atoi(value));
        else if (arg == "-seed")
            options.m_Seed = static_cast<uint32_t>(atoi(value));
        else
            return false;
    }
    // atoi yields 0 for text that is not a number, so "-players x" fails here through the lower
    // bound of the 1..4000 range. The area must be positive and the speed must not be negative.
    return argc % 2 == 0 && options.m_Players > 0 && options.m_Players <= 4000 && options.m_AreaSide > 0 &&
           options.m_Speed >= 0;
}

// Exit status is 2 for bad options or when RunSwarm reports the connection as not opened, 1 when
// any player failed to join or was lost, and 0 otherwise.
int RunSwarmCommand(int argc, char** argv) {
    TestClient::tSwarmOptions options;
    if (!ParseSwarmOptions(argc, argv, options)) {
        PrintUsage();
        return 2;
    }
    TestClient::tSwarmReport report = TestClient::RunSwarm(options, stdout);
    // The report is printed even when opening failed, before that case is turned into status 2.
    TestClient::PrintSwarmReport(stdout, report);
    if (!report.m_bOpened)
        return 2;
    return report.m_Joined == options.m_Players && report.m_Lost == 0 ? 0 : 1;
}

// Starts at argv[1] and takes each flag's value by advancing i, so a value is never reread as a
// flag. -nojoin is the only flag without a value. It is tested before bHasValue, so it may come
// last, while any other flag in last place fails.
bool ParseOptions(int argc, char** argv, tOptions& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool bHasValue = i + 1 < argc;
        // Captures i by reference, so calling it moves the loop past the value it returns.
        auto next = [&] { return std::string(argv[++i]); };
        if (arg == "-nojoin")
            options.m_bJoin = false;
        else if (!bHasValue)
            return false;
        else if (arg == "-host")
            options.m_Host = next();
        else if (arg == "-port")
            options.m_Port = static_cast<uint16_t>(atoi(argv[++i]));
        else if (arg == "-clients")
            options.m_Clients = atoi(argv[++i]);
        else if (arg == "-name")
            options.m_Name = next();
        else if (arg == "-password")
            options.m_Request.m_Password = next();
        else if (arg == "-game")
            options.m_Request.m_Game = static_cast<uint8_t>(atoi(argv[++i]));
        else if (arg == "-protocol")
            options.m_Request.m_Protocol = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 10));
        else if (arg == "-version") {
            uint32_t* v = options.m_Request.m_Version;
            // At least the first part must parse, and unparsed parts keep their defaults. For
            // example, "2.1" gives {2, 1, 0, 0}, while "x" gives 0 matches and fails.
            if (sscanf(argv[++i], "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) < 1)
                return false;
        } else if (arg == "-chat")
            options.m_Chat = next();
        else if (arg == "-command")
            options.m_Command = next();
        else if (arg == "-parameters")
            options.m_Parameters = next();
        else if (arg == "-stay")
            options.m_StaySeconds = atoi(argv[++i]);
        else if (arg == "-timeout")
            options.m_TimeoutMs = static_cast<uint32_t>(atoi(argv[++i]));
        else
            return false;
    }
    // Only the client count is range-checked: 1..4000. Because it is at least 1, clients.front()
    // in the loops below always has an element.
    return options.m_Clients > 0 && options.m_Clients <= 4000;
}

// Calls Service(0) on every client in turn. The loops that use it then make one further Service
// call with a nonzero argument on the first client only.
void ServiceAll(std::vector<std::unique_ptr<CTestClient>>& clients) {
    for (auto& pClient : clients)
        pClient->Service(0);
}

// A client is settled once it has been disconnected or has received at least one
// PACKET_CLIENT_LIST.
bool AllSettled(std::vector<std::unique_ptr<CTestClient>>& clients) {
    for (auto& pClient : clients) {
        if (!pClient->WasDisconnected() && pClient->CountReceived(PACKET_CLIENT_LIST) == 0)
            return false;
    }
    return true;
}

void WaitUntil(std::vector<std::unique_ptr<CTestClient>>& clients, uint32_t timeoutMs,
               bool (*done)(std::vector<std::unique_ptr<CTestClient>>&)) {
    // The deadline is taken from the steady clock, so wall-clock changes do not shift it. With a
    // timeout of 0 the loop makes no round at all.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done is tested before each round, so clients that are already done are not serviced.
    while (!done(clients) && std::chrono::steady_clock::now() < deadline) {
        ServiceAll(clients);
        clients.front()->Service(1);
    }
}

// chatSeen is a per-client cursor that the caller keeps across rounds. Only chat lines added since
// the last call are printed, so each line appears once.
void PrintArrivals(CTestClient& client, const std::string& name, size_t& chatSeen) {
    auto& chat = client.Mirror().m_Chat;
    for (; chatSeen < chat.size(); ++chatSeen)
        printf("[%s] chat %08X: %s\n", name.c_str(), chat[chatSeen].m_Colour, chat[chatSeen].m_Text.c_str());
}

// Accepted means a client list was received and the client is still connected. Disconnected
// clients are grouped by their disconnect data. Clients that are neither are counted in neither
// group. For example, 3 clients with 2 accepted and 1 dropped with code 5 print "2 of 3 accepted,
// 1 refused with code 5" and return 1.
int Report(std::vector<std::unique_ptr<CTestClient>>& clients, const tOptions& options) {
    int accepted = 0;
    std::map<uint32_t, int> refused;
    for (size_t i = 0; i < clients.size(); ++i) {
        CTestClient& client = *clients[i];
        if (client.CountReceived(PACKET_CLIENT_LIST) > 0 && !client.WasDisconnected())
            ++accepted;
        else if (client.WasDisconnected())
            ++refused[client.GetDisconnectData()];
    }
    printf("%d of %d accepted", accepted, options.m_Clients);
    // std::map prints the codes in ascending order.
    for (const auto& [code, count] : refused)
        printf(", %d refused with code %u", count, code);
    printf("\n");
    return accepted == options.m_Clients ? 0 : 1;
}

}  // namespace

// The order is: open all connections, wait for each to connect or drop, send the connect requests,
// wait for them to settle, report, then join, chat and command, stay, and leave. The exit status
// is fixed by Report before the join, so later events never change it.
int main(int argc, char** argv) {
    // "swarm" must be the first argument. It is checked before ParseOptions, which would reject it
    // as an unknown flag.
    if (argc > 1 && std::string(argv[1]) == "swarm")
        return RunSwarmCommand(argc, argv);
    tOptions options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return 2;
    }
    std::vector<std::unique_ptr<CTestClient>> clients;
    for (int i = 0; i < options.m_Clients; ++i) {
        clients.push_back(std::make_unique<CTestClient>());
        // One failed open ends the program with 2. Clients already opened are destroyed by their
        // unique_ptr without a disconnect message.
        if (!clients.back()->Open(options.m_Host.c_str(), options.m_Port)) {
            fprintf(stderr, "cannot open a connection to %s:%u\n", options.m_Host.c_str(), options.m_Port);
            return 2;
        }
    }
    // The lambda captures nothing, so it converts to the function pointer that WaitUntil takes.
    WaitUntil(clients, options.m_TimeoutMs, [](auto& all) {
        for (auto& c : all)
            if (!c->IsConnected() && !c->WasDisconnected())
                return false;
        return true;
    });
    for (int i = 0; i < options.m_Clients; ++i) {
        TestClient::tConnectRequest request = options.m_Request;
        // A single client uses the base name as it is; several get 1-based suffixes. For example,
        // "-name Bot -clients 3" gives Bot1, Bot2 and Bot3.
        request.m_Nickname = options.m_Clients == 1 ? options.m_Name : options.m_Name + std::to_string(i + 1);
        clients[i]->SendConnect(request);
    }
    // This wait uses the full timeout again, so the two waits together can take up to twice
    // -timeout.
    WaitUntil(clients, options.m_TimeoutMs, &AllSettled);
    int status = Report(clients, options);
    // Join, chat and command are sent to every client, accepted or not.
    for (auto& pClient : clients) {
        if (options.m_bJoin)
            pClient->SendJoin();
        if (!options.m_Chat.empty())
            pClient->SendChat(options.m_Chat);
        if (!options.m_Command.empty())
            pClient->SendCommand(options.m_Command, options.m_Parameters);
    }
    std::vector<size_t> chatSeen(clients.size(), 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(options.m_StaySeconds);
    // do-while runs at least one round even with -stay 0, so what arrives is printed at least
    // once.
    do {
        ServiceAll(clients);
        clients.front()->Service(5);
        for (size_t i = 0; i < clients.size(); ++i)
            PrintArrivals(*clients[i], clients[i]->Mirror().m_bAccepted ? std::to_string(clients[i]->GetIndex()) : "-",
                          chatSeen[i]);
    } while (std::chrono::steady_clock::now() < until);
    for (auto& pClient : clients)
        pClient->SendDisconnectMessage();
    // Waits at most one second for every client to see its disconnect; this does not affect the
    // status.
    WaitUntil(clients, 1000, [](auto& all) {
        for (auto& c : all)
            if (!c->WasDisconnected())
                return false;
        return true;
    });
    return status;
}
