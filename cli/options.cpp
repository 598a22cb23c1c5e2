// Parsing of folivane-cli's arguments: see options.h. Each option is a row of one table; the
// words and numbers an option takes are checked here, except the gutter and digit texts.
#include "cli/options.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "cli/diagnostics.h"
#include "image/formats.h"
#include "spreads/layout.h"
#include "spreads/paper.h"
#include "spreads/print_booklet.h"

namespace fv::cli {
namespace {

// Turns the argument list into a ParseResult that holds either the filled-in options or one usage
// error. parseArguments walks the arguments once, finds each option's row in one of two tables and
// passes row and value to apply, which checks the value and stores it; the remaining words are
// collected as folders. Rules that involve several options are checked after the walk, so that
// their order on the command line does not matter, and what those rules need is kept in locals
// until then. usageText takes its formats, layouts and paper names from the engine's tables, as
// the error messages do.
enum class Id {
    Help,
    Version,
    Plan,
    Quiet,
    Binding,
    Format,
    Gutter,
    Prefix,
    Digits,
    Jobs,
    Order,
    Layout,
    Pad,
    Creep,
    Dpi,
    Paper,
    Fit,
    Marks,
    Memory,
    Print,
    PrintOnly,
    Copies,
    ManualDuplex,
    FaceUp,
};

// The parser relies on these rows to split the command line, before apply sees the value. A new
// option needs an Id, a row in one of the tables, a case in apply and its lines in usageText.
struct OptionRow {
    Id id;
    const char* name;  // the long form
    char letter;       // the short form, or 0
    // When true, the next argument is consumed if no value is attached; when false, an attached
    // value is an error, except for --print.
    bool takesValue;
};

// Names are stored with their dashes and compared whole, so an abbreviation such as --bind is
// unknown.
constexpr OptionRow kOptions[] = {
    {Id::Help, "--help", 'h', false},    {Id::Version, "--version", 'V', false},
    {Id::Plan, "--plan", 0, false},      {Id::Quiet, "--quiet", 'q', false},
    {Id::Binding, "--binding", 0, true}, {Id::Format, "--format", 0, true},
    {Id::Gutter, "--gutter", 0, true},   {Id::Prefix, "--prefix", 0, true},
    {Id::Digits, "--digits", 0, true},   {Id::Jobs, "--jobs", 'j', true},
    {Id::Order, "--order", 0, true},     {Id::Layout, "--layout", 0, true},
    {Id::Pad, "--pad", 0, true},         {Id::Creep, "--creep", 0, true},
    {Id::Dpi, "--dpi", 0, true},         {Id::Paper, "--paper", 0, true},
    {Id::Fit, "--fit", 0, false},        {Id::Marks, "--marks", 0, false},
    {Id::Memory, "--memory", 0, true},
};

// Printing's options, kept apart from the run's.
constexpr OptionRow kPrintOptions[] = {
    {Id::Print, "--print", 0, false},  // only as --print=DEST
    {Id::PrintOnly, "--print-only", 0, false},
    {Id::Copies, "--copies", 0, true},
    {Id::ManualDuplex, "--manual-duplex", 0, false},
    {Id::FaceUp, "--face-up", 0, false},
};

// Resolutions beyond this are no print's: a page a thousandth of an inch per pixel.
constexpr int kMaxDpi = 100000;

// --help's descriptions start in this column and a line generated from a table ends by this
// one, as the lines written out do.
constexpr std::size_t kHelpIndent = 25;
constexpr std::size_t kHelpWidth = 82;

// `text` as lines of --help's descriptions: each indented to kHelpIndent, broken between words
// before kHelpWidth, each ended by a newline.
std::string helpParagraph(std::string_view text) {
    // The indent counts towards the width, which leaves 82 - 25 = 57 characters of text on a line.
    const std::string indent(kHelpIndent, ' ');
    std::string out, line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The case without a space needs its own branch: npos + 1 wraps round to 0, so substr
        // would return the whole text again and the loop would never end.
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        // The 1 is the space in front of the word. With 50 characters on the line, a word of 6
        // still fits (25 + 50 + 1 + 6 = 82) and one of 7 moves to the next line. A word too long
        // for any line gets one to itself, since an empty line is never broken.
        if (!line.empty() && kHelpIndent + line.size() + 1 + word.size() > kHelpWidth) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    // The last line is still pending when the words run out. An empty text gives no line at all.
    return line.empty() ? out : out + indent + line + "\n";
}

// The pointer refers to a row of a constant table, so it stays valid for the whole run; nullptr
// means the option is unknown.
const OptionRow* findLong(const std::string& name) {
    for (const OptionRow& row : kOptions)
        if (name == row.name) return &row;
    for (const OptionRow& row : kPrintOptions)
        if (name == row.name) return &row;
    return nullptr;
}

// Only the first table is searched, as printing's options have no short form. The test for 0 keeps
// rows without a letter from ever matching.
const OptionRow* findShort(char letter) {
    for (const OptionRow& row : kOptions)
        if (row.letter != 0 && row.letter == letter) return &row;
    return nullptr;
}

// A whole number from 0 up, decimal digits only; -1 for anything else.
int wholeNumber(const std::string& text) {
    // Without this check an empty text would pass the loop and count as 0.
    if (text.empty()) return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        // Testing after every digit keeps the value at or below INT_MAX before the next
        // multiplication, so the wider type cannot overflow however long the text is. 2147483647
        // is accepted and 2147483648 gives -1.
        if (value > INT_MAX) return -1;
    }
    return static_cast<int>(value);
}

// A whole number from 1 up; 0 for anything else.
int positiveNumber(const std::string& text) {
    // The -1 for unreadable text is raised to 0, so "0" and "abc" end up the same and callers need
    // one test for both.
    return std::max(wholeNumber(text), 0);
}

// A count of bytes from 1 up, decimal digits only; 0 for anything else.
std::uint64_t byteCount(const std::string& text) {
    // Leading zeros count towards the 19, so a longer text is refused even if its value is small.
    if (text.empty() || text.size() > 19) return 0;  // 19 digits always fit in 64 bits
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// "A3, A4, ..., Tabloid": the paper names; with `standards`, a series' standard after its
// last name ("B4, B5 (JIS)").
std::string paperNames(bool standards) {
    std::string names;
    const std::span<const NamedPaper> papers = namedPapers();
    for (std::size_t i = 0; i < papers.size(); ++i) {
        names += std::string(names.empty() ? "" : ", ") + std::string(papers[i].name);
        const std::string_view standard = papers[i].standard;
        // The standard is printed only where the next row has a different one: B4 is followed by
        // another JIS row and gets nothing, B5 ends the run and gets "(JIS)". Rows of one standard
        // must therefore stand together in the table. The test for the last row comes first so
        // that papers[i + 1] is not read past the end.
        if (standards && !standard.empty() &&
            (i + 1 == papers.size() || papers[i + 1].standard != standard))
            names += " (" + std::string(standard) + ")";
    }
    return names;
}

// "sheets, saddle or saddle:N": the words of every layout.
std::string layoutChoices() {
    // The views passed on point into these strings, so the vector must live until the list has
    // been joined.
    const std::vector<std::string> words = layoutWords();
    return listedWithOr(std::vector<std::string_view>(words.begin(), words.end()));
}

// "sheets|saddle|saddle:N": the words of every layout, as --help shows them.
std::string layoutAlternatives() {
    std::string words;
    for (const std::string& word : layoutWords()) words += (words.empty() ? "" : "|") + word;
    return words;
}

// --help's description of the layouts, from their rows: "every 4 pages ...; all sheets ...;
// or signatures of N sheets each", wrapped under the option.
std::string layoutHelp() {
    std::string text;
    const std::span<const LayoutRow> rows = layoutRows();
    // The first row gets no separator and the last gets "; or ", so with two rows the second is
    // already the last.
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += std::string(i == 0                 ? ""
                            : i + 1 == rows.size() ? "; or "
                                                   : "; ") +
                std::string(rows[i].help);
    return helpParagraph(text);
}

// "png, jpg, bmp or pdf": the words of every output format.
std::string formatWords() {
    return listedWithOr(outputWords());
}

// The printing options as given, whatever their order; whether they count is decided once
// every option is read (printError).
struct PrintAsk {
    bool print = false;  // --print came
    bool only = false;   // --print-only came
    // Needed beside choice.copies so that printError can tell a --copies that was given from the
    // value the choice starts with.
    bool copies = false;
    // manualDuplex and faceUp have no flag beside them: their options can only switch them on, so
    // the fields themselves show that they were given.
    PrintChoice choice;
};

// Returns a usage error, or an empty text when the option was accepted.
std::string applyPrint(Id id, const std::string& value, PrintAsk& ask) {
    switch (id) {
        case Id::Print:  // only as --print=DEST: a bare --print is the default destination
            ask.print = true;
            // A bare --print arrives with an empty value. When the option is repeated the last one
            // counts, so --print=A --print goes back to the default destination.
            ask.choice.destination = value;
            break;
        case Id::PrintOnly:
            ask.only = true;
            break;
        case Id::Copies:
            ask.copies = true;
            ask.choice.copies = positiveNumber(value);
            // A count that is not a number has already become 0, so this one test covers bad text,
            // zero and too many. The value is stored before it is checked, which does no harm
            // because an error ends the parsing.
            if (ask.choice.copies == 0 || ask.choice.copies > kMaxCopies)
                return "--copies takes a whole number from 1 to " + std::to_string(kMaxCopies) +
                       ", not '" + value + "'";
            break;
        case Id::ManualDuplex:
            ask.choice.manualDuplex = true;
            break;
        // This is FaceUp: apply sends only the five printing ids here. A further printing option
        // needs its own case above, or it would switch face-up on.
        default:
            ask.choice.faceUp = true;
            break;
    }
    return {};
}

// The printing options that make no sense as given; empty when they do.
std::string printError(const PrintAsk& ask, const Options& o, bool plan) {
    // Finds an option that is meaningless without --print, to name it in the error. The order is
    // fixed here and does not follow the command line: --copies 2 --print-only is reported as
    // --print-only.
    const char* alone = ask.only                  ? "--print-only"
                        : ask.copies              ? "--copies"
                        : ask.choice.manualDuplex ? "--manual-duplex"
                        : ask.choice.faceUp       ? "--face-up"
                                                  : nullptr;
    if (!ask.print) return alone ? std::string(alone) + " goes with --print" : "";
    if (plan) return "--plan prints nothing: it does not go with --print";
    // --print-only is exempt because it prints a booklet that already exists, so the format of a
    // new one does not matter. The format is dereferenced, so the settings must hold one even when
    // --format was not given.
    if (!ask.only && !o.settings.format->wholeBook)
        return "--print prints the booklet of --format pdf only";
    return {};
}

// Applies one option and its value; a usage error, or empty.
std::string apply(const OptionRow& row, const std::string& value, Options& o, bool& plan,
                  BookletPaper& paper, PrintAsk& printing) {
    // Values go straight into the settings as they are read, so a repeated option overwrites the
    // earlier one. After an error the options are only partly filled.
    JoinSettings& in = o.settings;
    switch (row.id) {
        case Id::Help:
            o.mode = Mode::Help;
            break;
        case Id::Version:
            o.mode = Mode::Version;
            break;
        case Id::Plan:
            // Only noted here: the mode is settled after the last argument, when --print-only is
            // known too.
            plan = true;
            break;
        case Id::Quiet:
            o.quiet = true;
            break;
        case Id::Binding:
            if (value == "right")
                in.binding = Binding::Right;
            else if (value == "left")
                in.binding = Binding::Left;
            else
                return "--binding takes right or left, not '" + value + "'";
            break;
        case Id::Format: {
            const ImageFormat* format = formatByWord(value);
            // A format can be known and still not be one that spreads are written in. The null
            // test has to come before isOutput, which takes a reference.
            if (format == nullptr || !isOutput(*format))
                return "--format takes " + formatWords() + ", not '" + value + "'";
            in.format = format;
            break;
        }
        case Id::Gutter:
            // Kept as text, not converted: main reads the number after the page list has been
            // checked, so that refusals come in the same order as in a run.
            o.gutterText = value;
            break;
        case Id::Prefix:
            in.prefix = value;
            break;
        case Id::Digits:
            // Also left to main, which takes an empty text as the automatic digit count.
            o.digitText = value;
            break;
        case Id::Jobs:
            o.jobs = positiveNumber(value);
            if (o.jobs == 0) return "--jobs takes a whole number from 1 up, not '" + value + "'";
            break;
        case Id::Order:
            // The default order has no word of its own; it is chosen by leaving the option out.
            if (value != "natural") return "--order takes natural, not '" + value + "'";
            o.order = PageOrder::Natural;
            break;
        case Id::Layout:
            if (const std::optional<Layout> layout = layoutOfWord(value)) {
                in.layout = *layout;
            } else {
                return "--layout takes " + layoutChoices() + " (N sheets from 1 up), not '" +
                       value + "'";
            }
            break;
        case Id::Pad:
            if (value == "end")
                in.pad = Padding::End;
            else if (value == "before-last")
                in.pad = Padding::BeforeLast;
            else
                return "--pad takes end or before-last, not '" + value + "'";
            break;
        case Id::Creep:
            in.creep = wholeNumber(value);
            // 0 is accepted and means no shift, so only negative results, wholeNumber's mark for
            // bad text, are refused.
            if (in.creep < 0) return "--creep takes a whole number of pixels, not '" + value + "'";
            break;
        case Id::Dpi:
            in.dpi = positiveNumber(value);
            // 0 in the settings means that no resolution was given, so it cannot be allowed as a
            // value.
            if (in.dpi == 0 || in.dpi > kMaxDpi)
                return "--dpi takes a whole number from 1 to 100000, not '" + value + "'";
            break;
        case Id::Memory:
            in.memory = byteCount(value);
            // byteCount's 0 stands for bad text, for more than 19 digits and for a plain 0 alike.
            if (in.memory == 0)
                return "--memory takes a whole number of bytes from 1 up, not '" + value + "'";
            break;
        case Id::Paper: {
            const std::optional<Paper> size = parsePaper(value);
            if (!size)
                return "--paper takes " + paperNames(false) +
                       ", or WIDTHxHEIGHT in mm or in (210x297mm, 8.5x11in), not '" + value + "'";
            // The spelling is checked first, then the range, so that 5x297mm is told about its
            // short side and not about its form.
            if (!paperSidesAllowed(*size))
                return "--paper sides are 10 mm to 200 in (5080 mm), not '" + value + "'";
            // This assignment replaces the whole BookletPaper, including fit and marks. That is
            // why the two flags are gathered in `paper` and copied over at the end: --fit --paper
            // A4 must do the same as --paper A4 --fit.
            in.paper = BookletPaper{*size};
            break;
        }
        case Id::Fit:
            paper.fit = true;
            break;
        case Id::Marks:
            paper.marks = true;
            break;
        case Id::Print:
        case Id::PrintOnly:
        case Id::Copies:
        case Id::ManualDuplex:
        case Id::FaceUp:
            return applyPrint(row.id, value, printing);
    }
    return {};
}

}  // namespace

// The first error found ends the parsing and is the only one reported. Callers must look at error
// before using the options.
ParseResult parseArguments(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    bool plan = false;
    BookletPaper paper;  // --fit and --marks, whatever the order of --paper
    PrintAsk printing;
    bool optionsEnded = false;
    std::vector<std::string> folders;

    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // A lone "-" and an empty argument are taken as folders, and so is everything after "--",
        // which allows folder names that start with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            folders.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionRow* row = nullptr;
        std::string name;
        std::optional<std::string> value;
        if (arg[1] == '-') {
            // Only the first '=' splits, so --prefix=a=b has the value "a=b". With no '=' the
            // whole argument is the name.
            const std::size_t eq = arg.find('=');
            name = arg.substr(0, eq);
            // --prefix= sets a value that is present but empty, which differs from no value: the
            // next argument is then left alone.
            if (eq != std::string::npos) value = arg.substr(eq + 1);
            row = findLong(name);
        } else {
            // One letter per argument: whatever follows it is its value, so -qh is not -q -h but
            // an error, as -q takes no value.
            name = arg.substr(0, 2);
            row = findShort(arg[1]);
            if (arg.size() > 2) value = arg.substr(2);  // "-j4"
        }
        if (row == nullptr) {
            result.error = "unknown option " + name;
            return result;
        }
        if (row->takesValue && !value) {
            if (k + 1 >= args.size()) {
                result.error = "option " + name + " needs a value";
                return result;
            }
            // The next argument is taken whatever it looks like, so --gutter -5 passes "-5" on and
            // is refused later as negative, not as an unknown option. Advancing k keeps it from
            // being read again as a folder.
            value = args[++k];
        } else if (!row->takesValue && value && row->id != Id::Print) {
            // --print is let through because its value is optional. It can only be attached with
            // '=', since taking the next argument would swallow SOURCE in "--print SOURCE DEST".
            result.error = "option " + name + " takes no value";
            return result;
        }
        if (std::string error = apply(*row, value.value_or(""), o, plan, paper, printing);
            !error.empty()) {
            result.error = std::move(error);
            return result;
        }
        // Nothing after --help or --version is read and the checks below are skipped, so no
        // folders are needed. An error in an earlier argument still comes first.
        if (o.mode == Mode::Help || o.mode == Mode::Version) return result;
    }

