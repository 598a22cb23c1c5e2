// Deterministic page images for the benchmarks: see page_generator.h. Everything is drawn with
// a small soft-edged brush on the bitmap's own rows; no image library, no randomness that the
// seed does not fix (own generator, no std distributions, which differ between libraries).
#include "bench/page_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace fvbench {
namespace {

// splitmix64: tiny, fast, and the same on every platform.
struct Rng {
    std::uint64_t state;
    explicit Rng(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int range(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
};

struct Point {
    double x, y;
};

Point bezier(const Point p[4], double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
            a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// Coverage of a pixel centre at distance d from the centre of a disc of radius r: a one-pixel
// ramp keeps edges soft, as a scanner's optics make them.
inline double coverage(double d, double r) {
    return std::clamp(r + 0.5 - d, 0.0, 1.0);
}

inline std::uint8_t clampByte(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// ---------------------------------------------------------------------------------------------
// Grey drawing (comic page). Ink is composed by "darkest wins", as ink on paper does.

struct Grey {
    fv::Bitmap& bm;
    std::uint8_t* at(int x, int y) { return bm.row(y) + x; }
    int w() const { return bm.width; }
    int h() const { return bm.height; }
};

void greyFill(Grey g, int x0, int y0, int x1, int y1, std::uint8_t v) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, g.w()), y1 = std::min(y1, g.h());
    for (int y = y0; y < y1; ++y)
        if (x1 > x0) std::memset(g.at(x0, y), v, static_cast<std::size_t>(x1 - x0));
}

void greyDisc(Grey g, double cx, double cy, double r, std::uint8_t ink) {
    const int x0 = std::max(0, static_cast<int>(cx - r - 1));
    const int x1 = std::min(g.w() - 1, static_cast<int>(cx + r + 1));
    const int y0 = std::max(0, static_cast<int>(cy - r - 1));
    const int y1 = std::min(g.h() - 1, static_cast<int>(cy + r + 1));
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* p = g.at(0, y);
        const double dy = y + 0.5 - cy;
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx;
            const double c = coverage(std::sqrt(dx * dx + dy * dy), r);
            if (c <= 0) continue;
            const auto v = static_cast<std::uint8_t>(255 - c * (255 - ink));
            if (v < p[x]) p[x] = v;
        }
    }
}

// A brush stroke along a cubic curve whose width swells in the middle, like a pen line.
void greyStroke(Grey g, const Point p[4], double w0, double wMid, double w1, std::uint8_t ink) {
    double len = 0;
    Point prev = p[0];
    for (int i = 1; i <= 16; ++i) {
        const Point q = bezier(p, i / 16.0);
        len += std::hypot(q.x - prev.x, q.y - prev.y);
        prev = q;
    }
    // Stamps closer than the thinnest radius leave no visible beads along the line.
    const double minW = std::min({w0, wMid, w1});
    const int steps = std::max(2, static_cast<int>(len / std::max(0.4, minW / 2)));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double w = t < 0.5 ? w0 + (wMid - w0) * (t * 2) : wMid + (w1 - wMid) * (t * 2 - 1);
        const Point q = bezier(p, t);
        greyDisc(g, q.x, q.y, w / 2, ink);
    }
}

void greyLine(Grey g, double x0, double y0, double x1, double y1, double w, std::uint8_t ink) {
    const Point p[4] = {{x0, y0},
                        {x0 + (x1 - x0) / 3, y0 + (y1 - y0) / 3},
                        {x0 + 2 * (x1 - x0) / 3, y0 + 2 * (y1 - y0) / 3},
                        {x1, y1}};
    greyStroke(g, p, w, w, w, ink);
}

// Screentone: a 45-degree dot screen over a rectangle, dots of radius r on a lattice of
// period `period` pixels; darkest wins, so line art drawn before it stays black.
void greyTone(Grey g, int x0, int y0, int x1, int y1, double period, double r, std::uint8_t ink) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, g.w()), y1 = std::min(y1, g.h());
    const double s = 1.0 / (period * std::sqrt(2.0));
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* p = g.at(0, y);
        for (int x = x0; x < x1; ++x) {
            const double u = (x + y) * s, v = (x - y) * s;
            const double fu = (u - std::floor(u) - 0.5) * period;
            const double fv = (v - std::floor(v) - 0.5) * period;
            const double c = coverage(std::sqrt(fu * fu + fv * fv), r);
            const auto val = static_cast<std::uint8_t>(255 - c * (255 - ink));
            if (val < p[x]) p[x] = val;
        }
    }
}

