// JPEG pass-through probe: libjpeg's header read for the frame, the colour space and the ICC
// profile, then the whole file decoded by the reader's own check (checkJpegData). libjpeg's
// errors come back by longjmp from C frames only, as in the reader.
#include "image/jpeg_probe.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/failure.h"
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

}  // namespace

std::optional<PdfPassThrough> jpegForPdf(std::span<const std::uint8_t> file,
                                         const StopQuery& stop) {
    if (file.size() < 4) return std::nullopt;
    Header h{};
    HeaderGuard guard{h};
    catchJpegErrors(reinterpret_cast<j_common_ptr>(&h.cinfo), h.errors);
    // A header libjpeg refuses is the reader's to refuse, in its own words.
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

    // The whole file decoded as the reader decodes it, under its limits and stop: what it
    // refuses fails here with its reason; data it fills or resynchronises over goes in as the
    // reader makes it, since other decoders fill it otherwise.
    JpegReadOptions options;
    options.stop = stop;
    try {
        if (checkJpegData(file, options) != PageDamage::None) return std::nullopt;
    } catch (const Failure& f) {
        if (f.reason() == Reason::Interrupted || f.reason() == Reason::OutOfMemory) throw;
        // The check reads every scan where the reader may stop once its rows are out (a scan
        // whose sampling libjpeg refuses after the last one it needs): only the reader's own
        // refusal fails the page, anything it reads is decoded as it reads it.
        readJpeg(file, options);
        return std::nullopt;
    }

    if (h.profileSize > 0 && h.profileSize <= kMaxProfileBytes) {
        const std::span<const std::uint8_t> profile(h.profile, h.profileSize);
        if (iccProfileComponents(profile) == componentsOf(image.colors))
            image.iccProfile.assign(profile.begin(), profile.end());
    }
    const bool profileLeftOut = image.iccProfile.empty() && holdsProfile(cinfo);
    return PdfPassThrough{std::move(image), {file}, profileLeftOut};
}

}  // namespace fv
