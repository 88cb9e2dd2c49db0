// The remote console's password check thread.
#include "Server/RCon/PasswordCheckWorker.h"
#include <openssl/crypto.h>
#include <boost/asio/post.hpp>
#include <memory>
#include "Engine/Password.h"

void CPasswordCheckWorker::Check(uint32_t connection, uint32_t address, std::string clearText) {
    // The text is moved into a shared string that the queued task holds. That single buffer is
    // what gets wiped in place after the check.
    auto pText = std::make_shared<std::string>(std::move(clearText));
    boost::asio::post(m_Thread.GetContext(), [this, connection, address, pText] {
        bool bAccepted = Ferrox3D::VerifyPassword(pText->c_str(), m_Record.c_str());
        // The clear text is wiped before the lock is taken, so it does not wait on the main
        // thread.
        OPENSSL_cleanse(pText->data(), pText->size());
        std::lock_guard<std::mutex> lock(m_Lock);
        // Results are appended in the order the worker finishes them.
        m_Results.push_back({connection, address, bAccepted});
    });
}

std::vector<tPasswordCheck> CPasswordCheckWorker::TakeResults() {
    std::lock_guard<std::mutex> lock(m_Lock);
    // Hands over every pending result and leaves an empty vector behind.
    return std::exchange(m_Results, {});
}
