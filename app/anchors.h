// Anchoring of child controls: a control keeps the distances its design rectangle has to the
// edges of its parent that it is anchored to. Pure geometry; the window applies the results.
#pragma once

#include <QRect>
#include <QSize>

namespace fv::app {

enum Anchor : unsigned {
    AnchorLeft = 1,
    AnchorTop = 2,
    AnchorRight = 4,
    AnchorBottom = 8,
};

// Where a control with `design` inside a parent of `parentDesign` goes when the parent is
// `parentNow`. Anchored to both edges of an axis it stretches (never below zero); anchored to
// the far edge alone it moves; otherwise it stays.
QRect anchoredRect(const QRect& design, QSize parentDesign, QSize parentNow, unsigned anchors);

}  // namespace fv::app
