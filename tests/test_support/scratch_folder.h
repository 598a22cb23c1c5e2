// Test support: the one throw-away folder of every test, a scoped environment variable, and
// running a check as an unprivileged user, since root reads folders whatever their mode.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fv::test {

class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/folivane-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        // Searchable by the unprivileged user of runUnprivileged().
        ::chmod(path_.c_str(), 0755);
    }
    ~ScratchFolder() {
        openUp(path_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // A subfolder, made now; its path.
    std::string sub(const std::string& relative) const {
        folder(relative);
        return *this / relative;
    }
    void file(const std::string& relative) const { std::ofstream(*this / relative) << "x"; }
    void folder(const std::string& relative) const {
        std::filesystem::create_directories(*this / relative);
    }
    void link(const std::string& target, const std::string& relative) const {
        std::filesystem::create_symlink(target, *this / relative);
    }

  private:
    // Gives back the modes that tests took away, top down, so that the tree can be removed.
    static void openUp(const std::filesystem::path& folder) {
        std::error_code ec;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.is_directory(ec) && !entry.is_symlink(ec)) openUp(entry.path());
        }
    }

    std::string path_;
};

// The names in a folder, hidden ones included, sorted.
inline std::vector<std::string> listDir(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// Runs `check` where permission bits apply: in this process for an ordinary user, in a child
// switched to "nobody" for root. Returns what `check` returns, or -1 when the child failed.
inline int runUnprivileged(const std::function<int()>& check) {
    if (::geteuid() != 0) return check();
    constexpr uid_t kNobody = 65534;  // "nobody" and "nogroup" on Debian
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace fv::test
