// A page made ready for the booklet: see booklet_page.h.
#include "spreads/booklet_page.h"

#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/formats.h"
#include "image/pixel_convert.h"
#include "image/png_writer.h"
#include "pages/page_list.h"
#include "spreads/page_reader.h"
#include "spreads/spread_writer.h"

namespace fv {
// prepareBookletPage fills either the spool or the pieces, never both, so the spool is tried first
// and the pieces serve the pass-through case. A page with neither hands nothing to the sink.
void BookletPage::writeData(const ByteSink& sink) {
    if (spool) {
        spool->replay(sink);
        return;
    }
    for (const std::span<const std::uint8_t> piece : pieces) sink(piece.data(), piece.size());
}

std::optional<Bitmap> greyChannelOf(const Bitmap& page) {
    // Leaves before anything is allocated; the caller then keeps the bitmap it has.
    if (page.format.bpp <= 8 || page.width == 0 || page.height == 0) return std::nullopt;
    Bitmap grey;
    allocatePixels(grey, page.width, page.height, 8);
    grey.format.colorTable.resize(256);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        // Entry i is the grey (i, i, i), so a pixel's index is its grey level and one byte per
        // pixel is enough.
        grey.format.colorTable[i] = {v, v, v};
    }
    std::vector<std::uint8_t> rgb(checkedMul(static_cast<std::size_t>(page.width), 3));
    for (std::int32_t y = 0; y < page.height; ++y) {
        rowToRgb(page, y, rgb.data());
        std::uint8_t* out = grey.row(y);
        unsigned colour = 0;
        for (std::int32_t x = 0; x < page.width; ++x) {
            const std::uint8_t* p = &rgb[static_cast<std::size_t>(x) * 3];
            // Stays 0 only while red, green and blue agree in every pixel so far: 10, 10, 12 gives
            // 10 ^ 12 = 6, and the OR keeps it to the end of the row, where one test drops the
            // half-filled grey bitmap.
            colour |= static_cast<unsigned>(p[0] ^ p[1]) | static_cast<unsigned>(p[0] ^ p[2]);
            out[x] = p[0];
        }
        if (colour != 0) return std::nullopt;
        std::fill(out + page.width, out + grey.stride, std::uint8_t{0});
    }
    grey.format.transparent = page.format.transparent;
    grey.format.transparentColor = page.format.transparentColor;
    return grey;
}

BookletPage prepareBookletPage(const std::string& listedName, const std::string& sourceFolder,
                               const std::string& bookletPath, const std::atomic<bool>* abandon,
                               const StopQuery& stop) {
    BookletPage page;
    const ImageFormat* format = formatByExtension(extensionOf(listedName));
    if (format == nullptr || format->read == nullptr) return page;
    page.file = platform::readWholeFile(pagePath(sourceFolder, listedName), kMaxPixelBytes);

    std::optional<PdfPassThrough> own;
    if (format->pdfPassThrough != nullptr) own = format->pdfPassThrough(page.file.bytes(), stop);
    if (own) {
        page.size = {own->image.width, own->image.height};
        page.image = std::move(own->image);
        // The pieces are views into the bytes of page.file, so on this path the file stays with
        // the page until its data is written.
        page.pieces = std::move(own->data);
        page.profileLeftOut = own->profileLeftOut;
        return page;
    }

    // Decoded as for a spread file; the file's bytes go as soon as the pixels are out.
    Bitmap pixels = format->read(page.file.bytes(), stop);
    page.file = {};
    page.size = {pixels.width, pixels.height};
    // Must be read before the grey conversion below, whose new bitmap does not take over the alpha
    // flag.
    page.blackensFill = format->paintsSurface && pixels.format.alpha;
    if (pixels.width == 0 || pixels.height == 0) return page;
    if (std::optional<Bitmap> grey = greyChannelOf(pixels)) pixels = std::move(*grey);
    page.spool = std::make_unique<platform::SpoolFile>(bookletPath);
    const PngImageFormat written =
        writePngImageData(pixels, [&](const std::uint8_t* data, std::size_t size) {
            // Asked before each piece of compressed data, so a large page gives up midway instead
            // of filling its spool first.
            throwIfAbandoned(abandon, bookletPath);
            page.spool->put(data, size);
        });
    page.image = pdfImageOf(written);
    page.colourKey = colourKeyOf(written);
    return page;
}

}  // namespace fv
