// What a program makes sure of about its own process before it opens anything: the standard
// descriptors. One POSIX implementation (process_posix.cpp).
#pragma once

namespace fv::platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later takes one of them and receives what is meant for standard output or error. Call
// it first thing in main(). False when a closed one could not be opened: the program must then
// open nothing and end.
bool ensureStandardDescriptors() noexcept;

}  // namespace fv::platform
