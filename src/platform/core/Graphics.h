// Display-free graphics types of the platform layer: colour values with system
// colour references, fonts, pens, brushes, bitmaps and the abstract canvas.
//
// Nothing here needs a window or a display. platform/gui binds the canvas to
// Qt (a TCanvas subclass over QPainter) and installs the desktop's system
// colours and screen metrics; until then the classic values below are in force.
//
// Colours: a TColor is either an RGB value laid out 0x00BBGGRR or a system
// colour reference 0xFF0000nn (nn = system colour index), resolved by
// ColorToRGB through the replaceable system colour table.
#pragma once

#include "Classes.h"
#include "Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// ---- colours

using TColor = uint32_t;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) {
    return uint8_t(c);
}
constexpr uint8_t GetGValue(TColor c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t GetBValue(TColor c) {
    return uint8_t(c >> 16);
}

constexpr TColor clSystemColor = 0xFF000000;
constexpr bool IsSysColor(TColor c) {
    return (c & 0xFF000000) == clSystemColor;
}
constexpr int SysColorIndex(TColor c) {
    return int(c & 0xFF);
}

// System colour indices (COLOR_xxx of the original desktop).
enum : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30,
};
constexpr int SysColorCount = 31;

constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
constexpr TColor clMenuHighlight = clSystemColor | COLOR_MENUHILIGHT;
constexpr TColor clMenuBar = clSystemColor | COLOR_MENUBAR;

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clMaroon = RGB(128, 0, 0);
constexpr TColor clGreen = RGB(0, 128, 0);
constexpr TColor clOlive = RGB(128, 128, 0);
constexpr TColor clNavy = RGB(0, 0, 128);
constexpr TColor clPurple = RGB(128, 0, 128);
constexpr TColor clTeal = RGB(0, 128, 128);
constexpr TColor clGray = RGB(128, 128, 128);
constexpr TColor clSilver = RGB(192, 192, 192);
constexpr TColor clRed = RGB(255, 0, 0);
constexpr TColor clLime = RGB(0, 255, 0);
constexpr TColor clYellow = RGB(255, 255, 0);
constexpr TColor clBlue = RGB(0, 0, 255);
constexpr TColor clFuchsia = RGB(255, 0, 255);
constexpr TColor clAqua = RGB(0, 255, 255);
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clMoneyGreen = RGB(192, 220, 192);
constexpr TColor clSkyBlue = RGB(166, 202, 240);
constexpr TColor clCream = RGB(255, 251, 240);
constexpr TColor clMedGray = RGB(160, 160, 164);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

using TSysColorTable = std::array<TColor, SysColorCount>;

// The classic desktop scheme; the default table and the one tests rely on.
const TSysColorTable& ClassicSysColors();
// Replaces the system colour table (platform/gui installs the desktop's palette).
void SetSysColors(const TSysColorTable& table);
// The RGB value of system colour n (black for an index outside the table).
TColor GetSysColor(int n);
// System colour references resolved through the table; RGB values unchanged.
TColor ColorToRGB(TColor c);

// ---- system metrics (screen size in pixels and the like)

enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3 };
int GetSystemMetrics(int index);
// Overrides one metric (platform/gui sets the real screen; tests set small ones).
void SetSystemMetric(int index, int value);

// ---- fonts, pens, brushes

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// A font description; every effective change fires OnChange once.
class TFont : public TPersistent {
    VCL_DECLARE_CLASS(TFont, TPersistent)
public:
    TFont() = default;
    void Assign(const TPersistent* Source) override;

    const std::string& Name() const { return FName; }
    void SetName(std::string_view v);
    // Point size, derived from Height and PixelsPerInch (as the desktop rounds).
    int Size() const;
    void SetSize(int pt);
    // Character height in pixels; negative values are the desktop's convention.
    int Height() const { return FHeight; }
    void SetHeight(int px);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch v);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v) { FPixelsPerInch = v > 0 ? v : 96; }

    TNotifyEvent OnChange;

protected:
    void Changed();

private:
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontPitch FPitch = fpDefault;
    int FPixelsPerInch = 96;
};

enum TPenStyle : uint8_t {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};

