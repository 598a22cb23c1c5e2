// The memory of a join run as a whole: the budget that its pages and spreads must fit together,
// and what each spread holds, from its pages' headers before any of them is read. The pipeline
// takes a spread's cost from the budget before it asks for its pages and gives it back as the
// spread goes; this knows nothing of threads, files written or events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "spreads/book.h"
#include "spreads/join_request.h"

namespace fv {

// Bytes a run may hold at once: the request's budget, else half of what the system has
// available when the run starts, so that the run leaves room for everything else; no limit
// where the system does not say.
std::uint64_t runBudget(const JoinSettings& settings);

// A budget of bytes, taken and given back by one thread.
class MemoryBudget {
  public:
    explicit MemoryBudget(std::uint64_t total) : total_(total), free_(total) {}
    std::uint64_t total() const { return total_; }
    // Takes `bytes` if that much is free.
    bool take(std::uint64_t bytes);
    // Takes `bytes`, or all that is free where that is less.
    void takeUpTo(std::uint64_t bytes);
    void give(std::uint64_t bytes);

  private:
    std::uint64_t total_;
    std::uint64_t free_;
};

// What a spread holds from the moment its pages are asked of the readers: `pages`, the pages
// being decoded (with their files and the decoders' buffers) and held until the spread is
// composed, with the blank halves and the creep's shifted copy; then `spread`, the spread
// until its file is written.
struct SpreadCost {
    std::uint64_t pages = 0;
    std::uint64_t spread = 0;
    std::uint64_t total() const { return pages + spread; }
};

// The costs of a run's spreads, from the book's page headers. A page whose header cannot be
// read counts for nothing: it fails at its spread, as its read refuses the same header.
class SpreadCosts {
  public:
    explicit SpreadCosts(const Book& book) : book_(book) {}
    // The cost of spread k.
    SpreadCost of(std::size_t k) const;
    // What reading page `page` holds at its peak, for a booklet, whose pages are drawn rather
    // than composed.
    std::uint64_t ofPage(std::int32_t page) const;

  private:
    const Book& book_;
};

// "2600.1 MB": a byte count for a cause, in millions of bytes rounded up to a tenth.
std::string megabytes(std::uint64_t bytes);

// The failure of a run where `needs` ("page p01.png needs") `cost` bytes at once, more than its
// whole budget: no waiting for memory to come back can give it.
Failure beyondBudget(const std::string& needs, std::uint64_t cost, std::uint64_t budget);

}  // namespace fv
