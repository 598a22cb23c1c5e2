// Which pages make up each spread: the page list with the blank pages that padding adds, folded
// into sheets of four pages, one sheet on its own or many nested in signatures (the layouts of
// spreads/layout.h), for right or left binding. The join run and the command line's plan both use
// it. Pure arithmetic on page-list indices; it reads no page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "spreads/layout.h"

namespace fv {

// Blank pages that make a page count a multiple of four: none (such a count is refused), after
// the last page, or before it, so that the last page stays the back cover.
enum class Padding { None, End, BeforeLast };

// A half of a spread that no page fills.
inline constexpr std::int32_t kBlankPage = -1;

struct SpreadPages {
    std::int32_t left;   // index into the page list, or kBlankPage
    std::int32_t right;  // likewise
    // Columns each page moves toward the fold (creep): the left page right, the right page left.
    std::int32_t creep = 0;
};

// Padding for `pageCount` pages: the page list's indices in book order, with kBlankPage for
// each blank page. Without padding, the page list itself.
std::vector<std::int32_t> pageSlots(std::size_t pageCount, Padding pad);

// The spreads of a book, in output order (1a, 1b, 2a, ...: sheet k / 2, side k % 2).
class Imposition {
  public:
    // `creep`: columns the pages of a signature's innermost sheet move toward the fold; the
    // outermost sheet's do not move, the sheets between move in proportion.
    Imposition(std::size_t pageCount, Binding binding, Layout layout = {},
               Padding pad = Padding::None, std::int32_t creep = 0);

    std::size_t spreadCount() const { return slots_.size() / 4 * 2; }
    SpreadPages spread(std::size_t k) const;

  private:
    std::vector<std::int32_t> slots_;
    Binding binding_;
    Layout layout_;
    std::int32_t creep_;
};

}  // namespace fv
