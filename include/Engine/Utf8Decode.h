// Decoding one UTF-8 character with the strict rules of well-formed UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Ferrox3D {

// The byte length (1 to 4) of the well-formed character at text, with its code point; 0 when the
// bytes there are not well-formed UTF-8 (stray continuation bytes, overlong forms, surrogates,
// code points above U+10FFFF, a sequence cut short).
size_t DecodeUtf8(const char* text, size_t remaining, uint32_t& codePoint);

// The bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069): printable,
// but they rearrange the text that follows them on a terminal.
inline bool IsDirectionControl(uint32_t codePoint) {
    return (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace Ferrox3D
