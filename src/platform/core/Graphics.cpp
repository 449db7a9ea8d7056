/*
 * Draws on canvases without a display: one kind of canvas writes pixels into a TBitmap, the other
 * stores each call as an entry in Ops, which Dump turns into text for comparison. Drawing state
 * lives in the pen, brush and font, whose setters report real changes through OnChange. Colours
 * may be system-colour references; the bitmap side resolves them through the process-wide table
 * when a pixel is written, while the recorder keeps them as given. Bitmap drawing ends in
 * TBitmap::SetPixel, which knows the two storage layouts, and text is measured in fixed cells on
 * both canvases.
 */
#include "Graphics.h"

#include "CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace vcl {

// ---- system colours and metrics

const TSysColorTable& ClassicSysColors() {
    // The position in this list is the system-colour index that GetSysColor looks up, so entries
    // must keep their order, and the unused one must stay to hold the later ones in place.
    static const TSysColorTable table{
        RGB(212, 208, 200), // scroll bar
        RGB(58, 110, 165),  // desktop background
        RGB(10, 36, 106),   // active caption
        RGB(128, 128, 128), // inactive caption
        RGB(212, 208, 200), // menu
        RGB(255, 255, 255), // window
        RGB(0, 0, 0),       // window frame
        RGB(0, 0, 0),       // menu text
        RGB(0, 0, 0),       // window text
        RGB(255, 255, 255), // caption text
        RGB(212, 208, 200), // active border
        RGB(212, 208, 200), // inactive border
        RGB(128, 128, 128), // application workspace
        RGB(10, 36, 106),   // highlight
        RGB(255, 255, 255), // highlight text
        RGB(212, 208, 200), // button face
        RGB(128, 128, 128), // button shadow
        RGB(128, 128, 128), // gray text
        RGB(0, 0, 0),       // button text
        RGB(212, 208, 200), // inactive caption text
        RGB(255, 255, 255), // button highlight
        RGB(64, 64, 64),    // 3D dark shadow
        RGB(212, 208, 200), // 3D light
        RGB(0, 0, 0),       // info text
        RGB(255, 255, 225), // info background
        RGB(180, 180, 180), // (unused index 25)
        RGB(0, 0, 128),     // hot-track
        RGB(166, 202, 240), // gradient active caption
        RGB(192, 192, 192), // gradient inactive caption
        RGB(10, 36, 106),   // menu highlight
        RGB(212, 208, 200), // menu bar
    };
    return table;
}

namespace {
TSysColorTable& SysColors() {
    // Starts as a copy of the classic table, so SetSysColors can overwrite it while
    // ClassicSysColors keeps returning the defaults. Being a local static, it is built on first
    // use, whichever caller comes first.
    static TSysColorTable table = ClassicSysColors();
    return table;
}

std::map<int, int>& Metrics() {
    static std::map<int, int> m{
        {SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}};
    return m;
}
} // namespace

// Replaces the whole table at once. Pixels already written keep their old RGB values, because
// references are resolved at the time of drawing.
void SetSysColors(const TSysColorTable& table) {
    SysColors() = table;
}

TColor GetSysColor(int n) {
    // An index outside the table gives black rather than an error. For valid ones the mask clears
    // the top byte, so the result is a plain RGB value.
    if (n < 0 || n >= SysColorCount) return clBlack;
    return SysColors()[size_t(n)] & 0x00FFFFFF;
}

// Values that are not system-colour references pass through unchanged, top byte included; callers
// that need exactly 24 bits mask the result themselves, as TBitmap::SetPixel does.
TColor ColorToRGB(TColor c) {
    if (IsSysColor(c)) return GetSysColor(SysColorIndex(c));
    return c;
}

int GetSystemMetrics(int index) {
    // Uses find rather than the index operator, so asking for an unknown metric gives 0 without
    // adding an entry to the map.
    auto it = Metrics().find(index);
    return it == Metrics().end() ? 0 : it->second;
}

void SetSystemMetric(int index, int value) {
    Metrics()[index] = value;
}

// ---- TFont

VCL_IMPLEMENT_CLASS(TFont, TPersistent)

