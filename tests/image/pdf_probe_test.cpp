// Pass-through probes: a page file they carry into a PDF as it is, its reader reads without a
// word of damage; a file the reader refuses, the probe refuses with the reader's own failure or
// leaves to the reader; data the reader fills or resynchronises over is left to be decoded.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "hostile_pages.h"
#include "image/jpeg_probe.h"
#include "image/jpeg_reader.h"
#include "image/png_probe.h"
#include "image/png_reader.h"
#include "test_support/jpeg_builder.h"
#include "test_support/png_builder.h"

namespace fv {
namespace {

using test::Bytes;

enum class Probed { Carried, Decoded, Refused };

const char* nameOf(Probed p) {
    return p == Probed::Carried ? "carried" : p == Probed::Decoded ? "decoded" : "refused";
}

// What a page reader made of a file: its failure, or the damage it still read through.
struct Read {
    std::optional<Failure> failure;
    JpegDamage::Kind damage = JpegDamage::Kind::None;
};

struct Probe {
    Probed outcome = Probed::Decoded;
    std::optional<Failure> failure;
    std::optional<PdfPassThrough> carried;
};

Probe probeWith(const std::function<std::optional<PdfPassThrough>()>& probe) {
    Probe p;
    try {
        p.carried = probe();
        p.outcome = p.carried ? Probed::Carried : Probed::Decoded;
    } catch (const Failure& f) {
        p.outcome = Probed::Refused;
        p.failure = f;
    }
    return p;
}

Read readWith(const std::function<void(JpegDamage&)>& read) {
    Read r;
    JpegDamage damage;
    try {
        read(damage);
    } catch (const Failure& f) {
        r.failure = f;
    }
    r.damage = damage.kind;
    return r;
}

// The invariant every row holds: what the probe carries, the reader reads undamaged; what the
// probe refuses, the reader refuses with the same reason and words.
void expectAgreement(const Probe& p, const Read& r) {
    if (p.outcome == Probed::Carried) {
        EXPECT_FALSE(r.failure) << r.failure->message();
        EXPECT_EQ(r.damage, JpegDamage::Kind::None);
    }
    if (p.outcome == Probed::Refused) {
        ASSERT_TRUE(r.failure) << "the reader reads what the probe refused: "
                               << p.failure->message();
        EXPECT_EQ(p.failure->reason(), r.failure->reason());
        EXPECT_EQ(p.failure->message(), r.failure->message());
    }
}

// ---- PNG -----------------------------------------------------------------------------------

test::PngHeader greyHeader() {
    test::PngHeader h;
    h.width = 7;
    h.height = 5;
    return h;
}

// The header's scanlines: each row led by filter types 0 to 4 in turn, then pseudo-random
// bytes; `rows` of them (the header's height unless given).
Bytes scanlinesOf(const test::PngHeader& h, std::uint32_t rows) {
    Bytes out;
    for (std::uint32_t y = 0; y < rows; ++y) {
        out.push_back(static_cast<std::uint8_t>(y % 5));
        for (std::size_t i = 0; i < h.rowBytes(); ++i)
            out.push_back(static_cast<std::uint8_t>((i * 29 + y * 71) * 2654435761u >> 24));
    }
    return out;
}

Bytes pngOfData(const Bytes& z, std::size_t piece = 0) {
    return test::PngBuilder().ihdr(greyHeader()).idat(z, piece).iend().bytes;
}

TEST(PngProbe, CarriesExactImageDataOnlyAndLeavesTheRestToTheReader) {
    const test::PngHeader h = greyHeader();
    const Bytes rows = scanlinesOf(h, h.height);
    const Bytes z = test::zlibCompress(rows);
    Bytes badAdler = z;
    badAdler.back() ^= 1;
    Bytes cut(z.begin(), z.end() - 6);
    Bytes badFilter = rows;
    badFilter[(h.rowBytes() + 1) * 2] = 5;
    Bytes after = z;
    after.insert(after.end(), {0, 0});
    struct Case {
        const char* what;
        Bytes file;
        Probed outcome;
        bool readerFails;
    } cases[] = {
        {"one stream", pngOfData(z), Probed::Carried, false},
        {"one stream over IDAT chunks of 3 bytes", pngOfData(z, 3), Probed::Carried, false},
        {"a wrong Adler-32", pngOfData(badAdler), Probed::Decoded, true},
        {"the stream cut short", pngOfData(cut), Probed::Decoded, true},
        {"half the rows", pngOfData(test::zlibCompress(scanlinesOf(h, h.height / 2))),
         Probed::Decoded, true},
        {"a filter type of 5", pngOfData(test::zlibCompress(badFilter)), Probed::Decoded, true},
        // The reader ignores what follows the image; PDF readers may not.
        {"a row too many", pngOfData(test::zlibCompress(scanlinesOf(h, h.height + 1))),
         Probed::Decoded, false},
        {"bytes after the stream", pngOfData(after), Probed::Decoded, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Probe p = probeWith([&] { return pngForPdf(c.file); });
        const Read r = readWith([&](JpegDamage&) { readPng(c.file); });
        EXPECT_EQ(nameOf(p.outcome), nameOf(c.outcome));
        EXPECT_EQ(r.failure.has_value(), c.readerFails);
        expectAgreement(p, r);
        if (p.carried) {
            Bytes joined;
            for (const auto piece : p.carried->data)
                joined.insert(joined.end(), piece.begin(), piece.end());
            EXPECT_EQ(joined, z);
        }
    }
    // The inflating asks the run's stop.
    const Probe stopped = probeWith([&] { return pngForPdf(pngOfData(z), [] { return true; }); });
    ASSERT_EQ(stopped.outcome, Probed::Refused);
    EXPECT_EQ(stopped.failure->reason(), Reason::Interrupted);
}

// ---- JPEG ----------------------------------------------------------------------------------

// The offset of the `n`th (from 0) marker `code` that starts a segment, walking the segments
// from SOI and the entropy-coded data between them; the file's size when there is none.
std::size_t markerAt(const Bytes& jpeg, std::uint8_t code, int n = 0) {
    for (std::size_t at = 2; at + 3 < jpeg.size();) {
        if (jpeg[at] != 0xFF || jpeg[at + 1] == 0 || jpeg[at + 1] == 0xFF ||
            (jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7)) {
            ++at;
            continue;
        }
        if (jpeg[at + 1] == code && n-- == 0) return at;
        if (jpeg[at + 1] == 0xD9) break;
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        at += 2 + length;
    }
    return jpeg.size();
}

Bytes withoutSegments(Bytes jpeg, std::uint8_t code) {
    for (std::size_t at; (at = markerAt(jpeg, code)) < jpeg.size();) {
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    }
    return jpeg;
}

Bytes changed(Bytes jpeg, std::size_t at, std::uint8_t value) {
    jpeg.at(at) = value;
    return jpeg;
}

TEST(JpegProbe, CarriesWhatTheReaderReadsCleanlyAndRefusesWhatItRefuses) {
    const Bytes baseline = test::jpegOf(32, 24, JCS_RGB, 3, false);
    const Bytes progressive = test::jpegOf(32, 24, JCS_RGB, 3, true);
    const std::size_t sof = markerAt(baseline, 0xC0), sos = markerAt(baseline, 0xDA);
    // SOS: marker, length, count, then per component its id and its two table numbers.
    const std::size_t firstTables = sos + 6;
    const std::size_t secondScan = markerAt(progressive, 0xDA, 1);
    // The middle of the entropy-coded data: a restart marker where none belongs.
    Bytes resync = baseline;
    const std::size_t middle = (sos + resync.size()) / 2;
    resync[middle] = 0xFF;
    resync[middle + 1] = 0xD5;
    struct Case {
        const char* what;
        Bytes file;
        Probed outcome;
        bool readerFails;
        JpegDamage::Kind damage = JpegDamage::Kind::None;
    } cases[] = {
        {"baseline", baseline, Probed::Carried, false},
        {"progressive", progressive, Probed::Carried, false},
        {"grey", test::jpegOf(16, 8, JCS_GRAYSCALE, 1, false), Probed::Carried, false},
        {"CMYK", test::jpegOf(16, 8, JCS_CMYK, 4, true), Probed::Carried, false},
        {"YCCK", test::jpegOf(16, 8, JCS_CMYK, 4, false, {}, JCS_YCCK), Probed::Carried, false},
        {"no quantisation table", withoutSegments(baseline, 0xDB), Probed::Refused, true},
        {"an undefined Huffman table", changed(baseline, firstTables, 0x22), Probed::Refused, true},
        // libjpeg refuses it in the header, which the reader then refuses in its words.
        {"sampling factors of 5", changed(baseline, sof + 11, 0x55), Probed::Decoded, true},
        {"cut in the middle of its scan",
         Bytes(baseline.begin(), baseline.begin() + static_cast<std::ptrdiff_t>(middle)),
         Probed::Decoded, false, JpegDamage::Kind::EndsEarly},
        {"progressive, cut after its first scan",
         Bytes(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(secondScan)),
         Probed::Decoded, false, JpegDamage::Kind::EndsEarly},
        {"a restart marker inside the scan", resync, Probed::Decoded, false,
         JpegDamage::Kind::Corrupt},
        {"beyond the reader's size limit", test::jpegBomb(32000, 33000, 1, true), Probed::Refused,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Probe p = probeWith([&] { return jpegForPdf(c.file); });
        const Read r = readWith([&](JpegDamage& damage) {
            JpegReadOptions options;
            options.damage = &damage;
            readJpeg(c.file, options);
        });
        EXPECT_EQ(nameOf(p.outcome), nameOf(c.outcome));
        EXPECT_EQ(r.failure.has_value(), c.readerFails);
        EXPECT_EQ(r.damage, c.damage);
        if (!c.readerFails) EXPECT_EQ(checkJpegData(c.file).kind, c.damage);
        expectAgreement(p, r);
        if (p.carried) EXPECT_EQ(p.carried->data.size(), 1u);
    }
    const Probe stopped = probeWith([&] { return jpegForPdf(progressive, [] { return true; }); });
    ASSERT_EQ(stopped.outcome, Probed::Refused);
    EXPECT_EQ(stopped.failure->reason(), Reason::Interrupted);
}

}  // namespace
}  // namespace fv
