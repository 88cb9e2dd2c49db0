// Points standard output at another file descriptor for the life of the object.
#pragma once
#include <unistd.h>
#include <cstdio>

class CStdoutRedirect {
public:
    explicit CStdoutRedirect(int fd) {
        fflush(stdout);
        m_Saved = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
    }
    ~CStdoutRedirect() {
        fflush(stdout);
        dup2(m_Saved, STDOUT_FILENO);
        close(m_Saved);
    }
    CStdoutRedirect(const CStdoutRedirect&) = delete;
    CStdoutRedirect& operator=(const CStdoutRedirect&) = delete;

private:
    int m_Saved;
};