namespace {
// Rounds a*b/c half away from zero, as the desktop's MulDiv.
int MulDiv(int a, int b, int c) {
    // A zero divisor gives -1 instead of a division fault.
    if (c == 0) return -1;
    // The product is formed in 64 bits, as two large int factors would overflow before the
    // division brings the value back into range.
    long long p = (long long)a * b;
    // Works on absolute values and puts the sign back afterwards, which makes halves round away
    // from zero: 5*1/2 is (5+1)/2 = 3, and -5*1/2 gives -3.
    long long q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return int(((p < 0) != (c < 0)) ? -q : q);
}
} // namespace

void TFont::Assign(const TPersistent* Source) {
    if (auto* f = dynamic_cast<const TFont*>(Source)) {
        // Assigning a font to itself leaves early and so sends no change notice.
        if (f == this) return;
        FName = f->FName;
        FPixelsPerInch = f->FPixelsPerInch;
        FHeight = f->FHeight;
        FStyle = f->FStyle;
        FColor = f->FColor;
        FPitch = f->FPitch;
        // One notice covers all copied fields, and it is sent even if the values were equal.
        // OnChange itself is not copied, so the font goes on reporting to its own owner.
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::Changed() {
    if (OnChange) OnChange(this);
}

void TFont::SetName(std::string_view v) {
    // An empty name is ignored and the previous name stays.
    if (v.empty() || FName == v) return;
    FName = v;
    Changed();
}

int TFont::Size() const {
    // The inverse of SetSize: a height of -13 at 96 pixels per inch gives (936+48)/96 = 10 points.
    // A positive height comes out as a negative size.
    return -MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int pt) {
    // Point sizes are stored as negative pixel heights: 10 points at 96 pixels per inch is 960/72,
    // rounded to 13, so FHeight becomes -13. Only the height is kept, so Size can differ from the
    // value set here by rounding.
    SetHeight(-MulDiv(pt, FPixelsPerInch, 72));
}

void TFont::SetHeight(int px) {
    if (FHeight == px) return;
    FHeight = px;
    Changed();
}

void TFont::SetStyle(TFontStyles v) {
    if (FStyle == v) return;
    FStyle = v;
    Changed();
}

void TFont::SetColor(TColor v) {
    if (FColor == v) return;
    FColor = v;
    Changed();
}

void TFont::SetPitch(TFontPitch v) {
    if (FPitch == v) return;
    FPitch = v;
    Changed();
}

// ---- TPen, TBrush

VCL_IMPLEMENT_CLASS(TPen, TPersistent)
VCL_IMPLEMENT_CLASS(TBrush, TPersistent)

void TPen::Assign(const TPersistent* Source) {
    if (auto* p = dynamic_cast<const TPen*>(Source)) {
        FColor = p->FColor;
        FStyle = p->FStyle;
        FWidth = p->FWidth;
        // Like the font, the pen keeps its own OnChange and reports once after all fields are in
        // place.
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TPen::SetColor(TColor v) {
    if (FColor == v) return;
    FColor = v;
    Changed();
}

void TPen::SetStyle(TPenStyle v) {
    if (FStyle == v) return;
    FStyle = v;
    Changed();
}

void TPen::SetWidth(int v) {
    // Negative widths are ignored. Zero is stored as given, and TBitmapCanvas::Line draws it one
    // pixel wide.
    if (v < 0 || FWidth == v) return;
    FWidth = v;
    Changed();
}

void TBrush::Assign(const TPersistent* Source) {
    if (auto* b = dynamic_cast<const TBrush*>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor v) {
    // A colour makes a clear brush solid again, as on the desktop.
    if (FColor == v && FStyle != bsClear) return;
    FColor = v;
    if (FStyle == bsClear) FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle v) {
    if (FStyle == v) return;
    FStyle = v;
    Changed();
}

// ---- TBitmap

VCL_IMPLEMENT_CLASS(TBitmap, TPersistent)

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TPersistent* Source) {
    if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
        // Copying onto itself would change nothing, so it ends here.
        if (b == this) return;
        FWidth = b->FWidth;
        FHeight = b->FHeight;
        FPixelFormat = b->FPixelFormat;
        FPalette = b->FPalette;
        FTransparent = b->FTransparent;
        FTransparentColor = b->FTransparentColor;
        // The pixels are copied, so the two bitmaps can be changed independently afterwards.
        // FCanvas is left out on purpose: a canvas points at the bitmap it was made for, and this
        // bitmap keeps its own.
        FBits = b->FBits;
        return;
    }
    if (!Source) { // assigning nil empties the bitmap
        SetSize(0, 0);
        return;
    }
    TPersistent::Assign(Source);
}

int TBitmap::RowBytes() const {
    // One-bit rows are packed to whole bytes with no wider alignment, so 10 pixels take 2 bytes.
    // The other formats use 4 bytes per pixel.
    return FPixelFormat == pf1bit ? (FWidth + 7) / 8 : FWidth * 4;
}

// Keeps the top-left part that fits both sizes and sets the rest to zero bits, which is palette
// entry 0 in pf1bit and black otherwise. Negative sizes count as 0. Pointers from an earlier
// ScanLine call are no longer valid after a real change of size.
void TBitmap::SetSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == FWidth && h == FHeight) return;
    TBitmap old;
    old.FWidth = FWidth;
    old.FHeight = FHeight;
    old.FPixelFormat = FPixelFormat;
    // The old pixels move into a helper bitmap that still has the old width, so its ScanLine uses
    // the old row length while this object already uses the new one.
    old.FBits.swap(FBits);
    FWidth = w;
    FHeight = h;
    FBits.assign(size_t(RowBytes()) * size_t(h), 0);
    const int cw = std::min(w, old.FWidth), ch = std::min(h, old.FHeight);
    const int bytes = FPixelFormat == pf1bit ? (cw + 7) / 8 : cw * 4;
    for (int y = 0; y < ch; ++y) {
        std::copy_n(old.ScanLine(y), bytes, ScanLine(y));
        // Whole bytes were copied, so the last one may carry pixels beyond the kept width. With cw
        // = 10, cw & 7 is 2 and 0xFF00 >> 2 ends in 0xC0, which keeps the two leftmost bits of
        // byte 1.
        if (FPixelFormat == pf1bit && (cw & 7)) // padding bits past the kept width stay 0
            ScanLine(y)[cw / 8] &= uint8_t(0xFF00 >> (cw & 7));
    }
}

void TBitmap::SetPixelFormat(TPixelFormat pf) {
    if (pf == FPixelFormat) return;
    // All colours are read out before FPixelFormat changes, because Pixel and RowBytes interpret
    // the buffer by the current format. Going to pf1bit, SetPixel then reduces each colour to the
    // nearer palette entry.
    std::vector<TColor> px(size_t(FWidth) * size_t(FHeight));
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) px[size_t(y) * size_t(FWidth) + size_t(x)] = Pixel(x, y);
    FPixelFormat = pf;
    FBits.assign(size_t(RowBytes()) * size_t(FHeight), 0);
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) SetPixel(x, y, px[size_t(y) * size_t(FWidth) + size_t(x)]);
}

