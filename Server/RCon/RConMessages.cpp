// Reading the remote console's client frames and writing its replies.
#include "Server/RCon/RConMessages.h"
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Engine/Stream.h"

using namespace Ferrox3D;

bool ReadRConMessage(std::string_view frame, tRConMessage& message) {
    if (frame.empty() || static_cast<uint8_t>(frame[0]) != RCON_FRAME_LEAD)
        return false;
    // The stream starts after the lead byte, so magic and id are read from the payload.
    CMemoryStream stream(frame.data() + 1, frame.size() - 1);
    CBinaryReader reader(&stream);
    uint32_t magic = 0;
    // A frame with fewer than eight bytes after the lead byte, or with the wrong magic, is
    // rejected.
    if (!reader.ReadUInt32(magic) || magic != PACKET_MAGIC || !reader.ReadUInt32(message.m_Id))
        return false;
    // Text and flag are reset first, so a reused message carries nothing from an earlier frame.
    message.m_Text.clear();
    message.m_bText = false;
    // Only command and auth frames carry text. Any other id is accepted with empty text and
    // m_bText false.
    if (message.m_Id == RCON_COMMAND || message.m_Id == RCON_AUTH)
        message.m_bText = reader.ReadString(message.m_Text, RCON_MAX_MESSAGE);
    // A failed string read may leave part of the text behind; it is cleared here.
    if (!message.m_bText)
        message.m_Text.clear();
    return true;
}

namespace {

template <typename WriteBody>
std::string Packet(uint32_t id, WriteBody writeBody) {
    CUnlimitedStream stream;
    CBinaryWriter writer(&stream);
    writer.WriteUInt32(PACKET_MAGIC);
    writer.WriteUInt32(id);
    writeBody(writer);
    // Copies the written bytes out, giving the packet as one string for a single send.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetLength());
}

}  // namespace

std::string MakeRConLog(eLogType level, std::string_view text) {
    return Packet(RCON_LOG, [&](CBinaryWriter& writer) {
        writer.WriteUInt8(static_cast<uint8_t>(level));
        writer.WriteString(text.data(), text.size());
    });
}

std::string MakeRConAuthResult(bool bAccepted) {
    return Packet(RCON_AUTH_RESULT, [&](CBinaryWriter& writer) { writer.WriteUInt8(bAccepted ? 1 : 0); });
}
