// The English lines of folivane-cli's refusals and failures: see diagnostics.h.
#include "cli/diagnostics.h"

#include <utility>

#include "cli/escape.h"
#include "common/decimal.h"
#include "common/integer.h"
#include "image/formats.h"

namespace fv::cli {
namespace {

// Builds the English sentence that explains a refusal or a failure. refusalCause and failureCause
// each switch on the typed result, and the helpers in front of them work out the longer sentences
// from a refused spread's pixels, resolution and paper. The two differ in where text is escaped:
// refusalCause escapes names piece by piece, through quoted or escaped, while failureCause puts
// raw text together and escapes the whole once. A name must not pass through both ways, as its
// backslashes would be doubled twice.
std::string sourceFolder(const RefusalContext& c) {
    return "source folder " + quoted(c.sourceFolder);
}

std::string destinationFolder(const RefusalContext& c) {
    return "destination folder " + quoted(c.destFolder);
}

// "W x H mm" of both the spread and the paper, with as many decimals as tell them apart.
std::pair<std::string, std::string> millimetres(double w, double h, double paperW, double paperH) {
    const auto text = [](double a, double b, int decimals) {
        return decimalText(a, decimals) + " x " + decimalText(b, decimals) + " mm";
    };
    // Both sizes are compared as finished text, so a difference in one side is enough to stop.
    // Widths of 210.04 and 210.00 read the same with one decimal and differ with two. At three
    // decimals the loop ends even if the texts are still equal.
    int decimals = 1;
    while (decimals < 3 && text(w, h, decimals) == text(paperW, paperH, decimals)) ++decimals;
    return {text(w, h, decimals), text(paperW, paperH, decimals)};
}

// The name goes in raw; both callers wrap the result in escaped.
std::string spreadPixels(const RefusedSpread& s) {
    return "spread " + s.name + " (" + IntToStr(s.width) + " x " + IntToStr(s.height) +
           " pixels at " + IntToStr(s.dpi) + " dpi)";
}

std::string largerThanPaper(const RefusedSpread& s) {
    // An inch is 25.4 mm, so 2480 pixels at 300 dpi are 2480 * 25.4 / 300, about 209.97 mm. The
    // paper's sides are divided by 1000 below to reach the same unit. The resolution is a divisor
    // and must be above 0.
    const double mmPerPixel = 25.4 / s.dpi;
    const auto [spread, paper] = millimetres(s.width * mmPerPixel, s.height * mmPerPixel,
                                             s.paperWidth / 1000.0, s.paperHeight / 1000.0);
    return escaped(spreadPixels(s)) + " is " + spread + ", larger than --paper (" + paper +
           "): --fit scales every spread down to fit, or choose a larger --paper";
}

std::string pdfPageTooSmall(const RefusedSpread& s) {
    // PDF's default unit is 1/72 inch: 10 pixels at 300 dpi are 10 * 72 / 300 = 2.4 pt, which is
    // under the limit of 3. Fewer dots per inch make the page larger, hence the advice to lower
    // --dpi.
    const double pointsPerPixel = 72.0 / s.dpi;
    std::string text = escaped(spreadPixels(s)) + " would be a PDF page of " +
                       decimalText(s.width * pointsPerPixel, 2) + " x " +
                       decimalText(s.height * pointsPerPixel, 2) +
                       " pt, too small for PDF, whose page sides are over 3 units: ";
    // A highestDpi of 0 stands for no resolution that works, so no number is offered then.
    if (s.highestDpi > 0)
        return text + "--dpi " + IntToStr(s.highestDpi) + " or lower makes it fit";
    return text + "its sides are too unequal for any --dpi";
}

// `cause`, led by what was being done and to which file, unless it names that file already
// (the writers' own messages do).
std::string naming(const std::string& doing, const std::string& subject, const std::string& cause) {
    // This is a plain substring search, so an empty subject counts as found and the cause comes
    // back alone.
    if (cause.find(subject) != std::string::npos) return cause;
    return doing + " " + subject + ": " + cause;
}

}  // namespace

std::string quoted(std::string_view text) {
    return "'" + escaped(text) + "'";
}

// An empty list gives an empty text, and a single item stands without a separator.
std::string listedWithOr(const std::vector<std::string_view>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last item gets " or " in place of the comma: two items read "a or b", three "a, b or
        // c".
        if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
        out += items[i];
    }
    return out;
}

std::string pageExtensions() {
    // The fv:: is needed: without it the name would find this function itself, not the engine's
    // list.
    return listedWithOr(fv::pageExtensions());
}

