// The window's design as one table: every control's name, its parent, its rectangle in the
// parent's design client area, the edges it is anchored to and its place in the tab order.
// The form is built from it and its test reads it; what each control is and shows is the form's.
#pragma once

#include <QRect>
#include <QSize>
#include <span>
#include <string_view>

#include "app/anchors.h"

namespace fv::app {

// The window's design client area; every design rectangle of a control of the window itself is
// relative to it.
inline constexpr QSize kDesignClientSize{534, 632};

struct ControlDesign {
    std::string_view name;    // the control's object name, as the handlers know it
    std::string_view parent;  // the name of the control that holds it; empty: the window
    QRect rect;               // in the parent's design client area
    unsigned anchors;         // Anchor bits
    int tab;                  // place in the tab order, from 1; 0: Tab never stops on it
};

// Every control, parents before the controls they hold.
std::span<const ControlDesign> formDesign();

// The row of `name`; throws std::out_of_range when the design has none.
const ControlDesign& designOf(std::string_view name);

}  // namespace fv::app
