// Script HTTP transfers: slot table, easy-handle set-up, the per-pass step and cancellation.
#include "Multiplayer/HttpRequests.h"
#include <algorithm>
#include "Engine/Context.h"
#include "Engine/Log.h"

using namespace Ferrox3D;

CHTTPMgr::CHTTPMgr() = default;

// Each easy handle is taken out of the multi handle before it is cleaned up, and only then is the
// request freed. The multi handle itself goes last.
CHTTPMgr::~CHTTPMgr() {
    for (auto& pRequest : m_Slots) {
        if (!pRequest)
            continue;
        if (pRequest->m_bInMulti)
            curl_multi_remove_handle(m_pMulti, pRequest->m_pEasy);
        curl_easy_cleanup(pRequest->m_pEasy);
        pRequest.reset();
    }
    if (m_pMulti)
        curl_multi_cleanup(m_pMulti);
}

void CHTTPMgr::SetTimeouts(long connectMilliseconds, long totalMilliseconds) {
    m_ConnectTimeout = connectMilliseconds;
    m_TotalTimeout = totalMilliseconds;
}

bool CHTTPMgr::Add(std::unique_ptr<CHTTPRequest> pRequest, const std::string& url, const std::string& postData) {
    // Slots are fixed; a null entry is a free one. When every slot is taken, the request is
    // refused and destroyed along with the unique_ptr argument.
    auto free = std::find_if(m_Slots.begin(), m_Slots.end(), [](const auto& p) { return !p; });
    if (free == m_Slots.end())
        return false;
    // If set-up fails, the request dies with pRequest at return, and no slot has been used yet.
    CURL* pEasy = MakeEasyHandle(pRequest.get(), url, postData);
    if (!pEasy)
        return false;
    CHTTPRequest* pAdded = pRequest.get();
    pAdded->m_pEasy = pEasy;
    // The slot index is stored so Release can find and reset the owning entry from the raw
    // pointer.
    pAdded->m_Slot = static_cast<int>(free - m_Slots.begin());
    *free = std::move(pRequest);
    ++m_UsedCount;
    // libcurl refuses to change its transfers from inside its own callbacks.
    if (m_bProcessing) {
        m_Waiting.push_back(pAdded);
        return true;
    }
    // Attach lazily creates the multi handle. If that or adding the handle fails, Release frees
    // the easy handle, the slot and the request.
    if (Attach(pAdded))
        return true;
    Release(pAdded);
    return false;
}

CURL* CHTTPMgr::MakeEasyHandle(CHTTPRequest* pRequest, const std::string& url, const std::string& postData) {
    CURL* pEasy = curl_easy_init();
    if (!pEasy)
        return nullptr;
    // libcurl copies string options, so the c_str pointer only has to live until the setopt call.
    const char* userAgent = g_pContext ? g_pContext->GetUserAgent().c_str() : "";
    // CURLOPT_PRIVATE carries the same request pointer as the write data. That lets
    // DeliverCompletions map a finished easy handle back to its request.
    bool bOk = curl_easy_setopt(pEasy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, &CHTTPMgr::WriteCallback) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, pRequest) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_PRIVATE, pRequest) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_USERAGENT, userAgent) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_MAXREDIRS, HTTP_MAX_REDIRECTS) == CURLE_OK &&
               // Scripts reach web servers only: no file://, no other protocol, also not by redirect.
               curl_easy_setopt(pEasy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_CONNECTTIMEOUT_MS, m_ConnectTimeout) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_TIMEOUT_MS, m_TotalTimeout) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               // Peers are verified against the system's certificate store (libcurl's default paths).
               curl_easy_setopt(pEasy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
               curl_easy_setopt(pEasy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // With no post data the handle stays a plain GET. The size is set before COPYPOSTFIELDS, so
    // libcurl copies exactly that many bytes, embedded NULs included, and postData need not
    // outlive the call.
    if (bOk && !postData.empty()) {
        bOk = curl_easy_setopt(pEasy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postData.size())) == CURLE_OK &&
              curl_easy_setopt(pEasy, CURLOPT_COPYPOSTFIELDS, postData.data()) == CURLE_OK;
    }
    if (!bOk) {
        LogWarn("HTTP request to '%s' could not be set up", url.c_str());
        curl_easy_cleanup(pEasy);
        return nullptr;
    }
    return pEasy;
}

bool CHTTPMgr::Attach(CHTTPRequest* pRequest) {
    if (!m_pMulti) {
        m_pMulti = curl_multi_init();
        if (!m_pMulti)
            return false;
        // The connection cap is applied once, when the shared multi handle is first made.
        curl_multi_setopt(m_pMulti, CURLMOPT_MAX_TOTAL_CONNECTIONS, HTTP_REQUEST_CONNECTIONS);
    }
    if (curl_multi_add_handle(m_pMulti, pRequest->m_pEasy) != CURLM_OK)
        return false;
    pRequest->m_bInMulti = true;
    return true;
}

