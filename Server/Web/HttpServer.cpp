// The HTTP file server: start, stop and the request handler.
#include "Server/Web/HttpServer.h"
#include <boost/beast/http.hpp>
#include <strings.h>
#include "Network/Web/HttpPath.h"

namespace http = boost::beast::http;

namespace {

constexpr std::string_view SIGNATURE_PATH = "/sig";

// The length is checked before strncasecmp, so "/SiG" matches while "/sigs" and "/si" do not.
bool IsSignaturePath(std::string_view target) {
    std::string_view path = TargetPathOf(target);
    return path.size() == SIGNATURE_PATH.size() &&
           strncasecmp(path.data(), SIGNATURE_PATH.data(), SIGNATURE_PATH.size()) == 0;
}

// The body ends when the connection closes; clients of the signature read it that way.
HttpResponse SignatureResponse(const HttpRequest& request) {
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.set(http::field::content_type, "text/html");
    response.set(http::field::connection, "close");
    // A HEAD request gets the same status and headers with an empty body.
    if (request.method() != http::verb::head)
        response.body() = "KWEZ";
    return response;
}

}  // namespace

HttpResponse CHttpServer::HTTPHandler(const HttpRequest& request, const CStaticFiles& files) {
    std::string_view target(request.target().data(), request.target().size());
    if (IsSignaturePath(target))
        return SignatureResponse(request);
    return files.Respond(request);
}

// Any running server is stopped first. The handler closure shares ownership of the file tree, so
// the tree lives as long as the server's handler.
bool CHttpServer::StartServer(uint32_t address, uint16_t port, const std::string& documentRoot, std::string& error) {
    StopServer();
    auto pFiles = std::make_shared<const CStaticFiles>(documentRoot);
    m_pServer = std::make_unique<CWebServer>(m_Thread.GetContext(), tWebServerSettings{},
                                             [pFiles](const HttpRequest& request) { return HTTPHandler(request, *pFiles); });
    // Listen runs before the thread starts. If either fails, the server object is dropped so
    // GetPort reads 0, and an empty error gets a generic reason.
    if (!m_pServer->Listen(address, port, error) || !m_Thread.Start()) {
        if (error.empty())
            error = "the HTTP thread could not start";
        m_pServer.reset();
        return false;
    }
    return true;
}

// Called by StartServer and by the destructor as well, so it must do nothing harmful when nothing
// is running; the thread stops before the server goes.
void CHttpServer::StopServer() {
    m_Thread.Stop();
    m_pServer.reset();
}
