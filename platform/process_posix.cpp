// POSIX side of process.h: fcntl() to see whether a descriptor is open, /dev/null to fill it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

namespace fv::platform {

bool ensureStandardDescriptors() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() gives the lowest free number, which is `fd` itself as the ones below it are
        // open by now; anything else is moved there.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0) return false;
        if (opened != fd) {
            const bool moved = ::dup2(opened, fd) == fd;
            ::close(opened);
            if (!moved) return false;
        }
    }
    return true;
}

}  // namespace fv::platform
