// What the console and the log file receive: printable lines, colour only on a terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Engine/Context.h"
#include "Engine/Log.h"
#include "Engine/MountedPath.h"
#include "Engine/PrintableText.h"
#include "Support/StdoutRedirect.h"

using namespace Ferrox3D;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets or clears NO_COLOR for the life of the object.
class CNoColour {
public:
    // Saves any existing NO_COLOR value before changing it, so the destructor can restore the
    // environment. A null value removes the variable rather than setting it empty.
    explicit CNoColour(const char* value) {
        if (const char* pOld = getenv("NO_COLOR"))
            m_Old = pOld, m_bHadOld = true;
        if (value)
            setenv("NO_COLOR", value, 1);
        else
            unsetenv("NO_COLOR");
    }
    ~CNoColour() {
        if (m_bHadOld)
            setenv("NO_COLOR", m_Old.c_str(), 1);
        else
            unsetenv("NO_COLOR");
    }

private:
    std::string m_Old;
    bool m_bHadOld = false;
};

// Everything one log call prints while standard output is a pseudo terminal.
std::string PrintedOnTerminal(eLogType level, const char* text) {
    // Points standard output at the slave side of a new pseudo terminal for a single log call. The
    // redirect is scoped so output is restored before the master is read. The master is made
    // non-blocking so the read loop stops once the buffered output is drained instead of waiting
    // for more. If no pseudo terminal can be opened, "(no pty)" is returned, which makes the
    // callers' checks fail.
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "(no pty)";
    {
        CStdoutRedirect redirect(slave);
        LogMessage(level, "%s", text);
    }
    close(slave);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string out;
    char buffer[256];
    ssize_t got;
    while ((got = read(master, buffer, sizeof(buffer))) > 0)
        out.append(buffer, static_cast<size_t>(got));
    close(master);
    return out;
}

}  // namespace

// Lines split on \n, and a \r before \n is dropped while a lone \r becomes '?'. A trailing newline
// yields a final empty line. ESC, the two-byte C1 control, DEL and each invalid or truncated UTF-8
// byte are each replaced by one '?', while tabs are kept.
TEST(ConsoleOutput, MessagesAreSplitIntoPrintableLines) {
    struct {
        const char* in;
        std::vector<std::string> lines;
    } cases[] = {
        {"one line", {"one line"}},
        {"", {""}},
        {"error\nstack traceback:\n\t[C]: in ?", {"error", "stack traceback:", "\t[C]: in ?"}},
        {"crlf\r\nnext\r", {"crlf", "next?"}},
        {"kept one\n", {"kept one", ""}},
        {"\x1b[2J\xc2\x9b" "31m\x7f", {"?[2J?31m?"}},
        {"bad \xff utf-8\tand \xe2\x82", {"bad ? utf-8\tand ??"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakePrintableLines(c.in), c.lines) << c.in;
}

// Standard output goes to a plain file, so no colour is written. The scoped block ends the
// redirect and the context before the files are read. The console gets \n line ends, while the log
// file gets \r\n and an "[ERROR]" prefix on every line, so the forged "CONNECT:" text can only
// appear as its own prefixed line. The empty timestamp format keeps the lines predictable.
TEST(ConsoleOutput, FileAndPipeGetPlainPrintableLines) {
    std::string folder = testing::TempDir() + "console" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::string console = folder + "/console.txt";
    {
        int fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        CStdoutRedirect redirect(fd);
        close(fd);
        Context context;
        auto pFileSystem = std::make_unique<CFileSystem>();
        pFileSystem->Mount(std::make_unique<CMountedPath>(folder));
        context.SetFileSystem(std::move(pFileSystem));
        context.SetLogTimestampFormat("");
        ASSERT_TRUE(context.OpenLogFile("."));
        LogError("name \x1b]0;owned\x07 \xc2\x9b" "2J\nCONNECT: forged");
    }
    EXPECT_EQ(ReadAll(console), "name ?]0;owned? ?2J\nCONNECT: forged\n");
    std::string logFile = ReadAll(folder + "/ServerLog.log");
    EXPECT_NE(logFile.find("[ERROR]   name ?]0;owned? ?2J\r\n[ERROR]   CONNECT: forged\r\n"), std::string::npos)
        << logFile;
    EXPECT_EQ(logFile.find('\x1b'), std::string::npos);
    std::filesystem::remove_all(folder);
}

// Only a non-empty NO_COLOR turns colour off; unset and empty both colour. The escape inside the
// message is always replaced, so an ESC byte appears only in the colour codes wrapped around the
// line.
TEST(ConsoleOutput, ColourOnlyOnATerminalWithoutNoColour) {
    struct {
        const char* noColour;
        bool coloured;
    } cases[] = {{nullptr, true}, {"1", false}, {"", true}};
    for (const auto& c : cases) {
        CNoColour setting(c.noColour);
        std::string out = PrintedOnTerminal(LOGTYPE_ERROR, "bad \x1b[2J");
        EXPECT_NE(out.find("bad ?[2J"), std::string::npos) << out;
        EXPECT_EQ(out.find("\x1b[31;1mbad ?[2J\x1b[0;0m") != std::string::npos, c.coloured)
            << (c.noColour ? c.noColour : "(unset)") << ": " << out;
        EXPECT_EQ(out.find('\x1b') != std::string::npos, c.coloured) << out;
    }
}
