// Process-wide logging entry points; they reach the context's console and log file.
#pragma once
#include <cstdarg>
#include <string>
#include "Engine/LogTypes.h"

#if defined(__GNUC__)
#define F_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define F_PRINTF(a, b)
#endif

namespace Ferrox3D {

// Formats and writes one message. Safe to call before a context exists (console only)
// and from any thread: a line is never interleaved with another.
void LogMessage(eLogType level, const char* format, ...) F_PRINTF(2, 3);
void LogMessageV(eLogType level, const char* format, va_list args);
void Log(const char* format, ...) F_PRINTF(1, 2);
void LogWarn(const char* format, ...) F_PRINTF(1, 2);
void LogError(const char* format, ...) F_PRINTF(1, 2);

// The sink behind the functions above; the context installs itself as one.
class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void WriteLine(eLogType level, const char* text) = 0;
};
void SetLogSink(ILogSink* sink);  // null restores the console-only sink

// Writes a formatted message to the console only, each of its lines made printable
// (MakePrintableLines) and then coloured by the level when ConsoleUsesColour().
void PrintToConsole(eLogType level, const char* text);
// Writes one line that is already printable to the console.
void PrintConsoleLine(eLogType level, const std::string& line);
// Colour only on a terminal, and never when the NO_COLOR variable is set to a non-empty value:
// a log captured by a service manager, a pipe or a file has no escape codes.
bool ConsoleUsesColour();

}  // namespace Ferrox3D
