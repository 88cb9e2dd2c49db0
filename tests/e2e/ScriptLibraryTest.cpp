// The generic library in the real server: streams from resource files, vectors and matrices sent
// by a client, colours and platform information, and the game header beside the executable.
#include <gtest/gtest.h>
#include <string>
#include "Engine/ArgumentArray.h"
#include "Engine/BinaryIO.h"
#include "Network/Packet.h"
#include "PlayerSession.h"

using namespace KestroTest;

namespace {

// The handler checks that the three network values arrive as script vector and matrix objects and
// reads one field from each of b and m. The top-level code reads a stream, writes out.bin, and
// prints colour, header and platform values.
const char* const JS_SCRIPT =
    "addNetworkHandler('shapes', function(client, a, b, m) {\n"
    "  console.log('js shapes ' + (a instanceof Vec2) + ' ' + (b instanceof Vec3) + ' ' + (m instanceof Matrix4x4) +\n"
    "              ' ' + b.z + ' ' + m.m42);\n"
    "});\n"
    "var s = openFile('data.bin');\n"
    "console.log('js stream ' + (s instanceof Stream) + ' ' + s.readUInt32() + ' ' + s.length);\n"
    "s.close();\n"
    "var w = createFile('out.bin'); w.writeString('js'); w.close();\n"
    "console.log('js colour ' + (toColour(255, 0, 0) == COLOUR_RED) + ' header ' + HEADER_TWO + ' ' +\n"
    "            sdl.platform + ' ' + platform.name);\n";

// Lua checks types with is_a and calls methods with ':'. Unlike the JavaScript script, it writes
// no file.
const char* const LUA_SCRIPT =
    "addNetworkHandler('shapes', function(client, a, b, m)\n"
    "  print('lua shapes ' .. tostring(a:is_a(Vec2)) .. ' ' .. tostring(b:is_a(Vec3)) .. ' ' ..\n"
    "        tostring(m:is_a(Matrix4x4)) .. ' ' .. b.z .. ' ' .. m.m42)\n"
    "end)\n"
    "local s = openFile('data.bin')\n"
    "print('lua stream ' .. s:readUInt32() .. ' ' .. s.length)\n"
    "s:close()\n"
    "print('lua colour ' .. tostring(toColour(255, 0, 0) == COLOUR_RED) .. ' header ' .. HEADER_TWO .. ' ' ..\n"
    "      sdl.platform .. ' ' .. tostring(platform.name))\n";

const char* const SQ_SCRIPT =
    "addNetworkHandler(\"shapes\", function(client, a, b, m) {\n"
    "  print(\"sq shapes \" + (a instanceof Vec2) + \" \" + (b instanceof Vec3) + \" \" + (m instanceof Matrix4x4) +\n"
    "        \" \" + b.z + \" \" + m.m42)\n"
    "})\n"
    "local s = openFile(\"data.bin\")\n"
    "print(\"sq stream \" + s.readUInt32() + \" \" + s.length)\n"
    "s.close()\n"
    "print(\"sq colour \" + (toColour(255, 0, 0) == COLOUR_RED) + \" header \" + HEADER_TWO + \" \" +\n"
    "      sdl.platform + \" \" + platform.name)\n";

// The second enumeration has a value the reader refuses; the third is still read.
const char* const GAME_HEADER =
    "enum eTest : unsigned int { HEADER_ONE = 1, HEADER_TWO, };\n"
    "enum eBroken { BROKEN = -1, };\n"
    "enum eAfter { HEADER_AFTER = 0x20 };\n";

// A network event body is the name written by CBinaryWriter::WriteString followed by the
// serialised arguments. BuildMessage then wraps the body as a PACKET_NETWORK_EVENT message.
TestClient::Bytes NetworkEvent(const std::string& name, const Ferrox3D::CArgumentArray& arguments) {
    Ferrox3D::CUnlimitedStream body;
    Ferrox3D::CBinaryWriter(&body).WriteString(name);
    arguments.Write(&body);
    return TestClient::BuildMessage(PACKET_NETWORK_EVENT,
                                    TestClient::Bytes(body.GetData(), body.GetData() + body.GetLength()));
}

}  // namespace