class TPen : public TPersistent {
    VCL_DECLARE_CLASS(TPen, TPersistent)
public:
    TPen() = default;
    void Assign(const TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle v);
    int Width() const { return FWidth; }
    void SetWidth(int v);
    TNotifyEvent OnChange;

private:
    void Changed() {
        if (OnChange) OnChange(this);
    }
    TColor FColor = clBlack;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
};

enum TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

class TBrush : public TPersistent {
    VCL_DECLARE_CLASS(TBrush, TPersistent)
public:
    TBrush() = default;
    void Assign(const TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v);
    TNotifyEvent OnChange;

private:
    void Changed() {
        if (OnChange) OnChange(this);
    }
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// ---- bitmaps

enum TPixelFormat : uint8_t { pf1bit, pf32bit };

class TCanvas;

// A device-independent bitmap. pf1bit rows hold one bit per pixel, most
// significant bit first, and map through a two-entry palette; pf32bit pixels
// are RGB TColor values. Rows are RowBytes() long; new pixels are 0 (palette
// entry 0, or black). Colours handed in are resolved with ColorToRGB.
class TBitmap : public TPersistent {
    VCL_DECLARE_CLASS(TBitmap, TPersistent)
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(const TPersistent* Source) override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int w) { SetSize(w, FHeight); }
    void SetHeight(int h) { SetSize(FWidth, h); }
    // Resizes; the overlapping top-left part keeps its pixels.
    void SetSize(int w, int h);
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Converts the pixels (to 1 bit: each pixel takes the nearer palette entry).
    void SetPixelFormat(TPixelFormat pf);
    TColor PaletteEntry(int i) const { return FPalette[size_t(i & 1)]; }
    void SetPaletteEntry(int i, TColor c) { FPalette[size_t(i & 1)] = ColorToRGB(c); }

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { FTransparent = v; }
    // The colour that Draw leaves out when Transparent is set.
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor c) { FTransparentColor = ColorToRGB(c); }

    int RowBytes() const;
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;

    // The RGB colour of a pixel; clNone outside the bitmap.
    TColor Pixel(int x, int y) const;
    // Ignored outside the bitmap. On pf1bit the nearer palette entry is stored.
    void SetPixel(int x, int y, TColor c);
    // Palette index of a pf1bit pixel (0 for pf32bit).
    int PixelIndex(int x, int y) const;

    // A software canvas drawing into this bitmap (created on first use).
    TCanvas* Canvas();

private:
    int NearestEntry(TColor rgb) const;
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pf32bit;
    std::array<TColor, 2> FPalette{clBlack, clWhite};
    bool FTransparent = false;
    TColor FTransparentColor = clNone;
    std::vector<uint8_t> FBits;
    std::unique_ptr<TCanvas> FCanvas;
};

// ---- canvas

// Background modes, text alignment, ExtTextOut options and DrawText flags, as
// the original desktop numbers them.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : uint32_t {
    TA_LEFT = 0,
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};
enum : uint32_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum : uint32_t {
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 1,
    DT_RIGHT = 2,
    DT_VCENTER = 4,
    DT_BOTTOM = 8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_TABSTOP = 0x80,
    DT_NOCLIP = 0x100,
    DT_EXTERNALLEADING = 0x200,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_PATH_ELLIPSIS = 0x4000,
    DT_END_ELLIPSIS = 0x8000,
    DT_MODIFYSTRING = 0x10000,
    DT_WORD_ELLIPSIS = 0x40000,
};

struct TTextMetric {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmOverhang = 0;
};

// The drawing surface the views, the formats and printing paint on. The state
// (font, pen, brush, text and background colour, background mode, alignment,
// pen position, clip rectangle) lives here; subclasses implement the drawing
// operations. Text is drawn in TextColor(); a change of the font sets the
// text colour to the font's colour, so the font colour is the text colour
// unless SetTextColor overrides it afterwards. Text is 8-bit, one byte a cell.
class TCanvas : public TPersistent {
    VCL_DECLARE_CLASS(TCanvas, TPersistent)
public:
    TCanvas();
    ~TCanvas() override;

    TFont* Font() { return &FFont; }
    TPen* Pen() { return &FPen; }
    TBrush* Brush() { return &FBrush; }
    void SetFont(const TFont* f) {
        if (f) FFont.Assign(f);
    }
    void SetPen(const TPen* p) {
        if (p) FPen.Assign(p);
    }
    void SetBrush(const TBrush* b) {
        if (b) FBrush.Assign(b);
    }