uint8_t* TBitmap::ScanLine(int y) {
    // Raises an exception for a row outside the bitmap, unlike the pixel methods, which quietly
    // ignore such positions. The pointer is good for RowBytes() bytes.
    if (y < 0 || y >= FHeight)
        throw EListError(Format("Bitmap-Zeile %d außerhalb des Bereichs", y));
    return FBits.data() + size_t(y) * size_t(RowBytes());
}

const uint8_t* TBitmap::ScanLine(int y) const {
    // Shares the range check and address calculation with the other overload; the cast is harmless
    // as that one changes no member.
    return const_cast<TBitmap*>(this)->ScanLine(y);
}

int TBitmap::PixelIndex(int x, int y) const {
    if (FPixelFormat != pf1bit || x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
    // The leftmost pixel is the highest bit: x = 10 lies in byte 1, shifted right by 5.
    return (ScanLine(y)[x / 8] >> (7 - (x & 7))) & 1;
}

TColor TBitmap::Pixel(int x, int y) const {
    // clNone marks a position outside the bitmap; Blit relies on this to leave out source pixels
    // that do not exist.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
    if (FPixelFormat == pf1bit) return FPalette[size_t(PixelIndex(x, y))];
    const uint8_t* p = ScanLine(y) + size_t(x) * 4;
    return TColor(p[0]) | (TColor(p[1]) << 8) | (TColor(p[2]) << 16);
}

// Picks the palette entry with the smaller squared RGB distance; a tie goes to entry 0. With black
// as entry 0 and white as entry 1, a grey of 128 gives 49152 against 48387 and so becomes white.
int TBitmap::NearestEntry(TColor rgb) const {
    auto dist = [rgb](TColor c) {
        int dr = int(GetRValue(c)) - GetRValue(rgb), dg = int(GetGValue(c)) - GetGValue(rgb),
            db = int(GetBValue(c)) - GetBValue(rgb);
        return dr * dr + dg * dg + db * db;
    };
    return dist(FPalette[1]) < dist(FPalette[0]) ? 1 : 0;
}

void TBitmap::SetPixel(int x, int y, TColor c) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    // The colour is made a plain RGB value first, since both the distance calculation and the
    // stored bytes need real components.
    const TColor rgb = ColorToRGB(c) & 0x00FFFFFF;
    uint8_t* row = ScanLine(y);
    if (FPixelFormat == pf1bit) {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        if (NearestEntry(rgb))
            row[x / 8] |= bit;
        else
            row[x / 8] &= uint8_t(~bit);
        return;
    }
    // Byte order is red, green, blue, then a zero byte; Pixel reads the same order back.
    uint8_t* p = row + size_t(x) * 4;
    p[0] = GetRValue(rgb);
    p[1] = GetGValue(rgb);
    p[2] = GetBValue(rgb);
    p[3] = 0;
}

