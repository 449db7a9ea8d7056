// TQtCanvas on an image: pixel-exact shapes, opaque clipped text placed by the
// advance array, transparent bitmaps.
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

class QtCanvas : public ::testing::Test {
protected:
    // Runs before each test, so Initialize has to accept being called again once the toolkit is
    // up.
    void SetUp() override { Application()->Initialize(); }
};

// Number of pixels of colour c in r.
int Count(TImageCanvas& cv, const TRect& r, TColor c) {
    // Right and bottom are exclusive, and each matching pixel adds 1 through the comparison.
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) n += cv.Pixel(x, y) == c;
    return n;
}

} // namespace

TEST_F(QtCanvas, ShapesCoverExactlyTheirPixels) {
    TImageCanvas cv(40, 40);
    cv.Brush()->SetColor(clBlue);
    cv.FillRect(Rect(2, 2, 6, 5));
    // Columns 2 to 5 and rows 2 to 4 make 4 * 3 = 12 pixels.
    EXPECT_EQ(Count(cv, Rect(0, 0, 40, 40), clBlue), 12);
    EXPECT_EQ(cv.Pixel(5, 4), clBlue);
    EXPECT_EQ(cv.Pixel(6, 4), clWhite);

    cv.Pen()->SetColor(clRed);
    cv.MoveTo(10, 10);
    cv.LineTo(20, 10);
    // Three rows are searched, so a line that came out thicker than one pixel would raise the
    // count above ten.
    EXPECT_EQ(Count(cv, Rect(0, 9, 40, 12), clRed), 10) << "the end point is left out";
    EXPECT_EQ(cv.PenPos(), Point(20, 10));

    cv.Brush()->SetColor(clLime);
    cv.Pen()->SetColor(clBlack);
    cv.Rectangle(Rect(20, 20, 30, 26));
    EXPECT_EQ(cv.Pixel(20, 20), clBlack);
    EXPECT_EQ(cv.Pixel(29, 25), clBlack);
    EXPECT_EQ(cv.Pixel(30, 25), clWhite);
    EXPECT_EQ(cv.Pixel(25, 23), clLime);

    cv.Brush()->SetColor(clFuchsia);
    cv.FrameRect(Rect(0, 30, 5, 35));
    // A frame one pixel thick leaves 3 * 3 of the 5 * 5 pixels alone, so 16 are drawn. They take
    // the brush colour, although the pen is black.
    EXPECT_EQ(Count(cv, Rect(0, 30, 5, 35), clFuchsia), 16);
}

TEST_F(QtCanvas, OpaqueTextFillsItsRectAndFollowsTheAdvances) {
    TImageCanvas cv(100, 30);
    cv.Font()->SetName("Courier New");
    cv.Font()->SetHeight(-13);
    cv.Font()->SetPitch(fpFixed);
    cv.SetTextColor(clBlack);
    cv.SetBkColor(clYellow);
    TRect r = Rect(0, 0, 60, 20);
    // The advances replace the font's own widths and start the glyphs at 0, 30 and 60. The third
    // starts on the exclusive right edge of r, so clipping removes it whole.
    const int dx[] = {30, 30, 30};
    cv.ExtTextOut(0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "XXX", dx);
    EXPECT_EQ(cv.Pixel(59, 19), clYellow) << "the whole rectangle takes the background";
    EXPECT_EQ(cv.Pixel(60, 19), clWhite);
    // Counts text pixels in the columns from x0 up to but not including x1. The red limit keeps
    // out the yellow background, whose blue is 0 already. Callers ask for more than five, not an
    // exact number, because glyph shapes depend on the installed font.
    auto dark = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = x0; x < x1; ++x) {
                TColor c = cv.Pixel(x, y);
                n += GetRValue(c) < 100 && GetBValue(c) < 100;
            }
        return n;
    };
    EXPECT_GT(dark(0, 12), 5) << "first glyph in the first cell";
    EXPECT_EQ(dark(12, 30), 0) << "nothing between the cells";
    EXPECT_GT(dark(30, 42), 5) << "second glyph 30 pixels on";
    EXPECT_EQ(dark(60, 100), 0) << "the third glyph is clipped away";
}

TEST_F(QtCanvas, FixedPitchFontMeasuresEveryCellAlike) {
    TImageCanvas cv(10, 10);
    cv.Font()->SetName("Courier New");
    cv.Font()->SetSize(10);
    cv.Font()->SetPitch(fpFixed);
    int w = cv.TextWidth("i");
    ASSERT_GT(w, 0);
    // i is narrow and M wide in a proportional font, so equal cells show that the pitch took
    // effect.
    EXPECT_EQ(cv.TextWidth("MMMM"), 4 * w);
    TTextMetric m = cv.GetTextMetrics();
    EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
    EXPECT_EQ(cv.TextHeight("x"), m.tmHeight);
}

TEST_F(QtCanvas, TransparentColourIsLeftOut) {
    TBitmap b;
    b.SetSize(4, 1);
    b.SetPixel(0, 0, clFuchsia);
    b.SetPixel(1, 0, clBlue);
    b.SetPixel(2, 0, clFuchsia);
    b.SetPixel(3, 0, clBlue);
    TImageCanvas cv(10, 10);
    cv.Brush()->SetColor(clGreen);
    cv.FillRect(Rect(0, 0, 10, 10));
    // Source column x lands on x + 2, so the fuchsia columns 0 and 2 leave green at 2 and 4.
    cv.DrawTransparent(b, Rect(2, 2, 6, 3), Rect(0, 0, 4, 1), clFuchsia);
    EXPECT_EQ(cv.Pixel(2, 2), clGreen);
    EXPECT_EQ(cv.Pixel(3, 2), clBlue);
    EXPECT_EQ(cv.Pixel(4, 2), clGreen);
    // The roles are swapped for Draw: blue is left out now and fuchsia is painted.
    b.SetTransparent(true);
    b.SetTransparentColor(clBlue);
    cv.Draw(0, 5, b);
    EXPECT_EQ(cv.Pixel(0, 5), clFuchsia);
    EXPECT_EQ(cv.Pixel(1, 5), clGreen) << "Draw honours the bitmap's own transparent colour";
}

TEST_F(QtCanvas, DrawTextMeasuresAsTextExtentDoes) {
    TImageCanvas cv(200, 40);
    cv.Font()->SetName("Courier New");
    cv.Font()->SetHeight(-13);
    cv.Font()->SetPitch(fpFixed);
    TRect r = Rect(5, 5, 5, 5);
    // DT_CALCRECT only writes the size into r. DT_NOPREFIX makes an ampersand ordinary text; the
    // later call omits it so that the mark is taken out of the width.
    int h = cv.DrawText("abcdef", r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(r.Width(), cv.TextWidth("abcdef"));
    EXPECT_EQ(h, cv.GetTextMetrics().tmHeight);
    EXPECT_EQ(r.Height(), h);
    EXPECT_EQ(cv.Pixel(10, 10), clWhite) << "measuring draws nothing";
    r = Rect(0, 0, 0, 0);
    cv.DrawText("&Datei", r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r.Width(), cv.TextWidth("Datei")) << "the accelerator mark takes no room";
}
