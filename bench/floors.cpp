// The benchmark floors and page-file encoders: see floors.h. Kept minimal on purpose: each floor
// does what the matching step cannot avoid and nothing else, so a ratio above 1 is our cost.
#include "bench/floors.h"

#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fvbench {
namespace {

// Ends the program after one line on stderr. The functions below report failure this way and not
// by a return value, so their results need no check for errors.
[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "bench floor: %s\n", what);
    std::abort();
}

// Reads a big-endian integer, as PNG stores them: 00 00 01 02 gives 258. Each shifted byte is
// widened first, since a plain byte would be shifted as a signed int.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}
// Shifts by 24, 16, 8 and 0 and keeps the low byte each time, so 258 is appended as 0, 0, 1, 2.
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
// Appends the low `bytes` bytes of `v`, lowest first: 24 in two bytes becomes 24, 0. BMP header
// fields are two or four bytes wide.
void putLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// The same memory as the engine's own buffers, so a floor pays the same page faults.
fv::platform::LargeBuffer uninitialised(std::size_t bytes) {
    fv::platform::LargeBuffer buffer = fv::platform::allocateLarge(bytes);
    // Ends the program here on a failed allocation, so callers use the buffer without a check.
    // They must fill it before they read it.
    if (!buffer) die("out of memory");
    return buffer;
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Our writer's IDAT size; a floor file uses the same split.
constexpr std::size_t kIdatSize = 65535;
constexpr int kPngLevel = 7;
constexpr int kJpegQuality = 90;
// The number of grey levels floorDecodeJpeg asks libjpeg for when a file has a single component.
constexpr int kJpegGreys = 236;
// Rows handed to libjpeg per call: enough to cover one MCU row of 4:2:0 data.
constexpr int kJpegRowBatch = 16;

// Undoes one row's PNG filter in place, modulo 256. It runs left to right because `cur[i - bpp]`
// must already hold its final value. `prev` is the row above, already unfiltered, or null for the
// first row, which counts as a row of zeros.
void unfilterRow(std::uint8_t filter, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                 std::size_t bpp) {
    switch (filter) {
        case 0:
            return;
        case 1:
            // The first pixel has no left neighbour and stays as it is. With one byte per pixel,
            // 10, 5, 250 becomes 10, 15, 9, the last being 265 - 256.
            for (std::size_t i = bpp; i < n; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - bpp]);
            return;
        case 2:
            // Without a row above, the prediction is zero and the bytes are already right.
            if (prev)
                for (std::size_t i = 0; i < n; ++i)
                    cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
            return;
        case 3:
            for (std::size_t i = 0; i < n; ++i) {
                // The neighbours are added as ints, so the sum keeps its ninth bit before it is
                // halved: 200 and 100 predict 150.
                const int a = i >= bpp ? cur[i - bpp] : 0, b = prev ? prev[i] : 0;
                cur[i] = static_cast<std::uint8_t>(cur[i] + ((a + b) >> 1));
            }
            return;
        case 4:
            for (std::size_t i = 0; i < n; ++i) {
                const int a = i >= bpp ? cur[i - bpp] : 0, b = prev ? prev[i] : 0;
                const int c = i >= bpp && prev ? prev[i - bpp] : 0;
                // The Paeth predictor takes whichever of left, above and upper left lies nearest
                // to a + b - c; ties go to left, then above. For a = 50, b = 60, c = 55 the
                // estimate is 55, the distances are 5, 5 and 0, and c is chosen.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                cur[i] = static_cast<std::uint8_t>(cur[i] + pred);
            }
            return;
        default:
            die("bad PNG filter");
    }
}

struct JpegError : jpeg_error_mgr {};
// libjpeg expects its error_exit never to return; die() keeps to that, so the code after a libjpeg
// call runs only when the call raised no fatal error.
void jpegErrorExit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    die(text);
}

// libjpeg's decompressor over `file` with its header read; an error ends the program.
void startJpeg(jpeg_decompress_struct& cinfo, JpegError& err, std::span<const std::uint8_t> file) {
    // The error manager is set before the decompressor is created, since creation can itself
    // report an error. `cinfo` keeps pointers to `err` and to the file's bytes, so both must
    // outlive it.
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = jpegErrorExit;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    // TRUE makes a file with tables but no image an error. This call also sets the default
    // decoding parameters, so callers change theirs after startJpeg and before decoding starts.
    jpeg_read_header(&cinfo, TRUE);
}

