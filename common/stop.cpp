// The stop question of long work: see stop.h.
#include "common/stop.h"

#include <string>

#include "common/failure.h"

namespace fv {

bool shouldStop(const StopQuery& stop) noexcept {
    if (!stop) return false;
    try {
        return stop();
    } catch (...) {
        return true;
    }
}

void throwIfStopped(const StopQuery& stop, const char* what) {
    if (shouldStop(stop)) throw Failure(Reason::Interrupted, std::string(what) + ": stopped");
}

}  // namespace fv
