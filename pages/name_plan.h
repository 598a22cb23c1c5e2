// The output name plan: page count and naming become the spread names, one per two pages
// ("1a", "1b", "2a", ...). Pure functions of typed values; the window's GetList_A and the
// command line each read their own controls or options into a Naming.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fv {

// The decimal text of number with zeros in front, at least digits characters long (never
// cut). Padding stops at 1024 characters, far beyond any name a file system takes.
std::string zeroPadded(std::int32_t number, std::int32_t digits);

// How the names are made: a fixed text in front, and sheet numbers padded to a fixed number of
// digits or to as many as the last sheet number needs.
struct Naming {
    std::string prefix;                  // empty for none
    std::optional<std::int32_t> digits;  // nothing: as many digits as the last sheet number has
};

// One name per two pages, side a then side b of every sheet: "1a", "1b", "2a", ...
std::vector<std::string> planNames(std::int32_t pageCount, const Naming& naming);

}  // namespace fv
