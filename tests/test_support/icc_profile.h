// Test support: a small ICC profile made in code (an RGB matrix profile of 308 bytes) that
// colour management takes, for pages that carry one and for damaged copies of it. Test-only.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace fv::test {

using Bytes = std::vector<std::uint8_t>;

// A small RGB matrix profile (D50 white, sRGB's primaries, linear curves) that colour
// management takes: what a page's embedded profile looks like.
inline Bytes iccProfile() {
    Bytes p(128, 0);
    const auto put32 = [&p](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    const auto text = [&p](std::size_t at, const char* t) { std::memcpy(&p[at], t, 4); };
    put32(8, 0x02100000);
    text(12, "mntr");
    text(16, "RGB ");
    text(20, "XYZ ");
    text(36, "acsp");
    put32(68, 0xF6D6);
    put32(72, 0x10000);
    put32(76, 0xD32D);
    const char* xyzTags[] = {"wtpt", "rXYZ", "gXYZ", "bXYZ"};
    const std::uint32_t xyz[4][3] = {{0xF6D6, 0x10000, 0xD32D},
                                     {0x6FA2, 0x38F5, 0x0390},
                                     {0x6299, 0xB785, 0x18DA},
                                     {0x24A0, 0x0F84, 0xB6CF}};
    const char* curveTags[] = {"rTRC", "gTRC", "bTRC"};
    const std::size_t tags = 7, table = 132, data = table + tags * 12;
    p.resize(data + 4 * 20 + 12, 0);
    put32(128, tags);
    for (int i = 0; i < 4; ++i) {
        text(table + i * 12, xyzTags[i]);
        put32(table + i * 12 + 4, static_cast<std::uint32_t>(data + i * 20));
        put32(table + i * 12 + 8, 20);
        text(data + i * 20, "XYZ ");
        for (int c = 0; c < 3; ++c) put32(data + i * 20 + 8 + c * 4, xyz[i][c]);
    }
    for (int i = 0; i < 3; ++i) {
        text(table + (4 + i) * 12, curveTags[i]);
        put32(table + (4 + i) * 12 + 4, static_cast<std::uint32_t>(data + 80));
        put32(table + (4 + i) * 12 + 8, 12);
    }
    text(data + 80, "curv");
    put32(0, static_cast<std::uint32_t>(p.size()));
    return p;
}

}  // namespace fv::test
