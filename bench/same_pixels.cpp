// same_pixels: do two PNG files hold the same pixels? Decodes both with our PNG reader and
// compares size and every sample; the files' bytes, chunks and compression may differ.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/failure.h"
#include "image/png_reader.h"

namespace {
// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// Exit status: 0 for the same pixels, 1 for a difference, 2 for wrong usage or a decoding failure.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: same_pixels A.png B.png\n");
        return 2;
    }
    try {
        const fv::Bitmap a = fv::readPng(readFile(argv[1]));
        const fv::Bitmap b = fv::readPng(readFile(argv[2]));
        // Depths under 8 bpp stop here even when both match: at 1 bpp, 1 / 8 gives 0 bytes per
        // row, and memcmp over 0 bytes finds every row equal.
        if (a.width != b.width || a.height != b.height || a.format.bpp != b.format.bpp ||
            a.format.bpp < 8) {
            std::printf("differ: %d x %d at %d bpp against %d x %d at %d bpp\n", a.width, a.height,
                        a.format.bpp, b.width, b.height, b.format.bpp);
            return 1;
        }
        // Pixel bytes only, so row padding is never compared: 5 pixels at 24 bpp give 15.
        const std::size_t rowBytes =
            static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.format.bpp / 8);
        for (std::int32_t y = 0; y < a.height; ++y) {
            if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) {
                std::printf("differ: first in row %d\n", y);
                return 1;
            }
        }
        // Equal indices mean equal colours only under equal tables; a difference in an unused
        // entry counts too.
        if (a.format.bpp == 8 && a.format.colorTable != b.format.colorTable) {
            std::printf("differ: colour tables\n");
            return 1;
        }
    } catch (const fv::Failure& e) {
        std::printf("cannot compare: %s\n", e.what());
        return 2;
    }
    std::printf("same\n");
    return 0;
}
