// The page listing: a source folder text becomes the page list in page order. This is what
// the window's Edit_MotoChange and the command line call; neither lists pages on its own.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fv {

// How names are put in page order: the window's order (the locale's collation with letter case
// ignored, digits compared as characters: 10.png before 2.png), or with runs of digits compared
// as numbers (2.png before 10.png).
enum class PageOrder { Window, Natural };

// Checks the folder text (the folder-check table, in order, with its messages), then appends
// to `names`, in enumeration order, every file of the expanded folder whose extension is
// exactly one of a format whose pages are read (image/formats.h's pageExtensions()).
// Throws Failure with the check's message and appends nothing when a check fails.
void appendPageFiles(const std::string& folder, std::vector<std::string>& names);

// The form checks of a folder on an already expanded path: an empty or blank path, or one
// holding a control character, fails with "パスに無効な文字が含まれています"
// (Reason::PathInvalidChars). Looks at no disk: a path too long for the system is found when
// the system is asked about the folder.
void checkFolderPath(const std::string& fullPath);

// checkFolderPath on the expansion of a folder text, for a folder that is not listed (the
// destination) or was listed before its text changed. Throws Failure.
void checkFolderText(const std::string& text);

// The extension of a name: from its last "." to the end, or empty when it has no ".".
std::string extensionOf(const std::string& name);

// Sorts names into page order; names the collation finds equal are ordered by their bytes.
void sortPageOrder(std::vector<std::string>& names, PageOrder order = PageOrder::Window);

// appendPageFiles into a scratch list, then page order: the whole listing of Edit_MotoChange.
std::vector<std::string> listPages(const std::string& sourceFolder,
                                   PageOrder order = PageOrder::Window);

// The listing with what a user may want to be told beside it, for the command line.
struct PageListing {
    std::vector<std::string> pages;  // as listPages gives them
    // Files left out only for the spelling of their extension (".PNG", ".Jpg", ".jpeg"), in
    // page order.
    std::vector<std::string> nearMisses;
    std::string readError;  // the system's reason when the folder could not be read
};
PageListing listPageFolder(const std::string& sourceFolder, PageOrder order = PageOrder::Window);

// The first two neighbours of a list in the window's order that numbers compared as numbers
// would swap (10.png before 2.png); nothing when the two orders agree.
std::optional<std::pair<std::string, std::string>> numberOrderSurprise(
    const std::vector<std::string>& pages);

}  // namespace fv
