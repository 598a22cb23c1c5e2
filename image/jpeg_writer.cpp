// JPEG writer: baseline JFIF through libjpeg with its defaults, quality 90 (forced baseline) and
// the floating-point DCT. 24 and plain 32 bpp rows go to libjpeg where they lie, palette rows
// as 4-byte pixels through a table; only 16 and masked 32 bpp pass through RGB rows.
#include "image/jpeg_writer.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/jpeg_errors.h"
#include "image/pixel_convert.h"
#include "image/pixel_format.h"

namespace fv {
namespace {

constexpr int kQuality = 90;
// libjpeg's largest image side.
constexpr std::int32_t kMaxSide = 65500;
// Rows handed to libjpeg per call: one band of 16 rows, the height of a 4:2:0 MCU.
constexpr std::int32_t kRowBatch = 16;
// Bytes of the stream gathered before they go to the sink, so that the whole stream of a large
// spread never sits in memory beside its pixels.
constexpr std::size_t kOutputBlock = 256 * 1024;

// Everything the longjmp paths touch: plain C data, the sink it calls and what the sink threw.
// The callbacks catch the sink's exception and leave libjpeg by its error exit instead.
struct Encoder {
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    jpeg_destination_mgr dest;
    bool created;
    unsigned char* out;
    std::size_t capacity;
    const ByteSink* sink;
    std::exception_ptr sinkFailure;
};

Encoder* encoderOf(j_common_ptr cinfo) {
    return reinterpret_cast<Encoder*>(reinterpret_cast<char*>(cinfo) - offsetof(Encoder, cinfo));
}

void initDestination(j_compress_ptr cinfo) {
    Encoder* e = encoderOf(reinterpret_cast<j_common_ptr>(cinfo));
    e->dest.next_output_byte = e->out;
    e->dest.free_in_buffer = e->capacity;
}

// Hands the first `size` bytes of the buffer to the sink; false when the sink threw.
bool deliver(Encoder* e, std::size_t size) noexcept {
    if (size == 0) return true;
    try {
        (*e->sink)(e->out, size);
        return true;
    } catch (...) {
        e->sinkFailure = std::current_exception();
        return false;
    }
}

boolean emptyDestination(j_compress_ptr cinfo) {
    Encoder* e = encoderOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (!deliver(e, e->capacity)) std::longjmp(e->errors.jump, 1);
    e->dest.next_output_byte = e->out;
    e->dest.free_in_buffer = e->capacity;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    Encoder* e = encoderOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (!deliver(e, e->capacity - e->dest.free_in_buffer)) std::longjmp(e->errors.jump, 1);
}

// The three steps that run libjpeg. Only C data lives between setjmp and longjmp.
bool start(Encoder* e, JDIMENSION width, JDIMENSION height, J_COLOR_SPACE space, int components) {
    if (setjmp(e->errors.jump)) return false;
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    e->cinfo.dest = &e->dest;
    e->cinfo.image_width = width;
    e->cinfo.image_height = height;
    e->cinfo.input_components = components;
    e->cinfo.in_color_space = space;
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, kQuality, TRUE);
    e->cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&e->cinfo, TRUE);
    return true;
}

bool writeRows(Encoder* e, JSAMPROW* rows, JDIMENSION count) {
    if (setjmp(e->errors.jump)) return false;
    JDIMENSION done = 0;
    while (done < count) done += jpeg_write_scanlines(&e->cinfo, rows + done, count - done);
    return true;
}

bool finish(Encoder* e) {
    if (setjmp(e->errors.jump)) return false;
    jpeg_finish_compress(&e->cinfo);
    return true;
}

struct EncoderGuard {
    Encoder& e;
    ~EncoderGuard() {
        if (e.created) jpeg_destroy_compress(&e.cinfo);
        std::free(e.out);
    }
};

[[noreturn]] void failFrom(const Encoder& e) {
    if (e.sinkFailure) std::rethrow_exception(e.sinkFailure);
    throw Failure(Reason::Corrupt, std::string("JPEG: ") + e.errors.message);
}

}  // namespace

void writeJpeg(const Bitmap& spread, const ByteSink& sink) {
    if (spread.width > kMaxSide || spread.height > kMaxSide)
        throw Failure(Reason::TooLarge, "JPEG: image side above 65500");
    if (spread.width <= 0 || spread.height <= 0)
        throw Failure(Reason::Unsupported, "JPEG: empty image");

    // libjpeg reads 24 and plain 32 bpp rows in place, and palette rows expanded to 4-byte
    // pixels; the samples it sees are the red, green, blue of the 24-bit copy, so the stream is
    // the same as from that copy. Only 16 bpp and masked 32 bpp pass through RGB rows.
    enum class Feed { Direct, Indexed, Rgb };
    const bool indexed = isIndexedDepth(spread.format.bpp);
    const Feed feed = spread.format.bpp == 24 || isPlainBgrx(spread) ? Feed::Direct
                      : indexed                                      ? Feed::Indexed
                                                                     : Feed::Rgb;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    if (spread.format.bpp == 24) space = JCS_EXT_BGR;
    if (feed == Feed::Indexed || (feed == Feed::Direct && spread.format.bpp == 32))
        space = JCS_EXT_BGRX, components = 4;

    Encoder e{};
    EncoderGuard guard{e};
    catchJpegErrors(reinterpret_cast<j_common_ptr>(&e.cinfo), e.errors);
    e.dest.init_destination = initDestination;
    e.dest.empty_output_buffer = emptyDestination;
    e.dest.term_destination = termDestination;
    e.sink = &sink;
    e.capacity = kOutputBlock;
    e.out = static_cast<unsigned char*>(std::malloc(e.capacity));
    if (e.out == nullptr) throw Failure(Reason::OutOfMemory, "JPEG: out of memory");

    if (!start(&e, static_cast<JDIMENSION>(spread.width), static_cast<JDIMENSION>(spread.height),
               space, components))
        failFrom(e);

    const std::size_t rowBytes =
        checkedMul(static_cast<std::size_t>(spread.width), static_cast<std::size_t>(components));
    std::vector<std::uint8_t> batch(feed == Feed::Direct ? 0 : checkedMul(rowBytes, kRowBatch));
    JSAMPROW rows[kRowBatch];
    for (std::int32_t y = 0; y < spread.height; y += kRowBatch) {
        const std::int32_t count = std::min(kRowBatch, spread.height - y);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t* in = spread.row(y + i);
            std::uint8_t* out = batch.data() + i * rowBytes;
            rows[i] = out;
            switch (feed) {
                case Feed::Direct:
                    rows[i] = const_cast<JSAMPROW>(in);
                    break;
                case Feed::Rgb:
                    rowToRgb(spread, y + i, out);
                    break;
                case Feed::Indexed:
                    // An index beyond the table is black, as in the 24-bit copy; libjpeg
                    // ignores the fourth byte.
                    rowToBgrx(spread, y + i, out);
                    break;
            }
        }
        if (!writeRows(&e, rows, static_cast<JDIMENSION>(count))) failFrom(e);
    }
    if (!finish(&e)) failFrom(e);
}

}  // namespace fv
