// Parsing the server listing's address.
#include "Server/Listing/ListingAddress.h"
#include <cctype>

namespace {

bool IsHostCharacter(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; }

bool ParsePort(const std::string& digits, uint16_t& port) {
    // At most five digits, so value stays below 100000 and cannot overflow; an empty string fails,
    // as for "host:".
    if (digits.empty() || digits.size() > 5)
        return false;
    uint32_t value = 0;
    for (unsigned char c : digits) {
        if (!std::isdigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    // "0" and "65536" both fail here.
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool ParseListingAddress(const std::string& text, std::string& host, uint16_t& port) {
    // Without a colon, npos makes the substring the whole text and the default port stays; with
    // two colons, the port text holds a colon and fails.
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    if (name.empty() || name.size() > 253)
        return false;
    for (unsigned char c : name)
        if (!IsHostCharacter(c))
            return false;
    uint16_t number = LISTING_DEFAULT_PORT;
    if (colon != std::string::npos && !ParsePort(text.substr(colon + 1), number))
        return false;
    // The outputs are written only here, so a rejected text leaves host and port untouched.
    host = std::move(name);
    port = number;
    return true;
}
