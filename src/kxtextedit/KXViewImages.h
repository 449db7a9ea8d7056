// The text view's own artwork: the strip of 19 gutter images (9x9 each, side
// by side, teal where transparent) and the line-selection cursor, an arrow
// pointing up and to the right. Drawn in code, so no image file is needed.
//
// Images: 0-9 bookmarks 0 to 9; 11-14 breakpoint states normal, active,
// inactive, invalid; 15 a line with valid code; 16 the current line; 17 an
// error line. 10 and 18 stay empty.
#pragma once

#include "platform/core/Graphics.h"

namespace kx {

constexpr int kxImageSize = 9;
constexpr int kxImageCount = 19;
constexpr vcl::TColor kxImageMaskColor = vcl::clTeal;
enum : int {
    kxiBreakpoint = 11,
    kxiActiveBreakpoint = 12,
    kxiInactiveBreakpoint = 13,
    kxiInvalidBreakpoint = 14,
    kxiValidCode = 15,
    kxiCurrentLine = 16,
    kxiErrorLine = 17,
};

// Draws the strip (171x9) into Strip.
void DrawViewImages(vcl::TBitmap& Strip);
// Draws the line-selection cursor (16x16, transparent outside the arrow).
void DrawLineSelectionCursor(vcl::TBitmap& Image, int& HotX, int& HotY);
// Registers the cursor as id 1000 with the screen (once per program).
void RegisterLineSelectionCursor();

} // namespace kx
