// The connect message reader.
#include "Multiplayer/ConnectMessage.h"
#include <cstring>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Engine/Utf8Decode.h"
#include "Multiplayer/PlayerMessages.h"

using namespace Ferrox3D;

namespace {

// Rejects C0 controls below 0x20, DEL and the C1 range 0x7F–0x9F, plus every code point that
// IsDirectionControl flags.
bool IsForbiddenInName(uint32_t codePoint) {
    bool bControl = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
    return bControl || IsDirectionControl(codePoint);
}

// Wire form is a uint16 byte count, then that many bytes. A zero or over-limit count fails before
// any bytes are read, so the fixed buffer below cannot be overrun.
bool ReadNickname(CBinaryReader& reader, std::string& nickname) {
    uint16_t length;
    if (!reader.ReadUInt16(length) || length == 0 || length > MAX_NICKNAME_LENGTH)
        return false;
    char bytes[MAX_NICKNAME_LENGTH];
    if (!reader.ReadBytes(bytes, length))
        return false;
    // Cut at the first NUL: bytes "ab\0c" with length 4 give "ab", and that shorter string is what
    // gets validated.
    nickname.assign(bytes, strnlen(bytes, length));
    return IsValidNickname(nickname);
}

}  // namespace

bool IsValidNickname(const std::string& nickname) {
    if (nickname.empty() || nickname.size() > MAX_NICKNAME_LENGTH)
        return false;
    size_t i = 0;
    while (i < nickname.size()) {
        uint32_t codePoint = 0;
        // A zero return from DecodeUtf8 marks malformed UTF-8 and rejects the whole name.
        size_t length = DecodeUtf8(nickname.data() + i, nickname.size() - i, codePoint);
        if (length == 0 || IsForbiddenInName(codePoint))
            return false;
        i += length;
    }
    return true;
}

// Fields come in order and each is optional. Reading stops at the first one missing, yet the
// message still counts as read. The has-flags of later fields are not written, so they keep
// whatever the caller set.
bool ReadConnectMessage(tMessageReader& in, tConnectMessage& message) {
    CBinaryReader reader(in.m_pStream);
    message.m_bHasProtocol = reader.ReadUInt32(message.m_Protocol);
    if (!message.m_bHasProtocol)
        return true;
    message.m_bHasVersion = reader.ReadUInt32(message.m_Version[0]) && reader.ReadUInt32(message.m_Version[1]) &&
                            reader.ReadUInt32(message.m_Version[2]) && reader.ReadUInt32(message.m_Version[3]);
    if (!message.m_bHasVersion)
        return true;
    message.m_bHasPassword = reader.ReadString(message.m_Password, MAX_PASSWORD_LENGTH);
    if (!message.m_bHasPassword)
        return true;
    message.m_bHasNickname = ReadNickname(reader, message.m_Nickname);
    if (!message.m_bHasNickname)
        return true;
    message.m_bHasGame = reader.ReadUInt8(message.m_Game);
    return true;
}
