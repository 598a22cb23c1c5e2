// folivane-cli as a user runs it: the built program on folders made here, its standard output,
// standard error, exit status and the files it leaves, including when it is interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hostile_pages.h"
#include "image/bitmap.h"
#include "image/bmp_reader.h"
#include "image/jpeg_errors.h"
#include "image/jpeg_reader.h"
#include "image/pixel_convert.h"
#include "image/png_reader.h"
#include "platform/files.h"
#include "test_support/icc_profile.h"
#include "test_support/jpeg_builder.h"
#include "test_support/page_files.h"
#include "test_support/pdf_render.h"
#include "test_support/png_builder.h"
#include "test_support/scratch_folder.h"

extern char** environ;

namespace fv {
namespace {

namespace fs = std::filesystem;
using test::Colour;
using test::makePages;
using test::pageColour;
using test::pageName;
using test::ScratchFolder;

struct Result {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

int exitStatus(int wait) {
    if (WIFEXITED(wait)) return WEXITSTATUS(wait);
    if (WIFSIGNALED(wait)) return 128 + WTERMSIG(wait);
    return -1;
}

// Starts folivane-cli with `args` and the standard descriptors that `arrange` sets up in
// `actions` (dup2 onto pipes, closes); returns its pid, -1 where it could not start.
template <typename Arrange>
pid_t spawnCliWith(const std::vector<std::string>& args, Arrange arrange) {
    std::vector<std::string> argv = {FOLIVANE_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    arrange(actions);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, FOLIVANE_CLI, &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Starts folivane-cli with `args`, standard output and standard error on pipes that the
// caller reads.
pid_t spawnCli(const std::vector<std::string>& args, int outFd, int errFd) {
    return spawnCliWith(args, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    });
}

// Reads both pipes to their end.
void drain(int outRead, int errRead, Result& r) {
    pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) continue;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
}

Result runCli(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = spawnCli(args, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    Result r;
    drain(out[0], err[0], r);
    int wait = 0;
    if (pid > 0 && waitpid(pid, &wait, 0) == pid) r.status = exitStatus(wait);
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

struct Folders {
    ScratchFolder dir;
    std::string src = dir.sub("src");
    std::string dest = dir.sub("dest");
    std::vector<std::string> written() const { return test::listDir(dest); }
};

TEST(Cli, PlanPairsPagesByBindingAndTheLastOptionStands) {
    Folders f;
    makePages(f.src, 8);
    struct Case {
        std::vector<std::string> options;
        std::string plan;
    };
    const Case cases[] = {
        {{},
         "1a\tp01.png\tp04.png\n1b\tp03.png\tp02.png\n2a\tp05.png\tp08.png\n2b\tp07.png\tp06."
         "png\n"},
        {{"--binding", "left"},
         "1a\tp04.png\tp01.png\n1b\tp02.png\tp03.png\n2a\tp08.png\tp05.png\n2b\tp06.png\tp07."
         "png\n"},
        {{"--binding", "left", "--binding=right"},
         "1a\tp01.png\tp04.png\n1b\tp03.png\tp02.png\n2a\tp05.png\tp08.png\n2b\tp07.png\tp06."
         "png\n"},
        {{"--prefix", "s_", "--digits", "3", "--gutter", "12", "--quiet"},
         "s_001a\tp01.png\tp04.png\ns_001b\tp03.png\tp02.png\n"
         "s_002a\tp05.png\tp08.png\ns_002b\tp07.png\tp06.png\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.begin(), "--plan");
        args.push_back(f.src);
        const Result r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.plan);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Cli, JoinWritesTheSpreadsOfEitherBinding) {
    for (const std::string binding : {"right", "left"}) {
        SCOPED_TRACE(binding);
        Folders f;
        makePages(f.src, 8);
        const Result r = runCli({"--binding", binding, "--gutter", "1", f.src, f.dest});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const auto err = lines(r.err);
        ASSERT_EQ(err.size(), 5u) << r.err;
        EXPECT_EQ(err[0], "written 1a (1/4)");
        EXPECT_EQ(err[4], "4 files written to " + f.dest);

        const int pairs[2][4][2] = {{{0, 3}, {2, 1}, {4, 7}, {6, 5}},
                                    {{3, 0}, {1, 2}, {7, 4}, {5, 6}}};
        const char* names[] = {"1a", "1b", "2a", "2b"};
        for (int n = 0; n < 4; ++n) {
            const int L = pairs[binding == "left"][n][0], R = pairs[binding == "left"][n][1];
            const Bitmap s =
                readPng(test::readFile(fs::path(f.dest) / (std::string(names[n]) + ".png")));
            EXPECT_EQ(s.width, (3 + L) + 1 + (3 + R)) << names[n];
            const Colour l = pageColour(L), rc = pageColour(R);
            EXPECT_EQ(pixelColor(s, 0, 0), (Rgb{l.r, l.g, l.b})) << names[n];
            EXPECT_EQ(pixelColor(s, s.width - 1, 1), (Rgb{rc.r, rc.g, rc.b})) << names[n];
        }
    }
}

// Started with standard input, output and error closed (as from cron or a daemon), the run
// writes the same files as with them open: no progress line lands in a file it opens.
TEST(Cli, ClosedStandardDescriptorsLeaveEveryFileIntact) {
    const auto runClosed = [](const std::vector<std::string>& args) {
        const pid_t pid = spawnCliWith(args, [](posix_spawn_file_actions_t& actions) {
            for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addclose(&actions, fd);
        });
        int wait = 0;
        return pid > 0 && waitpid(pid, &wait, 0) == pid ? exitStatus(wait) : -1;
    };
    for (const std::string format : {"png", "pdf"}) {
        for (const std::string jobs : {"1", "2"}) {
            SCOPED_TRACE(format + " --jobs " + jobs);
            Folders f;
            makePages(f.src, 16);
            const std::string reference = f.dir.sub("reference");
            std::vector<std::string> options = {"--format", format, "--jobs", jobs};
            // Pages two pixels high make PDF pages too small at the default resolution.
            if (format == "pdf") options.insert(options.end(), {"--dpi", "10"});
            std::vector<std::string> args = options;
            args.insert(args.end(), {f.src, reference});
            ASSERT_EQ(runCli(args).status, 0);
            args = options;
            args.insert(args.end(), {f.src, f.dest});
            ASSERT_EQ(runClosed(args), 0);
            const std::vector<std::string> files = test::listDir(reference);
            ASSERT_EQ(f.written(), files);
            for (const std::string& name : files)
                EXPECT_EQ(test::readFile(fs::path(f.dest) / name),
                          test::readFile(fs::path(reference) / name))
                    << name;
        }
    }
}

// Layouts and padding as the plan shows them; a blank page is "(blank)".
TEST(Cli, PlanOfLayoutsAndPadding) {
    struct Case {
        int pages;
        std::vector<std::string> options;
        std::string plan;
    };
    const Case cases[] = {
        {8,
         {"--layout", "saddle", "--binding", "left"},
         "1a\tp08.png\tp01.png\n1b\tp02.png\tp07.png\n2a\tp06.png\tp03.png\n2b\tp04.png\t"
         "p05.png\n"},
        {8,
         {"--layout=saddle"},
         "1a\tp01.png\tp08.png\n1b\tp07.png\tp02.png\n2a\tp03.png\tp06.png\n2b\tp05.png\t"
         "p04.png\n"},
        {12,
         {"--layout", "saddle:2", "--binding", "left"},
         "1a\tp08.png\tp01.png\n1b\tp02.png\tp07.png\n2a\tp06.png\tp03.png\n2b\tp04.png\t"
         "p05.png\n3a\tp12.png\tp09.png\n3b\tp10.png\tp11.png\n"},
        {6,
         {"--pad", "before-last", "--layout", "saddle"},
         "1a\tp01.png\tp06.png\n1b\t(blank)\tp02.png\n2a\tp03.png\t(blank)\n2b\tp05.png\t"
         "p04.png\n"},
        {5,
         {"--pad", "end"},
         "1a\tp01.png\tp04.png\n1b\tp03.png\tp02.png\n2a\tp05.png\t(blank)\n2b\t(blank)\t"
         "(blank)\n"},
    };
    for (const Case& c : cases) {
        Folders f;
        makePages(f.src, c.pages);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--plan", f.src});
        const Result r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.plan);
    }
}

// ".." after a folder that does not exist still names the folder before it, for the listing
// and for every page read.
TEST(Cli, FolderTextThroughAMissingFolderListsAndReadsThePages) {
    Folders f;
    makePages(f.src, 4);
    const std::string text = f.dir.path() + "/gone/../src";
    const Result plan = runCli({"--plan", text});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(plan.out, "1a\tp01.png\tp04.png\n1b\tp03.png\tp02.png\n");
    const Result join = runCli({"--quiet", text, f.dest});
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(f.written(), (std::vector<std::string>{"1a.png", "1b.png"}));
}

TEST(Cli, EveryOutputFormat) {
    struct Case {
        const char* word;
        const char* extension;
        Bitmap (*read)(const test::Bytes&);
    };
    const Case cases[] = {
        {"png", ".png", [](const test::Bytes& b) { return readPng(b); }},
        {"JPG", ".jpg", [](const test::Bytes& b) { return readJpeg(b); }},
        {"Bmp", ".bmp", [](const test::Bytes& b) { return readBmp(b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Folders f;
        makePages(f.src, 4);
        const Result r = runCli({"-q", "--format", c.word, "-j2", f.src, f.dest});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");  // --quiet
        const std::string a = std::string("1a") + c.extension, b = std::string("1b") + c.extension;
        ASSERT_EQ(f.written(), (std::vector<std::string>{a, b}));
        const Bitmap s = c.read(test::readFile(fs::path(f.dest) / a));
        EXPECT_EQ(s.width, 3 + 6);  // pages 1 and 4
        EXPECT_EQ(s.height, 2);
    }
}

// Every refusal before a page is read: exit 2, nothing written, the window's text on a line of
// its own and one English line naming the operand and the cause.
TEST(Cli, RefusalsWriteNothingAndExitWithTwo) {
    enum class Dest { Fine, Empty, TooLong, Missing, AFile, TheSource, InUse };
    struct Case {
        int pages;  // -1: no source folder at all; -2: an empty source folder text
        std::vector<std::string> options;
        Dest dest;
        bool plan;  // --plan refuses it too
        std::string message;
        std::string context;  // SRC and DEST stand for the folders
    };
    const Case cases[] = {
        {0,
         {},
         Dest::Fine,
         true,
         "変換元フォルダにPNGファイルが存在しません",
         "source folder 'SRC': no page images (files ending in exactly .png, .jpg, .bmp, .tif "
         "or .tiff)"},
        {6,
         {},
         Dest::Fine,
         true,
         "画像ファイルの枚数は4の倍数にしてください",
         "6 pages: the page count must be a multiple of 4 (--pad adds blank pages)"},
        {8,
         {"--gutter", "1O"},
         Dest::Fine,
         true,
         "'1O' は整数ではありません",
         "--gutter '1O': not a whole number of pixels"},
        {8,
         {"--gutter", ""},
         Dest::Fine,
         true,
         "'' は整数ではありません",
         "--gutter '': not a whole number of pixels"},
        {8,
         {"--digits", "x"},
         Dest::Fine,
         true,
         "'x' は整数ではありません",
         "--digits 'x': not a whole number"},
        {8,
         {"--gutter", "-150"},
         Dest::Fine,
         true,
         "'-150' は0以上の整数ではありません",
         "--gutter '-150': the pages would overlap"},
        {8,
         {"--gutter", "$FFFFFFF1"},
         Dest::Fine,
         true,
         "'$FFFFFFF1' は0以上の整数ではありません",
         "--gutter '$FFFFFFF1': the pages would overlap"},
        {-1,
         {},
         Dest::Fine,
         true,
         "指定されたパスが見つかりません",
         "source folder 'SRC': not found"},
        {-2,
         {},
         Dest::Fine,
         true,
         "パスに無効な文字が含まれています",
         "source folder '': empty, or holds a control character"},
        {8,
         {},
         Dest::Empty,
         false,
         "パスに無効な文字が含まれています",
         "destination folder '': empty, or holds a control character"},
        {8,
         {},
         Dest::TooLong,
         false,
         "指定されたパスが長すぎます",
         "destination folder 'DEST': path too long for the system"},
        {8,
         {"--prefix", "s/9"},
         Dest::Fine,
         false,
         "固定ファイル名に使用できない文字が含まれています",
         "--prefix 's/9': holds a path separator; every file is written directly in the "
         "destination folder"},
        {8,
         {"--prefix", "../elsewhere/", "--format", "pdf"},
         Dest::Fine,
         false,
         "固定ファイル名に使用できない文字が含まれています",
         "--prefix '../elsewhere/': holds a path separator; every file is written directly in "
         "the destination folder"},
        // The inner sheet's pages (5 to 8 pixels wide) move by the whole creep.
        {8,
         {"--layout", "saddle", "--creep", "10000"},
         Dest::Fine,
         false,
         "クリープはページの幅より小さくしてください",
         "--creep 10000: moves a page by its whole width or more; this book takes at most "
         "--creep 4"},
        {8,
         {"--layout", "saddle", "--creep", "5"},
         Dest::Fine,
         false,
         "クリープはページの幅より小さくしてください",
         "--creep 5: moves a page by its whole width or more; this book takes at most --creep 4"},
        {8,
         {},
         Dest::Missing,
         false,
         "指定されたパスが見つかりません",
         "destination folder 'DEST': not found"},
        {8,
         {},
         Dest::AFile,
         false,
         "指定されたパスが見つかりません",
         "destination folder 'DEST': not a folder"},
        {8,
         {},
         Dest::TheSource,
         false,
         "先フォルダが元フォルダと同じです",
         "destination folder 'DEST': the source folder itself; the spreads would be taken for "
         "pages by the next run"},
        {8,
         {},
         Dest::InUse,
         false,
         "先フォルダは別の結合処理が使用中です",
         "destination folder 'DEST': in use by another run"},
        // Pages 2 pixels high.
        {8,
         {"--format", "pdf"},
         Dest::Fine,
         false,
         "画像が小さすぎてPDFのページにできません",
         "spread 1a (9 x 2 pixels at 300 dpi) would be a PDF page of 2.16 x 0.48 pt, too small "
         "for PDF, whose page sides are over 3 units: --dpi 47 or lower makes it fit"},
        {8,
         {"--format", "pdf", "--dpi", "1", "--paper", "A4"},
         Dest::Fine,
         false,
         "見開きが用紙に収まりません",
         "spread 2a (17 x 2 pixels at 1 dpi) is 431.8 x 50.8 mm, larger than --paper (297 x 210 "
         "mm): --fit scales every spread down to fit, or choose a larger --paper"},
    };
    for (const Case& c : cases) {
        for (bool plan : {false, true}) {
            if (plan && !c.plan) continue;
            SCOPED_TRACE(c.context + (plan ? " --plan" : ""));
            Folders f;
            if (c.pages >= 0) makePages(f.src, c.pages);
            const std::string src = c.pages >= 0    ? f.src
                                    : c.pages == -1 ? f.src + "/missing"
                                                    : std::string();
            std::string dest = f.dest;
            std::optional<platform::FolderLock> lock;
            switch (c.dest) {
                case Dest::Fine:
                    break;
                case Dest::Empty:
                    dest.clear();
                    break;
                case Dest::TooLong:
                    dest = f.dest + "/" + std::string(300, 'n');
                    break;
                case Dest::Missing:
                    dest = f.dest + "/missing";
                    break;
                case Dest::AFile:
                    dest = f.dest + "/file";
                    test::writeFile(dest, {'x'});
                    break;
                case Dest::TheSource:
                    dest = f.src + "/../src/.";  // the same folder by another text
                    break;
                case Dest::InUse:
                    lock = platform::FolderLock::tryTake(f.dest);
                    ASSERT_TRUE(lock);
                    break;
            }
            std::vector<std::string> args = c.options;
            if (plan) args.push_back("--plan");
            args.push_back(src);
            if (!plan) args.push_back(dest);
            const Result r = runCli(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            std::string context = c.context;
            for (const auto& [from, to] : {std::pair{"SRC", src}, std::pair{"DEST", dest}})
                if (const auto at = context.find(from); at != std::string::npos)
                    context.replace(at, std::string(from).size(), to);
            EXPECT_EQ(r.err, c.message + "\nfolivane-cli: " + context + "\n");
            EXPECT_EQ(f.written(), c.dest == Dest::AFile ? std::vector<std::string>{"file"}
                                                         : std::vector<std::string>{});
            EXPECT_EQ(test::listDir(f.src).size(), static_cast<std::size_t>(std::max(c.pages, 0)));
        }
    }
}

// Folders the user cannot read or write: root reads and writes them all, so these run as an
// unprivileged user.
TEST(Cli, FoldersThatCannotBeReadOrWrittenAreRefusedWithTheSystemsReason) {
    Folders f;
    makePages(f.src, 4);
    const std::string closed = f.dir.sub("closed");
    ::chmod(closed.c_str(), 0711);  // others may pass through but not list it
    struct Case {
        std::string src, dest;
        std::string expected;
    };
    const Case cases[] = {
        {closed, f.dest,
         "変換元フォルダにPNGファイルが存在しません\nfolivane-cli: source folder '" + closed +
             "': cannot be read: Permission denied\n"},
        {f.src, f.dest,  // owned by root, 0755
         "先フォルダに書き込めません\nfolivane-cli: destination folder '" + f.dest +
             "': cannot be written: Permission denied\n"},
    };
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const int outcome = test::runUnprivileged([&] {
            const Result r = runCli({c.src, c.dest});
            return r.status == 2 && r.err == c.expected ? 0 : 1;
        });
        EXPECT_EQ(outcome, 0);
    }
    EXPECT_TRUE(f.written().empty());
}

// A page name can break neither a line of the plan nor the user's terminal: every control
// character, every byte that is not UTF-8 and the backslash come out escaped.
TEST(Cli, NamesAreEscapedInThePlanAndOnTheTerminal) {
    Folders f;
    const std::vector<std::string> names = {"1\t.png", "2\n.png", "3\\.png",
                                            "4\x1b]0;owned\x07\xff.png"};
    for (std::size_t p = 0; p < names.size(); ++p)
        test::writeFile(fs::path(f.src) / names[p], test::solidPng(3, 2, pageColour(int(p))));
    const Result plan = runCli({"--plan", f.src});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(plan.out,
              "1a\t1\\t.png\t4\\x1b]0;owned\\x07\\xff.png\n"
              "1b\t3\\\\.png\t2\\n.png\n");

    test::writeFile(fs::path(f.src) / names[3], {'b', 'a', 'd'});
    const Result join = runCli({"--prefix", "\x1b[2J", f.src, f.dest});
    EXPECT_EQ(join.status, 1);
    EXPECT_EQ(join.err.find('\x1b'), std::string::npos) << join.err;
    EXPECT_EQ(join.err.find('\xff'), std::string::npos) << join.err;
    EXPECT_NE(join.err.find("could not read page 4\\x1b]0;owned\\x07\\xff.png"), std::string::npos)
        << join.err;

    // What the user typed comes back escaped too: in a refusal's window text and in a usage
    // error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--gutter", "\x1b[2J", f.src, f.dest},
          {"--\x1b[2J", f.src, f.dest}}) {
        const Result refused = runCli(args);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err.find('\x1b'), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("\\x1b[2J"), std::string::npos) << refused.err;
    }
}

// What passes in silence in the window is said on one line here, and the run goes on.
TEST(Cli, WarningsOnOneLineEachAndTheRunGoesOn) {
    struct Case {
        std::vector<std::string> files;  // PNG pages unless they end otherwise; "!" = empty file
        std::vector<std::string> options;
        std::string warning;  // the line expected; empty for none
        std::string plan;     // the plan's first names, to see the order
    };
    const Case cases[] = {
        {{"p1.png", "p2.png", "p3.png", "p4.png", "w.JPG", "x.PNG", "y.jpeg", "z.Bmp"},
         {},
         "folivane-cli: warning: 4 file(s) left out for the spelling of their extension (pages "
         "end in exactly .png, .jpg, .bmp, .tif or .tiff): 'w.JPG', 'x.PNG', 'y.jpeg', ...",
         "1a\tp1.png\tp4.png"},
        {{"1.png", "2.png", "10.png", "11.png"},
         {},
         "folivane-cli: warning: '11.png' comes before '2.png': digits are compared as "
         "characters; --order natural compares numbers as numbers",
         "1a\t1.png\t2.png"},
        {{"1.png", "2.png", "10.png", "11.png"}, {"--order", "natural"}, "", "1a\t1.png\t11.png"},
        {{"p1.png", "p2.png", "p3.png", "p4.png"},
         {"-j", "100"},
         "folivane-cli: warning: --jobs 100: at most 64 spreads are made at once",
         "1a\tp1.png\tp4.png"},
        {{"p1.png", "!p2.bmp", "p3.png", "p4.png"},
         {},
         "folivane-cli: warning: page 'p2.bmp' is an empty image: its spread holds the other "
         "page alone",
         "1a\tp1.png\tp4.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        Folders f;
        int p = 0;
        for (const std::string& file : c.files) {
            if (file[0] == '!')
                test::writeFile(fs::path(f.src) / file.substr(1), {});
            else
                test::writeFile(fs::path(f.src) / file, test::solidPng(3, 2, pageColour(p++)));
        }
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--quiet", f.src, f.dest});
        const Result join = runCli(args);
        EXPECT_EQ(join.status, 0) << join.err;
        EXPECT_EQ(join.err, c.warning.empty() ? "" : c.warning + "\n");
        EXPECT_EQ(f.written().size(), 2u);

        args = c.options;
        args.insert(args.end(), {"--plan", f.src});
        const Result plan = runCli(args);
        EXPECT_EQ(plan.out.substr(0, c.plan.size()), c.plan);
    }
}

// Look-alikes of a run's unfinished files that no run of ours left, and a creep that cuts much
// of a page: named on a warning line each, and the run goes on.
TEST(Cli, KeptLookAlikesAndAWideCreepAreWarnedOf) {
    Folders f;
    makePages(f.src, 8, [](int) { return 40; });
    const std::string lookAlike = ".1a.png.0123456789abcdef.folivane-part";
    test::writeFile(fs::path(f.dir.path()) / "kept", {'k'});
    fs::create_hard_link(fs::path(f.dir.path()) / "kept", fs::path(f.dest) / lookAlike);
    const Result r = runCli({"--quiet", "--layout", "saddle", "--creep", "3", f.src, f.dest});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "folivane-cli: warning: 1 file(s) in the destination folder look like what a run "
              "leaves behind, but no run of ours left them, so they stay: '" +
                  lookAlike +
                  "'\n"
                  "folivane-cli: warning: the creep moves page 'p03.png' by 3 of its 40 pixels, "
                  "more than 5 %: that much of it is cut off at the fold\n");
    EXPECT_EQ(test::readFile(fs::path(f.dest) / lookAlike), test::Bytes{'k'});
    EXPECT_EQ(f.written().size(), 5u);
}

TEST(Cli, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* names;  // what the message must name
    };
    const Case cases[] = {
        {{}, "SOURCE and DEST"},
        {{"src"}, "SOURCE and DEST"},
        {{"a", "b", "c"}, "SOURCE and DEST"},
        {{"--plan", "a", "b"}, "--plan"},
        {{"--binding", "up", "a", "b"}, "--binding"},
        {{"--format", "gif", "a", "b"}, "--format"},
        {{"--format=jpeg", "a", "b"}, "--format"},
        {{"--jobs", "0", "a", "b"}, "--jobs"},
        {{"--jobs", "-1", "a", "b"}, "--jobs"},
        {{"--jobs", "2x", "a", "b"}, "--jobs"},
        {{"--jobs", "99999999999", "a", "b"}, "--jobs"},
        {{"--bogus", "a", "b"}, "--bogus"},
        {{"-x", "a", "b"}, "-x"},
        {{"-qx", "a", "b"}, "-q"},
        {{"-j", "a", "b"}, "--jobs"},
        {{"--quiet=yes", "a", "b"}, "--quiet"},
        {{"a", "b", "--prefix"}, "--prefix"},
        {{"--order", "numeric", "a", "b"}, "--order"},
        {{"--layout", "saddle:0", "a", "b"}, "--layout"},
        {{"--layout", "booklet", "a", "b"}, "--layout"},
        {{"--pad", "start", "a", "b"}, "--pad"},
        {{"--creep", "-1", "--layout", "saddle", "a", "b"}, "--creep"},
        {{"--creep", "3", "a", "b"}, "--creep"},  // sheets folded on their own do not creep
        {{"--dpi", "300", "a", "b"}, "--dpi"},    // PNG spreads carry no page size
        {{"--memory", "0", "a", "b"}, "--memory"},
        {{"--memory", "2G", "a", "b"}, "--memory"},
        {{"--memory", "-1", "a", "b"}, "--memory"},
        {{"--memory", "99999999999999999999", "a", "b"}, "--memory"},
        {{"--paper", "A4", "a", "b"}, "--paper"},
        {{"--fit", "a", "b"}, "--fit"},
        {{"--format", "pdf", "--fit", "a", "b"}, "--fit needs --paper"},
        {{"--format", "pdf", "--marks", "a", "b"}, "--marks needs --paper"},
        {{"--format", "pdf", "--paper", "A6", "a", "b"}, "--paper"},
        {{"--format", "pdf", "--paper", "210x297", "a", "b"}, "--paper"},
        {{"--format", "pdf", "--paper", "8.5x11.in", "a", "b"}, "--paper"},
        {{"--format", "pdf", "--paper", "9x297mm", "a", "b"}, "--paper"},
        {{"--format", "pdf", "--paper", "210x5081mm", "a", "b"}, "--paper"},
    };
    for (const Case& c : cases) {
        const Result r = runCli(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << shown << r.err;
        EXPECT_NE(r.err.find("Try 'folivane-cli --help'."), std::string::npos) << shown;
    }
}

TEST(Cli, HelpAndVersionLongAndShort) {
    for (const char* option : {"--version", "-V"}) {
        const Result version = runCli({option});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "folivane-cli 1.01\n");
    }
    for (const char* option : {"--help", "-h"}) {
        const Result help = runCli({option, "and", "anything", "after"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("folivane-cli --plan [OPTIONS] SOURCE"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
}

// A spread that fails ends the run with 1: the spreads before it stay, and after the window's
// message one line names the spread, the page or file, and the cause.
TEST(Cli, FailedSpreadEndsTheRunWithOneAndSaysWhy) {
    enum class Fault { Missing, NotAPng, ReadOnly, AFolder, BeyondTheBudget };
    struct Case {
        Fault fault;
        std::string cause;  // the line after the message; DEST and SRC stand for the folders
    };
    const Case cases[] = {
        {Fault::Missing,
         "spread 2b: could not read page p06.png: cannot open SRC/p06.png: No such file or "
         "directory"},
        {Fault::NotAPng, "spread 2b: could not read page p06.png: PNG: not a PNG signature"},
        {Fault::ReadOnly, "spread 2b: cannot write DEST/2b.png: the file is read-only"},
        {Fault::AFolder,
         "spread 2b: could not put DEST/2b.png in place: cannot replace DEST/2b.png: Is a "
         "directory"},
        {Fault::BeyondTheBudget,
         "spread 2b: its pages and the spread need 4.6 MB at once, more than the run's memory "
         "budget of 1.0 MB (--memory sets it)"},
    };
    for (const Case& c : cases) {
        for (const std::string jobs : {"1", "3"}) {
            SCOPED_TRACE(c.cause + ", jobs " + jobs);
            Folders f;
            makePages(f.src, 16, [](int) { return 20; });
            std::vector<std::string> args = {"--jobs", jobs, "--quiet"};
            const fs::path page6 = fs::path(f.src) / pageName(5),
                           target = fs::path(f.dest) / "2b.png";
            switch (c.fault) {
                case Fault::Missing:
                    fs::remove(page6);
                    fs::create_symlink("gone.png", page6);  // listed, but nothing opens
                    break;
                case Fault::NotAPng:
                    test::writeFile(page6, {'n', 'o', 't', ' ', 'p', 'n', 'g'});
                    break;
                case Fault::ReadOnly:
                    test::writeFile(target, {'o', 'l', 'd'});
                    fs::permissions(target, fs::perms::owner_read);
                    break;
                case Fault::AFolder:
                    fs::create_directory(target);
                    break;
                case Fault::BeyondTheBudget:
                    // Spread "2b" (7|6) of large pages needs more than the budget, which a few
                    // small spreads fit at once.
                    for (int p : {5, 6})
                        test::writeFile(fs::path(f.src) / pageName(p),
                                        test::solidPng(600, 600, pageColour(p)));
                    args.insert(args.end(), {"--memory", "1000000"});
                    break;
            }
            args.insert(args.end(), {f.src, f.dest});
            const Result r = runCli(args);
            EXPECT_EQ(r.status, 1);
            std::vector<std::string> expected = {"1a.png", "1b.png", "2a.png"};
            if (c.fault == Fault::ReadOnly || c.fault == Fault::AFolder)
                expected.push_back("2b.png");
            EXPECT_EQ(f.written(), expected);
            std::string cause = c.cause;
            for (const auto& [from, to] : {std::pair{"SRC", f.src}, std::pair{"DEST", f.dest}})
                for (auto at = cause.find(from); at != std::string::npos; at = cause.find(from))
                    cause.replace(at, std::string(from).size(), to);
            EXPECT_EQ(r.err, "ファイル出力に失敗しました。\nfolivane-cli: " + cause + "\n");
        }
    }
}

// A run held at a known point: standard error is a pipe with almost no room, so the program
// blocks in its next progress line soon after the first, holding its destination folder and
// with spreads in flight.
class HeldRun {
  public:
    HeldRun(const std::vector<std::string>& args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
        const int capacity = fcntl(err[1], F_SETPIPE_SZ, 4096);
        if (capacity <= 0) throw std::runtime_error("F_SETPIPE_SZ");
        // Leave room for a few progress lines only.
        filler_ = static_cast<std::size_t>(capacity) - 100;
        const std::string filler(filler_, '-');
        if (write(err[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
            throw std::runtime_error("write");
        pid_ = spawnCli(args, out[1], err[1]);
        close(out[1]);
        close(err[1]);
        outRead_ = out[0];
        errRead_ = err[0];
    }
    ~HeldRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            finish();
        }
    }

    // Waits until the program is blocked in its progress output; false after a minute.
    bool waitHeld() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int queued = 0; queued <= static_cast<int>(filler_);) {
            if (std::chrono::steady_clock::now() > deadline || pid_ <= 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (ioctl(errRead_, FIONREAD, &queued) != 0) return false;
        }
        return true;
    }
    void signal(int number) { kill(pid_, number); }

    // Lets the program go on to its end.
    Result finish() {
        Result r;
        drain(outRead_, errRead_, r);
        int wait = 0;
        if (pid_ > 0 && waitpid(pid_, &wait, 0) == pid_) r.status = exitStatus(wait);
        pid_ = -1;
        r.err.erase(0, std::min(filler_, r.err.size()));
        return r;
    }

  private:
    pid_t pid_ = -1;
    int outRead_ = -1, errRead_ = -1;
    std::size_t filler_ = 0;
};

// Every name in a folder, hidden ones included.
std::vector<std::string> everything(const std::string& folder) {
    return test::listDir(folder);
}

TEST(Cli, ASecondRunIntoTheSameFolderIsRefusedWhileTheFirstGoesOn) {
    Folders f;
    makePages(f.src, 16);
    HeldRun first({"--jobs", "2", f.src, f.dest});
    ASSERT_TRUE(first.waitHeld());
    const Result second = runCli({"--quiet", f.src, f.dest});
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err,
              "先フォルダは別の結合処理が使用中です\nfolivane-cli: destination folder '" + f.dest +
                  "': in use by another run\n");
    const Result done = first.finish();
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(f.written().size(), 8u);
}

// SIGKILL leaves no unfinished file: spreads are nameless until they are put in place. A file
// of that kind left under a hidden name (where a file system has no nameless files) is removed
// by the next run into the folder, and nothing else is.
TEST(Cli, KilledRunLeavesWholeSpreadsOnlyAndTheNextRunCleansUp) {
    Folders f;
    makePages(f.src, 16);
    {
        HeldRun run({"--jobs", "3", f.src, f.dest});
        ASSERT_TRUE(run.waitHeld());
        run.signal(SIGKILL);
        EXPECT_EQ(run.finish().status, 128 + SIGKILL);
    }
    const auto left = everything(f.dest);
    ASSERT_FALSE(left.empty());
    for (std::size_t k = 0; k < left.size(); ++k) {
        EXPECT_EQ(left[k], std::string(1, char('1' + k / 2)) + (k % 2 ? "b" : "a") + ".png");
    }

    const std::vector<std::string> others = {".notes.folivane-part",
                                             "2a.png.0123456789abcdef.folivane-part",
                                             ".2a.png.0123456789abcdeg.folivane-part", "keep.tmp"};
    for (const std::string& name : others) test::writeFile(fs::path(f.dest) / name, {'x'});
    test::writeFile(fs::path(f.dest) / ".2a.png.0123456789abcdef.folivane-part", {'x'});
    const Result rerun = runCli({"--quiet", f.src, f.dest});
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    std::vector<std::string> expected = others;
    for (const char* name :
         {"1a.png", "1b.png", "2a.png", "2b.png", "3a.png", "3b.png", "4a.png", "4b.png"})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(everything(f.dest), expected);
}

// A spread's data reaches the disk before its name does, and its folder is flushed after:
// seen in the system calls the program makes.
TEST(Cli, SpreadDataIsFlushedBeforeItIsPutInPlaceAndTheFolderAfter) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    Folders f;
    makePages(f.src, 8);
    const std::string trace = f.dir.path() + "/trace";
    // LeakSanitizer cannot work in a traced process: the sanitizer build leaves it out here.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=fdatasync,fsync,linkat,rename,renameat,"
        "renameat2 -o " +
        trace + " " FOLIVANE_CLI " --quiet --jobs 2 " + f.src + " " + f.dest;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const test::Bytes traced = test::readFile(trace);
    const auto calls = lines(std::string(traced.begin(), traced.end()));
    for (const std::string name : {"1a", "1b", "2a", "2b"}) {
        SCOPED_TRACE(name);
        const std::string target = "\"" + f.dest + "/" + name + ".png\"";
        const auto link = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.find("linkat(") != std::string::npos && c.find(target) != std::string::npos;
        });
        ASSERT_NE(link, calls.end());
        const std::size_t from = link->find("/proc/self/fd/") + 14;
        const std::string fd = link->substr(from, link->find('"', from) - from);
        EXPECT_NE(std::find_if(calls.begin(), link,
                               [&](const std::string& c) {
                                   return c.find("fdatasync(" + fd) != std::string::npos;
                               }),
                  link);
        EXPECT_NE(std::find_if(
                      link, calls.end(),
                      [](const std::string& c) { return c.find(" fsync(") != std::string::npos; }),
                  calls.end());
    }
}

// The signal comes while the held run still has most spreads to make.
TEST(Cli, SignalStopsTheRunAndLeavesOnlyWholeEarlierSpreads) {
    struct Case {
        int signal;
        const char* jobs;
    };
    const Case cases[] = {{SIGINT, "1"}, {SIGTERM, "3"}, {SIGINT, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + ", jobs " + c.jobs);
        Folders f;
        makePages(f.src, 40);

        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        const int capacity = fcntl(err[1], F_SETPIPE_SZ, 4096);
        ASSERT_GT(capacity, 0);
        // Leave room for a few progress lines only.
        const std::string filler(static_cast<std::size_t>(capacity) - 100, '-');
        ASSERT_EQ(write(err[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));

        const pid_t pid = spawnCli({"--jobs", c.jobs, f.src, f.dest}, out[1], err[1]);
        ASSERT_GT(pid, 0);
        close(out[1]);
        close(err[1]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int queued = 0; queued <= static_cast<int>(filler.size());) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no progress line";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_EQ(ioctl(err[0], FIONREAD, &queued), 0);
        }
        kill(pid, c.signal);

        Result r;
        drain(out[0], err[0], r);
        int wait = 0;
        ASSERT_EQ(waitpid(pid, &wait, 0), pid);
        EXPECT_EQ(exitStatus(wait), 130) << r.err;
        EXPECT_EQ(r.out, "");

        // Whole spreads of the plan, in order from the first, and nothing else: no temporary
        // file, no spread after a gap.
        const auto files = f.written();
        ASSERT_GE(files.size(), 1u);
        ASSERT_LT(files.size(), 10u);
        for (std::size_t k = 0; k < files.size(); ++k) {
            const std::string expected = (k / 2 + 1 < 10 ? "0" : "") + std::to_string(k / 2 + 1) +
                                         (k % 2 ? "b" : "a") + ".png";
            EXPECT_EQ(files[k], expected);
        }
        EXPECT_NE(r.err.find(std::to_string(files.size()) + " file"), std::string::npos) << r.err;
    }
}

// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> tool(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

bool haveTools() {
    return tool("command -v qpdf pdfinfo pdfimages pdftoppm").has_value();
}
constexpr const char* kToolsMissing =
    "qpdf or poppler-utils missing (scripts/setup.sh installs them)";

// Pages large enough for a PDF page at 600 dpi, whose sides are over 3 points: page p 30 + p
// pixels wide and 30 high.
std::vector<std::string> makePdfPages(const std::string& folder, int count) {
    return makePages(
        folder, count, [](int p) { return 30 + p; }, 30);
}

// A PNG page that stores `dpi` in its pHYs chunk, put right after IHDR.
test::Bytes pngWithDpi(const test::Bytes& png, std::uint32_t dpi) {
    const auto perMetre = static_cast<std::uint32_t>(dpi / 0.0254 + 0.5);
    test::Bytes chunk = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
    for (int k = 0; k < 2; ++k)
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.push_back(std::uint8_t(perMetre >> shift));
    chunk.push_back(1);  // the unit: metre
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, 13));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(std::uint8_t(crc >> shift));
    test::Bytes out(png.begin(), png.begin() + 33);  // signature and IHDR
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// Ctrl-C while a page is being decoded ends the run long before the page would be done (a
// small file of the largest progressive grey page the limits take: several seconds of
// decoding on a quiet machine), with one job and with several, and leaves nothing behind.
TEST(Cli, InterruptDuringALongDecodeEndsAtOnce) {
    for (const std::string jobs : {"1", "2"}) {
        SCOPED_TRACE("--jobs " + jobs);
        Folders f;
        makePages(f.src, 4);
        fs::remove(fs::path(f.src) / pageName(0));
        test::writeFile(fs::path(f.src) / "p01.jpg", test::jpegBomb(18000, 18000, 1, true));
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        const pid_t pid = spawnCli({"--jobs", jobs, f.src, f.dest}, out[1], err[1]);
        close(out[1]);
        close(err[1]);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // into the decode
        kill(pid, SIGINT);
        // A hang check, not a speed target: the whole page would take far longer.
        int wait = 0;
        pid_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while ((done = waitpid(pid, &wait, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &wait, 0);
            ADD_FAILURE() << "still decoding 3 s after Ctrl-C";
        }
        Result r;
        drain(out[0], err[0], r);
        EXPECT_EQ(exitStatus(wait), 130) << r.err;
        EXPECT_TRUE(everything(f.dest).empty());
    }
}

// One PDF of the whole booklet: every spread a page, in print order, holding exactly the
// pixels of the PNG spread of the same pages, at the resolution chosen; a run that fails or
// stops leaves no PDF.
TEST(Cli, PdfHoldsEverySpreadInPrintOrderAtItsResolution) {
    ASSERT_TRUE(haveTools()) << kToolsMissing;
    struct Case {
        std::vector<std::string> options;
        int storedDpi;  // in the first page's file; 0: none
        const char* booklet;
        std::string says;  // how the progress names the resolution
        double pointsPerPixel;
        int pages = 8;
    };
    const Case cases[] = {
        {{}, 0, "booklet.pdf", "at 300 dpi ('p01.png' stores none; the default)", 72.0 / 300},
        {{}, 600, "booklet.pdf", "at 600 dpi (stored in 'p01.png')", 72.0 / 600},
        {{"--dpi", "150", "--prefix", "zine_"},
         600,
         "zine_booklet.pdf",
         "at 150 dpi (--dpi)",
         72.0 / 150},
        {{"--layout", "saddle", "--binding", "left"},
         0,
         "booklet.pdf",
         "at 300 dpi ('p01.png' stores none; the default)",
         72.0 / 300},
        // Spread 2b is two blank pages of the last page's size.
        {{"--pad", "end"},
         0,
         "booklet.pdf",
         "at 300 dpi ('p01.png' stores none; the default)",
         72.0 / 300,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says + " " + (c.options.empty() ? "" : c.options[0]));
        Folders f;
        const auto pages = makePdfPages(f.src, c.pages);
        if (c.storedDpi > 0) {
            const fs::path first = fs::path(f.src) / pages[0];
            test::writeFile(first, pngWithDpi(test::readFile(first), c.storedDpi));
        }
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--format", "pdf", f.src, f.dest});
        const Result r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string pdf = f.dest + "/" + c.booklet;
        EXPECT_EQ(f.written(), std::vector<std::string>{c.booklet});
        EXPECT_NE(r.err.find("writing " + pdf + " " + c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(pdf + " written: 4 pages"), std::string::npos) << r.err;
        EXPECT_TRUE(tool("qpdf --check '" + pdf + "'"));

        // The reference: the same pages joined into PNG spreads.
        const std::string png = f.dir.sub("png");
        args = c.options;
        std::erase(args, std::string("--dpi"));
        std::erase(args, std::string("150"));
        args.insert(args.end(), {"--quiet", f.src, png});
        ASSERT_EQ(runCli(args).status, 0);
        // Each page rendered at the booklet's resolution by poppler, Ghostscript and MuPDF
        // shows the spread file's pixels.
        const int dpi = static_cast<int>(std::lround(72.0 / c.pointsPerPixel));
        const std::string info = tool("pdfinfo -f 1 -l 4 '" + pdf + "'").value_or("");
        EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
        const char* spreads[] = {"1a", "1b", "2a", "2b"};
        const std::string prefix(c.booklet, std::strlen(c.booklet) - std::strlen("booklet.pdf"));
        std::vector<test::ExpectedPage> expected;
        for (const char* spread : spreads)
            expected.push_back({test::rgbImageOf(readPng(test::readFile(
                                    fs::path(png) / (prefix + std::string(spread) + ".png")))),
                                {}});
        for (const std::string& fault :
             test::renderFaults(pdf, dpi, expected, f.dir.sub("rendered")))
            ADD_FAILURE() << fault;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(spreads[k]);
            const test::RgbImage& want = expected[static_cast<std::size_t>(k)].image;
            // "Page    N size:   W x   H pts", to two decimals.
            const std::string label = "Page    " + std::to_string(k + 1) + " size:";
            const std::size_t at = info.find(label);
            ASSERT_NE(at, std::string::npos) << info;
            double w = 0, h = 0;
            ASSERT_EQ(std::sscanf(info.c_str() + at + label.size(), "%lf x %lf", &w, &h), 2);
            EXPECT_NEAR(w, want.width * c.pointsPerPixel, 0.006);
            EXPECT_NEAR(h, want.height * c.pointsPerPixel, 0.006);
        }
    }
}

TEST(Cli, FailedOrStoppedPdfRunLeavesNoPdf) {
    {
        Folders f;
        const auto pages = makePdfPages(f.src, 8);
        test::writeFile(fs::path(f.src) / pages[5], {'b', 'a', 'd'});  // in spread 2b
        const Result r = runCli({"--quiet", "--format", "pdf", f.src, f.dest});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(everything(f.dest).empty());
    }
    {
        Folders f;
        makePdfPages(f.src, 40);
        HeldRun run({"--jobs", "2", "--format", "pdf", f.src, f.dest});
        ASSERT_TRUE(run.waitHeld());
        run.signal(SIGINT);
        const Result r = run.finish();
        EXPECT_EQ(r.status, 130);
        EXPECT_TRUE(everything(f.dest).empty());
        EXPECT_NE(r.err.find("no booklet written to " + f.dest + "/booklet.pdf"), std::string::npos)
            << r.err;
    }
    // A booklet that cannot be written where it goes: the first page finds it read-only, or
    // the finished file finds a folder in its place. What stood there stays as it was.
    struct InTheWay {
        bool folder;
        std::string cause;  // DEST stands for the destination folder
    };
    for (const InTheWay& c :
         {InTheWay{false, "spread 1a: cannot write DEST/booklet.pdf: the file is read-only"},
          InTheWay{true, "spread 2b: cannot replace DEST/booklet.pdf: Is a directory"}}) {
        SCOPED_TRACE(c.cause);
        for (const std::string jobs : {"1", "2"}) {
            Folders f;
            makePdfPages(f.src, 8);
            const fs::path booklet = fs::path(f.dest) / "booklet.pdf";
            if (c.folder) {
                fs::create_directory(booklet);
            } else {
                test::writeFile(booklet, {'o', 'l', 'd'});
                fs::permissions(booklet, fs::perms::owner_read);
            }
            const Result r = runCli({"--quiet", "--jobs", jobs, "--format", "pdf", f.src, f.dest});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(everything(f.dest), std::vector<std::string>{"booklet.pdf"});
            if (!c.folder) EXPECT_EQ(test::readFile(booklet), (test::Bytes{'o', 'l', 'd'}));
            std::string cause = c.cause;
            cause.replace(cause.find("DEST"), 4, f.dest);
            EXPECT_EQ(r.err, "ファイル出力に失敗しました。\nfolivane-cli: " + cause + "\n");
        }
    }
}

// --paper: every page the paper's size, turned to its spread, the spread centred on it at its
// own size, or with --fit at the one factor the command line names; --marks in the margin where
// it has room for them.
TEST(Cli, PdfOnPaperCentresEverySpread) {
    ASSERT_TRUE(haveTools()) << kToolsMissing;
    // At 127 dpi a millimetre is 5 pixels; rendered at 50.8 dpi, 2.
    constexpr double kPixelsPerMm = 5, kRenderedPerMm = 2;
    struct Case {
        std::vector<std::string> options;
        int pageWidth, pageHeight;
        const char* size;  // what pdfinfo says of every page
        double scale;
        bool marks;
        std::string says;  // a line of standard error
    };
    const Case cases[] = {
        // B5 pages on A4 at home.
        {{"--paper", "A4", "--fit"},
         910,
         1285,
         "841.89 x 595.276 pts (A4)",
         297.0 / 364,
         false,
         "--fit: every spread at 81.59 % of its size"},
        {{"--paper", "a3", "--marks"}, 910, 1285, "1190.55 x 841.89 pts (A3)", 1, true, ""},
        // A5 pages fill A4 exactly: no room for marks.
        {{"--paper", "A4", "--marks"},
         740,
         1050,
         "841.89 x 595.276 pts (A4)",
         1,
         false,
         "folivane-cli: warning: --marks: the paper leaves 0.0 mm beside the largest spread and "
         "the marks need 8 mm: no marks are drawn"},
        {{"--paper", "8.5x11in"}, 500, 600, "792 x 612 pts", 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        Folders f;
        makePages(
            f.src, 4, [&c](int) { return c.pageWidth; }, c.pageHeight);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--dpi", "127", "--format", "pdf", f.src, f.dest});
        const Result r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.says + "\n"), std::string::npos) << r.err;
        const std::string pdf = f.dest + "/booklet.pdf";
        EXPECT_TRUE(tool("qpdf --check '" + pdf + "'"));
        const std::string info = tool("pdfinfo -f 1 -l 2 '" + pdf + "'").value_or("");
        const std::string images = f.dir.sub("images");
        ASSERT_TRUE(tool("pdftoppm -r 50.8 -png '" + pdf + "' '" + images + "/p'"));
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NE(info.find("Page    " + std::to_string(k) + " size:  " + c.size),
                      std::string::npos)
                << info;
            // The spread is the pixels of the pages' colours; the marks are black, the rest
            // of the paper white.
            const Bitmap page =
                readPng(test::readFile(fs::path(images) / ("p-" + std::to_string(k) + ".png")));
            std::int32_t left = page.width, right = -1, top = page.height, bottom = -1;
            std::int64_t dark = 0;
            for (std::int32_t y = 0; y < page.height; ++y) {
                for (std::int32_t x = 0; x < page.width; ++x) {
                    const Rgb p = pixelColor(page, x, y);
                    if (p.r != p.g || p.g != p.b) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    } else if (p.r < 128) {
                        ++dark;
                    }
                }
            }
            const double width = 2 * c.pageWidth / kPixelsPerMm * kRenderedPerMm * c.scale;
            const double height = c.pageHeight / kPixelsPerMm * kRenderedPerMm * c.scale;
            EXPECT_NEAR(right + 1 - left, width, 1.0);
            EXPECT_NEAR(bottom + 1 - top, height, 1.0);
            EXPECT_NEAR(left, page.width - 1 - right, 1.0);
            EXPECT_NEAR(top, page.height - 1 - bottom, 1.0);
            EXPECT_EQ(dark > 0, c.marks) << dark;
        }
    }
}

}  // namespace
}  // namespace fv

