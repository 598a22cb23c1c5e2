// PNG pass-through probe: the chunk walk of the reader (png_chunks: signature, IHDR first,
// four-letter types, lengths within the file, CRCs, no unknown critical chunk, IEND), then the
// image data inflated as it is read, its output thrown away. Any doubt gives nothing: the page
// is then decoded, and the reader decides.
#include "image/png_probe.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/checked.h"
#include "common/failure.h"
#include "image/bitmap.h"
#include "image/byte_order.h"
#include "image/png_chunks.h"
#include "image/png_format.h"

namespace fv {
namespace {

// iCCP: a name of 1 to 79 bytes, its NUL, the compression method.
constexpr std::size_t kMaxProfileName = 79;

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

// Samples a PDF takes as they are: grey of 1 to 8 bits, 8-bit RGB, a palette, not interlaced.
bool carriedAsItIs(const png::Header& h) {
    if (h.interlaced) return false;
    return (h.colorType == 0 && h.depth <= 8) || h.colorType == 3 ||
           (h.colorType == 2 && h.depth == 8);
}

// The zlib header: deflate, a window of at most 32 KiB, no preset dictionary.
bool plainZlibHeader(std::uint8_t cmf, std::uint8_t flg) {
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && !(flg & 0x20) && (cmf * 256u + flg) % 31 == 0;
}

// Output of the inflate check, taken and thrown away this many bytes at a time.
constexpr std::size_t kCheckBlock = 64 * 1024;

// Whether the image data (its pieces in order) is one complete zlib stream, its Adler-32
// right, of exactly `rows` scanlines of `scan` bytes, each led by a filter type of 0 to 4, with
// nothing after it: what every PDF reader decodes alike. The reader is laxer (it ignores what
// follows the image); a file it takes that fails here is decoded instead. Nothing is kept.
bool imageDataExact(const std::vector<std::span<const std::uint8_t>>& pieces, std::size_t scan,
                    std::uint64_t rows, const StopQuery& stop) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw Failure(Reason::OutOfMemory, "PNG: out of memory");
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    std::vector<std::uint8_t> out(kCheckBlock);
    const std::uint64_t total = checkedMul(std::uint64_t{scan}, rows);
    std::uint64_t produced = 0, nextFilter = 0;
    int ret = Z_OK;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (ret == Z_STREAM_END) return false;  // data after the stream's end
        z.next_in = const_cast<Bytef*>(pieces[i].data());
        z.avail_in = static_cast<uInt>(pieces[i].size());
        while (z.avail_in > 0) {
            throwIfStopped(stop, "PNG");
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            ret = inflate(&z, Z_NO_FLUSH);
            if (ret == Z_MEM_ERROR) throw Failure(Reason::OutOfMemory, "PNG: out of memory");
            if (ret != Z_OK && ret != Z_STREAM_END) return false;
            const std::uint64_t made = out.size() - z.avail_out;
            if (made > total - produced) return false;  // more than the image's rows
            for (; nextFilter < produced + made; nextFilter += scan)
                if (out[static_cast<std::size_t>(nextFilter - produced)] > 4) return false;
            produced += made;
            if (ret == Z_STREAM_END) break;
        }
        if (ret == Z_STREAM_END && z.avail_in > 0) return false;
    }
    return ret == Z_STREAM_END && produced == total;
}

