/*
 * Paints the text view's gutter image strip and its line-selection cursor pixel by pixel. Image
 * drawing goes through a helper that takes an image number and coordinates inside that image, so
 * each shape is written as if it stood alone. The strip is filled with the mask colour first, so
 * every pixel left unpainted stays transparent, and later shapes overwrite earlier ones. The
 * cursor is drawn into its own bitmap and handed to the screen on the first registration call.
 */
#include "kxtextedit/KXViewImages.h"

#include "kxtextedit/KXTextVw.h"
#include "platform/gui/Forms.h"

namespace kx {

using vcl::TBitmap;
using vcl::TColor;

namespace {

// Digits 0-9 in a 3x5 pixel font, one row per string.
constexpr const char* kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", ".##", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
};

// Coordinates outside the 9x9 cell are dropped, so a shape cannot spill into the neighbouring
// image. Image 12 with x 3 lands in strip column 12 * 9 + 3 = 111.
void Put(TBitmap& b, int image, int x, int y, TColor c) {
    if (x >= 0 && x < kxImageSize && y >= 0 && y < kxImageSize)
        b.SetPixel(image * kxImageSize + x, y, c);
}

void Disc(TBitmap& b, int image, TColor fill, TColor rim) {
    for (int y = 0; y < kxImageSize; ++y)
        for (int x = 0; x < kxImageSize; ++x) {
            // Squared distance from the centre pixel (4,4), which needs no square root. (4,1)
            // gives 9 and is fill, (4,0) gives 16 and is rim, the corner (0,0) gives 32 and keeps
            // the mask colour.
            const int d = (x - 4) * (x - 4) + (y - 4) * (y - 4);
            if (d <= 12) Put(b, image, x, y, fill);
            else if (d <= 18) Put(b, image, x, y, rim);
        }
}

// n is both the image number and the digit drawn, so it must stay within 0 to 9, the rows of
// kDigits.
void Bookmark(TBitmap& b, int n) {
    const TColor face = vcl::RGB(40, 90, 200), edge = vcl::RGB(10, 30, 110);
    for (int y = 0; y < kxImageSize; ++y)
        for (int x = 0; x < kxImageSize; ++x) {
            const bool border = x == 0 || y == 0 || x == kxImageSize - 1 || y == kxImageSize - 1;
            Put(b, n, x, y, border ? edge : face);
        }
    // The 3x5 digit covers columns 3 to 5 and rows 2 to 6, which centres it in the 9x9 face.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            if (kDigits[n][y][x] == '#') Put(b, n, 3 + x, 2 + y, vcl::clWhite);
}

} // namespace

void DrawViewImages(TBitmap& Strip) {
    Strip.SetPixelFormat(vcl::pf32bit);
    Strip.SetSize(kxImageSize * kxImageCount, kxImageSize);
    for (int y = 0; y < Strip.Height(); ++y)
        for (int x = 0; x < Strip.Width(); ++x) Strip.SetPixel(x, y, kxImageMaskColor);
    for (int n = 0; n < 10; ++n) Bookmark(Strip, n);
    const TColor red = vcl::RGB(220, 20, 20), darkRed = vcl::RGB(120, 0, 0);
    Disc(Strip, kxiBreakpoint, red, darkRed);
    Disc(Strip, kxiActiveBreakpoint, red, darkRed);
    for (int y = 3; y <= 5; ++y)
        for (int x = 3; x <= 5; ++x) Put(Strip, kxiActiveBreakpoint, x, y, vcl::clYellow);
    Disc(Strip, kxiInactiveBreakpoint, vcl::RGB(170, 170, 170), vcl::RGB(90, 90, 90));
    Disc(Strip, kxiInvalidBreakpoint, red, darkRed);
    // Running from 2 to 6 keeps the cross on the fill: (2,2) has squared distance 8, while (1,1)
    // would have 18 and lie on the rim. 8 - k mirrors the column about the centre.
    for (int k = 2; k <= 6; ++k) {
        Put(Strip, kxiInvalidBreakpoint, k, k, vcl::clWhite);
        Put(Strip, kxiInvalidBreakpoint, 8 - k, k, vcl::clWhite);
    }
    for (int y = 3; y <= 5; ++y)
        for (int x = 3; x <= 5; ++x) Put(Strip, kxiValidCode, x, y, vcl::RGB(0, 120, 200));
    // Current line: a green triangle pointing right.
    for (int y = 0; y < kxImageSize; ++y) {
        // The row's half width grows to the middle and shrinks again: row 0 gives 0 and paints
        // only x 1, row 4 gives 4 and asks for x 1 to 9, of which Put drops the 9.
        const int reach = 4 - (y < 4 ? 4 - y : y - 4);
        for (int x = 1; x <= 1 + 2 * reach; ++x)
            Put(Strip, kxiCurrentLine, x, y, vcl::RGB(0, 160, 0));
    }
    // Error line: a white cross on a red square.
    for (int y = 0; y < kxImageSize; ++y)
        for (int x = 0; x < kxImageSize; ++x) Put(Strip, kxiErrorLine, x, y, red);
    for (int k = 1; k <= 7; ++k) {
        Put(Strip, kxiErrorLine, k, k, vcl::clWhite);
        Put(Strip, kxiErrorLine, 8 - k, k, vcl::clWhite);
    }
}

void DrawLineSelectionCursor(TBitmap& Image, int& HotX, int& HotY) {
    // An arrow with its tip at the top right: the usual pointer, mirrored.
    static constexpr const char* kArrow[] = {
        "#",          "##",        "#.#",      "#..#",    "#...#",   "#....#",
        "#.....#",    "#......#",  "#.......#", "#....####", "#.#..#", "##.#..#",
        "#...#..#",   ".....#..#", "......##",
    };
    const TColor mask = vcl::clTeal;
    Image.SetPixelFormat(vcl::pf32bit);
    Image.SetSize(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) Image.SetPixel(x, y, mask);
    // The rows differ in length, so the inner loop stops at each string's terminating zero. Column
    // 0 of a string lands on the right edge, x 15, which mirrors the arrow.
    for (int y = 0; y < int(sizeof kArrow / sizeof *kArrow); ++y)
        for (int x = 0; kArrow[y][x]; ++x) {
            const char c = kArrow[y][x];
            if (c == '#') Image.SetPixel(15 - x, y, vcl::clBlack);
            else if (c == '.' && x > 0 && x < y) Image.SetPixel(15 - x, y, vcl::clWhite);
        }
    Image.SetTransparent(true);
    Image.SetTransparentColor(mask);
    // The hot spot is the pixel where the first row's single mark lands, the tip of the arrow.
    HotX = 15;
    HotY = 0;
}

void RegisterLineSelectionCursor() {
    static bool done = false;
    if (done) return;
    done = true;
    TBitmap b;
    int hx, hy;
    DrawLineSelectionCursor(b, hx, hy);
    vcl::Screen()->SetCursorImage(crKXLineSelection, b, hx, hy);
}

} // namespace kx
