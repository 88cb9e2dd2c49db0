// Child process, pipes and folder handling of the end-to-end server helper.
#include "ServerProcess.h"
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace KestroTest {

namespace {

// Copies the line while dropping each ESC '[' … 'm' sequence by jumping to its 'm'. An ESC with no
// later 'm' is kept as it is. Example: "\x1b[32mOK\x1b[0m" becomes "OK".
std::string StripColour(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            size_t end = line.find('m', i + 2);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

// Binds a socket of the type to 127.0.0.1:port (0 = any); returns the bound port or 0.
uint16_t BindPort(int type, uint16_t port) {
    // SOCK_CLOEXEC keeps this probe socket out of a server child forked at the same moment. The
    // socket is closed before returning, so the port is only known to be free, not held.
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    uint16_t bound = 0;
    socklen_t length = sizeof(address);
    // getsockname reads back the port the kernel picked when port 0 was asked for. A failed bind
    // leaves bound at 0, which callers treat as "not free".
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        bound = ntohs(address.sin_port);
    close(fd);
    return bound;
}

std::string MakeTempFolder() {
    // The folder sits beside the binary's parent folder, under the build tree. If it cannot be
    // made, the system temporary folder is used instead.
    fs::path base = fs::path(KESTRO_SERVER_BINARY).parent_path().parent_path() / "e2e-tmp";
    std::error_code error;
    fs::create_directories(base, error);
    std::string pattern = (error ? fs::temp_directory_path() : base).string() + "/server-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the path of the
    // folder it created.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    return pattern;
}

}  // namespace

// Tests that do not pick an HTTP port run without the HTTP server, so that parallel servers do not
// compete for the default port.
std::string ServerXml(const std::string& body) {
    // A plain substring test, so any mention of either key in the body, in any element, leaves the
    // HTTP server at its default.
    bool http = body.find("httpport") != std::string::npos || body.find("httpserver") != std::string::npos;
    return "<server>" + body + (http ? "" : "<httpserver>false</httpserver>") + "</server>";
}

uint16_t PickFreePort() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The kernel picks an ephemeral UDP port, which is kept only if TCP can bind the same
        // number too. After 100 misses the search gives up with an exception.
        uint16_t port = BindPort(SOCK_DGRAM, 0);
        if (port != 0 && BindPort(SOCK_STREAM, port) == port)
            return port;
    }
    throw std::runtime_error("no free port on 127.0.0.1");
}

bool IsPortFree(uint16_t port) {
    return BindPort(SOCK_DGRAM, port) == port && BindPort(SOCK_STREAM, port) == port;
}

std::vector<uint16_t> PickFreePorts(size_t count) {
    std::vector<uint16_t> ports;
    // Repeats of a port already chosen are dropped and the loop draws again. A count of 0 returns
    // an empty list.
    while (ports.size() < count) {
        uint16_t port = PickFreePort();
        bool taken = false;
        for (uint16_t p : ports)
            taken = taken || p == port;
        if (!taken)
            ports.push_back(port);
    }
    return ports;
}

CServerProcess::CServerProcess() {
    // The server's hard link is tried first. copy_file is the fallback when linking fails, for
    // example across file systems, and it throws if that fails too.
    signal(SIGPIPE, SIG_IGN);  // a write to a server that has exited must fail, not end the test
    m_Folder = MakeTempFolder();
    m_Executable = m_Folder + "/kestro-server";
    std::error_code error;
    fs::create_hard_link(KESTRO_SERVER_BINARY, m_Executable, error);
    if (error)
        fs::copy_file(KESTRO_SERVER_BINARY, m_Executable, fs::copy_options::overwrite_existing);
    fs::create_directories(m_Folder + "/resources");
}

CServerProcess::~CServerProcess() {
    // Kill reaps the child and joins the reader before the folder, which holds the executable, is
    // removed. Removal errors are ignored.
    Kill();
    std::error_code error;
    fs::remove_all(m_Folder, error);
}

std::string CServerProcess::PathOf(const std::string& relativePath) const {
    return m_Folder + "/" + relativePath;
}