TEST(ScriptLibrary, StreamsVectorsColoursAndGameHeaderInEveryLanguage) {
    CGameServer game;
    CServerProcess& server = game.m_Process;
    WriteScriptResource(server, "resources/libjs", "javascript", "main.js", JS_SCRIPT);
    // Each resource gets a different data.bin so that its output can be told apart. The expected
    // lines show readUInt32 giving -1, -2 and -3, and the stream length counting every byte: 5, 4
    // and 6.
    server.WriteFile("resources/libjs/data.bin", std::string("\xff\xff\xff\xff\x01", 5));
    WriteScriptResource(server, "resources/liblua", "lua", "main.lua", LUA_SCRIPT);
    server.WriteFile("resources/liblua/data.bin", std::string("\xfe\xff\xff\xff", 4));
    WriteScriptResource(server, "resources/libsq", "squirrel", "main.nut", SQ_SCRIPT);
    server.WriteFile("resources/libsq/data.bin", std::string("\xfd\xff\xff\xff\x00\x00", 6));
    server.WriteFile("UrboInterface/UrboAEnums.h", GAME_HEADER);
    ASSERT_TRUE(game.Start("<game>urbo:a</game><resources><resource src='libjs'/><resource src='liblua'/>"
                           "<resource src='libsq'/></resources>",
                           false))
        << server.Output();
    EXPECT_TRUE(server.HasLine("UrboAEnums.h(2): unexpected '-'")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("js stream true -1 5")) << server.Output();
    // HEADER_TWO is 2 because it follows HEADER_ONE = 1. The value reaches all three languages.
    EXPECT_TRUE(server.WaitForLine("js colour true header 2 Linux Linux")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("lua stream -2 4")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("lua colour true header 2 Linux Linux")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("sq stream -3 6")) << server.Output();
    EXPECT_TRUE(server.WaitForLine("sq colour true header 2 Linux Linux")) << server.Output();
    // writeString stores a length byte before the text, so 'js' comes out as the byte 2 followed
    // by the two letters.
    EXPECT_EQ(server.ReadFile("resources/libjs/out.bin"), std::string("\x02js", 3));

    auto pPlayer = game.Player("Alice");
    Ferrox3D::CArgumentArray shapes;
    shapes.AddVector2D(Ferrox3D::CVector2D(1, 2));
    shapes.AddVector3D(Ferrox3D::CVector3D(3, 4, 5));
    Ferrox3D::CMatrix4x4 matrix;
    matrix.m[3][1] = 7;
    shapes.AddMatrix4x4(matrix);
    ASSERT_TRUE(pPlayer->Send(NetworkEvent("shapes", shapes)));
    EXPECT_TRUE(server.WaitForLine("js shapes true true true 5 7")) << server.Output();
    // Lua prints the same numbers as 5.0 and 7.0, while JavaScript and Squirrel print 5 and 7.
    EXPECT_TRUE(server.HasLine("lua shapes true true true 5.0 7.0")) << server.Output();
    EXPECT_TRUE(server.HasLine("sq shapes true true true 5 7")) << server.Output();
}

TEST(ScriptLibrary, DumpedDefinesHoldTheLibraryAndTheGameHeader) {
    CServerProcess server;
    // Two free ports are taken for the game port and the HTTP port, so this server does not
    // collide with one already running.
    std::vector<uint16_t> ports = PickFreePorts(2);
    server.WriteConfig(ServerXml("<port>" + std::to_string(ports[0]) + "</port><httpport>" +
                                 std::to_string(ports[1]) + "</httpport>"));
    server.WriteFile("UrboInterface/UrboAEnums.h", GAME_HEADER);
    // With -dumpdoc the server writes Documentation/Defines.xml and logs "Documentation dumped".
    // The file is read only after that line appears.
    ASSERT_TRUE(server.Start({"-noinput", "-dumpdoc"})) << server.Output();
    ASSERT_TRUE(server.WaitForLine("Documentation dumped")) << server.Output();
    std::string defines = server.ReadFile("Documentation/Defines.xml");
    for (const char* define : {"<Define Name=\"KEYSTATE_UP\" Value=\"0\"/>", "<Define Name=\"COLOUR_RED\" Value=\"-65536\"/>",
                               "<Define Name=\"SDLK_SLEEP\" Value=\"1073742106\"/>",
                               "<Define Name=\"HEADER_TWO\" Value=\"2\"/>",
                               "<Define Name=\"HEADER_AFTER\" Value=\"32\"/>"})
        EXPECT_NE(defines.find(define), std::string::npos) << define;
    // The enumeration the reader refused adds no define, while HEADER_AFTER from the enumeration
    // after it does, with 0x20 written as 32.
    EXPECT_EQ(defines.find("BROKEN"), std::string::npos);
    // The library defines are written before the ones from the game header.
    EXPECT_LT(defines.find("KEYSTATE_UP"), defines.find("HEADER_ONE"));
    server.Interrupt();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}
