// The page listing: folder checks, enumeration filtered by the format table's page extensions,
// page order.
// Reading the pages and planning names are elsewhere; the window and the command line show
// the failures this throws.
#include "pages/page_list.h"

#include <algorithm>
#include <string_view>

#include "common/failure.h"
#include "common/messages.h"
#include "image/formats.h"
#include "platform/collation.h"
#include "platform/paths.h"

namespace fv {
namespace {

// Control characters cannot be shown safely in a folder box or on a terminal line; every other
// byte is the file system's to take or refuse.
bool isControlChar(char c) {
    return static_cast<unsigned char>(c) < 0x20;
}

// A page is a file whose exact extension is that of a format whose pages are read.
bool isPageImage(const std::string& name) {
    const ImageFormat* format = formatByExtension(extensionOf(name));
    return format != nullptr && readsPages(*format);
}

// A file left out only for the spelling of its extension: a page extension in other letter
// case, or a format's other spelling (".jpeg").
bool isNearMiss(const std::string& name) {
    if (isPageImage(name)) return false;
    std::string extension = extensionOf(name);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (const ImageFormat* format = formatByExtension(extension); format && readsPages(*format))
        return true;
    const auto formats = imageFormats();
    return std::any_of(formats.begin(), formats.end(), [&](const ImageFormat& f) {
        return readsPages(f) && !f.otherSpelling.empty() && extension == f.otherSpelling;
    });
}

// The folder checks, then the expanded folder's files; throws as appendPageFiles does.
std::vector<std::string> folderFiles(const std::string& folder, std::string* readError) {
    const std::string fullPath = platform::expandFullPath(folder);
    checkFolderPath(fullPath);
    const platform::PathKind kind = platform::pathKind(fullPath);
    if (kind == platform::PathKind::TooLong)
        throw Failure(Reason::PathTooLong, messageText(Message::PathTooLong));
    if (kind == platform::PathKind::Missing || kind == platform::PathKind::NotFolder)
        throw Failure(Reason::PathNotFound, messageText(Message::PathNotFound));
    // The folder the text names is its expanded path, where ".." undoes the segment before it
    // whether or not that exists: "gone/../src" lists src. Pages are read from it too.
    return platform::listFiles(fullPath, readError);
}

}  // namespace

void checkFolderPath(const std::string& fullPath) {
    // The checks of the system the program runs on, not the Windows table read literally:
    // ":", the double quote, "<", ">" and "|" are ordinary characters on Linux, and a path is
    // too long only where the system says so (pathKind, once the form has passed), so that
    // every folder Linux takes is taken. A control character is refused before the system is
    // asked anything: it could not be passed whole (a NUL) nor shown safely.
    const bool blank = std::all_of(fullPath.begin(), fullPath.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
    if (blank || std::any_of(fullPath.begin(), fullPath.end(), isControlChar))
        throw Failure(Reason::PathInvalidChars, messageText(Message::PathInvalidChars));
}

void checkFolderText(const std::string& text) {
    checkFolderPath(platform::expandFullPath(text));
}

void appendPageFiles(const std::string& folder, std::vector<std::string>& names) {
    for (std::string& name : folderFiles(folder, nullptr)) {
        if (isPageImage(name)) names.push_back(std::move(name));
    }
}

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

void sortPageOrder(std::vector<std::string>& names, PageOrder order) {
    // Names the collation finds equal (they differ only in letter case) fall back to their
    // bytes, so the page order does not depend on the file system's enumeration order.
    const platform::NameCollator collator(order == PageOrder::Natural);
    std::sort(names.begin(), names.end(), [&collator](const std::string& a, const std::string& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

std::vector<std::string> listPages(const std::string& sourceFolder, PageOrder order) {
    std::vector<std::string> pages;
    appendPageFiles(sourceFolder, pages);
    sortPageOrder(pages, order);
    return pages;
}

PageListing listPageFolder(const std::string& sourceFolder, PageOrder order) {
    PageListing listing;
    for (std::string& name : folderFiles(sourceFolder, &listing.readError)) {
        if (isPageImage(name))
            listing.pages.push_back(std::move(name));
        else if (isNearMiss(name))
            listing.nearMisses.push_back(std::move(name));
    }
    sortPageOrder(listing.pages, order);
    sortPageOrder(listing.nearMisses, order);
    return listing;
}

std::optional<std::pair<std::string, std::string>> numberOrderSurprise(
    const std::vector<std::string>& pages) {
    const platform::NameCollator natural(true);
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
        if (natural.compare(pages[i], pages[i + 1]) > 0) return std::pair(pages[i], pages[i + 1]);
    }
    return std::nullopt;
}

}  // namespace fv
