// step_bench: each step of one spread (reading both pages, composition, writing the spread) timed
// beside its floor on the same pixels in the same run, and the peak memory of one whole spread
// in a fresh process beside its budget. Run by hand; nothing here is a test. See README.md.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/floors.h"
#include "bench/page_files.h"
#include "bench/page_generator.h"
#include "common/failure.h"
#include "image/bmp_reader.h"
#include "image/bmp_writer.h"
#include "image/formats.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "image/png_reader.h"
#include "image/png_writer.h"
#include "spreads/compose.h"
#include "spreads/page_reader.h"
#include "spreads/spread_writer.h"

namespace fs = std::filesystem;
using namespace fvbench;

namespace {

// Every step must stay within this factor of its floor.
constexpr double kTarget = 1.10;
// What one spread may hold beyond its two pages and the spread: file bytes, zlib's and
// libjpeg's state, the program itself.
constexpr std::size_t kMemorySlack = std::size_t{8} << 20;
// Allocations from this size on get their own mapping, every time. Without it glibc moves its
// threshold after the first free and later buffers come back already paged in, so a step's
// time would depend on what ran before it.
constexpr int kMmapThreshold = 1 << 20;
// Steps of a few tens of ms (BMP, composition) get this many samples per run: their medians
// move with every neighbour on the machine.
constexpr int kCheapRepeat = 3;

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Processor time of the whole process (every thread, user and system), in ms. The machine is
// shared, so wall time mostly measures the neighbours; wall time is kept beside it.
struct Sample {
    double cpu = 0, wall = 0;
    Sample& operator+=(const Sample& o) {
        cpu += o.cpu, wall += o.wall;
        return *this;
    }
};

double cpuNowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

Sample measure(const std::function<void()>& f) {
    const double c0 = cpuNowMs();
    const auto t0 = Clock::now();
    f();
    return {cpuNowMs() - c0, std::chrono::duration<double, std::milli>(Clock::now() - t0).count()};
}

double timeMs(const std::function<void()>& f) {
    return measure(f).cpu;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Medians of processor and wall time taken separately.
Sample median(const std::vector<Sample>& v) {
    std::vector<double> cpu, wall;
    for (const Sample& x : v) cpu.push_back(x.cpu), wall.push_back(x.wall);
    return {median(cpu), median(wall)};
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    Bytes bytes(ec ? 0 : size);
    if (!in || ec ||
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    return bytes;
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

// Writes through a file descriptor, as a spread file is written.
struct FdSink {
    int fd;
    void operator()(const std::uint8_t* p, std::size_t n) const {
        while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w <= 0) throw fv::Failure(fv::Reason::FileWrite, "write failed");
            p += w, n -= static_cast<std::size_t>(w);
        }
    }
};

// One format's reader and writer as the benchmark calls them.
enum class Format { Png, Jpeg, Bmp };
const char* formatName(Format f) {
    return f == Format::Png ? "PNG" : f == Format::Jpeg ? "JPEG" : "BMP";
}
const char* formatExt(Format f) {
    return f == Format::Png ? "png" : f == Format::Jpeg ? "jpg" : "bmp";
}

fv::Bitmap ourRead(Format f, std::span<const std::uint8_t> bytes) {
    switch (f) {
        case Format::Png:
            return fv::readPng(bytes);
        case Format::Jpeg:
            return fv::readJpeg(bytes);
        case Format::Bmp:
            return fv::readBmp(bytes);
    }
    return {};
}

void ourWrite(Format f, const fv::Bitmap& spread, const fv::ByteSink& sink) {
    switch (f) {
        case Format::Png:
            return fv::writePng(spread, sink);
        case Format::Jpeg:
            return fv::writeJpeg(spread, sink);
        case Format::Bmp:
            return fv::writeBmp(spread, sink);
    }
}

// One row of the table: the samples of our step and of its floor, per spread.
struct Row {
    std::string step;
    std::vector<Sample> ours, floor;
    std::string oursError;

    void addOurs(const std::function<void()>& f) {
        if (!oursError.empty()) return;
        try {
            ours.push_back(measure(f));
        } catch (const fv::Failure& e) {
            oursError = e.what();
        }
    }

    // One sample of each, ours first on even turns and the floor first on odd ones, so that
    // neither always meets the cache, the allocator and the page cache as the other left them.
    void addBoth(int turn, const std::function<void()>& oursStep,
                 const std::function<void()>& floorStep) {
        if (turn % 2 == 0) addOurs(oursStep);
        floor.push_back(measure(floorStep));
        if (turn % 2 != 0) addOurs(oursStep);
    }
};

void printTable(const std::vector<Row>& rows, int runs) {
    std::printf(
        "| step | ours (ms) | floor (ms) | ratio | target | result | wall: ours / floor (ms) |\n");
    std::printf("|---|---:|---:|---:|---:|---|---:|\n");
    for (const Row& r : rows) {
        const Sample f = median(r.floor);
        if (!r.oursError.empty() || r.ours.empty()) {
            std::printf("| %s | %s | %.1f | - | %.2f | not measured | - / %.1f |\n", r.step.c_str(),
                        r.oursError.empty() ? "-" : r.oursError.c_str(), f.cpu, kTarget, f.wall);
            continue;
        }
        const Sample o = median(r.ours);
        const double ratio = o.cpu / f.cpu;
        std::printf("| %s | %.1f | %.1f | %.2f | %.2f | %s | %.1f / %.1f |\n", r.step.c_str(),
                    o.cpu, f.cpu, ratio, kTarget, ratio <= kTarget ? "pass" : "FAIL", o.wall,
                    f.wall);
    }
    std::printf(
        "\nms: processor time of the step (median of %d runs, mean over the spreads); reading\n"
        "covers both pages of the spread\n",
        runs);
}

// ---------------------------------------------------------------------------------------------
// Peak memory of one spread, in a fresh process: read L, read R, compose, write.

// One spread of the join run as the run does it: readPageInto reads L.ext and R.ext from `folder`,
// composition, writeSpread writes out.ext there.
int peakChild(const std::string& folder, const std::string& ext) {
    try {
        fv::Bitmap l, r;
        fv::readPageInto(l, "L." + ext, folder);
        fv::readPageInto(r, "R." + ext, folder);
        fv::composeSpread(l, r, 0);
        fv::writeSpread(l, folder, "out", *fv::formatByWord(ext));
    } catch (const fv::Failure& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    return 0;
}

// Runs this program again with `args`; returns the child's peak resident size in bytes, or
// nothing when it failed.
std::optional<std::size_t> peakOf(const std::vector<std::string>& args, std::string* error) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 2);
        ::close(pipeFd[0]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    ::close(pipeFd[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        if (error) *error = text.empty() ? "child failed" : text;
        return std::nullopt;
    }
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

double mib(std::size_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

// ---------------------------------------------------------------------------------------------

struct Page {
    fv::Bitmap generated;
    Bytes file[3];  // indexed by Format
};

constexpr Format kFormats[] = {Format::Png, Format::Jpeg, Format::Bmp};
constexpr int kFormatCount = 3;
int index(Format f) {
    return static_cast<int>(f);
}

// Rows of one kind's table: reading in each format, composition, writing in each format.
enum { kRead = 0, kCompose = kRead + kFormatCount, kWrite, kRows = kWrite + kFormatCount };

// Steps of a few tens of ms get kCheapRepeat samples per run; the codecs' steps one.
int repeatsOf(Format f) {
    return f == Format::Bmp ? kCheapRepeat : 1;
}

// What one format's pages and spread come to as read, for the memory budget.
struct Sizes {
    std::size_t page = 0, spread = 0;
    int bpp = 0;
};

void benchKind(PageKind kind, int runs, int spreads, bool memory) {
    // The spread that every writer gets is composed from the pages as read from `source`: the
    // colour page's PNG, the comic page's scanner JPEG (8 bpp, 236 greys).
    const Format source = kind == PageKind::Colour ? Format::Png : Format::Jpeg;
    std::string note;

    // Per spread: the median of its runs; the table shows the mean of those over the spreads.
    Row total[kRows];
    for (Format f : kFormats) {
        total[kRead + index(f)].step = std::string("read ") + formatName(f) + " (2 pages)";
        total[kWrite + index(f)].step = std::string("write ") + formatName(f) + " spread";
    }
    total[kCompose].step = "compose";
    std::size_t fileBytes[kFormatCount] = {};
    Sizes sizes[kFormatCount];
    std::int32_t pageW = 0, pageH = 0, spreadW = 0, spreadH = 0;
    fs::path memDir;

    for (int s = 0; s < spreads; ++s) {
        Page pages[2];
        for (int side = 0; side < 2; ++side) {
            Page& p = pages[side];
            p.generated = makePage(kind, static_cast<std::uint32_t>(2 * s + side));
            for (Format f : kFormats) {
                p.file[index(f)] = encodePage(p.generated, formatExt(f), kind, &note);
                fileBytes[index(f)] += p.file[index(f)].size();
            }
        }

        // The pages as our readers give them (the generated ones where a reader fails).
        fv::Bitmap asRead[2];
        for (Format f : kFormats) {
            fv::Bitmap page[2];
            for (int side = 0; side < 2; ++side) {
                try {
                    page[side] = ourRead(f, pages[side].file[index(f)]);
                } catch (const fv::Failure&) {
                    page[side] = cloneBitmap(pages[side].generated);
                }
            }
            const std::int32_t w = page[0].width + page[1].width;
            const std::int32_t h = std::max(page[0].height, page[1].height);
            sizes[index(f)] = {page[0].byteSize(),
                               fv::rowStride(w, page[0].format.bpp) * static_cast<std::size_t>(h),
                               page[0].format.bpp};
            if (f == source) asRead[0] = std::move(page[0]), asRead[1] = std::move(page[1]);
        }
        pageW = asRead[0].width, pageH = asRead[0].height;
        spreadW = asRead[0].width + asRead[1].width;
        spreadH = std::max(asRead[0].height, asRead[1].height);

        Row r[kRows];
        fv::Bitmap spread;
        Bytes filtered, rgb, bmpBytes;
        std::size_t jpegSize = 0;
        // BMP spreads go to a file: ours through the run's own spread writer (a nameless file,
        // gathered writes, flushed and linked in, its folder flushed), the floor as one
        // write() of the same bytes, flushed to the disk with its folder: what a file that must
        // survive a crash cannot avoid.
        const fs::path bmpDir = fs::temp_directory_path();
        const fs::path bmpTarget = bmpDir / "folivane-step-bench.bmp";
        const fs::path floorTarget = bmpDir / "folivane-step-bench-floor.bmp";
        for (int run = 0; run < runs; ++run) {
            // Reading: both pages.
            for (Format f : kFormats) {
                Row& row = r[kRead + index(f)];
                const Bytes* file[2] = {&pages[0].file[index(f)], &pages[1].file[index(f)]};
                for (int rep = 0; rep < repeatsOf(f); ++rep) {
                    row.addBoth(
                        run + rep,
                        [&] {
                            for (const Bytes* b : file) ourRead(f, *b);
                        },
                        [&] {
                            for (const Bytes* b : file) {
                                if (f == Format::Png)
                                    floorReadPng(*b);
                                else if (f == Format::Jpeg)
                                    floorDecodeJpeg(*b);
                                else
                                    floorReadBmp(*b);
                            }
                        });
                }
            }

            for (int rep = 0; rep < kCheapRepeat; ++rep) {
                fv::Bitmap left = cloneBitmap(asRead[0]);
                fv::Bitmap floorLeft = cloneBitmap(asRead[0]);
                r[kCompose].addBoth(
                    run + rep, [&] { fv::composeSpread(left, asRead[1], 0); },
                    [&] { floorCompose(floorLeft, asRead[1]); });
                if (run == 0 && rep == 0) {
                    spread = r[kCompose].oursError.empty() ? std::move(left) : std::move(floorLeft);
                    filtered = subFilteredRows(spread);
                    rgb = rgbRows(spread);
                    jpegSize = floorEncodeJpeg(rgb.data(), spread.width, spread.height);
                    try {
                        fv::writeBmp(spread, [&](const std::uint8_t* p, std::size_t n) {
                            bmpBytes.insert(bmpBytes.end(), p, p + n);
                        });
                    } catch (const fv::Failure&) {
                        bmpBytes = floorEncodeBmp(spread);
                    }
                }
            }

            // Writing: PNG and JPEG to a counting sink beside the bare compressor; BMP to a file
            // beside one flushed write() of the same bytes.
            std::size_t written = 0;
            const fv::ByteSink counting = [&](const std::uint8_t*, std::size_t n) { written += n; };
            r[kWrite + index(Format::Png)].addBoth(
                run, [&] { ourWrite(Format::Png, spread, counting); },
                [&] { floorDeflate(filtered); });
            r[kWrite + index(Format::Jpeg)].addBoth(
                run, [&] { ourWrite(Format::Jpeg, spread, counting); },
                [&] { floorEncodeJpeg(rgb.data(), spread.width, spread.height, jpegSize); });
            for (int rep = 0; rep < repeatsOf(Format::Bmp); ++rep) {
                r[kWrite + index(Format::Bmp)].addBoth(
                    run + rep,
                    [&] {
                        fv::writeSpread(spread, bmpDir.string(), "folivane-step-bench",
                                        *fv::formatByWord("bmp"));
                    },
                    [&] {
                        const int fd =
                            ::open(floorTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                        FdSink{fd}(bmpBytes.data(), bmpBytes.size());
                        ::fdatasync(fd);
                        ::close(fd);
                        const int folder = ::open(bmpDir.c_str(), O_RDONLY | O_DIRECTORY);
                        ::fsync(folder);
                        ::close(folder);
                    });
                fs::remove(bmpTarget);
                fs::remove(floorTarget);
            }
        }
        for (int k = 0; k < kRows; ++k) {
            if (!r[k].oursError.empty()) total[k].oursError = r[k].oursError;
            if (!r[k].ours.empty()) total[k].ours.push_back(median(r[k].ours));
            total[k].floor.push_back(median(r[k].floor));
        }

        // Peak memory on the first spread's files, in fresh processes.
        if (memory && s == 0) {
            memDir =
                fs::temp_directory_path() / ("folivane-step-bench-" + std::to_string(::getpid()));
            fs::create_directories(memDir);
            for (int side = 0; side < 2; ++side)
                for (Format f : kFormats)
                    writeFile(memDir / (std::string(side ? "R." : "L.") + formatExt(f)),
                              pages[side].file[index(f)]);
        }
    }

    auto mean = [](const std::vector<Sample>& v) {
        Sample sum;
        for (const Sample& x : v) sum += x;
        const double n = v.empty() ? 1.0 : static_cast<double>(v.size());
        return Sample{sum.cpu / n, sum.wall / n};
    };
    std::vector<Row> table;
    for (int k = 0; k < kRows; ++k) {
        Row row = total[k];
        row.floor = {mean(total[k].floor)};
        if (!row.ours.empty()) row.ours = {mean(total[k].ours)};
        table.push_back(row);
    }

    std::printf(
        "\n### %s pages: %d x %d; spread %d x %d, composed from the %s pages as read; "
        "%d spread(s)\n\n",
        kindName(kind), pageW, pageH, spreadW, spreadH, formatName(source), spreads);
    std::printf("page files (mean per page) and pages as read:");
    for (Format f : kFormats)
        std::printf(" %s %.1f MiB at %d bpp%s", formatName(f),
                    mib(fileBytes[index(f)]) / (2 * spreads), sizes[index(f)].bpp,
                    f == Format::Bmp ? "\n" : ";");
    if (!note.empty()) std::printf("note: %s\n", note.c_str());
    std::printf("\n");
    printTable(table, runs);

    if (!memory) return;
    std::string error;
    const auto base = peakOf({"step_bench", "--peak-child", "none"}, &error);
    std::printf(
        "\npeak memory of one spread in a fresh process (read L, read R, compose, write); "
        "budget = two pages + one spread as read in that format + 8 MiB; the process alone: "
        "%.1f MiB\n\n",
        base ? mib(*base) : 0.0);
    std::printf("| spread | peak (MiB) | budget (MiB) | result |\n|---|---:|---:|---|\n");
    for (Format f : kFormats) {
        const std::size_t budget = 2 * sizes[index(f)].page + sizes[index(f)].spread + kMemorySlack;
        const std::string ext = formatExt(f);
        error.clear();
        const auto peak = peakOf({"step_bench", "--peak-child", memDir.string(), ext}, &error);
        const std::string label = std::string(formatName(f)) + " in, " + formatName(f) + " out";
        if (peak)
            std::printf("| %s | %.1f | %.1f | %s |\n", label.c_str(), mib(*peak), mib(budget),
                        *peak <= budget ? "pass" : "FAIL");
        else
            std::printf("| %s | - | %.1f | not measured: %s |\n", label.c_str(), mib(budget),
                        error.c_str());
    }
    fs::remove_all(memDir);
}

// ---------------------------------------------------------------------------------------------
// The floor of a whole book: every page file of a folder read, every pair composed and written
// by the floors alone, one after another. Half of it is what two cores cannot beat.

// The .png, .jpg and .tif files of `dir`, in name order.
std::vector<fs::path> pageFilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".png" || ext == ".jpg" || ext == ".tif") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

int bookFloor(const fs::path& dir) {
    const std::vector<fs::path> files = pageFilesIn(dir);
    if (files.empty() || files.size() % 2 != 0) {
        std::fprintf(stderr, "book floor: need an even number of .png, .jpg or .tif pages in %s\n",
                     dir.c_str());
        return 2;
    }
    double readMs = 0, composeMs = 0, writeMs = 0;
    for (std::size_t i = 0; i < files.size(); i += 2) {
        fv::Bitmap page[2];
        bool png = false;
        for (int side = 0; side < 2; ++side) {
            const Bytes bytes = readFile(files[i + side]);
            png = files[i + side].extension() == ".png";
            if (files[i + side].extension() == ".tif") {
                // A 1-bit white-is-zero page: packed bits, inverted into the page bitmap's
                // black-and-white table outside the timing; its spread goes out as PNG.
                RawImage raw;
                readMs += timeMs([&] { raw = floorReadTiff(bytes); });
                fv::Bitmap& b = page[side];
                fv::allocatePixels(b, raw.width, raw.height, 1);
                b.format.colorTable = {fv::kBlack, fv::kWhite};
                for (std::int32_t y = 0; y < raw.height; ++y) {
                    const std::uint8_t* src =
                        raw.data.get() + static_cast<std::size_t>(y) * raw.stride;
                    std::uint8_t* dst = b.row(y);
                    for (std::size_t k = 0; k < raw.stride; ++k)
                        dst[k] = static_cast<std::uint8_t>(~src[k]);
                }
                png = true;
                continue;
            }
            RawImage raw;
            readMs += timeMs([&] { raw = png ? floorReadPng(bytes) : floorDecodeJpeg(bytes); });
            // Into a page bitmap outside the timing: blue, green, red (a grey PNG page spread
            // over all three, as every PNG page without a palette is read), or the 236 grey
            // indices of a grey JPEG page.
            fv::Bitmap& b = page[side];
            const bool indexed = raw.channels == 1 && !png;
            fv::allocatePixels(b, raw.width, raw.height, indexed ? 8 : 24);
            for (std::int32_t y = 0; y < raw.height; ++y) {
                const std::uint8_t* src =
                    raw.data.get() + raw.offset + static_cast<std::size_t>(y) * raw.stride;
                std::uint8_t* dst = b.row(y);
                if (raw.channels == 3) {
                    for (std::int32_t x = 0; x < raw.width; ++x)
                        dst[3 * x] = src[3 * x + 2], dst[3 * x + 1] = src[3 * x + 1],
                                dst[3 * x + 2] = src[3 * x];
                } else if (!indexed) {
                    for (std::int32_t x = 0; x < raw.width; ++x)
                        dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
                } else {
                    std::memcpy(dst, src, static_cast<std::size_t>(raw.width));
                }
            }
            if (indexed) {
                for (int j = 0; j < 236; ++j) {
                    const auto v = static_cast<std::uint8_t>((255 * j + 117) / 235);
                    b.format.colorTable.push_back({v, v, v});
                }
            }
        }
        composeMs += timeMs([&] { floorCompose(page[0], page[1]); });
        if (png) {
            const Bytes filtered = subFilteredRows(page[0]);
            writeMs += timeMs([&] { floorDeflate(filtered); });
        } else {
            const Bytes rgb = rgbRows(page[0]);
            const std::size_t size = floorEncodeJpeg(rgb.data(), page[0].width, page[0].height);
            writeMs +=
                timeMs([&] { floorEncodeJpeg(rgb.data(), page[0].width, page[0].height, size); });
        }
    }
    const double total = (readMs + composeMs + writeMs) / 1000;
    std::printf(
        "book floor over %zu pages: read %.2f s, compose %.2f s, write %.2f s, total %.2f s\n",
        files.size(), readMs / 1000, composeMs / 1000, writeMs / 1000, total);
    std::printf("two_core_floor_s=%.2f\n", total / 2);
    return 0;
}

// The booklet PDF's floor over the page files of `dir` (every .png, .jpg or .tif): each file
// read from the file system and its data decoded as far as the PDF's checks must
// (floorInflatePng, floorJpegCoefficients, floorCheckTiff), on one core; printed with the
// two-core floor.
int pdfFloor(const fs::path& dir) {
    const std::vector<fs::path> files = pageFilesIn(dir);
    if (files.empty()) {
        std::fprintf(stderr, "pdf floor: no .png, .jpg or .tif pages in %s\n", dir.c_str());
        return 2;
    }
    double readMs = 0, checkMs = 0;
    for (const fs::path& file : files) {
        Bytes bytes;
        readMs += timeMs([&] { bytes = readFile(file); });
        const fs::path ext = file.extension();
        checkMs += timeMs([&] {
            if (ext == ".png")
                floorInflatePng(bytes);
            else if (ext == ".jpg")
                floorJpegCoefficients(bytes);
            else
                floorCheckTiff(bytes);
        });
    }
    const double total = (readMs + checkMs) / 1000;
    std::printf("pdf floor over %zu pages: read %.2f s, inflate or decode %.2f s, total %.2f s\n",
                files.size(), readMs / 1000, checkMs / 1000, total);
    std::printf("two_core_pdf_floor_s=%.2f\n", total / 2);
    return 0;
}

std::optional<Format> parseFormat(const std::string& s) {
    if (s == "png") return Format::Png;
    if (s == "jpg") return Format::Jpeg;
    if (s == "bmp") return Format::Bmp;
    return std::nullopt;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: step_bench [--kind colour|comic|both] [--runs N] [--spreads N] [--no-memory]\n"
        "       step_bench --book-floor DIR\n"
        "       step_bench --pdf-floor DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--peak-child") {
        if (args.size() == 2 && args[1] == "none") return 0;
        if (args.size() != 3 || !parseFormat(args[2])) return usage();
        return peakChild(args[1], args[2]);
    }
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    if (!args.empty() && args[0] == "--book-floor")
        return args.size() == 2 ? bookFloor(args[1]) : usage();
    if (!args.empty() && args[0] == "--pdf-floor")
        return args.size() == 2 ? pdfFloor(args[1]) : usage();

    std::vector<PageKind> kinds = {PageKind::Colour, PageKind::Comic};
    int runs = 5, spreads = 1;
    bool memory = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--kind" && hasValue) {
            const std::string k = args[++i];
            if (k == "colour")
                kinds = {PageKind::Colour};
            else if (k == "comic")
                kinds = {PageKind::Comic};
            else if (k != "both")
                return usage();
        } else if (a == "--runs" && hasValue) {
            runs = std::max(1, std::atoi(args[++i].c_str()));
        } else if (a == "--spreads" && hasValue) {
            spreads = std::max(1, std::atoi(args[++i].c_str()));
        } else if (a == "--no-memory") {
            memory = false;
        } else {
            return usage();
        }
    }
    std::printf("step_bench: %d run(s) per step, target: every step within %.2fx its floor\n", runs,
                kTarget);
    for (PageKind k : kinds) benchKind(k, runs, spreads, memory);
    return 0;
}
