/*
 * Takes a non-blocking exclusive flock on a file inside the directory and passes the descriptor to
 * a DirectoryLock, whose moves and destructor keep one owner for it.
 */
#include "engine/platform/DirectoryLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Engine {

DirectoryLock::Attempt DirectoryLock::Acquire(const std::string& directory) {
    Attempt attempt;
    const std::string path = directory + "/" + FileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        attempt.error = path + ": " + std::strerror(errno);
        return attempt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another holder has the lock; any other failure leaves inUse false,
        // with only the error text set.
        attempt.inUse = errno == EWOULDBLOCK;
        attempt.error = path + ": " + std::strerror(errno);
        ::close(fd);
        return attempt;
    }
    attempt.lock.emplace(DirectoryLock(fd));
    return attempt;
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = other.fd;
        // Without this the source's destructor would close the descriptor and drop the lock.
        other.fd = -1;
    }
    return *this;
}

DirectoryLock::~DirectoryLock() {
    if (fd >= 0)
        ::close(fd); // closing the last descriptor releases the flock
}

} // namespace Engine
