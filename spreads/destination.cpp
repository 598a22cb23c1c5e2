// The destination folder's checks and hold: see destination.h.
#include "spreads/destination.h"

#include <utility>

#include "common/failure.h"
#include "pages/page_list.h"
#include "platform/paths.h"

namespace fv {

std::optional<JoinRefusal> destinationRefusal(const JoinRequest& request) {
    try {
        checkFolderText(request.destFolder);
    } catch (const Failure& f) {
        if (f.reason() != Reason::PathInvalidChars) throw;
        return JoinRefusal{Refusal::DestInvalid, {}};
    }
    // The folder the files go into: the text with the separator they get.
    const std::string folder = request.destFolder + platform::kSeparator;
    switch (platform::pathKind(folder)) {
        case platform::PathKind::TooLong:
            return JoinRefusal{Refusal::DestTooLong, {}};
        case platform::PathKind::Missing:
            // A file of that name (or on its path) ends in "not a folder" on the way.
            return JoinRefusal{
                platform::pathKind(request.destFolder) == platform::PathKind::NotFolder
                    ? Refusal::DestNotFolder
                    : Refusal::DestMissing,
                {}};
        case platform::PathKind::NotFolder:
            return JoinRefusal{Refusal::DestNotFolder, {}};
        default:
            break;
    }
    if (platform::sameFolder(folder, platform::expandFullPath(request.sourceFolder)))
        return JoinRefusal{Refusal::DestIsSource, {}};
    if (std::string why = platform::whyNotWritable(folder); !why.empty())
        return JoinRefusal{Refusal::DestNotWritable, std::move(why)};
    return std::nullopt;
}

std::optional<DestinationHold> holdDestination(const std::string& folder) {
    const std::string path = folder + platform::kSeparator;
    DestinationHold hold;
    try {
        hold.lock = platform::FolderLock::tryTake(path);
    } catch (const Failure&) {
        return hold;
    }
    if (!hold.lock) return std::nullopt;
    hold.keptLeftovers = platform::removeLeftovers(path).kept;
    return hold;
}

}  // namespace fv
