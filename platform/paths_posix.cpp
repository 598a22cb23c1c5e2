// POSIX side of paths.h: lexical path expansion, stat() and readdir(). Paths are UTF-8 byte
// strings; nothing here resolves links except where stat() does.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/failure.h"
#include "platform/paths.h"

namespace fv::platform {
namespace {

// Turns path text into an absolute path, tells what a path names, and lists a folder's entries
// that are not folders. Expansion works on the text alone and asks the system only for the current
// directory, when the text is relative; a failure there is thrown. The other functions that touch
// the file system report errors in their result instead: a PathKind chosen from errno, or an empty
// list with the reason in `error`.
std::string currentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) throw Failure(Reason::PathSystemError, std::strerror(errno));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string expandFullPath(const std::string& text) {
    if (text.empty()) return {};
    // Absolute text never asks for the current directory, so only relative text can make this
    // throw.
    const std::string joined = text.front() == kSeparator ? text : currentDirectory() + "/" + text;

    std::vector<std::string> segments;
    std::size_t start = 0;
    // With `<=`, a joined text ending in a separator gives one last empty segment, which is
    // dropped; `end + 1` then passes the size and ends the loop.
    while (start <= joined.size()) {
        std::size_t end = joined.find(kSeparator, start);
        if (end == std::string::npos) end = joined.size();
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            // ".." at the root stays at the root: "/../x" gives "/x", and "/a/./b/../c/" gives the
            // segments a, c and then "/a/c/".
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }

    std::string full;
    for (const std::string& segment : segments) full += kSeparator + segment;
    // A trailing separator stays, as the Windows expansion keeps it; "/x/." names "/x".
    if (full.empty() || text.back() == kSeparator) full += kSeparator;
    return full;
}

bool isNamePart(std::string_view text) {
    return text.find(kSeparator) == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

PathKind pathKind(const std::string& fullPath) {
    struct stat st {};
    if (::stat(fullPath.c_str(), &st) != 0) {
        switch (errno) {
            case ENOENT:
            case ENOTDIR:
            case ELOOP:
                return PathKind::Missing;
            case ENAMETOOLONG:
                return PathKind::TooLong;
            default:
                return PathKind::Unreadable;
        }
    }
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::NotFolder;
}

std::vector<std::string> listFiles(const std::string& folder, std::string* error) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        if (error != nullptr) *error = std::strerror(errno);
        return names;
    }
    // The descriptor belongs to `dir` and closedir() closes it, so it must not be closed on its
    // own.
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // The type readdir() gives settles most names without a stat() call.
        if (entry->d_type == DT_DIR) continue;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // stat() follows the link: a link to a folder is a folder; a dangling one is a file.
            struct stat st {};
            if (::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        }
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace fv::platform
