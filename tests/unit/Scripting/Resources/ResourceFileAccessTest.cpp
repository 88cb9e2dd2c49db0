// What a resource's scripts can open: only files of its own folder or archive, whatever the spelling.
#include "ResourceFixture.h"

using namespace Ferrox3D;

namespace {

// Builds resource r with a subfolder and three links: two lead outside the resources folder and
// one stays inside r. It also writes a sibling resource "other", files at the server root that an
// escape would reach, and an archive resource "arc". Rescanning after the files exist lets the
// manager find all three resources.
class ResourceFileAccessTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        Write("server.xml", "<secret/>");
        Write("outside/secret.txt", "secret");
        Write("resources/r/meta.xml", "<meta/>");
        Write("resources/r/own.txt", "own");
        Write("resources/r/sub/deep.txt", "deep");
        Write("resources/other/meta.xml", "<meta/>");
        Run("ln -s ../../outside/secret.txt resources/r/link.txt");
        Run("ln -s ../../outside resources/r/linkdir");
        Run("ln -s sub/deep.txt resources/r/inner.txt");
        Write("packed/meta.xml", "<meta/>");
        Write("packed/in.txt", "archived");
        Run("tar -cf resources/arc.tar -C packed meta.xml in.txt");
        m_pManager->RefreshResources(false);
    }
    // True when OpenFile with false as its second argument returns a stream.
    bool CanRead(const char* resource, const char* path) { return Find(resource)->OpenFile(path, false) != nullptr; }
};

TEST_F(ResourceFileAccessTest, EscapesAreNeverOpened) {
    // Covers an absolute path, parent steps, backslash separators, links that lead out, and the
    // empty name; each goes through all four access calls.
    const char* const escapes[] = {
        "/server.xml", "../../server.xml", "../other/meta.xml", "sub/../../other/meta.xml", "..\\other\\meta.xml",
        "link.txt", "linkdir/secret.txt", "",
    };
    for (const char* path : escapes) {
        EXPECT_FALSE(CanRead("r", path)) << path;
        EXPECT_FALSE(Find("r")->OpenFile(path, true)) << path;
        EXPECT_FALSE(Find("r")->CreateFile(path)) << path;
        EXPECT_FALSE(Find("r")->FileExists(path, true, true)) << path;
    }
    // The file outside is still unchanged after all the attempts.
    EXPECT_EQ(Read("outside/secret.txt"), "secret");
    // Nothing decodes percent escapes: such names are plain names inside the resource.
    for (const char* encoded : {"%2e%2e/other/meta.xml", "..%2fother%2fmeta.xml"}) {
        EXPECT_FALSE(CanRead("r", encoded)) << encoded;
        // Creating such a name succeeds: "%2e%2e/other/meta.xml" becomes a folder named "%2e%2e"
        // inside r, and the other name becomes a single file.
        EXPECT_TRUE(Find("r")->CreateFile(encoded)) << encoded;
        EXPECT_TRUE(Exists(std::string("resources/r/") + encoded)) << encoded;
    }
    EXPECT_EQ(Read("resources/other/meta.xml"), "<meta/>");
    EXPECT_TRUE(CanRead("r", "own.txt"));
    EXPECT_TRUE(CanRead("r", "sub/deep.txt"));
    EXPECT_TRUE(CanRead("r", "inner.txt"));  // a link that stays inside is fine
    // "sub" is a folder: it is found with the flags (false, true) but not with (true, false).
    EXPECT_TRUE(Find("r")->FileExists("sub", false, true));
    EXPECT_FALSE(Find("r")->FileExists("sub", true, false));
}

// The client file in meta.xml is a link that leads out, so loading the meta fails and nothing
// appears under htdocs at the server root.
TEST_F(ResourceFileAccessTest, ClientFilesThroughLinksOutAreRefused) {
    Write("resources/r/meta.xml", "<meta><file src='link.txt' type='client'/></meta>");
    EXPECT_FALSE(Find("r")->LoadMeta(true));
    EXPECT_TRUE(m_Log.Contains("unable to load file link.txt in resource r!"));
    EXPECT_FALSE(Exists("htdocs"));
}

TEST_F(ResourceFileAccessTest, ArchiveResourcesAreReadOnlyAndNeverFallThrough) {
    CResource* pArchive = Find("arc");
    ASSERT_TRUE(pArchive);
    Strong<Stream> pStream = pArchive->OpenFile("in.txt", false);
    ASSERT_TRUE(pStream);
    char text[16] = {};
    // The tar entry holds the 8 bytes "archived". The buffer starts zeroed, so STREQ sees a
    // terminated string.
    EXPECT_EQ(pStream->Read(text, sizeof(text)), 8u);
    EXPECT_STREQ(text, "archived");
    // "server.xml" exists in the server folder; an archive resource must not reach it.
    EXPECT_FALSE(pArchive->OpenFile("server.xml", false));
    // Opening with true, or creating a file, is refused inside an archive even for a name the
    // archive holds.
    EXPECT_FALSE(pArchive->OpenFile("in.txt", true));
    EXPECT_FALSE(pArchive->OpenFile("server.xml", true));
    EXPECT_FALSE(pArchive->CreateFile("new.txt"));
    EXPECT_FALSE(pArchive->FileExists("server.xml", true, true));
    EXPECT_TRUE(pArchive->FileExists("in.txt", true, false));
    EXPECT_FALSE(Exists("new.txt"));
}

TEST_F(ResourceFileAccessTest, WritingStaysInTheResourceFolder) {
    Strong<Stream> pCreated = Find("r")->CreateFile("made/new.txt");
    ASSERT_TRUE(pCreated);
    EXPECT_EQ(pCreated->Write("x", 1), 1u);
    // Drops the only reference to the stream before the file is read back from disk.
    pCreated.Reset();
    EXPECT_EQ(Read("resources/r/made/new.txt"), "x");
    EXPECT_TRUE(Find("r")->OpenFile("own.txt", true));
}

}  // namespace