namespace fv {
namespace {

// ---- The booklet of every kind of page ----------------------------------------------------

// A PNG of `h` rows of pseudo-random samples of the header's depth and colour type. `keyed`
// (8-bit grey or RGB): every third pixel the colour of the first, which a tRNS chunk before
// the image data makes transparent.
test::Bytes pngOf(const test::PngHeader& h, std::vector<std::pair<std::string, test::Bytes>> extra,
                  unsigned seed, bool keyed = false) {
    std::vector<test::Bytes> rows;
    const std::size_t pixel = static_cast<std::size_t>(h.bitsPerPixel() / 8);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        test::Bytes row(h.rowBytes());
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<std::uint8_t>((i * 37 + y * 91 + seed * 53) * 2654435761u >> 24);
        if (keyed && y > 0)
            for (std::size_t x = 0; x < h.width; ++x)
                if ((x + y) % 3 == 0) std::copy_n(rows[0].begin(), pixel, row.begin() + x * pixel);
        rows.push_back(row);
    }
    if (keyed) {
        test::Bytes trns;
        for (std::size_t i = 0; i < pixel; ++i) trns.insert(trns.end(), {0, rows[0][i]});
        extra.emplace_back("tRNS", trns);
    }
    return test::makePng(h, rows, extra);
}

// One of Ghostscript's own profiles (sRGB, sGray, its PostScript CMYK), as any page may
// carry them; a missing one fails the test.
test::Bytes ghostscriptProfile(const std::string& name) {
    std::error_code ec;
    for (const auto& version : fs::directory_iterator("/usr/share/ghostscript", ec)) {
        const fs::path file = version.path() / "iccprofiles" / name;
        if (fs::exists(file)) return test::readFile(file);
    }
    ADD_FAILURE() << "no Ghostscript profile " << name << " (scripts/setup.sh installs it)";
    return {};
}

test::Bytes iccpChunk(const test::Bytes& profile) {
    test::Bytes data = {'i', 'c', 'c', 0, 0};
    const test::Bytes z = test::zlibCompress(profile);
    data.insert(data.end(), z.begin(), z.end());
    return data;
}

struct PageKind {
    std::string name;  // the file name: page order, and the extension
    test::Bytes bytes;
    // What pdfimages -list says of its image: encoding, colour, components, bits.
    std::string listed;
    // How closely the engines draw it as the spread file shows it: 0 exactly; a JPEG page
    // within their decoders' differences, CMYK within their conversions.
    int tolerance;
};

// The engines' JPEG decoders (integer IDCTs, plain upsampling, smooth greys) against the
// reader's (float IDCT, fancy upsampling, 236 dithered greys); an sRGB profile's round trip.
constexpr int kJpegTolerance = 12;
// CMYK drawn through each engine's own conversion (poppler's and MuPDF's plain sums,
// Ghostscript's default profile, or the page's profile) against the reader's plain product:
// dark mixed inks come up to 100 levels apart, where a page drawn inverted, black or white is
// about 200 off.
constexpr int kCmykTolerance = 100;

// Rows of every page kind: 13 at 300 dpi make 3.12 points, above PDF's least page side.
constexpr int kKindRows = 13;

std::vector<PageKind> pageKinds() {
    using test::PngHeader;
    const auto png = [](std::uint8_t colorType, std::uint8_t depth, std::uint8_t interlace = 0) {
        PngHeader h;
        h.width = 13;
        h.height = kKindRows;
        h.colorType = colorType;
        h.depth = depth;
        h.interlace = interlace;
        return h;
    };
    test::Bytes palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(),
                       {std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3)});
    const test::Bytes gama100000 = {0, 1, 0x86, 0xA0}, gamaIdentity = {0, 0, 0xB1, 0x8F};
    const test::Bytes srgb = ghostscriptProfile("srgb.icc"),
                      sgray = ghostscriptProfile("default_gray.icc"),
                      cmyk = ghostscriptProfile("ps_cmyk.icc");
    const int kJpeg = kJpegTolerance, kCmyk = kCmykTolerance;
    std::vector<PageKind> k;
    // Sheet 1 and 2: pages that are not JPEG.
    k.push_back({"a1.png", pngOf(png(0, 1), {}, 1), "image gray 1 1", 0});
    k.push_back({"a2.png", pngOf(png(0, 2), {}, 2), "image gray 1 2", 0});
    k.push_back({"a3.png", pngOf(png(0, 4), {}, 3), "image gray 1 4", 0});
    k.push_back({"a4.png", pngOf(png(0, 8), {{"gAMA", gamaIdentity}}, 4), "image gray 1 8", 0});
    k.push_back({"a5.png", pngOf(png(2, 8), {}, 5), "image rgb 3 8", 0});
    k.push_back({"a6.png", pngOf(png(3, 4), {{"PLTE", palette}}, 6), "image index 1 4", 0});
    k.push_back({"a7.png", pngOf(png(2, 8), {}, 7, true), "image rgb 3 8", 0});
    k.push_back({"a8.png", pngOf(png(2, 8), {{"gAMA", gama100000}}, 8), "image rgb 3 8", 0});
    k.push_back({"b1.png", pngOf(png(0, 8, 1), {}, 9, true), "image gray 1 8", 0});
    k.push_back({"b2.png", pngOf(png(2, 16), {}, 10), "image rgb 3 8", 0});
    k.push_back({"b3.png", pngOf(png(4, 8), {}, 11), "image gray 1 8", 0});
    k.push_back(
        {"b4.png", pngOf(png(2, 8), {{"iCCP", iccpChunk(srgb)}}, 12), "image icc 3 8", kJpeg});
    // Sheets 3 and 4: JPEG.
    k.push_back(
        {"c1.jpg", test::jpegOf(16, kKindRows, JCS_GRAYSCALE, 1, false), "jpeg gray 1 8", kJpeg});
    k.push_back({"c2.jpg", test::jpegOf(15, kKindRows, JCS_RGB, 3, false), "jpeg rgb 3 8", kJpeg});
    k.push_back(
        {"c3.jpg", test::jpegOf(14, kKindRows, JCS_CMYK, 4, false), "jpeg cmyk 4 8", kCmyk});
    k.push_back(
        {"c4.jpg", test::jpegOf(13, kKindRows, JCS_GRAYSCALE, 1, true), "jpeg gray 1 8", kJpeg});
    k.push_back({"d1.jpg", test::jpegOf(12, kKindRows, JCS_RGB, 3, true), "jpeg rgb 3 8", kJpeg});
    k.push_back({"d2.jpg", test::jpegOf(11, kKindRows, JCS_CMYK, 4, true), "jpeg cmyk 4 8", kCmyk});
    k.push_back(
        {"d3.jpg", test::jpegOf(10, kKindRows, JCS_RGB, 3, false, srgb), "jpeg icc 3 8", kJpeg});
    k.push_back(
        {"d4.jpg", test::jpegOf(10, kKindRows, JCS_RGB, 3, false, srgb), "jpeg icc 3 8", kJpeg});
    // Sheet 5: grey and CMYK profiles, YCCK.
    k.push_back(
        {"e1.png", pngOf(png(0, 8), {{"iCCP", iccpChunk(sgray)}}, 13), "image icc 1 8", kJpeg});
    k.push_back({"e2.jpg", test::jpegOf(9, kKindRows, JCS_GRAYSCALE, 1, false, sgray),
                 "jpeg icc 1 8", kJpeg});
    k.push_back(
        {"e3.jpg", test::jpegOf(14, kKindRows, JCS_CMYK, 4, false, cmyk), "jpeg icc 4 8", kCmyk});
    k.push_back({"e4.jpg", test::jpegOf(15, kKindRows, JCS_CMYK, 4, true, {}, JCS_YCCK),
                 "jpeg cmyk 4 8", kCmyk});
    return k;
}