// Returning anything but the full size*count makes libcurl abort the transfer with a write error.
// A cancelled request and a throwing handler both return 0 for that reason.
size_t CHTTPMgr::WriteCallback(char* pData, size_t size, size_t count, void* pUser) {
    auto* pRequest = static_cast<CHTTPRequest*>(pUser);
    if (pRequest->m_bCancelled)
        return 0;
    // Exceptions are caught here because they must not unwind through libcurl's C frames.
    try {
        return pRequest->Write(pData, size * count);
    } catch (const std::exception& e) {
        LogError("HTTP data handler failed: %s", e.what());
    } catch (...) {
        LogError("HTTP data handler failed");
    }
    return 0;
}

void CHTTPMgr::Process() {
    if (!m_pMulti && m_Waiting.empty())
        return;
    // With no slots in use, the multi handle is torn down; the next Add creates a new one.
    if (m_UsedCount == 0) {
        curl_multi_cleanup(m_pMulti);
        m_pMulti = nullptr;
        return;
    }
    // While this flag is set, Add queues instead of attaching and Cancel only marks, because
    // callbacks run inside this pass.
    m_bProcessing = true;
    if (m_pMulti) {
        int running = 0;
        curl_multi_perform(m_pMulti, &running);
        DeliverCompletions();
    }
    // Cancelled requests are freed before waiting ones are attached, so a request cancelled
    // mid-pass never reaches libcurl.
    ReleaseCancelled();
    AttachWaiting();
    m_bProcessing = false;
}

void CHTTPMgr::DeliverCompletions() {
    int remaining = 0;
    // Only CURLMSG_DONE entries finish a transfer; any other message kind is skipped.
    while (CURLMsg* pMessage = curl_multi_info_read(m_pMulti, &remaining)) {
        if (pMessage->msg != CURLMSG_DONE)
            continue;
        CHTTPRequest* pRequest = nullptr;
        // Reads back the request pointer stored with CURLOPT_PRIVATE in MakeEasyHandle.
        curl_easy_getinfo(pMessage->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&pRequest));
        long httpCode = 0;
        curl_easy_getinfo(pMessage->easy_handle, CURLINFO_RESPONSE_CODE, &httpCode);
        CURLcode result = pMessage->data.result;
        if (pRequest)
            Complete(pRequest, result, httpCode);
    }
}

// Requests made by callbacks during the pass join now; one that cannot join is told so at once.
void CHTTPMgr::AttachWaiting() {
    // Loops because a completion handler that runs here may call Add again. m_bProcessing is still
    // set, so that request lands in m_Waiting and is picked up on the next turn.
    while (!m_Waiting.empty()) {
        std::vector<CHTTPRequest*> waiting;
        // Swapping into a local list lets Add append to m_Waiting while this batch is walked.
        waiting.swap(m_Waiting);
        for (CHTTPRequest* pRequest : waiting) {
            if (pRequest->m_bCancelled)
                Release(pRequest);
            else if (!Attach(pRequest))
                Complete(pRequest, CURLE_FAILED_INIT, 0);
        }
    }
}

void CHTTPMgr::Complete(CHTTPRequest* pRequest, CURLcode result, long httpCode) {
    // The handle leaves the multi handle before the completion handler runs.
    if (pRequest->m_bInMulti) {
        curl_multi_remove_handle(m_pMulti, pRequest->m_pEasy);
        pRequest->m_bInMulti = false;
    }
    // A cancelled request has already had OnCancelled, so it gets no completion call.
    if (!pRequest->m_bCancelled) {
        try {
            pRequest->OnCompleted(result, httpCode);
        } catch (const std::exception& e) {
            LogError("HTTP completion handler failed: %s", e.what());
        } catch (...) {
            LogError("HTTP completion handler failed");
        }
    }
    // Release destroys the request, so pRequest must not be used after this line.
    Release(pRequest);
}

// Returns the number of requests newly cancelled; ones already marked are skipped and not counted
// again.
size_t CHTTPMgr::Cancel(const void* pOwner) {
    size_t count = 0;
    for (auto& pRequest : m_Slots) {
        if (!pRequest || pRequest->m_bCancelled || pRequest->m_pOwner != pOwner)
            continue;
        pRequest->m_bCancelled = true;
        pRequest->OnCancelled();
        ++count;
    }
    // During a pass only the mark is set, and Process frees those requests once libcurl has
    // returned.
    if (!m_bProcessing)
        ReleaseCancelled();
    return count;
}

void CHTTPMgr::ReleaseCancelled() {
    for (auto& pRequest : m_Slots) {
        if (pRequest && pRequest->m_bCancelled) {
            // Dropping the pointer from m_Waiting first keeps AttachWaiting from touching a freed
            // request.
            m_Waiting.erase(std::remove(m_Waiting.begin(), m_Waiting.end(), pRequest.get()), m_Waiting.end());
            Release(pRequest.get());
        }
    }
}

void CHTTPMgr::Release(CHTTPRequest* pRequest) {
    // The slot index is read while the request is still alive; resetting the slot destroys it.
    int slot = pRequest->m_Slot;
    if (pRequest->m_bInMulti)
        curl_multi_remove_handle(m_pMulti, pRequest->m_pEasy);
    curl_easy_cleanup(pRequest->m_pEasy);
    m_Slots[static_cast<size_t>(slot)].reset();
    --m_UsedCount;
}
