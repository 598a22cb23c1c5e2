// folivane-cli printing through a CUPS server of the test's own (test_support/test_cupsd.h):
// the jobs' attributes as the server holds them, the printed PDF's pages drawn by poppler and
// matched against the booklet's own pages (order, paper, no scaling), the manual duplex
// answered on a pseudo-terminal, and the refusals that send nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "test_support/page_files.h"
#include "test_support/pdf_render.h"
#include "test_support/scratch_folder.h"
#include "test_support/test_cupsd.h"

// Starts the real command-line program as a child process and checks what reaches a print server
// that belongs to the test. A run makes a small booklet from coloured pages, sends it, and the
// test waits for the job to complete before it reads the attributes and the printed PDF. Printed
// pages are identified by drawing both PDFs and finding the closest booklet page for each, which
// yields lists such as 3, 1. Runs without a terminal go through runCli, and those that must answer
// a question go through TerminalRun. The child gets this process's environment, handed on through
// environ.
extern char** environ;

namespace fv {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::TestCupsd;

constexpr const char* kPdftoppm = "/usr/bin/pdftoppm";
constexpr const char* kPdfinfo = "/usr/bin/pdfinfo";
// The resolution pages are drawn at to be compared: enough to tell pages and halves apart.
constexpr int kDrawDpi = 20;
// Mean difference per colour channel under which two drawn pages are the same page.
constexpr double kSamePage = 12;

// FAIL() returns from this function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// their own test as well.
void needTool(const char* tool) {
    if (::access(tool, X_OK) != 0)
        FAIL() << tool << " is missing: run scripts/setup.sh (it installs poppler-utils)";
}

struct CliRun {
    // Stays -1 when the program could not be started.
    int status = -1;
    std::string err;
};

// Puts exits and deaths by signal into one number in the manner of a shell: exit code 2 gives 2,
// SIGKILL (9) gives 137.
int exitStatus(int wait) {
    if (WIFEXITED(wait)) return WEXITSTATUS(wait);
    return WIFSIGNALED(wait) ? 128 + WTERMSIG(wait) : -1;
}

// The pointers lead into the strings of args, which must therefore stay alive and unchanged until
// the spawn. The closing null is how the child finds the end of the list.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    return raw;
}

