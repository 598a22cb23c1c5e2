// The table of fixed texts: see messages.h. FV_TEXT marks each text for the window's
// translation tools and is nothing else.
#include "common/messages.h"

// Expands to the literal itself, so the table below holds plain string constants. One overload of
// messageText looks a text up by its Message, and the other copies that text and fills in its
// placeholder. Neither keeps any state.
#define FV_TEXT(text) text

namespace fv {

// Returns a pointer to a string literal, which the caller may keep but must not free. With no
// default case, a compiler can warn when a new Message has no text here.
const char* messageText(Message message) {
    switch (message) {
        case Message::PathTooLong:
            return FV_TEXT("指定されたパスが長すぎます");
        case Message::PathInvalidChars:
            return FV_TEXT("パスに無効な文字が含まれています");
        case Message::PathNotFound:
            return FV_TEXT("指定されたパスが見つかりません");
        case Message::NotAnInteger:
            return FV_TEXT("'%s' は整数ではありません");
        case Message::OutOfRange:
            return FV_TEXT("プロパティ %s が範囲外です");
        case Message::NoPages:
            return FV_TEXT("変換元フォルダにPNGファイルが存在しません");
        case Message::NotFourfold:
            return FV_TEXT("画像ファイルの枚数は4の倍数にしてください");
        case Message::FolderInUse:
            return FV_TEXT("先フォルダは別の結合処理が使用中です");
        case Message::DestNotWritable:
            return FV_TEXT("先フォルダに書き込めません");
        case Message::DestIsSource:
            return FV_TEXT("先フォルダが元フォルダと同じです");
        case Message::PrefixNotName:
            return FV_TEXT("固定ファイル名に使用できない文字が含まれています");
        case Message::NegativeGutter:
            return FV_TEXT("'%s' は0以上の整数ではありません");
        case Message::CreepTooWide:
            return FV_TEXT("クリープはページの幅より小さくしてください");
        case Message::LeftoversKept:
            return FV_TEXT("一時ファイルに似たファイルを削除せずに残しました：%s");
        case Message::SpreadLargerThanPaper:
            return FV_TEXT("見開きが用紙に収まりません");
        case Message::PdfPageTooSmall:
            return FV_TEXT("画像が小さすぎてPDFのページにできません");
        case Message::SeveralImages:
            return FV_TEXT("%s には複数の画像が含まれています。1ファイルに1ページにしてください");
        case Message::Working:
            return FV_TEXT("処理中");
        case Message::Finished:
            return FV_TEXT("処理完了！");
        case Message::SpreadFailed:
            return FV_TEXT("ファイル出力に失敗しました。");
        case Message::Done:
            return FV_TEXT("完了しました");
    }
    // Only a value outside the enumerators gets here; the empty text keeps the result usable as a
    // std::string, which a null pointer would not be.
    return "";
}

// Only the first "%s" is replaced, and the argument is not scanned again, so a file name that
// itself holds "%s" appears unchanged. For NotAnInteger, the argument 12a gives "'12a'
// は整数ではありません". A text without a placeholder comes back as it is and the argument is ignored.
std::string messageText(Message message, std::string_view argument) {
    std::string text = messageText(message);
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

}  // namespace fv