// What every page of the booklet of `kinds` (pages in the order listed, right binding, a gutter
// of 3) must show: the PNG spread files in `spreads`, each page within its kind's tolerance.
std::vector<test::ExpectedPage> expectedBooklet(const std::vector<PageKind>& kinds,
                                                const std::string& spreads) {
    const std::vector<std::string> spreadFiles = test::listDir(spreads);
    EXPECT_EQ(spreadFiles.size(), kinds.size() / 2);
    std::vector<test::ExpectedPage> expected;
    for (std::size_t s = 0; s < spreadFiles.size(); ++s) {
        const PageKind& left = kinds[s / 2 * 4 + (s % 2 == 0 ? 0 : 2)];
        const PageKind& right = kinds[s / 2 * 4 + (s % 2 == 0 ? 3 : 1)];
        const Bitmap spread = readPng(test::readFile(fs::path(spreads) / spreadFiles[s]));
        test::ExpectedPage page{test::rgbImageOf(spread), {}};
        // Where the spread file's transparent colour makes pixels transparent, the paper shows.
        if (spread.format.transparent)
            for (std::int32_t y = 0; y < spread.height; ++y)
                for (std::int32_t x = 0; x < spread.width; ++x)
                    if (pixelColor(spread, x, y) == spread.format.transparentColor)
                        std::fill_n(
                            &page.image.rgb[(static_cast<std::size_t>(y) * spread.width + x) * 3],
                            3, std::uint8_t{255});
        const auto decoded = [](const PageKind& k) {
            return k.name.ends_with(".png") ? readPng(k.bytes) : readJpeg(k.bytes);
        };
        const std::int32_t leftWidth = decoded(left).width, rightX = leftWidth + 3;
        // A spread file holds the right page in the left page's pixel format (a 1-bit left
        // page makes it black and white); the booklet draws each page in its own colours, as
        // the page file shows it.
        if (spread.format.bpp != 24 && spread.format.bpp != 32) {
            const test::RgbImage own = test::rgbImageOf(decoded(right));
            for (std::int32_t y = 0; y < own.height; ++y)
                std::copy_n(
                    &own.rgb[static_cast<std::size_t>(y) * own.width * 3], own.width * 3,
                    &page.image.rgb[(static_cast<std::size_t>(y) * page.image.width + rightX) * 3]);
        }
        page.areas.push_back({0, 0, leftWidth, spread.height, left.tolerance});
        page.areas.push_back({rightX, 0, spread.width - rightX, spread.height, right.tolerance});
        expected.push_back(std::move(page));
    }
    return expected;
}

