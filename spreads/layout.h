// The layouts a book can be folded in, as one table: each row's word for --layout, its phrase for
// --help, its labels in the window's binding list and the sheets it nests in a signature. A new
// layout is a row here, its imposition (spreads/imposition.cpp) and its tests; the command line,
// its help and completion, and the window's list take it from the table. Nothing here says
// which pages a spread holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

enum class Binding { Right, Left };

// Sheets nested inside each other and folded together: N signatures of N sheets each (the last
// holds what remains), or with kAllSheets every sheet in one signature.
struct Layout {
    std::int32_t sheetsPerSignature = 1;
    friend bool operator==(const Layout&, const Layout&) = default;
};
inline constexpr std::int32_t kAllSheets = 0;

// Every sheet folded on its own (the default), and every sheet nested in one signature stapled
// through the fold.
inline constexpr Layout kSheetsLayout{1};
inline constexpr Layout kSaddleLayout{kAllSheets};

// Whether a sheet can lie inside another, so that creep moves its pages: every layout but one
// sheet per signature.
bool nestsSheets(Layout layout);

struct LayoutRow {
    // --layout's word. A word ending in ':' takes a count of sheets after it ("saddle:4"), shown
    // as "saddle:N".
    std::string_view word;
    std::string_view help;  // what --help says of it
    Layout layout;          // for a counted word: what the count replaces
    // The window's binding list offers it under these labels, bound on the right and on the
    // left (translated at the window's edge, as the engine's messages are); empty: not offered.
    std::string_view rightLabel;
    std::string_view leftLabel;
};

// The layouts, in the order they are offered.
std::span<const LayoutRow> layoutRows();

// --layout's words as --help shows them: "sheets", "saddle", "saddle:N".
std::vector<std::string> layoutWords();

// The layout a --layout word names ("saddle:3" with a count from 1 up); nothing for any other
// text.
std::optional<Layout> layoutOfWord(std::string_view word);

// An item of the window's binding list.
struct BindingItem {
    std::string_view label;
    Binding binding = Binding::Right;
    Layout layout;
};

// The window's binding list: each offered layout bound on the right, then on the left, in the
// table's order.
std::vector<BindingItem> bindingItems();

}  // namespace fv
