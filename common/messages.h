// Every fixed text the program shows its user, in the window's Japanese, in one table: the folder
// checks, the integer conversion, the run's refusals, steps and closing messages. The window and
// folivane-cli both print them from here; the window translates them at its edge. Texts only:
// when each is shown is decided by whoever shows it.
#pragma once

#include <string>
#include <string_view>

namespace fv {

enum class Message {
    // The folder checks of the page listing.
    PathTooLong,       // "指定されたパスが長すぎます"
    PathInvalidChars,  // "パスに無効な文字が含まれています"
    PathNotFound,      // "指定されたパスが見つかりません"
    // Conversions that refuse a value; each has one "%s".
    NotAnInteger,  // "'%s' は整数ではありません": the text
    OutOfRange,    // "プロパティ %s が範囲外です": the control
    // The run's refusals before any page is read.
    NoPages,          // "変換元フォルダにPNGファイルが存在しません"
    NotFourfold,      // "画像ファイルの枚数は4の倍数にしてください"
    FolderInUse,      // "先フォルダは別の結合処理が使用中です"
    DestNotWritable,  // "先フォルダに書き込めません"
    DestIsSource,     // "先フォルダが元フォルダと同じです"
    PrefixNotName,    // "固定ファイル名に使用できない文字が含まれています"
    NegativeGutter,   // "'%s' は0以上の整数ではありません": the gutter
    CreepTooWide,     // "クリープはページの幅より小さくしてください"
    // A booklet's refusals before any page is read.
    SpreadLargerThanPaper,  // "見開きが用紙に収まりません"
    PdfPageTooSmall,        // "画像が小さすぎてPDFのページにできません"
    // A page file of several images, refused before any page is read.
    SeveralImages,  // "%s には複数の画像が含まれています。1ファイルに1ページにしてください": the
                    // file
    // What a run leaves as it is, and says so.
    LeftoversKept,  // "一時ファイルに似たファイルを削除せずに残しました：%s": their names
    // The run's steps and ends.
    Working,       // "処理中": the first status panel while a spread is made
    Finished,      // "処理完了！": the first status panel once the run is over
    SpreadFailed,  // "ファイル出力に失敗しました。"
    Done,          // "完了しました"
};

// The message's text, exactly as the window shows it (a "%s" left in place).
const char* messageText(Message message);

// The message's text with its "%s" replaced by `argument`.
std::string messageText(Message message, std::string_view argument);

}  // namespace fv
