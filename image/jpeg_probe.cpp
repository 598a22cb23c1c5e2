// JPEG pass-through probe: the markers walked for the scans, libjpeg's header read for the
// frame, the colour space and the ICC profile. No pixel is decoded; libjpeg's errors come back
// by longjmp from C frames only, as in the reader.
#include "image/jpeg_probe.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/byte_order.h"
#include "image/jpeg_errors.h"
#include "image/jpeg_reader.h"

namespace fv {
namespace {

constexpr int kApp2 = JPEG_APP0 + 2;
constexpr unsigned kMaxMarkerLength = 0xFFFF;

// Everything the longjmp paths touch: plain C data only.
struct Header {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    bool created;
    JOCTET* profile;  // libjpeg's malloc, freed by the guard
    unsigned profileSize;
};

struct HeaderGuard {
    Header& h;
    ~HeaderGuard() {
        if (h.created) jpeg_destroy_decompress(&h.cinfo);
        std::free(h.profile);
    }
};

bool readHeader(Header* h, const std::uint8_t* data, std::size_t size) {
    if (setjmp(h->errors.jump)) return false;
    jpeg_create_decompress(&h->cinfo);
    h->created = true;
    jpeg_save_markers(&h->cinfo, kApp2, kMaxMarkerLength);
    jpeg_mem_src(&h->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&h->cinfo, TRUE);
    if (!jpeg_read_icc_profile(&h->cinfo, &h->profile, &h->profileSize)) h->profileSize = 0;
    return true;
}

// Whether an APP2 segment of the header is a piece of an ICC profile.
bool holdsProfile(const jpeg_decompress_struct& cinfo) {
    static constexpr char kIccTag[] = "ICC_PROFILE";  // with its NUL
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next)
        if (m->marker == kApp2 && m->data_length >= sizeof kIccTag &&
            std::memcmp(m->data, kIccTag, sizeof kIccTag) == 0)
            return true;
    return false;
}

// The scans of the file: its markers walked from SOI, the entropy-coded data between them
// skipped. Stops at EOI or where the bytes end.
int countScans(std::span<const std::uint8_t> bytes) {
    std::size_t at = 2;  // after SOI
    int scans = 0;
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xFF) {
            // Entropy-coded data: on to the next byte that may start a marker.
            const void* next = std::memchr(bytes.data() + at, 0xFF, bytes.size() - at);
            if (next == nullptr) break;
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - bytes.data());
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        // Stuffed zero, fill byte, restart marker: still in the scan.
        if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xD9) break;  // EOI
        if (marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xDA) ++scans;
        if (bytes.size() - at < 4) break;
        at += 2 + be16(&bytes[at + 2]);
    }
    return scans;
}

// What the reader's scan budget counts, at most: every block of every component in each scan.
std::uint64_t blocksPerScan(const jpeg_decompress_struct& cinfo) {
    std::uint64_t blocks = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const auto roundUp = [](std::uint64_t n, int step) {
            return (n + static_cast<std::uint64_t>(step) - 1) / static_cast<std::uint64_t>(step) *
                   static_cast<std::uint64_t>(step);
        };
        blocks += roundUp(c.width_in_blocks, c.h_samp_factor) *
                  roundUp(c.height_in_blocks, c.v_samp_factor);
    }
    return blocks;
}

}  // namespace

std::optional<PdfPassThrough> jpegForPdf(std::span<const std::uint8_t> file) {
    if (file.size() < 4) return std::nullopt;
    try {
        if (readJpegHeader(file).decodeBytes > kMaxPixelBytes) return std::nullopt;
    } catch (const Failure&) {
        return std::nullopt;
    }
    Header h{};
    HeaderGuard guard{h};
    catchJpegErrors(reinterpret_cast<j_common_ptr>(&h.cinfo), h.errors);
    if (!readHeader(&h, file.data(), file.size())) return std::nullopt;
    const jpeg_decompress_struct& cinfo = h.cinfo;
    if (cinfo.arith_code || cinfo.data_precision != 8) return std::nullopt;

    PdfImage image;
    image.encoding = PdfEncoding::Dct;
    image.width = static_cast<std::int32_t>(cinfo.image_width);
    image.height = static_cast<std::int32_t>(cinfo.image_height);
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            image.colors = PdfColors::Gray;
            break;
        case JCS_YCbCr:
            image.colors = PdfColors::Rgb;
            break;
        case JCS_RGB:
            image.colors = PdfColors::Rgb;
            image.untransformedRgb = true;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            // The reader takes every four-component file as Adobe's inverted CMYK.
            image.colors = PdfColors::Cmyk;
            image.invertedCmyk = true;
            break;
        default:
            return std::nullopt;
    }
    if (cinfo.num_components != componentsOf(image.colors)) return std::nullopt;

    const JpegReadOptions limits;
    const int scans = countScans(file);
    if (scans < 1 || scans > limits.maxScans ||
        static_cast<std::uint64_t>(scans) * blocksPerScan(cinfo) > limits.maxScanBlocks)
        return std::nullopt;

    if (h.profileSize > 0 && h.profileSize <= kMaxProfileBytes) {
        const std::span<const std::uint8_t> profile(h.profile, h.profileSize);
        if (iccProfileComponents(profile) == componentsOf(image.colors))
            image.iccProfile.assign(profile.begin(), profile.end());
    }
    const bool profileLeftOut = image.iccProfile.empty() && holdsProfile(cinfo);
    return PdfPassThrough{std::move(image), {file}, profileLeftOut};
}

}  // namespace fv
