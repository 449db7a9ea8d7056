#include "kxtextedit/KXCells.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(KXCells, ColumnsAndOffsetsWithTabs) {
    // "ab\tc": the tab at column 2 fills two cells with tab width 4.
    TKXCells c("ab\tc", 4, false);
    const int cols[] = {0, 1, 2, 4, 5, 6, 7};
    for (int x = 0; x <= 6; ++x) EXPECT_EQ(c.ColumnOf(x), cols[x]) << x;
    EXPECT_EQ(c.CellLength(), 5);
    // Column to offset: the first half of the tab's span lands before it.
    const int offs[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {8, 7}};
    for (auto& o : offs) EXPECT_EQ(c.OffsetOfColumn(o[0]), o[1]) << o[0];
    // Hit testing: the first offset whose cells end past the cell.
    const int hits[][2] = {{0, 0}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {9, 8}};
    for (auto& h : hits) EXPECT_EQ(c.OffsetAtCell(h[0]), h[1]) << h[0];
}

TEST(KXCells, TabAtColumnFiveFillsThreeCellsWithMarks) {
    TKXCells c("abcde\tx y", 4, false);
    std::u32string out;
    EXPECT_EQ(c.Expand(0, c.Length(), 0, true, out), 11);
    EXPECT_EQ(out, U"abcde\u00BB  x\u00B7y");
    out.clear();
    EXPECT_EQ(c.Expand(5, 6, 5, false, out), 3);
    EXPECT_EQ(out, U"   ");
}

TEST(KXCells, FormFeedAndControlBytesStayVisible) {
    std::u32string out;
    // Without marks and without a tab in the run a form feed keeps its picture;
    // a tab in the same run turns it into ·.
    TKXCells(std::string_view("a\fb"), 4, false).Expand(0, 3, 0, false, out);
    EXPECT_EQ(out, U"a\u240Cb");
    out.clear();
    TKXCells(std::string_view("\f\t"), 4, false).Expand(0, 2, 0, false, out);
    EXPECT_EQ(out, U"\u00B7   ");
    out.clear();
    // NUL, a control byte, DEL and an undefined cp1252 byte each keep one cell.
    TKXCells(std::string_view("\0\x01\x7F\x81\x80", 5), 4, false).Expand(0, 5, 0, false, out);
    EXPECT_EQ(out, U"\u2400\u2401\u2421\uFFFD\u20AC");
}

TEST(KXCells, Utf8CharactersTakeOneCellWideOnesTwo) {
    const std::string s = "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5x"; // "Grüße 日x"
    bool multi = false;
    ASSERT_TRUE(ValidUtf8(s, multi));
    EXPECT_TRUE(multi);
    TKXCells c(s, 4, true);
    std::u32string out;
    EXPECT_EQ(c.Expand(0, c.Length(), 0, false, out), 9);
    EXPECT_EQ(out, std::u32string(U"Gr\u00FC\u00DFe \u65E5") + kxWideTail + U"x");
    // Byte offsets of character starts and their columns.
    const int cols[][2] = {{0, 0}, {2, 2}, {4, 3}, {6, 4}, {8, 6}, {11, 8}, {12, 9}, {14, 11}};
    for (auto& p : cols) EXPECT_EQ(c.ColumnOf(p[0]), p[1]) << p[0];
    EXPECT_EQ(c.OffsetAtCell(3), 4);
    EXPECT_EQ(c.OffsetAtCell(7), 8); // inside the wide character: its start
    EXPECT_EQ(c.OffsetOfColumn(3), 4);
    EXPECT_EQ(c.OffsetOfColumn(7), 11); // after the wide character
    // Stepping never lands inside a sequence.
    EXPECT_EQ(c.NextChar(2), 4);
    EXPECT_EQ(c.PrevChar(6), 4);
    EXPECT_EQ(c.PrevChar(11), 8);
    EXPECT_EQ(c.CharStart(3), 2);
    EXPECT_EQ(c.CharStart(10), 8);
    EXPECT_EQ(c.NextChar(12), 13); // beyond the end: one byte a step
    EXPECT_EQ(c.CharClass(2), kxccWord);
    EXPECT_EQ(c.CharClass(7), kxccSpace);
}

TEST(KXCells, InvalidUtf8IsRecognised) {
    struct Case {
        std::string text;
        bool valid;
        bool multi;
    } cases[] = {
        {"plain ascii text, long enough for the fast path", true, false},
        {"\xC3\xA4", true, true},
        {"\xEF\xBF\xBD", true, true},     // a literal replacement character
        {"Gr\xFC\xDF" "e", false, false}, // cp1252 umlauts
        {"\xC0\x80", false, false},       // overlong NUL
        {"\xED\xA0\x80", false, false},   // surrogate
        {"\xF4\x90\x80\x80", false, false}, // beyond U+10FFFF
        {"abc\xE6\x97", false, false},    // cut short
    };
    for (const auto& c : cases) {
        bool multi = false;
        EXPECT_EQ(ValidUtf8(c.text, multi), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(multi, c.multi) << c.text;
        }
    }
}

TEST(KXCells, WordClassesOfTheCodePage) {
    TKXCells c("a_9 \t.\xC4\xD7\xF7\xFF", 4, false);
    const TKXCharClass want[] = {kxccWord, kxccWord, kxccWord, kxccSpace, kxccSpace,
                                 kxccPunct, kxccWord, kxccPunct, kxccPunct, kxccWord};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.CharClass(i), want[i]) << i;
}

