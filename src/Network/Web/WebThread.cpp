// The web thread: runs the io_context until stopped; a handler's exception never ends it.
#include "Network/Web/WebThread.h"
#include <pthread.h>
#include <exception>
#include <system_error>
#include "Engine/Log.h"

bool CWebThread::Start() {
    // A thread that is already running counts as started.
    if (m_Thread.joinable())
        return true;
    // restart is needed after an earlier Stop left the context stopped, or run would return at
    // once.
    m_Context.restart();
    // The work guard keeps run from returning while no handlers are queued.
    m_Work.emplace(m_Context.get_executor());
    try {
        m_Thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_Work.reset();
        return false;
    }
    return true;
}

void CWebThread::Stop() {
    if (!m_Thread.joinable())
        return;
    m_Work.reset();
    // stop makes run return even with handlers pending, and the loop in Run then ends.
    m_Context.stop();
    m_Thread.join();
}

void CWebThread::Run() {
    // Linux thread names hold at most 15 characters, and a longer name makes the call fail.
    pthread_setname_np(pthread_self(), m_Name.substr(0, 15).c_str());
    while (!m_Context.stopped()) {
        try {
            // After an exception run is simply called again; only a stopped context ends the loop.
            m_Context.run();
        } catch (const std::exception& exception) {
            Ferrox3D::LogError("%s: %s", m_Name.c_str(), exception.what());
        }
    }
}
