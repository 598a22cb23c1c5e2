// The table of layouts: see layout.h. FV_TEXT marks the window's labels for its translation
// tools, as common/messages.cpp marks the engine's messages.
#include "spreads/layout.h"

#include <climits>

#define FV_TEXT(text) text

namespace fv {
namespace {

constexpr LayoutRow kLayouts[] = {
    {"sheets", "every 4 pages a sheet folded on its own (default)", kSheetsLayout,
     FV_TEXT("右綴じ"), FV_TEXT("左綴じ")},
    // Its labels are shortened from 右綴じ（中綴じ） and 左綴じ（中綴じ）, so that the window's
    // closed list shows them whole.
    {"saddle", "all sheets nested in one signature, stapled through the fold", kSaddleLayout,
     FV_TEXT("右・中綴じ"), FV_TEXT("左・中綴じ")},
    {"saddle:", "signatures of N sheets each", kSaddleLayout, {}, {}},
};

// A count from 1 up, decimal digits only; nothing for anything else.
std::optional<std::int32_t> count(std::string_view text) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool counted(const LayoutRow& row) {
    return row.word.ends_with(':');
}

}  // namespace

bool nestsSheets(Layout layout) {
    return layout.sheetsPerSignature != 1;
}

std::span<const LayoutRow> layoutRows() {
    return kLayouts;
}

std::vector<std::string> layoutWords() {
    std::vector<std::string> words;
    for (const LayoutRow& row : kLayouts)
        words.push_back(std::string(row.word) + (counted(row) ? "N" : ""));
    return words;
}

std::optional<Layout> layoutOfWord(std::string_view word) {
    for (const LayoutRow& row : kLayouts) {
        if (!counted(row)) {
            if (word == row.word) return row.layout;
            continue;
        }
        if (!word.starts_with(row.word)) continue;
        if (const std::optional<std::int32_t> sheets = count(word.substr(row.word.size())))
            return Layout{*sheets};
    }
    return std::nullopt;
}

std::vector<BindingItem> bindingItems() {
    std::vector<BindingItem> items;
    for (const LayoutRow& row : kLayouts) {
        if (!row.rightLabel.empty()) items.push_back({row.rightLabel, Binding::Right, row.layout});
        if (!row.leftLabel.empty()) items.push_back({row.leftLabel, Binding::Left, row.layout});
    }
    return items;
}

}  // namespace fv
