// JPEG reader: libjpeg decodes straight into the page bitmap's rows (blue, green, red order
// asked of libjpeg; CMYK rows turned into B,G,R,255 in place). libjpeg's errors come back here
// by longjmp from C frames only and leave as Failure; its messages are never printed.
#include "image/jpeg_reader.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/failure.h"
#include "image/jpeg_errors.h"
#include "image/pixel_kernels.h"

namespace fv {
namespace {

// Greyscale pages get this many evenly spaced greys from libjpeg's one-pass quantiser.
constexpr int kGreyLevels = 236;

// The progress monitor's count of the scans begun and of the blocks they decode, and the run's
// stop it asks. libjpeg's progress pointer points at `manager`, the first member, so the
// monitor finds the rest.
struct ScanBudget {
    jpeg_progress_mgr manager;
    int maxScans;
    unsigned long long maxBlocks;
    int scan;  // the last scan counted
    unsigned long long blocks;
    bool exceeded;
    const StopQuery* stop;
    bool stopped;
};

// Everything the longjmp paths touch: plain C data only.
struct Decoder {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    ScanBudget budget;
    bool created;
    int greyCount;  // libjpeg's colour map, kept: finishing the decode frees it
    std::uint8_t greys[256];
};

// Runs before each step of the input and output passes. A scan is counted when libjpeg has read
// its header and before it decodes any of it; the refusal leaves by libjpeg's error path.
void onProgress(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    ScanBudget& budget = *reinterpret_cast<ScanBudget*>(cinfo->progress);
    if (shouldStop(*budget.stop)) {
        budget.stopped = true;
        jpegBail(common, "stopped");
    }
    if (cinfo->input_scan_number == budget.scan) return;
    budget.scan = cinfo->input_scan_number;
    if (budget.scan > budget.maxScans) {
        budget.exceeded = true;
        jpegBail(common, "too many scans");
    }
    // Every MCU of the scan, padding included: what its decoding walks.
    budget.blocks += static_cast<unsigned long long>(cinfo->MCUs_per_row) *
                     cinfo->MCU_rows_in_scan * static_cast<unsigned>(cinfo->blocks_in_MCU);
    if (budget.blocks > budget.maxBlocks) {
        budget.exceeded = true;
        char message[JMSG_LENGTH_MAX];
        std::snprintf(message, sizeof message,
                      "too many scans for the image size: %d scans decode more than %llu blocks",
                      budget.scan, budget.maxBlocks);
        jpegBail(common, message);
    }
}

// The two steps that run libjpeg. Only C data lives between setjmp and longjmp.
bool readHeader(Decoder* d, const std::uint8_t* data, std::size_t size) {
    if (setjmp(d->errors.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->cinfo.progress = &d->budget.manager;
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->cinfo, TRUE);
    return true;
}

bool decode(Decoder* d, long maxMemory, JSAMPROW* rows, JDIMENSION width, JDIMENSION height,
            int bytesPerPixel, unsigned scaleDenom) {
    if (setjmp(d->errors.jump)) return false;
    j_decompress_ptr cinfo = &d->cinfo;
    cinfo->mem->max_memory_to_use = maxMemory;
    cinfo->scale_num = 1;
    cinfo->scale_denom = scaleDenom;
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
    if (cinfo->output_width != width || cinfo->output_height != height ||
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

// Decodes the whole file's entropy-coded data as cheaply as libjpeg allows; only the
// decoding's errors and warnings count. A file of several scans is read into libjpeg's
// whole-image coefficients, which a read holds anyway, and nothing is made of them; a
// single-scan file, which a read decodes a row of blocks at a time, at an eighth of its size
// into one row (DC-only inverse DCT), so that its coefficients are never all held.
bool decodeSmall(Decoder* d, long maxMemory) {
    if (setjmp(d->errors.jump)) return d->errors.stoppedAtDamage;
    j_decompress_ptr cinfo = &d->cinfo;
    cinfo->mem->max_memory_to_use = maxMemory;
    if (cinfo->progressive_mode || cinfo->comps_in_scan != cinfo->num_components) {
        jpeg_read_coefficients(cinfo);
        jpeg_finish_decompress(cinfo);
        return true;
    }
    cinfo->scale_num = 1;
    cinfo->scale_denom = 8;
    cinfo->dct_method = JDCT_IFAST;
    cinfo->do_fancy_upsampling = FALSE;
    cinfo->do_block_smoothing = FALSE;
    cinfo->buffered_image = FALSE;
    // Only the luminance is made; the colour components are still read in full.
    if (cinfo->jpeg_color_space == JCS_YCbCr) cinfo->out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(cinfo);
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
        cinfo->output_width * static_cast<JDIMENSION>(cinfo->output_components), 1);
    while (cinfo->output_scanline < cinfo->output_height) jpeg_read_scanlines(cinfo, row, 1);
    jpeg_finish_decompress(cinfo);
    return true;
}

// Data that runs out (the file ends, or the image does before a scan's data) ends early; any
// other damage is corruption.
PageDamage damageOf(const JpegErrors& errors) {
    if (errors.damage == 0) return PageDamage::None;
    return errors.damage == JWRN_JPEG_EOF ? PageDamage::EndsEarly : PageDamage::Corrupt;
}

[[noreturn]] void failFrom(const Decoder& d, std::size_t limit) {
    Reason reason = Reason::Corrupt;
    if (d.budget.stopped)
        reason = Reason::Interrupted;
    else if (d.budget.exceeded)
        reason = Reason::TooLarge;
    else {
        switch (d.errors.code) {
            case JERR_NO_SOI:
                reason = Reason::BadSignature;
                break;
            case JERR_OUT_OF_MEMORY:
                reason = Reason::OutOfMemory;
                break;
            case JERR_NO_BACKING_STORE:
                // libjpeg's working memory went beyond what the page left of the limit.
                throw Failure(Reason::TooLarge,
                              "JPEG: image too large: the decoder needs more than the limit of " +
                                  std::to_string(limit / 1000000) + " MB");
            case JERR_IMAGE_TOO_BIG:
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

// Sets up `d` and reads the header: libjpeg now knows the size, the components and their
// blocks, and the first scan.
void start(Decoder& d, std::span<const std::uint8_t> bytes, const JpegReadOptions& options) {
    if (bytes.empty()) fail(Reason::Truncated, "empty file");
    catchJpegErrors(reinterpret_cast<j_common_ptr>(&d.cinfo), d.errors);
    d.budget.manager.progress_monitor = onProgress;
    d.budget.maxScans = options.maxScans;
    d.budget.maxBlocks = options.maxScanBlocks;
    d.budget.stop = &options.stop;
    if (!readHeader(&d, bytes.data(), bytes.size())) failFrom(d, options.maxPixelBytes);
}

// What a read of the file holds at its peak.
struct Cost {
    int bpp = 0;
    std::size_t pageBytes = 0;
    // libjpeg's whole-image coefficient buffers, which a progressive file, or one whose first
    // scan leaves components for later scans, keeps from the first scan to the output: one
    // 8 x 8 block of 16-bit coefficients for every block of every component, padded to whole
    // MCUs.
    std::size_t coefficientBytes = 0;
};

Cost costOf(const jpeg_decompress_struct& cinfo) {
    if (cinfo.arith_code) fail(Reason::Unsupported, "arithmetic coding");
    if (cinfo.data_precision != 8) fail(Reason::Unsupported, "not 8-bit precision");
    Cost cost;
    switch (cinfo.num_components) {
        case 1:
            cost.bpp = 8;
            break;
        case 3:
            cost.bpp = 24;
            break;
        case 4:
            cost.bpp = 32;
            break;
        default:
            fail(Reason::Unsupported, "component count other than 1, 3 or 4");
    }
    // libjpeg refuses sides above 65500 before this point, so both fit in int32.
    cost.pageBytes = checkedMul(rowStride(static_cast<std::int32_t>(cinfo.image_width), cost.bpp),
                                cinfo.image_height);
    if (!cinfo.progressive_mode && cinfo.comps_in_scan == cinfo.num_components) return cost;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const auto roundUp = [](std::size_t n, int step) {
            return (n + static_cast<std::size_t>(step) - 1) / static_cast<std::size_t>(step) * step;
        };
        const std::size_t blocks = checkedMul(roundUp(c.width_in_blocks, c.h_samp_factor),
                                              roundUp(c.height_in_blocks, c.v_samp_factor));
        cost.coefficientBytes =
            checkedAdd(cost.coefficientBytes, checkedMul(blocks, sizeof(JBLOCK)));
    }
    return cost;
}

// c, m, y, k (Adobe's inverted samples) to blue, green, red, 255 in place.
void cmykToBgrx(std::uint8_t* p, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, p += 4) pixel::paperToBgrx(p[0], p[1], p[2], p[3], p);
}

}  // namespace

PageHeader readJpegHeader(std::span<const std::uint8_t> bytes) {
    const JpegReadOptions options;  // outlives the decoder, which points at its stop
    Decoder d{};
    DecoderGuard guard{d};
    start(d, bytes, options);
    const Cost cost = costOf(d.cinfo);
    return {static_cast<std::int32_t>(d.cinfo.image_width),
            static_cast<std::int32_t>(d.cinfo.image_height), cost.bpp,
            checkedAdd(cost.pageBytes, cost.coefficientBytes)};
}

Bitmap readJpeg(std::span<const std::uint8_t> bytes, const JpegReadOptions& options) {
    Decoder d{};
    DecoderGuard guard{d};
    start(d, bytes, options);
    const jpeg_decompress_struct& cinfo = d.cinfo;
    const Cost cost = costOf(cinfo);
    checkReadCost("JPEG", checkedAdd(cost.pageBytes, cost.coefficientBytes), options.maxPixelBytes);

    const int bpp = cost.bpp;
    const int denom = options.scaleDenom;
    const unsigned scale =
        denom == 2 || denom == 4 || denom == 8 ? static_cast<unsigned>(denom) : 1;
    // libjpeg's own rounding of a scaled side: up.
    const auto width = static_cast<std::int32_t>((cinfo.image_width + scale - 1) / scale);
    const auto height = static_cast<std::int32_t>((cinfo.image_height + scale - 1) / scale);
    Bitmap bitmap;
    allocatePixels(bitmap, width, height, bpp);
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) rows[y] = bitmap.row(y);
    // libjpeg's own allocations may take what the page leaves of the limit; 0 would mean no
    // limit at all.
    const std::size_t left = std::max<std::size_t>(options.maxPixelBytes - cost.pageBytes, 1);
    const long maxMemory = static_cast<long>(std::min<std::size_t>(left, LONG_MAX));
    if (!decode(&d, maxMemory, rows.data(), static_cast<JDIMENSION>(width),
                static_cast<JDIMENSION>(height), bpp / 8, scale))
        failFrom(d, options.maxPixelBytes);
    if (options.damage != nullptr) *options.damage = damageOf(d.errors);

    const std::size_t used = (static_cast<std::size_t>(width) * bpp) / 8;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.row(y);
        if (bpp == 32) cmykToBgrx(row, width);
        std::memset(row + used, 0, bitmap.stride - used);
    }
    if (bpp == 8) {
        bitmap.format.colorTable.resize(static_cast<std::size_t>(d.greyCount));
        for (int i = 0; i < d.greyCount; ++i) {
            const std::uint8_t v = d.greys[i];
            bitmap.format.colorTable[i] = Rgb{v, v, v};
        }
    }
    return bitmap;
}

PageDamage checkJpegData(std::span<const std::uint8_t> bytes, const JpegReadOptions& options) {
    Decoder d{};
    DecoderGuard guard{d};
    start(d, bytes, options);
    const Cost cost = costOf(d.cinfo);
    checkReadCost("JPEG", checkedAdd(cost.pageBytes, cost.coefficientBytes), options.maxPixelBytes);
    // Damage is the reader's to fill: the check has its answer at the first.
    d.errors.stopAtDamage = true;
    // libjpeg may take what a read's page would leave it, as in readJpeg.
    const std::size_t left = std::max<std::size_t>(options.maxPixelBytes - cost.pageBytes, 1);
    if (!decodeSmall(&d, static_cast<long>(std::min<std::size_t>(left, LONG_MAX))))
        failFrom(d, options.maxPixelBytes);
    return damageOf(d.errors);
}

}  // namespace fv
