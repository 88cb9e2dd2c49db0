// The HTTP file server: "/sig" and the document tree "htdocs", served on the "HttpMgr" thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "Network/Web/HttpTypes.h"
#include "Network/Web/StaticFiles.h"
#include "Network/Web/WebServer.h"
#include "Network/Web/WebThread.h"

class CHttpServer {
public:
    CHttpServer() = default;
    ~CHttpServer() { StopServer(); }
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // Listens on the IPv4 address (network byte order, 0: all) and port, serving files below
    // documentRoot; false (with the reason in error) when binding or the thread fails.
    bool StartServer(uint32_t address, uint16_t port, const std::string& documentRoot, std::string& error);
    void StopServer();
    uint16_t GetPort() const { return m_pServer ? m_pServer->GetPort() : 0; }

    // "/sig" in any letter case (query ignored) answers the signature; everything else is a file.
    // Runs on the web thread and reads nothing but the request and the files.
    static HttpResponse HTTPHandler(const HttpRequest& request, const CStaticFiles& files);

private:
    CWebThread m_Thread{"HttpMgr"};
    std::unique_ptr<CWebServer> m_pServer;
};
