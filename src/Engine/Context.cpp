// The context as the process's log sink, and its user agent.
#include "Engine/Context.h"
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include "Engine/Clock.h"
#include "Engine/FileSystem.h"
#include "Engine/PrintableText.h"

namespace Ferrox3D {

// Points at the live Context, or stays null when there is none.
Context* g_pContext = nullptr;

// From here on, every LogMessageV call is routed through this object's WriteLine.
Context::Context() {
    InitialiseClock();
    srand(static_cast<unsigned>(time(nullptr)));
    g_pContext = this;
    SetLogSink(this);
}

Context::~Context() {
    // The sink is detached before the file closes, so later log calls fall back to the console.
    // Close writes an ending banner, so it runs under the same lock as other writers.
    SetLogSink(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_LogLock);
        m_FileLog.Close();
    }
    // Clears the global only if no other context has since replaced it.
    if (g_pContext == this)
        g_pContext = nullptr;
}

// Each generated member formats at a fixed level through the same path as the free logging
// functions.
#define F_CONTEXT_LOG_AT(name, level)             \
    void Context::name(const char* format, ...) { \
        va_list args;                             \
        va_start(args, format);                   \
        LogMessageV(level, format, args);         \
        va_end(args);                             \
    }
F_CONTEXT_LOG_AT(Log, LOGTYPE_INFO)
F_CONTEXT_LOG_AT(LogWarn, LOGTYPE_WARN)
F_CONTEXT_LOG_AT(LogError, LOGTYPE_ERROR)
#undef F_CONTEXT_LOG_AT

void Context::LogMessage(eLogType level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogMessageV(level, format, args);
    va_end(args);
}

// Every line is made printable here, before the log file and the console see it, so no caller
// can forget it: a peer's text never drives the operator's terminal or splits a log line.
void Context::WriteLine(eLogType level, const char* text) {
    // The text is split into printable lines before the lock is taken, so the lock covers only the
    // file and console writes.
    std::vector<std::string> lines = MakePrintableLines(text);
    std::lock_guard<std::mutex> lock(m_LogLock);
    for (const std::string& line : lines) {
        m_FileLog.WriteToLog(level, line.c_str());
        PrintConsoleLine(level, line);
    }
}

// Pieces are joined by single spaces: adding "A" and then "B" gives "A B".
void Context::AddUserAgent(const char* piece) {
    if (!m_UserAgent.empty())
        m_UserAgent += ' ';
    m_UserAgent += piece;
}

void Context::SetLogTimestampFormat(const char* format) {
    std::lock_guard<std::mutex> lock(m_LogLock);
    m_FileLog.SetTimestampFormat(format);
}

bool Context::IsLogFileOpen() {
    std::lock_guard<std::mutex> lock(m_LogLock);
    return m_FileLog.IsOpen();
}

void Context::SetFileSystem(std::unique_ptr<CFileSystem> pFileSystem) { m_pFileSystem = std::move(pFileSystem); }

// A null or empty folder means no log file is wanted and still counts as success. The file is
// opened first and created only if that fails; the path is the folder, a slash, then
// LOG_FILE_NAME.
bool Context::OpenLogFile(const char* folder) {
    if (!folder || !*folder)
        return true;
    if (!m_pFileSystem)
        return false;
    std::string path = std::string(folder) + "/" + LOG_FILE_NAME;
    Strong<Stream> pStream = m_pFileSystem->Open(path.c_str(), true);
    if (!pStream)
        pStream = m_pFileSystem->Create(path.c_str());
    if (!pStream)
        return false;
    // The lock is taken only for installing the stream, after the file system work is done.
    std::lock_guard<std::mutex> lock(m_LogLock);
    m_FileLog.Open(pStream);
    return true;
}

}  // namespace Ferrox3D
