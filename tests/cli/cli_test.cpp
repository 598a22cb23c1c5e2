// folivane-cli as a user runs it: the built program on folders made here, its standard output,
// standard error, exit status and the files it leaves, including when it is interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "image/bitmap.h"
#include "image/bitmap_ops.h"
#include "image/bmp_reader.h"
#include "image/jpeg_reader.h"
#include "image/png_reader.h"
#include "test_support/page_files.h"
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

// Starts folivane-cli with `args`, standard output and standard error on pipes that the
// caller reads.
pid_t spawnCli(const std::vector<std::string>& args, int outFd, int errFd) {
    std::vector<std::string> argv = {FOLIVANE_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, FOLIVANE_CLI, &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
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
        const Result r = runCli({"--quiet", "--format", c.word, "--jobs", "2", f.src, f.dest});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");  // --quiet
        const std::string a = std::string("1a") + c.extension, b = std::string("1b") + c.extension;
        ASSERT_EQ(f.written(), (std::vector<std::string>{a, b}));
        const Bitmap s = c.read(test::readFile(fs::path(f.dest) / a));
        EXPECT_EQ(s.width, 3 + 6);  // pages 1 and 4
        EXPECT_EQ(s.height, 2);
    }
}

TEST(Cli, RefusalsWriteNothingAndExitWithTwo) {
    struct Case {
        int pages;
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {0, {}, "変換元フォルダにPNGファイルが存在しません"},
        {6, {}, "画像ファイルの枚数は4の倍数にしてください"},
        {8, {"--gutter", "1O"}, "'1O' は整数ではありません"},
        {8, {"--gutter", ""}, "'' は整数ではありません"},
        {8, {"--digits", "x"}, "'x' は整数ではありません"},
        {-1, {}, "指定されたパスが見つかりません"},  // no source folder at all
    };
    for (const Case& c : cases) {
        for (bool plan : {false, true}) {
            SCOPED_TRACE(c.message + (plan ? " --plan" : ""));
            Folders f;
            if (c.pages >= 0) makePages(f.src, c.pages);
            const std::string src = c.pages >= 0 ? f.src : f.src + "/missing";
            std::vector<std::string> args = c.options;
            if (plan) {
                args.push_back("--plan");
                args.push_back(src);
            } else {
                args.push_back(src);
                args.push_back(f.dest);
            }
            const Result r = runCli(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.message + "\n");
            EXPECT_TRUE(f.written().empty());
        }
    }
}

TEST(Cli, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"src"},
        {"a", "b", "c"},
        {"--plan", "a", "b"},
        {"--binding", "up", "a", "b"},
        {"--format", "gif", "a", "b"},
        {"--format=jpeg", "a", "b"},
        {"--jobs", "0", "a", "b"},
        {"--jobs", "-1", "a", "b"},
        {"--jobs", "2x", "a", "b"},
        {"--jobs", "99999999999", "a", "b"},
        {"--bogus", "a", "b"},
        {"-q", "a", "b"},
        {"--quiet=yes", "a", "b"},
        {"a", "b", "--prefix"},
    };
    for (const auto& args : cases) {
        const Result r = runCli(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_NE(r.err, "") << shown;
    }
}

TEST(Cli, HelpAndVersion) {
    const Result version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "folivane-cli 1.01\n");
    const Result help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("folivane-cli --plan [OPTIONS] SOURCE"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST(Cli, PageThatCannotBeReadEndsTheRunWithOne) {
    for (const std::string jobs : {"1", "3"}) {
        SCOPED_TRACE("jobs " + jobs);
        Folders f;
        makePages(f.src, 16);
        // Page 6 is the right page of the fourth spread, "2b".
        test::writeFile(fs::path(f.src) / pageName(5), {'n', 'o', 't', ' ', 'p', 'n', 'g'});
        const Result r = runCli({"--jobs", jobs, "--quiet", f.src, f.dest});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(f.written(), (std::vector<std::string>{"1a.png", "1b.png", "2a.png"}));
        const auto err = lines(r.err);
        ASSERT_EQ(err.size(), 2u) << r.err;
        EXPECT_EQ(err[0], "ファイル出力に失敗しました。");
        EXPECT_EQ(err[1].rfind("spread 2b: could not read page p06.png", 0), 0u) << err[1];
    }
}

// The run is held at a known point: standard error is a pipe with almost no room, so the
// program blocks in its next progress line soon after the first; the signal comes while it
// still has most spreads to make.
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

}  // namespace
}  // namespace fv
