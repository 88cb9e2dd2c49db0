// The request target of an HTTP request turned into a path below a document root, or refused.
#pragma once
#include <string>
#include <string_view>

enum eHttpPathResult {
    HTTP_PATH_OK,           // m_Relative names a file below the root
    HTTP_PATH_BAD_REQUEST,  // malformed, over-long, or an attempt to leave the root
    HTTP_PATH_NOT_FOUND,    // well formed but cannot name a file (the root itself, a trailing "/")
};

struct tHttpPath {
    std::string m_Path;      // the decoded path without the query, as the client meant it ("/a/b")
    std::string m_Relative;  // "a/b": segments joined with "/", no leading "/"
};

// Origin-form targets only ("/" then the path, an optional "?" query). Refused: other forms
// (absolute URLs, "*"), targets longer than HTTP_MAX_TARGET, bad or encoded "%" escapes of ".",
// "/" or "\", control bytes, "\", empty inner segments, "." and ".." segments, names starting with
// ".", and more than HTTP_MAX_PATH_SEGMENTS segments. Nothing is resolved: a refused target is
// never read from disk.
eHttpPathResult NormaliseRequestTarget(std::string_view target, tHttpPath& out);

// The target up to its query or fragment, as sent (no decoding).
std::string_view TargetPathOf(std::string_view target);