    // From here on the rules that span several options are checked, in a fixed order.
    o.mode = plan ? Mode::Plan : Mode::Join;
    // o.jobs keeps the number asked for beside the one to be used, so that main can compare them
    // and warn when fewer are made at once.
    o.settings.jobs = jobsFor(o.jobs);
    // A creep of 0 moves nothing and goes with any layout.
    if (o.settings.creep > 0 && !nestsSheets(o.settings.layout)) {
        result.error =
            "--creep moves the pages of nested sheets: it needs --layout saddle or "
            "saddle:N";
        return result;
    }
    if (o.settings.dpi > 0 && !o.settings.format->wholeBook) {
        result.error = "--dpi sets the resolution of --format pdf only";
        return result;
    }
    // Chooses the option to name in the two errors below. It falls through to --marks even when
    // none of the three was given, but is used only where at least one was.
    const char* paperOption = o.settings.paper ? "--paper" : paper.fit ? "--fit" : "--marks";
    if ((o.settings.paper || paper.fit || paper.marks) && !o.settings.format->wholeBook) {
        result.error = std::string(paperOption) + " lays out the pages of --format pdf only";
        return result;
    }
    // --fit and --marks alone have no paper to act on, and there would be no BookletPaper to copy
    // them into.
    if (!o.settings.paper && (paper.fit || paper.marks)) {
        result.error = std::string(paperOption) +
                       " needs --paper: without it every page is its spread's own size";
        return result;
    }
    if (o.settings.paper) {
        o.settings.paper->fit = paper.fit;
        o.settings.paper->marks = paper.marks;
    }
    // This must come before PrintOnly is set below: it guarantees that --print-only came with
    // --print and without --plan.
    if (std::string error = printError(printing, o, plan); !error.empty()) {
        result.error = std::move(error);
        return result;
    }
    // An empty o.print is how main knows that nothing is to be printed, so it is set only when
    // --print was given.
    if (printing.print) o.print = printing.choice;
    if (printing.only) {
        // Replaces the Join set above. o.print is known to hold a choice here, and main's
        // printOnly dereferences it without a test.
        o.mode = Mode::PrintOnly;
        if (folders.size() != 1) {
            result.error = "--print-only takes one folder, DEST, whose booklet it prints";
            return result;
        }
        // The single folder is the destination; sourceFolder stays empty because no pages are
        // read.
        o.destFolder = folders[0];
        return result;
    }
    // A plan writes no files, so it takes SOURCE alone, and a second folder is an error.
    const std::size_t wanted = plan ? 1 : 2;
    if (folders.size() != wanted) {
        result.error =
            plan ? "--plan takes one folder, SOURCE" : "two folders are needed, SOURCE and DEST";
        return result;
    }
    o.sourceFolder = folders[0];
    if (!plan) o.destFolder = folders[1];
    return result;
}

