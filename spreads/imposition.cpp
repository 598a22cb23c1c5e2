// The imposition table: which two pages of a sheet go to the left and the right half of each
// side. Pure arithmetic on page-list indices; it neither checks nor reads the list.
#include "spreads/imposition.h"

namespace fv {

SpreadPages impose(std::int32_t i, std::int32_t j, int bindingIndex) {
    const std::int32_t first = 4 * i;
    const bool sideA = j == 0;
    if (bindingIndex == 0) {  // "右綴じ"
        return sideA ? SpreadPages{first, first + 3} : SpreadPages{first + 2, first + 1};
    }
    // "左綴じ": every other index
    return sideA ? SpreadPages{first + 3, first} : SpreadPages{first + 1, first + 2};
}

SpreadPages spreadPages(std::size_t k, int bindingIndex) {
    return impose(static_cast<std::int32_t>(k / 2), static_cast<std::int32_t>(k % 2),
                  bindingIndex);
}

}  // namespace fv
