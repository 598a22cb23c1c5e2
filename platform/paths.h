// Paths as the page listing needs them from an operating system: full-path expansion, what kind
// of thing a path names, and enumerating a folder's files. One POSIX implementation
// (paths_posix.cpp); a Windows one can sit beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fv::platform {

inline constexpr char kSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// Joins a relative text to the current directory and normalises "." and ".." lexically.
// An empty text expands to an empty path. Throws Failure(PathSystemError) with the system's
// text when the expansion itself fails (the current directory cannot be read).
std::string expandFullPath(const std::string& text);

// Whether `text` can be part of a file's name, so that folder + separator + text + extension
// names a file directly in the folder: it holds no path separator and no NUL (which would cut
// the name short).
bool isNamePart(std::string_view text);

enum class PathKind { Missing, Folder, NotFolder, Unreadable, TooLong };
// stat() of the path: absent, not a directory, too many links mean Missing; a path or a name
// in it longer than the system takes means TooLong; any other error (permission denied) means
// Unreadable, which counts as existing.
PathKind pathKind(const std::string& fullPath);

// Names of the folder's entries that are not folders (links to folders are skipped too), in
// the order the file system reports them. A folder that cannot be read gives an empty list,
// and `error`, when given, the system's reason (it stays empty otherwise).
std::vector<std::string> listFiles(const std::string& folder, std::string* error = nullptr);

}  // namespace fv::platform
