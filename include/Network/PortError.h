// The operator's text for a port that cannot be opened: which port, which protocol, and why.
#pragma once
#include <cstdint>
#include <string>

// "UDP port 22000 is already in use", "TCP port 80 cannot be opened: permission denied".
// protocol is "UDP" or "TCP"; error is an errno value from socket() or bind().
std::string DescribePortError(const char* protocol, uint16_t port, int error);

// Binds a throw-away socket of the protocol to the address (IPv4, network byte order) and port and
// returns the errno that bind (or socket) gave, or 0 when the port could be bound.
int ProbePortError(const char* protocol, uint32_t address, uint16_t port);