TEST(KXCells, LongPlainLineMapsInConstantTimeAndExpandStopsAtTheLimit) {
    std::string s(50 * 1000 * 1000, 'x');
    TKXCells c(s, 4, false, false);
    EXPECT_EQ(c.ColumnOf(40000000), 40000000);
    EXPECT_EQ(c.OffsetAtCell(123456789), 123456789);
    std::u32string out;
    EXPECT_EQ(c.Expand(1000, 49000000, 1000, false, out, 120), 49000000 - 1000);
    EXPECT_EQ(out.size(), 120u);
}


// Single-byte cells the slow way: a walk from the start, one byte at a time.
struct NaiveCells {
    std::string_view T;
    int Tab;
    int Step(int i, int col) const { return i < int(T.size()) && T[size_t(i)] == '\t' ? Tab - col % Tab : 1; }
    int ColumnOf(int x) const {
        int col = 0;
        for (int i = 0; i < x; ++i) col += Step(i, col);
        return col;
    }
    int OffsetAtCell(int cell) const {
        int col = 0, i = 0;
        for (; i < int(T.size()); ++i) {
            if (col + Step(i, col) > cell) return i;
            col += Step(i, col);
        }
        return i + (cell - col);
    }
    int OffsetOfColumn(int c) const {
        if (c <= 0) return 0;
        int col = 0, i = 0;
        for (; i < int(T.size()); ++i) {
            const int e = col + Step(i, col);
            if (e >= c) return T[size_t(i)] == '\t' && c <= e - Tab / 2 ? i : i + 1;
            col = e;
        }
        return i + (c - col);
    }
};

TEST(KXCells, SingleByteRunsBetweenTabsGiveWhatAByteWalkGives) {
    const std::string text = "ab\tcdefgh\t\tij  klmnop\tq";
    const NaiveCells naive{text, 4};
    const TKXCells cells(text, 4, false);
    for (int k = 0; k <= int(text.size()) + 3; ++k) {
        EXPECT_EQ(cells.ColumnOf(k), naive.ColumnOf(k)) << k;
        EXPECT_EQ(cells.OffsetAtCell(k), naive.OffsetAtCell(k)) << k;
        EXPECT_EQ(cells.OffsetOfColumn(k), naive.OffsetOfColumn(k)) << k;
    }
}

TEST(KXCells, MarksOfALongLineGiveWhatAWalkFromTheStartGives) {
    // Tabs (close together, or one in many marks' steps) and wide UTF-8
    // characters (2 cells, 3 bytes) over several mark steps.
    for (int tabEvery : {7, 20011})
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(std::string(utf8 ? "UTF-8" : "single-byte") + ", a tab every " +
                     std::to_string(tabEvery) + " words");
        std::string line;
        for (int i = 0; line.size() < 5 * size_t(TKXCellMarks::kStep); ++i)
            line += i % tabEvery == 0 ? "\tab" : i % 11 == 0 ? "\xE4\xB8\xAD" "x" : "word ";
        const TKXCells plain(line, 4, utf8);
        TKXCellMarks marks;
        const int len = int(line.size()), cells = plain.CellLength();
        // Far first, then back and forth: the marks noted on the way serve later queries.
        for (int k : {97, 3, 50, 71, 12, 99, 0, 64, 26}) {
            const TKXCells m(line, 4, utf8, true, &marks);
            const int x = plain.CharStart(int(int64_t(len) * k / 100));
            const int c = int(int64_t(cells) * k / 100);
            ASSERT_EQ(m.ColumnOf(x), plain.ColumnOf(x)) << k;
            ASSERT_EQ(m.OffsetAtCell(c), plain.OffsetAtCell(c)) << k;
            ASSERT_EQ(m.OffsetOfColumn(c), plain.OffsetOfColumn(c)) << k;
            ASSERT_EQ(m.OffsetOfColumn(c + 1), plain.OffsetOfColumn(c + 1)) << k;
        }
        EXPECT_GE(marks.Points.size(), 4u);
        // Changes anywhere: the marks after each move with the text.
        static const char* const kEdits[] = {"\t", "a", "\xE4\xB8\xAD", "ab\tc", "   "};
        std::string text = line;
        for (int e = 0; e < 24; ++e) {
            SCOPED_TRACE("edit " + std::to_string(e));
            const TKXCells before(text, 4, utf8);
            const int x = before.CharStart(int((int64_t(text.size()) * (e * 37 % 100)) / 100));
            int del = 0;
            std::string ins;
            if (e % 3 == 2)
                del = before.NextChar(before.NextChar(x)) - x;
            else
                ins = kEdits[e % 5];
            text.replace(size_t(x), size_t(del), ins);
            const TKXCells now(text, 4, utf8);
            now.MoveMarks(marks, x, del, int(ins.size()));
            const TKXCells m(text, 4, utf8, true, &marks);
            for (int k : {99, 5, 60, 33}) {
                const int y = now.CharStart(int(int64_t(text.size()) * k / 100));
                ASSERT_EQ(m.ColumnOf(y), now.ColumnOf(y)) << k;
                ASSERT_EQ(m.OffsetAtCell(y), now.OffsetAtCell(y)) << k;
                ASSERT_EQ(m.OffsetOfColumn(y), now.OffsetOfColumn(y)) << k;
            }
            ASSERT_EQ(m.CellLength(), now.CellLength());
        }
    }
}

} // namespace
} // namespace kx
