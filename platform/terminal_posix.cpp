// The standard streams on POSIX: isatty, the TIOCGWINSZ request, write(2), poll(2) and read(2).
// See terminal.h.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal.h"

namespace fv::platform {
namespace {

int descriptorOf(StdStream stream) {
    return stream == StdStream::Output  ? STDOUT_FILENO
           : stream == StdStream::Error ? STDERR_FILENO
                                        : STDIN_FILENO;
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

std::optional<std::string> readInputLine(const std::function<bool()>& stop) {
    // Long enough to notice a stop soon, short enough not to spin.
    constexpr int kPollMs = 200;
    // An answer longer than this is kept only in part: nobody types more.
    constexpr std::size_t kMaxLine = 4096;
    std::string line;
    for (;;) {
        if (stop()) return std::nullopt;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, kPollMs);
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        if (line.size() < kMaxLine) line += c;
    }
}

}  // namespace fv::platform
