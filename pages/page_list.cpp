// The page listing: folder checks, enumeration filtered by extension, page order.
// Reading the pages and planning names are elsewhere; the window and the command line show
// the failures this throws.
#include "pages/page_list.h"

#include <algorithm>
#include <string_view>

#include "common/failure.h"
#include "common/utf.h"
#include "platform/collation.h"
#include "platform/paths.h"

namespace fv {
namespace {

// Paths of this many UTF-16 units or more are refused unless they carry the extended-length
// prefix, the limit of the classic Windows path functions that the listing keeps everywhere.
constexpr std::size_t kMaxPathUnits = 260;
constexpr std::string_view kExtendedPrefix = "\\\\?\\";

constexpr std::string_view kPageExtensions[] = {".png", ".jpg", ".bmp"};

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isForbiddenPathChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || c == '"' || c == '<' || c == '>' || c == '|';
}

bool isPageImage(const std::string& name) {
    const std::string extension = extensionOf(name);
    return std::find(std::begin(kPageExtensions), std::end(kPageExtensions), extension) !=
           std::end(kPageExtensions);
}

}  // namespace

void checkFolderPath(const std::string& fullPath) {
    const std::string_view path = fullPath;
    const bool extended = path.starts_with(kExtendedPrefix);
    const std::string_view body = extended ? path.substr(kExtendedPrefix.size()) : path;

    if (utf16Length(path) >= kMaxPathUnits && !extended)
        throw Failure(Reason::PathTooLong, "指定されたパスが長すぎます");

    // A ":" belongs only after a drive letter; on POSIX no expanded path starts with one.
    for (std::size_t i = body.find(':'); i != std::string_view::npos; i = body.find(':', i + 1)) {
        if (i != 1 || !isAsciiLetter(body[0]))
            throw Failure(Reason::PathFormat, "パスの形式がサポートされていません");
    }

    const bool blank = std::all_of(path.begin(), path.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
    if (blank || std::any_of(body.begin(), body.end(), isForbiddenPathChar))
        throw Failure(Reason::PathInvalidChars, "パスに無効な文字が含まれています");
}

void SearchFile(const std::string& SearchDir, std::vector<std::string>& NameList) {
    const std::string fullPath = platform::expandFullPath(SearchDir);
    checkFolderPath(fullPath);
    const platform::PathKind kind = platform::pathKind(fullPath);
    if (kind == platform::PathKind::Missing || kind == platform::PathKind::NotFolder)
        throw Failure(Reason::PathNotFound, "指定されたパスが見つかりません");

    // The folder the text names is its expanded path, where ".." undoes the segment before it
    // whether or not that exists: "gone/../src" lists src. Pages are read from it too.
    for (std::string& name : platform::listFiles(fullPath)) {
        if (isPageImage(name)) NameList.push_back(std::move(name));
    }
}

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

void sortPageOrder(std::vector<std::string>& names) {
    // Names the collation finds equal (they differ only in letter case) fall back to their
    // bytes, so the page order does not depend on the file system's enumeration order.
    const platform::NameCollator collator;
    std::sort(names.begin(), names.end(), [&collator](const std::string& a, const std::string& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

std::vector<std::string> listPages(const std::string& sourceFolder) {
    std::vector<std::string> tmpStrLst;
    SearchFile(sourceFolder, tmpStrLst);
    sortPageOrder(tmpStrLst);
    return tmpStrLst;
}

}  // namespace fv
