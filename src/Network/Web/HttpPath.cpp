// Request-target normalisation for the static file responder.
#include "Network/Web/HttpPath.h"
#include "Engine/Limits.h"

namespace {

// Turns a request target into a decoded path and a relative file path, or classifies it as a bad
// request or not found. The query and fragment are cut off and percent escapes are decoded. Every
// segment is then checked: encoded dots or slashes, empty segments, leading dots, backslashes and
// control characters all make the target a bad request, so no segment of the relative path is "."
// or "..".
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view WithoutQuery(std::string_view target) {
    // Everything from the first '?' or '#' is dropped, so "/a.png?v=2" becomes "/a.png".
    size_t end = target.find_first_of("?#");
    return end == std::string_view::npos ? target : target.substr(0, end);
}

// Decodes escapes; encodedSeparator is set when one decodes to ".", "/" or "\".
bool Decode(std::string_view raw, std::string& out, bool& encodedSeparator) {
    out.clear();
    encodedSeparator = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // An escape needs two more characters: "%4" at the end fails, while "%41" decodes to
            // 'A'.
            if (i + 2 >= raw.size())
                return false;
            int high = HexValue(raw[i + 1]);
            int low = HexValue(raw[i + 2]);
            if (high < 0 || low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            // Flagging these lets the caller refuse "%2e%2e" or "%2f", which would otherwise hide
            // dot segments or separators from the segment check.
            if (c == '.' || c == '/' || c == '\\')
                encodedSeparator = true;
            i += 2;
        }
        out.push_back(c);
    }
    return true;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// One segment between "/" separators, already decoded.
bool IsServableSegment(std::string_view segment) {
    if (segment.empty() || segment.front() == '.')
        return false;  // also "." and ".."
    for (char c : segment)
        if (c == '\\' || IsControl(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

std::string_view TargetPathOf(std::string_view target) { return WithoutQuery(target); }

eHttpPathResult NormaliseRequestTarget(std::string_view target, tHttpPath& out) {
    out.m_Path.clear();
    out.m_Relative.clear();
    // Only targets starting with '/' are taken, so "*" or an absolute URL is a bad request. The
    // length is checked before decoding.
    if (target.empty() || target.size() > Ferrox3D::HTTP_MAX_TARGET || target.front() != '/')
        return HTTP_PATH_BAD_REQUEST;
    bool encodedSeparator = false;
    if (!Decode(WithoutQuery(target), out.m_Path, encodedSeparator) || encodedSeparator)
        return HTTP_PATH_BAD_REQUEST;
    std::string_view rest(out.m_Path);
    rest.remove_prefix(1);
    if (rest.empty())
        return HTTP_PATH_NOT_FOUND;  // the root: no directory listing
    // A trailing slash names a directory. The segments are still validated and the result is then
    // not found, so "/docs/" answers 404 while "/../" answers 400.
    bool trailingSlash = rest.back() == '/';
    if (trailingSlash)
        rest.remove_suffix(1);
    size_t segments = 0;
    while (true) {
        size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        // An empty segment, as in "a//b", also fails here, and so does going over
        // HTTP_MAX_PATH_SEGMENTS.
        if (!IsServableSegment(segment) || ++segments > Ferrox3D::HTTP_MAX_PATH_SEGMENTS)
            return HTTP_PATH_BAD_REQUEST;
        if (!out.m_Relative.empty())
            out.m_Relative.push_back('/');
        // Example: "/img/%41.png" yields m_Path "/img/A.png" and m_Relative "img/A.png".
        out.m_Relative.append(segment);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return trailingSlash ? HTTP_PATH_NOT_FOUND : HTTP_PATH_OK;
}
