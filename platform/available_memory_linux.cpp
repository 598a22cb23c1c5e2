// Linux side of availableMemory() (memory.h): MemAvailable of /proc/meminfo, lowered to what the
// process's memory control group (version 1 or 2) and each group above it still allow.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/memory.h"

namespace fv::platform {
namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// The first number of a file ("max" and anything unreadable give kNone).
std::uint64_t numberIn(const std::string& path) {
    std::ifstream in(path);
    std::uint64_t value = 0;
    return in >> value ? value : kNone;
}

std::uint64_t systemAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kib * 1024;
    }
    return kNone;
}

// What the groups from the process's own up to the root still allow: limit less usage.
std::uint64_t groupAvailable(const std::string& root, std::string group, const char* limitFile,
                             const char* usageFile) {
    std::uint64_t least = kNone;
    for (;;) {
        const std::string folder = root + group;
        const std::uint64_t limit = numberIn(folder + "/" + limitFile);
        const std::uint64_t usage = numberIn(folder + "/" + usageFile);
        if (limit != kNone && usage != kNone)
            least = std::min(least, limit > usage ? limit - usage : 0);
        if (group.empty() || group == "/") return least;
        group.erase(group.rfind('/'));
    }
}

}  // namespace

std::uint64_t availableMemory() {
    std::uint64_t available = systemAvailable();
    // Lines "ID:CONTROLLERS:PATH": "0::PATH" for version 2, "N:...memory...:PATH" for version 1.
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::uint64_t allowed = kNone;
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            allowed = groupAvailable("/sys/fs/cgroup", path, "memory.max", "memory.current");
        } else {
            std::stringstream list(controllers);
            for (std::string c; std::getline(list, c, ',');)
                if (c == "memory")
                    allowed = groupAvailable("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                                             "memory.usage_in_bytes");
        }
        available = std::min(available, allowed);
    }
    return available == kNone ? 0 : available;
}

}  // namespace fv::platform
