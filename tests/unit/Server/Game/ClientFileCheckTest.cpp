// The game-file check's list: digests of the reference copies, the log lines of additions, the
// list as clients receive it, and the judgement of answers.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include "Support/LogCapture.h"
#include "Engine/BinaryIO.h"
#include "Engine/FileSystem.h"
#include "Network/Packet.h"
#include "Server/Game/ClientFileCheck.h"

using namespace Ferrox3D;

namespace {

// Files held in memory, read-only.
class CMemoryFiles : public CVirtualFileMgr {
public:
    // Returns an empty handle for any write or unknown path; the missing-file case of AddFile
    // depends on that.
    Strong<Stream> Open(const char* path, bool write) override {
        auto found = m_Files.find(path);
        if (write || found == m_Files.end())
            return {};
        return Strong<Stream>::Adopt(new CMemoryStream(found->second.data(), found->second.size()));
    }
    Strong<Stream> Create(const char*) override { return {}; }
    // Only files count as existing: a request that does not accept files gets false even for a
    // stored path.
    bool Exists(const char* path, bool acceptFile, bool) override { return acceptFile && m_Files.count(path) > 0; }
    bool Enumerate(const char*, const CFileMgr::tEnumerateCallback&) override { return true; }
    std::map<std::string, std::string> m_Files;
};

// MD5("abc") = 90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72, as little-endian words.
constexpr tFileDigest ABC_DIGEST = {0x98500190u, 0xb04fd23cu, 0x7d3f96d6u, 0x727fe128u};
// MD5("") = d4 1d 8c d9 8f 00 b2 04 e9 80 09 98 ec f8 42 7e.
constexpr tFileDigest EMPTY_DIGEST = {0xd98c1dd4u, 0x04b2008fu, 0x980980e9u, 0x7e42f8ecu};

// Sets m_bHasCount and takes the count apart from the digests, so a case can make the two
// disagree.
tFileCheckAnswer Answer(std::vector<tFileDigest> digests, uint32_t count) {
    tFileCheckAnswer answer;
    answer.m_bHasCount = true;
    answer.m_Count = count;
    answer.m_Digests = std::move(digests);
    return answer;
}

}  // namespace

TEST(ClientFileCheck, DigestsReferenceCopiesAndLogsEachAddition) {
    CMemoryFiles files;
    files.m_Files["data/abc.dat"] = "abc";
    files.m_Files["data/empty.dat"] = "";
    LogCapture log;
    CClientFileCheck check;
    EXPECT_TRUE(check.AddFile("game/abc.dat", "data/abc.dat", &files));
    EXPECT_TRUE(check.AddFile("game/empty.dat", "data/empty.dat", &files));
    EXPECT_FALSE(check.AddFile("game/missing.dat", "data/missing.dat", &files));
    EXPECT_FALSE(check.AddFile("game/blank.dat", "", &files));
    // Each AddFile logs its "Adding" line first, so the two failing calls log it too, each
    // followed by one error line: a read failure for the missing file and a blank-path error for
    // the empty source path.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Adding anticheat file data/abc.dat. Game path: game/abc.dat",
                               "Adding anticheat file data/empty.dat. Game path: game/empty.dat",
                               "Adding anticheat file data/missing.dat. Game path: game/missing.dat",
                               "Failed to read anticheat file data/missing.dat.",
                               "Adding anticheat file . Game path: game/blank.dat",
                               "An anticheat file path is blank.",
                           }));
    // Only the two files that were read are kept, in the order added, each with the MD5 of its
    // contents.
    ASSERT_EQ(check.GetFiles().size(), 2u);
    EXPECT_EQ(check.GetFiles()[0].m_Digest, ABC_DIGEST);
    EXPECT_EQ(check.GetFiles()[1].m_Digest, EMPTY_DIGEST);

    Packet list(PACKET_FILE_CHECK);
    check.WriteList(list);
    // Each listed game path comes after a one-byte length: 12 for "game/abc.dat" and 0x0e (14) for
    // "game/empty.dat"; the two failed additions are not in the list.
    std::vector<uint8_t> expected = {0x02, 0x34, 0x57, 0x4B, 149, 0, 0, 0, 2, 0, 0, 0, 12};
    for (const char* text : {"game/abc.dat", "\x0e" "game/empty.dat"})
        expected.insert(expected.end(), text, text + strlen(text));
    EXPECT_EQ(std::vector<uint8_t>(list.GetBytes(), list.GetBytes() + list.GetSize()), expected);
}

TEST(ClientFileCheck, AnswersAreJudgedCountFirstThenEachFileInOrder) {
    CMemoryFiles files;
    files.m_Files["a"] = "abc";
    files.m_Files["b"] = "";
    CClientFileCheck check;
    check.AddFile("first", "a", &files);
    check.AddFile("second", "b", &files);
    // Flipping the lowest bit of the last word makes a digest that matches neither file.
    tFileDigest wrong = ABC_DIGEST;
    wrong[3] ^= 1;
    tFileCheckAnswer noCount;
    // The count is judged before any digest: a missing count, or a count of 1 for two files, gives
    // WRONG_COUNT with failed at 0. With a count of 2, the digests are compared in order, and
    // failed names the first index that differs or is absent, as 1 for a list holding only the
    // first digest.
    const struct {
        const char* name;
        tFileCheckAnswer answer;
        eFileCheckResult result;
        size_t failed;
    } cases[] = {
        {"right digests", Answer({ABC_DIGEST, EMPTY_DIGEST}, 2), FILE_CHECK_PASSED, 0},
        {"no count", noCount, FILE_CHECK_WRONG_COUNT, 0},
        {"one entry too few", Answer({ABC_DIGEST}, 1), FILE_CHECK_WRONG_COUNT, 0},
        {"second file differs", Answer({ABC_DIGEST, wrong}, 2), FILE_CHECK_WRONG_DIGEST, 1},
        {"both differ: the first is named", Answer({wrong, wrong}, 2), FILE_CHECK_WRONG_DIGEST, 0},
        {"second digest missing", Answer({ABC_DIGEST}, 2), FILE_CHECK_WRONG_DIGEST, 1},
    };
    for (const auto& test : cases) {
        size_t failed = 0;
        EXPECT_EQ(check.Check(test.answer, failed), test.result) << test.name;
        EXPECT_EQ(failed, test.failed) << test.name;
    }
    // With no files, an answer with a count of 0 and no digests passes.
    CClientFileCheck empty;
    size_t failed = 0;
    EXPECT_EQ(empty.Check(Answer({}, 0), failed), FILE_CHECK_PASSED);
}
