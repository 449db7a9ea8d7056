/*
 * Turns the drawing calls of a canvas into QPainter operations, with conversions of colours,
 * fonts, bitmaps and single-byte text to their Qt counterparts. A canvas draws only while
 * BindPainter has given it a painter; without one the drawing calls paint nothing, while text
 * measuring still works from the current font. FontChanged picks a shared font entry, whose glyph
 * table and metrics DrawGlyphs then uses for the ExtTextOut variants. Pens, brushes and colours
 * are read from the canvas at each call, so nothing relies on what an earlier call left in the
 * painter. TImageCanvas instead owns an image and a painter on it, bound from construction to
 * destruction.
 */
#include "Canvas.h"

#include "Bridge_p.h"
#include "Forms.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <optional>

namespace vcl {

// ---- conversions

QColor ToQColor(TColor c) {
    // clNone must be caught before the conversion to RGB, because it means no colour at all; it
    // becomes a fully transparent QColor, so a fill with it leaves the target unchanged.
    if (c == clNone) return QColor(Qt::transparent);
    TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Alpha is dropped, so a transparent QColor does not come back as clNone.
TColor FromQColor(const QColor& c) {
    return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

// The sign of the height is ignored: -12 and 12 both give a font of 12 pixels. A height of 0 is
// raised to 1, since Qt accepts only pixel sizes above zero.
QFont ToQFont(const TFont& f) {
    QFont q(ToQString(f.Name()));
    int h = std::abs(f.Height());
    q.setPixelSize(std::max(h, 1));
    TFontStyles s = f.Style();
    q.setBold(s.Contains(fsBold));
    q.setItalic(s.Contains(fsItalic));
    q.setUnderline(s.Contains(fsUnderline));
    q.setStrikeOut(s.Contains(fsStrikeOut));
    if (f.Pitch() == fpFixed) {
        q.setFixedPitch(true);
        q.setStyleHint(QFont::TypeWriter);
    }
    // Glyph positions come from the advance arrays; no hinting surprises.
    q.setKerning(false);
    return q;
}

// An empty bitmap gives a single transparent pixel rather than a null QImage, so callers get an
// image they can scan and convert. Copied pixels are all opaque because qRgb sets alpha to 255;
// see-through colours are cut out afterwards by the callers.
QImage ToQImage(const TBitmap& b) {
    QImage img(std::max(b.Width(), 1), std::max(b.Height(), 1), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < b.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < b.Width(); ++x) {
            TColor c = b.Pixel(x, y);
            line[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
    return img;
}

QIcon ToQIcon(const TBitmap& b) {
    QImage img = ToQImage(b);
    if (b.Transparent()) {
        const TColor t = b.TransparentColor();
        // The key carries alpha 255 like the pixels ToQImage wrote, so whole 32-bit values can be
        // compared. A match is set to 0, which is transparent in ARGB32.
        const QRgb key = qRgb(GetRValue(t), GetGValue(t), GetBValue(t));
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (line[x] == key) line[x] = 0;
        }
    }
    return QIcon(QPixmap::fromImage(img));
}

QString Cp1252ToQString(std::string_view bytes) {
    QString s;
    s.reserve(qsizetype(bytes.size()));
    // The loop variable is unsigned so that bytes from 0x80 up do not turn negative before the
    // lookup. Each byte gives exactly one QChar, so positions in the string match positions in the
    // input.
    for (unsigned char c : bytes) s.append(QChar(char16_t(Cp1252ToUnicode(c))));
    return s;
}

// ---- painter state

namespace {

// The toolkit font of a font description with its glyphs and metrics, made
// once: views switch fonts for every run of text, and building a toolkit font
// and its glyph table each time would cost more than drawing the run.
struct TFontEntry {
    std::string Name;
    // Kept as given, sign included, because it is part of the lookup key.
    int Height;
    // Packed by FontEntryOf: bold 1, italic 2, underline 4, strikeout 8.
    uint8_t Style;
    TFontPitch Pitch;
    QFont Font;
    std::optional<QRawFont> Raw; // made on first text output
    // Taken from QFontMetrics when the entry is made, so placing text needs no new metrics object.
    int Ascent = 0, LineHeight = 0;
};

// Finds the entry by name, height, style and pitch, or builds it with ToQFont. The text colour is
// not part of the key, so a change of colour alone keeps the same entry.
TFontEntry* FontEntryOf(const TFont& f) {
    static std::vector<std::unique_ptr<TFontEntry>> cache;
    // One bit per style lets a single compare cover all four: bold and underlined is 1 + 4 = 5.
    const uint8_t style = uint8_t((f.Style().Contains(fsBold) ? 1 : 0) |
                                  (f.Style().Contains(fsItalic) ? 2 : 0) |
                                  (f.Style().Contains(fsUnderline) ? 4 : 0) |
                                  (f.Style().Contains(fsStrikeOut) ? 8 : 0));
    for (auto& e : cache)
        if (e->Height == f.Height() && e->Style == style && e->Pitch == f.Pitch() &&
            e->Name == f.Name())
            return e.get();
    if (cache.size() >= 64) cache.erase(cache.begin());
    auto e = std::make_unique<TFontEntry>();
    e->Name = f.Name();
    e->Height = f.Height();
    e->Style = style;
    e->Pitch = f.Pitch();
    e->Font = ToQFont(f);
    QFontMetrics fm(e->Font);
    e->Ascent = fm.ascent();
    e->LineHeight = fm.height();
    cache.push_back(std::move(e));
    return cache.back().get();
}

} // namespace

struct TQtCanvas::TPainterImpl {
    // Not owned. It is null outside a paint, and the drawing methods test it first.
    QPainter* Painter = nullptr;
    std::unique_ptr<QImage> Image; // TImageCanvas
    // Declared after Image on purpose: members are destroyed in reverse order, so the painter goes
    // before the image it draws on.
    std::unique_ptr<QPainter> OwnPainter;
    QFont Font;
    TFontEntry* Entry = nullptr;
};

void BindPainter(TQtCanvas& canvas, QPainter* painter) {
    canvas.PainterImpl()->Painter = painter;
    if (painter) {
        // A painter arrives with its own font, and FontChanged may have run while nothing was
        // bound, so the canvas font has to be handed over here.
        painter->setFont(canvas.PainterImpl()->Font);
        // The starting clip is the painter's own if it has one, otherwise the whole device.
        QRect clip =
            painter->hasClipping()
                ? painter->clipBoundingRect().toAlignedRect()
                : QRect(QPoint(0, 0), painter->device() ? QSize(painter->device()->width(),
                                                                painter->device()->height())
                                                        : QSize());
        // The base class version is named explicitly so that the rectangle is only recorded. The
        // override would also set it on the painter, replacing a clip region of any shape by its
        // bounding rectangle.
        canvas.TCanvas::SetClipRect(FromQRect(clip));
    }
}

TQtCanvas::TQtCanvas() : FP(std::make_unique<TPainterImpl>()) {
    // FontChanged builds Qt fonts and metrics, which need the application object, so
    // initialization comes first. FontChanged must then run before any output, because DrawGlyphs
    // dereferences the font entry without a test.
    Application()->Initialize();
    FontChanged();
}

TQtCanvas::~TQtCanvas() = default;

bool TQtCanvas::Bound() const {
    return FP->Painter != nullptr;
}

// Looks up the entry for the current font and stops if it is the one in use. Otherwise the QFont
// is copied into the canvas and given to the painter if one is bound; an unbound canvas passes it
// on at the next BindPainter.
void TQtCanvas::FontChanged() {
    TFontEntry* e = FontEntryOf(*Font());
    if (e == FP->Entry) return;
    FP->Entry = e;
    FP->Font = e->Font;
    if (FP->Painter) FP->Painter->setFont(FP->Font);
}

void TQtCanvas::SetClipRect(const TRect& r) {
    TCanvas::SetClipRect(r);
    // This replaces the painter's clip rather than intersecting with it, so a later call can widen
    // the area again. The text methods intersect instead, inside a save and restore.
    if (FP->Painter) FP->Painter->setClipRect(ToQRect(r));
}

namespace {

QPen MakePen(const TPen& p) {
    if (p.Style() == psClear) return QPen(Qt::NoPen);
    QPen pen(ToQColor(p.Color()));
    // Widths of 1 and below all become 0, which Qt draws one device pixel wide whatever the
    // painter's scale; a width of 3 stays 3.
    pen.setWidth(std::max(p.Width(), 1) == 1 ? 0 : p.Width()); // 0 = cosmetic 1-pixel
    switch (p.Style()) {
    case psDash:
        pen.setStyle(Qt::DashLine);
        break;
    case psDot:
        pen.setStyle(Qt::DotLine);
        break;
    case psDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case psDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

QBrush MakeBrush(const TBrush& b) {
    QColor c = ToQColor(b.Color());
    switch (b.Style()) {
    case bsSolid:
        return QBrush(c);
    case bsClear:
        return QBrush(Qt::NoBrush);
    case bsHorizontal:
        return QBrush(c, Qt::HorPattern);
    case bsVertical:
        return QBrush(c, Qt::VerPattern);
    case bsFDiagonal:
        return QBrush(c, Qt::FDiagPattern);
    case bsBDiagonal:
        return QBrush(c, Qt::BDiagPattern);
    case bsCross:
        return QBrush(c, Qt::CrossPattern);
    case bsDiagCross:
        return QBrush(c, Qt::DiagCrossPattern);
    }
    // Reached only by a style value outside the cases above, which is then treated as solid.
    return QBrush(c);
}

// One step short of (x1, y1): the desktop leaves a line's end point out.
QPoint ShortEnd(int x0, int y0, int x1, int y1) {
    // dx and dy are the signs of the direction, -1, 0 or 1. Only the longer axis is shortened, or
    // both on an exact diagonal: from (0,0), a line to (10,3) ends at (9,3), one to (2,7) at (2,6)
    // and one to (5,5) at (4,4).
    int dx = (x1 > x0) - (x1 < x0);
    int dy = (y1 > y0) - (y1 < y0);
    if (std::abs(x1 - x0) >= std::abs(y1 - y0))
        return QPoint(x1 - dx, y1 - (std::abs(x1 - x0) == std::abs(y1 - y0) ? dy : 0));
    return QPoint(x1, y1 - dy);
}

} // namespace

void TQtCanvas::LineTo(int X, int Y) {
    // The start is saved before the pen position moves. The move happens even with no painter or a
    // line of no length, so a chain of LineTo calls keeps its position.
    TPoint from = PenPos();
    SetPenPos({X, Y});
    QPainter* p = FP->Painter;
    if (!p || (from.X == X && from.Y == Y)) return;
    p->setPen(MakePen(*Pen()));
    p->drawLine(QPoint(from.X, from.Y), ShortEnd(from.X, from.Y, X, Y));
}

// Both ends are drawn here, as the last point does not go through ShortEnd. The pen position moves
// to that point only if something was drawn.
void TQtCanvas::Polyline(std::span<const TPoint> Points) {
    QPainter* p = FP->Painter;
    if (!p || Points.empty()) return;
    p->setPen(MakePen(*Pen()));
    QPolygon poly;
    for (const TPoint& pt : Points) poly << QPoint(pt.X, pt.Y);
    p->drawPolyline(poly);
    SetPenPos(Points.back());
}

void TQtCanvas::Rectangle(const TRect& R) {
    QPainter* p = FP->Painter;
    if (!p || R.IsEmpty()) return;
    if (Brush()->Style() != bsClear) p->fillRect(ToQRect(R), MakeBrush(*Brush()));
    if (Pen()->Style() != psClear) {
        p->setPen(MakePen(*Pen()));
        p->setBrush(Qt::NoBrush);
        // Qt's outline with a one-pixel pen reaches one pixel past the given width and height,
        // hence the minus 1. For a rectangle from (0,0) to (10,5) the fill covers 10 by 5 pixels,
        // and the outline of 9 by 4 covers columns 0 to 9 and rows 0 to 4.
        p->drawRect(QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1));
    }
}

void TQtCanvas::FillRect(const TRect& R) {
    if (FP->Painter && !R.IsEmpty()) FP->Painter->fillRect(ToQRect(R), MakeBrush(*Brush()));
}

// The frame takes its colour from the brush, not the pen, and consists of four bands one pixel
// thick. Right and Bottom are exclusive, so the far bands start at Right - 1 and Bottom - 1 and
// stay inside the rectangle.
void TQtCanvas::FrameRect(const TRect& R) {
    QPainter* p = FP->Painter;
    if (!p || R.IsEmpty()) return;
    QColor c = ToQColor(Brush()->Color());
    p->fillRect(QRect(R.Left, R.Top, R.Width(), 1), c);
    p->fillRect(QRect(R.Left, R.Bottom - 1, R.Width(), 1), c);
    p->fillRect(QRect(R.Left, R.Top, 1, R.Height()), c);
    p->fillRect(QRect(R.Right - 1, R.Top, 1, R.Height()), c);
}

void TQtCanvas::TextOut(int X, int Y, std::string_view Text) {
    ExtTextOut(X, Y, 0, nullptr, Text, nullptr);
    // The pen moves right by the measured width whatever the text alignment, and also when no
    // painter is bound.
    SetPenPos({X + TextExtent(Text).cx, Y});
}

void TQtCanvas::ExtTextOut(int X, int Y, uint32_t Options, const TRect* R, std::string_view Text,
                           const int* Dx) {
    if (!FP->Painter) return;
    // Every byte widens to one code point, so the entries of Dx still line up with the characters.
    // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended.
    std::u32string u(Text.size(), U'\0');
    for (size_t i = 0; i < Text.size(); ++i) u[i] = Cp1252ToUnicode(uint8_t(Text[i]));
    DrawGlyphs(X, Y, Options, R, u, Dx);
}

// Dx holds one advance per code point here, also for those beyond 0xFFFF.
void TQtCanvas::ExtTextOutW(int X, int Y, uint32_t Options, const TRect* R,
                            std::u32string_view Text, const int* Dx) {
    DrawGlyphs(X, Y, Options, R, Text, Dx);
}

// Works in four steps: look up the glyphs, settle the cell advances, place and fill the
// background, then draw. If the font has a glyph for every character the text goes out as one
// glyph run; otherwise each cell is drawn with drawText. Both ways use the same advances, so the
// layout does not depend on which one is taken.
void TQtCanvas::DrawGlyphs(int X, int Y, uint32_t Options, const TRect* R,
                           std::u32string_view Text, const int* Dx) {
    QPainter* p = FP->Painter;
    if (!p) return;
    TFontEntry& fe = *FP->Entry;
    // Made at the first draw and kept in the entry, so canvases that only measure text do not pay
    // for it.
    if (!fe.Raw) fe.Raw = QRawFont::fromFont(FP->Font);
    const QRawFont& raw = *fe.Raw;
    // One string per code point, so characters beyond the 16-bit plane keep
    // their cell; the glyphs of the font, when it has them all. The buffers
    // live on (text output is the view's inner loop).
    const size_t n = Text.size();
    bool bmp = true;
    thread_local QString qs;
    thread_local QList<quint32> glyphs;
    qs.resize(qsizetype(n));
    QChar* q = qs.data();
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = Text[i];
        if (c > 0xFFFF) bmp = false;
        // The placeholder keeps one QChar per code point, so one index serves text, glyphs and
        // advances. It is never drawn, because bmp is false by then and the fallback reads the
        // original text.
        q[i] = QChar(char16_t(c > 0xFFFF ? 0xFFFD : c));
    }
    glyphs.resize(qsizetype(n));
    int numGlyphs = int(n);
    bool complete = bmp && raw.isValid() &&
                    raw.glyphIndexesForChars(qs.constData(), int(n), glyphs.data(), &numGlyphs) &&
                    numGlyphs == int(n);
    // Glyph 0 means the font lacks the character. One such character that is not white space sends
    // the whole text to the fallback.
    for (size_t i = 0; complete && i < n; ++i)
        if (glyphs[qsizetype(i)] == 0 && !qs.at(qsizetype(i)).isSpace()) complete = false;
    // Cell advances: the given array, or the font's own advances.
    thread_local std::vector<int> adv;
    adv.resize(n);
    int total = 0;
    if (Dx) {
        // The inner assignment stores the advance and the sum collects it, so total is the full
        // width in pixels used for alignment and background.
        for (size_t i = 0; i < n; ++i) total += adv[i] = Dx[i];
    } else if (complete) {
        const QList<QPointF> a = raw.advancesForGlyphIndexes(glyphs.first(qsizetype(n)));
        for (size_t i = 0; i < n; ++i) total += adv[i] = qRound(a[qsizetype(i)].x());
    } else {
        QFontMetrics fm(FP->Font);
        for (size_t i = 0; i < n; ++i)
            total += adv[i] = fm.horizontalAdvance(QString::fromUcs4(&Text[i], 1));
    }
    uint32_t align = TextAlign();
    int x = X, top = Y;
    // TA_CENTER includes the TA_RIGHT bit, so it needs the full mask compare and must be tested
    // first; TA_BASELINE includes TA_BOTTOM in the same way. With three cells of 7 pixels at X =
    // 100, centred text starts at 100 - 10 = 90 and right-aligned text at 79.
    if ((align & TA_CENTER) == TA_CENTER)
        x -= total / 2;
    else if (align & TA_RIGHT)
        x -= total;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = Y - fe.Ascent;
    else if (align & TA_BOTTOM)
        top = Y - fe.LineHeight;

    // With ETO_OPAQUE the whole rectangle is filled; otherwise an opaque background covers just
    // the text cells. This stands before the return for empty text, so a call with no characters
    // can still clear a rectangle.
    if ((Options & ETO_OPAQUE) && R)
        p->fillRect(ToQRect(*R), ToQColor(BkColor()));
    else if (BkMode() == OPAQUE && total > 0)
        p->fillRect(QRect(x, top, total, fe.LineHeight), ToQColor(BkColor()));
    if (n == 0) return;
    // Clipping costs a painter state; it is needed only when the text
    // reaches out of the rectangle.
    const bool clip = (Options & ETO_CLIPPED) && R &&
                      (x < R->Left || x + total > R->Right || top < R->Top ||
                       top + fe.LineHeight > R->Bottom);
    if (clip) {
        // The save is paired with the restore at the end under the same condition, so the narrower
        // clip does not outlast this call.
        p->save();
        p->setClipRect(ToQRect(*R), Qt::IntersectClip);
    }
    p->setPen(ToQColor(TextColor()));
    p->setFont(FP->Font);
    const int baseline = top + fe.Ascent;
    if (complete) {
        // One glyph run with a position per cell; blanks draw nothing.
        thread_local QList<quint32> shown;
        thread_local QList<QPointF> pos;
        shown.clear();
        pos.clear();
        int cx = x;
        for (size_t i = 0; i < n; ++i) {
            if (qs.at(qsizetype(i)) != QLatin1Char(' ')) {
                shown.append(glyphs[qsizetype(i)]);
                pos.append(QPointF(cx, baseline));
            }
            // The position advances for blanks too, although they add no glyph; otherwise the
            // following characters would slide left.
            cx += adv[i];
        }
        if (!shown.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(shown);
            run.setPositions(pos);
            // A glyph run does not take these lines from the painter's font, so they are copied
            // over.
            run.setUnderline(FP->Font.underline());
            run.setStrikeOut(FP->Font.strikeOut());
            p->drawGlyphRun(QPointF(0, 0), run);
        }
    } else {
        // Characters the font lacks (glyph 0) need the toolkit's font
        // fallback, one cell at a time.
        int cx = x;
        for (size_t i = 0; i < n; ++i) {
            QString ch = QString::fromUcs4(&Text[i], 1);
            if (!ch.isEmpty() && !ch.at(0).isSpace()) p->drawText(QPoint(cx, baseline), ch);
            cx += adv[i];
        }
    }
    if (clip) p->restore();
}

// Translates the format bits to Qt flags, then measures or draws. With DT_CALCRECT it only resizes
// R and returns the height; otherwise it draws if a painter is bound and returns the height of the
// text either way.
int TQtCanvas::DrawText(std::string_view Text, TRect& R, uint32_t Format) {
    QString qs = Cp1252ToQString(Text);
    QFontMetrics fm(FP->Font);
    int flags = 0;
    if (Format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (Format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // Vertical centring and bottom alignment count only for single-line text; several lines always
    // start at the top.
    if (Format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (Format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (Format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (Format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (Format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    if (!(Format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    if (Format & DT_END_ELLIPSIS)
        qs = fm.elidedText(qs, Qt::ElideRight, R.Width());
    else if (Format & DT_PATH_ELLIPSIS)
        qs = fm.elidedText(qs, Qt::ElideMiddle, R.Width());
    QRect box = ToQRect(R);
    if ((Format & DT_CALCRECT) && (Format & DT_SINGLELINE)) {
        // Measured as TextExtent measures, so both agree to the pixel.
        std::string shown;
        for (size_t i = 0; i < Text.size(); ++i) {
            // Skips a prefix ampersand and takes the character after it: "&Datei" is measured as
            // "Datei" and "A&&B" as "A&B". An ampersand at the very end has nothing to mark and is
            // measured itself.
            if (!(Format & DT_NOPREFIX) && Text[i] == '&' && i + 1 < Text.size()) ++i;
            shown += Text[i];
        }
        TSize sz = TextExtent(shown);
        R.Right = R.Left + sz.cx;
        R.Bottom = R.Top + sz.cy;
        return sz.cy;
    }
    if (Format & DT_CALCRECT) {
        // With word wrap the width of R limits the lines and only the height is free. Without it
        // the box is made so large that it does not constrain ordinary text. Left and Top of R
        // stay put in both cases.
        QRect need = fm.boundingRect(
            QRect(box.left(), box.top(), (Format & DT_WORDBREAK) ? box.width() : 100000, 100000),
            flags, qs);
        R.Right = R.Left + need.width();
        R.Bottom = R.Top + need.height();
        return need.height();
    }
    QRect need = fm.boundingRect(box, flags, qs);
    if (QPainter* p = FP->Painter) {
        p->save();
        if (!(Format & DT_NOCLIP)) p->setClipRect(box, Qt::IntersectClip);
        // Only the part of the box the text takes up gets the background colour, not all of R.
        if (BkMode() == OPAQUE) p->fillRect(need.intersected(box), ToQColor(BkColor()));
        p->setPen(ToQColor(TextColor()));
        p->setFont(FP->Font);
        p->drawText(box, flags, qs);
        p->restore();
    }
    return need.height();
}

TSize TQtCanvas::TextExtent(std::string_view Text) {
    // Whole-pixel advances per cell, as the glyphs are placed (the desktop's
    // text extents are sums of integer advances too).
    QFontMetrics fm(FP->Font);
    QString qs = Cp1252ToQString(Text);
    int w = 0;
    // Characters are measured one by one because the width of the whole string could differ from
    // the sum of the rounded cells.
    for (QChar ch : qs) w += fm.horizontalAdvance(ch);
    return {w, fm.height()};
}

TTextMetric TQtCanvas::GetTextMetrics() {
    QFontMetrics fm(FP->Font);
    TTextMetric m;
    m.tmHeight = fm.height();
    m.tmAscent = fm.ascent();
    m.tmDescent = fm.descent();
    // The part of the line height beyond the requested font size: a font height of -12 with lines
    // of 15 pixels gives 3. It is held at 0 when the line is no taller than the font size.
    m.tmInternalLeading = std::max(0, fm.height() - std::abs(Font()->Height()));
    m.tmExternalLeading = std::max(0, fm.leading());
    m.tmAveCharWidth = fm.averageCharWidth();
    m.tmMaxCharWidth = fm.maxWidth();
    return m;
}

void TQtCanvas::Draw(int X, int Y, const TBitmap& Bitmap) {
    if (Bitmap.Empty()) return;
    if (Bitmap.Transparent()) {
        TRect src{0, 0, Bitmap.Width(), Bitmap.Height()};
        // Source and destination have the same size, so the bitmap is drawn unscaled with its
        // transparent colour cut out.
        DrawTransparent(Bitmap, {X, Y, X + Bitmap.Width(), Y + Bitmap.Height()}, src,
                        Bitmap.TransparentColor());
        return;
    }
    if (FP->Painter) FP->Painter->drawImage(QPoint(X, Y), ToQImage(Bitmap));
}

void TQtCanvas::StretchDraw(const TRect& Dst, const TBitmap& Bitmap) {
    if (FP->Painter && !Bitmap.Empty()) FP->Painter->drawImage(ToQRect(Dst), ToQImage(Bitmap));
}

void TQtCanvas::DrawTransparent(const TBitmap& Bitmap, const TRect& Dst, const TRect& Src,
                                TColor Transparent) {
    QPainter* p = FP->Painter;
    if (!p || Bitmap.Empty()) return;
    QImage img = ToQImage(Bitmap);
    // The colour is cut out of the unscaled copy, before drawImage stretches it, so the exact
    // compare sees original pixel values. With clNone nothing is cut out and the bitmap is drawn
    // whole.
    if (Transparent != clNone) {
        TColor key = ColorToRGB(Transparent);
        QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (k & 0xFFFFFF)) line[x] = 0;
        }
    }
    p->drawImage(ToQRect(Dst), img, ToQRect(Src));
}

// Reads back only from the image of a TImageCanvas. A canvas bound to some other painter, or a
// point outside the image, gives clNone.
TColor TQtCanvas::Pixel(int X, int Y) {
    if (FP->Image && FP->Image->rect().contains(X, Y))
        return FromQColor(FP->Image->pixelColor(X, Y));
    return clNone;
}

void TQtCanvas::SetPixel(int X, int Y, TColor C) {
    if (!FP->Painter) return;
    // A fill of one pixel needs neither pen nor brush, so the painter's settings stay as they are.
    FP->Painter->fillRect(QRect(X, Y, 1, 1), ToQColor(C));
}

// ---- TImageCanvas

TImageCanvas::TImageCanvas(int w, int h) {
    TPainterImpl* p = PainterImpl();
    // The size is at least 1 by 1, because a QImage without area is null and cannot be painted on.
    // The format has no alpha, and the fill gives the fresh memory a defined white.
    p->Image = std::make_unique<QImage>(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    p->Image->fill(Qt::white);
    p->OwnPainter = std::make_unique<QPainter>(p->Image.get());
    BindPainter(*this, p->OwnPainter.get());
}

TImageCanvas::~TImageCanvas() {
    // Ends painting while the image still exists; both are freed later with the base class.
    PainterImpl()->OwnPainter->end();
}

int TImageCanvas::Width() const {
    return PainterImpl()->Image->width();
}
int TImageCanvas::Height() const {
    return PainterImpl()->Image->height();
}

void TImageCanvas::CopyTo(TBitmap& b) const {
    const QImage& img = *PainterImpl()->Image;
    // Format and size are set before the pixels are written, and the bitmap takes on the size of
    // the image whatever it was before.
    b.SetPixelFormat(pf32bit);
    b.SetSize(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) b.SetPixel(x, y, FromQColor(img.pixelColor(x, y)));
}

} // namespace vcl