// Inside test and edge distance of an axis-aligned ellipse, in pixels (close enough for
// balloons, which are nearly round).
inline double ellipseDistance(double dx, double dy, double rx, double ry) {
    const double q = std::sqrt((dx * dx) / (rx * rx) + (dy * dy) / (ry * ry));
    return (q - 1) * (2 * rx * ry / (rx + ry));
}

// A speech balloon: white inside (covering what lies below), an inked outline, a tail, and
// columns of vertical text.
void greyBalloon(Grey g, Rng& rng, double cx, double cy, double rx, double ry) {
    const double outline = rng.real(3.5, 6.0);
    const Point tail[3] = {{cx - rx * 0.2, cy + ry * 0.8},
                           {cx + rng.real(-rx, rx) * 0.8, cy + ry * rng.real(1.4, 1.8)},
                           {cx + rx * 0.15, cy + ry * 0.85}};
    const int x0 = std::max(0, static_cast<int>(cx - rx - outline - 2));
    const int x1 = std::min(g.w() - 1, static_cast<int>(cx + rx + outline + 2));
    const int y0 = std::max(0, static_cast<int>(cy - ry - outline - 2));
    const int y1 = std::min(g.h() - 1, static_cast<int>(cy + ry + outline + 2));
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* p = g.at(0, y);
        for (int x = x0; x <= x1; ++x) {
            const double d = ellipseDistance(x + 0.5 - cx, y + 0.5 - cy, rx, ry);
            if (d < 0) p[x] = 255;
            const double c = std::clamp(outline / 2 + 0.5 - std::fabs(d), 0.0, 1.0);
            if (c > 0) p[x] = std::min(p[x], static_cast<std::uint8_t>(255 - c * 255));
        }
    }
    greyLine(g, tail[0].x, tail[0].y, tail[1].x, tail[1].y, outline, 0);
    greyLine(g, tail[1].x, tail[1].y, tail[2].x, tail[2].y, outline, 0);

    // Vertical text, read right to left: glyphs of a few strokes each.
    const double glyph = rng.real(52, 64);
    const int columns = std::max(1, static_cast<int>(rx * 1.2 / (glyph * 1.3)));
    for (int c = 0; c < columns; ++c) {
        const double gx = cx + (columns - 1) * glyph * 0.65 - c * glyph * 1.3;
        const double span = ry * 1.3 * std::sqrt(std::max(0.0, 1 - std::pow((gx - cx) / rx, 2)));
        const int glyphs = rng.range(2, std::max(2, static_cast<int>(span / (glyph * 1.1))));
        for (int k = 0; k < glyphs; ++k) {
            const double gy = cy - span / 2 + k * glyph * 1.1;
            const int strokes = rng.range(3, 6);
            for (int s = 0; s < strokes; ++s) {
                const double ax = gx + rng.real(-0.5, 0.5) * glyph,
                             ay = gy + rng.real(0, 1) * glyph;
                const bool across = rng.range(0, 2) != 0;
                const double bx = across ? gx + rng.real(-0.5, 0.5) * glyph : ax + rng.real(-6, 6);
                const double by = across ? ay + rng.real(-4, 4) : gy + rng.real(0, 1) * glyph;
                greyLine(g, ax, ay, bx, by, rng.real(4, 6.5), 0);
            }
        }
    }
}

