// A named thread that runs one Asio io_context for web endpoints; it only moves data.
#pragma once
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <optional>
#include <string>
#include <thread>

class CWebThread {
public:
    explicit CWebThread(std::string name) : m_Name(std::move(name)) {}
    ~CWebThread() { Stop(); }
    CWebThread(const CWebThread&) = delete;
    CWebThread& operator=(const CWebThread&) = delete;

    // False when the thread cannot be made.
    bool Start();
    // Ends every pending operation's wait and joins; endpoints made on the context must be
    // destroyed after this (their handlers no longer run).
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }
    boost::asio::io_context& GetContext() { return m_Context; }

private:
    void Run();

    std::string m_Name;
    boost::asio::io_context m_Context{1};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_Work;
    std::thread m_Thread;
};
