// Log file lines, banners, the context as sink, and the exit status of escaping exceptions.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include "Engine/Context.h"
#include "Engine/FileLog.h"
#include "Engine/Logger.h"
#include "Engine/MountedPath.h"
#include "Server/ServerMain.h"

using namespace Ferrox3D;

namespace {

std::string Contents(CUnlimitedStream& stream) {
    // Copies every byte written to the stream so far, so header bytes such as the byte order mark
    // take part in the comparison.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetLength());
}

struct CCapture : ILogSink {
    std::vector<std::pair<eLogType, std::string>> lines;
    // Records each line with its level in arrival order; each test points the global sink here and
    // sets it back to null afterwards.
    void WriteLine(eLogType level, const char* text) override { lines.emplace_back(level, text); }
};

// Sends standard output to a file for the life of the object.
class CStdoutToFile {
public:
    explicit CStdoutToFile(const std::string& path) {
        // Flushing first sends output already buffered for the old target there before descriptor
        // 1 is swapped.
        fflush(stdout);
        // Keeps a duplicate of the original descriptor so the destructor can put it back.
        m_Saved = dup(STDOUT_FILENO);
        FILE* pFile = fopen(path.c_str(), "w");
        dup2(fileno(pFile), STDOUT_FILENO);
        // Closing the stream is harmless here: after dup2, descriptor 1 keeps the file open by
        // itself.
        fclose(pFile);
    }
    ~CStdoutToFile() {
        // Flushes what was written into the file before descriptor 1 is pointed back and the saved
        // duplicate closed.
        fflush(stdout);
        dup2(m_Saved, STDOUT_FILENO);
        close(m_Saved);
    }

private:
    int m_Saved;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(FileLog, LinesPrefixesAndByteOrderMark) {
    CFileLog log;
    // An empty format puts no timestamp on lines, so only the level prefixes appear and the text
    // can be compared exactly.
    log.SetTimestampFormat("");
    // Written before Open, so there is no target yet; the last check confirms this text never
    // appears.
    log.WriteToLog(LOGTYPE_INFO, "dropped: no file yet");
    // The stream outlives the log: it is read after Close and then released by the test.
    auto* pStream = new CUnlimitedStream();
    log.Open(pStream);
    log.WriteToLog(LOGTYPE_WARN, "w");
    log.WriteToLog(LOGTYPE_CRITICAL, "c");
    log.WriteToLog(LOGTYPE_NONE, "n");
    log.Close();
    std::string text = Contents(*pStream);
    pStream->Release();
    const std::string dash(60, '-');
    // A fresh stream gets the byte order mark, then the start banner between two 60-dash lines,
    // then two header lines.
    std::string expected = "\xEF\xBB\xBF" + dash + "\r\n--------------------- Logging Started ----------------------\r\n" +
                           dash + "\r\nFerrox 1.2.0\r\nPlatform: Linux\r\n";
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    // Prefixes fill ten columns: "[WARN]" is six characters plus four spaces, "[CRITICAL]" takes
    // all ten, and LOGTYPE_NONE adds none; Close writes the end banner.
    EXPECT_NE(text.find(dash + "\r\n[WARN]    w\r\n[CRITICAL]c\r\nn\r\n" + dash +
                        "\r\n---------------------- Logging Ended -----------------------\r\n" + dash + "\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(FileLog, TimestampFormatIsCutAndAppendWritesNoSecondMark) {
    CFileLog log;
    log.SetTimestampFormat(std::string(100, 'y').c_str());
    // A 100-character format is cut to LOG_TIMESTAMP_FORMAT_MAX characters.
    EXPECT_EQ(log.GetTimestampFormat().size(), LOG_TIMESTAMP_FORMAT_MAX);
    log.SetTimestampFormat("[%Y]");
    // The formatted stamp begins with '<', so "[%Y]" yields "<[20" followed by the rest of the
    // year.
    EXPECT_EQ(log.FormatTimestamp().substr(0, 4), "<[20");
    auto* pStream = new CUnlimitedStream();
    // A stream that already holds data is appended to, so no byte order mark is written.
    pStream->Write("old\r\n", 5);
    log.Open(pStream);
    log.Close();
    std::string text = Contents(*pStream);
    pStream->Release();
    EXPECT_EQ(text.substr(0, 5), "old\r\n");
    EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos);
    // Bytes 5 to 10 are the first new line's stamp: "<[20" plus the two year digits at offsets 9
    // and 10, compared with themselves so any year 20xx passes.
    EXPECT_EQ(text.substr(5, 6), "<[20" + text.substr(9, 2));
}

TEST(Context, LinesFromThreadsNeverInterleave) {
    // The process id keeps the folder apart from other test processes running at the same time.
    std::string folder = testing::TempDir() + "ctxlog" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::string console = folder + "/console.txt";
    {
        // The context is declared after the redirect, so it is destroyed first and finishes
        // writing before standard output is restored.
        CStdoutToFile redirect(console);
        Context context;
        auto pFileSystem = std::make_unique<CFileSystem>();
        pFileSystem->Mount(std::make_unique<CMountedPath>(folder));
        context.SetFileSystem(std::move(pFileSystem));
        // The log file is created as ServerLog.log in the mounted folder, where the reads below
        // expect it.
        ASSERT_TRUE(context.OpenLogFile("."));
        std::vector<std::thread> threads;
        // Four threads, 'a' to 'd', each log 200 lines of 300 copies of their letter.
        for (char mark = 'a'; mark < 'e'; ++mark) {
            threads.emplace_back([mark] {
                std::string line(300, mark);
                for (int i = 0; i < 200; ++i)
                    LogMessage(static_cast<eLogType>(1 + i % 6), "%s", line.c_str());
            });
        }
        for (auto& thread : threads)
            thread.join();
    }
    auto checkLines = [](const std::string& text, const char* what) {
        std::istringstream in(text);
        std::string line;
        int full = 0;
        while (std::getline(in, line)) {
            // Log file lines end in CR LF, and getline leaves the CR behind.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Console lines may end in the colour reset sequence, which is cut off so the letter
            // run comes last.
            size_t colourEnd = line.rfind("\x1b[0;0m");
            if (colourEnd != std::string::npos)
                line.resize(colourEnd);
            // Banners and header lines are shorter than 300 characters and are skipped.
            if (line.size() < 300)
                continue;
            // Whatever prefix comes first, the last 300 characters must be one letter; an
            // interleaved write would mix letters or break the run.
            std::string run = line.substr(line.size() - 300);
            ASSERT_EQ(run, std::string(300, run[0])) << what;
            ++full;
        }
        // 4 threads times 200 lines gives 800 full lines in each sink.
        EXPECT_EQ(full, 800) << what;
    };
    checkLines(ReadAll(folder + "/ServerLog.log"), "log file");
    checkLines(ReadAll(console), "console");
    std::filesystem::remove_all(folder);
}

TEST(Context, UserAgentPiecesAndTrailingLineFeed) {
    CCapture capture;
    {
        Context context;
        context.AddUserAgent("A/1");
        context.AddUserAgent(" (B C)");
        context.AddUserAgent("D/2");
        // Pieces are joined with one space, and " (B C)" keeps its own leading space: "A/1" + " "
        // + " (B C)" gives two spaces.
        EXPECT_EQ(context.GetUserAgent(), "A/1  (B C) D/2");
        EXPECT_EQ(g_pContext, &context);
    }
    // The global pointer is set while a context lives and cleared when it is destroyed.
    EXPECT_EQ(g_pContext, nullptr);
    SetLogSink(&capture);
    LogError("one\n");
    // Only one trailing line feed is removed, so text ending in two line feeds arrives with one.
    LogWarn("two\n\n");
    SetLogSink(nullptr);
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0], (std::pair<eLogType, std::string>{LOGTYPE_ERROR, "one"}));
    EXPECT_EQ(capture.lines[1], (std::pair<eLogType, std::string>{LOGTYPE_WARN, "two\n"}));
}

TEST(ServerMain, EscapingExceptionIsLoggedAndEndsInStatusOne) {
    CCapture capture;
    SetLogSink(&capture);
    // A standard exception and a thrown int both end in status 1, while a normal return passes its
    // value through.
    int status = RunGuarded([]() -> int { throw std::out_of_range("slot 300"); });
    int unknown = RunGuarded([]() -> int { throw 5; });
    int fine = RunGuarded([] { return 0; });
    SetLogSink(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(unknown, 1);
    EXPECT_EQ(fine, 0);
    // One line for each escaping exception and none for the run that returned 0.
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0].second, "An unhandled exception of type 'std::out_of_range' occurred: slot 300");
}

TEST(Logger, TextIsNeverAFormat) {
    CCapture capture;
    SetLogSink(&capture);
    Logger logger;
    // Log takes the text as it is, so "%s" and "%d" stay as written.
    logger.Log(LOGTYPE_WARN, "100%s %d");
    // LogFormatted does apply the format: "%d%%" with 5 gives "5%".
    logger.LogFormatted(LOGTYPE_INFO, "%d%%", 5);
    SetLogSink(nullptr);
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0], (std::pair<eLogType, std::string>{LOGTYPE_WARN, "100%s %d"}));
    EXPECT_EQ(capture.lines[1], (std::pair<eLogType, std::string>{LOGTYPE_INFO, "5%"}));
}
