#pragma once

// A port bound on 127.0.0.1 and held for the object's life, so no other process can take it.
// Unlistened, connecting to it is refused; listened on, the kernel completes the handshake and
// nobody ever reads or answers, so no thread is needed.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace TestSupport {

class LoopbackPort {
public:
    enum class Mode { Refuse, AcceptAndStall };
    explicit LoopbackPort(Mode mode) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            (mode == Mode::AcceptAndStall && ::listen(fd, 64) != 0) ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port = ntohs(addr.sin_port);
    }
    ~LoopbackPort() {
        if (fd >= 0)
            ::close(fd);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    // 0 when the socket could not be set up.
    int Port() const { return port; }
    std::string Url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port) + std::string(path); }

private:
    int fd = -1;
    int port = 0;
};

} // namespace TestSupport