// Each kind of page embedded as what a PDF can carry decides: JPEG as its own
// bytes, PNG rows as they are where the reader gives their samples unchanged, every other
// page decoded and compressed; one ICC object for one profile; and every page that is not
// JPEG nor colour-managed rendered at the booklet's resolution as the PNG spread shows it,
// a JPEG page within 6 levels of libjpeg's smooth decode of it.
TEST(Cli, PdfEmbedsEveryKindOfPageAsItCanAndDrawsTheSpreads) {
    ASSERT_TRUE(haveTools()) << kToolsMissing;
    Folders f;
    const std::vector<PageKind> kinds = pageKinds();
    for (const PageKind& k : kinds) test::writeFile(fs::path(f.src) / k.name, k.bytes);
    const std::string png = f.dir.sub("png");
    for (const std::string jobs : {"1", "2"}) {
        SCOPED_TRACE("--jobs " + jobs);
        fs::remove_all(f.dest);
        fs::create_directory(f.dest);
        const Result r =
            runCli({"--quiet", "--jobs", jobs, "--gutter", "3", "--format", "pdf", f.src, f.dest});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string pdf = f.dest + "/booklet.pdf";
        EXPECT_TRUE(tool("qpdf --check '" + pdf + "'"));

        // Images in page order: spread 1a holds pages 1 and 4, 1b pages 3 and 2, ...
        const std::string list = tool("pdfimages -list '" + pdf + "'").value_or("");
        std::vector<std::string> rows;
        std::istringstream lines(list);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream row(line);
            std::string page, num, type, w, h, colour, comp, bpc, enc;
            row >> page >> num >> type >> w >> h >> colour >> comp >> bpc >> enc;
            if (type == "image") rows.push_back(enc + " " + colour + " " + comp + " " + bpc);
        }
        // Every image, those with a profile too (pdfimages leaves out an image whose colour
        // space it cannot take).
        const int order[] = {0, 3, 2, 1};
        std::vector<const PageKind*> listed;
        for (std::size_t i = 0; i < kinds.size(); ++i)
            listed.push_back(&kinds[i / 4 * 4 + order[i % 4]]);
        ASSERT_EQ(rows.size(), listed.size()) << list;
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(rows[i], listed[i]->listed) << listed[i]->name;
        // JPEG pages are their files, byte for byte.
        const std::string images = f.dir.sub("images" + jobs);
        ASSERT_TRUE(tool("pdfimages -j '" + pdf + "' '" + images + "/i'"));
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (listed[i]->listed.rfind("jpeg", 0) != 0) continue;
            char name[32];
            std::snprintf(name, sizeof name, "i-%03zu.jpg", i);
            EXPECT_EQ(test::readFile(fs::path(images) / name), listed[i]->bytes) << listed[i]->name;
        }
        // One profile, one object, named by the three images that carry it.
        const test::Bytes file = test::readFile(pdf);
        const std::string text(file.begin(), file.end());
        const std::size_t icc = text.find("/N 3 /Alternate /DeviceRGB");
        ASSERT_NE(icc, std::string::npos);
        EXPECT_EQ(text.find("/N 3 /Alternate /DeviceRGB", icc + 1), std::string::npos);
        const std::string object = text.substr(text.rfind("\n", text.rfind(" 0 obj", icc)) + 1);
        const std::string named =
            "/ColorSpace [/ICCBased " + object.substr(0, object.find(' ')) + " 0 R]\n";
        std::size_t carriers = 0;
        for (std::size_t at = text.find(named); at != std::string::npos;
             at = text.find(named, at + 1))
            ++carriers;
        EXPECT_EQ(carriers, 3u);
    }

    // Every spread, drawn by poppler, Ghostscript and MuPDF, is the PNG spread file: exactly
    // where no JPEG, profile or CMYK is involved, else within the engine's differences.
    const Result spreadRun = runCli({"--quiet", "--gutter", "3", f.src, png});
    ASSERT_EQ(spreadRun.status, 0) << spreadRun.err;
    ASSERT_EQ(test::listDir(png).size(), kinds.size() / 2) << spreadRun.err;
    const std::vector<test::ExpectedPage> expected = expectedBooklet(kinds, png);
    for (const std::string& fault :
         test::renderFaults(f.dest + "/booklet.pdf", 300, expected, f.dir.sub("rendered")))
        ADD_FAILURE() << fault;
}

