// The fixture web server (tests/data/http/fixture_server.py) run for one test on a free port.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <string>
#include <thread>

namespace KestroTest {

class CHttpFixture {
public:
    CHttpFixture() : m_Port(FreeTcpPort()) {
        std::string script = std::string(KESTRO_TEST_DATA) + "/http/fixture_server.py";
        std::string port = std::to_string(m_Port);
        m_Pid = fork();
        if (m_Pid == 0) {
            execlp("python3", "python3", script.c_str(), port.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~CHttpFixture() {
        if (m_Pid > 0) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    CHttpFixture(const CHttpFixture&) = delete;
    CHttpFixture& operator=(const CHttpFixture&) = delete;

    // True once the server accepts connections (within ten seconds).
    bool WaitUntilReady() const {
        for (int attempt = 0; attempt < 200; ++attempt) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_Port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool bUp = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);
            if (bUp)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }

private:
    // A port the system just handed out; nobody else is likely to take it before the fixture does.
    static uint16_t FreeTcpPort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        close(fd);
        return ntohs(address.sin_port);
    }

    uint16_t m_Port;
    pid_t m_Pid = -1;
};

// The script text with every "BASE" replaced by the fixture's address.
inline std::string WithBase(std::string script, const std::string& base) {
    for (size_t at = script.find("BASE"); at != std::string::npos; at = script.find("BASE", at + base.size()))
        script.replace(at, 4, base);
    return script;
}

}  // namespace KestroTest