void CServerProcess::WriteFile(const std::string& relativePath, const std::string& content) const {
    // Sub-folders are created first. The file is truncated, so writing "" makes an empty file,
    // which callers rely on to create folders.
    fs::path path = PathOf(relativePath);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string CServerProcess::ReadFile(const std::string& relativePath) const {
    std::ifstream in(PathOf(relativePath), std::ios::binary);
    std::ostringstream text;
    // A missing file leaves the stream failed, and the result is then empty.
    text << in.rdbuf();
    return text.str();
}

bool CServerProcess::FileExists(const std::string& relativePath) const {
    return fs::exists(PathOf(relativePath));
}

void CServerProcess::SetEnvironment(const std::string& name, const std::string& value) {
    m_Environment.push_back(name + "=" + value);
}

bool CServerProcess::Start(const std::vector<std::string>& args) {
    // Only one child at a time is allowed; a second Start while m_Pid is set fails.
    if (m_Pid > 0)
        return false;
    int input[2], output[2];
    // Both pipes are close-on-exec. The dup2 copies onto 0, 1 and 2 lose that flag and survive
    // execve, while the original descriptors close in the child.
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return false;
    }
    // argv and envp are built before fork, so the child only calls dup2, chdir, execve and _exit.
    // argv points into words and envp into m_Environment, and both must outlive execve.
    std::vector<std::string> words{m_Executable};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** pEntry = environ; *pEntry; ++pEntry)
        envp.push_back(*pEntry);
    for (std::string& entry : m_Environment)
        envp.push_back(entry.data());  // getenv takes the first match, so ours go first
    // The rotate moves the added entries to the front. Example: with three inherited entries and
    // one added, the order becomes added, then the three inherited ones.
    std::rotate(envp.begin(), envp.end() - static_cast<std::ptrdiff_t>(m_Environment.size()), envp.end());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        // Standard error shares the standard output pipe, so both streams come out as one stream
        // of lines.
        dup2(output[1], STDERR_FILENO);
        // Exit code 127 reports that chdir or execve failed. The parent sees it only as a normal
        // exit status.
        if (chdir(m_Folder.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must close the child's ends. If output[1] stayed open here, the reader would
    // never see end of file after the child exits.
    close(input[0]);
    close(output[1]);
    if (pid < 0) {
        close(input[1]);
        close(output[0]);
        return false;
    }
    m_Pid = pid;
    m_InputFd = input[1];
    {
        // The line list is reset under the lock, because an earlier run's reader may have left
        // lines and set the closed flag.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lines.clear();
        m_OutputClosed = false;
        m_SearchFrom = 0;
    }
    m_Reader = std::thread(&CServerProcess::ReadOutput, this, output[0]);
    return true;
}

std::string ReadLines(int fd, const std::function<void(std::string)>& onLine) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof(buffer));
        // EINTR is retried; end of file (0) or any other error ends the loop.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
        size_t end;
        // Each newline in the buffered text delivers one line without its '\n'. A partial line
        // waits for later reads. Example: reads "ab\ncd" then "e\n" deliver "ab" and then "cde".
        while ((end = pending.find('\n')) != std::string::npos) {
            onLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    close(fd);
    return pending;
}

void CServerProcess::ReadOutput(int fd) {
    // Colour sequences are stripped outside the lock. Each line wakes every waiter in WaitForLine.
    std::string rest = ReadLines(fd, [this](std::string line) {
        line = StripColour(line);
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lines.push_back(std::move(line));
        m_LinesChanged.notify_all();
    });
    std::lock_guard<std::mutex> lock(m_Lock);
    // A last line without a trailing newline is still recorded, before the closed flag lets
    // waiters give up.
    if (!rest.empty())
        m_Lines.push_back(StripColour(rest));
    m_OutputClosed = true;
    m_LinesChanged.notify_all();
}

bool CServerProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout,
                                 std::string* pLine) {
    std::unique_lock<std::mutex> lock(m_Lock);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // scanned survives each wait, so lines already checked are not searched again after a wake-up.
    size_t scanned = m_SearchFrom;
    for (;;) {
        for (; scanned < m_Lines.size(); ++scanned) {
            if (m_Lines[scanned].find(text) != std::string::npos) {
                if (pLine)
                    *pLine = m_Lines[scanned];
                m_SearchFrom = scanned + 1;
                return true;
            }
        }
        // After end of output with every line checked, no match can arrive, so the wait returns at
        // once instead of waiting for the deadline.
        if (m_OutputClosed)
            return false;
        // A time-out only ends the wait if no new line came in. Otherwise the new lines are
        // scanned first, and the next wait_until returns at once because the deadline has passed.
        if (m_LinesChanged.wait_until(lock, deadline) == std::cv_status::timeout && scanned == m_Lines.size())
            return false;
    }
}

bool CServerProcess::HasLine(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const std::string& line : m_Lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> CServerProcess::Lines() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Lines;
}

std::string CServerProcess::Output() const {
    std::string all;
    for (const std::string& line : Lines())
        all += line + "\n";
    return all;
}

bool CServerProcess::WriteInput(const std::string& text) {
    if (m_InputFd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(m_InputFd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

void CServerProcess::CloseInput() {
    if (m_InputFd >= 0)
        close(m_InputFd);
    m_InputFd = -1;
}

bool CServerProcess::Interrupt() { return m_Pid > 0 && kill(m_Pid, SIGINT) == 0; }

bool CServerProcess::IsRunning() {
    if (m_Pid <= 0)
        return false;
    int status = 0;
    // WNOHANG returns 0 while the child runs. Reaping it here records the status, so a later
    // waitpid is not needed.
    pid_t done = waitpid(m_Pid, &status, WNOHANG);
    if (done != m_Pid)
        return true;
    // A signal death maps to 128 plus the signal number. Example: SIGKILL (9) gives 137.
    m_ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_Pid = -1;
    return false;
}

int CServerProcess::WaitForExit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (IsRunning()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        // Polls every 10 ms, because waitpid with a time-out does not exist.
        std::this_thread::sleep_for(10ms);
    }
    // Joining after exit makes sure every line of output has been stored before the status is
    // returned.
    if (m_Reader.joinable())
        m_Reader.join();  // the output pipe closes with the process, unless a child still holds it
    CloseInput();
    return m_ExitStatus;
}

void CServerProcess::Kill() {
    if (IsRunning()) {
        // The blocking waitpid reaps the killed child so that no zombie remains.
        kill(m_Pid, SIGKILL);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
    }
    // The input is closed before the join. The join itself waits for the output pipe to reach end
    // of file.
    CloseInput();
    if (m_Reader.joinable())
        m_Reader.join();
}

void WriteScriptResource(CServerProcess& server, const std::string& folder, const char* language, const char* file,
                         const char* script) {
    // The meta file names one server script with the given file and language, quoted with single
    // quotes.
    server.WriteFile(folder + "/meta.xml", std::string("<meta><script src='") + file + "' type='server' language='" +
                                               language + "'/></meta>");
    server.WriteFile(folder + "/" + file, script);
}

}  // namespace KestroTest
