#pragma once
// A loopback TCP server in its own thread that floods its first client with one line repeated (or
// with blocks of lines a function makes), as fast as the link takes it, up to a number of bytes, then reads what the client sent (a socket
// closed over unread bytes resets the link and loses what is still under way) and closes. Header
// only, so that the benchmarks use it too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace vantrel::test {

struct FloodServer {
    int listener = -1;
    uint16_t port = 0;  // 0 when no listener could be made
    std::atomic<bool> done{false};
    std::atomic<int64_t> sent{0};
    std::thread thread;

    FloodServer(const std::string& line, int64_t total)
        : FloodServer(
              [line](int64_t) {
                  std::string block;
                  while (block.size() < 256 * 1024) block += line;
                  return block;
              },
              total, true) {}

    // The same with the blocks made by makeBlock(0), makeBlock(1), ... (a feed of lines that
    // differ), sent until total bytes went out; repeat sends the first block again and again.
    FloodServer(std::function<std::string(int64_t)> makeBlock, int64_t total, bool repeat = false) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        thread = std::thread([this, makeBlock, total, repeat] {
            const int peer = accept(listener, nullptr, nullptr);
            if (peer >= 0) {
                std::string block = makeBlock(0);
                int64_t made = 1;
                size_t at = 0;
                while (sent < total && !block.empty()) {
                    const ssize_t n = send(peer, block.data() + at, block.size() - at, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += n;
                    at += static_cast<size_t>(n);
                    if (at == block.size()) {
                        at = 0;
                        if (!repeat) block = makeBlock(made++);
                    }
                }
                char sink[4096];
                while (recv(peer, sink, sizeof sink, MSG_DONTWAIT) > 0) {
                }
                shutdown(peer, SHUT_WR);
                close(peer);
            }
            done = true;
        });
    }
    ~FloodServer() {
        if (listener >= 0) shutdown(listener, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        if (listener >= 0) close(listener);
    }
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;
};

}  // namespace vantrel::test
