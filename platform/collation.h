// The user locale's collation of file names, with letter case ignored: what puts pages in page
// order. The locale is read from the environment once, when a collator is made.
#pragma once

#include <memory>
#include <string>

namespace fv::platform {

class NameCollator {
  public:
    // The collation of LC_ALL / LC_COLLATE / LANG, in that precedence; the root collation when
    // none is set or it names C or POSIX. With `numbers`, runs of digits compare as the numbers
    // they write (2 before 10); otherwise as characters.
    explicit NameCollator(bool numbers = false);
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

    // < 0, 0 or > 0. Width, kana type, accents and symbols count.
    int compare(const std::string& a, const std::string& b) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fv::platform
