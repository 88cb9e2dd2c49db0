// Files per second and bytes per second from the HTTP file server with 32 concurrent downloads,
// against Python's http.server on the same files in the same run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "Server/Web/HttpServer.h"

namespace {

// Each of the 32 worker threads keeps drawing the next download index from a shared counter until
// the iteration's downloads run out.
constexpr int CONCURRENT = 32;
constexpr int FILE_COUNT = 64;
// With 64 files of 256 KiB, the served tree holds 16 MiB. Each iteration's 256 downloads take `i %
// FILE_COUNT` as the file, so every file is fetched 4 times per iteration.
constexpr size_t FILE_BYTES = 256 * 1024;
constexpr int DOWNLOADS_PER_ITERATION = 256;

// Builds the served root: a temporary directory with a `files` subdirectory, so requests ask for
// `/files/f0` … `/files/f63`.
struct tFolder {
    tFolder() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/kestro-httpbench-XXXXXX";
        m_Path = mkdtemp(pattern);
        std::string data(FILE_BYTES, '\0');
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 131 + i / 7);
        mkdir((m_Path + "/files").c_str(), 0755);
        for (int i = 0; i < FILE_COUNT; ++i)
            std::ofstream(m_Path + "/files/f" + std::to_string(i), std::ios::binary) << data;
    }
    // The error_code overload of remove_all reports failure through `ignored` instead of throwing
    // while statics are destroyed at exit.
    ~tFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::string m_Path;
};

const tFolder& Files() {
    // A function-local static is built on first use and then shared by both benchmarks, so both
    // servers serve identical files. The folder is removed at program exit.
    static tFolder folder;
    return folder;
}

int Connect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Returns -1 when nothing accepts on the port. The startup poll for the Python server relies
    // on that.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One HTTP/1.0 download (a connection each, which both servers support); the bytes received.
size_t Download(uint16_t port, const std::string& path) {
    int fd = Connect(port);
    // An unreachable server yields 0 bytes, which the caller then counts as a short download.
    if (fd < 0)
        return 0;
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE,
    // which would end the process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[64 * 1024];
    size_t total = 0;
    // Reads until the server closes the connection (recv returns 0) or fails. The total includes
    // the status line and headers.
    while (true) {
        ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    return total;
}

void RunDownloads(benchmark::State& state, uint16_t port) {
    size_t bytes = 0;
    int64_t files = 0;
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<size_t> received{0};
        std::atomic<int> complete{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < CONCURRENT; ++t)
            workers.emplace_back([&] {
                // The atomic post-increment hands out each index from 0 to 255 exactly once across
                // all threads. A thread stops as soon as it draws 256 or more.
                for (int i; (i = next++) < DOWNLOADS_PER_ITERATION;) {
                    size_t got = Download(port, "/files/f" + std::to_string(i % FILE_COUNT));
                    received += got;
                    // Because headers are counted, a full download always exceeds FILE_BYTES. For
                    // example, 262,144 body bytes plus headers is more than 262,144, while a
                    // connection failure (0 bytes) does not count.
                    complete += got > FILE_BYTES;
                }
            });
        for (std::thread& worker : workers)
            worker.join();
        if (complete != DOWNLOADS_PER_ITERATION)
            state.SkipWithError("a download came up short");
        bytes += received;
        files += complete;
    }
    // kIsRate divides the totals over all iterations by elapsed time. MB/s uses decimal megabytes
    // (1e6).
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}

uint16_t FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back. The
    // socket is closed so the child can bind that port.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

void BM_KestroHttpServer(benchmark::State& state) {
    CHttpServer server;
    std::string error;
    if (!server.StartServer(htonl(INADDR_LOOPBACK), 0, Files().m_Path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The downloads go to whatever port GetPort reports after the start.
    RunDownloads(state, server.GetPort());
}

void BM_PythonHttpServer(benchmark::State& state) {
    uint16_t port = FreePort();
    pid_t child = fork();
    if (child == 0) {
        // Sends the child's stdout and stderr to /dev/null, so its request log does not mix with
        // the benchmark report.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("python3", "python3", "-m", "http.server", std::to_string(port).c_str(), "--bind", "127.0.0.1",
               "--directory", Files().m_Path.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips static destructors, so the child cannot remove
        // the shared folder that the parent still serves.
        _exit(127);
    }
    bool up = false;
    // Polls up to 200 times, 25 ms apart, so the child gets about 5 seconds to start listening.
    for (int i = 0; i < 200 && !up; ++i) {
        int fd = Connect(port);
        up = fd >= 0;
        if (up)
            close(fd);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (up)
        RunDownloads(state, port);
    else
        state.SkipWithError("python3 -m http.server did not start");
    // The child is signalled and reaped on every path. If exec failed, it has already exited with
    // 127 and waitpid only collects it.
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

}  // namespace

// Real time is measured because the work runs in worker threads and another process, which the
// main thread's CPU time would miss.
BENCHMARK(BM_KestroHttpServer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PythonHttpServer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
