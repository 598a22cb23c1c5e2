// folivane-cli's exit statuses, the same for a run that makes spreads and for its printing.
#pragma once

namespace fv::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;         // the run or its printing failed
inline constexpr int kExitRefused = 2;        // refused before anything was written or sent
inline constexpr int kExitInterrupted = 130;  // the shell's status for a run ended by Ctrl-C

}  // namespace fv::cli