// The option names and most descriptions are written out by hand, so a change to kOptions or to a
// limit such as the 64 jobs has to be made here as well.
std::string usageText() {
    std::string formats;
    for (std::string_view word : outputWords())
        formats += (formats.empty() ? "" : "|") + std::string(word);
    // Literals next to each other are joined by the compiler; a + is needed only around the parts
    // made at run time. helpParagraph and layoutHelp end with their own newline, while the joined
    // word lists do not and need one after them.
    return "Usage: folivane-cli [OPTIONS] SOURCE DEST\n"
           "  or:  folivane-cli --plan [OPTIONS] SOURCE\n"
           "  or:  folivane-cli --print[=DEST] --print-only [OPTIONS] DEST\n"
           "  or:  folivane-cli --help | --version\n"
           "Join the page images of SOURCE, in page order, into the spreads of a folded\n"
           "booklet, written to DEST: two spread images per sheet, or one PDF of the whole\n"
           "booklet. With --plan, print which pages each spread holds. Page images are the\n"
           "files ending in " +
           pageExtensions() +
           ".\n"
           "\n"
           "Options:\n"
           "  --binding right|left   binding direction (default right)\n"
           "  --layout " +
           layoutAlternatives() + "\n" + layoutHelp() +
           "  --pad end|before-last  blank pages to make the page count a multiple of 4, after\n"
           "                         the last page or before it (the back cover stays last)\n"
           "  --creep PIXELS         saddle layouts: the innermost sheet's pages move PIXELS\n"
           "                         toward the fold, the outer sheets' less\n"
           "  --gutter TEXT          blank gutter of TEXT pixels (0 or more) between the two\n"
           "                         pages\n"
           "  --format " +
           formats +
           "\n"
           "                         format of the spread files (default png); pdf writes\n"
           "                         every spread as a page of one file, booklet.pdf\n"
           "  --dpi N                the PDF's resolution (default: the one stored in the\n"
           "                         first page's file, else 300)\n"
           "  --paper SIZE           every PDF page SIZE, the spread centred on it, not scaled:\n" +
           helpParagraph(paperNames(true) + ", or WIDTHxHEIGHT in mm or in (210x297mm, 8.5x11in)") +
           "  --fit                  with --paper: spreads scaled down by one factor so that\n"
           "                         the largest fits (a larger spread is refused without it)\n"
           "  --marks                with --paper: crop marks at the spread's corners and fold\n"
           "                         marks at the fold, where the margin has room\n"
           "  --memory BYTES         the most memory the run's pages and spreads may hold at\n"
           "                         once; a spread waits until it fits (default: half of the\n"
           "                         memory available when the run starts)\n"
           "  --print[=DEST]         once the booklet is made, print it on the CUPS destination\n"
           "                         DEST (default: the default destination): two-sided on\n"
           "                         the short edge, unscaled, on the booklet's paper\n"
           "  --print-only           with --print: print DEST's booklet.pdf as it is, without\n"
           "                         making it; the only folder given is DEST\n"
           "  --copies N             with --print: N copies of the booklet (default 1)\n"
           "  --manual-duplex        with --print: side a of every sheet, then, once the stack\n"
           "                         is turned over and the terminal says so, side b (the\n"
           "                         default where the destination prints one side only)\n"
           "  --face-up              with --print: the printer lays its sheets face up (default\n"
           "                         face down), which sets the order of a manual duplex\n"
           "  --prefix TEXT          TEXT in front of every spread name; it holds no '/', as\n"
           "                         every file goes directly into DEST\n"
           "  --digits TEXT          the sheet number padded to TEXT digits (default: automatic)\n"
           "  --order natural        numbers in page names compared as numbers (2 before 10);\n"
           "                         by default digits compare as characters, as in the window\n"
           "  --plan                 print NAME<TAB>LEFT<TAB>RIGHT per spread instead of\n"
           "                         joining; a blank page shows as (blank)\n"
           "  -q, --quiet            no progress output\n"
           "  -j, --jobs N           at most N spreads made at once, up to 64 (default: the\n"
           "                         number of cores)\n"
           "  -h, --help             show this help and exit\n"
           "  -V, --version          show the version and exit\n"
           "\n"
           "Names in the plan and on the terminal are escaped: \\\\ for a backslash, \\t, \\n,\n"
           "\\r, and \\xHH for each byte of other control characters, of characters that\n"
           "reorder a line, and of bytes that are not UTF-8.\n"
           "\n"
           "Exit status: 0 done, 1 a spread failed or printing failed, 2 refused before any\n"
           "page was read or anything was sent to the printer, 130 interrupted.\n";
}

}  // namespace fv::cli
