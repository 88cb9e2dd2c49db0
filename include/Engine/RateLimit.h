// A budget of events per time window (log lines an outsider can cause), counting what it holds back.
#pragma once
#include <chrono>
#include <cstdint>

namespace Ferrox3D {

class CRateLimit {
public:
    using Clock = std::chrono::steady_clock;

    CRateLimit(uint32_t perWindow, uint32_t windowMilliseconds)
        : m_PerWindow(perWindow), m_Window(windowMilliseconds) {}

    enum eVerdict {
        RATE_ALLOW,           // report it
        RATE_SUPPRESS_FIRST,  // hold it back; the first one held back in this window (say so once)
        RATE_SUPPRESS,        // hold it back quietly
    };
    // When it allows an event after some were held back, heldBack tells how many (then resets).
    eVerdict Take(uint32_t& heldBack, Clock::time_point now = Clock::now());

private:
    uint32_t m_PerWindow;
    std::chrono::milliseconds m_Window;
    Clock::time_point m_WindowStart{};
    uint32_t m_Used = 0;
    uint32_t m_HeldBack = 0;
    bool m_bStarted = false;
    bool m_bSaidSo = false;  // RATE_SUPPRESS_FIRST given in this window
};

}  // namespace Ferrox3D
