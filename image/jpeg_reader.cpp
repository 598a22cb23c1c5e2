// JPEG reader: libjpeg decodes straight into the page bitmap's rows (blue, green, red order
// asked of libjpeg; CMYK rows turned into B,G,R,255 in place). libjpeg's errors come back here
// by longjmp from C frames only and leave as Failure; its messages are never printed.
#include "image/jpeg_reader.h"

#include <climits>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/jpeg_errors.h"

namespace fv {
namespace {

// Greyscale pages get this many evenly spaced greys from libjpeg's one-pass quantiser.
constexpr int kGreyLevels = 236;
// libjpeg's whole-image buffers (progressive coefficients) hold 16-bit coefficients for every
// sample of every component: at most twice the bytes of the decoded page, plus working room.
constexpr std::size_t kWorkSlackBytes = std::size_t{64} << 20;

// Everything the longjmp paths touch: plain C data only.
struct Decoder {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    bool created;
    bool tooManyScans;
    int maxScans;
    int greyCount;  // libjpeg's colour map, kept: finishing the decode frees it
    std::uint8_t greys[256];
};

Decoder* decoderOf(j_common_ptr cinfo) {
    // progress is a member of the Decoder that cinfo belongs to.
    return reinterpret_cast<Decoder*>(reinterpret_cast<char*>(cinfo) - offsetof(Decoder, cinfo));
}

void onProgress(j_common_ptr cinfo) {
    Decoder* d = decoderOf(cinfo);
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > d->maxScans) {
        d->tooManyScans = true;
        jpegBail(cinfo, "too many scans");
    }
}

// The two steps that run libjpeg. Only C data lives between setjmp and longjmp.
bool readHeader(Decoder* d, const std::uint8_t* data, std::size_t size) {
    if (setjmp(d->errors.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->cinfo.progress = &d->progress;
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->cinfo, TRUE);
    return true;
}

bool decode(Decoder* d, long maxMemory, JSAMPROW* rows, JDIMENSION height, int bytesPerPixel) {
    if (setjmp(d->errors.jump)) return false;
    j_decompress_ptr cinfo = &d->cinfo;
    cinfo->mem->max_memory_to_use = maxMemory;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    cinfo->dct_method = JDCT_FLOAT;
    cinfo->do_fancy_upsampling = TRUE;
    cinfo->do_block_smoothing = TRUE;
    cinfo->buffered_image = FALSE;
    if (cinfo->num_components == 3) {
        // The same samples libjpeg gives for RGB, stored in the bitmap's order.
        cinfo->out_color_space = JCS_EXT_BGR;
    } else if (cinfo->num_components == 1) {
        cinfo->quantize_colors = TRUE;
        cinfo->desired_number_of_colors = kGreyLevels;
        cinfo->dither_mode = JDITHER_FS;
        cinfo->two_pass_quantize = FALSE;
    }
    jpeg_start_decompress(cinfo);
    // The rows were sized from the header; libjpeg's output must fill exactly that.
    if (cinfo->output_width != cinfo->image_width || cinfo->output_height != height ||
        cinfo->output_components != bytesPerPixel) {
        std::strcpy(d->errors.message, "unexpected output format");
        return false;
    }
    while (cinfo->output_scanline < height)
        jpeg_read_scanlines(cinfo, rows + cinfo->output_scanline, height - cinfo->output_scanline);
    if (cinfo->quantize_colors) {
        d->greyCount = cinfo->actual_number_of_colors;
        std::memcpy(d->greys, cinfo->colormap[0], static_cast<std::size_t>(d->greyCount));
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

[[noreturn]] void failFrom(const Decoder& d) {
    Reason reason = Reason::Corrupt;
    if (d.tooManyScans)
        reason = Reason::TooLarge;
    else {
        switch (d.errors.code) {
            case JERR_NO_SOI:
                reason = Reason::BadSignature;
                break;
            case JERR_OUT_OF_MEMORY:
                reason = Reason::OutOfMemory;
                break;
            case JERR_IMAGE_TOO_BIG:
            case JERR_NO_BACKING_STORE:
            case JERR_WIDTH_OVERFLOW:
                reason = Reason::TooLarge;
                break;
            case JERR_SOF_UNSUPPORTED:
            case JERR_BAD_PRECISION:
            case JERR_NOT_COMPILED:
                reason = Reason::Unsupported;
                break;
            default:
                if (d.errors.sawEndOfData) reason = Reason::Truncated;
        }
    }
    throw Failure(reason, std::string("JPEG: ") + d.errors.message);
}

[[noreturn]] void fail(Reason reason, const char* what) {
    throw Failure(reason, std::string("JPEG: ") + what);
}

struct DecoderGuard {
    Decoder& d;
    ~DecoderGuard() {
        if (d.created) jpeg_destroy_decompress(&d.cinfo);
    }
};

// c, m, y, k (Adobe's inverted samples) to blue, green, red, 255 in place.
void cmykToBgrx(std::uint8_t* p, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, p += 4) {
        const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        p[0] = static_cast<std::uint8_t>(y * k / 255);
        p[1] = static_cast<std::uint8_t>(m * k / 255);
        p[2] = static_cast<std::uint8_t>(c * k / 255);
        p[3] = 255;
    }
}

}  // namespace

Bitmap readJpeg(std::span<const std::uint8_t> bytes, const JpegReadOptions& options) {
    if (bytes.empty()) fail(Reason::Truncated, "empty file");
    Decoder d{};
    DecoderGuard guard{d};
    catchJpegErrors(reinterpret_cast<j_common_ptr>(&d.cinfo), d.errors);
    d.progress.progress_monitor = onProgress;
    d.maxScans = options.maxScans;
    if (!readHeader(&d, bytes.data(), bytes.size())) failFrom(d);

    const jpeg_decompress_struct& cinfo = d.cinfo;
    if (cinfo.arith_code) fail(Reason::Unsupported, "arithmetic coding");
    if (cinfo.data_precision != 8) fail(Reason::Unsupported, "not 8-bit precision");
    int bpp = 0;
    switch (cinfo.num_components) {
        case 1:
            bpp = 8;
            break;
        case 3:
            bpp = 24;
            break;
        case 4:
            bpp = 32;
            break;
        default:
            fail(Reason::Unsupported, "component count other than 1, 3 or 4");
    }
    // libjpeg refuses sides above 65500 before this point, so both fit in int32.
    const auto width = static_cast<std::int32_t>(cinfo.image_width);
    const auto height = static_cast<std::int32_t>(cinfo.image_height);
    const std::size_t pixelBytes =
        checkedMul(rowStride(width, bpp), static_cast<std::size_t>(height));
    if (pixelBytes > options.maxPixelBytes) fail(Reason::TooLarge, "image too large");

    Bitmap bitmap;
    allocatePixels(bitmap, width, height, bpp);
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) rows[y] = bitmap.row(y);
    const std::size_t maxMemory = checkedAdd(checkedMul(options.maxPixelBytes, 2), kWorkSlackBytes);
    const long memoryLimit =
        maxMemory > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(maxMemory);
    if (!decode(&d, memoryLimit, rows.data(), cinfo.image_height, bpp / 8)) failFrom(d);

    const std::size_t used = (static_cast<std::size_t>(width) * bpp) / 8;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.row(y);
        if (bpp == 32) cmykToBgrx(row, width);
        std::memset(row + used, 0, bitmap.stride - used);
    }
    if (bpp == 8) {
        bitmap.colorTable.resize(static_cast<std::size_t>(d.greyCount));
        for (int i = 0; i < d.greyCount; ++i) {
            const std::uint8_t v = d.greys[i];
            bitmap.colorTable[i] = Rgb{v, v, v};
        }
    }
    return bitmap;
}

}  // namespace fv