// Calls chunk(type, data, length) for each chunk of a PNG file up to IEND, its CRC checked; an
// error ends the program.
template <typename Chunk>
void forEachPngChunk(std::span<const std::uint8_t> file, Chunk chunk) {
    if (file.size() < 8 || std::memcmp(file.data(), kPngSignature, 8) != 0) die("not a PNG");
    for (std::size_t pos = 8;;) {
        // A chunk takes at least 12 bytes: length, type and CRC, four each. `pos` never passes the
        // end of the file, so the subtraction cannot wrap.
        if (file.size() - pos < 12) die("PNG truncated");
        const std::uint32_t len = be32(&file[pos]);
        // The length is compared with what remains, not added to `pos`, so a huge value is refused
        // without overflow.
        if (len > file.size() - pos - 12) die("PNG chunk truncated");
        const std::uint8_t* type = &file[pos + 4];
        const std::uint8_t* data = type + 4;
        // The CRC covers the type and the data but not the length field, hence 4 + len bytes from
        // `type`.
        if (crc32(0, type, 4 + len) != be32(data + len)) die("PNG CRC");
        // IEND's own CRC has been checked by now. The callback is not called for it, and bytes
        // after it are not looked at.
        if (std::memcmp(type, "IEND", 4) == 0) return;
        chunk(type, data, len);
        pos += 12 + len;
    }
}

}  // namespace

// Collects the IDAT parts first and allocates once the size is known from IHDR. The whole zlib
// stream is then inflated into the final buffer, filter bytes included, and the rows are
// unfiltered where they lie.
RawImage floorReadPng(std::span<const std::uint8_t> file) {
    RawImage img;
    int depth = 0, colourType = 0;
    std::vector<std::span<const std::uint8_t>> idat;
    forEachPngChunk(file,
                    [&](const std::uint8_t* type, const std::uint8_t* data, std::uint32_t len) {
                        if (std::memcmp(type, "IHDR", 4) == 0) {
                            img.width = static_cast<std::int32_t>(be32(data));
                            img.height = static_cast<std::int32_t>(be32(data + 4));
                            depth = data[8];
                            colourType = data[9];
                            if (data[12] != 0) die("interlaced PNG");
                        } else if (std::memcmp(type, "IDAT", 4) == 0) {
                            // Only a view of the chunk is kept; the compressed bytes stay in
                            // `file`.
                            idat.emplace_back(data, len);
                        }
                    });
    // Samples per pixel by PNG colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA 4.
    // Zero marks the undefined types 1 and 5. A file without IHDR leaves the depth at 0 and is
    // refused here too.
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    if (depth != 8 || colourType > 6 || kChannels[colourType] == 0) die("PNG kind not in floor");
    img.channels = kChannels[colourType];
    const std::size_t rowBytes = static_cast<std::size_t>(img.width) * img.channels;
    // Each row keeps its filter byte in front of the pixels, and `offset` steps over it. A
    // 100-pixel RGB row has 300 bytes and a stride of 301, so the pixels of row 2 start at byte
    // 603.
    img.stride = rowBytes + 1;
    img.offset = 1;
    const std::size_t total = img.stride * static_cast<std::size_t>(img.height);
    img.data = uninitialised(total);

    z_stream z{};
    if (inflateInit(&z) != Z_OK) die("inflateInit");
    z.next_out = img.data.get();
    z.avail_out = static_cast<uInt>(total);
    int rc = Z_OK;
    // The IDAT chunks are slices of one zlib stream, so the same inflate state runs through all of
    // them, wherever the cuts fall.
    for (const auto& part : idat) {
        z.next_in = const_cast<Bytef*>(part.data());
        z.avail_in = static_cast<uInt>(part.size());
        while (z.avail_in > 0 && rc != Z_STREAM_END) {
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) die("inflate");
        }
    }
    // The stream must both end and fill the buffer exactly. One that is too short leaves room
    // over; one that is too long finds no room and never reaches its end.
    if (rc != Z_STREAM_END || z.avail_out != 0) die("PNG data short");
    inflateEnd(&z);

    const std::size_t bpp = static_cast<std::size_t>(img.channels);
    // Rows go from top to bottom because a filter may refer to the finished row above. `row + 1 -
    // img.stride` is that row's first pixel byte, past its filter byte.
    for (std::int32_t y = 0; y < img.height; ++y) {
        std::uint8_t* row = img.data.get() + static_cast<std::size_t>(y) * img.stride;
        unfilterRow(row[0], row + 1, y > 0 ? row + 1 - img.stride : nullptr, rowBytes, bpp);
    }
    return img;
}

