// Per-window event budgets.
#include "Engine/RateLimit.h"

namespace Ferrox3D {

// The window restarts on the first call, or once it has been open for m_Window or longer. With
// m_PerWindow 2, calls 1 and 2 return RATE_ALLOW, call 3 returns RATE_SUPPRESS_FIRST and call 4
// returns RATE_SUPPRESS. The first allowed call after that reports heldBack 2 and resets the
// count.
CRateLimit::eVerdict CRateLimit::Take(uint32_t& heldBack, Clock::time_point now) {
    heldBack = 0;
    if (!m_bStarted || now - m_WindowStart >= m_Window) {
        m_bStarted = true;
        m_WindowStart = now;
        m_Used = 0;
        m_bSaidSo = false;
    }
    if (m_Used < m_PerWindow) {
        ++m_Used;
        heldBack = m_HeldBack;
        m_HeldBack = 0;
        return RATE_ALLOW;
    }
    ++m_HeldBack;
    if (m_bSaidSo)
        return RATE_SUPPRESS;
    m_bSaidSo = true;
    return RATE_SUPPRESS_FIRST;
}

}  // namespace Ferrox3D
