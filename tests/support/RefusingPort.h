#pragma once

// A port bound on 127.0.0.1 that does not listen: connecting to it is refused, and no other
// process can take the port while the object holds it.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace TestSupport {

class RefusingPort {
public:
    RefusingPort() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    ~RefusingPort() {
        if (fd >= 0)
            ::close(fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // 0 when the socket could not be set up.
    int Port() const { return port; }
    std::string Url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port) + std::string(path); }

private:
    int fd = -1;
    int port = 0;
};

} // namespace TestSupport
