// The format table: every way a format is named finds its row, and nothing else finds one.
#include "image/formats.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace fv {
namespace {

TEST(Formats, ExtensionsAndWordsFindTheirRow) {
    struct Case {
        const char* label;
        const char* extension;
        const char* words[3];  // how the command line may spell it
    };
    const Case cases[] = {
        {"PNG", ".png", {"png", "PNG", "Png"}},
        {"JPG", ".jpg", {"jpg", "JPG", "jPg"}},
        {"BMP", ".bmp", {"bmp", "BMP", "bMp"}},
        {"PDF", ".pdf", {"pdf", "PDF", "Pdf"}},
    };
    ASSERT_EQ(imageFormats().size(), std::size(cases));  // the window's list order
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const ImageFormat* row = &imageFormats()[i];
        EXPECT_EQ(row->label, c.label);
        EXPECT_EQ(formatByExtension(c.extension), row);
        for (const char* word : c.words) EXPECT_EQ(formatByWord(word), row) << word;
    }
}

TEST(Formats, EveryRowIsReadOrWrittenAndTheListsFollowTheTable) {
    for (const ImageFormat& row : imageFormats()) {
        // A row may be read-only or output-only, but not neither; one holding the whole book
        // has no reader and no spread writer.
        EXPECT_TRUE(readsPages(row) || isOutput(row)) << row.label;
        if (row.wholeBook) EXPECT_TRUE(row.read == nullptr && row.write == nullptr) << row.label;
        EXPECT_TRUE(row.otherSpelling.empty() || formatByExtension(row.otherSpelling) == nullptr)
            << row.label;
    }
    const std::vector<std::string_view> extensions{".png", ".jpg", ".bmp"};
    const std::vector<std::string_view> words{"png", "jpg", "bmp", "pdf"};
    EXPECT_EQ(pageExtensions(), extensions);
    EXPECT_EQ(outputWords(), words);
}

TEST(Formats, NearNamesFindNothing) {
    // Extensions are exact: the listing's rule.
    for (const char* extension : {".PNG", ".Jpg", ".jpeg", "png", ".tif", ""})
        EXPECT_EQ(formatByExtension(extension), nullptr) << extension;
    for (const char* word : {"jpeg", "tif", "", "png "})
        EXPECT_EQ(formatByWord(word), nullptr) << word;
}

}  // namespace
}  // namespace fv
