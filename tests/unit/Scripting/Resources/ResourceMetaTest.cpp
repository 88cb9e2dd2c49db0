// Meta files: the schema, every refusal with its exact message, order of maps and scripts, client files.
#include "ResourceFixture.h"
#include <fcntl.h>
#include "Engine/ChunkFile.h"
#include "Engine/ElementChunk.h"
#include "Engine/Hashes.h"
#include "Scripting/ResourcePaths.h"

using namespace Ferrox3D;

namespace {

struct tMetaCase {
    const char* name;
    const char* meta;
    bool loads;
    const char* message;  // a line the load must log, or null
};

// Every case runs against the same files (a.lua, m.xml, f.txt, F.txt), so only the meta text
// changes from case to case. The resource is always named r, which is why each message ends "in
// resource r". The table shows several rules. The root element's name is ignored. Element names
// match in any case (Script), but attribute names must be exact (SRC is missing). An unknown
// language still loads. A percent-escaped ".." is taken as a literal name, so it fails as a
// missing file rather than as a path that leaves the resource.
const tMetaCase META_CASES[] = {
    {"AnyRootName", "<anything><Script src='a.lua' type='server' language='lua'/></anything>", true, nullptr},
    {"AttributeCaseCounts", "<meta><script SRC='a.lua' type='server' language='lua'/></meta>", false,
     "src attribute missing on script element in resource r!"},
    {"ScriptWithoutType", "<meta><script src='a.lua' language='lua'/></meta>", false,
     "type attribute missing on script element in resource r!"},
    {"ScriptWithoutLanguage", "<meta><script src='a.lua' type='server'/></meta>", false,
     "language attribute missing on script element in resource r!"},
    {"ScriptOfNoSide", "<meta><script src='a.lua' type='both' language='lua'/></meta>", false,
     "invalid type in resource r!"},
    {"ScriptMissing", "<meta><script src='none.lua' type='server' language='lua'/></meta>", false,
     "unable to load script none.lua in resource r!"},
    {"MapWithoutSrc", "<meta><map type='server'/></meta>", false, "src attribute missing on map element in resource r!"},
    {"MapWithoutType", "<meta><map src='m.xml'/></meta>", false, "type attribute missing on map element in resource r!"},
    {"MapOfNoSide", "<meta><map src='m.xml' type='x'/></meta>", false, "invalid type in resource r!"},
    {"MapMissing", "<meta><map src='none.xml' type='server'/></meta>", false,
     "unable to load map none.xml in resource r!"},
    {"FileWithoutType", "<meta><file src='f.txt'/></meta>", false,
     "src or type attribute missing on file element in resource r!"},
    {"FileMissing", "<meta><file src='none.txt' type='client'/></meta>", false,
     "unable to load file none.txt in resource r!"},
    {"FileOnServer", "<meta><file src='f.txt' type='server'/></meta>", false, "invalid type in resource r!"},
    {"MissingDependency", "<meta><dependency src='nope'/></meta>", false, "Unable to find dependency nope for resource r!"},
    {"MalformedXml", "<meta><script", false, nullptr},
    {"UnknownLanguageLoads", "<meta><script src='a.lua' type='server' language='cobol'/></meta>", true, nullptr},
    // Nothing outside the resource is ever read or published.
    {"AbsoluteScript", "<meta><script src='/server.xml' type='client' language='lua'/></meta>", false,
     "unable to load script /server.xml in resource r: the path leaves the resource!"},
    {"ClimbingScript", "<meta><script src='../other/a.lua' type='server' language='lua'/></meta>", false,
     "unable to load script ../other/a.lua in resource r: the path leaves the resource!"},
    {"ClimbingInside", "<meta><map src='sub/../../server.xml' type='client'/></meta>", false,
     "unable to load map sub/../../server.xml in resource r: the path leaves the resource!"},
    {"BackslashClimb", "<meta><file src='..\\server.xml' type='client'/></meta>", false,
     "unable to load file ..\\server.xml in resource r: the path leaves the resource!"},
    {"AbsoluteFile", "<meta><file src='/etc/passwd' type='client'/></meta>", false,
     "unable to load file /etc/passwd in resource r: the path leaves the resource!"},
    {"EncodedClimbIsJustAName", "<meta><file src='%2e%2e/server.xml' type='client'/></meta>", false,
     "unable to load file %2e%2e/server.xml in resource r!"},
    {"CaseTwins", "<meta><file src='f.txt' type='client'/><file src='F.txt' type='client'/></meta>", false,
     "file F.txt in resource r differs from f.txt only in letter case!"},
};

// Each entry of META_CASES becomes its own test instance through the parameter interface.
class MetaCaseTest : public ResourceFixture, public ::testing::WithParamInterface<tMetaCase> {};

TEST_P(MetaCaseTest, LoadsOrRefusesWithItsMessage) {
    const tMetaCase& c = GetParam();
    // server.xml exists outside the resource. The escaping paths therefore point at a real file,
    // so their refusal has to come from the path rule and not from a missing file.
    Write("server.xml", "<server/>");
    Write("resources/r/meta.xml", c.meta);
    Write("resources/r/a.lua", "x = 1");
    Write("resources/r/m.xml", "<map/>");
    Write("resources/r/f.txt", "file");
    // F.txt exists next to f.txt, so CaseTwins is refused for its names alone and not for a
    // missing file.
    Write("resources/r/F.txt", "FILE");
    CResource resource(m_pManager.get(), "r");
    // The folder has no trailing slash here; MapsComeBeforeScripts uses one, and the script paths
    // must come out the same in both.
    resource.SetPaths("/resources/r", "");
    EXPECT_EQ(resource.LoadMeta(true), c.loads);
    // A case with a null message checks only the result of LoadMeta.
    if (c.message)
        EXPECT_TRUE(m_Log.Contains(c.message)) << "missing: " << c.message;
    // Even when a load succeeds, no client script path may keep a ".." component.
    for (const auto& script : resource.GetClientScripts())
        EXPECT_EQ(script.m_Path.find(".."), std::string::npos);
    // Whatever the case, nothing is published to htdocs under the hash name of an outside path.
    EXPECT_FALSE(Exists("htdocs/resources/r/" + ClientFileHashName("/etc/passwd")));
}

// The name generator labels each instance with its case name, for example
// Meta/MetaCaseTest.LoadsOrRefusesWithItsMessage/ScriptMissing.
INSTANTIATE_TEST_SUITE_P(Meta, MetaCaseTest, ::testing::ValuesIn(META_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

using ResourceMetaTest = ResourceFixture;

TEST_F(ResourceMetaTest, MissingMetaFileIsReported) {
    // Only a script is written, with no meta.xml, so LoadMeta fails before it reads any entry.
    Write("resources/r/a.lua", "");
    CResource resource(m_pManager.get(), "r");
    resource.SetPaths("/resources/r", "");
    EXPECT_FALSE(resource.LoadMeta(true));
    EXPECT_TRUE(m_Log.Contains("unable to load meta.xml in resource r!"));
}

TEST_F(ResourceMetaTest, MapsComeBeforeScriptsAndEntriesHoldTheWholeFile) {
    // The document order is server script, client script, map, server script. The map type is
    // given as 'SERVER' and the language as 'JavaScript', so type and language words match in any
    // case.
    Write("resources/r/meta.xml",
          "<meta><script src='s.lua' type='server' language='lua'/><script src='c.js' type='client' language='JavaScript'/>"
          "<map src='m.xml' type='SERVER'/><script src='q.nut' type='server' language='squirrel'/></meta>");
    Write("resources/r/s.lua", "print('s')");
    Write("resources/r/c.js", "let c = 1;");
    Write("resources/r/m.xml", "<map/>");
    Write("resources/r/q.nut", "");
    CResource resource(m_pManager.get(), "r");
    resource.SetPaths("/resources/r/", "");
    ASSERT_TRUE(resource.LoadMeta(true));
    const auto& server = resource.GetServerScripts();
    // The three server entries are the map and the two server scripts; c.js goes only to the
    // client list.
    ASSERT_EQ(server.size(), 3u);
    // The map comes first even though it is the third element in the document.
    EXPECT_EQ(server[0].m_Kind, RESOURCE_SCRIPT_MAP);
    EXPECT_EQ(server[0].m_Path, "/resources/r/m.xml");  // no second "/" after a folder ending in one
    EXPECT_EQ(server[1].m_Kind, RESOURCE_SCRIPT_LUA);
    EXPECT_EQ(std::string(server[1].m_Bytes.begin(), server[1].m_Bytes.end()), "print('s')");
    // The size is the full byte count of "print('s')": 10 characters.
    EXPECT_EQ(server[1].m_Size, 10u);
    // The empty q.nut still produces an entry, so a zero-length script is not refused.
    EXPECT_EQ(server[2].m_Kind, RESOURCE_SCRIPT_SQUIRREL);
    ASSERT_EQ(resource.GetClientScripts().size(), 1u);
    EXPECT_EQ(resource.GetClientScripts()[0].m_Kind, RESOURCE_SCRIPT_JAVASCRIPT);
}

// The chunk bytes are written back under the name meta.xml. LoadMeta must therefore tell the
// format from the contents and not from the file name.
TEST_F(ResourceMetaTest, BinaryChunkMetaFileLoadsLikeXml) {
    Write("resources/r/a.lua", "");
    Write("resources/r/meta.xml", "<meta><script src='a.lua' type='server' language='lua'/></meta>");
    // Round trip the document through the chunk form.
    auto pRoot = CElementChunk::LoadFromText(Read("resources/r/meta.xml").data(), Read("resources/r/meta.xml").size());
    ASSERT_TRUE(pRoot);
    CUnlimitedStream chunk;
    // This serialises the parsed tree into the in-memory stream, and the bytes are then written
    // over the text file.
    ASSERT_TRUE(WriteChunkFile(&chunk, *pRoot, true));
    Write("resources/r/meta.xml", std::string(reinterpret_cast<const char*>(chunk.GetData()), chunk.GetLength()));
    CResource resource(m_pManager.get(), "r");
    resource.SetPaths("/resources/r", "");
    ASSERT_TRUE(resource.LoadMeta(true));
    EXPECT_EQ(resource.GetServerScripts().size(), 1u);
}

TEST_F(ResourceMetaTest, ClientFilesCarryHashNameSizeChecksumAndCopy) {
    // The name is 150 + 1 + 149 + 4 = 304 characters, more than the 255 kept for a client file
    // name.
    std::string longName = std::string(150, 'a') + "/" + std::string(149, 'B') + ".txt";
    Write("resources/r/meta.xml",
          "<meta><file src='Pics/Logo.PNG' type='client'/><file src='" + longName + "' type='Client'/></meta>");
    Write("resources/r/Pics/Logo.PNG", "123456789");
    Write("resources/r/" + longName, "");
    CResource resource(m_pManager.get(), "r");
    resource.SetPaths("/resources/r", "");
    ASSERT_TRUE(resource.LoadMeta(true));
    const tClientFile& file = resource.GetClientFiles().at(0);
    // The hash is taken from the lower-cased path, so Pics/Logo.PNG and pics/logo.png publish
    // under the same name.
    EXPECT_EQ(file.m_HashName, ClientFileHashName("pics/logo.png"));
    EXPECT_EQ(file.m_Size, 9u);
    EXPECT_EQ(file.m_Checksum, 0xCBF43926u);  // CRC-32 of "123456789"
    // The published copy sits in htdocs/resources/r under the hash name and holds the source bytes
    // unchanged.
    EXPECT_EQ(Read("htdocs/resources/r/" + file.m_HashName), "123456789");
    const tClientFile& cut = resource.GetClientFiles().at(1);
    // Only the first 255 characters are kept: 150 a's, the slash and 104 B's.
    EXPECT_EQ(cut.m_Name, longName.substr(0, 255));
    // The hash name is computed from the cut name, not from the full 304-character path.
    EXPECT_EQ(cut.m_HashName, ClientFileHashName(longName.substr(0, 255).c_str()));
}

// A download in progress must never see a truncated file: unchanged copies stay as they are, changed
// ones are replaced whole by a rename.
TEST_F(ResourceMetaTest, HtDocsCopiesAreReplacedWholeAndOnlyWhenChanged) {
    Write("resources/r/meta.xml", "<meta><file src='f.txt' type='client'/></meta>");
    Write("resources/r/f.txt", "first");
    CResource resource(m_pManager.get(), "r");
    resource.SetPaths("/resources/r", "");
    ASSERT_TRUE(resource.LoadMeta(true));
    // The absolute path is needed here because stat and open do not go through the fixture's
    // relative helpers.
    std::string copy = m_Root + "/htdocs/resources/r/" + ClientFileHashName("f.txt");
    struct stat before, after;
    ASSERT_EQ(stat(copy.c_str(), &before), 0);
    // Loading again with the source unchanged must not rewrite the copy. The inode and
    // modification time below must be identical.
    ASSERT_TRUE(resource.LoadMeta(true));
    ASSERT_EQ(stat(copy.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // The descriptor is opened before the source changes, so it stays attached to the old inode.
    int reader = open(copy.c_str(), O_RDONLY);  // a download holding the old file keeps reading it
    Write("resources/r/f.txt", "second version");
    ASSERT_TRUE(resource.LoadMeta(true));
    EXPECT_EQ(Read("htdocs/resources/r/" + ClientFileHashName("f.txt")), "second version");
    char old[16] = {};
    // The old inode still reads back 5 bytes. That only holds if the new copy replaced it by
    // rename instead of writing into it. The zero-filled buffer keeps the result NUL-terminated
    // for EXPECT_STREQ.
    EXPECT_EQ(read(reader, old, sizeof(old)), 5);
    EXPECT_STREQ(old, "first");
    close(reader);
    // No temporary sibling is left behind after the replacement.
    EXPECT_FALSE(Exists("htdocs/resources/r/" + ClientFileHashName("f.txt") + ".tmp"));
}

TEST(ResourcePathsTest, HashNameIsUpperHexSha256OfLowerCasedName) {
    EXPECT_EQ(ClientFileHashName("ABC"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // Differently cased inputs give the same name, so the input is lower-cased before hashing.
    EXPECT_EQ(ClientFileHashName("abc"), ClientFileHashName("AbC"));
}

TEST(ResourcePathsTest, OnlyPathsInsideTheResourcePass) {
    struct {
        const char* path;
        bool inside;
    } cases[] = {
        {"a.lua", true}, {"sub/a.lua", true}, {"a..b/c", true}, {"..a", true}, {"./a", true},
        {"", false}, {"/a", false}, {"\\a", false}, {"..", false}, {"../a", false}, {"a/..", false},
        {"a/../b", false}, {"a\\..\\b", false}, {"a/..\\b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsResourceRelativePath(c.path), c.inside) << c.path;
}

}  // namespace