// A profile that is damaged or not for the page's colours is left out of the PDF, with one
// warning naming the page: the page draws in its device colours, as its spread file shows it.
TEST(Cli, PdfLeavesOutProfilesThatAreNotSoundWithAWarning) {
    ASSERT_TRUE(haveTools()) << kToolsMissing;
    test::Bytes cut = test::iccProfile();
    cut.resize(cut.size() - 20);
    test::Bytes noSignature = test::iccProfile();
    noSignature[36] = 'X';
    test::Bytes tagPastEnd = test::iccProfile();
    tagPastEnd[132 + 8] = 0x7F;  // the first tag's offset
    test::PngHeader grey, rgb;
    grey.width = rgb.width = 13;
    grey.height = rgb.height = kKindRows;
    rgb.colorType = 2;
    const std::vector<PageKind> kinds = {
        {"p1.png", pngOf(rgb, {{"iCCP", iccpChunk(cut)}}, 1), "", 0},
        {"p2.jpg", test::jpegOf(14, kKindRows, JCS_RGB, 3, false, noSignature), "", kJpegTolerance},
        {"p3.png", pngOf(grey, {{"iCCP", iccpChunk(test::iccProfile())}}, 2), "", 0},
        {"p4.jpg", test::jpegOf(15, kKindRows, JCS_RGB, 3, false, tagPastEnd), "", kJpegTolerance},
    };
    Folders f;
    for (const PageKind& k : kinds) test::writeFile(fs::path(f.src) / k.name, k.bytes);
    const Result r = runCli({"--quiet", "--gutter", "3", "--format", "pdf", f.src, f.dest});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string warnings;
    for (const char* page : {"p1.png", "p4.jpg", "p3.png", "p2.jpg"})
        warnings += "folivane-cli: warning: page '" + std::string(page) +
                    "' holds an ICC profile that is damaged or not for its colours: the PDF "
                    "draws the page without it, as its spread file shows it\n";
    EXPECT_EQ(r.err, warnings);
    const test::Bytes pdf = test::readFile(f.dest + "/booklet.pdf");
    EXPECT_EQ(std::string(pdf.begin(), pdf.end()).find("ICCBased"), std::string::npos);
    const std::string png = f.dir.sub("png");
    ASSERT_EQ(runCli({"--quiet", "--gutter", "3", f.src, png}).status, 0);
    for (const std::string& fault : test::renderFaults(
             f.dest + "/booklet.pdf", 300, expectedBooklet(kinds, png), f.dir.sub("rendered")))
        ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace fv
