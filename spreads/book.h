// The book of a run, worked out once from its request: the page slots with the blank pages
// padding adds, the spreads in output order (which pages, creep and name each has), the page
// whose size each half takes, and the page files' headers, each read once, the first time any
// check or step asks for it. It reads headers only and decodes nothing; what a face shows before
// a run (its list of names, --plan) comes from here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "image/page_header.h"
#include "pages/name_plan.h"
#include "spreads/compose.h"
#include "spreads/imposition.h"
#include "spreads/join_request.h"

namespace fv {

// The names of the spreads of `pageCount` listed pages with the blank pages `pad` adds, one per
// spread in output order ("1a", "1b", "2a", ...). Throws Failure(NotAnInteger) as planNames does.
std::vector<std::string> spreadNamesOf(std::size_t pageCount, Padding pad, const Naming& naming);

// The spreads of a book of `pageCount` pages under `settings`: which pages, blank halves and
// creep each one has.
Imposition impositionOf(const JoinSettings& settings, std::size_t pageCount);

// The pages whose size (and pixel format) the two halves of a spread take: a page its own, a
// blank half the page it faces, and where both halves are blank, the last page of the list.
struct HalfSources {
    std::int32_t left = 0;
    std::int32_t right = 0;
};

class Book {
  public:
    // `sourceFolder`: where the pages are read from (the expanded path, for a run).
    Book(const JoinRequest& request, std::string sourceFolder);
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    const JoinRequest& request() const { return request_; }
    const JoinSettings& settings() const { return request_.settings; }
    const std::string& sourceFolder() const { return sourceFolder_; }
    const std::string& pageName(std::int32_t page) const;

    // Every spread of the imposition, named or not.
    std::size_t spreadCount() const { return spreadCount_; }
    // The spreads the request names: the first min(spreadCount, names) of them.
    std::size_t namedSpreadCount() const;
    SpreadPages spread(std::size_t k) const { return imposition_.spread(k); }
    // The planned name of spread k; null where the request plans none.
    const std::string* name(std::size_t k) const;

    HalfSources sizeSources(std::size_t k) const;
    // What the readers load for spread k, in order: its pages, where a half is blank only the
    // other one, and where both are, the last page for their size and format.
    std::vector<std::int32_t> loads(std::size_t k) const;

    // The header of a page: null for an extension that picks no reader and for a header that
    // cannot be read, whose page then fails at its own spread, as its read refuses the same
    // header. Read on the first call; the calling thread's alone.
    const PageHeader* header(std::int32_t page) const;
    // As header, but a header that could not be read throws its Failure again.
    const PageHeader* headerOrThrow(std::int32_t page) const;
    // The sizes of spread k's halves from their size sources' headers; nothing where one cannot
    // be read.
    std::optional<std::pair<PageSize, PageSize>> halfSizes(std::size_t k) const;

  private:
    struct HeaderSlot {
        bool read = false;
        std::optional<PageHeader> header;
        std::exception_ptr failure;
    };
    const HeaderSlot& slot(std::int32_t page) const;

    const JoinRequest& request_;
    const std::string sourceFolder_;
    const Imposition imposition_;
    const std::size_t spreadCount_;
    mutable std::vector<HeaderSlot> headers_;  // by page
};

}  // namespace fv