// One panel's picture: a tone background, figures drawn as swelling curves, hatching, speed
// lines; everything clipped to the panel by drawing into its rectangle only.
void greyPanelArt(Grey g, Rng& rng, int x0, int y0, int x1, int y1) {
    // Screentones at a few densities: light sky, mid shadow, dark night.
    static constexpr struct {
        double period, radius;
    } kTones[] = {{9.0, 1.7}, {9.0, 2.8}, {12.0, 4.6}, {7.0, 2.2}};
    const int tone = rng.range(0, 5);
    if (tone < 4) {
        const int ty1 = rng.range(0, 1) ? y1 : y0 + (y1 - y0) * rng.range(35, 70) / 100;
        greyTone(g, x0, y0, x1, ty1, kTones[tone].period, kTones[tone].radius, 30);
    }
    const int w = x1 - x0, h = y1 - y0;
    // A second, smaller tone patch, as a shadow on a figure.
    if (rng.range(0, 1)) {
        const int px = x0 + rng.range(0, w / 2), py = y0 + rng.range(0, h / 2);
        const auto& t = kTones[rng.range(0, 3)];
        greyTone(g, px, py, px + w / 3, py + h / 3, t.period, t.radius, 30);
    }
    // Figures: bundles of curves around a few centres.
    const int figures = rng.range(1, 3);
    for (int f = 0; f < figures; ++f) {
        const double fx = x0 + rng.real(0.2, 0.8) * w, fy = y0 + rng.real(0.25, 0.75) * h;
        const double size = std::min(w, h) * rng.real(0.25, 0.5);
        const int curves = rng.range(10, 22);
        for (int c = 0; c < curves; ++c) {
            Point p[4];
            for (auto& q : p)
                q = {std::clamp(fx + rng.real(-1, 1) * size, x0 + 8.0, x1 - 8.0),
                     std::clamp(fy + rng.real(-1, 1) * size, y0 + 8.0, y1 - 8.0)};
            greyStroke(g, p, rng.real(1.6, 2.8), rng.real(3.0, 11.0), rng.real(1.6, 2.8), 0);
        }
    }
    // Hatching or speed lines.
    if (rng.range(0, 2) == 0) {
        const double angle = rng.real(0, 3.14159);
        const double dx = std::cos(angle), dy = std::sin(angle);
        const int lines = rng.range(20, 60);
        const double hx = x0 + rng.real(0.1, 0.6) * w, hy = y0 + rng.real(0.1, 0.6) * h;
        for (int i = 0; i < lines; ++i) {
            const double off = i * rng.real(6, 12);
            const double len = rng.real(0.15, 0.35) * std::min(w, h);
            const double sx = std::clamp(hx - dy * off, x0 + 4.0, x1 - 4.0);
            const double sy = std::clamp(hy + dx * off, y0 + 4.0, y1 - 4.0);
            greyLine(g, sx, sy, std::clamp(sx + dx * len, x0 + 4.0, x1 - 4.0),
                     std::clamp(sy + dy * len, y0 + 4.0, y1 - 4.0), rng.real(1.6, 2.6), 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Colour drawing. Pixels are blue, green, red in the bitmap; colours here are red, green, blue.

struct Colour {
    double r, g, b;
};

inline void blend(std::uint8_t* px, const Colour& c, double a) {
    px[0] = static_cast<std::uint8_t>(px[0] + (c.b - px[0]) * a);
    px[1] = static_cast<std::uint8_t>(px[1] + (c.g - px[1]) * a);
    px[2] = static_cast<std::uint8_t>(px[2] + (c.r - px[2]) * a);
}

Colour randomColour(Rng& rng, double lo, double hi) {
    return {rng.real(lo, hi), rng.real(lo, hi), rng.real(lo, hi)};
}

void colourDisc(fv::Bitmap& bm, double cx, double cy, double r, const Colour& c) {
    const int x0 = std::max(0, static_cast<int>(cx - r - 1));
    const int x1 = std::min(bm.width - 1, static_cast<int>(cx + r + 1));
    const int y0 = std::max(0, static_cast<int>(cy - r - 1));
    const int y1 = std::min(bm.height - 1, static_cast<int>(cy + r + 1));
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* row = bm.row(y);
        const double dy = y + 0.5 - cy;
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx;
            const double a = coverage(std::sqrt(dx * dx + dy * dy), r);
            if (a > 0) blend(row + 3 * x, c, a);
        }
    }
}

void colourLine(fv::Bitmap& bm, double x0, double y0, double x1, double y1, double w,
                const Colour& c) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(len / 0.7));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        colourDisc(bm, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, w / 2, c);
    }
}

