// Replacement of control characters and malformed UTF-8 in text bound for the console.
#include "Engine/PrintableText.h"
#include <cstdint>
#include <cstring>
#include "Engine/Utf8Decode.h"

namespace Ferrox3D {

namespace {

// Covers the C0 range, DEL and the C1 range 0x80 to 0x9F. That includes tab and newline, so
// MakePrintableLines takes those out before calling MakePrintable.
bool IsControl(uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

}  // namespace

// When DecodeUtf8 returns 0, one byte is replaced with '?' and skipped. A decoded control
// character is replaced by a single '?' for its whole sequence. For example, "a\x01b" becomes
// "a?b". Valid sequences are copied byte for byte.
std::string MakePrintable(const char* text, size_t length) {
    std::string out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        uint32_t codePoint = 0;
        size_t sequence = DecodeUtf8(text + i, length - i, codePoint);
        if (sequence == 0 || IsControl(codePoint)) {
            out.push_back('?');
            i += sequence ? sequence : 1;
            continue;
        }
        out.append(text + i, sequence);
        i += sequence;
    }
    return out;
}

// Lines are split at '\n', and a '\r' just before a '\n' is dropped. Tabs are kept by cleaning the
// text between them separately. The text after the last '\n' forms the final line, so "a\n" gives
// "a" and "".
std::vector<std::string> MakePrintableLines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text;; ++p) {
        if (*p != '\n' && *p != '\0')
            continue;
        size_t length = static_cast<size_t>(p - text);
        if (*p == '\n' && length > 0 && text[length - 1] == '\r')
            --length;
        line.clear();
        for (const char* tab; (tab = static_cast<const char*>(memchr(text, '\t', length))) != nullptr;) {
            line += MakePrintable(text, static_cast<size_t>(tab - text)) + '\t';
            length -= static_cast<size_t>(tab - text) + 1;
            text = tab + 1;
        }
        lines.push_back(line + MakePrintable(text, length));
        if (*p == '\0')
            return lines;
        text = p + 1;
    }
}

}  // namespace Ferrox3D