// Gives the image as PNG expects it before compression: top row first, each row led by its filter
// byte, pixels in RGB order, no padding.
std::vector<std::uint8_t> subFilteredRows(const fv::Bitmap& bitmap) {
    const std::size_t bpp = bitmap.format.bpp == 24 ? 3 : 1;
    // Rounds a partly used last byte up: 10 pixels at 1 bpp take (10 + 7) / 8 = 2 bytes.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.format.bpp) + 7) /
        8;
    std::vector<std::uint8_t> out((rowBytes + 1) * static_cast<std::size_t>(bitmap.height));
    std::vector<std::uint8_t> plain(rowBytes);
    for (std::int32_t y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* src = bitmap.row(y);
        if (bpp == 3) {
            for (std::size_t i = 0; i < rowBytes; i += 3) {
                // The bitmap holds blue, green, red; PNG wants red first, so the outer two bytes
                // change places.
                plain[i] = src[i + 2], plain[i + 1] = src[i + 1], plain[i + 2] = src[i];
            }
        } else {
            std::memcpy(plain.data(), src, rowBytes);
        }
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        // Filter type 1 (Sub): each byte is stored as its difference from the same sample of the
        // pixel to the left.
        dst[0] = 1;
        // Differences are taken from the unfiltered `plain`, not from `dst`, and wrap modulo 256:
        // 10, 15, 9 is stored as 10, 5, 250. unfilterRow's case 1 reverses this.
        for (std::size_t i = 0; i < rowBytes; ++i)
            dst[1 + i] = static_cast<std::uint8_t>(plain[i] - (i >= bpp ? plain[i - bpp] : 0));
    }
    return out;
}

namespace {
// Compresses `data` into one zlib stream and hands it to `out` in pieces of at most 64 KiB. The
// buffer is reused, so `out` must copy or count a piece before it returns.
template <typename Out>
void deflateTo(std::span<const std::uint8_t> data, Out&& out) {
    z_stream z{};
    // Window bits of 15 select the largest window and the zlib wrapper that PNG's IDAT requires; a
    // negative value would give raw deflate.
    if (deflateInit2(&z, kPngLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        die("deflateInit2");
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        // All the input is there from the start, so Z_FINISH is passed each time. Z_OK then means
        // only that the output buffer is full and another call is needed.
        rc = deflate(&z, Z_FINISH);
        if (rc != Z_OK && rc != Z_STREAM_END) die("deflate");
        out(buffer.data(), buffer.size() - z.avail_out);
    }
    deflateEnd(&z);
}
}  // namespace

// Counts the compressed bytes and drops them, so the figure includes no cost for storing the
// stream.
std::size_t floorDeflate(std::span<const std::uint8_t> data) {
    std::size_t total = 0;
    deflateTo(data, [&](const std::uint8_t*, std::size_t n) { total += n; });
    return total;
}

namespace {

// A whole PNG of a 24 bpp or 8 bpp bitmap; colour type 0 (grey) or 2 and 3 by the bit count.
std::vector<std::uint8_t> encodePng(const fv::Bitmap& bitmap, bool grey) {
    if (bitmap.format.bpp != 24 && bitmap.format.bpp != 8) die("floor PNG: 24 or 8 bpp only");
    if (grey && bitmap.format.bpp != 8) die("grey PNG: 8 bpp only");
    const std::uint8_t colourType = grey ? 0 : bitmap.format.bpp == 24 ? 2 : 3;
    std::vector<std::uint8_t> out(kPngSignature, kPngSignature + 8);
    // Appends one chunk. The CRC is computed over the type and data already in `out`, found by
    // index because the inserts may move the vector's memory. With a length of 0, as for IEND,
    // `data` may be null.
    auto chunk = [&](const char* type, const std::uint8_t* data, std::size_t n) {
        putBe32(out, static_cast<std::uint32_t>(n));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data, data + n);
        putBe32(out, static_cast<std::uint32_t>(crc32(0, &out[start], static_cast<uInt>(4 + n))));
    };
    std::vector<std::uint8_t> ihdr;
    putBe32(ihdr, static_cast<std::uint32_t>(bitmap.width));
    putBe32(ihdr, static_cast<std::uint32_t>(bitmap.height));
    // The bytes are bit depth 8, the colour type, then compression method, filter method and
    // interlacing, all 0.
    ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
    chunk("IHDR", ihdr.data(), ihdr.size());
    // The palette has to come before the first IDAT chunk. Table entries are written as red,
    // green, blue.
    if (colourType == 3) {
        std::vector<std::uint8_t> plte;
        for (const fv::Rgb& c : bitmap.format.colorTable) plte.insert(plte.end(), {c.r, c.g, c.b});
        chunk("PLTE", plte.data(), plte.size());
    }
    std::vector<std::uint8_t> compressed;
    deflateTo(subFilteredRows(bitmap), [&](const std::uint8_t* p, std::size_t n) {
        compressed.insert(compressed.end(), p, p + n);
    });
    // Splits the stream at fixed lengths: 150000 bytes give chunks of 65535, 65535 and 18930.
    for (std::size_t at = 0; at < compressed.size(); at += kIdatSize)
        chunk("IDAT", compressed.data() + at, std::min(kIdatSize, compressed.size() - at));
    chunk("IEND", nullptr, 0);
    return out;
}

}  // namespace

