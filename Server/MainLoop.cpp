// CBaseServer::MainLoop: one pass of timers, network, rounds and console input, then a sleep.
#include <algorithm>
#include "Engine/Clock.h"
#include "Server/BaseServer.h"

using namespace Ferrox3D;

// Runs one pass after another until RunPass returns false. Between passes it calls Sleep(5) while
// any player is connected and Sleep(50) on an empty server.
void CBaseServer::MainLoop() {
    while (RunPass())
        Sleep(GetPlayerCount() > 0 ? 5 : 50);
}

bool CBaseServer::RunPass() {
    {
        // Everything up to ProcessConsoleInput runs under the server lock. Console input is
        // handled only after the lock is released.
        std::lock_guard<CLockable> lock(m_ServerLock);
        uint64_t ticks = GetClockTicks();
        struct tPassTimer {
            CBaseServer& m_Server;
            uint64_t m_Start;
            // passTimer is declared after the lock guard, so its destructor, and with it NotePass,
            // runs while the lock is still held. This holds on the shutdown return as well as at
            // the normal end of the block.
            ~tPassTimer() { m_Server.NotePass(m_Start); }
        } passTimer{*this, ticks};
        // Seconds since the previous pass. For example, a tick difference of 3,000,000 at a
        // frequency of 1,000,000 gives 3.0.
        double elapsed = static_cast<double>(ticks - m_PreviousTicks) / static_cast<double>(GetClockFrequency());
        m_PreviousTicks = ticks;
        // The elapsed time is capped before scaling. With m_fLimit 0.25 and m_fTimeScale 1, that
        // 3.0 s stall becomes a delta of 0.25.
        m_FrameTime.m_fDeltaTime = m_FrameTime.m_fTimeScale * std::min(m_FrameTime.m_fLimit, elapsed);
        m_PassStartTime = Now();

        ProcessTimers(m_FrameTime.m_fDeltaTime);
        ProcessResourceRequests();
        ProcessHTTPRequests();
        if (m_bRCon)
            PollRemoteConsole();
        // Shutdown is checked after timers, resource and HTTP requests and the remote console have
        // run. A quit raised by any of them therefore ends the loop before the transport update.
        if (m_bShutdown || m_QuitSignal.IsSignalled())
            return false;
        UpdateTransport();
        if (m_bServerBrowser)
            ProcessServerListing(m_FrameTime.m_fDeltaTime);
        if (GetPlayerCount() > 0) {
            uint32_t now = Now();
            // The timers compare with a strict greater-than. The stream timer is re-armed before
            // its round runs; the sync timer is re-armed after its round.
            if (now > m_StreamTimer) {
                m_StreamTimer = now + m_usStreamInterval;
                StreamingRound();
            }
            if (m_SyncMethod == SYNC_METHOD_INTERVAL && now > m_SyncTimer) {
                SyncRound();
                m_SyncTimer = now + m_usSyncInterval;
            }
        }
        OnProcess(m_FrameTime);
        // The snapshot is built after OnProcess, so queries see the state as this pass left it.
        RefreshQuerySnapshot();
    }
    ProcessConsoleInput();
    return true;
}
