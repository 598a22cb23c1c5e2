// The destination folder of a run: the checks that refuse an unfit folder before any page is
// read, and the hold that keeps every other run out of it while this one writes there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "spreads/join_request.h"
#include "spreads/join_result.h"

namespace fv {

// Why the request's destination folder cannot take the run's files: an empty text or one with
// a control character, a path too long for the system, missing, a file, the source folder
// itself, or not writable (with the system's reason). Nothing when it can. For a front end that
// refuses such a folder before the run; the window lets the first spread fail instead (the run
// itself refuses only the text, see runJoin).
std::optional<JoinRefusal> destinationRefusal(const JoinRequest& request);

// Takes `folder` for this run until the lock is dropped, so that two runs never write into one
// folder at once, then removes what runs that died there left behind. Nothing when another run
// holds it. A folder that cannot be opened is not held, and gets an empty lock: writing into it
// fails at the first spread, as it always has.
struct DestinationHold {
    std::optional<platform::FolderLock> lock;
    std::vector<std::string> keptLeftovers;  // look-alikes no run of ours left: see Leftovers
};
std::optional<DestinationHold> holdDestination(const std::string& folder);

}  // namespace fv
