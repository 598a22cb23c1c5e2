// The output name plan: page count and naming options become the spread names, one per two
// pages ("1a", "1b", "2a", ...). Pure functions; GetList_A and the command line call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fv {

// The decimal text of MotoInt with zeros in front, at least KetaInt characters long (never
// cut). Padding stops at 1024 characters, far beyond any name a file system takes.
std::string ZeroUme(std::int32_t MotoInt, std::int32_t KetaInt);

struct NamingOptions {
    bool prefixEnabled = false;       // Box_Name
    std::string prefixText;           // Edit_Name
    bool fixedDigitsEnabled = false;  // Box_Zero
    std::string digitText = "0";      // Edit_Keta
};

// Throws Failure(NotAnInteger) when fixed digits are on and the digit text is not an integer.
// GetList_A clears List_A before calling, so that a failed plan leaves the list empty.
std::vector<std::string> planNames(std::int32_t pageCount, const NamingOptions& options);

}  // namespace fv
