// The typed elements that blob and file streams read and write with readn/writen: 'c'/'b' 8-bit signed and
// unsigned, 's'/'w' 16-bit, 'i' 32-bit, 'l' 64-bit integers, 'f' 32-bit and 'd' 64-bit floats, in host order.
#pragma once

#include <cstdint>
#include <cstring>

#include "Squirrel/SqValue.h"

namespace sq {

// 0 for an unknown type letter.
inline size_t ElementSize(char type) {
    switch (type) {
    case 'c': case 'b': return 1;
    case 's': case 'w': return 2;
    case 'i': case 'f': return 4;
    case 'l': case 'd': return 8;
    default: return 0;
    }
}

inline Value DecodeElement(char type, const uint8_t* p) {
    switch (type) {
    case 'c': { int8_t v; std::memcpy(&v, p, 1); return Value(int64_t(v)); }
    case 'b': return Value(int64_t(p[0]));
    case 's': { int16_t v; std::memcpy(&v, p, 2); return Value(int64_t(v)); }
    case 'w': { uint16_t v; std::memcpy(&v, p, 2); return Value(int64_t(v)); }
    case 'i': { int32_t v; std::memcpy(&v, p, 4); return Value(int64_t(v)); }
    case 'f': { float v; std::memcpy(&v, p, 4); return Value(v); }
    case 'l': { int64_t v; std::memcpy(&v, p, 8); return Value(v); }
    default: { double v; std::memcpy(&v, p, 8); return Value(v); }
    }
}

inline void EncodeElement(char type, const Value& v, uint8_t* p) {
    int64_t i = v.ToInt();
    switch (type) {
    case 'c': case 'b': p[0] = uint8_t(i); break;
    case 's': case 'w': { uint16_t x = uint16_t(i); std::memcpy(p, &x, 2); break; }
    case 'i': { uint32_t x = uint32_t(i); std::memcpy(p, &x, 4); break; }
    case 'f': { float x = v.ToFloat(); std::memcpy(p, &x, 4); break; }
    case 'l': std::memcpy(p, &i, 8); break;
    default: { double x = double(v.ToFloat()); std::memcpy(p, &x, 8); break; }
    }
}

}  // namespace sq