// A softly shaded ball or blob: lit from the upper left, darker towards its rim.
void colourShadedEllipse(fv::Bitmap& bm, double cx, double cy, double rx, double ry,
                         const Colour& c) {
    const int x0 = std::max(0, static_cast<int>(cx - rx - 1));
    const int x1 = std::min(bm.width - 1, static_cast<int>(cx + rx + 1));
    const int y0 = std::max(0, static_cast<int>(cy - ry - 1));
    const int y1 = std::min(bm.height - 1, static_cast<int>(cy + ry + 1));
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* row = bm.row(y);
        const double ny = (y + 0.5 - cy) / ry;
        for (int x = x0; x <= x1; ++x) {
            const double nx = (x + 0.5 - cx) / rx;
            const double q = nx * nx + ny * ny;
            if (q >= 1.0) continue;
            const double light = 0.55 + 0.45 * (1 - q) - 0.15 * (nx + ny);
            const double edge = std::min(1.0, (1 - std::sqrt(q)) * std::min(rx, ry));
            blend(row + 3 * x, {c.r * light, c.g * light, c.b * light}, edge);
        }
    }
}

// A rectangle painted with a vertical gradient, as a photo or a coloured box.
void colourGradientRect(fv::Bitmap& bm, int x0, int y0, int x1, int y1, const Colour& top,
                        const Colour& bottom, double opacity) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, bm.width), y1 = std::min(y1, bm.height);
    for (int y = y0; y < y1; ++y) {
        const double t = static_cast<double>(y - y0) / std::max(1, y1 - y0 - 1);
        const Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                       top.b + (bottom.b - top.b) * t};
        std::uint8_t* row = bm.row(y);
        for (int x = x0; x < x1; ++x) blend(row + 3 * x, c, opacity);
    }
}

// Lines of text-like marks: words of glyphs, each glyph a few short strokes.
void colourTextBlock(fv::Bitmap& bm, Rng& rng, int x0, int y0, int x1, int y1, const Colour& ink) {
    const double lineHeight = rng.real(32, 40), glyph = lineHeight * 0.62;
    for (double ly = y0; ly + lineHeight <= y1; ly += lineHeight) {
        double gx = x0;
        const double lineEnd = x1 - rng.real(0, 0.3) * (x1 - x0) * (rng.range(0, 5) == 0);
        while (gx + glyph < lineEnd) {
            const int word = rng.range(2, 8);
            for (int k = 0; k < word && gx + glyph < lineEnd; ++k, gx += glyph * 0.9) {
                const int strokes = rng.range(2, 4);
                for (int s = 0; s < strokes; ++s) {
                    const double ax = gx + rng.real(0, 0.8) * glyph,
                                 ay = ly + rng.real(0, 1) * glyph;
                    const bool vertical = rng.range(0, 1);
                    const double bx =
                        vertical ? ax + rng.real(-2, 2) : gx + rng.real(0, 0.8) * glyph;
                    const double by = vertical ? ly + rng.real(0, 1) * glyph : ay + rng.real(-2, 2);
                    colourLine(bm, ax, ay, bx, by, rng.real(2.0, 3.0), ink);
                }
            }
            gx += glyph * 0.7;
        }
    }
}

fv::Bitmap newBitmap(std::int32_t w, std::int32_t h, int bpp) {
    fv::Bitmap bm;
    fv::allocatePixels(bm, w, h, bpp);
    std::memset(bm.pixels.get(), 0, bm.byteSize());
    return bm;
}

}  // namespace

