/*
 * Checks brace matching, from finding the brace next to a caret to mapping the pair onto display
 * rows. BraceAtCaret picks the brace, MatchBraces looks for its partner, and BraceRangeAt joins
 * both into one range, leaving out a partner that a collapsed block hides. MatchBraceTarget turns
 * the pair into a caret and anchor for the go-to command. LimitBraceRange and DisplayBraceBounds
 * then fit a range to the text and to the visible rows. A point of (-1,-1) stands for "none"
 * throughout.
 */
#include "kxtextedit/KXBraces.h"

#include "LineStatesFixture.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

// Text with the caret marked by '|': the text without it and the caret.
std::pair<std::string, TPoint> WithCaret(std::string s) {
    // The mark must be present, as find would otherwise give npos and the loop would run past the
    // text. For "f(a)|" the caret becomes (4,0), one past the brace at column 3.
    const size_t at = s.find('|');
    TPoint caret(0, 0);
    for (size_t i = 0; i < at; ++i) {
        if (s[i] == '\n') {
            ++caret.Y;
            caret.X = 0;
        } else {
            ++caret.X;
        }
    }
    s.erase(at, 1);
    return {s, caret};
}

const TPoint kNone(-1, -1);

} // namespace

TEST(KXBraces, TheBraceAtTheCaretFindsItsPartnerOfTheSameFormat) {
    struct Case {
        const char* Text;
        TPoint Brace, Partner; // kNone: no brace, or no partner
    } cases[] = {
        {"f(a)|", TPoint(3, 0), TPoint(1, 0)},
        {"|(a)", TPoint(0, 0), TPoint(2, 0)},
        {"(a)|(b)", TPoint(2, 0), TPoint(0, 0)}, // between two: the one before the caret
        {"a)|(", TPoint(1, 0), kNone},
        {"ab|c", kNone, kNone},
        {"|{\n  x;\n\n\n}", TPoint(0, 0), TPoint(0, 4)}, // across lines, empty lines skipped
        {"|{ s = \"}\"; }", TPoint(0, 0), TPoint(11, 0)}, // the brace in the string does not count
        {"/* ( */ (x) /* |) */", TPoint(15, 0), TPoint(3, 0)}, // comments pair among themselves
        {"[a[b]c]|", TPoint(6, 0), TPoint(0, 0)},
        {"|", kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        auto [text, caret] = WithCaret(c.Text);
        FoldFixture f(text);
        TPoint brace, partner(-1, -1);
        const bool found = BraceAtCaret(*f.Doc, caret, brace);
        EXPECT_EQ(found ? brace : kNone, c.Brace);
        if (!found) continue;
        const bool matched = MatchBraces(*f.Doc, brace, partner);
        EXPECT_EQ(matched ? partner : kNone, c.Partner);
        // With nothing collapsed, the combined call has to agree with the two single calls above.
        // A brace without a partner still sets Start, while End stays kNone and Matched false.
        const TKXBraceRange r = BraceRangeAt(*f.Doc, f.T(), caret, true);
        EXPECT_EQ(r.Start, c.Brace);
        EXPECT_EQ(r.End, c.Partner);
        EXPECT_EQ(r.Matched, c.Partner != kNone);
    }
}

TEST(KXBraces, ThePartnerOnAHiddenLineIsMatchedButNotShown) {
    FoldFixture f("void f() {\n  g(1,\n    2);\n}");
    f.T().SetExpanded(0, false);
    const TKXBraceRange r = BraceRangeAt(*f.Doc, f.T(), TPoint(4, 1), true);
    EXPECT_EQ(r.Start, TPoint(3, 1));
    EXPECT_TRUE(r.Matched);
    EXPECT_EQ(r.End, kNone);
    EXPECT_EQ(BraceRangeAt(*f.Doc, f.T(), TPoint(9, 0), false), TKXBraceRange{}) << "switched off";
    TPoint q;
    EXPECT_FALSE(MatchBraces(*f.Doc, TPoint(9, 0), q, 2)) << "the partner lies beyond the line budget";
    EXPECT_TRUE(MatchBraces(*f.Doc, TPoint(9, 0), q, 3));
}

TEST(KXBraces, GotoMatchBraceLandsOnTheInnerSideAndSelectsBetween) {
    FoldFixture f("x = (a + b);");
    TPoint anchor, caret;
    ASSERT_TRUE(MatchBraceTarget(*f.Doc, f.T(), TPoint(4, 0), false, anchor, caret));
    EXPECT_EQ(caret, TPoint(10, 0)); // before ')'
    EXPECT_EQ(anchor, caret);
    // The caret stands after the ')' at column 10. With selection on, the anchor goes to the inner
    // side of that brace and the caret to the inner side of its partner, so columns 5 to 10, "a +
    // b", are selected.
    ASSERT_TRUE(MatchBraceTarget(*f.Doc, f.T(), TPoint(11, 0), true, anchor, caret));
    EXPECT_EQ(caret, TPoint(5, 0)); // after '('
    EXPECT_EQ(anchor, TPoint(10, 0));
    EXPECT_FALSE(MatchBraceTarget(*f.Doc, f.T(), TPoint(2, 0), false, anchor, caret));
}

TEST(KXBraces, GotoMatchBraceOpensTheBlockThatHidesThePartner) {
    FoldFixture f("void f() {\n  if (a) {\n    x;\n  }\n}");
    f.T().SetExpanded(1, false);
    f.T().SetExpanded(0, false);
    TPoint anchor, caret;
    ASSERT_TRUE(MatchBraceTarget(*f.Doc, f.T(), TPoint(3, 3), false, anchor, caret));
    EXPECT_EQ(caret, TPoint(10, 1));
    EXPECT_TRUE(f.T().GetVisible(1));
    EXPECT_FALSE(f.T().GetExpanded(1)) << "the partner's own block stays collapsed";
}

TEST(KXBraces, BoundsAreOrderedLimitedAndMappedToRows) {
    FoldFixture f("{\n  a;\n  b;\n}");
    f.T().SetExpanded(0, false);
    TKXBraceRange r{TPoint(9, 3), TPoint(0, 0), true};
    r = LimitBraceRange(*f.Doc, r);
    EXPECT_EQ(r.Start, TPoint(1, 3));
    const TKXBraceRange d = DisplayBraceBounds(f.T(), r);
    EXPECT_EQ(d.Start, TPoint(0, 0));
    EXPECT_EQ(d.End, TPoint(1, 1)); // line 3 is the second row
    const TKXBraceRange u = DisplayBraceBounds(f.T(), TKXBraceRange{TPoint(0, 0), kNone, false});
    EXPECT_EQ(u.Start, kNone) << "an unset end orders first";
    EXPECT_EQ(u.End, TPoint(0, 0));
}