TCanvas* TBitmap::Canvas() {
    // The canvas is created on first request and owned by the bitmap, so callers must not delete
    // the pointer or use it after the bitmap is gone.
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

// ---- TCanvas

VCL_IMPLEMENT_ABSTRACT_CLASS(TCanvas, TPersistent)

TCanvas::TCanvas() {
    FTextColor = FFont.Color();
    // Every font change, even of the name alone, sets the text colour back to the font's colour,
    // so a separately set text colour has to be applied after the font. The handler captures this
    // canvas; replacing it on the font cuts that link.
    FFont.OnChange = [this](TObject*) {
        FTextColor = FFont.Color();
        FontChanged();
    };
}

TCanvas::~TCanvas() = default;

void TCanvas::ExtTextOutW(int X, int Y, uint32_t Options, const TRect* R,
                          std::u32string_view Text, const int* Dx) {
    // One byte is produced per character, so the entries of Dx still match their characters. The
    // preset '?' remains wherever the conversion writes nothing.
    std::string bytes(Text.size(), '?');
    for (size_t i = 0; i < Text.size(); ++i) UnicodeToCp1252(Text[i], bytes[i]);
    ExtTextOut(X, Y, Options, R, bytes, Dx);
}

// ---- TBitmapCanvas

TBitmapCanvas::TBitmapCanvas(TBitmap* Target) : FTarget(Target) {}

// Tests only the clip rectangle; the bitmap's own edges are checked in SetPixel.
void TBitmapCanvas::Plot(int X, int Y, TColor rgb) {
    const TRect clip = ClipRect();
    if (X < clip.Left || X >= clip.Right || Y < clip.Top || Y >= clip.Bottom) return;
    FTarget->SetPixel(X, Y, rgb);
}

void TBitmapCanvas::Fill(const TRect& R, TColor rgb) {
    TRect r;
    if (!IntersectRect(r, R, ClipRect())) return;
    // Cutting to the bitmap as well keeps the loops short for huge rectangles. After both cuts the
    // pixels can go straight to SetPixel without a clip test for each.
    if (!IntersectRect(r, r, TRect(0, 0, FTarget->Width(), FTarget->Height()))) return;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) FTarget->SetPixel(x, y, rgb);
}

