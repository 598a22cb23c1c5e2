// Which pages make up each spread: the imposition table for right and left binding. The join
// run and the command line's plan both use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fv {

enum class Binding { Right, Left };

// Cmb_Toji's item index: 0 is right binding ("右綴じ"), any other index left binding ("左綴じ").
Binding bindingOf(int index);

struct SpreadPages {
    std::int32_t left;  // index into the page list
    std::int32_t right;
};

// Sheet i (from 0), side j (0 = a, 1 = b).
SpreadPages impose(std::int32_t i, std::int32_t j, Binding binding);

// The pages of the run's spread k, counted from 0 in output order: sheet k / 2, side k % 2.
SpreadPages spreadPages(std::size_t k, Binding binding);

}  // namespace fv
