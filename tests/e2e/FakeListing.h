// A stand-in server listing (tests/data/listing/fake_listing.py, Python's own WebSocket server) in
// a child process: what the server sends it arrives as lines, commands go to its standard input.
#pragma once
#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KestroTest {

struct tListingOpen {
    std::string m_Subprotocol;  // "-" when none was agreed
    std::string m_Path;
    std::map<std::string, std::string> m_Headers;  // the request's header lines
};

class CFakeListing {
public:
    CFakeListing();
    ~CFakeListing();
    CFakeListing(const CFakeListing&) = delete;
    CFakeListing& operator=(const CFakeListing&) = delete;

    // The port once the fake listens (0 when it did not start within ten seconds).
    uint16_t WaitUntilListening();

    // Each wait looks at lines after the last one a wait matched; pump runs between looks (to
    // keep game clients serviced).
    bool WaitForOpen(tListingOpen& open, std::chrono::milliseconds timeout, const std::function<void()>& pump = {});
    // The next binary message's bytes.
    bool NextMessage(std::string& bytes, std::chrono::milliseconds timeout, const std::function<void()>& pump = {});
    bool WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout,
                     const std::function<void()>& pump = {}, std::string* pRest = nullptr);

    // Sends the bytes as one binary message to the open connection.
    void SendBinary(const std::string& bytes);
    void CloseConnection();
    std::string Output() const;

private:
    void Command(const std::string& line);
    void ReadOutput(int fd);

    pid_t m_Pid = -1;
    int m_InputFd = -1;
    std::thread m_Reader;
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Lines;
    size_t m_SearchFrom = 0;
};

}  // namespace KestroTest
