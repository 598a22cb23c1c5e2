// The floors the benchmarks compare our codecs with: the least work that each step must do,
// written plainly over zlib and libjpeg (inflate and unfilter, deflate alone, libjpeg's own
// decode and encode, a plain copy). Also the encoders that make the benchmark's page files.
// Inputs are our own generated files, so errors end the program instead of being reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/bitmap.h"

namespace fvbench {

// Decoded samples as a floor leaves them: rows of `stride` bytes from `data + offset`.
struct RawImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int channels = 0;
    std::size_t stride = 0;
    std::size_t offset = 0;
    fv::platform::LargeBuffer data;  // uninitialised on allocation, as a decoder's own
};

// PNG (8-bit samples, no interlace): walks the chunks checking their CRCs, inflates the IDAT
// data straight into one buffer and unfilters the rows in place. No colour conversion.
RawImage floorReadPng(std::span<const std::uint8_t> file);

// The rows our PNG writer feeds to zlib: each row a Sub filter byte and the Sub-filtered
// samples (red, green, blue for 24 bpp; indices for 8 bpp).
std::vector<std::uint8_t> subFilteredRows(const fv::Bitmap& bitmap);

// zlib deflate at level 7, window bits 15, memory level 8, default strategy, into a reused
// 64 KiB buffer; returns the compressed size.
std::size_t floorDeflate(std::span<const std::uint8_t> data);

// A whole PNG (Sub filter, level 7) of a 24 bpp or 8 bpp bitmap; makes page files while our
// writer is not there.
std::vector<std::uint8_t> floorEncodePng(const fv::Bitmap& bitmap);

// An 8-bit grey PNG (colour type 0, Sub filter, level 7) of an 8 bpp grey bitmap (index = grey
// level): how a drawing program exports a grey comic page.
std::vector<std::uint8_t> encodeGreyPng(const fv::Bitmap& grey);

// libjpeg's decode with our reader's settings: floating-point IDCT, fancy upsampling, block
// smoothing; one component quantised to 236 greys with Floyd-Steinberg dithering.
RawImage floorDecodeJpeg(std::span<const std::uint8_t> file);

// Red, green, blue rows (width * 3 bytes each, no padding) of a 24 bpp or 8 bpp bitmap.
std::vector<std::uint8_t> rgbRows(const fv::Bitmap& bitmap);

// libjpeg's encode with our writer's settings (quality 90 forced baseline, floating-point DCT,
// RGB in) into memory, as our writer must hold the stream: one buffer of `reserve` bytes (pass
// the stream's size from an earlier call), grown only if the stream is larger. Returns the size.
std::size_t floorEncodeJpeg(const std::uint8_t* rgb, std::int32_t width, std::int32_t height,
                            std::size_t reserve = 0);

// A one-component JPEG at quality 90 of an 8 bpp grey bitmap (index = grey level): how a comic
// page arrives from a scanner.
std::vector<std::uint8_t> encodeGreyJpeg(const fv::Bitmap& grey);

// A white-is-zero CCITT Group 4 TIFF of one strip of a 1 bpp black-and-white bitmap, with its
// resolution: how a 1-bit comic page for print arrives (written by libtiff).
std::vector<std::uint8_t> encodeG4Tiff(const fv::Bitmap& bilevel, int dpi);

// libtiff's decode of a one-image TIFF of 1-bit samples from memory, strip by strip, into rows
// of packed bits as the file holds them (channels 1; the photometric is not applied).
RawImage floorReadTiff(std::span<const std::uint8_t> file);

// The booklet PDF's floor of a one-image 1-bit fax TIFF already read: libtiff decodes every row
// into one reused row, its fill function a no-op (the codes read and every row's length checked,
// no bits set), as the PDF's check must. Returns the rows decoded.
std::uint32_t floorCheckTiff(std::span<const std::uint8_t> file);

// A BMP file (info header, bottom-up) of a 24 bpp or 8 bpp bitmap, for page files while our
// writer is not there.
std::vector<std::uint8_t> floorEncodeBmp(const fv::Bitmap& bitmap);

// The BMP floor: one buffer of the pixel data's size, filled by one copy.
RawImage floorReadBmp(std::span<const std::uint8_t> file);

// The composition floor: a buffer of the spread's size (no gutter, equal heights) that takes
// both pages' rows by memcpy and replaces the left page's pixels, as composition in place does.
void floorCompose(fv::Bitmap& left, const fv::Bitmap& right);

// The booklet PDF's floor of a PNG page file already read: the chunks walked with their CRCs
// and the IDAT data inflated into a reused 64 KiB buffer, nothing kept. Returns the bytes
// inflated.
std::uint64_t floorInflatePng(std::span<const std::uint8_t> file);

// The booklet PDF's floor of a JPEG page file already read: every scan decoded to libjpeg's
// coefficients (jpeg_read_coefficients), nothing made of them. Returns the blocks decoded.
std::uint64_t floorJpegCoefficients(std::span<const std::uint8_t> file);

// An independent deep copy of a bitmap (pixels and attributes).
fv::Bitmap cloneBitmap(const fv::Bitmap& bitmap);

}  // namespace fvbench