std::string sourceFolderCause(const Failure& f) {
    switch (f.reason()) {
        case Reason::PathNotFound:
            return "not found";
        case Reason::PathTooLong:
            return "path too long for the system";
        case Reason::PathInvalidChars:
            return "empty, or holds a control character";
        case Reason::PathSystemError:
            return "cannot be made absolute: " + f.message();
        // Reasons without a wording of their own here keep the message the failure came with.
        default:
            return f.message();
    }
}

// main passes this line on without escaping it, so the operands must be quoted or escaped here.
// The meaning of refusal.value depends on the case: the gutter itself for NegativeGutter, the
// largest creep allowed for CreepTooWide.
std::string refusalCause(const JoinRefusal& refusal, const RefusalContext& c) {
    switch (refusal.what) {
        case Refusal::NoPages:
            // An unreadable folder also yields no pages, so the read error is looked at first;
            // otherwise the user would be told to check file extensions.
            if (!c.readError.empty()) return sourceFolder(c) + ": cannot be read: " + c.readError;
            return sourceFolder(c) + ": no page images (files ending in exactly " +
                   pageExtensions() + ")";
        case Refusal::NotFourfold:
            return IntToStr(static_cast<std::int64_t>(c.pageCount)) +
                   " pages: the page count must be a multiple of 4 (--pad adds blank pages)";
        case Refusal::SourceInvalid:
            return sourceFolder(c) + ": empty, or holds a control character";
        case Refusal::DestInvalid:
            return destinationFolder(c) + ": empty, or holds a control character";
        case Refusal::DestTooLong:
            return destinationFolder(c) + ": path too long for the system";
        case Refusal::DestMissing:
            return destinationFolder(c) + ": not found";
        case Refusal::DestNotFolder:
            return destinationFolder(c) + ": not a folder";
        case Refusal::DestNotWritable:
            return destinationFolder(c) + ": cannot be written: " + refusal.cause;
        case Refusal::DestIsSource:
            return destinationFolder(c) +
                   ": the source folder itself; the spreads would be taken for pages by the next "
                   "run";
        case Refusal::PrefixNotName:
            return "--prefix " + quoted(c.prefix) +
                   ": holds a path separator; every file is written directly in the destination "
                   "folder";
        case Refusal::NegativeGutter:
            return "--gutter " + IntToStr(refusal.value) + ": the pages would overlap";
        case Refusal::CreepTooWide:
            // The creep the user asked for comes from the context, the limit from the refusal.
            return "--creep " + IntToStr(c.creep) +
                   ": moves a page by its whole width or more; this book takes at most --creep " +
                   IntToStr(refusal.value);
        case Refusal::FolderInUse:
            return destinationFolder(c) + ": in use by another run";
        case Refusal::SpreadLargerThanPaper:
            // The measurements are optional, and without them a general sentence has to do.
            return refusal.spread ? largerThanPaper(*refusal.spread)
                                  : "a spread is larger than --paper";
        case Refusal::PdfPageTooSmall:
            return refusal.spread ? pdfPageTooSmall(*refusal.spread)
                                  : "a PDF page would be too small: a lower --dpi makes it larger";
        case Refusal::SeveralImages:
            return escaped(refusal.page) + ": " + refusal.cause;
    }
    // Each case above returns, so this is reached only by a value that has no case. A new Refusal
    // needs a case here, or its line will be empty.
    return {};
}

std::string failureCause(const SpreadFailure& f) {
    std::string text;
    switch (f.step) {
        case FailedStep::ReadPage:
            text = "could not read page " + f.subject + ": " + f.cause;
            break;
        case FailedStep::Compose:
            text = "could not compose the spread: " + f.cause;
            break;
        case FailedStep::WriteFile:
            // Only this step goes through naming, since a writer's message may already hold the
            // file's name.
            text = naming("could not write", f.subject, f.cause);
            break;
        case FailedStep::PutInPlace:
            text = "could not put " + f.subject + " in place: " + f.cause;
            break;
        case FailedStep::Memory:
            // The cause is a full sentence here, so only the option that changes the limit is
            // added.
            text = f.cause + " (--memory sets it)";
            break;
        case FailedStep::Other:
            text = f.cause;
            break;
    }
    // Escaping comes last and covers the spread's name, the subject and the cause together. A
    // failure tied to no spread goes without the "spread ...: " lead.
    return escaped(f.spread.empty() ? text : "spread " + f.spread + ": " + text);
}

}  // namespace fv::cli