std::vector<std::uint8_t> floorEncodePng(const fv::Bitmap& bitmap) {
    return encodePng(bitmap, false);
}

// The pixel bytes go out as grey levels themselves; the bitmap's colour table is neither consulted
// nor written.
std::vector<std::uint8_t> encodeGreyPng(const fv::Bitmap& grey) {
    return encodePng(grey, true);
}

RawImage floorDecodeJpeg(std::span<const std::uint8_t> file) {
    jpeg_decompress_struct cinfo{};
    JpegError err;
    startJpeg(cinfo, err, file);
    // These settings take effect only between the reading of the header and jpeg_start_decompress,
    // which fixes the output's size and layout.
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    if (cinfo.num_components == 1) {
        // With quantisation on, libjpeg delivers colormap indices, one byte per pixel, dithered by
        // Floyd-Steinberg.
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = kJpegGreys;
        cinfo.dither_mode = JDITHER_FS;
    }
    jpeg_start_decompress(&cinfo);
    RawImage img;
    img.width = static_cast<std::int32_t>(cinfo.output_width);
    img.height = static_cast<std::int32_t>(cinfo.output_height);
    img.channels = cinfo.output_components;
    // Rounds the row up to a multiple of four bytes: 101 RGB pixels are 303 bytes and get a stride
    // of 304.
    img.stride = (static_cast<std::size_t>(img.width) * img.channels + 3) & ~std::size_t{3};
    img.data = uninitialised(img.stride * static_cast<std::size_t>(img.height));
    JSAMPROW rows[kJpegRowBatch];
    // jpeg_read_scanlines may return fewer rows than asked for, so each round starts from
    // libjpeg's own count of rows delivered.
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(kJpegRowBatch, cinfo.output_height - first);
        for (JDIMENSION k = 0; k < n; ++k) rows[k] = img.data.get() + (first + k) * img.stride;
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return img;
}

// Does the entropy decoding alone: the coefficients are read, but no inverse transform, upsampling
// or colour conversion follows. The number of blocks is returned.
std::uint64_t floorJpegCoefficients(std::span<const std::uint8_t> file) {
    jpeg_decompress_struct cinfo{};
    JpegError err;
    startJpeg(cinfo, err, file);
    jpeg_read_coefficients(&cinfo);
    std::uint64_t blocks = 0;
    // Each component counts at its own sampling. A 640 by 480 image in 4:2:0 has 80 * 60 = 4800
    // luma blocks and twice 40 * 30 = 1200 for chroma, 7200 in all.
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks +=
            std::uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return blocks;
}

