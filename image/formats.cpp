// The format table: see formats.h. A new format is one row here, with its reader, its header
// probe, its stored resolution, its pass-through probe and its writer where it has them.
#include "image/formats.h"

#include <algorithm>
#include <array>

#include "common/utf.h"
#include "image/bmp_reader.h"
#include "image/bmp_writer.h"
#include "image/jpeg_probe.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "image/png_probe.h"
#include "image/png_reader.h"
#include "image/png_writer.h"
#include "image/resolution.h"
#include "image/tiff_probe.h"
#include "image/tiff_reader.h"

namespace fv {
namespace {

// A BMP's rows are written from the bitmap itself: only the headers, the colour table and the
// padding of unclean rows pass through the block, which can then come from the heap (64 KiB).
constexpr std::size_t kSmallWriteBlock = kWriteBlock / 16;

// A page read with the reader's default options and the run's stop; a reader that fills in
// damaged data (JPEG) says what it filled through `damage`.
template <typename Options, Bitmap (*Read)(std::span<const std::uint8_t>, const Options&)>
Bitmap readPage(std::span<const std::uint8_t> bytes, const StopQuery& stop, PageDamage* damage) {
    Options options;
    options.stop = stop;
    if constexpr (requires { options.damage; }) options.damage = damage;
    return Read(bytes, options);
}

// A spread written whole through the copying sink.
template <void (*Write)(const Bitmap&, const ByteSink&)>
void writeCopied(const Bitmap& spread, const ByteSink& copied, const ByteSink&) {
    Write(spread, copied);
}

constexpr std::array<ImageFormat, 5> kFormats{{
    {
        .word = "png",
        .label = "PNG",
        .name = "PNG",
        .extension = ".png",
        .read = readPage<PngReadOptions, readPng>,
        .readHeader = readPngHeader,
        .storedDpi = pngStoredDpi,
        .pdfPassThrough = pngForPdf,
        .write = writeCopied<writePng>,
        .paintsSurface = true,
    },
    {
        .word = "jpg",
        .label = "JPG",
        .name = "JPEG",
        .extension = ".jpg",
        .otherSpelling = ".jpeg",
        .read = readPage<JpegReadOptions, readJpeg>,
        .readHeader = readJpegHeader,
        .storedDpi = jpegStoredDpi,
        .pdfPassThrough = jpegForPdf,
        .write = writeCopied<writeJpeg>,
    },
    {
        .word = "bmp",
        .label = "BMP",
        .name = "BMP",
        .extension = ".bmp",
        .read = readPage<BmpReadOptions, readBmp>,
        .readHeader = readBmpHeader,
        .storedDpi = bmpStoredDpi,
        .write = writeBmpWithRows,
        .writeBlock = kSmallWriteBlock,
    },
    {
        .word = "pdf",
        .label = "PDF",
        .name = "PDF",
        .extension = ".pdf",
        .wholeBook = true,
    },
    // Pages only. The example row of a format added to the program (CONTRIBUTING.md).
    {
        .word = "tif",
        .label = "TIFF",
        .name = "TIFF",
        .extension = ".tif",
        .alsoExtension = ".tiff",
        .read = readPage<TiffReadOptions, readTiff>,
        .readHeader = readTiffHeader,
        .storedDpi = tiffStoredDpi,
        .pdfPassThrough = tiffForPdf,
    },
}};

template <typename Matches>
const ImageFormat* find(Matches matches) {
    const auto it = std::find_if(kFormats.begin(), kFormats.end(), matches);
    return it == kFormats.end() ? nullptr : &*it;
}

}  // namespace

std::span<const ImageFormat> imageFormats() {
    return kFormats;
}

const ImageFormat* formatByExtension(std::string_view extension) {
    if (extension.empty()) return nullptr;
    return find([&](const ImageFormat& f) {
        return f.extension == extension || f.alsoExtension == extension;
    });
}

const ImageFormat* formatByWord(std::string_view word) {
    return find([&](const ImageFormat& f) { return sameAsciiWordAnyCase(f.word, word); });
}

std::vector<std::string_view> pageExtensions() {
    std::vector<std::string_view> extensions;
    for (const ImageFormat& f : kFormats) {
        if (!readsPages(f)) continue;
        extensions.push_back(f.extension);
        if (!f.alsoExtension.empty()) extensions.push_back(f.alsoExtension);
    }
    return extensions;
}

std::vector<std::string_view> pageFormatNames() {
    std::vector<std::string_view> names;
    for (const ImageFormat& f : kFormats)
        if (readsPages(f)) names.push_back(f.name);
    return names;
}

std::vector<std::string_view> outputWords() {
    std::vector<std::string_view> words;
    for (const ImageFormat* f : outputFormats()) words.push_back(f->word);
    return words;
}

std::vector<const ImageFormat*> outputFormats() {
    std::vector<const ImageFormat*> formats;
    for (const ImageFormat& f : kFormats)
        if (isOutput(f)) formats.push_back(&f);
    return formats;
}

}  // namespace fv
