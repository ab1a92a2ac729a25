#pragma once
// TakenUdpPort: a UDP port of every interface held, for its lifetime, the way another program
// holds it: bound without sharing, so that a bind with address reuse fails on it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::test {

struct TakenUdpPort {
    int fd = -1;
    int port = 0;  // 0 when no port could be taken
    TakenUdpPort() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t len = sizeof a;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~TakenUdpPort() {
        if (fd >= 0) close(fd);
    }
    TakenUdpPort(const TakenUdpPort&) = delete;
    TakenUdpPort& operator=(const TakenUdpPort&) = delete;
};

}  // namespace vantrel::test