// Inflates the IDAT data while walking the chunks and only counts the output. Unlike floorReadPng
// it needs neither the image's size nor a buffer for it, and undoes no filters.
std::uint64_t floorInflatePng(std::span<const std::uint8_t> file) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) die("inflateInit");
    // Scratch space overwritten by each inflate call. Being static, it is shared between calls, so
    // the function must not run on two threads at once.
    static std::uint8_t out[64 * 1024];
    std::uint64_t inflated = 0;
    forEachPngChunk(file,
                    [&](const std::uint8_t* type, const std::uint8_t* data, std::uint32_t len) {
                        if (std::memcmp(type, "IDAT", 4) != 0) return;
                        z.next_in = const_cast<Bytef*>(data);
                        z.avail_in = len;
                        while (z.avail_in > 0) {
                            z.next_out = out;
                            z.avail_out = sizeof out;
                            const int rc = inflate(&z, Z_NO_FLUSH);
                            if (rc != Z_OK && rc != Z_STREAM_END) die("inflate");
                            inflated += sizeof out - z.avail_out;
                            if (rc == Z_STREAM_END) break;
                        }
                    });
    inflateEnd(&z);
    return inflated;
}

// Packs the rows top first as red, green, blue without padding, the layout floorEncodeJpeg takes.
std::vector<std::uint8_t> rgbRows(const fv::Bitmap& bitmap) {
    const std::size_t w = static_cast<std::size_t>(bitmap.width);
    std::vector<std::uint8_t> out(w * 3 * static_cast<std::size_t>(bitmap.height));
    for (std::int32_t y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* src = bitmap.row(y);
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * w * 3;
        for (std::size_t x = 0; x < w; ++x) {
            if (bitmap.format.bpp == 24) {
                dst[3 * x] = src[3 * x + 2], dst[3 * x + 1] = src[3 * x + 1],
                        dst[3 * x + 2] = src[3 * x];
            } else {
                // Here each source byte is an index into the colour table, so this branch suits 8
                // bpp and no other depth.
                const fv::Rgb c = bitmap.format.colorTable[src[x]];
                dst[3 * x] = c.r, dst[3 * x + 1] = c.g, dst[3 * x + 2] = c.b;
            }
        }
    }
    return out;
}

namespace {
// The encode floor's destination: the stream in memory, as our writer must hold it, in one
// buffer reserved at the stream's final size (known from an earlier encode), so that each of
// its pages is touched once and nothing is copied. A larger stream grows it by realloc.
struct MemoryDest : jpeg_destination_mgr {
    // Memory from malloc, because memoryGrow extends it by realloc; encodeJpeg frees it. `size` is
    // set only when memoryTerm runs at the end of the stream.
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
};
// libjpeg calls this from jpeg_start_compress; the buffer must already be allocated by then.
void memoryInit(j_compress_ptr cinfo) {
    auto* d = static_cast<MemoryDest*>(cinfo->dest);
    d->next_output_byte = d->data;
    d->free_in_buffer = d->capacity;
}
// libjpeg calls this when the buffer is full and wants the whole of it taken as written, whatever
// `free_in_buffer` says. Writing therefore resumes at the old capacity: 65536 bytes become 131072,
// with the upper 65536 free.
boolean memoryGrow(j_compress_ptr cinfo) {
    auto* d = static_cast<MemoryDest*>(cinfo->dest);
    const std::size_t old = d->capacity;
    d->capacity *= 2;
    d->data = static_cast<unsigned char*>(std::realloc(d->data, d->capacity));
    if (!d->data) die("out of memory");
    // realloc may have moved the block, so the write position is rebuilt from the new address.
    d->next_output_byte = d->data + old;
    d->free_in_buffer = d->capacity - old;
    // TRUE tells libjpeg to go on; FALSE would suspend the compression.
    return TRUE;
}
void memoryTerm(j_compress_ptr cinfo) {
    auto* d = static_cast<MemoryDest*>(cinfo->dest);
    // What is not free has been written: a capacity of 131072 with 31072 free is a stream of
    // 100000 bytes.
    d->size = d->capacity - d->free_in_buffer;
}

// Encodes rows of `components` samples each with the writer's settings; `rowAt(y)` gives row y.
// The stream is built in memory (starting with `reserve` bytes) and kept in `keep` if given.
template <typename RowAt>
std::size_t encodeJpeg(std::int32_t width, std::int32_t height, int components, RowAt rowAt,
                       std::size_t reserve, std::vector<std::uint8_t>* keep) {
    jpeg_compress_struct cinfo{};
    JpegError err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = jpegErrorExit;
    jpeg_create_compress(&cinfo);
    MemoryDest dest;
    // At least 64 KiB, so a `reserve` of 0 is allowed and doubling has something to start from.
    dest.capacity = std::max<std::size_t>(reserve, 1 << 16);
    dest.data = static_cast<unsigned char*>(std::malloc(dest.capacity));
    if (!dest.data) die("out of memory");
    dest.init_destination = memoryInit;
    dest.empty_output_buffer = memoryGrow;
    dest.term_destination = memoryTerm;
    cinfo.dest = &dest;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // The input colour space must be set before jpeg_set_defaults, which derives the file's colour
    // space and sampling from it.
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // Quality and transform come after the defaults, which would otherwise overwrite them. TRUE
    // keeps the quantisation tables within baseline JPEG's 8-bit range.
    jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[kJpegRowBatch];
    while (cinfo.next_scanline < cinfo.image_height) {
        const JDIMENSION first = cinfo.next_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(kJpegRowBatch, cinfo.image_height - first);
        // libjpeg's row type is not const, though compression only reads the rows.
        for (JDIMENSION k = 0; k < n; ++k) rows[k] = const_cast<JSAMPROW>(rowAt(first + k));
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied before the buffer is freed, and cut to the stream's length, not the capacity.
    if (keep) keep->assign(dest.data, dest.data + dest.size);
    std::free(dest.data);
    return dest.size;
}
}  // namespace

std::size_t floorEncodeJpeg(const std::uint8_t* rgb, std::int32_t width, std::int32_t height,
                            std::size_t reserve) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    return encodeJpeg(
        width, height, 3, [&](JDIMENSION y) { return rgb + y * rowBytes; }, reserve, nullptr);
}

