// The file list, its digests and the comparison with a client's answer.
#include "Server/Game/ClientFileCheck.h"
#include "Engine/BinaryIO.h"
#include "Engine/FileSystem.h"
#include "Engine/Hashes.h"
#include "Engine/Log.h"

using namespace Ferrox3D;

// Adds nothing when the source is blank or no stream can be had (a null pFiles gives no stream).
// Entries are appended in call order, and that order is the one WriteList sends and Check compares
// by index.
bool CClientFileCheck::AddFile(const std::string& gamePath, const std::string& sourcePath, CVirtualFileMgr* pFiles) {
    Log("Adding anticheat file %s. Game path: %s", sourcePath.c_str(), gamePath.c_str());
    if (sourcePath.empty()) {
        LogWarn("An anticheat file path is blank.");
        return false;
    }
    Strong<Stream> pStream = pFiles ? pFiles->Open(sourcePath.c_str(), false) : Strong<Stream>();
    uint8_t digest[CMD5Hash::DIGEST_SIZE];
    if (!pStream || !MD5OfStream(pStream, digest)) {
        LogWarn("Failed to read anticheat file %s.", sourcePath.c_str());
        return false;
    }
    tAntiCheatFile file{gamePath, sourcePath, {}};
    // Packs the MD5 into four words with the earlier byte lowest: bytes 01 02 03 04 make word
    // 0x04030201.
    for (size_t word = 0; word < file.m_Digest.size(); ++word)
        file.m_Digest[word] = static_cast<uint32_t>(digest[word * 4]) | static_cast<uint32_t>(digest[word * 4 + 1]) << 8 |
                              static_cast<uint32_t>(digest[word * 4 + 2]) << 16 |
                              static_cast<uint32_t>(digest[word * 4 + 3]) << 24;
    m_Files.push_back(std::move(file));
    return true;
}

// The paths go out in list order, so a client that answers in the same order lines its digests up
// with the indices Check compares.
void CClientFileCheck::WriteList(Packet& packet) const {
    CBinaryWriter writer(&packet);
    writer.WriteUInt32(static_cast<uint32_t>(m_Files.size()));
    for (const tAntiCheatFile& file : m_Files)
        writer.WriteString(file.m_Path);
}

// A missing or different count fails before any digest is looked at. Otherwise the first
// mismatching or missing digest wins, and only then is failedIndex written. An empty list with a
// count of 0 passes.
eFileCheckResult CClientFileCheck::Check(const tFileCheckAnswer& answer, size_t& failedIndex) const {
    if (!answer.m_bHasCount || answer.m_Count != m_Files.size())
        return FILE_CHECK_WRONG_COUNT;
    for (size_t i = 0; i < m_Files.size(); ++i) {
        if (i >= answer.m_Digests.size() || answer.m_Digests[i] != m_Files[i].m_Digest) {
            failedIndex = i;
            return FILE_CHECK_WRONG_DIGEST;
        }
    }
    return FILE_CHECK_PASSED;
}
