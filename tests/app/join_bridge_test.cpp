// The window's controls as the join run gets them: the binding list's items, the gutter box and
// its text, the format list and the prefix box become typed settings.
#include "app/join_bridge.h"

#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"
#include "image/formats.h"
#include "spreads/book.h"

namespace fv::app {
namespace {

// "1|4 3|2 ...": the pages (from 1) of every spread of a book of `pages` pages under `settings`.
std::string spreadsOf(const JoinSettings& settings, std::size_t pages) {
    const Imposition book = impositionOf(settings, pages);
    std::string out;
    for (std::size_t k = 0; k < book.spreadCount(); ++k) {
        const SpreadPages p = book.spread(k);
        out += (k > 0 ? " " : "") + std::to_string(p.left + 1) + "|" + std::to_string(p.right + 1);
    }
    return out;
}

// Each item of the binding list folds a twelve-page book as its label says.
TEST(JoinBridge, BindingItemsFoldTheBookAsTheirLabelsSay) {
    struct Case {
        int index;
        const char* label;
        const char* spreads;
    };
    const Case cases[] = {
        {0, "右綴じ", "1|4 3|2 5|8 7|6 9|12 11|10"},      // right, every sheet on its own
        {1, "左綴じ", "4|1 2|3 8|5 6|7 12|9 10|11"},      // left
        {2, "右・中綴じ", "1|12 11|2 3|10 9|4 5|8 7|6"},  // right, all sheets in one signature
        {3, "左・中綴じ", "12|1 2|11 10|3 4|9 8|5 6|7"},  // left
        {5, nullptr, "4|1 2|3 8|5 6|7 12|9 10|11"},       // no such item: left, on its own
    };
    const QStringList labels = bindingItemTexts();
    ASSERT_EQ(labels.size(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        if (c.label) EXPECT_EQ(labels[c.index], QString::fromUtf8(c.label));
        JoinControls controls;
        controls.bindingIndex = c.index;
        const JoinSettings s = requestOf(controls).settings;
        EXPECT_EQ(spreadsOf(s, 12), c.spreads);
    }
}

TEST(JoinBridge, TheGutterTextIsReadOnlyWhenItsBoxIsTicked) {
    JoinControls controls;
    controls.gutterText = "x";
    EXPECT_EQ(requestOf(controls).settings.gutter, 0);
    controls.gutterTicked = true;
    controls.gutterText = "$10";
    EXPECT_EQ(requestOf(controls).settings.gutter, 16);
    controls.gutterText = "";
    try {
        requestOf(controls);
        FAIL() << "an empty gutter text was taken";
    } catch (const Failure& f) {
        EXPECT_EQ(f.reason(), Reason::NotAnInteger);
        EXPECT_EQ(f.message(), "'' は整数ではありません");
    }
}

// A negative gutter is refused at the conversion, with the text as typed, as the box's other
// errors are.
TEST(JoinBridge, ANegativeGutterIsRefusedWithItsText) {
    JoinControls controls;
    controls.gutterTicked = true;
    for (const char* text : {"-1", "$FFFFFF6A", "  -0x10"}) {
        controls.gutterText = text;
        try {
            requestOf(controls);
            ADD_FAILURE() << text << " was taken";
        } catch (const Failure& f) {
            EXPECT_EQ(f.reason(), Reason::OutOfRange);
            EXPECT_EQ(f.message(), "'" + std::string(text) + "' は0以上の整数ではありません");
        }
    }
    controls.gutterText = "-0";
    EXPECT_EQ(requestOf(controls).settings.gutter, 0);
}

TEST(JoinBridge, FormatAndPrefixComeFromTheirControls) {
    JoinControls controls;
    controls.formatIndex = 3;
    controls.prefixText = "vol1_";
    JoinRequest request = requestOf(controls);
    EXPECT_EQ(request.settings.format, formatByWord("pdf"));
    EXPECT_EQ(request.settings.prefix, "");
    controls.prefixTicked = true;
    EXPECT_EQ(requestOf(controls).settings.prefix, "vol1_");
}

TEST(JoinBridge, TheBlankPagesGoWhereTheUserPlacedThem) {
    JoinControls controls;
    EXPECT_EQ(requestOf(controls).settings.pad, Padding::None);
    controls.pad = Padding::BeforeLast;
    EXPECT_EQ(requestOf(controls).settings.pad, Padding::BeforeLast);
}

// The paper, fit, marks and resolution reach the request only for a format that holds the whole
// book: a spread file's run stays as it was, whatever those controls hold.
TEST(JoinBridge, ThePaperAndResolutionAreTheBookletsAlone) {
    JoinControls controls;
    controls.paperIndex = 1;
    controls.fitTicked = true;
    controls.marksTicked = true;
    controls.dpiIndex = 2;
    const JoinSettings files = requestOf(controls).settings;
    EXPECT_FALSE(files.paper.has_value());
    EXPECT_EQ(files.dpi, 0);

    controls.formatIndex = 3;
    const JoinSettings booklet = requestOf(controls).settings;
    ASSERT_TRUE(booklet.paper.has_value());
    EXPECT_EQ(booklet.paper->size, namedPaper("A4")->size);
    EXPECT_TRUE(booklet.paper->fit && booklet.paper->marks);
    EXPECT_EQ(booklet.dpi, 350);

    controls.paperIndex = 0;  // the spread's own size
    controls.dpiIndex = 0;    // the pages' resolution
    const JoinSettings own = requestOf(controls).settings;
    EXPECT_FALSE(own.paper.has_value());
    EXPECT_EQ(own.dpi, 0);
}

}  // namespace
}  // namespace fv::app
