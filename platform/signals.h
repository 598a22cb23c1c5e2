// The signals that ask a batch program to stop (Ctrl-C, SIGTERM, a closed terminal) turned into
// one flag, and a reader that went away (SIGPIPE) turned into a failed write. Nothing of what
// stopping means.
#pragma once

namespace fv::platform {

// From here on SIGINT, SIGTERM and SIGHUP set the stop flag instead of ending the process.
// Interrupted system calls are restarted: a signal never turns a page read or a file write into
// a failure; whoever polls the flag ends the work cleanly instead.
void watchStopSignals();

// One of those signals came.
bool stopSignalled();

// Writing to a pipe whose reader went away fails with an error instead of ending the process.
void ignoreBrokenPipe();

}  // namespace fv::platform
