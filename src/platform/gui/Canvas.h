// The canvas bound to Qt: TQtCanvas draws the operations of TCanvas
// (platform/core/Graphics.h) through a QPainter on a window during Paint, on
// an image (TImageCanvas) or on a printer page. Text is cp1252 bytes, one
// glyph per byte; ExtTextOut places each glyph by the per-cell advance array.
// Outside a paint (unbound) the canvas still measures text with its font.
#pragma once

#include "platform/core/Graphics.h"

#include <memory>

namespace vcl {

class TQtCanvas : public TCanvas {
public:
    TQtCanvas();
    ~TQtCanvas() override;
    // Whether a painter is bound (drawing has an effect).
    bool Bound() const;

    void SetClipRect(const TRect& r) override;
    void LineTo(int X, int Y) override;
    void Polyline(std::span<const TPoint> Points) override;
    void Rectangle(const TRect& R) override;
    using TCanvas::Rectangle;
    void FillRect(const TRect& R) override;
    void FrameRect(const TRect& R) override;
    void TextOut(int X, int Y, std::string_view Text) override;
    void ExtTextOut(int X, int Y, uint32_t Options, const TRect* R, std::string_view Text,
                    const int* Dx) override;
    void ExtTextOutW(int X, int Y, uint32_t Options, const TRect* R, std::u32string_view Text,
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

    struct TPainterImpl;
    TPainterImpl* PainterImpl() const { return FP.get(); }

protected:
    void FontChanged() override;

private:
    // Draws Text, one glyph per code point, each placed by its advance.
    void DrawGlyphs(int X, int Y, uint32_t Options, const TRect* R, std::u32string_view Text,
                    const int* Dx);
    std::unique_ptr<TPainterImpl> FP;
};

// A canvas over an image of its own (white at start), with pixel read-back.
class TImageCanvas final : public TQtCanvas {
public:
    TImageCanvas(int Width, int Height);
    ~TImageCanvas() override;
    int Width() const;
    int Height() const;
    // Copies the image into Bitmap (pf32bit).
    void CopyTo(TBitmap& Bitmap) const;
};

} // namespace vcl
