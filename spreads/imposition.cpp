// Imposition: which two pages of a book go to the left and the right half of each side of each
// sheet. A signature of S sheets holds 4S pages; its sheet s (0 the outermost) carries the
// pages 1 + 2s, 2 + 2s (front half) and 4S - 1 - 2s, 4S - 2s (back half). A sheet folded on its
// own is a signature of one sheet.
#include "spreads/imposition.h"

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

struct Halves {
    std::int32_t left, right;  // pages of the signature, from 1
};

// Side j (0 = a, 1 = b) of sheet s of a signature of `pages` pages.
Halves sideOf(std::int32_t pages, std::int32_t s, std::int32_t j, Binding binding) {
    const std::int32_t front = 1 + 2 * s, back = pages - 2 * s;
    // Side a: the signature's first page beside its last; side b: the second beside the one
    // before the last. Right binding reads from right to left, so the first page is on the left.
    const Halves a = binding == Binding::Right ? Halves{front, back} : Halves{back, front};
    const Halves b =
        binding == Binding::Right ? Halves{back - 1, front + 1} : Halves{front + 1, back - 1};
    return j == 0 ? a : b;
}

}  // namespace

std::vector<std::int32_t> pageSlots(std::size_t pageCount, Padding pad) {
    const auto count = static_cast<std::int32_t>(pageCount);
    const std::int32_t blanks = pad == Padding::None || count == 0 ? 0 : (4 - count % 4) % 4;
    std::vector<std::int32_t> slots;
    slots.reserve(static_cast<std::size_t>(count + blanks));
    const std::int32_t beforeBlanks = pad == Padding::BeforeLast && blanks > 0 ? count - 1 : count;
    for (std::int32_t p = 0; p < beforeBlanks; ++p) slots.push_back(p);
    slots.insert(slots.end(), static_cast<std::size_t>(blanks), kBlankPage);
    for (std::int32_t p = beforeBlanks; p < count; ++p) slots.push_back(p);
    return slots;
}

Imposition::Imposition(std::size_t pageCount, Binding binding, Layout layout, Padding pad,
                       std::int32_t creep)
    : slots_(pageSlots(pageCount, pad)), binding_(binding), layout_(layout), creep_(creep) {}

SpreadPages Imposition::spread(std::size_t k) const {
    const auto sheet = static_cast<std::int32_t>(k / 2);
    const auto side = static_cast<std::int32_t>(k % 2);
    const auto sheets = static_cast<std::int32_t>(slots_.size() / 4);
    const std::int32_t perSignature =
        layout_.sheetsPerSignature <= kAllSheets ? std::max(sheets, 1) : layout_.sheetsPerSignature;
    const std::int32_t signature = sheet / perSignature;
    const std::int32_t s = sheet % perSignature;
    const std::int32_t inSignature = std::min(perSignature, sheets - signature * perSignature);
    const std::int32_t firstSlot = 4 * signature * perSignature;

    const Halves h = sideOf(4 * inSignature, s, side, binding_);
    SpreadPages pages{slots_[static_cast<std::size_t>(firstSlot + h.left - 1)],
                      slots_[static_cast<std::size_t>(firstSlot + h.right - 1)]};
    // The innermost sheet moves by the whole creep, the outermost not at all.
    if (inSignature > 1 && creep_ > 0) {
        pages.creep = static_cast<std::int32_t>(
            std::lround(static_cast<double>(creep_) * s / (inSignature - 1)));
    }
    return pages;
}

}  // namespace fv
