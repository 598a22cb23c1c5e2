// The window's controls as the join run gets them: the binding list's items, the gutter box and
// its text, the format list and the prefix box become typed settings.
#include "app/join_bridge.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "image/formats.h"

namespace fv::app {
namespace {

TEST(JoinBridge, BindingItemsGiveBindingAndLayout) {
    struct Case {
        int index;
        Binding binding;
        Layout layout;
    };
    // 右綴じ, 左綴じ, 右・中綴じ, 左・中綴じ; any other index binds on the left.
    const Case cases[] = {{0, Binding::Right, kSheetsLayout},
                          {1, Binding::Left, kSheetsLayout},
                          {2, Binding::Right, kSaddleLayout},
                          {3, Binding::Left, kSaddleLayout},
                          {5, Binding::Left, kSheetsLayout}};
    for (const Case& c : cases) {
        JoinControls controls;
        controls.bindingIndex = c.index;
        const JoinSettings s = requestOf(controls).settings;
        EXPECT_EQ(s.binding, c.binding) << c.index;
        EXPECT_EQ(s.layout, c.layout) << c.index;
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