    TColor TextColor() const { return FTextColor; }
    virtual void SetTextColor(TColor c) { FTextColor = c; }
    TColor BkColor() const { return FBkColor; }
    virtual void SetBkColor(TColor c) { FBkColor = c; }
    int BkMode() const { return FBkMode; }
    virtual void SetBkMode(int m) { FBkMode = m; }
    uint32_t TextAlign() const { return FTextAlign; }
    virtual void SetTextAlign(uint32_t a) { FTextAlign = a; }
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint p) { FPenPos = p; }
    // Drawing is limited to ClipRect (initially the whole surface).
    virtual TRect ClipRect() const { return FClipRect; }
    virtual void SetClipRect(const TRect& r) { FClipRect = r; }

    virtual void MoveTo(int X, int Y) { FPenPos = {X, Y}; }
    // Line from PenPos to (X, Y), end point excluded; PenPos moves there.
    virtual void LineTo(int X, int Y) = 0;
    // Connected lines through Points, the last point drawn.
    virtual void Polyline(std::span<const TPoint> Points) = 0;
    // Outline with the pen, interior with the brush (unless bsClear).
    virtual void Rectangle(const TRect& R) = 0;
    void Rectangle(int L, int T, int R, int B) { Rectangle(TRect(L, T, R, B)); }
    virtual void FillRect(const TRect& R) = 0;
    // One-pixel frame in the brush colour.
    virtual void FrameRect(const TRect& R) = 0;
    virtual void TextOut(int X, int Y, std::string_view Text) = 0;
    // Text at (X, Y) with ETO_OPAQUE (fill R with BkColor) and ETO_CLIPPED
    // (clip to R); Dx, when given, holds one advance per character.
    virtual void ExtTextOut(int X, int Y, uint32_t Options, const TRect* R, std::string_view Text,
                            const int* Dx) = 0;
    // ExtTextOut for text given as Unicode code points, one glyph each (Dx,
    // when given, holds one advance per code point). The default hands the
    // cp1252 bytes of the text to ExtTextOut, '?' for a character without one.
    virtual void ExtTextOutW(int X, int Y, uint32_t Options, const TRect* R,
                             std::u32string_view Text, const int* Dx);
    // Formatted text in R with DT_ flags; returns the text height. With
    // DT_CALCRECT nothing is drawn and R is set to the needed size.
    virtual int DrawText(std::string_view Text, TRect& R, uint32_t Format) = 0;
    virtual TSize TextExtent(std::string_view Text) = 0;
    int TextWidth(std::string_view Text) { return TextExtent(Text).cx; }
    int TextHeight(std::string_view Text) { return TextExtent(Text).cy; }
    virtual TTextMetric GetTextMetrics() = 0;
    // Copies Bitmap with its top-left at (X, Y); a Transparent bitmap leaves
    // out its TransparentColor.
    virtual void Draw(int X, int Y, const TBitmap& Bitmap) = 0;
    virtual void StretchDraw(const TRect& Dst, const TBitmap& Bitmap) = 0;
    // Copies Src of Bitmap to Dst (stretched), leaving out pixels of colour Transparent.
    virtual void DrawTransparent(const TBitmap& Bitmap, const TRect& Dst, const TRect& Src,
                                 TColor Transparent) = 0;
    virtual TColor Pixel(int X, int Y) = 0;
    virtual void SetPixel(int X, int Y, TColor C) = 0;

protected:
    // Called after the font changed (the text colour has followed it already).
    virtual void FontChanged() {}

private:
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TColor FTextColor = clWindowText;
    TColor FBkColor = clWindow;
    int FBkMode = OPAQUE;
    uint32_t FTextAlign = TA_LEFT | TA_TOP;
    TPoint FPenPos;
    TRect FClipRect{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};
};

