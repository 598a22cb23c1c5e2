// Writes the hostile pages of hostile_pages.h that fuzz/corpus/ keeps as regression inputs:
//   make_hostile_pages FOLDER  ->  FOLDER/jpeg/*.jpg, FOLDER/png/*.png
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "hostile_pages.h"

// Builds three image files in memory from a claimed width and height and writes each below the
// folder given as the one argument. A single lambda does all the writing: it makes the subfolder
// that the name carries, replaces the file and prints its size.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace fv::test;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile_pages FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const auto write = [&](const std::string& name, const Bytes& bytes) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::printf("%s: %zu bytes\n", name.c_str(), bytes.size());
    };
    write("jpeg/bomb_progressive_grey_32000x33000.jpg", jpegBomb(32000, 33000, 1, true));
    write("jpeg/bomb_baseline_grey_32000x33000.jpg", jpegBomb(32000, 33000, 1, false));
    // 18000 x 19000 is 342 million pixels, so 1026 MB at 3 bytes each.
    write("png/bomb_grey_18000x19000.png", pngBomb(18000, 19000, 0));
    return 0;
}
