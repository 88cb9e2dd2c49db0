// Key prompt: non-canonical one-byte read on a terminal, nothing at all otherwise.
#include "Server/KeyPrompt.h"
#include <termios.h>

namespace {
void ReadOneKey(int inputFd) {
    termios saved{};
    if (tcgetattr(inputFd, &saved) < 0)
        perror("tcsetattr()");
    termios raw = saved;
    // Without ICANON a key arrives without waiting for Enter, and without ECHO it is not shown.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // VMIN 1 with VTIME 0 makes the read below block until exactly one byte arrives.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(inputFd, TCSANOW, &raw) < 0)
        perror("tcsetattr ICANON");
    char key;
    if (read(inputFd, &key, 1) < 0)
        perror("read()");
    // Puts back the saved mode, so the terminal is left as it was found.
    if (tcsetattr(inputFd, TCSADRAIN, &saved) < 0)
        perror("tcsetattr ~ICANON");
}
}  // namespace

bool WaitForKeyPress(int inputFd, FILE* pOut) {
    if (!isatty(inputFd))
        return false;
    fputs("Press any key to continue ...", pOut);
    fflush(pOut);
    ReadOneKey(inputFd);
    fputc('\n', pOut);
    fflush(pOut);
    return true;
}
