// Fuzzes the reader of the server listing's messages and the base frame header of web connections.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Engine/Limits.h"
#include "Server/Listing/ListingMessages.h"
#include "Server/Listing/WebConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
    tListingLogLine line;
    eListingRead read = ReadListingMessage(pData, size, line);
    if (read == LISTING_READ_LOG_LINE &&
        (line.m_Level > Ferrox3D::LOGTYPE_CRITICAL || line.m_Level < Ferrox3D::LOGTYPE_NONE || line.m_Text.size() > size))
        abort();
    if (size > Ferrox3D::LISTING_MAX_INCOMING_MESSAGE && read != LISTING_READ_MALFORMED)
        abort();
    uint32_t id = 0;
    if (ReadWebFrameHeader(pData, size, id) && (size < WEB_FRAME_HEADER_SIZE || pData[0] != WEB_FRAME_LEAD))
        abort();
    return 0;
}
