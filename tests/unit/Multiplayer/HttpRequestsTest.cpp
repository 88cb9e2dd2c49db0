// The HTTP request manager against the fixture web server: requests added and owners cancelled from
// inside callbacks, and requests still in flight when the manager goes.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include "Multiplayer/HttpRequests.h"
#include "Support/HttpFixture.h"

using KestroTest::CHttpFixture;

namespace {

// The test owns each outcome and lends it by reference to its request; every outcome outlives the
// manager, which is reset before the test ends.
struct tOutcome {
    std::string m_Body;
    int m_Completions = 0;
    CURLcode m_Code = CURLE_OK;
    long m_Status = 0;
};

// A request records everything into its outcome. onWrite fires at most once, and onDone fires on
// each completion.
class CTestRequest : public CHTTPRequest {
public:
    using WriteHook = std::function<void()>;
    CTestRequest(const void* pOwner, tOutcome& outcome, WriteHook onWrite = {}, WriteHook onDone = {})
        : CHTTPRequest(pOwner), m_Outcome(outcome), m_OnWrite(std::move(onWrite)), m_OnDone(std::move(onDone)) {}
    size_t Write(const void* pData, size_t length) override {
        m_Outcome.m_Body.append(static_cast<const char*>(pData), length);
        // std::exchange empties the hook before calling it, so the hook runs only on the first
        // data block.
        if (m_OnWrite)
            std::exchange(m_OnWrite, {})();
        // Returning the full length tells curl that all the data was taken.
        return length;
    }
    // This is called only for requests that finish; cancelled requests and those still running
    // when the manager is destroyed must never reach it.
    void OnCompleted(CURLcode code, long status) override {
        ++m_Outcome.m_Completions;
        m_Outcome.m_Code = code;
        m_Outcome.m_Status = status;
        if (m_OnDone)
            m_OnDone();
    }

private:
    tOutcome& m_Outcome;
    WriteHook m_OnWrite;
    WriteHook m_OnDone;
};

// Calls Process every 2 ms until done() holds, and returns false if 20 seconds pass first.
bool Pump(CHTTPMgr& manager, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        manager.Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The fixture server echoes the method, the path and query, and the body, as the expected strings
// show.
TEST(HttpMgr, CallbacksMayAddRequestsAndCancelTheirOwnerMidPass) {
    CHttpFixture web;
    ASSERT_TRUE(web.WaitUntilReady());
    const std::string base = web.Base();
    auto pManager = std::make_unique<CHTTPMgr>();
    CHTTPMgr& manager = *pManager;
    int stopping = 0, staying = 0;
    tOutcome cancelled, bystander, outer, fromDone, streaming, fromWrite, leftOver;

    // A stopping owner whose first data block cancels it: nothing more is heard of it.
    ASSERT_TRUE(manager.Add(std::make_unique<CTestRequest>(&stopping, cancelled, [&] { manager.Cancel(&stopping); }),
                            base + "/large?3000000", ""));
    // The bystander has a different owner, so it must complete although another owner is cancelled
    // during the same pass.
    ASSERT_TRUE(manager.Add(std::make_unique<CTestRequest>(&staying, bystander), base + "/echo?bystander", ""));
    // A completion that starts the next request, and a data block that does.
    ASSERT_TRUE(manager.Add(std::make_unique<CTestRequest>(&staying, outer, CTestRequest::WriteHook{}, [&] {
        EXPECT_TRUE(manager.Add(std::make_unique<CTestRequest>(&staying, fromDone), base + "/echo?from-done", ""));
    }), base + "/echo?outer", ""));
    // streaming's first data block adds a POST while its own transfer is still running.
    ASSERT_TRUE(manager.Add(std::make_unique<CTestRequest>(&staying, streaming, [&] {
        EXPECT_TRUE(manager.Add(std::make_unique<CTestRequest>(&staying, fromWrite), base + "/echo", "from-write"));
    }), base + "/large?100000", ""));

    // fromDone can only complete after outer has, so outer needs no separate check.
    ASSERT_TRUE(Pump(manager, [&] {
        return bystander.m_Completions && fromDone.m_Completions && fromWrite.m_Completions && streaming.m_Completions;
    }));
    EXPECT_EQ(bystander.m_Body, "GET /echo?bystander");
    EXPECT_EQ(fromDone.m_Body, "GET /echo?from-done");
    EXPECT_EQ(fromWrite.m_Body, "POST /echo from-write");
    EXPECT_EQ(streaming.m_Body.size(), 100000u);
    // The cancelled request is never completed, and it stops before receiving all 3000000 bytes.
    EXPECT_EQ(cancelled.m_Completions, 0);
    EXPECT_LT(cancelled.m_Body.size(), 3000000u);
    // Requests added from callbacks and cancelled ones must all have given their slots back.
    EXPECT_EQ(manager.GetUsedCount(), 0u) << "every slot is free again";
    // One more pass lets the idle manager drop its curl multi handle.
    manager.Process();
    EXPECT_FALSE(manager.HasMultiHandle()) << "an idle manager keeps no multi handle";

    // Still in flight when the manager goes: destroyed without a callback.
    ASSERT_TRUE(manager.Add(std::make_unique<CTestRequest>(&staying, leftOver), base + "/hold?5", ""));
    // Ten passes start the request without waiting for it to finish.
    for (int i = 0; i < 10; ++i)
        manager.Process();
    // Destroying the manager while the request is in flight must destroy the request without
    // calling OnCompleted.
    pManager.reset();
    EXPECT_EQ(leftOver.m_Completions, 0);
}

}  // namespace
