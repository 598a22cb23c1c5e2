// POSIX side of platform.h: lexical path expansion, stat(), readdir() and an ICU collator.
// Paths are UTF-8 byte strings; nothing here resolves links except where stat() does.
#include <dirent.h>
#include <sys/stat.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/failure.h"
#include "platform/platform.h"

namespace fv::platform {
namespace {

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

// The locale whose collation orders pages, by the POSIX precedence of the environment.
// "ja_JP.UTF-8@x" becomes "ja_JP"; "C", "POSIX" and nothing at all become the root collation.
std::string collationLocaleId() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') {
            value = v;
            break;
        }
    }
    if (value == nullptr) return {};
    std::string id(value);
    id = id.substr(0, id.find_first_of(".@"));
    if (id == "C" || id == "POSIX") return {};
    return id;
}

// One collator, remade only when the environment names another locale (tests switch it).
// ICU collators must not be used from two threads at once, so every use holds the mutex.
struct CollatorCache {
    std::mutex mutex;
    bool made = false;
    std::string localeId;
    std::unique_ptr<icu::Collator> collator;  // null when ICU has no collation data at all
};

std::unique_ptr<icu::Collator> makeCollator(const std::string& localeId) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        localeId.empty() ? icu::Locale::getRoot() : icu::Locale(localeId.c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return nullptr;
    }
    // The identical level is needed because the Japanese tailoring puts hiragana against
    // katakana on the fourth level and full- against half-width on the fifth: below it, those
    // names would compare equal. Case is gone already (the names are folded first).
    collator->setStrength(icu::Collator::IDENTICAL);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_OFF, status);
    return collator;
}

}  // namespace

std::string expandFullPath(const std::string& text) {
    if (text.empty()) return {};
    const std::string joined = text.front() == kSeparator ? text : currentDirectory() + "/" + text;

    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find(kSeparator, start);
        if (end == std::string::npos) end = joined.size();
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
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

PathKind pathKind(const std::string& fullPath) {
    struct stat st {};
    if (::stat(fullPath.c_str(), &st) != 0) {
        switch (errno) {
            case ENOENT:
            case ENOTDIR:
            case ENAMETOOLONG:
            case ELOOP:
                return PathKind::Missing;
            default:
                return PathKind::Unreadable;
        }
    }
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::NotFolder;
}

std::vector<std::string> listFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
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

int compareNames(const std::string& a, const std::string& b) {
    const icu::UnicodeString foldedA = icu::UnicodeString::fromUTF8(a).foldCase();
    const icu::UnicodeString foldedB = icu::UnicodeString::fromUTF8(b).foldCase();

    static CollatorCache cache;
    const std::string localeId = collationLocaleId();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.made || cache.localeId != localeId) {
        cache.collator = makeCollator(localeId);
        cache.localeId = localeId;
        cache.made = true;
    }
    if (cache.collator == nullptr) return foldedA.compare(foldedB);

    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = cache.collator->compare(foldedA, foldedB, status);
    if (U_FAILURE(status)) return foldedA.compare(foldedB);
    return result;
}

}  // namespace fv::platform
