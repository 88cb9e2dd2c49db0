// The stand-in server listing's child process and its line protocol.
#include "FakeListing.h"
#include "ServerProcess.h"
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace KestroTest {

namespace {

// Two lowercase hex digits per byte; iterating as unsigned char keeps bytes above 0x7f positive,
// so "\x01\xab" becomes "01ab".
std::string Hex(const std::string& bytes) {
    std::string text;
    char pair[3];
    for (unsigned char c : bytes) {
        snprintf(pair, sizeof(pair), "%02x", c);
        text += pair;
    }
    return text;
}

// Two characters make one byte, so "01ab" gives 0x01 0xab; an odd trailing character is dropped by
// the i + 1 < size test, and a pair stoi cannot parse throws.
std::string FromHex(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

bool StartsWith(const std::string& line, const std::string& prefix) { return line.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// On any pipe or fork failure m_Pid and m_InputFd stay -1, so WaitUntilListening returns 0 and the
// destructor has nothing to stop.
CFakeListing::CFakeListing() {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    std::string script = std::string(KESTRO_TEST_DATA) + "/listing/fake_listing.py";
    pid_t pid = fork();
    if (pid == 0) {
        // dup2 leaves the new descriptors without O_CLOEXEC, so only stdin and stdout survive
        // execl while the original pipe ends close.
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        // Debian's interpreter: the websockets module is its package.
        execl("/usr/bin/python3", "python3", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    // Closing the parent's copy of the write end leaves the child as its only writer, so the
    // reader sees end of file once the child is gone.
    close(output[1]);
    if (pid < 0) {
        close(input[1]);
        close(output[0]);
        return;
    }
    m_Pid = pid;
    m_InputFd = input[1];
    m_Reader = std::thread(&CFakeListing::ReadOutput, this, output[0]);
}

// Closes the child's stdin first, then kills and reaps it, so the output pipe has no writer left
// before join waits on the reader thread.
CFakeListing::~CFakeListing() {
    if (m_InputFd >= 0)
        close(m_InputFd);
    if (m_Pid > 0) {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
    }
    if (m_Reader.joinable())
        m_Reader.join();
}

void CFakeListing::ReadOutput(int fd) {
    ReadLines(fd, [this](std::string line) {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lines.push_back(std::move(line));
    });
}

// Lines before m_SearchFrom are never matched again: after lines "open a", "x", "ready", a wait
// for "ready" sets it to 3, so a later wait for "open " fails. Between scans it calls pump, or
// sleeps 5 ms when there is none.
bool CFakeListing::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout,
                               const std::function<void()>& pump, std::string* pRest) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            for (size_t at = m_SearchFrom; at < m_Lines.size(); ++at) {
                if (!StartsWith(m_Lines[at], prefix))
                    continue;
                if (pRest)
                    *pRest = m_Lines[at].substr(prefix.size());
                m_SearchFrom = at + 1;
                return true;
            }
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

uint16_t CFakeListing::WaitUntilListening() {
    std::string port;
    if (m_Pid < 0 || !WaitForLine("listening ", std::chrono::seconds(10), {}, &port))
        return 0;
    return static_cast<uint16_t>(std::stoi(port));
}

bool CFakeListing::WaitForOpen(tListingOpen& open, std::chrono::milliseconds timeout,
                               const std::function<void()>& pump) {
    std::string rest;
    if (!WaitForLine("open ", timeout, pump, &rest))
        return false;
    size_t first;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        first = m_SearchFrom;
    }
    if (!WaitForLine("ready", timeout, pump))
        return false;
    size_t blank = rest.find(' ');
    // "chat /game" splits into subprotocol "chat" and path "/game"; with no space the path is
    // empty.
    open.m_Subprotocol = rest.substr(0, blank);
    open.m_Path = blank == std::string::npos ? "" : rest.substr(blank + 1);
    open.m_Headers.clear();
    std::lock_guard<std::mutex> lock(m_Lock);
    // With "open " at 4 and "ready" at 7, first is 5 and m_SearchFrom is 8, so the lines at 5 and
    // 6 are read; a repeated header name keeps its last value.
    for (size_t at = first; at + 1 < m_SearchFrom; ++at) {
        const std::string& line = m_Lines[at];
        size_t colon = line.find(": ");
        if (StartsWith(line, "header ") && colon != std::string::npos)
            open.m_Headers[line.substr(7, colon - 7)] = line.substr(colon + 2);
    }
    return true;
}

bool CFakeListing::NextMessage(std::string& bytes, std::chrono::milliseconds timeout,
                               const std::function<void()>& pump) {
    std::string hex;
    if (!WaitForLine("binary ", timeout, pump, &hex))
        return false;
    bytes = FromHex(hex);
    return true;
}

void CFakeListing::Command(const std::string& line) {
    std::string text = line + "\n";
    const char* pData = text.data();
    size_t left = text.size();
    // Loops over partial writes and retries on EINTR; any other failure, such as m_InputFd still
    // -1, drops the rest of the line without reporting it.
    while (left > 0) {
        ssize_t wrote = write(m_InputFd, pData, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        pData += wrote;
        left -= static_cast<size_t>(wrote);
    }
}

void CFakeListing::SendBinary(const std::string& bytes) { Command("send " + Hex(bytes)); }

void CFakeListing::CloseConnection() { Command("close"); }

// Joins every line read so far, including lines that waits have already passed.
std::string CFakeListing::Output() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    std::string all;
    for (const std::string& line : m_Lines)
        all += line + "\n";
    return all;
}

}  // namespace KestroTest