fv::Bitmap makeColourPage(std::uint32_t seed) {
    Rng rng(seed * 2 + 1);
    fv::Bitmap bm = newBitmap(kColourWidth, kColourHeight, 24);
    const int w = bm.width, h = bm.height;

    // Paper and a painted wash: a diagonal gradient with a slow wave, from tables per row
    // and column so that the whole page costs a few adds per pixel.
    const Colour c0 = randomColour(rng, 170, 250), c1 = randomColour(rng, 90, 220);
    const double waveX = rng.real(0.002, 0.006), waveY = rng.real(0.002, 0.005);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bm.row(y);
        const double ty = static_cast<double>(y) / h;
        const double wy = 12 * std::sin(y * waveY + seed);
        for (int x = 0; x < w; ++x) {
            const double t = 0.6 * ty + 0.4 * static_cast<double>(x) / w;
            const double wave = wy + 10 * std::sin(x * waveX);
            row[3 * x + 0] = clampByte(static_cast<int>(c0.b + (c1.b - c0.b) * t + wave));
            row[3 * x + 1] = clampByte(static_cast<int>(c0.g + (c1.g - c0.g) * t + wave * 0.7));
            row[3 * x + 2] = clampByte(static_cast<int>(c0.r + (c1.r - c0.r) * t - wave * 0.5));
        }
    }

    // Picture boxes with their own gradients: printed photographs, which carry the grain.
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> photos;
    const int boxes = rng.range(2, 4);
    for (int i = 0; i < boxes; ++i) {
        const int bx = rng.range(0, w * 2 / 3), by = rng.range(0, h * 3 / 4);
        const Box b{bx, by, std::min(w, bx + rng.range(w / 5, w / 2)),
                    std::min(h, by + rng.range(h / 8, h / 3))};
        colourGradientRect(bm, b.x0, b.y0, b.x1, b.y1, randomColour(rng, 30, 255),
                           randomColour(rng, 30, 255), rng.real(0.5, 0.95));
        photos.push_back(b);
    }
    // Shaded blobs of several sizes.
    const int blobs = rng.range(10, 18);
    for (int i = 0; i < blobs; ++i) {
        const double r = rng.real(40, 380);
        colourShadedEllipse(bm, rng.real(0, w), rng.real(0, h), r, r * rng.real(0.6, 1.4),
                            randomColour(rng, 40, 255));
    }
    // Line drawing over the picture.
    const int lines = rng.range(30, 70);
    for (int i = 0; i < lines; ++i) {
        const double x = rng.real(0, w), y = rng.real(0, h), a = rng.real(0, 6.2832);
        const double len = rng.real(40, 400);
        colourLine(bm, x, y, x + std::cos(a) * len, y + std::sin(a) * len, rng.real(1.5, 6),
                   randomColour(rng, 0, 120));
    }
    // A column or two of text on a pale band.
    const int tx = rng.range(90, 160), ty = rng.range(h / 2, h * 3 / 4);
    colourGradientRect(bm, tx - 30, ty - 30, w - tx + 30, ty + 560, {250, 248, 240},
                       {240, 238, 230}, 0.85);
    colourTextBlock(bm, rng, tx, ty, w - tx, ty + 520, {25, 25, 35});
    colourTextBlock(bm, rng, tx, 80, w / 2, 80 + 200, {40, 20, 20});

    // Mild grain on the photographs (drawn and painted areas are clean, as digital artwork
    // is): -1, 0 or +1 on every sample, with chances 1/4, 1/2, 1/4.
    std::uint64_t z = rng.next() | 1;
    for (const Box& b : photos) {
        for (int y = b.y0; y < b.y1; ++y) {
            std::uint8_t* row = bm.row(y);
            for (int x = 3 * b.x0; x < 3 * b.x1; x += 3) {
                z ^= z << 13, z ^= z >> 7, z ^= z << 17;  // xorshift64
                for (int c = 0; c < 3; ++c) {
                    const int n = static_cast<int>((z >> (c * 8)) & 1) +
                                  static_cast<int>((z >> (c * 8 + 1)) & 1) - 1;
                    row[x + c] = clampByte(row[x + c] + n);
                }
            }
        }
    }
    return bm;
}