// Bresenham from (x0, y0) to (x1, y1); the end point only when lastPoint.
// psDot and the dashed styles are drawn as alternating pixels.
void TBitmapCanvas::Line(int x0, int y0, int x1, int y1, bool lastPoint) {
    TPen* pen = Pen();
    if (pen->Style() == psClear) return;
    const TColor rgb = ColorToRGB(pen->Color());
    // Everything but psSolid and psInsideFrame counts as dotted. The counter n starts at 0 in each
    // call, so each line begins with a drawn pixel.
    const bool dotted = pen->Style() != psSolid && pen->Style() != psInsideFrame;
    const int w = std::max(pen->Width(), 1);
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // dy is held negative, so err balances both axes in one sum. From (0,0) to (3,1) it starts at
    // 3-1 = 2 and the points visited are (0,0), (1,0), (2,1) and (3,1), the last one drawn only
    // with lastPoint.
    int err = dx + dy, n = 0;
    for (;;) {
        const bool atEnd = x0 == x1 && y0 == y1;
        if (atEnd && !lastPoint) break;
        if (!dotted || (n & 1) == 0) {
            // A thick pen stamps a w by w square around the point: width 3 covers offsets -1 to 1,
            // width 2 covers -1 and 0.
            for (int oy = 0; oy < w; ++oy)
                for (int ox = 0; ox < w; ++ox) Plot(x0 + ox - w / 2, y0 + oy - w / 2, rgb);
        }
        ++n;
        if (atEnd) break;
        // Both tests below must use this one value taken before err changes; a diagonal step is
        // the case where both hold.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void TBitmapCanvas::LineTo(int X, int Y) {
    const TPoint p = PenPos();
    // The end point is left out, so that consecutive LineTo calls draw each joint once, as the
    // start of the next line.
    Line(p.X, p.Y, X, Y, false);
    MoveTo(X, Y);
}

void TBitmapCanvas::Polyline(std::span<const TPoint> Points) {
    // Only the last segment draws its end point, since each inner point is the start of the
    // following segment. The pen position is neither used nor moved.
    for (size_t i = 1; i < Points.size(); ++i)
        Line(Points[i - 1].X, Points[i - 1].Y, Points[i].X, Points[i].Y, i + 1 == Points.size());
    // A single point has no segment, so it is drawn as a line of length zero.
    if (Points.size() == 1) Line(Points[0].X, Points[0].Y, Points[0].X, Points[0].Y, true);
}

void TBitmapCanvas::Rectangle(const TRect& R) {
    if (R.IsEmpty()) return;
    if (Brush()->Style() != bsClear) Fill(R, ColorToRGB(Brush()->Color()));
    if (Pen()->Style() == psClear) return;
    // Right and Bottom lie just outside the rectangle, so the outline runs one pixel further in.
    // It is drawn after the fill, which covers the border pixels too.
    const int r = R.Right - 1, b = R.Bottom - 1;
    Line(R.Left, R.Top, r, R.Top, true);
    Line(r, R.Top, r, b, true);
    Line(r, b, R.Left, b, true);
    Line(R.Left, b, R.Left, R.Top, true);
}

void TBitmapCanvas::FillRect(const TRect& R) {
    if (Brush()->Style() == bsClear) return;
    Fill(R, ColorToRGB(Brush()->Color()));
}

// Draws a border one pixel thick in the brush colour, whatever the brush style; the pen plays no
// part.
void TBitmapCanvas::FrameRect(const TRect& R) {
    if (R.IsEmpty()) return;
    const TColor c = ColorToRGB(Brush()->Color());
    Fill(TRect(R.Left, R.Top, R.Right, R.Top + 1), c);
    Fill(TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), c);
    Fill(TRect(R.Left, R.Top, R.Left + 1, R.Bottom), c);
    Fill(TRect(R.Right - 1, R.Top, R.Right, R.Bottom), c);
}

void TBitmapCanvas::TextOut(int X, int Y, std::string_view Text) {
    if (BkMode() == OPAQUE) {
        const TSize s = TextExtent(Text);
        Fill(TRect(X, Y, X + s.cx, Y + s.cy), ColorToRGB(BkColor()));
    }
    // The pen position moves to the end of the text, so "abc" advances it by three cells;
    // ExtTextOut leaves it where it was.
    MoveTo(X + TextWidth(Text), Y);
}

void TBitmapCanvas::ExtTextOut(int X, int Y, uint32_t Options, const TRect* R,
                               std::string_view Text, const int* Dx) {
    if ((Options & ETO_OPAQUE) && R) Fill(*R, ColorToRGB(BkColor()));
}

namespace {
// Metrics of the display-free canvases: every character is one fixed cell.
TTextMetric FixedCellMetrics(int cellWidth, int cellHeight) {
    TTextMetric tm;
    tm.tmHeight = cellHeight;
    // The descent is what the rounded-down ascent leaves, so the two always add up to the height:
    // 13 gives 9 and 4.
    tm.tmAscent = cellHeight * 3 / 4;
    tm.tmDescent = cellHeight - tm.tmAscent;
    tm.tmAveCharWidth = tm.tmMaxCharWidth = cellWidth;
    return tm;
}
} // namespace

