// Page files whose header asks for far more than their bytes hold, built in code: libjpeg's
// encoding of a uniform grey image with its frame size raised afterwards (the scan data then
// ends early, as in a cut file, and libjpeg makes up the rest), and a PNG header over one
// scanline of image data. Test-only; make_hostile_pages writes the ones in fuzz/corpus/.
#pragma once

// jpeglib.h uses FILE and size_t without declaring them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "test_support/png_builder.h"

namespace fv::test {

// A uniform grey (mid-grey samples) image encoded by libjpeg at quality 75, baseline or with
// libjpeg's own progression; three components are YCbCr at its default 4:2:0 sampling.
inline Bytes uniformJpeg(int width, int height, int components, bool progressive) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);  // libjpeg's own exit: a uniform image never fails to encode
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components, 128);
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Bytes file(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return file;
}

// The file with the height and width of its frame header (SOF0 or SOF2) replaced.
inline Bytes withFrameSize(Bytes file, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] != 0xFF || (file[i + 1] != 0xC0 && file[i + 1] != 0xC2)) continue;
        file[i + 5] = static_cast<std::uint8_t>(height >> 8);
        file[i + 6] = static_cast<std::uint8_t>(height);
        file[i + 7] = static_cast<std::uint8_t>(width >> 8);
        file[i + 8] = static_cast<std::uint8_t>(width);
        return file;
    }
    throw std::runtime_error("no frame header");
}

// A 16 x 16 uniform grey file declaring width x height.
inline Bytes jpegBomb(std::uint16_t width, std::uint16_t height, int components, bool progressive) {
    return withFrameSize(uniformJpeg(16, 16, components, progressive), width, height);
}

// An 8-bit PNG header of width x height whose image data is one zero scanline: enough to reach
// the reader's size checks, which come before it looks for the rest.
inline Bytes pngBomb(std::uint32_t width, std::uint32_t height, std::uint8_t colorType) {
    const PngHeader h{.width = width, .height = height, .depth = 8, .colorType = colorType};
    return PngBuilder().ihdr(h).idat(zlibCompress(Bytes(h.rowBytes() + 1, 0))).iend().bytes;
}

}  // namespace fv::test
