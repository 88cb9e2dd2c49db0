// Strict decoding of one UTF-8 character.
#include "Engine/Utf8Decode.h"

namespace Ferrox3D {

// Returns the length in bytes (1 to 4) of the character at text and sets codePoint. It returns 0
// for empty input, a bad lead or continuation byte, a sequence longer than remaining, an overlong
// form, a surrogate or a value past U+10FFFF. codePoint is only meaningful when the result is
// nonzero.
size_t DecodeUtf8(const char* text, size_t remaining, uint32_t& codePoint) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    if (remaining == 0)
        return 0;
    uint8_t lead = p[0];
    size_t length;
    uint32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (length > remaining)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    // Example: C0 80 gives 0, which is below the two-byte minimum 0x80, so this overlong form is
    // refused.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace Ferrox3D
