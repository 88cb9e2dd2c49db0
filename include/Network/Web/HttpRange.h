// The Range header of a GET request against a file of known size.
#pragma once
#include <cstdint>
#include <string_view>

enum eHttpRange {
    HTTP_RANGE_NONE,           // no usable single byte range: serve the whole file
    HTTP_RANGE_PARTIAL,        // serve [first, last]
    HTTP_RANGE_UNSATISFIABLE,  // answer 416
};

// One "bytes=first-last", "bytes=first-" or "bytes=-suffix" range; several ranges, other units
// and malformed text are ignored (the whole file is a valid answer to those).
eHttpRange ParseRange(std::string_view header, uint64_t size, uint64_t& first, uint64_t& last);
