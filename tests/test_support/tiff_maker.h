// TIFF fixtures written by libtiff in the tests: samples given row by row as stored, written
// as strips or tiles with any compression, and read back as bytes. Test-only; it checks
// nothing it is asked to make (a kind libtiff refuses to write throws).
#pragma once

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fv::test {

using Bytes = std::vector<std::uint8_t>;

struct TiffLayout {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t bits = 8;
    std::uint16_t samples = 1;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t predictor = 0;     // 0: no Predictor tag
    std::uint32_t rowsPerStrip = 0;  // 0: one strip of every row
    std::uint32_t tile = 0;          // a side of square tiles (a multiple of 16); 0: strips
    std::uint16_t orientation = 0;   // 0: no Orientation tag
    std::int32_t extraSample = -1;   // the last sample's ExtraSamples value; -1: none
    std::uint32_t faxOptions = 0;    // Group3Options or Group4Options
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    std::vector<std::uint16_t> colormap;  // red, green and blue entries, one after the other
    float xResolution = 0;                // 0: no resolution tags
    std::uint16_t resolutionUnit = RESUNIT_INCH;
    int images = 1;  // the same image written this many times, a directory each
    // Every row's samples, packed as stored (16-bit samples in the machine's byte order).
    std::vector<std::uint8_t> rows;

    std::size_t rowBytes() const { return (std::size_t{width} * samples * bits + 7) / 8; }
};

inline Bytes tiffBytes(const TiffLayout& s) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("fv-tiff-" + std::to_string(::getpid()) + "-" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(&s)) + ".tif"))
                                 .string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) throw std::runtime_error("cannot write " + path);
    const std::size_t rowBytes = s.rowBytes();
    bool ok = true;
    for (int image = 0; image < s.images && ok; ++image) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_FILLORDER, s.fillOrder);
        TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
        if (s.predictor != 0) TIFFSetField(t, TIFFTAG_PREDICTOR, s.predictor);
        if (s.orientation != 0) TIFFSetField(t, TIFFTAG_ORIENTATION, s.orientation);
        if (s.extraSample >= 0) {
            const auto extra = static_cast<std::uint16_t>(s.extraSample);
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (s.compression == COMPRESSION_CCITTFAX3)
            TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, s.faxOptions);
        if (s.compression == COMPRESSION_CCITTFAX4)
            TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, s.faxOptions);
        if (s.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
        if (s.compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
        // YCbCr JPEG data, subsampled 2 x 2, made by libjpeg from the RGB samples given.
        if (s.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        if (!s.colormap.empty()) {
            const std::size_t n = s.colormap.size() / 3;
            TIFFSetField(t, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + n,
                         s.colormap.data() + 2 * n);
        }
        if (s.xResolution > 0) {
            TIFFSetField(t, TIFFTAG_XRESOLUTION, s.xResolution);
            TIFFSetField(t, TIFFTAG_YRESOLUTION, s.xResolution);
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, s.resolutionUnit);
        }
        if (s.tile != 0) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
            TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
            const std::size_t tileRow = (std::size_t{s.tile} * s.samples * s.bits + 7) / 8;
            std::vector<std::uint8_t> block(tileRow * s.tile);
            for (std::uint32_t y0 = 0; y0 < s.height && ok; y0 += s.tile)
                for (std::uint32_t x0 = 0; x0 < s.width && ok; x0 += s.tile) {
                    std::fill(block.begin(), block.end(), 0);
                    const std::size_t from = std::size_t{x0} * s.samples * s.bits / 8;
                    for (std::uint32_t r = 0; r < s.tile && y0 + r < s.height; ++r) {
                        const std::size_t n = std::min(tileRow, rowBytes - from);
                        std::memcpy(&block[r * tileRow], &s.rows[(y0 + r) * rowBytes + from], n);
                    }
                    ok = TIFFWriteTile(t, block.data(), x0, y0, 0, 0) >= 0;
                }
        } else {
            const std::uint32_t perStrip = s.rowsPerStrip == 0 ? s.height : s.rowsPerStrip;
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, perStrip);
            for (std::uint32_t y0 = 0, strip = 0; y0 < s.height && ok; y0 += perStrip, ++strip) {
                const std::uint32_t rows = std::min(perStrip, s.height - y0);
                ok = TIFFWriteEncodedStrip(t, strip,
                                           const_cast<std::uint8_t*>(&s.rows[y0 * rowBytes]),
                                           static_cast<tmsize_t>(rows * rowBytes)) >= 0;
            }
        }
        ok = ok && TIFFWriteDirectory(t) == 1;
    }
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    if (!ok) throw std::runtime_error("libtiff could not write the fixture");
    return bytes;
}

// Where the value of `tag` is in the first directory of a classic little-endian file (a single
// SHORT or LONG sits in the entry itself), and that value.
inline std::size_t tagValueAt(const Bytes& file, std::uint16_t tag) {
    const auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | file.at(at + i);
        return v;
    };
    const std::size_t ifd = le(4, 4);
    for (std::size_t i = 0, n = le(ifd, 2); i < n; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        if (le(entry, 2) == tag) return entry + 8;
    }
    throw std::runtime_error("no tag " + std::to_string(tag));
}

inline std::uint32_t tagValue(const Bytes& file, std::uint16_t tag) {
    const std::size_t at = tagValueAt(file, tag);
    return file.at(at) | file.at(at + 1) << 8 | file.at(at + 2) << 16 |
           static_cast<std::uint32_t>(file.at(at + 3)) << 24;
}

// Sets it as a LONG, whatever type it had (a SHORT holds the low half only).
inline void setTagValue(Bytes& file, std::uint16_t tag, std::uint32_t v) {
    const std::size_t at = tagValueAt(file, tag);
    file.at(at - 6) = TIFF_LONG;
    file.at(at - 5) = 0;
    for (int i = 0; i < 4; ++i) file.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// The bytes of a file's only strip.
inline Bytes onlyStrip(const Bytes& file) {
    const std::size_t offset = tagValue(file, TIFFTAG_STRIPOFFSETS);
    const std::size_t count = tagValue(file, TIFFTAG_STRIPBYTECOUNTS);
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                 file.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

}  // namespace fv::test
