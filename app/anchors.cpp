// Anchoring arithmetic, one axis at a time.
#include "app/anchors.h"

#include <algorithm>

namespace fv::app {
namespace {

// Splits a rectangle into a horizontal and a vertical span, runs both through one rule and joins
// the results, so neither axis affects the other.
struct Span {
    int start;
    int length;
};

Span anchoredSpan(Span design, int parentDesign, int parentNow, bool nearEdge, bool farEdge) {
    const int grown = parentNow - parentDesign;
    // Start 10, length 80, parent 100: at 130 the length becomes 110, keeping the far gap of 10;
    // at 15 it would be -5, so it stops at 0.
    if (nearEdge && farEdge) return {design.start, std::max(0, design.length + grown)};
    // Unlike the length above, the start has no floor: a parent that shrinks enough makes it
    // negative.
    if (farEdge) return {design.start + grown, design.length};
    return design;
}

}  // namespace

QRect anchoredRect(const QRect& design, QSize parentDesign, QSize parentNow, unsigned anchors) {
    const Span x = anchoredSpan({design.x(), design.width()}, parentDesign.width(),
                                parentNow.width(), anchors & AnchorLeft, anchors & AnchorRight);
    const Span y = anchoredSpan({design.y(), design.height()}, parentDesign.height(),
                                parentNow.height(), anchors & AnchorTop, anchors & AnchorBottom);
    return QRect(x.start, y.start, x.length, y.length);
}

}  // namespace fv::app