int TBitmapCanvas::DrawText(std::string_view Text, TRect& R, uint32_t Format) {
    const TSize s = TextExtent(Text);
    // With DT_CALCRECT the rectangle is resized from its top-left corner to fit the text. The
    // height is returned in either case.
    if (Format & DT_CALCRECT) {
        R.Right = R.Left + s.cx;
        R.Bottom = R.Top + s.cy;
    }
    return s.cy;
}

TSize TBitmapCanvas::TextExtent(std::string_view Text) {
    // Each byte counts as one cell, line breaks included, so the height stays one cell for any
    // text.
    return {int32_t(Text.size()) * CellWidth, CellHeight};
}

TTextMetric TBitmapCanvas::GetTextMetrics() {
    return FixedCellMetrics(CellWidth, CellHeight);
}

void TBitmapCanvas::Blit(const TBitmap& B, const TRect& Dst, const TRect& Src, bool skip,
                         TColor transparent) {
    if (Dst.IsEmpty() || Src.IsEmpty()) return;
    // Resolved once, because B.Pixel returns plain RGB and would not equal a system-colour
    // reference.
    const TColor key = ColorToRGB(transparent);
    for (int y = Dst.Top; y < Dst.Bottom; ++y) {
        const int sy = Src.Top + int((long long)(y - Dst.Top) * Src.Height() / Dst.Height());
        for (int x = Dst.Left; x < Dst.Right; ++x) {
            // Takes the nearest source column, rounding down: stretching 2 columns to 4 reads 0,
            // 0, 1, 1. The 64-bit product avoids overflow with large rectangles.
            const int sx = Src.Left + int((long long)(x - Dst.Left) * Src.Width() / Dst.Width());
            const TColor c = B.Pixel(sx, sy);
            // Skipped pixels leave the target as it was.
            if (c == clNone || (skip && c == key)) continue;
            Plot(x, y, c);
        }
    }
}

void TBitmapCanvas::Draw(int X, int Y, const TBitmap& Bitmap) {
    Blit(Bitmap, TRect(X, Y, X + Bitmap.Width(), Y + Bitmap.Height()),
         TRect(0, 0, Bitmap.Width(), Bitmap.Height()), Bitmap.Transparent(),
         Bitmap.TransparentColor());
}

void TBitmapCanvas::StretchDraw(const TRect& Dst, const TBitmap& Bitmap) {
    Blit(Bitmap, Dst, TRect(0, 0, Bitmap.Width(), Bitmap.Height()), Bitmap.Transparent(),
         Bitmap.TransparentColor());
}

void TBitmapCanvas::DrawTransparent(const TBitmap& Bitmap, const TRect& Dst, const TRect& Src,
                                    TColor Transparent) {
    // Transparency is forced on with the given key, whatever the bitmap's own Transparent setting
    // says.
    Blit(Bitmap, Dst, Src, true, Transparent);
}

TColor TBitmapCanvas::Pixel(int X, int Y) {
    // Reading ignores the clip rectangle, whereas SetPixel respects it.
    return FTarget->Pixel(X, Y);
}

void TBitmapCanvas::SetPixel(int X, int Y, TColor C) {
    Plot(X, Y, C);
}

// ---- TRecordingCanvas

TCanvasOp& TRecordingCanvas::Record(TCanvasOpKind k, const TRect& r) {
    TCanvasOp op;
    op.Kind = k;
    op.R = r;
    // Pen, brush, text and font state are copied into the entry, so later changes to them do not
    // alter what was recorded. Callers add the details of their operation through the returned
    // reference before recording the next one.
    op.PenColor = Pen()->Color();
    op.PenStyle = Pen()->Style();
    op.PenWidth = Pen()->Width();
    op.BrushColor = Brush()->Color();
    op.BrushStyle = Brush()->Style();
    op.TextColor = TextColor();
    op.BkColor = BkColor();
    op.BkMode = BkMode();
    op.FontName = Font()->Name();
    op.FontHeight = Font()->Height();
    op.FontStyle = Font()->Style();
    Ops.push_back(std::move(op));
    return Ops.back();
}

