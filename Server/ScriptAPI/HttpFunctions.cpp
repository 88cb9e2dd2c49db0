// httpGet: script HTTP transfers whose data and completion callbacks run in the main loop.
#include <cstdlib>
#include "Engine/ArgumentArray.h"
#include "Engine/Function.h"
#include "Engine/Log.h"
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Multiplayer/HttpRequests.h"
#include "Server/BaseServer.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"

using namespace Ferrox3D;

namespace {

// The script's two functions; both are dropped when the owning resource stops.
class CHTTPRequestScript : public CHTTPRequest {
public:
    CHTTPRequestScript(CResource* pResource, CFunction* pOnData, CFunction* pOnDone)
        : CHTTPRequest(pResource), m_pOnData(pOnData), m_pOnDone(pOnDone) {}

    // Called with each chunk of response body, and the number returned is how many bytes the
    // script took. A failed call, or one returning no number, counts the whole chunk as taken. A
    // returned number is passed back unchanged, so returning 0 for a 512-byte chunk reports 0
    // bytes.
    size_t Write(const void* pData, size_t length) override {
        Strong<CFunction> pOnData = m_pOnData;  // the call may stop the resource and cancel us
        // After OnCancelled the member is empty, so no script runs and 0 is reported.
        if (!pOnData)
            return 0;
        CArgumentArray arguments;
        arguments.AddBytes(pData, length);
        CReturnValue result;
        if (!pOnData->Invoke(&arguments, &result))
            return length;
        const CArgument* pValue = result.GetReturnArgument();
        if (!pValue || !pValue->IsNumber())
            return length;
        uint64_t accepted = 0;
        pValue->ToNumber(accepted);
        return static_cast<size_t>(accepted);
    }

    // Hands the transfer's CURLcode and HTTP status to the done function as two 32-bit numbers;
    // its return value is not asked for.
    void OnCompleted(CURLcode code, long httpCode) override {
        Strong<CFunction> pOnDone = m_pOnDone;
        if (!pOnDone)
            return;
        CArgumentArray arguments;
        arguments.AddNumber(static_cast<int32_t>(code));
        arguments.AddNumber(static_cast<int32_t>(httpCode));
        pOnDone->Invoke(&arguments, nullptr);
    }

    // With both references dropped, any later Write returns 0 and OnCompleted does nothing.
    void OnCancelled() override {
        m_pOnData.Reset();
        m_pOnDone.Reset();
    }

private:
    Strong<CFunction> m_pOnData;
    Strong<CFunction> m_pOnDone;
};

// Script form is httpGet(url, post, onData, onDone), matching "sscc". Each check runs only if the
// one before succeeded, so a bad argument returns false with nothing queued. The script gets back
// whether the manager accepted the request.
bool HttpGet(CNativeState* pState, int32_t, void* pUser) {
    size_t urlLength = 0, postLength = 0;
    const char* url = pState->CheckString(0, &urlLength);
    const char* post = url ? pState->CheckString(1, &postLength) : nullptr;
    CFunction* pOnData = post ? pState->CheckFunction(2) : nullptr;
    CFunction* pOnDone = pOnData ? pState->CheckFunction(3) : nullptr;
    if (!pOnDone)
        return false;
    // pUser is the server's HTTP manager given at registration, and the manager takes ownership of
    // the request.
    auto pRequest = std::make_unique<CHTTPRequestScript>(pState->GetResource(), pOnData, pOnDone);
    // Both strings are built from pointer and length, so bytes after an embedded zero are kept.
    bool bQueued = static_cast<CHTTPMgr*>(pUser)->Add(std::move(pRequest), std::string(url, urlLength),
                                                      std::string(post, postLength));
    pState->ReturnBoolean(bQueued);
    return true;
}

// KESTRO_TEST_HTTP_TIMEOUT_MS shortens both time-outs so tests need not wait a minute.
void ApplyHTTPTestKnob(CHTTPMgr& manager) {
    const char* pValue = getenv("KESTRO_TEST_HTTP_TIMEOUT_MS");
    if (!pValue)
        return;
    char* pEnd = nullptr;
    long milliseconds = strtol(pValue, &pEnd, 10);
    // Only a whole decimal number from 1 to HTTP_TOTAL_TIMEOUT_MS is used. The *pValue test
    // rejects an empty value, and *pEnd rejects trailing text, so "250ms" stops at 'm' and is
    // ignored.
    if (*pValue && *pEnd == '\0' && milliseconds > 0 && milliseconds <= HTTP_TOTAL_TIMEOUT_MS) {
        manager.SetTimeouts(milliseconds, milliseconds);
        LogWarn("Test knob: HTTP request time-out %ld ms", milliseconds);
    } else {
        LogWarn("Test knob KESTRO_TEST_HTTP_TIMEOUT_MS ignored: not 1 to %ld", HTTP_TOTAL_TIMEOUT_MS);
    }
}

}  // namespace

// The knob is applied before httpGet exists, so no script transfer can start with the longer
// time-outs.
void RegisterHTTPFunctions(CBaseServer& server, ReflectedNamespace* pGlobal) {
    ApplyHTTPTestKnob(server.GetHTTPMgr());
    pGlobal->RegisterFunction("httpGet", "sscc", HttpGet, &server.GetHTTPMgr());
}

void CBaseServer::ProcessHTTPRequests() { m_pHTTPMgr->Process(); }
