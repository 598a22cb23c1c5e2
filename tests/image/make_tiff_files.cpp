// Writes the TIFF files of tests/corpora/tiff/made/ and fuzz/corpus/tiff/ with libtiff: one
// small file of every kind the reader takes, a few it refuses, and damaged copies.
//   make_tiff_files FOLDER  ->  FOLDER/*.tif
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support/tiff_maker.h"

namespace {

using fv::test::Bytes;
using fv::test::TiffLayout;

// A 19 x 13 image of the given kind whose samples are a pattern of x, y and the sample.
TiffLayout kind(std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples,
                std::uint16_t compression) {
    TiffLayout s;
    s.width = 19;
    s.height = 13;
    s.photometric = photometric;
    s.bits = bits;
    s.samples = samples;
    s.compression = compression;
    // The size fields must be set before this, because the buffer's length comes from rowBytes()
    // and height.
    s.rows.assign(s.rowBytes() * s.height, 0);
    // Arithmetic binds tighter than ^, so this is (i * 37 % 251) ^ (row * 11). With 19-byte rows,
    // byte 20 lies in row 1: 740 % 251 = 238, and 238 ^ 11 = 229. Both sides stay below 256, so
    // the cast loses nothing.
    for (std::size_t i = 0; i < s.rows.size(); ++i)
        s.rows[i] = static_cast<std::uint8_t>(i * 37 % 251 ^ i / s.rowBytes() * 11);
    // The map holds all reds, then all greens, then all blues, 1 << bits of each: 48 entries at 4
    // bits. Values wrap at 16 bits, so red 8 is 72008 - 65536 = 6472.
    if (photometric == PHOTOMETRIC_PALETTE)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < (1 << bits); ++i)
                s.colormap.push_back(static_cast<std::uint16_t>(i * 9001 + c * 17000));
    return s;
}

// Works on its own copy, after kind() has filled the samples. A change that alters the row size or
// height must therefore resize rows itself; tiling, orientation and predictor leave them as they
// are.
template <typename Change>
TiffLayout with(TiffLayout s, Change change) {
    change(s);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tiff_files FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    // Has to come before the first write, since an ofstream does not create folders.
    fs::create_directories(folder);
    const auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::printf("%s: %zu bytes\n", name.c_str(), bytes.size());
    };
    const auto file = [&](const std::string& name, const TiffLayout& s) {
        write(name, fv::test::tiffBytes(s));
    };
    constexpr auto white = PHOTOMETRIC_MINISWHITE, black = PHOTOMETRIC_MINISBLACK;
    file("bilevel_g4.tif", kind(white, 1, 1, COMPRESSION_CCITTFAX4));
    file("bilevel_g3_2d.tif", with(kind(white, 1, 1, COMPRESSION_CCITTFAX3), [](TiffLayout& s) {
             s.faxOptions = GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS;
         }));
    file("bilevel_blackiszero_packbits.tif", kind(black, 1, 1, COMPRESSION_PACKBITS));
    // Tiles of 16 split the 19 x 13 image into two across, the second holding only 3 image
    // columns. Orientation 6 turns it by a quarter, so it shows as 13 x 19.
    file("bilevel_g4_tiles_turned.tif",
         with(kind(white, 1, 1, COMPRESSION_CCITTFAX4), [](TiffLayout& s) {
             s.tile = 16;
             s.orientation = 6;
         }));
    file("grey2_lzw.tif", kind(black, 2, 1, COMPRESSION_LZW));
    file("grey4_whiteiszero.tif", kind(white, 4, 1, COMPRESSION_NONE));
    file("grey8_deflate_predictor.tif", with(kind(black, 8, 1, COMPRESSION_ADOBE_DEFLATE),
                                             [](TiffLayout& s) { s.predictor = 2; }));
    file("grey16_lzw.tif", kind(black, 16, 1, COMPRESSION_LZW));
    file("grey8_jpeg.tif", with(kind(black, 8, 1, COMPRESSION_JPEG), [](TiffLayout& s) {
             // Two whole 8 x 8 JPEG blocks each way. The rows grow from 247 to 256 bytes: the old
             // bytes stay in sequence, now broken every 16, and the last 9 are zero.
             s.width = s.height = 16;
             s.rows.resize(s.rowBytes() * s.height);
         }));
    file("palette4_packbits.tif", kind(PHOTOMETRIC_PALETTE, 4, 1, COMPRESSION_PACKBITS));
    file("palette8_tiles.tif", with(kind(PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_LZW),
                                    [](TiffLayout& s) { s.tile = 16; }));
    file("rgb8_deflate.tif", kind(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE));
    file("rgb16_none_mirrored.tif", with(kind(PHOTOMETRIC_RGB, 16, 3, COMPRESSION_NONE),
                                         [](TiffLayout& s) { s.orientation = 2; }));
    // RGB accounts for three of the four samples; extraSample tells what the fourth one means.
    file("rgba8_unassociated.tif",
         with(kind(PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW),
              [](TiffLayout& s) { s.extraSample = EXTRASAMPLE_UNASSALPHA; }));
    file("rgba16_associated_tiles.tif",
         with(kind(PHOTOMETRIC_RGB, 16, 4, COMPRESSION_PACKBITS), [](TiffLayout& s) {
             s.extraSample = EXTRASAMPLE_ASSOCALPHA;
             s.tile = 16;
         }));
    file("cmyk8.tif", kind(PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_LZW));
    // Refused: two images, a kind not read.
    file("refused_two_images.tif",
         with(kind(white, 1, 1, COMPRESSION_CCITTFAX4), [](TiffLayout& s) { s.images = 2; }));
    file("refused_rgb4.tif", kind(PHOTOMETRIC_RGB, 4, 3, COMPRESSION_NONE));
    // Damaged: the G4 file cut in its image data, and at its directory.
    Bytes g4 = fv::test::tiffBytes(kind(white, 1, 1, COMPRESSION_CCITTFAX4));
    // Keeps the 8-byte header of a classic TIFF and 4 bytes more, too few for even one 12-byte
    // directory entry.
    Bytes cut(g4.begin(), g4.begin() + 12);
    write("damaged_g4_cut.tif", cut);
    Bytes flipped = g4;
    // Starts past the header, which stays intact, and keeps the length. XOR with a nonzero value
    // is sure to change each byte it touches.
    for (std::size_t i = 8; i < 16 && i < flipped.size(); ++i) flipped[i] ^= 0x5A;
    write("damaged_g4_data.tif", flipped);
    return 0;
}
