/*
 * Checks the drawing model without a window: colours, fonts, bitmaps, a canvas that paints into a
 * bitmap and one that writes down its operations as text. Pens, brushes and fonts are set on the
 * canvas first, and the drawing calls that follow use that state. Results are read back as single
 * pixels, raw row bytes or the recorded dump. The system colours and metrics are shared by the
 * whole process, so a test that replaces them puts the earlier values back.
 */
#include "platform/core/Graphics.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {
// Restores the classic system colours after a test replaced them.
struct SysColorGuard {
    // Being a destructor, it also runs when a test is left early, so later tests still find
    // clWindow white.
    ~SysColorGuard() { SetSysColors(ClassicSysColors()); }
};
} // namespace

TEST(Graphics, ColorLayoutAndSystemColourReferences) {
    // Red sits in the lowest byte: 0x12, 0x34, 0x56 become 0x00563412.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(clRed, 0x000000FFu);
    EXPECT_EQ(clSkyBlue, 0x00F0CAA6u);
    // The top byte 0xFF marks a reference into the system colour table and the low byte is the
    // index, here 5 and below 0x13.
    EXPECT_EQ(clWindow, 0xFF000005u);
    EXPECT_EQ(clInactiveCaptionText, 0xFF000013u);
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clHighlight), RGB(10, 36, 106));
    EXPECT_EQ(ColorToRGB(clPurple), clPurple) << "RGB values pass unchanged";
    // An index outside the table on either side gives black; SysColorCount is the first one past
    // the end.
    EXPECT_EQ(GetSysColor(-1), clBlack);
    EXPECT_EQ(GetSysColor(SysColorCount), clBlack);
}

TEST(Graphics, SystemColourTableIsReplaceable) {
    SysColorGuard guard;
    TSysColorTable dark = ClassicSysColors();
    dark[COLOR_WINDOW] = RGB(30, 30, 30);
    SetSysColors(dark);
    EXPECT_EQ(ColorToRGB(clWindow), RGB(30, 30, 30));
    EXPECT_EQ(ColorToRGB(clBtnFace), ClassicSysColors()[COLOR_BTNFACE]);
}

TEST(Graphics, FontSizeAndHeightFollowEachOtherAndChangesFireOnce) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(f.Size(), 8);
    f.SetSize(10);
    // The numbers follow from 96 pixels per inch: 10 * 96 / 72 is 13.3, hence -13, and back again
    // 16 * 72 / 96 is 12.
    EXPECT_EQ(f.Height(), -13);
    f.SetHeight(-16);
    EXPECT_EQ(f.Size(), 12);
    f.SetStyle({fsBold, fsItalic});
    f.SetStyle({fsBold, fsItalic}); // no change, no event
    f.SetColor(clRed);
    f.SetName("Courier New");
    f.SetPitch(fpFixed);
    // Size, height, style, colour, name and pitch make one event each; the repeated style adds
    // none.
    EXPECT_EQ(changes, 6);
    TFont g;
    g.Assign(&f);
    EXPECT_EQ(g.Name(), "Courier New");
    EXPECT_EQ(g.Height(), -16);
    EXPECT_EQ(g.Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(g.Color(), clRed);
    EXPECT_EQ(g.Pitch(), fpFixed);
    TPen p;
    EXPECT_THROW(g.Assign(&p), EConvertError);
}

