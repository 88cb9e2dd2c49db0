// Why a port cannot be opened, in the operator's words.
#include "Network/PortError.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

std::string LowerFirst(std::string text) {
    // strerror text begins with a capital; lowering it lets it follow the colon mid-sentence.
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

std::string DescribePortError(const char* protocol, uint16_t port, int error) {
    std::string portText = std::string(protocol) + " port " + std::to_string(port);
    switch (error) {
    case EADDRINUSE: return portText + " is already in use";
    case EACCES: return portText + " cannot be opened: permission denied";
    case EADDRNOTAVAIL: return portText + " cannot be opened: the bind address is not one of this machine's";
    // 0 means no cause was found, so only the port is named.
    case 0: return portText + " cannot be opened";
    default: return portText + " cannot be opened: " + LowerFirst(strerror(error));
    }
}

// Returns 0 when the bind succeeds, meaning the port looked free at probing time; a socket that
// cannot be created returns its own errno.
int ProbePortError(const char* protocol, uint32_t address, uint16_t port) {
    bool bTcp = strcmp(protocol, "TCP") == 0;
    int fd = socket(AF_INET, bTcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    if (fd < 0)
        return errno;
    if (bTcp) {
        int yes = 1;  // as a listening server sets it, so TIME_WAIT leftovers do not count as in use
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = address;
    // errno is captured before close, which could overwrite it.
    int error = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 ? 0 : errno;
    close(fd);
    return error;
}
