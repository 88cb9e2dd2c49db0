// Log file lines and banners.
#include "Engine/FileLog.h"
#include "Engine/ProductInfo.h"
#include <sys/utsname.h>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace Ferrox3D {

namespace {
const char* const DASH_LINE = "------------------------------------------------------------";
const unsigned char UTF8_BOM[] = {0xEF, 0xBB, 0xBF};
}  // namespace

// Every non-empty prefix is ten characters wide, so message text lines up in the file.
const char* LogFilePrefix(eLogType level) {
    switch (level) {
    case LOGTYPE_VERBOSE: return "[VERBOSE] ";
    case LOGTYPE_DEBUG: return "[DEBUG]   ";
    case LOGTYPE_INFO: return "[INFO]    ";
    case LOGTYPE_WARN: return "[WARN]    ";
    case LOGTYPE_ERROR: return "[ERROR]   ";
    case LOGTYPE_CRITICAL: return "[CRITICAL]";
    default: return "";
    }
}

CFileLog::~CFileLog() { Close(); }

// A null format clears timestamps, and an overlong one is cut to LOG_TIMESTAMP_FORMAT_MAX
// characters.
void CFileLog::SetTimestampFormat(const char* format) {
    m_TimestampFormat.assign(format ? format : "");
    if (m_TimestampFormat.size() > LOG_TIMESTAMP_FORMAT_MAX)
        m_TimestampFormat.resize(LOG_TIMESTAMP_FORMAT_MAX);
}

void CFileLog::Open(Stream* pStream) {
    // Closing first writes the ending banner to any previous stream.
    Close();
    if (!pStream)
        return;
    m_pStream = pStream;
    // Seeking to the end makes each session append to an existing file rather than overwrite it.
    m_pStream->Seek(0, SEEK_ORIGIN_END);
    // The struct is zero-initialised, so a failed uname prints empty fields.
    utsname system{};
    uname(&system);
    Print("%s", DASH_LINE);
    Print("--------------------- Logging Started ----------------------");
    Print("%s", DASH_LINE);
    Print("%s %d.%d.%d", ENGINE_SHORT_NAME, ENGINE_VERSION.m_Major, ENGINE_VERSION.m_Minor, ENGINE_VERSION.m_Patch);
    Print("Platform: %s", "Linux");
    Print("%s %s", system.sysname, system.machine);
    Print("%s", DASH_LINE);
}

// Does nothing when no stream is open. Otherwise the banner is written before the stream is
// dropped, because writing needs an open stream.
void CFileLog::Close() {
    if (!IsOpen())
        return;
    Print("%s", DASH_LINE);
    Print("---------------------- Logging Ended -----------------------");
    Print("%s", DASH_LINE);
    m_pStream.Reset();
}

std::string CFileLog::FormatTimestamp() const {
    // An empty format means no timestamp at all.
    if (m_TimestampFormat.empty())
        return std::string();
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char buffer[LOG_TIMESTAMP_BUFFER];
    // strftime returns 0 when the result does not fit the buffer, which yields "<> ". A format
    // like "%H:%M" gives "<14:03> ".
    size_t length = strftime(buffer, sizeof(buffer), m_TimestampFormat.c_str(), &local);
    return "<" + std::string(buffer, length) + "> ";
}

void CFileLog::WriteToLog(eLogType level, const char* text) {
    if (!IsOpen())
        return;
    std::string line = FormatTimestamp();
    // Banner lines go through Print at LOGTYPE_NONE, so they get a timestamp but no level prefix.
    if (level > LOGTYPE_NONE)
        line += LogFilePrefix(level);
    line += text;
    line += "\r\n";
    WriteBytes(line);
}

void CFileLog::Print(const char* format, ...) {
    char buffer[LOG_MESSAGE_BUFFER];
    va_list args;
    va_start(args, format);
    // Messages longer than the buffer are cut off, not dropped; only an encoding error stops the
    // write.
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written >= 0)
        WriteToLog(LOGTYPE_NONE, buffer);
}

void CFileLog::WriteBytes(const std::string& bytes) {
    // The byte-order mark goes only at the very start of an empty stream, so appending never
    // repeats it.
    if (m_pStream->Tell() == 0 && m_pStream->GetLength() == 0)
        m_pStream->Write(UTF8_BOM, sizeof(UTF8_BOM));
    m_pStream->Write(bytes.data(), bytes.size());
    // Flushed per line so a crash keeps everything logged before it.
    if (auto* pFile = dynamic_cast<CStandardStream*>(m_pStream.Get()))
        pFile->Flush();
}

}  // namespace Ferrox3D
