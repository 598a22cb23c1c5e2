// The format table: see formats.h. A new format is one row here and its reader or writer.
#include "image/formats.h"

#include <algorithm>
#include <array>

#include "image/bmp_reader.h"
#include "image/bmp_writer.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "image/png_reader.h"
#include "image/png_writer.h"

namespace fv {
namespace {

// A BMP's rows are written from the bitmap itself: only the headers, the colour table and the
// padding of unclean rows pass through the block, which can then come from the heap (64 KiB).
constexpr std::size_t kSmallWriteBlock = kWriteBlock / 16;

Bitmap readPngPage(std::span<const std::uint8_t> bytes, const StopQuery& stop, PageDamage*) {
    PngReadOptions options;
    options.stop = stop;
    return readPng(bytes, options);
}
Bitmap readJpegPage(std::span<const std::uint8_t> bytes, const StopQuery& stop,
                    PageDamage* damage) {
    JpegReadOptions options;
    options.stop = stop;
    options.damage = damage;
    return readJpeg(bytes, options);
}
Bitmap readBmpPage(std::span<const std::uint8_t> bytes, const StopQuery& stop, PageDamage*) {
    BmpReadOptions options;
    options.stop = stop;
    return readBmp(bytes, options);
}

void writePngSpread(const Bitmap& spread, const ByteSink& copied, const ByteSink&) {
    writePng(spread, copied);
}
void writeJpegSpread(const Bitmap& spread, const ByteSink& copied, const ByteSink&) {
    writeJpeg(spread, copied);
}

constexpr std::array<ImageFormat, 4> kFormats{{
    {"png", "PNG", ".png", "", readPngPage, readPngHeader, writePngSpread, kWriteBlock, true,
     false},
    {"jpg", "JPG", ".jpg", ".jpeg", readJpegPage, readJpegHeader, writeJpegSpread, kWriteBlock,
     false, false},
    {"bmp", "BMP", ".bmp", "", readBmpPage, readBmpHeader, writeBmpWithRows, kSmallWriteBlock,
     false, false},
    {"pdf", "PDF", ".pdf", "", nullptr, nullptr, nullptr, kWriteBlock, false, true},
}};

bool sameWordAnyCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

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
    return find([&](const ImageFormat& f) { return f.extension == extension; });
}

const ImageFormat* formatByWord(std::string_view word) {
    return find([&](const ImageFormat& f) { return sameWordAnyCase(f.word, word); });
}

std::vector<std::string_view> pageExtensions() {
    std::vector<std::string_view> extensions;
    for (const ImageFormat& f : kFormats)
        if (readsPages(f)) extensions.push_back(f.extension);
    return extensions;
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