// Takes the pixel bytes as grey levels, without the colour table. The stream's size is not known
// beforehand, so the buffer starts at its minimum.
std::vector<std::uint8_t> encodeGreyJpeg(const fv::Bitmap& grey) {
    if (grey.format.bpp != 8) die("grey JPEG: 8 bpp only");
    std::vector<std::uint8_t> out;
    encodeJpeg(
        grey.width, grey.height, 1,
        [&](JDIMENSION y) { return grey.row(static_cast<std::int32_t>(y)); }, 0, &out);
    return out;
}

std::vector<std::uint8_t> floorEncodeBmp(const fv::Bitmap& bitmap) {
    const std::uint32_t colours =
        bitmap.format.bpp <= 8 ? static_cast<std::uint32_t>(bitmap.format.colorTable.size()) : 0;
    // The pixels follow the 14-byte file header, the 40-byte info header and four bytes per
    // colour: 54 at 24 bpp, 1078 with 256 colours.
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(bitmap.byteSize());
    std::vector<std::uint8_t> out;
    out.reserve(offset + imageSize);
    out.insert(out.end(), {'B', 'M'});
    putLe(out, offset + imageSize, 4);
    putLe(out, 0, 4);
    putLe(out, offset, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<std::uint32_t>(bitmap.width), 4);
    // A positive height declares the rows bottom first, which is the order the last loop writes
    // them in.
    putLe(out, static_cast<std::uint32_t>(bitmap.height), 4);
    putLe(out, 1, 2);
    putLe(out, static_cast<std::uint32_t>(bitmap.format.bpp), 2);
    putLe(out, 0, 4);
    putLe(out, imageSize, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    putLe(out, colours, 4);
    putLe(out, 0, 4);
    // Palette entries are blue, green, red and a zero byte.
    for (std::uint32_t i = 0; i < colours; ++i)
        out.insert(out.end(), {bitmap.format.colorTable[i].b, bitmap.format.colorTable[i].g,
                               bitmap.format.colorTable[i].r, 0});
    // Whole strides are written, padding included, because BMP stores its rows at their padded
    // length.
    for (std::int32_t y = bitmap.height - 1; y >= 0; --y)
        out.insert(out.end(), bitmap.row(y), bitmap.row(y) + bitmap.stride);
    return out;
}

RawImage floorReadBmp(std::span<const std::uint8_t> file) {
    // 54 bytes are the two headers together, so the fixed header fields read below all lie inside
    // the file.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') die("not a BMP");
    RawImage img;
    img.width = static_cast<std::int32_t>(le32(&file[18]));
    img.height = static_cast<std::int32_t>(le32(&file[22]));
    const int bpp = file[28] | (file[29] << 8);
    img.channels = bpp / 8;
    // Rounds the row's bits up to whole 32-bit words: 101 pixels at 24 bpp are 2424 bits, 76
    // words, 304 bytes.
    img.stride = (static_cast<std::size_t>(img.width) * bpp + 31) / 32 * 4;
    const std::size_t offset = le32(&file[10]);
    // A negative height marks a file with its top row first. Only the size uses the absolute
    // value; `img.height` keeps the sign, and the rows are copied in file order.
    const std::size_t bytes = img.stride * static_cast<std::size_t>(std::abs(img.height));
    // The offset is checked first, so that the subtraction after it cannot wrap.
    if (offset > file.size() || bytes > file.size() - offset) die("BMP truncated");
    img.data = uninitialised(bytes);
    std::memcpy(img.data.get(), file.data() + offset, bytes);
    return img;
}

// Joins two pages into one, which replaces `left`. Both need the same depth, and `right` needs at
// least as many rows as `left`, whose height drives the loop.
void floorCompose(fv::Bitmap& left, const fv::Bitmap& right) {
    // 1 bpp pages are whole bytes wide (the bilevel book's are).
    const auto bits = static_cast<std::size_t>(left.format.bpp);
    const std::size_t leftBytes = static_cast<std::size_t>(left.width) * bits / 8;
    const std::size_t rightBytes = static_cast<std::size_t>(right.width) * bits / 8;
    const std::size_t stride = fv::rowStride(left.width + right.width, left.format.bpp);
    auto spread = uninitialised(stride * static_cast<std::size_t>(left.height));
    // Bottom row first, as the rows lie in memory.
    for (std::int32_t y = left.height - 1; y >= 0; --y) {
        // The bottom row goes to the start of the new buffer. At 24 bpp with a left page 1000
        // pixels wide, the right page begins 3000 bytes into each row.
        std::uint8_t* dst = spread.get() + static_cast<std::size_t>(left.height - 1 - y) * stride;
        std::memcpy(dst, left.row(y), leftBytes);
        std::memcpy(dst + leftBytes, right.row(y), rightBytes);
    }
    // `left` changes only now, because the loop above still reads its old rows.
    left.pixels = std::move(spread);
    left.width += right.width;
    left.stride = stride;
}

// The copy gets a pixel buffer of its own, allocated before the bytes are copied across, so
// changing one bitmap's pixels leaves the other's alone.
fv::Bitmap cloneBitmap(const fv::Bitmap& bitmap) {
    fv::Bitmap copy;
    copy.format = bitmap.format;
    copy.fillColor = bitmap.fillColor;
    copy.hasSurface = bitmap.hasSurface;
    fv::allocatePixels(copy, bitmap.width, bitmap.height, bitmap.format.bpp);
    std::memcpy(copy.pixels.get(), bitmap.pixels.get(), bitmap.byteSize());
    return copy;
}

namespace {

// libtiff over bytes in memory: read and seek only.
struct TiffMemory {
    std::span<const std::uint8_t> bytes;
    // The read position, moved by tiffRead and tiffSeek. libtiff holds a pointer to this struct,
    // so it must outlive the open TIFF.
    std::uint64_t at = 0;
};

tmsize_t tiffRead(thandle_t h, void* out, tmsize_t size) {
    auto& m = *static_cast<TiffMemory*>(h);
    // At or past the end nothing is left and 0 bytes are returned; near it the read is cut short:
    // 20 bytes asked for at 90 of 100 gives 10.
    const std::uint64_t left = m.at < m.bytes.size() ? m.bytes.size() - m.at : 0;
    const auto n = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(size));
    std::memcpy(out, m.bytes.data() + m.at, n);
    m.at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return -1;
}
toff_t tiffSeek(thandle_t h, toff_t offset, int whence) {
    auto& m = *static_cast<TiffMemory*>(h);
    // SEEK_SET counts from 0, the other two from the current position and from the end.
    m.at = (whence == SEEK_CUR ? m.at : whence == SEEK_END ? m.bytes.size() : 0) + offset;
    return m.at;
}
int tiffClose(thandle_t) {
    return 0;
}
toff_t tiffSize(thandle_t h) {
    return static_cast<TiffMemory*>(h)->bytes.size();
}
// Zero says that no mapping is available, so libtiff fetches its data through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void tiffUnmap(thandle_t, void*, toff_t) {}

// Stands in for the fax decoder's fill function, which paints a row's black and white runs into
// the output. Doing nothing leaves only the decoding of the codes.
void skipRuns(unsigned char*, std::uint32_t*, std::uint32_t*, std::uint32_t) {}

TIFF* openTiff(TiffMemory& memory) {
    // The "m" in the mode turns off memory mapping; "r" opens for reading.
    TIFF* t = TIFFClientOpen("floor", "rm", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose,
                             tiffSize, tiffMap, tiffUnmap);
    if (t == nullptr) die("not a TIFF");
    return t;
}

}  // namespace

