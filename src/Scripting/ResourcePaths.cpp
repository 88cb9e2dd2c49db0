// Path rules of resource files.
#include "Scripting/ResourcePaths.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "Engine/FileSystem.h"

namespace Ferrox3D {

// The resolved base gets "htdocs" appended with no separator added; the result is false when there
// is no file system or the base cannot be resolved.
bool ResolveHtDocs(const CFileSystem* pFileSystem, std::string& folder) {
    std::string base;
    if (!pFileSystem || !pFileSystem->ResolvePath(base))
        return false;
    folder = base + "htdocs";
    return true;
}

bool IsResourceRelativePath(const char* path) {
    if (!path || !*path || path[0] == '/' || path[0] == '\\')
        return false;
    const char* start = path;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - start == 2 && start[0] == '.' && start[1] == '.')
                return false;
            if (*p == '\0')
                return true;
            start = p + 1;
        }
    }
}

namespace {

struct FreeDeleter {
    void operator()(char* p) const { free(p); }
};

// realpath of the path, or of its deepest existing ancestor with the rest appended.
std::string ResolveExisting(const std::string& path) {
    // Trailing components move from head to tail until realpath succeeds: if only /srv/x exists,
    // /srv/x/new/file gives realpath(/srv/x) + "/new/file"; with nothing resolvable the result is
    // empty.
    std::string head = path;
    std::string tail;
    while (!head.empty()) {
        std::unique_ptr<char, FreeDeleter> resolved(realpath(head.c_str(), nullptr));
        if (resolved)
            return std::string(resolved.get()) + tail;
        size_t slash = head.find_last_of('/');
        if (slash == std::string::npos)
            return std::string();
        tail = head.substr(slash) + tail;
        head.erase(slash);
    }
    return std::string();
}

}  // namespace

bool IsInsideRealFolder(const std::string& realFolder, const std::string& realTarget) {
    std::string folder = ResolveExisting(realFolder);
    std::string target = ResolveExisting(realTarget);
    if (folder.empty() || target.empty())
        return false;
    // The trailing slash stops /a/bc from counting as inside /a/b, and the second test accepts the
    // folder itself.
    if (folder.back() != '/')
        folder += '/';
    return target.compare(0, folder.size(), folder) == 0 || target + "/" == folder;
}

}  // namespace Ferrox3D
