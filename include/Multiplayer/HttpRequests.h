// Script HTTP transfers on libcurl's multi interface: a fixed slot table driven once per main-loop pass.
#pragma once
#include <curl/curl.h>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include "Engine/Limits.h"

class CHTTPMgr;

// One transfer. Write and OnCompleted run on the main thread, from inside CHTTPMgr::Process.
class CHTTPRequest {
public:
    // pOwner tags the request for Cancel (a resource); it is never dereferenced.
    explicit CHTTPRequest(const void* pOwner) : m_pOwner(pOwner) {}
    virtual ~CHTTPRequest() = default;
    CHTTPRequest(const CHTTPRequest&) = delete;
    CHTTPRequest& operator=(const CHTTPRequest&) = delete;

    // Bytes accepted; anything other than length aborts the transfer.
    virtual size_t Write(const void* pData, size_t length) = 0;
    virtual void OnCompleted(CURLcode result, long httpCode) = 0;
    // The owner is gone: drop whatever refers to it (callbacks never run after this).
    virtual void OnCancelled() {}

    const void* GetOwner() const { return m_pOwner; }
    bool IsCancelled() const { return m_bCancelled; }
    int GetSlot() const { return m_Slot; }

private:
    friend class CHTTPMgr;
    const void* m_pOwner;
    CURL* m_pEasy = nullptr;
    int m_Slot = -1;
    bool m_bCancelled = false;
    bool m_bInMulti = false;  // added to the multi handle (else waiting for the end of a pass)
};

class CHTTPMgr {
public:
    CHTTPMgr();
    ~CHTTPMgr();  // every request is destroyed without a callback
    CHTTPMgr(const CHTTPMgr&) = delete;
    CHTTPMgr& operator=(const CHTTPMgr&) = delete;

    // Queues a GET (empty post data) or a POST. False, with the request destroyed and no callback
    // ever made, when every slot is busy or the transfer cannot be set up. A request made while a
    // pass runs (from a callback) joins the transfers at the end of that pass.
    bool Add(std::unique_ptr<CHTTPRequest> pRequest, const std::string& url, const std::string& postData);
    // One main-loop step: performs pending work without waiting and delivers every completion.
    void Process();
    // Every request of the owner is dropped; none of their callbacks runs afterwards.
    size_t Cancel(const void* pOwner);

    size_t GetUsedCount() const { return m_UsedCount; }
    bool HasMultiHandle() const { return m_pMulti != nullptr; }
    void SetTimeouts(long connectMilliseconds, long totalMilliseconds);

private:
    static size_t WriteCallback(char* pData, size_t size, size_t count, void* pUser);
    CURL* MakeEasyHandle(CHTTPRequest* pRequest, const std::string& url, const std::string& postData);
    bool Attach(CHTTPRequest* pRequest);
    void AttachWaiting();
    void DeliverCompletions();
    void Complete(CHTTPRequest* pRequest, CURLcode result, long httpCode);
    void Release(CHTTPRequest* pRequest);
    void ReleaseCancelled();

    CURLM* m_pMulti = nullptr;
    std::array<std::unique_ptr<CHTTPRequest>, Ferrox3D::HTTP_REQUEST_SLOTS> m_Slots;
    size_t m_UsedCount = 0;
    std::vector<CHTTPRequest*> m_Waiting;  // made during a pass; attached at its end
    bool m_bProcessing = false;
    long m_ConnectTimeout = Ferrox3D::HTTP_CONNECT_TIMEOUT_MS;
    long m_TotalTimeout = Ferrox3D::HTTP_TOTAL_TIMEOUT_MS;
};