std::vector<std::uint8_t> encodeG4Tiff(const fv::Bitmap& bilevel, int dpi) {
    if (bilevel.format.bpp != 1) die("G4 TIFF of a page that is not 1 bpp");
    // The process id in the name keeps two programs running at the same time from writing the same
    // file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("fvbench-" + std::to_string(::getpid()) + ".tif"))
                                 .string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) die("cannot write a TIFF");
    const auto w = static_cast<std::uint32_t>(bilevel.width);
    const auto h = static_cast<std::uint32_t>(bilevel.height);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // The whole page is one strip, which is why the single write to strip 0 below covers it.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // White is 1 in the bitmap's table and 0 in a white-is-zero file.
    const std::size_t rowBytes = (std::size_t{w} + 7) / 8;
    std::vector<std::uint8_t> rows(rowBytes * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = bilevel.row(static_cast<std::int32_t>(y));
        for (std::size_t i = 0; i < rowBytes; ++i)
            rows[y * rowBytes + i] = static_cast<std::uint8_t>(~src[i]);
    }
    // A failure is only noted here, so that the file is closed and removed before the program
    // ends.
    const bool ok =
        TIFFWriteEncodedStrip(t, 0, rows.data(), static_cast<tmsize_t>(rows.size())) >= 0;
    // Closing writes the TIFF directory, so the file can be read back only after this.
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    if (!ok) die("libtiff could not write the page");
    return bytes;
}

