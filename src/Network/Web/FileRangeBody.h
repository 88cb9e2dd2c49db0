// A response body that streams a byte window of an open file, one chunk per write.
#pragma once
#include <fcntl.h>
#include <unistd.h>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <utility>
#include <vector>
#include "Engine/Limits.h"

// Owns one file descriptor.
class CFileDescriptor {
public:
    // Streams a window of an already open file as an HTTP response body. CFileDescriptor owns the
    // descriptor and closes it exactly once, and value_type pairs it with an offset and a length.
    // The writer reads that window chunk by chunk with pread. The reported size is the window
    // length, so Content-Length matches the bytes the writer will produce.
    CFileDescriptor() = default;
    explicit CFileDescriptor(int fd) : m_Fd(fd) {}
    // Moving leaves the source at -1, so only the new owner closes the descriptor.
    CFileDescriptor(CFileDescriptor&& other) noexcept : m_Fd(std::exchange(other.m_Fd, -1)) {}
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept {
        // Self-move is skipped, because otherwise Reset would close the descriptor that is meant
        // to be kept.
        if (this != &other) {
            Reset();
            m_Fd = std::exchange(other.m_Fd, -1);
        }
        return *this;
    }
    ~CFileDescriptor() { Reset(); }
    void Reset() {
        if (m_Fd >= 0)
            close(m_Fd);
        m_Fd = -1;
    }
    int Get() const { return m_Fd; }

private:
    int m_Fd = -1;
};

struct FileRangeBody {
    struct value_type {
        CFileDescriptor m_File;
        uint64_t m_Offset = 0;
        uint64_t m_Length = 0;
    };

    static uint64_t size(const value_type& body) { return body.m_Length; }

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(boost::beast::http::header<isRequest, Fields>&, value_type& body) : m_Body(body) {}

        void init(boost::beast::error_code& ec) { ec = {}; }

        // A file that shrank after Content-Length was sent fails the write: the connection closes
        // rather than sending fewer bytes than promised.
        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            uint64_t left = m_Body.m_Length - m_Sent;
            if (left == 0) {
                ec = {};
                return boost::none;
            }
            // The chunk buffer is reused across calls, so each returned buffer stays valid only
            // until the next get overwrites it.
            m_Chunk.resize(Ferrox3D::HTTP_FILE_CHUNK);
            size_t want = left < m_Chunk.size() ? static_cast<size_t>(left) : m_Chunk.size();
            // Reads from m_Offset + m_Sent and leaves the descriptor's file position alone. With
            // offset 100, length 300 and 256 bytes already sent, it asks for at most 44 bytes at
            // position 356.
            ssize_t got = pread(m_Body.m_File.Get(), m_Chunk.data(), want, static_cast<off_t>(m_Body.m_Offset + m_Sent));
            // Zero means the file ended before the window was filled. Both that and a read error
            // end the write with io_error.
            if (got <= 0) {
                ec = boost::system::errc::make_error_code(boost::system::errc::io_error);
                return boost::none;
            }
            m_Sent += static_cast<uint64_t>(got);
            ec = {};
            // The flag stays true while bytes of the window remain, so the serializer calls get
            // again.
            return {{boost::asio::const_buffer(m_Chunk.data(), static_cast<size_t>(got)), m_Sent < m_Body.m_Length}};
        }

    private:
        value_type& m_Body;
        uint64_t m_Sent = 0;
        std::vector<char> m_Chunk;
    };
};
