// PNG pass-through probe: the chunk walk of the reader (signature, IHDR first, four-letter
// types, lengths within the file, CRCs, no unknown critical chunk, IEND) without inflating the
// image data. Any doubt gives nothing: the page is then decoded, and the reader decides.
#include "image/png_probe.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/checked.h"
#include "image/bitmap.h"
#include "image/byte_order.h"
#include "image/png_format.h"

namespace fv {
namespace {

constexpr std::size_t kChunkFrame = 12;
constexpr std::size_t kIhdrSize = 13;
constexpr std::uint32_t kMaxSide = 65535;
constexpr std::size_t kMaxPaletteEntries = 256;
// Deflate expands one byte into at most 1032: the reader refuses image data shorter than that
// allows for the image.
constexpr std::size_t kMaxDeflateRatio = 1032;
// The largest ICC profile carried (as in the JPEG probe).
constexpr std::size_t kMaxProfileBytes = std::size_t{4} << 20;
// iCCP: a name of 1 to 79 bytes, its NUL, the compression method.
constexpr std::size_t kMaxProfileName = 79;

bool typeIs(const std::uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

bool isLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The profile an iCCP chunk holds, inflated; empty when it is malformed or too large.
std::vector<std::uint8_t> inflateProfile(const std::uint8_t* data, std::size_t length) {
    const auto* nul = static_cast<const std::uint8_t*>(
        std::memchr(data, 0, std::min(length, kMaxProfileName + 1)));
    if (nul == nullptr || nul == data) return {};
    const std::size_t start = static_cast<std::size_t>(nul - data) + 2;
    if (start > length || nul[1] != 0) return {};
    std::vector<std::uint8_t> profile(kMaxProfileBytes);
    uLongf size = static_cast<uLongf>(profile.size());
    uLong sourceSize = static_cast<uLong>(length - start);
    if (uncompress2(profile.data(), &size, data + start, &sourceSize) != Z_OK) return {};
    profile.resize(size);
    return profile;
}

// The bits per pixel of the page the reader makes of an opaque image of this type and depth.
int readerBpp(int colorType, int depth) {
    if (colorType == 2 || (colorType == 0 && depth == 8)) return 24;
    if (depth == 8) return 8;
    return depth == 1 ? 1 : 4;
}

}  // namespace

std::optional<PdfPassThrough> pngForPdf(std::span<const std::uint8_t> file) {
    if (file.size() < sizeof png::kSignature ||
        std::memcmp(file.data(), png::kSignature, sizeof png::kSignature) != 0)
        return std::nullopt;

    PdfPassThrough out;
    PdfImage& image = out.image;
    int colorType = -1, depth = 0;
    bool gammaIdentity = true, sawIdat = false, idatEnded = false, sawIend = false;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> profile;
    std::size_t idatBytes = 0, dataStart = 0;
    for (std::size_t pos = sizeof png::kSignature; !sawIend;) {
        if (file.size() - pos < kChunkFrame) return std::nullopt;
        const std::uint8_t* p = file.data() + pos;
        const std::size_t length = be32(p);
        if (length > file.size() - pos - kChunkFrame) return std::nullopt;
        const std::uint8_t* type = p + 4;
        const std::uint8_t* data = p + 8;
        for (int i = 0; i < 4; ++i)
            if (!isLetter(type[i])) return std::nullopt;
        pos += kChunkFrame + length;
        if (colorType < 0 && !typeIs(type, "IHDR")) return std::nullopt;
        // cHRM is skipped unread by the reader, its CRC never checked.
        if (typeIs(type, "cHRM")) continue;
        if (crc32_z(0, type, length + 4) != be32(data + length)) return std::nullopt;

        const bool idat = typeIs(type, "IDAT");
        if (sawIdat && !idat) idatEnded = true;
        if (typeIs(type, "IHDR")) {
            if (colorType >= 0 || length < kIhdrSize) return std::nullopt;
            const std::uint32_t w = be32(data), h = be32(data + 4);
            depth = data[8];
            colorType = data[9];
            if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) return std::nullopt;
            const bool greyOk =
                colorType == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
            const bool paletteOk =
                colorType == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
            const bool rgbOk = colorType == 2 && depth == 8;
            if (!greyOk && !paletteOk && !rgbOk) return std::nullopt;
            image.width = static_cast<std::int32_t>(w);
            image.height = static_cast<std::int32_t>(h);
        } else if (idat) {
            // One run of IDAT chunks: one after a gap is for the reader to judge.
            if (idatEnded) return std::nullopt;
            if (!sawIdat) dataStart = out.data.size();
            sawIdat = true;
            if (length > 0) out.data.emplace_back(data, length);
            idatBytes += length;
        } else if (typeIs(type, "IEND")) {
            sawIend = true;
        } else if (typeIs(type, "PLTE")) {
            if (length % 3 != 0 || length / 3 > kMaxPaletteEntries) return std::nullopt;
            if (sawIdat) continue;  // the reader colours nothing with it
            // A palette read through a gamma table other than the identity changes colours.
            if (colorType == 3 && !gammaIdentity) return std::nullopt;
            palette.clear();
            for (std::size_t i = 0; i < length; i += 3)
                palette.push_back({data[i], data[i + 1], data[i + 2]});
        } else if (typeIs(type, "tRNS")) {
            if (!sawIdat || length > kMaxPaletteEntries) return std::nullopt;
        } else if (typeIs(type, "gAMA")) {
            if (!sawIdat && length == 4 && be32(data) != 0)
                gammaIdentity = png::gammaTable(be32(data)) == png::identityGamma();
        } else if (typeIs(type, "iCCP")) {
            if (!sawIdat) profile = inflateProfile(data, length);
        } else if (!(type[0] & 0x20)) {
            return std::nullopt;  // a critical chunk the reader refuses
        }
    }
    if (!sawIdat || idatBytes < 2 || !gammaIdentity) return std::nullopt;
    if (colorType == 3 && palette.empty()) return std::nullopt;
    // The zlib header: deflate, a window of at most 32 KiB, no preset dictionary.
    const std::uint8_t cmf = out.data[dataStart][0];
    const std::uint8_t flg =
        out.data[dataStart].size() > 1 ? out.data[dataStart][1] : out.data[dataStart + 1][0];
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) || (cmf * 256u + flg) % 31 != 0)
        return std::nullopt;

    const int channels = colorType == 2 ? 3 : 1;
    try {
        // What the reader refuses for its size, and image data too short for the image.
        const std::size_t page = checkedMul(rowStride(image.width, readerBpp(colorType, depth)),
                                            static_cast<std::size_t>(image.height));
        const std::size_t rows =
            checkedMul((static_cast<std::size_t>(image.width) * channels * depth + 7) / 8 + 1,
                       static_cast<std::size_t>(image.height));
        if (page > kMaxPixelBytes || rows / kMaxDeflateRatio > idatBytes) return std::nullopt;
    } catch (const Failure&) {
        return std::nullopt;
    }

    image.encoding = PdfEncoding::PngRows;
    image.bitsPerComponent = depth;
    image.colors = colorType == 0 ? PdfColors::Gray : PdfColors::Rgb;
    if (colorType == 3) {
        // The reader's colour table: the first 2^depth entries; an index beyond them is black.
        palette.resize(std::size_t{1} << depth, kBlack);
        image.palette = std::move(palette);
    }
    if (!profile.empty() && iccProfileComponents(profile) == componentsOf(image.colors))
        image.iccProfile = std::move(profile);
    return out;
}

}  // namespace fv
