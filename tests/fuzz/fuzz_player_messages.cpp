// Fuzzes the readers of every message a client can send, through the client message table; the
// first byte picks the row. Readers only read: the handlers never run here.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Multiplayer/ConnectMessage.h"
#include "Multiplayer/PlayerMessages.h"
#include "Server/Session/PlayerMessageHandlers.h"

namespace {
template <typename T>
void Read(bool (*read)(tMessageReader&, T&), Ferrox3D::Stream* pStream) {
    tMessageReader in;
    in.m_pStream = pStream;
    T message{};
    read(in, message);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Ferrox3D::CMemoryStream body(data + 1, size - 1);
    switch (data[0] % 7) {
    case 0: Read(ReadChatMessage, &body); break;
    case 1: Read(ReadCommandMessage, &body); break;
    case 2: Read(ReadNetworkEventMessage, &body); break;
    case 3: Read(ReadKeyEventMessage, &body); break;
    case 4: Read(ReadConnectMessage, &body); break;
    case 5: Read(ReadLeaveMessage, &body); break;
    default: Read(ReadJoinMessage, &body); break;
    }
    return 0;
}
