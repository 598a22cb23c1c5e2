// The join run: the page list and the output name list become spread files in imposition
// order. It knows nothing of Qt or terminals: it reports through JoinUi, which the window and
// the command line each fill in, and it follows the window's steps in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/formats.h"
#include "pages/name_plan.h"
#include "spreads/imposition.h"

namespace fv {

// The values of the window's controls that the run reads, as the controls hold them; the
// command line's options fill the same fields.
struct JoinInput {
    std::vector<std::string> pages;  // List_B
    std::vector<std::string> names;  // List_A
    std::string sourceFolder;        // Edit_Moto
    std::string destFolder;          // Edit_Saki
    bool gutterEnabled = false;      // Box_Nodo
    std::string gutterText = "0";    // Edit_Nodo
    // Cmb_Toji: 0 "右綴じ", 2 "右綴じ（中綴じ）" (right binding, all sheets in one signature),
    // 3 "左綴じ（中綴じ）", any other index "左綴じ".
    int bindingIndex = 0;
    std::string format = "PNG";  // Cmb_Opt text
    NamingOptions naming;        // Box_Name, Edit_Name, Box_Zero, Edit_Keta
    int jobs = 0;                // spreads made at once; 0: as many as the machine has cores

    // Beyond the window's controls: the command line's own options, with defaults that give
    // what the window makes.
    Layout layout;                // the sheets of a signature; the binding index may override
    Padding pad = Padding::None;  // blank pages for a count that is not a multiple of four
    std::int32_t creep = 0;       // columns the innermost sheet's pages move toward the fold
    std::int32_t dpi = 0;         // the PDF's resolution; 0: the first page file's, else 300
};

// The run's settings: the control values converted once, before any image is read.
struct JoinSettings {
    Binding binding = Binding::Right;
    Layout layout;
    Padding pad = Padding::None;
    std::int32_t creep = 0;
    std::int32_t dpi = 0;
    const ImageFormat* format = nullptr;  // null: a format text of no format, which writes nothing
    std::int32_t Nodo = 0;                // the gutter in pixels
    std::string prefix;                   // the names' fixed prefix, empty when there is none
    std::size_t jobs = 1;                 // from 1 to kMaxJobs
    std::string sourceFolder;             // the expanded path that the pages were listed from
    std::string destFolder;               // as typed
};

// More writers than this gain nothing on any machine we build for, and every spread in flight
// holds its pixels until it is encoded.
inline constexpr std::size_t kMaxJobs = 64;

// The messages of the run, each with what it is about, so that front ends can tell them apart.
enum class RunMessage {
    NoPages,  // "変換元フォルダにPNGファイルが存在しません": the page list is empty
    NotFourfold,   // "画像ファイルの枚数は4の倍数にしてください"
    FolderInUse,   // another run is writing into the destination folder
    SpreadFailed,  // "ファイル出力に失敗しました。", after spreadFailed
    Done,          // "完了しました", the last step of every run that started
};
const char* messageText(RunMessage message);

// The checks the run makes before it reads any image, in its order. First the page list: the
// message that refuses it (no pages, or a count that is not a multiple of four), nothing when
// it is accepted. Then the settings, whose gutter text throws as StrToInt does when it is not
// an integer.
std::optional<RunMessage> pageListRefusal(const std::vector<std::string>& pages,
                                          Padding pad = Padding::None);
JoinSettings settingsOf(const JoinInput& input);

// The spreads of the run: which pages, blank halves and creep each one has.
Imposition impositionOf(const JoinSettings& settings, std::size_t pageCount);

// What makes a destination folder unfit before any page is read, for a front end that refuses
// it then (the command line; the window lets the first spread fail instead).
enum class DestinationProblem { None, Missing, NotFolder, NotWritable, IsSource };
struct DestinationCheck {
    DestinationProblem problem = DestinationProblem::None;
    std::string reason;  // the system's, for NotWritable
};
DestinationCheck checkDestination(const JoinSettings& settings);
// The problem in the window's words ("指定されたパスが見つかりません" for a missing folder, as the
// folder checks say it); empty for None.
const char* messageText(DestinationProblem problem);

// Spreads made at once for a request of `jobs`: 0 means the machine's cores; at most kMaxJobs.
std::size_t jobsFor(int jobs);

// Why a spread failed, for front ends that can show more than the fixed message.
struct SpreadFailure {
    std::string name;   // tmpFileName
    std::string cause;  // which page could not be read, or the write and the system's reason
};

// Where the resolution of a booklet comes from: the front end's setting, the first page's file,
// or neither (300 dpi).
enum class DpiSource { Setting, PageFile, Default };
inline constexpr std::int32_t kDefaultDpi = 300;

// What a front end fills in. Every member may be left empty, except where noted.
struct JoinUi {
    std::function<void(const std::string& text, RunMessage kind)> showMessage;  // modal
    std::function<void(bool busy)> setBusyCursor;
    std::function<void(int panel, const std::string&)> setStatus;  // also repaints at once
    // Progress bar. setProgressMax throws progressRangeFailure() for a value below 0.
    std::function<void(std::int32_t)> setProgressMax;
    std::function<void(std::int32_t)> setProgressPosition;
    std::function<void()> stepProgress;
    std::function<void(bool)> setProgressVisible;
    std::function<void(const SpreadFailure&)>
        spreadFailed;                     // before "ファイル出力に失敗しました。"
    std::function<bool()> stopRequested;  // polled between spreads
    // A page that reads as an empty image (a zero-length BMP): its half of the spread is
    // missing. The run goes on.
    std::function<void(const std::string& page)> emptyPage;
    // For a format that holds the whole book: its file and resolution, before the first spread.
    std::function<void(const std::string& path, int dpi, DpiSource from, const std::string& page)>
        bookletStarted;
};

enum class JoinOutcome {
    Refused,      // the page list, or another run in the destination folder: nothing done
    Completed,    // every spread written
    Failed,       // a spread failed; the ones before it stay
    Interrupted,  // stopRequested said so; the finished spreads stay
};

// "プロパティ TProgressBar が範囲外です", as the progress bar refuses a maximum below 0.
Failure progressRangeFailure();

// Button3Click without the window. Throws (uncaught by the run, as the window's error display
// expects) when the gutter text is not an integer, and when setProgressMax refuses.
JoinOutcome runJoin(const JoinInput& input, const JoinUi& ui);

}  // namespace fv
