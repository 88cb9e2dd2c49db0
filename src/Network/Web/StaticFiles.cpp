// The static file responder: path rules, opening inside the root, ranges, headers.
#include "Network/Web/StaticFiles.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <boost/beast/http.hpp>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include "FileRangeBody.h"
#include "Network/Web/HttpPath.h"
#include "Network/Web/HttpRange.h"

namespace http = boost::beast::http;

namespace {

// Answers GET and HEAD requests from a root directory. Respond normalises the target and opens the
// file through OpenInside, which uses the kernel's view of the open descriptor to confirm that it
// is a regular file under the real root. FileResponse then builds a full, partial or unsatisfiable
// response whose body streams from that descriptor. Errors become small HTML pages from
// MakeStatusResponse. HEAD answers carry the same headers and Content-Length as the matching GET,
// but no body.
struct tContentType {
    const char* m_Extension;
    const char* m_Type;
};

// Matched against the lower-cased extension after the last dot; anything not listed is served as
// application/octet-stream.
constexpr tContentType CONTENT_TYPES[] = {
    {"html", "text/html"},         {"htm", "text/html"},
    {"txt", "text/plain"},         {"css", "text/css"},
    {"js", "application/javascript"}, {"json", "application/json"},
    {"xml", "text/xml"},           {"png", "image/png"},
    {"jpg", "image/jpeg"},         {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},          {"ico", "image/x-icon"},
    {"svg", "image/svg+xml"},      {"bmp", "image/bmp"},
    {"wav", "audio/wav"},          {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},          {"zip", "application/zip"},
    {"tar", "application/x-tar"},  {"gz", "application/gzip"},
};

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    // An empty string stands for failure, such as a root that does not exist; OpenInside then
    // reports not found.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The real path of an open descriptor, from the kernel (no race with renames or links).
std::string RealPathOf(int fd) {
    char link[64];
    // The link in /proc names the file that the descriptor actually refers to, after open has
    // followed every symbolic link.
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    ssize_t length = readlink(link, target, sizeof(target) - 1);
    // readlink adds no terminator, so the returned length builds the string. A failed or empty
    // result gives an empty path, which IsInside rejects.
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

bool IsInside(const std::string& realRoot, const std::string& realPath) {
    // The path must be longer than the root and continue with a separator. With root "/srv/www",
    // "/srv/www2/a" is outside and "/srv/www/a" is inside; a root of "/" already ends in the
    // separator.
    return !realRoot.empty() && realPath.size() > realRoot.size() &&
           realPath.compare(0, realRoot.size(), realRoot) == 0 &&
           (realRoot.back() == '/' || realPath[realRoot.size()] == '/');
}

// A regular file inside the root, or an invalid descriptor.
CFileDescriptor OpenInside(const std::string& root, const std::string& relative, struct stat& info) {
    // Resolved on every call, so the comparison below uses the root's current real location.
    std::string realRoot = RealPath(root);
    if (realRoot.empty())
        return {};
    // O_NONBLOCK: a FIFO placed in the folder must not stall the web thread.
    CFileDescriptor file(open((realRoot + "/" + relative).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    // A descriptor that failed to open, is not a regular file (a directory, device or FIFO) or
    // resolves outside the root is closed on return and reported as invalid.
    if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !IsInside(realRoot, RealPathOf(file.Get())))
        return {};
    return file;
}

HttpResponse HeadResponse(const HttpRequest& request, http::status status, const char* type, uint64_t length,
                          bool keepAlive) {
    http::response<http::empty_body> response{status, request.version()};
    response.set(http::field::content_type, type);
    response.set(http::field::accept_ranges, "bytes");
    response.content_length(length);
    // The connection stays open only if both the caller and the client allow it.
    response.keep_alive(keepAlive && request.keep_alive());
    return response;
}

HttpResponse FileResponse(const HttpRequest& request, CFileDescriptor file, uint64_t size, const std::string& name) {
    const char* type = ContentTypeOf(name);
    uint64_t first = 0;
    // For an empty file, last stays 0 but is unused. A range on size 0 is unsatisfiable, and
    // without one the full length 0 is sent.
    uint64_t last = size ? size - 1 : 0;
    eHttpRange range = HTTP_RANGE_NONE;
    auto rangeHeader = request.find(http::field::range);
    // With If-Range we cannot tell whether the client's copy is current: the whole file is always right.
    if (rangeHeader != request.end() && request.find(http::field::if_range) == request.end())
        range = ParseRange(rangeHeader->value(), size, first, last);
    if (range == HTTP_RANGE_UNSATISFIABLE) {
        http::response<http::empty_body> response{http::status::range_not_satisfiable, request.version()};
        response.set(http::field::content_range, "bytes */" + std::to_string(size));
        response.content_length(0);
        response.keep_alive(request.keep_alive());
        return response;
    }
    http::status status = range == HTTP_RANGE_PARTIAL ? http::status::partial_content : http::status::ok;
    // Range 100 to 199 of a 1000-byte file gives length 100 and Content-Range "bytes
    // 100-199/1000".
    uint64_t length = range == HTTP_RANGE_PARTIAL ? last - first + 1 : size;
    auto addRange = [&](auto& response) {
        if (range == HTTP_RANGE_PARTIAL)
            response.set(http::field::content_range, "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                         "/" + std::to_string(size));
    };
    // HEAD reports the status, range and length that a GET would, without a body; the descriptor
    // closes when this function returns.
    if (request.method() == http::verb::head) {
        http::response<http::empty_body> response{status, request.version()};
        response.set(http::field::content_type, type);
        response.set(http::field::accept_ranges, "bytes");
        addRange(response);
        response.content_length(length);
        response.keep_alive(request.keep_alive());
        return response;
    }
    http::response<FileRangeBody> response{status, request.version()};
    response.set(http::field::content_type, type);
    response.set(http::field::accept_ranges, "bytes");
    addRange(response);
    // The descriptor moves into the body, which owns it until the response has been written.
    response.body().m_File = std::move(file);
    response.body().m_Offset = first;
    response.body().m_Length = length;
    // Must follow the body setup: Content-Length comes from FileRangeBody::size, that is, the
    // m_Length set just above.
    response.prepare_payload();
    response.keep_alive(request.keep_alive());
    return response;
}

}  // namespace

HttpResponse MakeStatusResponse(const HttpRequest& request, http::status status, bool keepAlive) {
    // The page repeats the code and its standard reason phrase, for example "404 Not Found".
    std::string reason(http::obsolete_reason(status));
    std::string body = "<html><head><title>" + std::to_string(static_cast<unsigned>(status)) + " " + reason +
                       "</title></head><body><h1>" + reason + "</h1></body></html>\n";
    if (request.method() == http::verb::head)
        return HeadResponse(request, status, "text/html", body.size(), keepAlive);
    http::response<http::string_body> response{status, request.version()};
    response.set(http::field::content_type, "text/html");
    response.body() = std::move(body);
    response.prepare_payload();
    response.keep_alive(keepAlive && request.keep_alive());
    return response;
}

const char* ContentTypeOf(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a directory name, so "v1.2/readme" has no extension
    // and "a." has an empty one.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "application/octet-stream";
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const tContentType& entry : CONTENT_TYPES)
        if (extension == entry.m_Extension)
            return entry.m_Type;
    return "application/octet-stream";
}

HttpResponse CStaticFiles::Respond(const HttpRequest& request) const {
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        http::response<http::empty_body> response{http::status::method_not_allowed, request.version()};
        // The 405 reply lists the two methods this responder serves.
        response.set(http::field::allow, "GET, HEAD");
        response.content_length(0);
        response.keep_alive(request.keep_alive());
        return response;
    }
    tHttpPath path;
    std::string_view target(request.target().data(), request.target().size());
    switch (NormaliseRequestTarget(target, path)) {
    case HTTP_PATH_BAD_REQUEST:
        // A malformed target closes the connection, while a missing file keeps it open.
        return MakeStatusResponse(request, http::status::bad_request, false);
    case HTTP_PATH_NOT_FOUND:
        return MakeStatusResponse(request, http::status::not_found, true);
    case HTTP_PATH_OK:
        break;
    }
    struct stat info {};
    // Even with m_Relative checked segment by segment, OpenInside confirms after opening that the
    // file lies under the root.
    CFileDescriptor file = OpenInside(m_Root, path.m_Relative, info);
    if (file.Get() < 0)
        return MakeStatusResponse(request, http::status::not_found, true);
    // The relative path chooses the content type by its extension.
    return FileResponse(request, std::move(file), static_cast<uint64_t>(info.st_size), path.m_Relative);
}
