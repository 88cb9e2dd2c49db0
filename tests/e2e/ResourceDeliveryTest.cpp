// Resources reach clients: the start and stop messages, and the client files over the server's HTTP port.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>
#include "PlayerSession.h"

using namespace KestroTest;

namespace {

// The wire encodings, written here from the protocol document rather than taken from the server.
void PutUInt32(std::string& out, uint32_t value) {
    // Little-endian: the lowest byte goes first, so 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The length is written in 7-bit groups, low group first, with the high bit set on every group but
// the last. For example, 300 becomes 0xAC 0x02 and 0 becomes 0x00; the raw bytes follow.
void PutString(std::string& out, const std::string& text) {
    uint32_t length = static_cast<uint32_t>(text.size());
    do {
        uint8_t group = length & 0x7F;
        length >>= 7;
        out.push_back(static_cast<char>(length ? group | 0x80 : group));
    } while (length);
    out += text;
}

// zlib's standard CRC-32 started from 0; it checksums file contents and, in the stop messages,
// resource names.
uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The name is lower-cased before SHA-256, so "Images/Logo.PNG" and "images/logo.png" give the same
// 64 upper-case hex digits. This string is also the file's download path.
std::string HashName(std::string name) {
    for (char& c : name)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(name.data(), name.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(pair, sizeof(pair), "%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

// Kind 4 is written to meta.xml as a map, 1 as lua, 2 as squirrel and any other value as
// javascript; the byte itself goes into the description.
struct tScript {
    uint8_t m_Kind;
    std::string m_Src;
    std::string m_Bytes;
};

struct tFile {
    std::string m_Src;
    std::string m_Bytes;
};

struct tResource {
    std::string m_Name;
    std::vector<tScript> m_Scripts;  // in packet order (maps first)
    std::vector<tFile> m_Files;

    // Scripts carry their whole contents under a /resources/<name>/ path. Files carry only their
    // plain source path, hashed name, size and CRC, since clients fetch the bytes over HTTP.
    std::string Description() const {
        std::string out;
        PutString(out, m_Name);
        PutUInt32(out, static_cast<uint32_t>(m_Scripts.size()));
        for (const tScript& script : m_Scripts) {
            out.push_back(static_cast<char>(script.m_Kind));
            PutString(out, "/resources/" + m_Name + "/" + script.m_Src);
            PutUInt32(out, static_cast<uint32_t>(script.m_Bytes.size()));
            out += script.m_Bytes;
        }
        PutUInt32(out, static_cast<uint32_t>(m_Files.size()));
        for (const tFile& file : m_Files) {
            PutString(out, file.m_Src);
            PutString(out, HashName(file.m_Src));
            PutUInt32(out, static_cast<uint32_t>(file.m_Bytes.size()));
            PutUInt32(out, Crc32(file.m_Bytes));
        }
        return out;
    }

    // Meta elements in an order unlike the packet's: scripts before maps.
    void WriteTo(CServerProcess& server) const {
        std::string meta = "<meta>";
        for (const tScript& script : m_Scripts)
            if (script.m_Kind != 4)
                meta += "<script src='" + script.m_Src + "' type='client' language='" +
                        (script.m_Kind == 1 ? "lua" : script.m_Kind == 2 ? "squirrel" : "javascript") + "'/>";
        // Maps are listed after the scripts in meta.xml, so a description that matches shows that
        // the server itself orders them.
        for (const tScript& script : m_Scripts)
            if (script.m_Kind == 4)
                meta += "<map src='" + script.m_Src + "' type='client'/>";
        for (const tFile& file : m_Files)
            meta += "<file src='" + file.m_Src + "' type='client'/>";
        server.WriteFile("resources/" + m_Name + "/meta.xml", meta + "</meta>");
        for (const tScript& script : m_Scripts)
            server.WriteFile("resources/" + m_Name + "/" + script.m_Src, script.m_Bytes);
        for (const tFile& file : m_Files)
            server.WriteFile("resources/" + m_Name + "/" + file.m_Src, file.m_Bytes);
    }
};

// Every byte value twice, 512 bytes, covering NUL and high bytes. That size is why the HEAD check
// expects 512 and why a range starting at 600 is refused.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes + bytes;
}

// Every expected payload starts with this constant and the message id, both little-endian.
std::string Header(uint32_t id) {
    std::string out;
    PutUInt32(out, 0x4B573402);
    PutUInt32(out, id);
    return out;
}

// Descriptions are concatenated in the given order, so a different resource order yields a
// different payload.
std::string StartPayload(const std::vector<const tResource*>& resources) {
    std::string out = Header(PACKET_RESOURCE_START);
    PutUInt32(out, static_cast<uint32_t>(resources.size()));
    for (const tResource* pResource : resources)
        out += pResource->Description();
    return out;
}

std::string Payload(const TestClient::tReceived& received) {
    return std::string(received.m_Payload.begin(), received.m_Payload.end());
}

// Payloads come back in arrival order, so .back() is the latest of that id.
std::vector<std::string> PayloadsOf(const TestClient::CTestClient& client, uint32_t id) {
    std::vector<std::string> payloads;
    for (const TestClient::tReceived& received : client.GetReceived())
        if (received.m_Id == id)
            payloads.push_back(Payload(received));
    return payloads;
}

// The command line tool, as a player's download would go: the HTTP status and the body.
struct tCurlResult {
    int m_Status = 0;
    std::string m_Body;
};

// curl writes the body to a file and prints only the status code on stdout. The old file is
// removed first so a failed call cannot return the previous body. The status stays 0 if curl
// prints nothing, and arguments reach the shell as written.
tCurlResult Curl(const CServerProcess& server, const std::string& arguments) {
    std::string bodyFile = server.PathOf("curl-body");
    unlink(bodyFile.c_str());
    std::string command = "curl -s --max-time 10 -o '" + bodyFile + "' -w '%{http_code}' " + arguments + " 2>/dev/null";
    tCurlResult result;
    if (FILE* pPipe = popen(command.c_str(), "r")) {
        char code[16] = {};
        if (fgets(code, sizeof(code), pPipe))
            result.m_Status = atoi(code);
        pclose(pPipe);
    }
    result.m_Body = server.ReadFile("curl-body");
    return result;
}

class ResourceDelivery : public ::testing::Test {
protected:
    // Resource folders must exist before the server starts, and the wait for "Resources loaded"
    // means every resource has been read before the test goes on.
    void StartServer(const std::vector<const tResource*>& resources, const std::string& startList) {
        for (const tResource* pResource : resources)
            pResource->WriteTo(m_Game.m_Process);
        std::vector<uint16_t> ports = PickFreePorts(2);
        m_Game.m_Port = ports[0];
        m_HttpPort = ports[1];
        m_Game.m_Process.WriteConfig(ServerXml("<port>" + std::to_string(ports[0]) + "</port><httpport>" +
                                               std::to_string(ports[1]) + "</httpport><resources>" + startList +
                                               "</resources>"));
        ASSERT_TRUE(m_Game.m_Process.Start() && m_Game.m_Process.WaitForLine("Resources loaded"))
            << m_Game.m_Process.Output();
    }
    // Single-quoted because Curl hands it to the shell.
    std::string Url(const std::string& path) const { return "'http://127.0.0.1:" + std::to_string(m_HttpPort) + path + "'"; }
    // Each test ends by typing quit and requiring exit code 0, so a crash caused by any request
    // fails the test that sent it.
    void TearDown() override {
        m_Game.m_Process.WriteInput("quit\n");
        EXPECT_EQ(m_Game.m_Process.WaitForExit(), 0) << m_Game.m_Process.Output();
    }

    CGameServer m_Game;
    uint16_t m_HttpPort = 0;
};

// The map comes first, which is the packet order. The mixed-case file name checks the lower-casing
// in the hash, and data.bin carries binary bytes.
const tResource ALPHA = {"alpha",
                         {{4, "world.xml", "<map><object model='1'/></map>"}, {1, "client.lua", "print('alpha')\n"}},
                         {{"Images/Logo.PNG", "\x89PNG\r\n\x1a\n-not-really"}, {"data.bin", AllBytes()}}};
// The capitalised name checks case handling; its stop message is keyed by the CRC of "beta".
const tResource BETA = {"Beta", {{3, "ui.js", "console.log('beta');\n"}}, {{"readme.txt", "read me\n"}}};

}  // namespace

TEST_F(ResourceDelivery, JoiningClientLearnsTheResourcesAndDownloadsTheirFiles) {
    StartServer({&ALPHA, &BETA}, "<resource src='alpha'/><resource src='Beta'/>");
    auto pPlayer = m_Game.Player("Ann");

    // Cache order follows the folder scan, which the file system decides: either order is right.
    std::vector<std::string> starts = PayloadsOf(*pPlayer, PACKET_RESOURCE_START);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0] == StartPayload({&ALPHA, &BETA}) || starts[0] == StartPayload({&BETA, &ALPHA}));
    // The list comes before the join completes.
    const auto& received = pPlayer->GetReceived();
    // Positions are stored plus one so zero means not seen. If the join never completes,
    // completeAt stays 0 and the comparison fails.
    size_t startAt = 0, completeAt = 0;
    for (size_t i = 0; i < received.size(); ++i) {
        if (received[i].m_Id == PACKET_RESOURCE_START && !startAt)
            startAt = i + 1;
        if (received[i].m_Id == PACKET_JOIN_COMPLETE && !completeAt)
            completeAt = i + 1;
    }
    EXPECT_LT(startAt, completeAt);

    for (const tResource* pResource : {&ALPHA, &BETA})
        for (const tFile& file : pResource->m_Files) {
            // Files are fetched by the hashed name, not by their source path.
            tCurlResult download = Curl(m_Game.m_Process, Url("/resources/" + pResource->m_Name + "/" + HashName(file.m_Src)));
            EXPECT_EQ(download.m_Status, 200) << file.m_Src;
            EXPECT_EQ(download.m_Body, file.m_Bytes) << file.m_Src;
        }

    std::string dataUrl = Url("/resources/alpha/" + HashName("data.bin"));
    // Ranges are inclusive, so 2-5 is four bytes starting at offset 2.
    tCurlResult part = Curl(m_Game.m_Process, "-r 2-5 " + dataUrl);
    EXPECT_EQ(part.m_Status, 206);
    EXPECT_EQ(part.m_Body, AllBytes().substr(2, 4));
    // With -I the headers land in the body file, which is what is searched here.
    tCurlResult head = Curl(m_Game.m_Process, "-I " + dataUrl);
    EXPECT_EQ(head.m_Status, 200);
    EXPECT_NE(head.m_Body.find("Content-Length: 512\r\n"), std::string::npos) << head.m_Body;
    EXPECT_NE(head.m_Body.find("Content-Type: application/octet-stream\r\n"), std::string::npos) << head.m_Body;
    // The range starts past the last byte, offset 511, so 416 is expected.
    EXPECT_EQ(Curl(m_Game.m_Process, "-r 600- " + dataUrl).m_Status, 416);
}

// A file named sig sits in the document tree. The request for /sig still returns KWEZ, so the
// signature answer takes precedence; the upper-case path and the query string do not change that.
TEST_F(ResourceDelivery, SignatureAndDocumentTreeAnswerOnTheHttpPort) {
    StartServer({}, "");
    m_Game.m_Process.WriteFile("htdocs/index.html", "<p>hi</p>");
    m_Game.m_Process.WriteFile("htdocs/sig", "a file named sig");

    tCurlResult signature = Curl(m_Game.m_Process, "-i " + Url("/SIG?x"));
    EXPECT_EQ(signature.m_Status, 200);
    EXPECT_NE(signature.m_Body.find("Content-Type: text/html\r\n"), std::string::npos) << signature.m_Body;
    EXPECT_NE(signature.m_Body.find("Connection: close\r\n"), std::string::npos) << signature.m_Body;
    // With -i the headers precede the body, so the last six bytes are the blank line's CRLF and
    // then KWEZ.
    EXPECT_EQ(signature.m_Body.substr(signature.m_Body.size() - 6), "\r\nKWEZ") << signature.m_Body;
    EXPECT_EQ(Curl(m_Game.m_Process, Url("/sig")).m_Body, "KWEZ");
    EXPECT_EQ(Curl(m_Game.m_Process, Url("/sig/")).m_Status, 404);

    tCurlResult page = Curl(m_Game.m_Process, "-i " + Url("/index.html"));
    EXPECT_EQ(page.m_Status, 200);
    EXPECT_NE(page.m_Body.find("Content-Type: text/html\r\n"), std::string::npos) << page.m_Body;
    // Nine is the length of "<p>hi</p>".
    EXPECT_NE(page.m_Body.find("Content-Length: 9\r\n"), std::string::npos) << page.m_Body;
}

TEST_F(ResourceDelivery, PathAttacksNeverReadOutsideTheDocumentTree) {
    StartServer({&BETA}, "<resource src='Beta'/>");
    const std::string& folder = m_Game.m_Process.Folder();
    m_Game.m_Process.WriteFile("secret.txt", "SECRET");
    // "outside" links to the whole server folder and "leak" links to the secret file, both from
    // inside the tree; neither may be followed out of it.
    ASSERT_EQ(symlink(folder.c_str(), (folder + "/htdocs/resources/outside").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/secret.txt").c_str(), (folder + "/htdocs/resources/Beta/leak").c_str()), 0);

    const std::string attacks[] = {
        "/../secret.txt",
        "/resources/../../secret.txt",
        "/resources/Beta/../../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/resources%2f..%2f..%2fsecret.txt",
        "/resources/Beta/..%5c..%5c..%5csecret.txt",
        "/.%2e/secret.txt",
        "//" + folder.substr(1) + "/secret.txt",
        "/resources/outside/secret.txt",
        "/resources/Beta/leak",
        "/resources/",
        "/resources/Beta/",
        "/",
        "/" + std::string(5000, 'a'),
    };
    for (const std::string& attack : attacks) {
        // --path-as-is stops curl from collapsing dot segments itself, so the server sees each
        // path exactly as written.
        tCurlResult result = Curl(m_Game.m_Process, "--path-as-is " + Url(attack));
        EXPECT_TRUE(result.m_Status == 400 || result.m_Status == 404) << attack << " gave " << result.m_Status;
        EXPECT_EQ(result.m_Body.find("SECRET"), std::string::npos) << attack;
        // Seeing "readme" would mean a directory listing was served.
        EXPECT_EQ(result.m_Body.find("readme"), std::string::npos) << attack;  // no listing
    }
    // An absolute-form request target, sent in place of the usual path.
    tCurlResult absolute = Curl(m_Game.m_Process, "--request-target 'http://127.0.0.1/../secret.txt' " + Url("/"));
    EXPECT_EQ(absolute.m_Status, 400);
    // Only reading methods are served; DELETE gets 405.
    EXPECT_EQ(Curl(m_Game.m_Process, "-X DELETE " + Url("/resources/Beta/" + HashName("readme.txt"))).m_Status, 405);
    // Still serving after all of that.
    EXPECT_EQ(Curl(m_Game.m_Process, Url("/resources/Beta/" + HashName("readme.txt"))).m_Body, "read me\n");
}

TEST_F(ResourceDelivery, ConsoleStartStopAndRestartReachEveryClient) {
    StartServer({&ALPHA, &BETA}, "<resource src='alpha'/><resource src='Beta'/>");
    auto pPlayer = m_Game.Player("Ann");
    ASSERT_EQ(pPlayer->CountReceived(PACKET_RESOURCE_START), 1u);

    struct tStep {
        const char* m_Typed;
        uint32_t m_Id;
        std::string m_Payload;
    };
    std::string stopAlpha = Header(PACKET_RESOURCE_STOP);
    PutUInt32(stopAlpha, Crc32("alpha"));
    std::string stopBeta = Header(PACKET_RESOURCE_STOP);
    PutUInt32(stopBeta, Crc32("beta"));  // the key of the lower-cased name
    // "start ALPHA" and "restart beta" name resources in a different case from their folders, so
    // console names are matched regardless of case.
    const tStep steps[] = {
        {"stop alpha\n", PACKET_RESOURCE_STOP, stopAlpha},
        {"start ALPHA\n", PACKET_RESOURCE_START, StartPayload({&ALPHA})},
        {"restart beta\n", PACKET_RESOURCE_START, StartPayload({&BETA})},
        {"stop Beta\n", PACKET_RESOURCE_STOP, stopBeta},
    };
    for (const tStep& step : steps) {
        // The count before each command lets the wait notice one new message of that id; then the
        // newest payload is compared.
        size_t before = pPlayer->CountReceived(step.m_Id);
        ASSERT_TRUE(m_Game.m_Process.WriteInput(step.m_Typed));
        ASSERT_TRUE(pPlayer->WaitFor([&] { return pPlayer->CountReceived(step.m_Id) > before; }, CLIENT_WAIT_MS))
            << step.m_Typed << m_Game.m_Process.Output();
        EXPECT_EQ(PayloadsOf(*pPlayer, step.m_Id).back(), step.m_Payload) << step.m_Typed;
    }
    // A client joining now learns of alpha alone.
    auto pLate = m_Game.Player("Bea");
    std::vector<std::string> starts = PayloadsOf(*pLate, PACKET_RESOURCE_START);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], StartPayload({&ALPHA}));
}

// Client scripts travel inside the start message, which the transport carries up to 1 MiB: a list
// too large for one message is cut between resources, and a resource too large for any message is
// refused with an error rather than dropped silently by the transport.
TEST_F(ResourceDelivery, LargeClientPartsAreSplitOrRefused) {
    // Each of the two big scripts is 600 KiB, and together they exceed the 1024 KiB limit, so they
    // come as two start messages. The huge script is 1100 KiB, which is over the limit on its own.
    const tResource big1 = {"big1", {{1, "a.lua", std::string(600 * 1024, 'a')}}, {}};
    const tResource big2 = {"big2", {{1, "b.lua", std::string(600 * 1024, 'b')}}, {}};
    const tResource huge = {"huge", {{1, "c.lua", std::string(1100 * 1024, 'c')}}, {}};
    StartServer({&big1, &big2, &huge}, "<resource src='big1'/><resource src='big2'/><resource src='huge'/>");
    auto pPlayer = m_Game.Player("Ann");
    // The long timeout leaves room for more than a megabyte to cross the loopback.
    ASSERT_TRUE(pPlayer->WaitFor([&] { return pPlayer->CountReceived(PACKET_RESOURCE_START) >= 2; }, 20000));
    std::vector<std::string> starts = PayloadsOf(*pPlayer, PACKET_RESOURCE_START);
    ASSERT_EQ(starts.size(), 2u);
    std::string first = StartPayload({&big1});
    std::string second = StartPayload({&big2});
    EXPECT_TRUE((starts[0] == first && starts[1] == second) || (starts[0] == second && starts[1] == first));
    EXPECT_TRUE(m_Game.m_Process.WaitForLine("The client part of resource huge is too large to send"))
        << m_Game.m_Process.Output();
}
