// make_pages: writes a book of generated pages for book_bench.sh: page-001.png ... (colour),
// page-001.jpg ... (comic) or page-001.tif ... (bilevel, CCITT Group 4 at 1200 dpi). Same seed,
// same files; it does not join anything.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/page_files.h"
#include "bench/page_generator.h"

using namespace fvbench;

// Turns each page index into a bitmap, has encodePage make its file bytes and writes them to the
// directory, stopping with status 1 at the first file that fails.
int main(int argc, char** argv) {
    // A wrong argument count leaves the word empty, so it ends in the usage message before argv[2]
    // to argv[4] are read.
    const std::string kindWord = argc == 5 ? argv[1] : "";
    if (kindWord != "colour" && kindWord != "comic" && kindWord != "bilevel") {
        std::fprintf(stderr, "usage: make_pages colour|comic|bilevel png|jpg|bmp|tif COUNT DIR\n");
        return 2;
    }
    const PageKind kind = kindWord == "colour"  ? PageKind::Colour
                          : kindWord == "comic" ? PageKind::Comic
                                                : PageKind::Bilevel;
    const std::string ext = argv[2];
    const int count = std::atoi(argv[3]);
    const std::filesystem::path dir = argv[4];
    std::filesystem::create_directories(dir);
    std::string note;
    for (int i = 0; i < count; ++i) {
        // The seed counts from 0 but the name from 1: page-001 is seed 0.
        const auto bytes =
            encodePage(makePage(kind, static_cast<std::uint32_t>(i)), ext, kind, &note);
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.%s", i + 1, ext.c_str());
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed open also sets the stream's fail state, so this one test covers both open and
        // write.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    // Each fallback overwrites the note, so a whole run prints it once.
    if (!note.empty()) std::fprintf(stderr, "note: %s\n", note.c_str());
    return 0;
}