RawImage floorReadTiff(std::span<const std::uint8_t> file) {
    TiffMemory memory{file};
    TIFF* t = openTiff(memory);
    std::uint32_t w = 0, h = 0;
    std::uint16_t bits = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    // The tag may be absent from a bilevel file; the defaulted call then gives TIFF's standard
    // value of 1.
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    if (bits != 1 || TIFFIsTiled(t)) die("TIFF kind not in floor");
    RawImage raw;
    raw.width = static_cast<std::int32_t>(w);
    raw.height = static_cast<std::int32_t>(h);
    raw.channels = 1;
    // Bytes of a packed row: 1001 pixels at 1 bpp take 126.
    raw.stride = TIFFScanlineSize(t);
    raw.data = uninitialised(raw.stride * h);
    std::uint8_t* out = raw.data.get();
    const tstrip_t strips = TIFFNumberOfStrips(t);
    for (tstrip_t s = 0; s < strips; ++s) {
        // A size of -1 asks for the whole strip. `out` advances by the bytes decoded, so the
        // strips lie end to end and the last may be shorter.
        const tmsize_t got = TIFFReadEncodedStrip(t, s, out, -1);
        if (got < 0) die("TIFF strip");
        out += got;
    }
    TIFFClose(t);
    return raw;
}

// Decodes the page row by row without painting pixels when the file is fax-coded, and returns the
// number of rows. The contents of `row` are not used.
std::uint32_t floorCheckTiff(std::span<const std::uint8_t> file) {
    TiffMemory memory{file};
    TIFF* t = openTiff(memory);
    std::uint32_t h = 0;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFSetField(t, TIFFTAG_FAXFILLFUNC, &skipRuns);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
    // Rows are read in order, since a Group 4 row is coded relative to the one above it.
    for (std::uint32_t y = 0; y < h; ++y)
        if (TIFFReadScanline(t, row.data(), y, 0) != 1) die("TIFF row");
    TIFFClose(t);
    return h;
}

}  // namespace fvbench
