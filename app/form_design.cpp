// The window's design table. The rectangles are those of the design at 96 dpi; Cmb_Toji is
// wider than its design (81 px) so that the stapled bindings' names show whole, and the
// booklet's controls are additions in the design's free room.
#include "app/form_design.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace fv::app {
namespace {

constexpr unsigned kLeftTop = AnchorLeft | AnchorTop;
constexpr unsigned kStretchRight = AnchorLeft | AnchorTop | AnchorRight;
constexpr unsigned kRightTop = AnchorTop | AnchorRight;
constexpr unsigned kRightBottom = AnchorRight | AnchorBottom;
constexpr unsigned kLeftBottom = AnchorLeft | AnchorBottom;

constexpr ControlDesign kDesign[] = {
    {"Image1", "", {48, 8, 459, 47}, kLeftTop, 0},
    {"Label2", "", {32, 61, 63, 19}, kLeftTop, 0},
    {"Label_Version", "", {446, 53, 61, 19}, kLeftTop, 0},
    {"Edit_Moto", "", {32, 80, 398, 27}, kStretchRight, 3},
    {"Button1", "", {436, 78, 75, 25}, kRightTop, 1},
    {"Label3", "", {32, 111, 63, 19}, kLeftTop, 0},
    {"Edit_Saki", "", {32, 130, 398, 27}, kStretchRight, 4},
    {"Button2", "", {436, 128, 75, 25}, kRightTop, 2},
    {"Box_Name", "", {80, 181, 121, 17}, kLeftTop, 7},
    {"Edit_Name", "", {224, 176, 82, 27}, kLeftTop, 8},
    {"Box_Zero", "", {80, 216, 129, 17}, kLeftTop, 6},
    {"Edit_Keta", "", {224, 211, 24, 27}, kLeftTop, 9},
    {"Box_Nodo", "", {80, 250, 129, 17}, kLeftTop, 11},
    {"Edit_Nodo", "", {224, 245, 43, 27}, kLeftTop, 12},
    {"Label7", "", {273, 248, 33, 19}, kLeftTop, 0},
    {"Label1", "", {80, 281, 60, 19}, kLeftTop, 0},
    {"Cmb_Toji", "", {225, 278, 116, 27}, kLeftTop, 10},
    {"Label8", "", {80, 316, 64, 19}, kLeftTop, 0},
    {"Cmb_Opt", "", {225, 313, 81, 27}, kLeftTop, 13},
    {"Image2", "", {345, 168, 162, 217}, kLeftTop, 0},
    // The selected side of a sheet, drawn over Image2 and short of Panel1's texts.
    {"Image_Preview", "", {345, 168, 162, 194}, kLeftTop, 0},
    {"Panel1", "", {26, 365, 487, 170}, kLeftTop | AnchorBottom, 0},
    {"Label4", "Panel1", {40, 1, 141, 19}, kLeftTop, 0},
    {"Label6", "Panel1", {233, 0, 16, 19}, kLeftTop, 0},
    {"Label5", "Panel1", {301, 1, 141, 19}, kLeftTop, 0},
    // The lists follow Panel1's height through Panel1Resize, not through anchors.
    {"List_B", "Panel1", {0, 26, 220, 140}, kLeftTop, 20},
    {"List_A", "Panel1", {261, 26, 220, 140}, kLeftTop, 21},
    // The booklet's page, in the room below Panel1 and left of Button3: they keep their
    // distance to the bottom edge, as Panel1's bottom and Button3 do.
    {"Label9", "", {26, 541, 44, 19}, kLeftBottom, 0},
    {"Cmb_Yoshi", "", {74, 538, 136, 25}, kLeftBottom, 14},
    {"Cmb_Kaizodo", "", {214, 538, 144, 25}, kLeftBottom, 15},
    {"Box_Awase", "", {26, 567, 150, 17}, kLeftBottom, 16},
    {"Box_Tombo", "", {180, 567, 178, 17}, kLeftBottom, 17},
    {"Label_Size", "", {26, 588, 332, 18}, kLeftBottom, 0},
    {"Button3", "", {367, 549, 144, 47}, kRightBottom, 5},
    {"StatusBar1", "", {0, 608, 534, 24}, AnchorLeft | AnchorRight | AnchorBottom, 0},
    // Docked into StatusBar1 by FormCreate, 20 px from its right edge.
    {"ProgressBar1", "", {367, 614, 144, 18}, kRightBottom, 0},
};

}  // namespace

std::span<const ControlDesign> formDesign() {
    return kDesign;
}

const ControlDesign& designOf(std::string_view name) {
    const auto* row = std::find_if(std::begin(kDesign), std::end(kDesign),
                                   [name](const ControlDesign& d) { return d.name == name; });
    if (row == std::end(kDesign))
        throw std::out_of_range("no control " + std::string(name) + " in the window's design");
    return *row;
}

}  // namespace fv::app
