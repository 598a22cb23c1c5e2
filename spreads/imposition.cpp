// The imposition table: which two pages of a sheet go to the left and the right half of each
// side. Pure arithmetic on page-list indices; it neither checks nor reads the list.
#include "spreads/imposition.h"

namespace fv {

Binding bindingOf(int index) {
    return index == 0 ? Binding::Right : Binding::Left;
}

SpreadPages impose(std::int32_t i, std::int32_t j, Binding binding) {
    const std::int32_t first = 4 * i;
    const bool sideA = j == 0;
    if (binding == Binding::Right) {
        return sideA ? SpreadPages{first, first + 3} : SpreadPages{first + 2, first + 1};
    }
    return sideA ? SpreadPages{first + 3, first} : SpreadPages{first + 1, first + 2};
}

SpreadPages spreadPages(std::size_t k, Binding binding) {
    return impose(static_cast<std::int32_t>(k / 2), static_cast<std::int32_t>(k % 2), binding);
}

}  // namespace fv
