// The server listing's address from `serverlistingurl`: a host, optionally a colon and a port.
#pragma once
#include <cstdint>
#include <string>

constexpr uint16_t LISTING_DEFAULT_PORT = 80;

// False when the text is not a host name or IPv4 address with an optional ":port" (1 to 65535):
// no scheme, path, user or blank, so that the text makes exactly the URL "ws://<text>/".
bool ParseListingAddress(const std::string& text, std::string& host, uint16_t& port);
