// Readers and writers of the chat, command, network-event and key messages.
#include "Multiplayer/PlayerMessages.h"
#include <algorithm>
#include <cstring>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Engine/PrintableText.h"
#include "Engine/Utf8Cut.h"
#include "Engine/Utf8Decode.h"
#include "Engine/WireRead.h"

using namespace Ferrox3D;

namespace {

// A uint32 byte count within [minimum, maximum] and what remains, then that many bytes.
bool ReadCounted(CBinaryReader& in, uint32_t minimum, uint32_t maximum, std::string& text) {
    // The length is checked against the remaining bytes before any allocation, so an oversized
    // count fails without allocating; with a minimum of 1 a zero length fails.
    uint32_t length;
    if (!in.ReadUInt32(length) || length < minimum || length > maximum || length > in.Remaining())
        return false;
    text.assign(length, '\0');
    return length == 0 || in.ReadBytes(text.data(), length);
}

}  // namespace

// Direction overrides are printable but would rearrange the rest of the log line.
std::string EchoedName(const std::string& text) {
    // Cut to at most MAX_ECHOED_NAME bytes on a UTF-8 boundary and made printable; each
    // direction-control code point is then replaced by '?'. Taking at least 1 ensures the loop
    // advances even when decoding returns 0.
    std::string printable = MakePrintable(text.data(), Utf8PrefixLength(text.data(), text.size(), MAX_ECHOED_NAME));
    std::string echoed;
    for (size_t i = 0; i < printable.size();) {
        uint32_t codePoint = 0;
        size_t length = std::max<size_t>(1, DecodeUtf8(printable.data() + i, printable.size() - i, codePoint));
        if (IsDirectionControl(codePoint))
            echoed.push_back('?');
        else
            echoed.append(printable, i, length);
        i += length;
    }
    return echoed;
}

bool ReadChatMessage(tMessageReader& in, tChatMessage& message) {
    CBinaryReader reader(in.m_pStream);
    std::string raw;
    if (!ReadCounted(reader, 1, MAX_CHAT_LENGTH, raw))
        return false;
    // The text is cut at its first NUL, so text starting with NUL reads as empty and the message
    // fails.
    message.m_Text.assign(raw.c_str(), strnlen(raw.c_str(), raw.size()));
    return !message.m_Text.empty();
}

bool ReadCommandMessage(tMessageReader& in, tCommandMessage& message) {
    CBinaryReader reader(in.m_pStream);
    // A command must have at least one byte; its parameters may be empty.
    return ReadCounted(reader, 1, MAX_COMMAND_LENGTH, message.m_Command) &&
           ReadCounted(reader, 0, COMMAND_PARAMETERS_MAX, message.m_Parameters);
}

bool ReadNetworkEventMessage(tMessageReader& in, tNetworkEventMessage& message) {
    CBinaryReader reader(in.m_pStream);
    if (!reader.ReadString(message.m_Name, MAX_NETWORK_EVENT_NAME))
        return false;
    message.m_pArguments = Strong<CArgumentArray>::Adopt(new CArgumentArray);
    // The resolver lets the argument reader turn net object references into objects.
    message.m_pArguments->SetNetObjectResolver(in.m_pResolver);
    CWireRead read;
    if (message.m_pArguments->Read(in.m_pStream, read))
        return true;
    // On failure the arguments are cleared, and the reader's own failure, when it has one, is
    // reported before the general one.
    message.m_pArguments->Clear();
    if (!read.GetFailure().empty())
        in.m_Failures.push_back(read.GetFailure());
    in.m_Failures.push_back("Failed to read network arguments for network event " + EchoedName(message.m_Name) + ".");
    return false;
}

bool ReadKeyEventMessage(tMessageReader& in, tKeyEventMessage& message) {
    CBinaryReader reader(in.m_pStream);
    uint8_t flags;
    // Fields are read into a temporary, so the message is left unchanged when any field is
    // missing; only bit 0 of flags is used.
    tKeyEventMessage read;
    if (!reader.ReadUInt8(flags) || !reader.ReadUInt32(read.m_ScanCode) || !reader.ReadUInt32(read.m_KeyCode) ||
        !reader.ReadUInt16(read.m_Modifiers) || !reader.ReadInt32(read.m_RepeatCount))
        return false;
    read.m_bDown = (flags & 1) != 0;
    message = read;
    return true;
}

// Layout: uint32 length, uint32 colour, then the text bytes.
void WriteChatMessage(Packet& packet, const char* text, size_t length, uint32_t colour) {
    CBinaryWriter out(&packet);
    out.WriteUInt32(static_cast<uint32_t>(length));
    out.WriteUInt32(colour);
    out.WriteBytes(text, length);
}

bool WriteNetworkEventMessage(Packet& packet, const char* name, const CArgumentArray& arguments) {
    CBinaryWriter out(&packet);
    // The arguments are not written when the name fails.
    return out.WriteString(name, strlen(name)) && arguments.Write(&packet);
}