// A canvas that draws into a TBitmap in software. Lines, rectangles, fills,
// pixels and bitmap copies are exact; text is measured in fixed cells
// (CellWidth x CellHeight per character) and only its opaque background is
// painted, since glyphs need the display layer.
class TBitmapCanvas final : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* Target);
    int CellWidth = 8;
    int CellHeight = 16;

    void LineTo(int X, int Y) override;
    void Polyline(std::span<const TPoint> Points) override;
    void Rectangle(const TRect& R) override;
    using TCanvas::Rectangle;
    void FillRect(const TRect& R) override;
    void FrameRect(const TRect& R) override;
    void TextOut(int X, int Y, std::string_view Text) override;
    void ExtTextOut(int X, int Y, uint32_t Options, const TRect* R, std::string_view Text,
                    const int* Dx) override;
    int DrawText(std::string_view Text, TRect& R, uint32_t Format) override;
    TSize TextExtent(std::string_view Text) override;
    TTextMetric GetTextMetrics() override;
    void Draw(int X, int Y, const TBitmap& Bitmap) override;
    void StretchDraw(const TRect& Dst, const TBitmap& Bitmap) override;
    void DrawTransparent(const TBitmap& Bitmap, const TRect& Dst, const TRect& Src,
                         TColor Transparent) override;
    TColor Pixel(int X, int Y) override;
    void SetPixel(int X, int Y, TColor C) override;

private:
    void Plot(int X, int Y, TColor rgb);
    void Line(int x0, int y0, int x1, int y1, bool lastPoint);
    void Fill(const TRect& R, TColor rgb);
    void Blit(const TBitmap& B, const TRect& Dst, const TRect& Src, bool skip, TColor transparent);
    TBitmap* FTarget;
};

// One recorded canvas operation with the state in force when it was made.
enum TCanvasOpKind : uint8_t {
    coLineTo,
    coPolyline,
    coRectangle,
    coFillRect,
    coFrameRect,
    coTextOut,
    coExtTextOut,
    coDrawText,
    coDraw,
    coStretchDraw,
    coDrawTransparent,
    coSetPixel,
};

struct TCanvasOp {
    TCanvasOpKind Kind;
    TRect R;                    // target rectangle (LineTo: from -> to as Left,Top -> Right,Bottom)
    std::vector<TPoint> Points; // Polyline
    std::string Text;
    std::vector<int> Dx;
    uint32_t Options = 0; // ExtTextOut options or DrawText format
    TColor PenColor = 0;
    TPenStyle PenStyle = psSolid;
    int PenWidth = 1;
    TColor BrushColor = 0;
    TBrushStyle BrushStyle = bsSolid;
    TColor TextColor = 0;
    TColor BkColor = 0;
    int BkMode = OPAQUE;
    std::string FontName;
    int FontHeight = 0;
    TFontStyles FontStyle;
    const TBitmap* Bitmap = nullptr;
    TColor Transparent = clNone; // DrawTransparent's colour, SetPixel's colour
};

// Test seam: a canvas that records every drawing operation instead of drawing.
// Text is measured in fixed cells. Dump() gives one line per operation.
class TRecordingCanvas final : public TCanvas {
public:
    TRecordingCanvas() = default;
    int CellWidth = 8;
    int CellHeight = 16;
    std::vector<TCanvasOp> Ops;
    void Clear() { Ops.clear(); }
    std::string Dump() const;

    void LineTo(int X, int Y) override;
    void Polyline(std::span<const TPoint> Points) override;
    void Rectangle(const TRect& R) override;
    using TCanvas::Rectangle;
    void FillRect(const TRect& R) override;
    void FrameRect(const TRect& R) override;
    void TextOut(int X, int Y, std::string_view Text) override;
    void ExtTextOut(int X, int Y, uint32_t Options, const TRect* R, std::string_view Text,
                    const int* Dx) override;
    int DrawText(std::string_view Text, TRect& R, uint32_t Format) override;
    TSize TextExtent(std::string_view Text) override;
    TTextMetric GetTextMetrics() override;
    void Draw(int X, int Y, const TBitmap& Bitmap) override;
    void StretchDraw(const TRect& Dst, const TBitmap& Bitmap) override;
    void DrawTransparent(const TBitmap& Bitmap, const TRect& Dst, const TRect& Src,
                         TColor Transparent) override;
    TColor Pixel(int X, int Y) override;
    void SetPixel(int X, int Y, TColor C) override;

private:
    TCanvasOp& Record(TCanvasOpKind k, const TRect& r);
};

} // namespace vcl
