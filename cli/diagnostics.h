// folivane-cli's words for what went wrong: the English line that follows the window's text of
// a refusal or failure, made from the typed result (the operand, the reason, the system's
// cause). Text only; printing and exit statuses are main's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "spreads/join_result.h"

namespace fv::cli {

// 'TEXT', escaped: an operand as the English lines quote it.
std::string quoted(std::string_view text);

// "a, b or c", as the English lines list formats and extensions.
std::string listedWithOr(const std::vector<std::string_view>& items);

// ".png, .jpg or .bmp": the extensions of the formats a page may have.
std::string pageExtensions();

// Why the source folder's checks refused it, after "source folder 'X': ".
std::string sourceFolderCause(const Failure& failure);

// What the page list, the destination or the run refused, with the operand named.
struct RefusalContext {
    std::string sourceFolder;
    std::string destFolder;
    std::size_t pageCount = 0;
    std::string readError;  // the system's reason when the source folder could not be read
    std::string prefix;     // --prefix TEXT
    std::int32_t creep = 0;
};
std::string refusalCause(const JoinRefusal& refusal, const RefusalContext& context);

// "spread 2b: could not read page p06.png: ..." for a failed spread, escaped.
std::string failureCause(const SpreadFailure& failure);

}  // namespace fv::cli
