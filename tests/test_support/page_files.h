// Test fixtures of the join run and the command line: tiny solid-colour PNG pages made in code,
// and reading files back. Test-only; it checks nothing it is asked to make.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fv::test {

using Bytes = std::vector<std::uint8_t>;

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Colour {
    std::uint8_t r, g, b;
};

// An 8-bit truecolour PNG of one colour; with `alpha` every pixel is half transparent.
inline Bytes solidPng(std::uint32_t width, std::uint32_t height, Colour c, bool alpha = false) {
    auto be32 = [](Bytes& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
    };
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const Bytes& data) {
        be32(png, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        be32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, png.size() - start)));
    };
    Bytes ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0});
    chunk("IHDR", ihdr);

    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type None
        for (std::uint32_t x = 0; x < width; ++x) {
            raw.insert(raw.end(), {c.r, c.g, c.b});
            if (alpha) raw.push_back(128);
        }
    }
    uLongf size = compressBound(raw.size());
    Bytes z(size);
    if (compress(z.data(), &size, raw.data(), raw.size()) != Z_OK)
        throw std::runtime_error("compress failed");
    z.resize(size);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

// Page p (from 0) of the fixtures: "p01.png", "p02.png", ..., each in a colour of its own.
inline std::string pageName(int p) {
    return std::string("p") + (p < 9 ? "0" : "") + std::to_string(p + 1) + ".png";
}

inline Colour pageColour(int p) {
    return Colour{std::uint8_t(20 + 10 * p), std::uint8_t(240 - 10 * p), std::uint8_t(7 * p)};
}

// Writes `count` pages into `folder`, page p `width(p)` pixels wide (3 + p when no function is
// given) and `height` high; returns their names in page order.
inline std::vector<std::string> makePages(const std::string& folder, int count,
                                          const std::function<int(int)>& width = {},
                                          std::uint32_t height = 2) {
    std::vector<std::string> pages;
    for (int p = 0; p < count; ++p) {
        const auto w = static_cast<std::uint32_t>(width ? width(p) : 3 + p);
        writeFile(std::filesystem::path(folder) / pageName(p), solidPng(w, height, pageColour(p)));
        pages.push_back(pageName(p));
    }
    return pages;
}

}  // namespace fv::test
