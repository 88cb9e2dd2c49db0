// Fuzzes the remote console's frame reader with one client frame: it never reads past the frame,
// and a text it keeps fits in what the frame carried.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include "Server/RCon/RConMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
    std::string_view frame(reinterpret_cast<const char*>(pData), size);
    tRConMessage message;
    if (!ReadRConMessage(frame, message))
        return 0;
    if (size < 9 || pData[0] != RCON_FRAME_LEAD)
        abort();
    if (message.m_Text.size() + 9 > size || (!message.m_bText && !message.m_Text.empty()))
        abort();
    if (message.m_bText && message.m_Id != RCON_COMMAND && message.m_Id != RCON_AUTH)
        abort();
    return 0;
}
