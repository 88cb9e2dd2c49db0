// Log entry points: format, trim one trailing line feed, hand the line to the sink.
#include "Engine/Log.h"
#include "Engine/Limits.h"
#include "Engine/PrintableText.h"
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Ferrox3D {

namespace {
std::mutex g_ConsoleLock;  // taken alone; guards only the write of one line
std::atomic<ILogSink*> g_pSink{nullptr};

// Console colour codes: yellow for warnings, red for errors, white on red for critical, and green
// for every other level.
const char* ConsoleColour(eLogType level) {
    switch (level) {
    case LOGTYPE_WARN: return "\x1b[33;1m";
    case LOGTYPE_ERROR: return "\x1b[31;1m";
    case LOGTYPE_CRITICAL: return "\x1b[37;41m";
    default: return "\x1b[32;1m";
    }
}
}  // namespace

// Colour is used only when stdout is a terminal and NO_COLOR is unset or empty.
bool ConsoleUsesColour() {
    const char* noColour = getenv("NO_COLOR");
    return isatty(STDOUT_FILENO) && !(noColour && *noColour);
}

void PrintConsoleLine(eLogType level, const std::string& line) {
    std::lock_guard<std::mutex> lock(g_ConsoleLock);
    if (ConsoleUsesColour())
        fprintf(stdout, "%s%s\x1b[0;0m\n", ConsoleColour(level), line.c_str());
    else
        fprintf(stdout, "%s\n", line.c_str());
    fflush(stdout);
}

// This path is used when no sink is installed; the text is still made printable first.
void PrintToConsole(eLogType level, const char* text) {
    for (const std::string& line : MakePrintableLines(text))
        PrintConsoleLine(level, line);
}

// The atomic store lets other threads logging at the same moment see either the old sink or the
// new one, never a torn pointer.
void SetLogSink(ILogSink* sink) { g_pSink.store(sink); }

void LogMessageV(eLogType level, const char* format, va_list args) {
    char buffer[LOG_MESSAGE_BUFFER];
    // Output longer than the buffer is truncated. The length is then taken with strlen rather than
    // from written, since written counts the untruncated size.
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return;
    size_t length = strlen(buffer);
    // Only one trailing line feed is removed, so "a\n\n" becomes "a\n".
    if (length > 0 && buffer[length - 1] == '\n')
        buffer[length - 1] = '\0';
    if (ILogSink* sink = g_pSink.load())
        sink->WriteLine(level, buffer);
    else
        PrintToConsole(level, buffer);
}

void LogMessage(eLogType level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogMessageV(level, format, args);
    va_end(args);
}

#define F_LOG_AT(name, level)                 \
    void name(const char* format, ...) {      \
        va_list args;                         \
        va_start(args, format);               \
        LogMessageV(level, format, args);     \
        va_end(args);                         \
    }
F_LOG_AT(Log, LOGTYPE_INFO)
F_LOG_AT(LogWarn, LOGTYPE_WARN)
F_LOG_AT(LogError, LOGTYPE_ERROR)
#undef F_LOG_AT

}  // namespace Ferrox3D
