// Names of the failure reasons: see failure.h.
#include "common/failure.h"

#include <ostream>

namespace fv {

// Maps each Reason to its enumerator's name as a string literal, so the pointer stays valid and
// nothing is allocated. The stream operator prints through the same switch, which keeps both
// spellings alike.
const char* reasonName(Reason reason) noexcept {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a Reason is added.
    switch (reason) {
        case Reason::NotAnInteger:
            return "NotAnInteger";
        case Reason::PathSystemError:
            return "PathSystemError";
        case Reason::PathTooLong:
            return "PathTooLong";
        case Reason::PathInvalidChars:
            return "PathInvalidChars";
        case Reason::PathNotFound:
            return "PathNotFound";
        case Reason::OutOfRange:
            return "OutOfRange";
        case Reason::FileOpen:
            return "FileOpen";
        case Reason::FileRead:
            return "FileRead";
        case Reason::FileWrite:
            return "FileWrite";
        case Reason::BadSignature:
            return "BadSignature";
        case Reason::Truncated:
            return "Truncated";
        case Reason::Corrupt:
            return "Corrupt";
        case Reason::Unsupported:
            return "Unsupported";
        case Reason::TooLarge:
            return "TooLarge";
        case Reason::OutOfMemory:
            return "OutOfMemory";
        case Reason::Interrupted:
            return "Interrupted";
        case Reason::Internal:
            return "Internal";
        case Reason::PrintSystem:
            return "PrintSystem";
        case Reason::SeveralImages:
            return "SeveralImages";
    }
    // Reached only by a value that is no enumerator, such as a cast integer; callers still get a
    // printable, non-null text.
    return "?";
}

std::ostream& operator<<(std::ostream& out, Reason reason) {
    return out << reasonName(reason);
}

}  // namespace fv
