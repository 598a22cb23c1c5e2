// The one failure type of the program: a reason a test can assert and a message for the user
// (or, from a codec, a short English reason for the command line). Catching is left to the
// places that report failures: the join run, the window's error display, the command line.
#pragma once

#include <exception>
#include <iosfwd>
#include <string>

namespace fv {

enum class Reason {
    NotAnInteger,      // Message::NotAnInteger
    PathSystemError,   // full-path expansion failed; message is the system's text
    PathTooLong,       // Message::PathTooLong
    PathInvalidChars,  // Message::PathInvalidChars
    PathNotFound,      // Message::PathNotFound
    OutOfRange,        // a value beyond what it may be (Message::OutOfRange for a control)
    FileOpen,          // a file could not be opened or created
    FileRead,          // reading a file failed
    FileWrite,         // writing a file failed, or its target is read-only
    BadSignature,      // the bytes are not of the expected format
    Truncated,         // the file ends before the image does
    Corrupt,           // a checksum, length or structure is wrong
    Unsupported,       // a valid file of a kind the reader does not take
    TooLarge,          // a size beyond the named limits or beyond size_t
    OutOfMemory,       // an allocation failed
    Interrupted,       // the work was given up halfway, as its run stops
    Internal,          // an error of the program itself, not of its input or the system
    PrintSystem,       // the print system refused or could not be reached; message in its words
    SeveralImages,     // a page file holds more than one image, where a page file holds one page
};

// The enumerator's own name ("TooLarge"), for lists and test messages.
const char* reasonName(Reason reason) noexcept;
std::ostream& operator<<(std::ostream& out, Reason reason);

class Failure : public std::exception {
  public:
    Failure(Reason reason, std::string message) : reason_(reason), message_(std::move(message)) {}
    Reason reason() const noexcept { return reason_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    Reason reason_;
    std::string message_;
};

}  // namespace fv