void TRecordingCanvas::LineTo(int X, int Y) {
    const TPoint p = PenPos();
    // Here the rectangle holds the start point in Left and Top and the end point in Right and
    // Bottom, which Dump prints as a line.
    Record(coLineTo, TRect(p.X, p.Y, X, Y));
    MoveTo(X, Y);
}

void TRecordingCanvas::Polyline(std::span<const TPoint> Points) {
    Record(coPolyline, TRect()).Points.assign(Points.begin(), Points.end());
}

void TRecordingCanvas::Rectangle(const TRect& R) {
    Record(coRectangle, R);
}
void TRecordingCanvas::FillRect(const TRect& R) {
    Record(coFillRect, R);
}
void TRecordingCanvas::FrameRect(const TRect& R) {
    Record(coFrameRect, R);
}

void TRecordingCanvas::TextOut(int X, int Y, std::string_view Text) {
    Record(coTextOut, TRect(X, Y, X + TextWidth(Text), Y + CellHeight)).Text = Text;
    MoveTo(X + TextWidth(Text), Y);
}

void TRecordingCanvas::ExtTextOut(int X, int Y, uint32_t Options, const TRect* R,
                                  std::string_view Text, const int* Dx) {
    // Without a rectangle, an empty one at the text position stands in. The position itself goes
    // into Points[0], which Dump reads for every entry of this kind.
    TCanvasOp& op = Record(coExtTextOut, R ? *R : TRect(X, Y, X, Y));
    op.Points.push_back({X, Y});
    op.Text = Text;
    op.Options = Options;
    // Dx must hold one advance for each byte of Text; they are copied, so the caller's array may
    // go away afterwards.
    if (Dx) op.Dx.assign(Dx, Dx + Text.size());
}

int TRecordingCanvas::DrawText(std::string_view Text, TRect& R, uint32_t Format) {
    const TSize s = TextExtent(Text);
    // A pure measurement draws nothing and is therefore not recorded.
    if (Format & DT_CALCRECT) {
        R.Right = R.Left + s.cx;
        R.Bottom = R.Top + s.cy;
        return s.cy;
    }
    TCanvasOp& op = Record(coDrawText, R);
    op.Text = Text;
    op.Options = Format;
    return s.cy;
}

TSize TRecordingCanvas::TextExtent(std::string_view Text) {
    return {int32_t(Text.size()) * CellWidth, CellHeight};
}

TTextMetric TRecordingCanvas::GetTextMetrics() {
    return FixedCellMetrics(CellWidth, CellHeight);
}

void TRecordingCanvas::Draw(int X, int Y, const TBitmap& Bitmap) {
    // Only the address is stored, so the bitmap must outlive any use of the entry's Bitmap field,
    // and later changes to its pixels show through. Dump prints just the rectangle.
    Record(coDraw, TRect(X, Y, X + Bitmap.Width(), Y + Bitmap.Height())).Bitmap = &Bitmap;
}

void TRecordingCanvas::StretchDraw(const TRect& Dst, const TBitmap& Bitmap) {
    Record(coStretchDraw, Dst).Bitmap = &Bitmap;
}

void TRecordingCanvas::DrawTransparent(const TBitmap& Bitmap, const TRect& Dst, const TRect& Src,
                                       TColor Transparent) {
    TCanvasOp& op = Record(coDrawTransparent, Dst);
    op.Bitmap = &Bitmap;
    // The source rectangle is kept as its two corners, since R already holds the destination; Dump
    // expects exactly this order.
    op.Points = {Src.TopLeft(), Src.BottomRight()};
    op.Transparent = Transparent;
}

TColor TRecordingCanvas::Pixel(int X, int Y) {
    // Searches from the newest entry back, so the last SetPixel at a position wins. Fills and
    // other operations are not taken into account, and a position without a SetPixel gives clNone.
    for (auto it = Ops.rbegin(); it != Ops.rend(); ++it)
        if (it->Kind == coSetPixel && it->R.Left == X && it->R.Top == Y) return it->Transparent;
    return clNone;
}

void TRecordingCanvas::SetPixel(int X, int Y, TColor C) {
    // The pixel's colour is kept in the Transparent field, where Pixel and Dump look for it.
    Record(coSetPixel, TRect(X, Y, X + 1, Y + 1)).Transparent = C;
}

