// JPEG reader and writer against libjpeg used directly: what each kind of file becomes, what
// fails, the marker layout of written files, and streams equal to libjpeg's own encoding.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "common/failure.h"
#include "hostile_pages.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "image/pixel_convert.h"

namespace fv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// libjpeg used directly, as the reference: errors abort the test through longjmp.
struct Jerr {
    // This must stay the first member: jerrExit takes the jpeg_error_mgr pointer that libjpeg
    // holds and casts it back to the whole Jerr.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// libjpeg does not expect error_exit to return, so this jumps to the setjmp of whichever helper is
// running; that setjmp must have been reached before any libjpeg call can fail.
void jerrExit(j_common_ptr c) {
    std::longjmp(reinterpret_cast<Jerr*>(c->err)->jump, 1);
}

// The components count must suit the colour space and the sample buffer handed to encode, because
// encode steps through the samples by it without a check.
struct EncodeSettings {
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    int quality = 90;
    bool arithmetic = false;
    bool adobe = false;
};

// Encodes interleaved samples; quality 90, float DCT unless told otherwise.
Bytes encode(int w, int h, const Bytes& samples, const EncodeSettings& s = {}) {
    jpeg_compress_struct c;
    Jerr err;
    c.err = jpeg_std_error(&err.mgr);
    // Set after jpeg_std_error, which fills in all the handlers and would overwrite this one.
    err.mgr.error_exit = jerrExit;
    // A null buffer and zero size make jpeg_mem_dest allocate and grow its own memory, which then
    // belongs to this function and is released with free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // setjmp gives 0 on the way in and 1 when jerrExit jumps back, so this branch runs only after
    // a libjpeg error. The empty result cannot be mistaken for a stream, and the test is already
    // marked failed.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::free(out);
        ADD_FAILURE() << "libjpeg failed to encode";
        return {};
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = s.components;
    c.in_color_space = s.space;
    // The defaults depend on the input colour space and component count, so those are set first;
    // quality, DCT method and coding mode come afterwards because this call resets them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality, TRUE);
    c.dct_method = JDCT_FLOAT;
    c.arith_code = s.arithmetic ? TRUE : FALSE;
    if (s.adobe) c.write_Adobe_marker = TRUE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // next_scanline moves on by one with each row written, so it also serves as the row index.
        // The cast is needed only because JSAMPROW is not const; libjpeg reads the samples.
        JSAMPROW row = const_cast<JSAMPROW>(&samples[c.next_scanline * w * s.components]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // out and size describe the complete stream only once jpeg_finish_compress has flushed it, and
    // jpeg_destroy_compress does not release the buffer, so it is copied here and freed below.
    Bytes result(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return result;
}

// libjpeg's own decode with the reader's settings, colour quantisation left off; at 1/denom
// of the size when asked.
Bytes referenceDecode(const Bytes& file, unsigned denom = 1) {
    jpeg_decompress_struct d;
    Jerr err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jerrExit;
    // Keeps libjpeg's warnings out of the test output; real errors still go through jerrExit.
    err.mgr.output_message = [](j_common_ptr) {};
    Bytes out;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        ADD_FAILURE() << "libjpeg failed to decode";
        return {};
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_FLOAT;
    // The scale has to be set between reading the header and starting the decode, since
    // jpeg_start_decompress works out the output size from it.
    d.scale_num = 1;
    d.scale_denom = denom;
    jpeg_start_decompress(&d);
    // Taken from the output fields, not the image fields, so it holds for reduced decodes and for
    // one, three or four components. A whole 37-pixel RGB row is 111 bytes, with no padding
    // between rows.
    const std::size_t rowSize = d.output_width * d.output_components;
    out.resize(rowSize * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &out[d.output_scanline * rowSize];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

// A picture with edges and gradients, so that every stage of the codec has work to do.
Bytes picture(int w, int h, int components) {
    // Each component has its own slopes in x and y, plus a checkerboard of 7 x 5 cells that adds
    // 90. For component 0 on row 0, x = 6 gives 18 and x = 7 gives 21 + 90 = 111. Values past 255
    // wrap, which adds more hard edges.
    Bytes s(static_cast<std::size_t>(w) * h * components);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                s[(y * w + x) * components + c] = static_cast<std::uint8_t>(
                    (x * (c + 3) + y * (5 - c) + ((x / 7 + y / 5) % 2) * 90) & 255);
    return s;
}

// The reason of the read's failure; nothing when the read succeeds.
std::optional<Reason> readFailure(const Bytes& file) {
    try {
        // Only a Failure becomes a return value; an exception of another type passes through and
        // fails the calling test.
        readJpeg(file);
    } catch (const Failure& f) {
        return f.reason();
    }
    return std::nullopt;
}

TEST(JpegRead, ColourGivesTwentyFourBitsAsLibjpegDecodes) {
    // Neither side is a multiple of 8 or 16, so the last blocks across and down are partly outside
    // the picture and must be cropped.
    const int w = 37, h = 21;
    const Bytes file = encode(w, h, picture(w, h, 3));
    const Bitmap b = readJpeg(file);
    ASSERT_EQ(b.format.bpp, 24);
    ASSERT_EQ(b.width, w);
    ASSERT_EQ(b.height, h);
    const Bytes ref = referenceDecode(file);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = b.row(y) + 3 * x;
            const std::uint8_t* r = &ref[(y * w + x) * 3];
            // The bitmap stores blue, green, red while libjpeg gives red, green, blue, hence the
            // reversed indices.
            ASSERT_EQ((Bytes{p[2], p[1], p[0]}), (Bytes{r[0], r[1], r[2]})) << x << "," << y;
        }
        // The pixels take bytes 0 to 110 of the row, so index 111 is the first byte after them.
        EXPECT_EQ(b.row(y)[w * 3], 0);  // padding
    }
    EXPECT_TRUE(b.format.colorTable.empty());
    EXPECT_FALSE(b.format.hasMasks || b.format.alpha || b.format.transparent ||
                 b.format.coreHeader);
    EXPECT_EQ(b.format.xPelsPerMeter, 0);
}

// A reduced decode is libjpeg's scaled decode, each side rounded up; a denominator libjpeg
// does not scale by reads the page whole.
TEST(JpegRead, ReducedDecodeIsLibjpegsScaledDecode) {
    const int w = 37, h = 21;
    const Bytes file = encode(w, h, picture(w, h, 3));
    // 3 stands for the denominators that fall back to a whole read.
    for (const int denom : {2, 4, 8, 3}) {
        JpegReadOptions options;
        options.scaleDenom = denom;
        const Bitmap b = readJpeg(file, options);
        const int used = denom == 3 ? 1 : denom;
        // Rounding up: at 2 the 37 x 21 page becomes 19 x 11, and at 8 it becomes 5 x 3.
        const int sw = (w + used - 1) / used, sh = (h + used - 1) / used;
        ASSERT_EQ(b.width, sw) << denom;
        ASSERT_EQ(b.height, sh) << denom;
        const Bytes ref = referenceDecode(file, static_cast<unsigned>(used));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const std::uint8_t* p = b.row(y) + 3 * x;
                const std::uint8_t* r = &ref[(y * sw + x) * 3];
                ASSERT_EQ((Bytes{p[2], p[1], p[0]}), (Bytes{r[0], r[1], r[2]}))
                    << denom << ": " << x << "," << y;
            }
    }
}

// One component: 236 greys in libjpeg's map. Flat 127 is a level that libjpeg's quantiser maps
// to itself; flat 121 lies between the levels 120 and 122 and dithers between them. Flat 128 is
// a level too, but libjpeg's boundary rounding sends 128 to 127 first and dithers the error.
TEST(JpegRead, GreyscaleGivesTwoHundredThirtySixDitheredGreys) {
    const int w = 32, h = 16;
    const std::map<int, std::set<int>> expected = {
        {127, {127}}, {121, {120, 122}}, {128, {127, 128}}};
    for (const auto& [level, values] : expected) {
        // At quality 100 the quantisers are all 1, so a flat level survives the encoding
        // unchanged.
        const Bytes file = encode(w, h, Bytes(w * h, static_cast<std::uint8_t>(level)),
                                  {.space = JCS_GRAYSCALE, .components = 1, .quality = 100});
        // Establishes that the plain decode is flat at the level, so any other grey found below
        // comes from the reduction to 236 greys.
        ASSERT_EQ(referenceDecode(file), Bytes(w * h, static_cast<std::uint8_t>(level)));
        const Bitmap b = readJpeg(file);
        ASSERT_EQ(b.format.bpp, 8);
        ASSERT_EQ(b.format.colorTable.size(), 236u);
        for (int j = 0; j < 236; ++j) {
            // 255 * j / 235 rounded to nearest. Entries 111 and 112 come out as 120 and 122, so
            // 121 is not in the table, while entries 117 and 118 are 127 and 128.
            const auto v = static_cast<std::uint8_t>((255 * j + 117) / 235);
            ASSERT_EQ(b.format.colorTable[j], (Rgb{v, v, v}));
        }
        std::set<int> seen;
        // Greys are looked up through the colour table, so the test depends on the shades shown
        // and not on which index holds them.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) seen.insert(b.format.colorTable[b.row(y)[x]].r);
        EXPECT_EQ(seen, values) << level;
    }
}

TEST(JpegRead, AdobeCmykGivesThirtyTwoBitsOpaque) {
    const int w = 9, h = 5;
    const Bytes file =
        encode(w, h, picture(w, h, 4), {.space = JCS_CMYK, .components = 4, .adobe = true});
    const Bitmap b = readJpeg(file);
    ASSERT_EQ(b.format.bpp, 32);
    // The fourth byte of each pixel is 255, yet the page must not claim to carry alpha.
    EXPECT_FALSE(b.format.alpha);
    const Bytes ref = referenceDecode(file);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* r = &ref[(y * w + x) * 4];
            const std::uint8_t* p = b.row(y) + 4 * x;
            // Samples here count 255 as no ink, so each colour is scaled by the black sample with
            // the fraction dropped: a sample of 200 with k = 128 gives 25600 / 255 = 100.
            const unsigned k = r[3];
            ASSERT_EQ((Bytes{p[0], p[1], p[2], p[3]}),
                      (Bytes{static_cast<std::uint8_t>(r[2] * k / 255),
                             static_cast<std::uint8_t>(r[1] * k / 255),
                             static_cast<std::uint8_t>(r[0] * k / 255), 255}));
        }
}

TEST(JpegRead, TruncatedImageDataDecodes) {
    const int w = 64, h = 64;
    Bytes file = encode(w, h, picture(w, h, 3));
    file.resize(file.size() * 6 / 10);
    const Bitmap b = readJpeg(file);
    // Only the size is compared, because the rows beyond the cut are made up by the decoder and
    // have no set content.
    EXPECT_EQ(b.width, w);
    EXPECT_EQ(b.height, h);
}

TEST(JpegRead, Refusals) {
    const Bytes good = encode(16, 16, picture(16, 16, 3));
    std::size_t sos = 0;
    for (std::size_t i = 0; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) {
            // Offset of the start-of-scan marker. Cutting the file here leaves the frame header
            // and tables whole but no image data.
            sos = i;
            break;
        }
    ASSERT_GT(sos, 0u);
    // An empty file counts as cut short, not as having the wrong signature.
    EXPECT_EQ(readFailure({}), Reason::Truncated);
    EXPECT_EQ(readFailure(Bytes(good.begin(), good.begin() + sos)), Reason::Truncated);
    EXPECT_EQ(readFailure({0x89, 'P', 'N', 'G', 13, 10, 26, 10}), Reason::BadSignature);
    // A complete, valid stream that is refused only for its arithmetic coding.
    EXPECT_EQ(readFailure(encode(16, 16, picture(16, 16, 3), {.arithmetic = true})),
              Reason::Unsupported);
    // JCS_UNKNOWN makes libjpeg store the two components as they are; the page has no colour
    // meaning the reader accepts.
    EXPECT_EQ(readFailure(encode(4, 4, picture(4, 4, 2), {.space = JCS_UNKNOWN, .components = 2})),
              Reason::Unsupported);
}

TEST(JpegRead, HostileHeadersAreBounded) {
    // A 16 x 16 header claiming 65000 x 65000: refused before any pixel buffer exists.
    Bytes file = encode(16, 16, picture(16, 16, 3));
    for (std::size_t i = 0; i + 8 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            // After the two marker bytes come a two-byte length and one byte of precision, so
            // height is at offsets 5 and 6 and width at 7 and 8, high byte first. 0xFDE8 is 65000.
            file[i + 5] = file[i + 7] = 0xFD;
            file[i + 6] = file[i + 8] = 0xE8;
            break;
        }
    EXPECT_EQ(readFailure(file), Reason::TooLarge);
}

// A small legal file whose page takes seconds to decode (a progressive 8000 x 8000 grey page
// over the data of a 16 x 16 one) is given up as soon as another thread says stop.
TEST(JpegRead, StopFromAnotherThreadEndsALongDecode) {
    const Bytes file = test::jpegBomb(8000, 8000, 1, true);
    // Atomic because the decode polls it on this thread while the other thread sets it.
    std::atomic<bool> stop{false};
    JpegReadOptions options;
    options.stop = [&] { return stop.load(); };
    std::thread stopper([&] {
        // The delay lets the decode get under way, so the stop arrives in the middle of it and not
        // before it starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
    });
    try {
        readJpeg(file, options);
        ADD_FAILURE() << "decoded to its end";
    } catch (const Failure& f) {
        EXPECT_EQ(f.reason(), Reason::Interrupted) << f.message();
    }
    // Reached on success and on Interrupted alike, since ADD_FAILURE does not throw. The thread
    // must be joined before its destructor runs and before the flag it refers to goes away.
    stopper.join();
}

// Parses the marker segments up to SOS; returns {marker, payload} pairs.
std::vector<std::pair<int, Bytes>> segments(const Bytes& f) {
    std::vector<std::pair<int, Bytes>> out;
    std::size_t at = 2;
    // The start-of-image marker has no length field, so it is recorded by hand and the walk begins
    // at offset 2.
    out.push_back({(f[0] << 8) | f[1], {}});
    while (at + 4 <= f.size()) {
        const int marker = (f[at] << 8) | f[at + 1];
        // The length counts its own two bytes but not the marker. A JFIF segment of length 16 at
        // offset 2 has 14 bytes of payload, from 6 to 19, and the next marker is at 20.
        const std::size_t len = (f[at + 2] << 8) | f[at + 3];
        out.push_back({marker, Bytes(f.begin() + at + 4, f.begin() + at + 2 + len)});
        at += 2 + len;
        // Entropy-coded data follows the scan header without any length, so the walk cannot go
        // further.
        if (marker == 0xFFDA) break;
    }
    return out;
}

TEST(JpegWrite, BaselineJfifMarkers) {
    Bitmap b;
    allocatePixels(b, 40, 24, 24);
    std::memset(b.pixels.get(), 128, b.byteSize());
    Bytes f;
    int calls = 0;
    writeJpeg(b, [&](const std::uint8_t* d, std::size_t n) {
        ++calls;
        f.assign(d, d + n);
    });
    // The sink overwrites f at each call, so the checks below see the whole stream only if it came
    // in one piece.
    EXPECT_EQ(calls, 1);
    const auto s = segments(f);
    std::vector<int> markers;
    for (const auto& [m, p] : s) markers.push_back(m);
    // Start of image, JFIF header, two quantiser tables, baseline frame, four Huffman tables,
    // start of scan.
    EXPECT_EQ(markers, (std::vector<int>{0xFFD8, 0xFFE0, 0xFFDB, 0xFFDB, 0xFFC0, 0xFFC4, 0xFFC4,
                                         0xFFC4, 0xFFC4, 0xFFDA}));
    // The name with its closing zero, version 1.1, no density unit, density 1 x 1 and no
    // thumbnail.
    EXPECT_EQ(s[1].second, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    // One byte for precision and table number, then 64 quantisers.
    EXPECT_EQ(s[2].second.size(), 65u);
    EXPECT_EQ(s[2].second[0], 0x00);  // 8-bit precision, table 0
    // The standard table starts with 16, which quality 90 scales by 20 percent: (16 * 20 + 50) /
    // 100 = 3. The chrominance table starts with 17 and also gives 3.
    EXPECT_EQ(s[2].second[1], 3);     // first luminance quantiser
    EXPECT_EQ(s[3].second[0], 0x01);
    EXPECT_EQ(s[3].second[1], 3);  // first chrominance quantiser
    // 8-bit samples, 24 high, 40 wide, three components. The first is sampled 2 x 2 with table 0
    // and the others 1 x 1 with table 1, which is 4:2:0.
    EXPECT_EQ(s[4].second, (Bytes{8, 0, 24, 0, 40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
    // In each Huffman table's first byte the high digit is 0 for DC and 1 for AC, and the low
    // digit is the table number: luminance DC and AC, then chrominance DC and AC.
    EXPECT_EQ(s[5].second[0], 0x00);
    EXPECT_EQ(s[6].second[0], 0x10);
    EXPECT_EQ(s[7].second[0], 0x01);
    EXPECT_EQ(s[8].second[0], 0x11);
    // Each component is paired with its DC and AC table numbers; 0, 63, 0 then states that one
    // scan carries all the coefficients, as baseline requires.
    EXPECT_EQ(s[9].second, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
    // Read from the raw bytes because segments stops at the scan header.
    EXPECT_EQ((Bytes{f[f.size() - 2], f[f.size() - 1]}), (Bytes{0xFF, 0xD9}));
}

// Whatever the depth, the stream is libjpeg's encoding of the 24-bit RGB copy (indices beyond
// a short colour table, 16 bpp and masked 32 bpp included).
TEST(JpegWrite, SameStreamAsLibjpegOnTheRgbCopy) {
    // An odd width leaves 1 and 4 bpp rows ending partway through a byte.
    const int w = 35, h = 19;
    struct Case {
        int bpp;
        bool masks;
    };
    for (const Case c : {Case{1, false}, Case{4, false}, Case{8, false}, Case{16, false},
                         Case{24, false}, Case{32, false}, Case{32, true}}) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bpp masks " << c.masks);
        Bitmap b;
        allocatePixels(b, w, h, c.bpp);
        for (std::size_t i = 0; i < b.byteSize(); ++i)
            b.pixels[i] = static_cast<std::uint8_t>(i * 37 + i / 91);
        // At 8 bpp the table has 200 entries, so pixel bytes from 200 to 255 point past its end.
        // The lower depths get full tables of 2 and 16, and deeper pages get none.
        const int entries = c.bpp == 8 ? 200 : c.bpp < 8 ? 1 << c.bpp : 0;
        for (int i = 0; i < entries; ++i)
            b.format.colorTable.push_back(Rgb{static_cast<std::uint8_t>(i * 5 + 1),
                                              static_cast<std::uint8_t>(255 - i),
                                              static_cast<std::uint8_t>(i * 3)});
        b.format.hasMasks = c.masks;
        // Three ten-bit fields with the top two bits unused, so the channels do not lie on byte
        // boundaries and have to be narrowed to eight bits.
        if (c.masks) b.format.masks = {0x000003FF, 0x000FFC00, 0x3FF00000};
        Bytes rgb(static_cast<std::size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y) rowToRgb(b, y, &rgb[y * w * 3]);
        Bytes f;
        writeJpeg(b, [&](const std::uint8_t* d, std::size_t n) { f.assign(d, d + n); });
        // Equality ties the writer to the defaults of EncodeSettings and the float DCT in encode;
        // changing either side alone breaks it.
        EXPECT_EQ(f, encode(w, h, rgb));
    }
}

// A stream longer than one output block goes out in several pieces that join to libjpeg's
// stream; a sink that fails partway stops the encoding with the sink's own failure.
TEST(JpegWrite, LongStreamInPiecesAndTheSinksFailure) {
    const int w = 700, h = 700;
    Bitmap b;
    allocatePixels(b, w, h, 24);
    for (std::size_t i = 0; i < b.byteSize(); ++i)
        b.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);  // noise: a long stream
    Bytes rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) rowToRgb(b, y, &rgb[y * w * 3]);
    Bytes f;
    int calls = 0;
    writeJpeg(b, [&](const std::uint8_t* d, std::size_t n) {
        ++calls;
        // Appends, unlike the sinks of the short streams, because the order and completeness of
        // the pieces are under test.
        f.insert(f.end(), d, d + n);
    });
    EXPECT_GT(calls, 1);
    EXPECT_EQ(f, encode(w, h, rgb));

    calls = 0;
    try {
        writeJpeg(b, [&](const std::uint8_t*, std::size_t) {
            // Failing on the second call means one block has already gone out and the encoder is
            // in the middle of its work when the exception is thrown.
            if (++calls == 2) throw Failure(Reason::FileWrite, "disk full");
        });
        ADD_FAILURE() << "the sink's failure was lost";
    } catch (const Failure& e) {
        EXPECT_EQ(e.reason(), Reason::FileWrite);
        EXPECT_STREQ(e.what(), "disk full");
    }
    // Once the sink has failed it must not be called again, not even to flush what is left.
    EXPECT_EQ(calls, 2);
}

TEST(JpegWrite, LargestSide) {
    Bitmap b;
    // 65500 is the largest side libjpeg accepts, although the frame header's 16-bit fields could
    // hold more.
    allocatePixels(b, 65500, 1, 24);
    std::memset(b.pixels.get(), 200, b.byteSize());
    std::size_t size = 0;
    writeJpeg(b, [&](const std::uint8_t*, std::size_t n) { size = n; });
    EXPECT_GT(size, 0u);

    allocatePixels(b, 65501, 1, 24);
    bool called = false;
    try {
        writeJpeg(b, [&](const std::uint8_t*, std::size_t) { called = true; });
        ADD_FAILURE() << "65501 pixels wide was written";
    } catch (const Failure& e) {
        EXPECT_EQ(e.reason(), Reason::TooLarge);
    }
    // The refusal must come before the first output, so that no partial file is left behind.
    EXPECT_FALSE(called);
}

TEST(JpegRoundTrip, WrittenFileReadsBackClose) {
    const int w = 48, h = 32;
    Bitmap b;
    allocatePixels(b, w, h, 24);
    // Gentle gradients that stay within a byte: the maxima are 47 * 4 = 188, 31 * 6 = 186 and 100
    // + 47 + 31 = 178. No value wraps, so there are no sharp edges to raise the coding error.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            b.row(y)[3 * x] = static_cast<std::uint8_t>(x * 4);
            b.row(y)[3 * x + 1] = static_cast<std::uint8_t>(y * 6);
            b.row(y)[3 * x + 2] = static_cast<std::uint8_t>(100 + x + y);
        }
    Bytes f;
    writeJpeg(b, [&](const std::uint8_t* d, std::size_t n) { f.assign(d, d + n); });
    const Bitmap r = readJpeg(f);
    ASSERT_EQ(r.format.bpp, 24);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            worst = std::max(worst, std::abs(r.row(y)[x] - b.row(y)[x]));
    // The limit applies to the worst single byte of any channel, not to an average.
    EXPECT_LE(worst, 12);
}

}  // namespace
}  // namespace fv
