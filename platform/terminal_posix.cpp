// The standard streams on POSIX: isatty, the TIOCGWINSZ request and write(2). See terminal.h.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal.h"

namespace fv::platform {
namespace {

int descriptorOf(StdStream stream) {
    return stream == StdStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool isTerminal(StdStream stream) {
    return ::isatty(descriptorOf(stream)) == 1;
}

int terminalColumns(StdStream stream) {
    winsize size{};
    if (::ioctl(descriptorOf(stream), TIOCGWINSZ, &size) == 0) return size.ws_col;
    return 0;
}

void writeAll(StdStream stream, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(descriptorOf(stream), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace fv::platform
