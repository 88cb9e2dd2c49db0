// Serves regular files from one folder: GET and HEAD, single byte ranges, no directory listings.
#pragma once
#include <string>
#include "Network/Web/HttpTypes.h"

class CStaticFiles {
public:
    // The folder need not exist yet; it is resolved (symbolic links followed) at every request.
    explicit CStaticFiles(std::string root) : m_Root(std::move(root)) {}
    const std::string& GetRoot() const { return m_Root; }

    // 200/206 with the file, or 400, 404, 405, 416. A file is served only when its real path,
    // taken from the opened descriptor, lies inside the real root folder.
    HttpResponse Respond(const HttpRequest& request) const;

private:
    std::string m_Root;
};

// The Content-Type of a file name by its extension; application/octet-stream when unknown.
const char* ContentTypeOf(const std::string& name);
