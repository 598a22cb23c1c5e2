// A booklet's pages settled before any page is read: the resolution (the setting's, the one
// stored in the first page's file, or the default), every spread's size from its page files'
// headers, and from those the refusals (a page below PDF's 3 units, a spread larger than the
// paper without fit), fit's one factor and whether the marks have room. It reads headers only;
// a page whose header cannot be read is passed over here and fails at its own spread.
#pragma once

#include <string>
#include <variant>

#include "spreads/book.h"
#include "spreads/booklet.h"
#include "spreads/join_events.h"
#include "spreads/join_request.h"
#include "spreads/join_result.h"

namespace fv {

struct BookletPlan {
    BookletStart start;    // the file, its resolution and where it came from, fit, marks
    BookletLayout layout;  // how every page of it is laid out
    // The widest and the tallest spread whose pages' headers could be read, in pixels (0 when
    // none could): what a face says of the booklet's pages before the run.
    std::int32_t largestWidth = 0;
    std::int32_t largestHeight = 0;
};

// The booklet of the book's request, or why it cannot be made: SpreadLargerThanPaper,
// PdfPageTooSmall.
std::variant<BookletPlan, JoinRefusal> planBooklet(const Book& book);

}  // namespace fv