TEST(Graphics, OneBitBitmapStoresMostSignificantBitFirstThroughItsPalette) {
    TBitmap b;
    b.SetPixelFormat(pf1bit);
    b.SetSize(10, 2);
    // Ten pixels of one bit fill one byte and part of a second; rows are not padded further.
    EXPECT_EQ(b.RowBytes(), 2);
    b.SetPaletteEntry(0, clWindow);
    b.SetPaletteEntry(1, clRed);
    EXPECT_EQ(b.PaletteEntry(0), clWhite) << "entries are stored as RGB";
    // 0xAA is 10101010, so the even columns take palette entry 1 and the odd ones entry 0.
    b.ScanLine(0)[0] = 0xAA;
    EXPECT_EQ(b.Pixel(0, 0), clRed);
    EXPECT_EQ(b.Pixel(1, 0), clWhite);
    EXPECT_EQ(b.PixelIndex(2, 0), 1);
    // Column 9 is the second pixel of the second byte, which is bit 0x40. The near red sets it
    // through entry 1, and the near white below clears it through entry 0.
    b.SetPixel(9, 1, RGB(250, 10, 10)); // nearer to red
    EXPECT_EQ(b.ScanLine(1)[1], 0x40);
    b.SetPixel(9, 1, RGB(240, 240, 240));
    EXPECT_EQ(b.ScanLine(1)[1], 0x00);
    // Reading a pixel outside the bitmap is harmless and gives clNone, whereas asking for a
    // missing row throws.
    EXPECT_EQ(b.Pixel(10, 0), clNone);
    EXPECT_THROW(b.ScanLine(2), EListError);
}

TEST(Graphics, ResizeKeepsTheTopLeftAndFormatChangeKeepsColours) {
    TBitmap b;
    b.SetSize(3, 3);
    b.SetPixel(0, 0, clBlue);
    b.SetPixel(2, 2, clLime);
    b.SetSize(5, 2);
    EXPECT_EQ(b.Pixel(0, 0), clBlue);
    EXPECT_EQ(b.Pixel(4, 1), clBlack) << "new pixels are 0";
    b.SetPixel(1, 0, RGB(250, 250, 240));
    // The palette must be set before the format changes, since the conversion picks its entries
    // from it. Black differs from blue in one channel and from white in all three.
    b.SetPaletteEntry(0, clWhite);
    b.SetPaletteEntry(1, clBlue);
    b.SetPixelFormat(pf1bit);
    EXPECT_EQ(b.Pixel(0, 0), clBlue);
    EXPECT_EQ(b.Pixel(1, 0), clWhite) << "each pixel takes the nearer palette entry";
    EXPECT_EQ(b.Pixel(4, 1), clBlue) << "black is nearer to blue than to white";
    TBitmap c;
    c.Assign(&b);
    EXPECT_EQ(c.PixelFormat(), pf1bit);
    EXPECT_EQ(c.Pixel(0, 0), clBlue);
    c.Assign(nullptr);
    EXPECT_TRUE(c.Empty());
}

TEST(Graphics, BitmapCanvasDrawsRectanglesAndLinesWithoutTheEndPoint) {
    TBitmap b;
    b.SetSize(9, 9);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clBtnFace);
    // The pen draws the border and the brush fills the inside. Right and bottom are exclusive, so
    // the last border pixel is (8, 8).
    c->Rectangle(0, 0, 9, 9);
    c->Pen()->SetColor(clBlack);
    c->MoveTo(2, 4);
    c->LineTo(7, 4);
    const TColor face = ColorToRGB(clBtnFace);
    EXPECT_EQ(b.Pixel(0, 0), face);
    EXPECT_EQ(b.Pixel(8, 8), face);
    EXPECT_EQ(b.Pixel(4, 8), face);
    EXPECT_EQ(b.Pixel(1, 1), clWhite);
    EXPECT_EQ(b.Pixel(1, 4), clWhite);
    EXPECT_EQ(b.Pixel(2, 4), clBlack);
    EXPECT_EQ(b.Pixel(6, 4), clBlack);
    EXPECT_EQ(b.Pixel(7, 4), clWhite) << "LineTo leaves out its end point";
    EXPECT_EQ(c->PenPos(), Point(7, 4));

    c->Pen()->SetStyle(psDot);
    c->Pen()->SetColor(clRed);
    c->MoveTo(1, 6);
    c->LineTo(8, 6);
    EXPECT_EQ(b.Pixel(1, 6), clRed);
    EXPECT_EQ(b.Pixel(2, 6), clWhite);
    EXPECT_EQ(b.Pixel(3, 6), clRed);

    // The clip ends before column 3, so a fill nine columns wide stops after column 2.
    c->SetClipRect(Rect(0, 0, 3, 9));
    c->Brush()->SetColor(clYellow);
    c->FillRect(Rect(0, 0, 9, 1));
    EXPECT_EQ(b.Pixel(2, 0), clYellow);
    EXPECT_EQ(b.Pixel(3, 0), face) << "clipped";
}