std::optional<PdfPassThrough> probe(std::span<const std::uint8_t> file, const StopQuery& stop) {
    std::size_t pos = 0;
    const png::Header h = png::readSignatureAndHeader(file, pos, true);
    if (!carriedAsItIs(h)) return std::nullopt;

    PdfPassThrough out;
    PdfImage& image = out.image;
    image.width = static_cast<std::int32_t>(h.width);
    image.height = static_cast<std::int32_t>(h.height);
    bool gammaIdentity = true, sawIdat = false, idatEnded = false;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> profile;
    bool sawProfile = false;
    std::size_t idatBytes = 0, dataStart = 0;
    for (;;) {
        const png::Chunk chunk = png::nextChunk(file, pos);
        // cHRM is skipped unread by the reader, its CRC never checked.
        if (chunk.type == png::kCHRM) continue;
        png::verifyCrc(chunk);
        if (chunk.type == png::kIEND) break;

        const bool idat = chunk.type == png::kIDAT;
        if (sawIdat && !idat) idatEnded = true;
        const std::uint8_t* data = chunk.data;
        const std::size_t length = chunk.length;
        if (idat) {
            // One run of IDAT chunks: one after a gap is for the reader to judge.
            if (idatEnded) return std::nullopt;
            if (!sawIdat) dataStart = out.data.size();
            sawIdat = true;
            if (length > 0) out.data.emplace_back(data, length);
            idatBytes += length;
        } else if (chunk.type == png::kPLTE) {
            if (length % 3 != 0 || length / 3 > png::kMaxPaletteEntries) return std::nullopt;
            if (sawIdat) continue;  // the reader colours nothing with it
            // A palette read through a gamma table other than the identity changes colours.
            if (h.colorType == 3 && !gammaIdentity) return std::nullopt;
            palette.clear();
            for (std::size_t i = 0; i < length; i += 3)
                palette.push_back({data[i], data[i + 1], data[i + 2]});
        } else if (chunk.type == png::kTRNS) {
            if (!sawIdat || length > png::kMaxPaletteEntries) return std::nullopt;
        } else if (chunk.type == png::kGAMA) {
            if (!sawIdat && length == 4 && be32(data) != 0)
                gammaIdentity = png::gammaTable(be32(data)) == png::identityGamma();
        } else if (chunk.type == png::kICCP) {
            if (sawIdat) continue;  // a profile after the image data applies to nothing
            sawProfile = true;
            profile = inflateProfile(data, length);
        } else if (chunk.type == png::kIHDR || !chunk.ancillary()) {
            return std::nullopt;  // what the reader refuses
        }
    }
    if (!sawIdat || idatBytes < 2 || !gammaIdentity) return std::nullopt;
    if (h.colorType == 3 && palette.empty()) return std::nullopt;
    const std::uint8_t cmf = out.data[dataStart][0];
    const std::uint8_t flg =
        out.data[dataStart].size() > 1 ? out.data[dataStart][1] : out.data[dataStart + 1][0];
    if (!plainZlibHeader(cmf, flg)) return std::nullopt;

    // What the reader refuses for its size, and image data too short for the image.
    const std::size_t page =
        checkedMul(rowStride(image.width, png::pageBpp(h, false)), std::size_t{h.height});
    const std::size_t rows = checkedMul(
        (std::size_t{h.width} * std::size_t(h.bitsPerPixel) + 7) / 8 + 1, std::size_t{h.height});
    if (page > kMaxPixelBytes || rows / png::kMaxDeflateRatio > idatBytes) return std::nullopt;

    const std::size_t scan = (std::size_t{h.width} * std::size_t(h.bitsPerPixel) + 7) / 8 + 1;
    if (!imageDataExact(out.data, scan, h.height, stop)) return std::nullopt;

    image.encoding = PdfEncoding::PngRows;
    image.bitsPerComponent = h.depth;
    image.colors = h.colorType == 0 ? PdfColors::Gray : PdfColors::Rgb;
    if (h.colorType == 3) {
        // The reader's colour table: the first 2^depth entries; an index beyond them is black.
        palette.resize(std::size_t{1} << h.depth, kBlack);
        image.palette = std::move(palette);
    }
    if (!profile.empty() && iccProfileComponents(profile) == componentsOf(image.colors))
        image.iccProfile = std::move(profile);
    out.profileLeftOut = sawProfile && image.iccProfile.empty();
    return out;
}

}  // namespace

std::optional<PdfPassThrough> pngForPdf(std::span<const std::uint8_t> file, const StopQuery& stop) {
    try {
        return probe(file, stop);
    } catch (const Failure& f) {
        // Only a stop, or no memory for the check, ends the page here; the reader judges the
        // file's own faults.
        if (f.reason() == Reason::Interrupted || f.reason() == Reason::OutOfMemory) throw;
        return std::nullopt;
    }
}

}  // namespace fv
