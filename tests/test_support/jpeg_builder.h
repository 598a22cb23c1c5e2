// Test support: JPEG files of a small picture with edges and gradients made by libjpeg in
// code, in any colour space, baseline or progressive, with an ICC profile. Test-only: libjpeg's
// errors end the test program.
#pragma once

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fv::test {

using Bytes = std::vector<std::uint8_t>;

// A JPEG of a picture with edges and gradients, made by libjpeg (errors fail the test).
inline Bytes jpegOf(int w, int h, J_COLOR_SPACE space, int components, bool progressive,
                    const Bytes& icc = {}, J_COLOR_SPACE written = JCS_UNKNOWN) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (written != JCS_UNKNOWN) jpeg_set_colorspace(&c, written);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    if (!icc.empty()) jpeg_write_icc_profile(&c, icc.data(), static_cast<unsigned>(icc.size()));
    Bytes row(static_cast<std::size_t>(w) * components);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < components; ++k)
                row[x * components + k] = static_cast<std::uint8_t>(
                    (x * (k + 3) * 9 + y * (5 - k) * 7 + ((x / 3 + y / 2) % 2) * 90) & 255);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

}  // namespace fv::test