TEST(Graphics, DrawLeavesOutTheTransparentColour) {
    TBitmap src;
    src.SetPixelFormat(pf1bit);
    src.SetPaletteEntry(0, clWhite);
    src.SetPaletteEntry(1, clNavy);
    src.SetSize(4, 1);
    src.ScanLine(0)[0] = 0xA0; // navy, white, navy, white
    TBitmap dst;
    dst.SetSize(4, 2);
    dst.Canvas()->Brush()->SetColor(clYellow);
    dst.Canvas()->FillRect(Rect(0, 0, 4, 2));
    // Here the transparent colour comes with the call; Draw below takes the one set on the bitmap.
    dst.Canvas()->DrawTransparent(src, Rect(0, 0, 4, 1), Rect(0, 0, 4, 1), clWhite);
    EXPECT_EQ(dst.Pixel(0, 0), clNavy);
    EXPECT_EQ(dst.Pixel(1, 0), clYellow);
    src.SetTransparentColor(clNavy);
    src.SetTransparent(true);
    dst.Canvas()->Draw(0, 1, src);
    EXPECT_EQ(dst.Pixel(0, 1), clYellow);
    EXPECT_EQ(dst.Pixel(1, 1), clWhite);
}

TEST(Graphics, RecordingCanvasRecordsOperationsWithTheirState) {
    TRecordingCanvas c;
    c.Font()->SetColor(clBlue);
    EXPECT_EQ(c.TextColor(), clBlue) << "the font colour is the text colour";
    c.SetTextColor(clRed);
    EXPECT_EQ(c.Font()->Color(), clBlue);
    c.SetBkColor(clWhite);
    c.Brush()->SetColor(clYellow);
    c.FillRect(Rect(0, 0, 10, 16));
    const TRect r = Rect(0, 0, 24, 16);
    c.ExtTextOut(0, 0, ETO_OPAQUE, &r, "abc", nullptr);
    c.Pen()->SetColor(clGreen);
    c.MoveTo(1, 2);
    c.LineTo(5, 2);
    // MoveTo leaves no entry of its own but supplies the start of the line. The text is red
    // because SetTextColor came after the font colour, and -11 is the height of the default 8
    // point font.
    EXPECT_EQ(c.Dump(), "FillRect 0,0,10,16 brush=0000FFFF\n"
                        "ExtTextOut 0,0 \"abc\" opts=2 rect=0,0,24,16 text=000000FF bk=00FFFFFF "
                        "font=MS Sans Serif/-11\n"
                        "LineTo 1,2-5,2 pen=00008000\n");
    // Measuring uses fixed cells of 8 by 16 pixels: four characters are 32 wide, and two
    // characters from (5, 5) end at 5 + 16 = 21 both ways.
    EXPECT_EQ(c.TextWidth("abcd"), 32);
    TRect calc = Rect(5, 5, 0, 0);
    c.DrawText("ab", calc, DT_CALCRECT);
    EXPECT_EQ(calc, Rect(5, 5, 21, 21));
}

TEST(Graphics, SystemMetricsAreReplaceable) {
    const int w = GetSystemMetrics(SM_CXSCREEN);
    EXPECT_GT(w, 0);
    SetSystemMetric(SM_CXSCREEN, 77);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 77);
    SetSystemMetric(SM_CXSCREEN, w);
}
