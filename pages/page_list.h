// The page listing: a source folder text becomes the page list in page order. This is what
// the window's Edit_MotoChange and the command line call; neither lists pages on its own.
#pragma once

#include <string>
#include <vector>

namespace fv {

// Checks the folder text (the folder-check table, in order, with its messages), then appends
// to `NameList`, in enumeration order, every file of the expanded folder whose extension is
// exactly ".png", ".jpg" or ".bmp". Throws Failure with the check's message and appends nothing
// when a check fails.
void SearchFile(const std::string& SearchDir, std::vector<std::string>& NameList);

// The form checks of the folder-check table on an already expanded path: length, ":",
// blank path, forbidden characters. Throws Failure with the check's message; looks at no disk.
void checkFolderPath(const std::string& fullPath);

// The extension of a name: from its last "." to the end, or empty when it has no ".".
std::string extensionOf(const std::string& name);

// Sorts names into page order (the locale's collation, letter case ignored).
void sortPageOrder(std::vector<std::string>& names);

// SearchFile into a scratch list, then page order: the whole listing of Edit_MotoChange.
std::vector<std::string> listPages(const std::string& sourceFolder);

}  // namespace fv
