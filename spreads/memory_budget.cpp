// The run's memory budget and its spreads' costs: see memory_budget.h.
#include "spreads/memory_budget.h"

#include <algorithm>
#include <cstdint>

#include "common/integer.h"
#include "image/bitmap.h"
#include "platform/memory.h"

namespace fv {
namespace {

// Works out from page headers how many bytes a spread needs, and keeps the balance such amounts
// are charged to. The costs only read the book and the balance only holds two numbers, so the
// caller joins them: it takes an amount first and gives it back later.
std::uint64_t bitmapBytes(const PageHeader& h) {
    return std::uint64_t{rowStride(h.width, h.bpp)} * static_cast<std::uint64_t>(h.height);
}

}  // namespace

std::uint64_t runBudget(const JoinSettings& settings) {
    if (settings.memory > 0) return settings.memory;
    const std::uint64_t available = platform::availableMemory();
    return available > 0 ? available / 2 : UINT64_MAX;
}

bool MemoryBudget::take(std::uint64_t bytes) {
    if (bytes > free_) return false;
    free_ -= bytes;
    return true;
}

void MemoryBudget::takeUpTo(std::uint64_t bytes) {
    free_ -= std::min(free_, bytes);
}

void MemoryBudget::give(std::uint64_t bytes) {
    // Compares with what is out (total_ - free_) instead of adding first, so the sum cannot
    // overflow or pass the total. With a total of 100, takeUpTo(150) takes 100, and give(150)
    // brings back exactly 100.
    free_ = bytes >= total_ - free_ ? total_ : free_ + bytes;
}

SpreadCost SpreadCosts::of(std::size_t k) const {
    SpreadCost cost;
    for (const std::int32_t page : book_.loads(k))
        if (const PageHeader* h = book_.header(page)) cost.pages += h->decodeBytes;
    // The two halves as composed, each of the size and format of its size source.
    const SpreadPages p = book_.spread(k);
    const HalfSources from = book_.sizeSources(k);
    const PageHeader* L = book_.header(from.left);
    const PageHeader* R = book_.header(from.right);
    // Without both sizes the composed parts cannot be worked out; only the decoding counted so far
    // is charged.
    if (L == nullptr || R == nullptr) return cost;
    // A blank half has no file among the loads, so its bitmap is counted here, at its size
    // source's dimensions.
    if (p.left == kBlankPage) cost.pages += bitmapBytes(*L);
    if (p.right == kBlankPage) cost.pages += bitmapBytes(*R);
    if (p.creep > 0) cost.pages += std::max(bitmapBytes(*L), bitmapBytes(*R));
    // The spread: both pages and the gutter wide, as high as the taller, in the left page's
    // pixel format.
    const std::int64_t width = std::int64_t{L->width} + R->width + book_.settings().gutter;
    // A width outside the 32-bit range leaves the spread's cost at 0, and the cast below never
    // truncates.
    if (width > 0 && width <= INT32_MAX) {
        cost.spread = std::uint64_t{rowStride(static_cast<std::int32_t>(width), L->bpp)} *
                      static_cast<std::uint64_t>(std::max(L->height, R->height));
    }
    return cost;
}

std::uint64_t SpreadCosts::ofPage(std::int32_t page) const {
    const PageHeader* h = book_.header(page);
    return h ? h->decodeBytes : 0;
}

std::string megabytes(std::uint64_t bytes) {
    // Rounds up by the remainder, as adding before dividing could overflow: 2600000001 bytes give
    // 26001 tenths, "2600.1 MB".
    const std::uint64_t tenths = bytes / 100000 + (bytes % 100000 != 0);
    return IntToStr(static_cast<std::int64_t>(tenths / 10)) + "." +
           IntToStr(static_cast<std::int64_t>(tenths % 10)) + " MB";
}

Failure beyondBudget(const std::string& needs, std::uint64_t cost, std::uint64_t budget) {
    return Failure(Reason::TooLarge, needs + " " + megabytes(cost) +
                                         " at once, more than the run's memory budget of " +
                                         megabytes(budget));
}

}  // namespace fv
