// Password checks (bcrypt, tens of milliseconds each) on their own thread, off the main loop.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include "Network/Web/WebThread.h"

struct tPasswordCheck {
    uint32_t m_Connection = 0;
    uint32_t m_Address = 0;
    bool m_bAccepted = false;
};

class CPasswordCheckWorker {
public:
    // record: the password record the texts are checked against ("b" + bcrypt string).
    explicit CPasswordCheckWorker(std::string record) : m_Record(std::move(record)) {}
    ~CPasswordCheckWorker() { m_Thread.Stop(); }
    CPasswordCheckWorker(const CPasswordCheckWorker&) = delete;
    CPasswordCheckWorker& operator=(const CPasswordCheckWorker&) = delete;

    bool Start() { return m_Thread.Start(); }
    // Main thread: queues one check; the clear text is wiped once checked.
    void Check(uint32_t connection, uint32_t address, std::string clearText);
    // Main thread: the checks finished since the last call, in order.
    std::vector<tPasswordCheck> TakeResults();

private:
    CWebThread m_Thread{"RConAuth"};
    const std::string m_Record;  // read by the worker only after construction
    std::mutex m_Lock;           // guards m_Results
    std::vector<tPasswordCheck> m_Results;
};
