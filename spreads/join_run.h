// The join run: the page list and the output name list become spread files in imposition
// order. It knows nothing of Qt or terminals: it reports through JoinUi, which the window and
// the command line each fill in, and it follows the window's steps in their order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/failure.h"

namespace fv {

// The control values the run reads.
struct JoinInput {
    std::vector<std::string> pages;  // List_B
    std::vector<std::string> names;  // List_A
    std::string sourceFolder;        // Edit_Moto
    std::string destFolder;          // Edit_Saki
    bool gutterEnabled = false;      // Box_Nodo
    std::string gutterText = "0";    // Edit_Nodo
    int bindingIndex = 0;            // Cmb_Toji: 0 = "右綴じ", other = "左綴じ"
    std::string format = "PNG";      // Cmb_Opt text
    int jobs = 1;                    // spreads compressed and written at once (1 = one at a time)
};

// Why a spread failed, for front ends that can show more than the fixed message.
struct SpreadFailure {
    std::string name;        // tmpFileName
    std::string cause;       // which page could not be read, or the write and the system's reason
};

// What a front end fills in. Every member may be left empty, except where noted.
struct JoinUi {
    std::function<void(const std::string&)> showMessage;   // modal message
    std::function<void(bool busy)> setBusyCursor;
    std::function<void(int panel, const std::string&)> setStatus;  // also repaints at once
    // Progress bar. setProgressMax throws progressRangeFailure() for a value below 0.
    std::function<void(std::int32_t)> setProgressMax;
    std::function<void(std::int32_t)> setProgressPosition;
    std::function<void()> stepProgress;
    std::function<void(bool)> setProgressVisible;
    std::function<void(const SpreadFailure&)> spreadFailed;  // before "ファイル出力に失敗しました。"
    std::function<bool()> stopRequested;                     // polled between spreads
};

enum class JoinOutcome {
    Refused,      // empty page list or a count that is not a multiple of four: nothing done
    Completed,    // every spread written
    Failed,       // a spread failed; the ones before it stay
    Interrupted,  // stopRequested said so; the finished spreads stay
};

// The run's closing messages, which a front end may want to recognise.
inline constexpr char kSpreadFailedMessage[] = "ファイル出力に失敗しました。";
inline constexpr char kDoneMessage[] = "完了しました";

// The checks the run makes before it reads any image, in its order. First the page list: the
// message that refuses it (no pages, or a count that is not a multiple of four), empty when it
// is accepted. Then the gutter in pixels, 0 when it is off; a gutter text that is not an
// integer throws as StrToInt does.
std::string pageListRefusal(const std::vector<std::string>& pages);
std::int32_t gutterOf(const JoinInput& input);

// "プロパティ TProgressBar が範囲外です", as the progress bar refuses a maximum below 0.
Failure progressRangeFailure();

// Button3Click without the window. Throws (uncaught by the run, as the window's error display
// expects) when the gutter text is not an integer, and when setProgressMax refuses.
JoinOutcome runJoin(const JoinInput& input, const JoinUi& ui);

}  // namespace fv
