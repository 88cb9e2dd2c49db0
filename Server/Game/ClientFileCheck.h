// The client game-file check: the list of files a client must prove it has unchanged (MD5 of the
// server's reference copies), the list as sent to clients, and the judgement of an answer.
#pragma once
#include <string>
#include <vector>
#include "Multiplayer/GameMessages.h"

namespace Ferrox3D {
class CVirtualFileMgr;
}

struct tAntiCheatFile {
    std::string m_Path;  // as the client resolves it on its machine
    std::string m_Src;   // the reference copy in the virtual file system
    tFileDigest m_Digest{};  // MD5 of the reference copy, as four little-endian words
};

enum eFileCheckResult {
    FILE_CHECK_PASSED,
    FILE_CHECK_WRONG_COUNT,    // no count, or not the number of files in the list
    FILE_CHECK_WRONG_DIGEST,   // the entry named by the failed index differs or is missing
};

class CClientFileCheck {
public:
    // Logs the addition; an empty source or one that cannot be read is a warning and adds nothing.
    bool AddFile(const std::string& gamePath, const std::string& sourcePath, Ferrox3D::CVirtualFileMgr* pFiles);
    // PACKET_FILE_CHECK to a client: uint32 count, then each game path as a string.
    void WriteList(Packet& packet) const;
    eFileCheckResult Check(const tFileCheckAnswer& answer, size_t& failedIndex) const;

    const std::vector<tAntiCheatFile>& GetFiles() const { return m_Files; }

private:
    std::vector<tAntiCheatFile> m_Files;
};