fv::Bitmap makeComicPage(std::uint32_t seed) {
    Rng rng(seed * 2 + 2);
    fv::Bitmap bm;
    fv::allocatePixels(bm, kComicWidth, kComicHeight, 8);
    bm.format.colorTable.resize(256);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        bm.format.colorTable[i] = {v, v, v};
    }
    Grey g{bm};
    const int w = g.w(), h = g.h();
    // Paper is not quite white.
    greyFill(g, 0, 0, w, h, 250);

    // Panel grid: tiers of one to three panels inside the margins, white gutters between.
    const int marginX = rng.range(260, 340), marginTop = rng.range(300, 380);
    const int marginBottom = rng.range(380, 460);
    const int gutterX = rng.range(40, 70), gutterY = rng.range(80, 120);
    const int tiers = rng.range(3, 5);
    const int areaH = h - marginTop - marginBottom;
    int ty = marginTop;
    for (int t = 0; t < tiers; ++t) {
        const int th = t == tiers - 1
                           ? marginTop + areaH - ty
                           : (areaH - gutterY * (tiers - 1)) / tiers + rng.range(-150, 150);
        const int panels = rng.range(1, 3);
        int px = marginX;
        const int areaW = w - 2 * marginX - gutterX * (panels - 1);
        for (int p = 0; p < panels; ++p) {
            const int pw = p == panels - 1 ? w - marginX - px
                                           : areaW / panels + rng.range(-areaW / 8, areaW / 8);
            const int border = rng.range(6, 10);
            greyPanelArt(g, rng, px + border, ty + border, px + pw - border, ty + th - border);
            // The border last, so the art is clipped under it.
            greyFill(g, px, ty, px + pw, ty + border, 8);
            greyFill(g, px, ty + th - border, px + pw, ty + th, 8);
            greyFill(g, px, ty, px + border, ty + th, 8);
            greyFill(g, px + pw - border, ty, px + pw, ty + th, 8);
            px += pw + gutterX;
        }
        ty += th + gutterY;
    }
    // Balloons over the panels, some crossing a gutter as they do in print.
    const int balloons = rng.range(3, 7);
    for (int i = 0; i < balloons; ++i) {
        const double rx = rng.real(180, 340), ry = rx * rng.real(1.1, 1.6);
        greyBalloon(g, rng, rng.real(marginX + rx, w - marginX - rx),
                    rng.real(marginTop + ry, h - marginBottom - ry * 1.8), rx, ry);
    }
    // Page number in the bottom margin.
    greyLine(g, w / 2.0 - 20, h - marginBottom / 2.0, w / 2.0 + 20, h - marginBottom / 2.0, 5, 0);

    // Slight grain of the paper and the scanner.
    std::uint64_t z = rng.next() | 1;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bm.row(y);
        for (int x = 0; x < w; x += 16) {
            z ^= z << 13, z ^= z >> 7, z ^= z << 17;
            const int n = std::min(16, w - x);
            for (int k = 0; k < n; ++k) {
                const int d = static_cast<int>((z >> (k * 4)) & 3) - 1;  // -1, 0, 0, +1 ...
                row[x + k] = clampByte(row[x + k] + (d > 1 ? 0 : d));
            }
        }
    }
    return bm;
}

fv::Bitmap makeBilevelComicPage(std::uint32_t seed) {
    const fv::Bitmap grey = makeComicPage(seed);
    fv::Bitmap page;
    fv::allocatePixels(page, kBilevelWidth, kBilevelHeight, 1);
    page.format.colorTable = {fv::kBlack, fv::kWhite};
    // Nearest grey pixel of the smaller page; a bit is 1 (white) at mid grey and above.
    std::vector<std::int32_t> column(static_cast<std::size_t>(kBilevelWidth));
    for (std::int32_t x = 0; x < kBilevelWidth; ++x)
        column[static_cast<std::size_t>(x)] =
            static_cast<std::int32_t>(std::int64_t{x} * grey.width / kBilevelWidth);
    for (std::int32_t y = 0; y < kBilevelHeight; ++y) {
        const std::uint8_t* src =
            grey.row(static_cast<std::int32_t>(std::int64_t{y} * grey.height / kBilevelHeight));
        std::uint8_t* dst = page.row(y);
        std::memset(dst, 0, page.stride);
        for (std::int32_t x = 0; x < kBilevelWidth; ++x)
            if (src[column[static_cast<std::size_t>(x)]] >= 128)
                dst[x / 8] = static_cast<std::uint8_t>(dst[x / 8] | 0x80 >> (x % 8));
    }
    return page;
}

fv::Bitmap makePage(PageKind kind, std::uint32_t seed) {
    switch (kind) {
        case PageKind::Colour:
            return makeColourPage(seed);
        case PageKind::Comic:
            return makeComicPage(seed);
        default:
            return makeBilevelComicPage(seed);
    }
}

const char* kindName(PageKind kind) {
    switch (kind) {
        case PageKind::Colour:
            return "colour";
        case PageKind::Comic:
            return "comic";
        default:
            return "bilevel";
    }
}

}  // namespace fvbench