// folivane-cli with standard input from /dev/null and standard error kept.
CliRun runCli(std::vector<std::string> args, const ScratchFolder& scratch) {
    // The program's own path goes in as argument 0. This has to precede argvOf, since inserting
    // moves the strings its pointers lead to.
    args.insert(args.begin(), FOLIVANE_CLI);
    const std::string err = scratch.path() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // /dev/null is no terminal, and the refusals that speak of "no terminal" depend on that.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_TRUNC lets several runs share one scratch folder: each starts with an empty file, so an
    // earlier message cannot satisfy a later check.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    std::vector<char*> raw = argvOf(args);
    CliRun run;
    // posix_spawn returns 0 on success and an error number otherwise; waiting is right only in the
    // first case, when there is a child.
    if (posix_spawn(&pid, FOLIVANE_CLI, &actions, nullptr, raw.data(), environ) == 0) {
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        run.status = exitStatus(wait);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after waitpid, when the program has ended and its messages are complete.
    const test::Bytes bytes = test::readFile(err);
    run.err.assign(bytes.begin(), bytes.end());
    return run;
}

// Standard output of a command line run through the shell.
std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A command that cannot be started gives an empty text, which then fails the caller's
    // comparison.
    if (pipe == nullptr) return text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

// Every page of a PDF drawn by poppler, in a folder of its own under `folder` (removed after).
std::vector<test::RgbImage> draw(const fs::path& pdf, const fs::path& folder) {
    // Counts across calls because pagesShown draws two PDFs under the same folder, and each
    // drawing needs a folder that is not there yet.
    static int drawings = 0;
    const fs::path own = folder / ("draw-" + std::to_string(++drawings));
    fs::create_directory(own);
    std::vector<test::RgbImage> pages =
        test::renderPdf(test::Engine::Poppler, pdf.string(), kDrawDpi, own.string()).pages;
    fs::remove_all(own);
    return pages;
}

// How far a printed page is from a booklet page: the mean difference per channel, the
// printed page turned a quarter either way where the print system turned a landscape page
// onto portrait paper; far apart where the sizes differ.
double difference(const test::RgbImage& printed, const test::RgbImage& page) {
    // Far above kSamePage, so a page whose size fits in no position can never be taken for a
    // match.
    double best = 1e9;
    const bool turned = printed.width != page.width;
    for (const int turn : {0, 1, 2}) {
        // An unturned page is compared once, with turn 0; a turned one twice, with turns 1 and 2,
        // and the smaller difference counts.
        if ((turn != 0) != turned) continue;
        if (turned ? (std::abs(printed.width - page.height) > 1 ||
                      std::abs(printed.height - page.width) > 1)
                   : (std::abs(printed.height - page.height) > 1))
            continue;
        // Rounding may leave the sizes one pixel apart. Comparing just the area both pages have
        // keeps the coordinates below inside both images.
        const int w = std::min(page.width, turned ? printed.height : printed.width);
        const int h = std::min(page.height, turned ? printed.width : printed.height);
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Maps a point of the booklet page to the printed one. With a page of 234 x 165
                // printed as 165 x 234, its corner (0, 0) is looked up at (0, 233) for turn 1 and
                // at (164, 0) for turn 2.
                const int px = turn == 0 ? x : turn == 1 ? y : printed.width - 1 - y;
                const int py = turn == 0 ? y : turn == 1 ? printed.height - 1 - x : x;
                const Rgb a = printed.at(px, py), b = page.at(x, y);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
        // Divided by pixels times three channels, which makes the result a mean that can be held
        // against kSamePage whatever the page size.
        best = std::min(best, sum / (double(w) * h * 3));
    }
    return best;
}

// For each printed page, the booklet page (from 1) it shows; 0 where it shows none.
std::vector<int> pagesShown(const fs::path& printed, const fs::path& booklet,
                            const fs::path& folder) {
    const std::vector<test::RgbImage> book = draw(booklet, folder);
    std::vector<int> shown;
    for (const test::RgbImage& p : draw(printed, folder)) {
        int best = 0;
        // Starting at the threshold means a page has to be closer than 12 to count at all; if none
        // is, best keeps its 0.
        double bestDifference = kSamePage;
        for (std::size_t k = 0; k < book.size(); ++k) {
            const double d = difference(p, book[k]);
            if (d < bestDifference) {
                bestDifference = d;
                best = static_cast<int>(k) + 1;
            }
        }
        shown.push_back(best);
    }
    return shown;
}

// "595 x 842" for every page of a PDF.
std::vector<std::string> pageSizes(const fs::path& pdf) {
    // The wide page range makes pdfinfo print one size line per page instead of a single one for
    // the document. The path stands in single quotes, so it must contain none.
    const std::string info =
        output(std::string(kPdfinfo) + " -f 1 -l 9999 '" + pdf.string() + "' 2>/dev/null");
    std::vector<std::string> sizes;
    const std::regex line(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
    // Rounded to whole points so that A4, which is 595.28 x 841.89, reads "595 x 842".
    for (std::sregex_iterator m(info.begin(), info.end(), line), end; m != end; ++m)
        sizes.push_back(std::to_string(std::lround(std::stod((*m)[1]))) + " x " +
                        std::to_string(std::lround(std::stod((*m)[2]))));
    return sizes;
}

// Eight A5-like pages at 20 dpi, each its own colour: a booklet of two sheets whose spreads
// are a little wider than A4, so that --fit scales them.
std::string makeSource(const ScratchFolder& scratch) {
    const std::string source = scratch.path() + "/pages";
    fs::create_directory(source);
    // A5 is 148 mm wide, 116.5 pixels at 20 dpi, so 117 is slightly more: two side by side make
    // 234 against the 233.9 of A4's long side. Eight pages at four to a sheet give two sheets,
    // which is four booklet pages.
    test::makePages(
        source, 8, [](int) { return 117; }, 165);
    return source;
}

// Takes the ids in the order in which the program reported them, so the first pass of a manual
// duplex comes first.
std::vector<int> jobIdsIn(const std::string& text) {
    std::vector<int> ids;
    const std::regex sent(R"(job (\d+) sent)");
    for (std::sregex_iterator m(text.begin(), text.end(), sent), end; m != end; ++m)
        ids.push_back(std::stoi((*m)[1]));
    return ids;
}

TEST(PrintCups, AutomaticDuplexSendsTheBookletUnscaledOnItsPaper) {
    ASSERT_NO_FATAL_FAILURE(needTool(kPdftoppm));
    ASSERT_NO_FATAL_FAILURE(needTool(kPdfinfo));
    TestCupsd cupsd;
    ScratchFolder scratch;
    const std::string source = makeSource(scratch), out = scratch.path() + "/out";
    fs::create_directory(out);

    const CliRun run = runCli({"--format", "pdf", "--paper", "A4", "--fit", "--dpi", "20",
                               "--copies", "2", "--print=test", source, out},
                              scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int> jobs = cupsd.jobs();
    // Two copies are still one job: the number travels as an attribute and the server does the
    // repeating.
    ASSERT_EQ(jobs.size(), 1u);
    // The printed file is complete only once the job is, so this wait comes before any look at the
    // output.
    ASSERT_EQ(cupsd.waitForJob(jobs[0]), IPP_JSTATE_COMPLETED) << cupsd.errorLog();

    const auto job = cupsd.jobAttributes(jobs[0]);
    const std::pair<const char*, const char*> expected[] = {
        {"sides", "two-sided-short-edge"},
        {"print-scaling", "none"},
        {"fit-to-page", "false"},
        {"media", "iso_a4_210x297mm"},
        {"copies", "2"},
        {"job-name", "booklet.pdf"},
        {"multiple-document-handling", "separate-documents-collated-copies"},
    };
    // An absent attribute is shown as "(none)" and fails the comparison by name, where at() alone
    // would throw and end the test.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(job.count(name) ? job.at(name) : "(none)", value) << name;
    EXPECT_EQ(job.count("page-ranges"), 0u);

    // Both copies whole, in order, every page the booklet's own drawn unscaled on A4.
    const fs::path printed = cupsd.output("test");
    // Four booklet pages times two copies make eight. In the next check 1, 2, 3, 4 twice over
    // proves the copies collated; uncollated ones would repeat pages before the first copy is
    // through.
    EXPECT_EQ(pageSizes(printed), std::vector<std::string>(8, "595 x 842"));
    EXPECT_EQ(pagesShown(printed, out + "/booklet.pdf", scratch.path()),
              (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

// folivane-cli on a pseudo-terminal: its standard input, output and error.
class TerminalRun {
  public:
    // Opens the master end, which the test keeps, and gives the child the other end. grantpt and
    // unlockpt must come before the child opens its end by name. O_NOCTTY keeps the terminal from
    // becoming the controlling one.
    explicit TerminalRun(std::vector<std::string> args) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        // Copied into a string, since ptsname returns a buffer that a later call may overwrite.
        const std::string slave = ::ptsname(master_);
        args.insert(args.begin(), FOLIVANE_CLI);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&actions, fd, slave.c_str(), O_RDWR | O_NOCTTY, 0);
        // The master end belongs to the test; the child has no use for its inherited copy.
        posix_spawn_file_actions_addclose(&actions, master_);
        std::vector<char*> raw = argvOf(args);
        // After a failed spawn the value of pid_ cannot be relied on, so it is set back to the
        // mark for "no child".
        if (posix_spawn(&pid_, FOLIVANE_CLI, &actions, nullptr, raw.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Ends a child that is still waiting for an answer when an assertion leaves the test early.
    // The check of pid_ matters: kill with -1 would signal every process the user may signal.
    ~TerminalRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }

    // Reads until `text` has been shown (true) or the program ends or a minute passes.
    bool waitFor(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Searches everything shown so far, so a text that arrived with an earlier read is found
        // at once. The deadline is looked at between reads, each of which waits half a second at
        // most.
        while (shown_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !readSome()) return false;
        }
        return true;
    }
    void type(const std::string& text) {
        if (::write(master_, text.data(), text.size()) < 0) ADD_FAILURE() << "write failed";
    }
    // Reads on until the terminal closes and only then waits: a program blocked on a full terminal
    // buffer would never exit.
    int finish() {
        while (readSome()) {
        }
        int wait = 0;
        ::waitpid(pid_, &wait, 0);
        // The child has been collected, so the destructor must not signal a number the system may
        // have given to another process.
        pid_ = -1;
        return exitStatus(wait);
    }
    const std::string& shown() const { return shown_; }

  private:
    bool readSome() {
        pollfd p{master_, POLLIN, 0};
        // Nothing to read within half a second still returns true, as the program is merely quiet;
        // false is kept for a closed terminal.
        if (::poll(&p, 1, 500) <= 0) return true;
        char buffer[1024];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        // On Linux, reading the master fails with EIO once the last user of the other end is gone,
        // so a negative result is the normal end here.
        if (n <= 0) return false;  // the program closed the terminal
        shown_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string shown_;
};

TEST(PrintCups, ManualDuplexPrintsSideAAsksThenSideBInTheStackingsOrder) {
    ASSERT_NO_FATAL_FAILURE(needTool(kPdftoppm));
    // One server serves both cases, so the job ids are taken from what each run showed and not
    // from the server's list, which would include the earlier case.
    TestCupsd cupsd;
    struct Case {
        std::vector<std::string> options;
        const char* queue;
        // Of the four booklet pages, 1 and 3 are the fronts of the two sheets and 2 and 4 their
        // backs. Reverse order prints them as 3, 1 and then 4, 2.
        std::vector<int> first, second;  // booklet pages each pass prints, in order
        const char* order;
    };
    const Case cases[] = {
        // A queue without two-sided printing: a manual duplex whether asked or not.
        {{"--print=simplex"}, "simplex", {3, 1}, {4, 2}, "reverse"},
        {{"--print=test", "--manual-duplex", "--face-up"}, "test", {1, 3}, {2, 4}, "normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        ScratchFolder scratch;
        const std::string source = makeSource(scratch), out = scratch.path() + "/out";
        fs::create_directory(out);
        std::vector<std::string> args = {"--format", "pdf",   "--paper", "A4",
                                         "--fit",    "--dpi", "20"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {source, out});
        TerminalRun run(args);

        ASSERT_TRUE(run.waitFor(
            "Turn the printed stack over on its short edge and put it back in the tray"))
            << run.shown();
        const std::vector<int> firstJob = jobIdsIn(run.shown());
        // One job and no more: the second pass must not be sent before the question is answered.
        ASSERT_EQ(firstJob.size(), 1u) << run.shown();
        ASSERT_EQ(cupsd.waitForJob(firstJob[0]), IPP_JSTATE_COMPLETED) << cupsd.errorLog();
        const fs::path first = scratch.path() + "/first.pdf";
        // Copied away before Enter starts the second pass, whose pages are read from the same
        // queue's output afterwards.
        fs::copy_file(cupsd.output(c.queue), first);

        run.type("\n");
        ASSERT_EQ(run.finish(), 0) << run.shown();
        // The text shown is the whole run's, so both ids are in it, the first pass at index 0.
        const std::vector<int> jobs = jobIdsIn(run.shown());
        ASSERT_EQ(jobs.size(), 2u) << run.shown();
        ASSERT_EQ(cupsd.waitForJob(jobs[1]), IPP_JSTATE_COMPLETED) << cupsd.errorLog();

        const std::string booklet = out + "/booklet.pdf";
        EXPECT_EQ(pagesShown(first, booklet, scratch.path()), c.first);
        EXPECT_EQ(pagesShown(cupsd.output(c.queue), booklet, scratch.path()), c.second);
        // The ranges are the same for both cases; outputorder is what makes "1-1,3-3" come out as
        // 3, 1 or as 1, 3.
        const char* ranges[] = {"1-1,3-3", "2-2,4-4"};
        for (std::size_t k = 0; k < 2; ++k) {
            const auto job = cupsd.jobAttributes(jobs[k]);
            EXPECT_EQ(job.at("sides"), "one-sided");
            EXPECT_EQ(job.at("page-ranges"), ranges[k]);
            EXPECT_EQ(job.at("outputorder"), c.order);
            EXPECT_EQ(job.at("print-scaling"), "none");
            EXPECT_EQ(job.at("media"), "iso_a4_210x297mm");
        }
    }
}

TEST(PrintCups, AHeldJobIsAFailureWithTheReasonOfCups) {
    TestCupsd cupsd;
    ScratchFolder scratch;
    const std::string source = makeSource(scratch), out = scratch.path() + "/out";
    fs::create_directory(out);
    const CliRun run = runCli(
        {"--format", "pdf", "--paper", "A4", "--fit", "--dpi", "20", "--print=held", source, out},
        scratch);
    // Status 1, unlike the 2 of the refusals: the booklet was made and the job was sent, and the
    // failure came after that. So the file is expected to remain.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("on destination 'held' is held: job-hold-until-specified"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(out + "/booklet.pdf"));
}

TEST(PrintCups, PrintOnlyPrintsTheBookletAsItIsOnTheDefaultDestination) {
    ASSERT_NO_FATAL_FAILURE(needTool(kPdftoppm));
    TestCupsd cupsd;
    ScratchFolder scratch;
    const std::string source = makeSource(scratch), out = scratch.path() + "/out";
    fs::create_directory(out);
    // Makes the booklet without printing. The single job counted further down also shows that this
    // run sent none.
    ASSERT_EQ(
        runCli({"--format", "pdf", "--paper", "A4", "--fit", "--dpi", "20", source, out}, scratch)
            .status,
        0);
    // Kept to prove that printing leaves the file as it was, byte for byte.
    const test::Bytes before = test::readFile(out + "/booklet.pdf");

    const CliRun run = runCli({"--print", "--print-only", out}, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int> jobs = cupsd.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(cupsd.waitForJob(jobs[0]), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(cupsd.jobAttributes(jobs[0]).at("job-printer-uri").find("/printers/test") !=
                  std::string::npos,
              true);
    EXPECT_EQ(test::readFile(out + "/booklet.pdf"), before);
    // One entry in the folder, the booklet itself: printing has left no further file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

TEST(PrintCups, RefusalsSendNothing) {
    TestCupsd cupsd;
    ScratchFolder scratch;
    const std::string source = makeSource(scratch), out = scratch.path() + "/out",
                      empty = scratch.path() + "/empty";
    fs::create_directory(out);
    fs::create_directory(empty);
    const std::vector<std::string> make = {"--format", "pdf",   "--paper", "A4",
                                           "--fit",    "--dpi", "20"};
    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> said;  // parts of the refusal
    };
    const auto with = [&](std::vector<std::string> extra, const char* paper = "A4") {
        std::vector<std::string> args = make;
        // Index 3 is the value after "--paper" in make, so the order of that list must not change
        // without this line.
        args[3] = paper;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {source, out});
        return args;
    };
    const Case cases[] = {
        {with({"--print=test"}, "B4"),
         {"B4 (257 x 364 mm)", "destination 'test'", "A4", "Letter", "--paper"}},
        {with({"--print=nowhere"}), {"no destination 'nowhere'", "'test'", "'simplex'", "'held'"}},
        {with({"--print=stopped"}), {"'stopped' is stopped", "Paused by the test"}},
        {with({"--print=test", "--manual-duplex"}), {"--manual-duplex", "no terminal"}},
        {with({"--print=simplex"}), {"'simplex' prints one side only", "no terminal"}},
        {{"--print=test", "--print-only", empty}, {"booklet.pdf", "cannot be printed"}},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args, scratch);
        EXPECT_EQ(run.status, 2) << run.err;
        for (const char* part : c.said) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        // The folder is shared by the cases and must still be empty after each, which shows that a
        // refusal comes before the booklet is written.
        EXPECT_TRUE(fs::is_empty(out)) << run.err;
    }
    // Asked once after all the cases, so it covers the whole table.
    EXPECT_TRUE(cupsd.jobs().empty());
}

TEST(PrintOptions, UsageErrors) {
    ScratchFolder scratch;
    struct Case {
        std::vector<std::string> args;
        const char* names;  // what the message must name
    };
    // No print server is started and "a" and "b" are not created: these errors have to come from
    // the arguments alone. The copies 0 and 10000 are both refused, one from below and one from
    // above.
    const Case cases[] = {
        {{"--print", "a", "b"}, "--format pdf"},  // spread files are no booklet
        {{"--copies", "2", "a", "b"}, "--copies goes with --print"},
        {{"--manual-duplex", "a", "b"}, "--manual-duplex goes with --print"},
        {{"--face-up", "a", "b"}, "--face-up goes with --print"},
        {{"--print-only", "b"}, "--print-only goes with --print"},
        {{"--format", "pdf", "--print", "--copies", "0", "a", "b"}, "--copies"},
        {{"--format", "pdf", "--print", "--copies", "10000", "a", "b"}, "--copies"},
        {{"--format", "pdf", "--print", "--plan", "a"}, "--plan"},
        {{"--print", "--print-only", "a", "b"}, "--print-only takes one folder"},
        {{"--print-only=x", "--print", "b"}, "--print-only"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args, scratch);
        // The command line put together again, so that a failure tells which case it was.
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << shown << r.err;
        EXPECT_NE(r.err.find("Try 'folivane-cli --help'."), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace fv
