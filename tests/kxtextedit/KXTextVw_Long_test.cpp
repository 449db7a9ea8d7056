// A long line in the text view: painting a window of it parses only that
// far, and what it shows equals the paint of the line parsed in one go.
#include "TextViewFixture.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

// Code without line breaks; a block comment runs across many steps.
std::string LongCode() {
    std::string s;
    for (int i = 0; s.size() < 60000; ++i) {
        s += i % 50 == 7 ? "/* a comment { that runs on " : "int x = 1; { y(\"s\"); } ";
        if (i % 50 == 30) s += "*/ ";
    }
    return s;
}

// The pixels of the two views' paints that differ.
int Differences(ViewFixture& a, ViewFixture& b) {
    auto pa = a.Paint(), pb = b.Paint();
    int n = 0;
    for (int y = 0; y < a.H; ++y)
        for (int x = 0; x < a.W; ++x) n += pa->Pixel(x, y) != pb->Pixel(x, y);
    return n;
}

TEST(KXTextVwLong, AWindowOfAPendingLinePaintsAsTheLineParsedInOneGo) {
    const std::string text = LongCode();
    ViewFixture pending(text), whole(text);
    pending.Doc->SetLongLineLimits(4096, 512);
    whole.Doc->GetpFormat(0);
    for (int left : {0, 1500, 20000}) {
        SCOPED_TRACE("LeftChar " + std::to_string(left));
        pending.V().SetLeftChar(left);
        whole.V().SetLeftChar(left);
        EXPECT_EQ(Differences(pending, whole), 0);
        EXPECT_TRUE(pending.Doc->LinePending(0)) << "the paint scanned beyond its window";
    }
    // Typing a comment opener into the window: the row shows the change at once.
    for (ViewFixture* f : {&pending, &whole}) f->Insert({20010, 0}, "/*");
    EXPECT_EQ(Differences(pending, whole), 0);
    // The end of the line, once shown, is right too (flags included).
    pending.V().SetLeftChar(int(text.size()) - 20);
    whole.V().SetLeftChar(int(text.size()) - 20);
    EXPECT_EQ(Differences(pending, whole), 0);
}

TEST(KXTextVwLong, ALongUtf8LineStaysUtf8UntilAnEditBreaksIt) {
    std::string line;
    while (line.size() < 10000) line += "gr\xC3\xBC\xC3\x9F ";
    ViewFixture f(line + "\n", false);
    kx::TKXTextView& v = f.V();
    const int cells = v.GetLineLengthWithTab(0);
    ASSERT_LT(cells, int(line.size())) << "shown as UTF-8";
    f.Insert({6, 0}, "\xC3\xA4");
    EXPECT_EQ(v.GetLineLengthWithTab(0), cells + 1);
    // A lone lead byte makes the line ill-formed: one cell per byte.
    f.Insert({6, 0}, "\xC3");
    EXPECT_EQ(v.GetLineLengthWithTab(0), int(line.size()) + 3);
    // Inside a character (between its two bytes) the same.
    f.Delete({6, 0}, {7, 0});
    EXPECT_LT(v.GetLineLengthWithTab(0), int(line.size()) + 2);
    f.Insert({3, 0}, "x");
    EXPECT_EQ(v.GetLineLengthWithTab(0), int(line.size()) + 3);
}

// Folding every block on open stops at a long line still scanned in steps
// (the last line here, so that no row below it needs its end state): the
// first paint, fold column included, leaves it pending; once idle time has
// scanned it, the table is what folding the whole text gives.
TEST(KXTextVwLong, FoldOnOpenWaitsForALongLineInsteadOfScanningIt) {
    std::string text;
    for (int i = 0; i < 3; ++i) text += "void f() {\n  y();\n}\n";
    text += "{ " + LongCode();
    const int longLine = 9;
    ViewFixture whole(text);
    whole.V().SetFolding(true);
    whole.V().FoldAll(false);

    ViewFixture f(text);
    f.Doc->SetLongLineLimits(4096, 512);
    f.V().SetFolding(true);
    f.V().SetFoldOnOpen(true);
    f.Doc->UpdateAllViews(nullptr, nullptr, kx::uhReset);
    vcl::TImageCanvas c(f.W, f.H);
    f.V().DoDraw(c);
    const kx::TLineStates& t = *f.V().LineStates();
    EXPECT_TRUE(f.Doc->LinePending(longLine)) << "the paint scanned the whole long line";
    EXPECT_FALSE(t.GetExpanded(0)) << "the blocks above the long line fold at once";
    EXPECT_FALSE(t.GetExpanded(6));
    for (int guard = 0; f.Doc->ParseWorkLeft() && guard < 100000; ++guard) f.Doc->ParseSlice(1);
    EXPECT_FALSE(f.Doc->LinePending(longLine));
    EXPECT_FALSE(t.FoldOnOpenPending());
    EXPECT_EQ(t.Dump(), whole.V().LineStates()->Dump());
}

TEST(KXTextVwLong, ColumnsOfALongLineWithTabsFollowItsEdits) {
    std::string line;
    for (int i = 0; line.size() < 200000; ++i) line += i % 5 ? "abc " : "\tx";
    ViewFixture f(line + "\n", false);
    kx::TKXTextView& v = f.V();
    v.SetMaxCharsPerLine(0);
    v.GetLineLengthWithTab(0); // the marks along the whole line
    const char* const edits[] = {"q", "\t", "  ", "q\tq"};
    for (int e = 0; e < 12; ++e) {
        SCOPED_TRACE("edit " + std::to_string(e));
        const int x = int(f.Doc->GetLength(0)) * (e * 29 % 100) / 100;
        if (e % 3 == 2)
            f.Delete({x, 0}, {x + 3, 0});
        else
            f.Insert({x, 0}, edits[e % 4]);
        const kx::TKXCells fresh(f.Doc->GetLine(0), v.TabDefault(), false);
        ASSERT_EQ(v.GetLineLengthWithTab(0), fresh.CellLength());
        for (int k : {90, 10, 55})
            ASSERT_EQ(v.CalculateActualOffset(0, int(fresh.Length()) * k / 100),
                      fresh.ColumnOf(fresh.Length() * k / 100));
    }
}

} // namespace
} // namespace kxtest