namespace {
const char* OpName(TCanvasOpKind k) {
    switch (k) {
    case coLineTo:
        return "LineTo";
    case coPolyline:
        return "Polyline";
    case coRectangle:
        return "Rectangle";
    case coFillRect:
        return "FillRect";
    case coFrameRect:
        return "FrameRect";
    case coTextOut:
        return "TextOut";
    case coExtTextOut:
        return "ExtTextOut";
    case coDrawText:
        return "DrawText";
    case coDraw:
        return "Draw";
    case coStretchDraw:
        return "StretchDraw";
    case coDrawTransparent:
        return "DrawTransparent";
    case coSetPixel:
        return "SetPixel";
    }
    return "?";
}

std::string Hex(TColor c) {
    return IntToHex(c, 8);
}
} // namespace

// One line per operation, with the state that matters for it, e.g.
//   FillRect 0,0,10,16 brush=00FFFFFF
//   ExtTextOut 0,0 "abc" opts=2 rect=0,0,24,16 text=00000000 bk=00FFFFFF
std::string TRecordingCanvas::Dump() const {
    std::string out;
    auto rect = [](const TRect& r) {
        return Format("%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom);
    };
    for (const TCanvasOp& op : Ops) {
        out += OpName(op.Kind);
        switch (op.Kind) {
        case coLineTo:
            out += Format(" %d,%d-%d,%d pen=%s", op.R.Left, op.R.Top, op.R.Right, op.R.Bottom,
                          Hex(op.PenColor));
            // Style and width are added only when they differ from a solid pen of width 1; a solid
            // pen of width 3 adds its style number and "/3".
            if (op.PenStyle != psSolid || op.PenWidth != 1)
                out += Format("/%d/%d", int(op.PenStyle), op.PenWidth);
            break;
        case coPolyline:
            for (const TPoint& p : op.Points) out += Format(" %d,%d", p.X, p.Y);
            out += " pen=" + Hex(op.PenColor);
            break;
        case coRectangle:
            // A clear brush prints as a word, because its stored colour has no effect on the
            // result.
            out += " " + rect(op.R) + " pen=" + Hex(op.PenColor) + " brush=" +
                   (op.BrushStyle == bsClear ? std::string("clear") : Hex(op.BrushColor));
            break;
        case coFillRect:
        case coFrameRect:
            out += " " + rect(op.R) + " brush=" + Hex(op.BrushColor);
            break;
        case coTextOut:
            out += Format(" %d,%d \"%s\" text=%s", op.R.Left, op.R.Top, op.Text, Hex(op.TextColor));
            // The background colour matters only in opaque mode, so it is left out otherwise.
            if (op.BkMode == OPAQUE) out += " bk=" + Hex(op.BkColor);
            break;
        case coExtTextOut:
            out += Format(" %d,%d \"%s\" opts=%u rect=%s text=%s bk=%s", op.Points[0].X,
                          op.Points[0].Y, op.Text, op.Options, rect(op.R), Hex(op.TextColor),
                          Hex(op.BkColor));
            break;
        case coDrawText:
            out += Format(" \"%s\" %s fmt=%u text=%s", op.Text, rect(op.R), op.Options,
                          Hex(op.TextColor));
            break;
        case coDraw:
        case coStretchDraw:
            out += " " + rect(op.R);
            break;
        case coDrawTransparent:
            out += " " + rect(op.R) +
                   Format(" src=%d,%d,%d,%d key=%s", op.Points[0].X, op.Points[0].Y, op.Points[1].X,
                          op.Points[1].Y, Hex(op.Transparent));
            break;
        case coSetPixel:
            out += Format(" %d,%d %s", op.R.Left, op.R.Top, Hex(op.Transparent));
            break;
        }
        // The three text operations also depend on the font, so its name and stored height follow,
        // for example a name and "/-13", and the style bits only if a style is set.
        if (op.Kind == coTextOut || op.Kind == coExtTextOut || op.Kind == coDrawText) {
            out += Format(" font=%s/%d", op.FontName, op.FontHeight);
            if (!op.FontStyle.Empty()) out += Format("/%u", unsigned(op.FontStyle.Bits()));
        }
        out += '\n';
    }
    return out;
}

} // namespace vcl
