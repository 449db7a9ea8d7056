// The text view: class, properties, metrics, painting, scrolling and the
// reaction to document changes. Caret, selection, keys and mouse are in
// KXTextVw_Caret.cpp; folding, bookmarks, braces and hints in KXTextVw_Fold.cpp.
#include "kxtextedit/KXTextVw.h"

#include "dvvcl/DVDocManager.h"
#include "kxtextedit/KXCmds.h"
#include "kxtextedit/KXFindOpts.h"
#include "kxtextedit/KXLineStates.h"
#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXViewImages.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Caret.h"
#include "platform/gui/Forms.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace kx {

using vcl::TCanvas;
using vcl::TColor;
using vcl::TPoint;
using vcl::TRect;

// Shows a text document as rows of equally wide character cells and keeps caret, selection and
// scroll position in step with it. A position is a document line or a display row (folding makes
// them differ), and a byte offset or a cell column; DocLine, DispRow and LineCells convert between
// them. Painting goes from DoDraw through PaintRegion to DrawSingleLine, which cuts a line into
// runs of one format; DrawSection splits these by layer and DrawSection5 puts out the text.
// Document changes arrive in DoUpdateView, which drops stale caches, moves the stored points and
// repaints. Cached measures hold -1 while unknown.
VCL_IMPLEMENT_CLASS(TCustomKXTextView, dv::TCustomView)
VCL_IMPLEMENT_CLASS(TKXTextView, TCustomKXTextView)

namespace {
// Stands for an open end of a range and caps the pen position. Half of INT_MAX leaves room to add
// a cell width without overflow.
constexpr int kInf = INT_MAX / 2;

// Pen follows the text colour and brush the background, so a LineTo or FillRect after this matches
// text drawn with the same pair.
void Colors(TCanvas& C, TColor Fore, TColor Back) {
    C.SetTextColor(Fore);
    C.Pen()->SetColor(Fore);
    C.SetBkColor(Back);
    C.Brush()->SetColor(Back);
}

// Puts the four colours back at the end of a scope, so that what is drawn after a highlighted part
// looks as it did before. The font is not among what it keeps.
struct TSavedColors {
    TCanvas& C;
    TColor Text, Bk, Brush, Pen;
    explicit TSavedColors(TCanvas& c)
        : C(c), Text(c.TextColor()), Bk(c.BkColor()), Brush(c.Brush()->Color()),
          Pen(c.Pen()->Color()) {}
    ~TSavedColors() {
        C.SetTextColor(Text);
        C.SetBkColor(Bk);
        C.Brush()->SetColor(Brush);
        C.Pen()->SetColor(Pen);
    }
};
} // namespace

TCustomKXTextView::TCustomKXTextView(vcl::TComponent* AOwner)
    : TCustomView(AOwner), FCommands(std::make_unique<TKXCommandList>()),
      FLineStates(std::make_unique<TLineStates>()), FImages(std::make_unique<vcl::TBitmap>()) {
    LoadDefaultCommands(FCommands.get());
    SetControlStyle(ControlStyle() + vcl::csOpaque);
    SetColor(vcl::clWindow);
    SetCursor(vcl::crIBeam);
    SetTabStop(true);
    Font()->SetName("Courier New");
    Font()->SetSize(10);
    Font()->SetPitch(vcl::fpFixed);
    Font()->SetStyle({});
    Font()->SetColor(vcl::clWindowText);
    DrawViewImages(*FImages);
    RegisterLineSelectionCursor();
}

TCustomKXTextView::~TCustomKXTextView() {
    ForgetFindOptions();
    if (FCaretCreated) vcl::DestroyCaret();
}

void TCustomKXTextView::AfterConstruction() {
    TCustomView::AfterConstruction();
    ResetView();
}

// Casts without a check: it relies on SetDocument having let in nothing but text documents.
TKXTextDocument* TCustomKXTextView::Document() const {
    return static_cast<TKXTextDocument*>(GetDocument());
}

void TCustomKXTextView::SetDocument(dv::TCustomDocument* Doc) {
    assert((!Doc || dynamic_cast<TKXTextDocument*>(Doc)) && "a text view shows text documents");
    TCustomView::SetDocument(Doc);
    // During destruction the view is not set up again; ResetView would touch the line table and
    // the caret.
    if (!Destroying()) ResetView();
}

// ---- properties

void TCustomKXTextView::Changed() {
    Invalidate();
    UpdateCaret();
}

void TCustomKXTextView::SetGutterWidth(int v) {
    if (v == FGutterWidth) return;
    FGutterWidth = v;
    // The number of characters that fit depends on the margin, so a margin change has to drop it.
    // The setters for the gutter, the line numbers and folding do the same.
    FScreenChars = -1;
    Changed();
}

void TCustomKXTextView::SetShowGutter(bool v) {
    if (v == FShowGutter) return;
    FShowGutter = v;
    FScreenChars = -1;
    Changed();
}

void TCustomKXTextView::SetShowRightEdge(bool v) {
    if (v == FShowRightEdge) return;
    FShowRightEdge = v;
    Changed();
}

void TCustomKXTextView::SetViewLineNumbers(bool v) {
    if (v == FViewLineNumbers) return;
    FViewLineNumbers = v;
    FLineNumbersWidth = -1;
    FScreenChars = -1;
    Changed();
    if (OnToggleViewLineNumbers) OnToggleViewLineNumbers(this);
}

void TCustomKXTextView::SetViewWhiteSpace(bool v) {
    if (v == FViewWhiteSpace) return;
    FViewWhiteSpace = v;
    Changed();
    if (OnToggleViewWhiteSpace) OnToggleViewWhiteSpace(this);
}

void TCustomKXTextView::SetViewLineEnds(bool v) {
    if (v == FViewLineEnds) return;
    FViewLineEnds = v;
    Changed();
    if (OnToggleViewLineEnds) OnToggleViewLineEnds(this);
}

void TCustomKXTextView::SetRightEdgeOffset(int v) {
    if (v == FRightEdgeOffset) return;
    FRightEdgeOffset = v;
    Changed();
}

// Zero means that the longest line is measured, any other value is taken as the width itself
// (GetDisplayMaxLineLength). While the component is loading, the value is stored without a
// repaint.
void TCustomKXTextView::SetMaxCharsPerLine(int v) {
    if (v == FMaxCharsPerLine) return;
    FMaxCharsPerLine = v;
    ClearMaxLineLength();
    if (ComponentState().Contains(vcl::csLoading)) return;
    Changed();
}

void TCustomKXTextView::SetFolding(bool v) {
    if (v == FFolding) return;
    std::vector<TPoint*> pts{&FCaret, &FAnchor, &FSel1, &FSel2};
    // The points go through document coordinates so they stay on their lines.
    FLineStates->ResetKeeping(false, pts);
    FFolding = v;
    FScreenChars = -1;
    ClearMaxLineLength();
    RecalcVertScrollBar(false);
    Changed();
}

void TCustomKXTextView::SetFoldOnOpen(bool v) {
    if (v == FFoldOnOpen) return;
    FFoldOnOpen = v;
    // Switched off while the blocks of an opened file are still folding:
    // no more of them fold.
    if (!v) FLineStates->EndFoldOnOpen();
    Invalidate();
}

void TCustomKXTextView::SetHighlightCurrentLine(bool v) {
    if (v == FHighlightCurrentLine) return;
    FHighlightCurrentLine = v;
    Invalidate();
}

void TCustomKXTextView::SetHighLightBraces(bool v) {
    if (v == FHighLightBraces) return;
    FHighLightBraces = v;
    UpdateBraceRange();
}

void TCustomKXTextView::SetShowBreakpoints(bool v) {
    if (v == FShowBreakpoints) return;
    FShowBreakpoints = v;
    Invalidate();
}

// Switching off also hides the breakpoints; switching on again does not bring them back.
void TCustomKXTextView::SetEnableBreakpoints(bool v) {
    FEnableBreakpoints = v;
    if (!v) SetShowBreakpoints(false);
}

void TCustomKXTextView::SetAutoScrollbars(bool v) {
    if (v == FAutoScrollbars) return;
    FAutoScrollbars = v;
    if (HandleAllocated()) {
        RecalcVertScrollBar(false);
        RecalcHorzScrollBar(false);
    }
}

void TCustomKXTextView::SetTabDefault(int v) {
    if (v <= 0) throw KXTextViewException("Illegaler Default-Tabulator-Wert, muß größer 0 sein");
    if (v == FTabDefault) return;
    FTabDefault = v;
    // The marks hold columns, which depend on the tab width, as does the longest line.
    FCellMarks.clear();
    ClearMaxLineLength();
    RecalcHorzScrollBar(false);
    Invalidate();
}

void TCustomKXTextView::SetTopLine(int Line) {
    // The inner max keeps the upper bound at 0 for an empty document; std::clamp needs bounds in
    // order.
    Line = std::clamp(Line, 0, std::max(0, GetDisplayLineCount() - 1));
    ScrollToLine(Line, false, true);
    UpdateCaret();
}

void TCustomKXTextView::SetLeftChar(int Cell) {
    ScrollToChar(std::max(0, Cell), false, true);
    UpdateCaret();
}

void TCustomKXTextView::SetFindRange(const TKXTextRange& R) {
    FFindRange = R;
    Invalidate();
}

void TCustomKXTextView::SetColor(TColor c) {
    TCustomView::SetColor(c);
    Invalidate();
}

// ---- metrics

void TCustomKXTextView::ClearMetrics() {
    // The longest line's length is not dropped here: it is counted in cells and does not depend on
    // the font.
    FScreenLines = FScreenChars = FCharHeight = FCharWidth = FLineNumbersWidth = -1;
}

// Width and height are measured together, from one digit, as the view counts in equal cells. Both
// are at least 1, because GetScreenChars and DrawSection5 divide by the width. The canvas gets the
// view's own font back afterwards.
int TCustomKXTextView::GetCharWidth() {
    if (FCharWidth < 0) {
        // Measured in bold, so bold formats stay inside their cells.
        TCanvas* c = Canvas();
        vcl::TFont f;
        f.Assign(Font());
        f.SetStyle({vcl::fsBold});
        c->SetFont(&f);
        vcl::TSize sz = c->TextExtent("0");
        FCharWidth = std::max(1, sz.cx);
        FCharHeight = std::max(1, sz.cy);
        c->SetFont(Font());
    }
    return FCharWidth;
}

int TCustomKXTextView::GetCharHeight() {
    if (FCharHeight < 0) {
        // Marking the width unknown forces the measurement that also yields the height.
        FCharWidth = -1;
        GetCharWidth();
    }
    return FCharHeight;
}

// One pixel is added and the sum rounded up to an even number: a character height of 15 gives 16,
// one of 16 gives 17 and then 18.
int TCustomKXTextView::GetLineHeight() {
    int h = GetCharHeight() + 1;
    return h + (h & 1);
}

int TCustomKXTextView::GetScreenLines() {
    // Whole rows alone count; a row cut off at the bottom is left out, and LinesShown adds it
    // where it matters.
    if (FScreenLines < 0) FScreenLines = std::max(0, ClientHeight() / GetLineHeight());
    return FScreenLines;
}

// GetMarginWidth may itself set FScreenChars to -1 while it measures the line numbers. That does
// no harm, because the result is stored after the whole expression has been worked out.
int TCustomKXTextView::GetScreenChars() {
    if (FScreenChars < 0)
        FScreenChars = std::max(0, (ClientWidth() - GetMarginWidth()) / GetCharWidth());
    return FScreenChars;
}

int TCustomKXTextView::GetLineNumbersWidth() {
    if (FLineNumbersWidth < 0) {
        int w = 0;
        if (FViewLineNumbers) {
            TCanvas* c = Canvas();
            c->SetFont(Font());
            // The last line's number is taken as the widest, with an inset on both sides. Going
            // from 999 to 1000 lines therefore widens the column, and as the text moves with it,
            // the whole view is painted again below.
            w = c->TextWidth(vcl::IntToStr(GetLineCount())) + 2 * kLineNumberInset;
        }
        FLineNumbersWidth = w;
        FScreenChars = -1;
        if (FPrevLineNumbersWidth >= 0 && FPrevLineNumbersWidth != w) Invalidate();
        FPrevLineNumbersWidth = w;
    }
    return FLineNumbersWidth;
}

void TCustomKXTextView::UpdateLineNumbersWidth() {
    // Measured at once, not at the next use, so that a changed width is noticed and repainted now.
    FLineNumbersWidth = -1;
    GetLineNumbersWidth();
}

int TCustomKXTextView::GetMarginWidth() {
    return GetLineNumbersWidth() + GetGutterWidth() + GetFoldersWidth() + kTextMargin;
}

// ---- line queries

int TCustomKXTextView::DocLine(int Row) const {
    return FLineStates->LineFromDisplay(Row);
}

int TCustomKXTextView::DispRow(int Line) const {
    return FLineStates->LineFromDoc(Line);
}

int TCustomKXTextView::GetLineCount() const {
    return Document() ? Document()->Count() : 0;
}

int TCustomKXTextView::GetDisplayLineCount() const {
    return Document() ? FLineStates->VisibleLineCount() : 0;
}

// A line outside the document gives null, where GetLineLength gives 0; callers need no range check
// of their own as long as they heed both.
const char* TCustomKXTextView::GetLineChars(int Line) const {
    if (Line < 0 || Line >= GetLineCount()) return nullptr;
    return Document()->GetpLine(Line);
}

int TCustomKXTextView::GetLineLength(int Line) const {
    if (Line < 0 || Line >= GetLineCount()) return 0;
    return Document()->GetLength(Line);
}

const uint8_t* TCustomKXTextView::GetLineFormats(int Line) const {
    if (Line < 0 || Line >= GetLineCount()) return nullptr;
    return Document()->GetpFormatShown(Line);
}

// A long line whose scan is not through shows its flags as far as they are
// known (the tab flag exactly), so that painting part of it scans no further.
uint16_t TCustomKXTextView::GetLineFlags(int Line) const {
    if (Line < 0 || Line >= GetLineCount()) return 0;
    return Document()->GetFlagShown(Line);
}

int TCustomKXTextView::GetLineLengthWithTab(int Line) const {
    if (Line < 0 || Line >= GetLineCount()) return 0;
    return LineCells(Line).CellLength();
}

int TCustomKXTextView::GetDisplayLineLevel(int Row) const {
    const int l = DocLine(Row);
    return l < 0 || l >= GetLineCount() ? 0 : Document()->GetLevelShown(l);
}

uint8_t TCustomKXTextView::GetDisplayBreakpoints(int Row) const {
    const int l = DocLine(Row);
    return l < 0 || l >= GetLineCount() ? 0 : Document()->GetBreakpoints(l);
}

uint8_t TCustomKXTextView::GetDisplayBookmarks(int Row) const {
    const int l = DocLine(Row);
    return l < 0 || l >= GetLineCount() ? 0 : Document()->GetBookmarks(l);
}

uint8_t TCustomKXTextView::GetDisplayValidCodes(int Row) const {
    const int l = DocLine(Row);
    return l < 0 || l >= GetLineCount() ? 0 : Document()->GetValidCodes(l);
}

// Everything that turns bytes into columns or back goes through here. A line outside the document
// gives empty cells. With UseFlags false the parser is not asked and tabs are assumed. The result
// may hold a pointer into FCellMarks, so it must not be used once that line's marks are erased.
TKXCells TCustomKXTextView::LineCells(int Line, bool UseFlags) const {
    TKXTextDocument* d = Document();
    if (!d || Line < 0 || Line >= d->Count()) return TKXCells({}, FTabDefault, false, false);
    std::string_view s = d->GetLine(Line);
    bool utf8 = false;
    if (FUtf8) {
        // A line that is not well-formed keeps one cell per byte, so no byte
        // is hidden. Long lines keep their answer until the text changes.
        bool multi;
        if (s.size() < 4096) {
            // Needs a multi-byte sequence too: a line of plain ASCII has one cell per byte either
            // way. Lines under 4096 bytes are checked anew at each call, longer ones once until
            // their entry is dropped.
            utf8 = ValidUtf8(s, multi) && multi;
        } else if (auto it = FUtf8Lines.find(Line); it != FUtf8Lines.end()) {
            utf8 = it->second;
        } else {
            utf8 = ValidUtf8(s, multi) && multi;
            FUtf8Lines.emplace(Line, utf8);
        }
    }
    // The parser's tab flag spares a search of the line for tabs.
    const bool tabs = !UseFlags || (d->GetFlagShown(Line) & lfHasTab);
    // Without tabs and multi-byte characters column and offset are equal, so marks are kept just
    // for lines that have either and are longer than one mark step.
    TKXCellMarks* marks =
        (tabs || utf8) && s.size() > size_t(TKXCellMarks::kStep) ? &FCellMarks[Line] : nullptr;
    return TKXCells(s, FTabDefault, utf8, tabs, marks);
}

void TCustomKXTextView::CheckUtf8() {
    // A document is shown as UTF-8 when all of it is well-formed UTF-8 and it
    // holds at least one multi-byte sequence.
    FUtf8 = false;
    FUtf8Lines.clear();
    FCellMarks.clear();
    TKXTextDocument* d = Document();
    // Plain ASCII (the common case) is known from the bytes alone, at memory
    // speed, without a walk over every line.
    if (!d || d->TextIsAscii()) return;
    // The text comes in pieces of many lines, each line followed by a NUL: no
    // sequence runs across that NUL, so the pieces are well-formed exactly
    // when every line is.
    bool any = false;
    const bool valid = d->ForEachTextPiece([&](std::string_view piece) {
        bool multi;
        if (!ValidUtf8(piece, multi)) return false;
        any = any || multi;
        return true;
    });
    // One line that is not well-formed turns the reading as UTF-8 off for the whole document.
    // Edits do not run this again; LineCells then judges the lines one by one.
    FUtf8 = valid && any;
}

// Turns a byte offset into a cell column; ApproxActualOffset goes the other way. Outside the
// document there is nothing to measure, and the value comes back unchanged.
int TCustomKXTextView::CalculateActualOffset(int Line, int X) const {
    if (Line < 0 || Line >= GetLineCount()) return X;
    return LineCells(Line).ColumnOf(X);
}

int TCustomKXTextView::ApproxActualOffset(int Line, int Column) const {
    if (Line < 0 || Line >= GetLineCount()) return Column;
    return LineCells(Line).OffsetOfColumn(Column);
}

// A fixed width wins over measuring. Otherwise the visible rows are measured once and the result
// kept; lines inside collapsed blocks do not count.
int TCustomKXTextView::GetDisplayMaxLineLength() {
    if (FMaxCharsPerLine != 0) return FMaxCharsPerLine;
    if (FMaxLineLength < 0) {
        // From the text alone: the parser's tab flags would parse every line.
        int m = 0;
        for (int r = 0, n = GetDisplayLineCount(); r < n; ++r)
            m = std::max(m, LineCells(DocLine(r), false).CellLength());
        FMaxLineLength = m;
    }
    return FMaxLineLength;
}

// Takes a display row and a byte offset. With top row 10, line height 18, margin 40, cell width 8
// and left column 5, row 12 at column 8 lands at x 64, y 36. Points scrolled out of the window
// give coordinates outside it.
TPoint TCustomKXTextView::TextToClient(TPoint P) {
    const int y = GetLineHeight() * (P.Y - FTopLine);
    const int line = DocLine(P.Y);
    const int v = line < 0 ? P.X : CalculateActualOffset(line, P.X);
    return {GetMarginWidth() + GetCharWidth() * (v - FLeftChar), y};
}

TPoint TCustomKXTextView::PointFromDisplay(TPoint P) const {
    if (!Document()) return P;
    return FLineStates->ToDocPoint(P);
}

TPoint TCustomKXTextView::PointFromDoc(TPoint P) const {
    if (!Document()) return P;
    return FLineStates->ToDisplayPoint(P);
}

// ---- painting

void TCustomKXTextView::ViewDefaults(TCanvas& C) {
    // Called before a format is set, so that nothing from the run painted before shows through
    // where a format leaves font or colours alone.
    C.SetFont(Font());
    Colors(C, Font()->Color(), Color());
}

void TCustomKXTextView::SetFormatToCanvas(uint8_t Format, TCanvas& C, bool Inverted) {
    TKXParser* p = Document() ? Document()->GetParser() : nullptr;
    if (p) {
        p->SetFormatToCanvas(Format, &C, Inverted);
        return;
    }
    // Without a parser the text colour is touched in the inverted case alone; otherwise it stays
    // as ViewDefaults or the caller set it.
    C.SetFont(Font());
    if (!Inverted) {
        C.Brush()->SetColor(Color());
        C.Pen()->SetColor(Color());
    } else {
        C.SetTextColor(Color());
        C.Brush()->SetColor(Font()->Color());
        C.Pen()->SetColor(Font()->Color());
    }
}

void TCustomKXTextView::SetParserFont() {
    if (TKXParser* p = Document() ? Document()->GetParser() : nullptr) p->SetFont(Font());
}

// Gives the text of a line with a breakpoint of state 1 to 4 that breakpoint's colours; other
// states change nothing. Inverted swaps text and background, which the layers use so that the
// breakpoint stays visible under a selection or the current line.
void TCustomKXTextView::CorrectFontColors(TCanvas& C, int Line, bool Inverted) {
    if (!FShowBreakpoints || !Document()) return;
    TKXParser* p = Document()->GetParser();
    const uint8_t bp = Line >= 0 && Line < GetLineCount() ? Document()->GetBreakpoints(Line) : 0;
    if (!p || bp < 1 || bp > 4) return;
    const uint8_t idx[] = {p->NORMALBREAKPOINT_FORMAT, p->ACTIVEBREAKPOINT_FORMAT,
                           p->INACTIVEBREAKPOINT_FORMAT, p->INVALIDBREAKPOINT_FORMAT};
    TKXFormat* f = p->FormatCollection()->GetFormat(idx[bp - 1]);
    if (!f) return;
    C.SetTextColor(Inverted ? f->BGColor() : f->FGColor());
    C.SetBkColor(Inverted ? f->FGColor() : f->BGColor());
}

bool TCustomKXTextView::SelectionShown() const {
    return ViewFocused() || !FHideSelection;
}

// Differs from SelectionShown in one case: with the focus here but the application inactive, a
// view that hides its selection stops showing it past the line ends.
bool TCustomKXTextView::SelectionShownAtEol() const {
    return ViewFocused() ? (AppActive() || !FHideSelection) : !FHideSelection;
}

// The system colours go in first and stand if there is no parser; a parser's format is laid over
// them.
void TCustomKXTextView::SelectionColors(TCanvas& C) {
    TKXParser* p = Document() ? Document()->GetParser() : nullptr;
    if (ViewFocused()) {
        Colors(C, vcl::clHighlightText, vcl::clHighlight);
        if (p) SetFormatToCanvas(p->SELTEXT_FORMAT, C, false);
    } else {
        Colors(C, vcl::clInactiveCaptionText, vcl::clInactiveCaption);
        if (p) SetFormatToCanvas(p->INACTIVESELTEXT_FORMAT, C, false);
    }
}

void TCustomKXTextView::DoDraw(TCanvas& Canvas) {
    const TRect clip = Canvas.ClipRect();
    const TRect client = ClientRect();
    // Comes before the rows are looked up, because collapsing blocks changes which line a row
    // shows. The argument says whether this paint covers the whole client area.
    FoldOnOpenFill(clip.Left <= client.Left && clip.Top <= client.Top &&
                   clip.Right >= client.Right && clip.Bottom >= client.Bottom);
    PaintRegion(Canvas, clip);
}

void TCustomKXTextView::PaintRegion(TCanvas& C, const TRect& Region) {
    const TRect client = ClientRect();
    if (!Document()) {
        C.Brush()->SetColor(Color());
        C.FillRect(client);
        return;
    }
    // The bounds have to be ready before the first row is drawn: LayerRange reads them for row
    // after row and does not work them out itself.
    PrepareSelBounds();
    PrepareBraceBounds();
    PrepareFindBounds();
    C.SetTextAlign(vcl::TA_LEFT | vcl::TA_TOP);
    const int lh = GetLineHeight();
    const int mw = GetMarginWidth();
    const int count = GetDisplayLineCount();
    TRect margin{0, 0, mw, lh};
    TRect text{mw, 0, client.Right, lh};
    // Goes down from the top of the window until a row starts below it: at height 100 with rows of
    // 18, six rows are visited, the last starting at 90. Rows outside Region are passed over; rows
    // past the text get -1 and are drawn blank.
    for (int r = 0; margin.Top < client.Bottom; ++r) {
        TRect row{0, margin.Top, client.Right, margin.Bottom};
        TRect dummy;
        if (vcl::IntersectRect(dummy, row, Region)) {
            const int line = FTopLine + r < count ? FTopLine + r : -1;
            DrawMargin(C, margin, line);
            DrawSingleLine(C, text, line);
        }
        margin.Top += lh;
        margin.Bottom += lh;
        text.Top += lh;
        text.Bottom += lh;
    }
}

void TCustomKXTextView::DrawMargin(TCanvas& C, const TRect& R, int Row) {
    int x = R.Left;
    if (FViewLineNumbers) {
        TRect cell{x, R.Top, x + GetLineNumbersWidth(), R.Bottom};
        PaintLineNumbers(C, cell, Row);
        // One pixel is skipped after the line numbers and after the gutter: their separator line
        // is drawn at the cell's right edge, just outside the cell.
        x = cell.Right + 1;
    }
    if (FShowGutter) {
        TRect cell{x, R.Top, x + FGutterWidth, R.Bottom};
        PaintGutter(C, cell, Row);
        x = cell.Right + 1;
    }
    if (FFolding) {
        TRect cell{x, R.Top, x + kFolderWidth, R.Bottom};
        PaintFolders(C, cell, Row);
        x = cell.Right;
    }
    PaintTextMargin(C, {x, R.Top, x + kTextMargin, R.Bottom}, Row);
}

void TCustomKXTextView::PaintTextMargin(TCanvas& C, const TRect& R, int) {
    ViewDefaults(C);
    if (TKXParser* p = Document()->GetParser()) SetFormatToCanvas(p->NORMALTEXT_FORMAT, C, false);
    C.FillRect(R);
}

void TCustomKXTextView::PaintLineNumbers(TCanvas& C, const TRect& R, int Row) {
    ViewDefaults(C);
    Colors(C, vcl::clWindowText, vcl::clBtnFace);
    if (TKXParser* p = Document()->GetParser()) SetFormatToCanvas(p->LINENUMBERS_FORMAT, C, false);
    if (Row >= 0) {
        // Numbers are set from the right bottom corner. The alignment has to go back afterwards,
        // since the text drawing passes left and top positions.
        C.SetTextAlign(vcl::TA_RIGHT | vcl::TA_BOTTOM);
        C.ExtTextOut(R.Right - kLineNumberInset, R.Bottom, vcl::ETO_OPAQUE | vcl::ETO_CLIPPED, &R,
                     vcl::IntToStr(DocLine(Row) + 1), nullptr);
        C.SetTextAlign(vcl::TA_LEFT | vcl::TA_TOP);
    } else {
        C.FillRect(R);
    }
    C.MoveTo(R.Right, R.Top);
    C.LineTo(R.Right, R.Bottom);
}

void TCustomKXTextView::PaintGutter(TCanvas& C, const TRect& R, int Row) {
    ViewDefaults(C);
    Colors(C, vcl::clBtnShadow, vcl::clBtnFace);
    if (TKXParser* p = Document()->GetParser()) SetFormatToCanvas(p->GUTTER_FORMAT, C, false);
    C.FillRect(R);
    C.MoveTo(R.Right, R.Top);
    C.LineTo(R.Right, R.Bottom);
    if (Row < 0) return;
    const int top = R.Top + R.Height() / 2 - kxImageSize / 2;
    // Three slots side by side: breakpoint, bookmark, and error or current line. A gutter of 50
    // gives slots of 16, so the images start at 1, 17 and 33.
    const int g = (FGutterWidth - 2) / 3;
    // The images lie next to each other in one bitmap; picture i starts i image widths from its
    // left.
    auto image = [&](int x, int i) {
        C.DrawTransparent(*FImages, {x, top, x + kxImageSize, top + kxImageSize},
                          {i * kxImageSize, 0, (i + 1) * kxImageSize, kxImageSize},
                          kxImageMaskColor);
    };
    if (FShowBreakpoints) {
        // States 1 to 4 map to pictures 11 to 14. The valid-code picture shows where no such
        // breakpoint takes the slot.
        const uint8_t bp = GetDisplayBreakpoints(Row);
        if (bp >= 1 && bp <= 4)
            image(R.Left + 1, 10 + bp);
        else if (GetDisplayValidCodes(Row))
            image(R.Left + 1, kxiValidCode);
    }
    // The top bit is masked off before the number is read; 1 to 10 map to pictures 0 to 9 and
    // anything else shows none.
    const int bm = GetDisplayBookmarks(Row) & 0x7F;
    if (bm >= 1 && bm <= 10) image(R.Left + 1 + g, bm - 1);
    // An error mark takes the slot before the current-line mark.
    if (GetDisplayLineFlags(Row) & lfErrorLine)
        image(R.Left + 1 + 2 * g, kxiErrorLine);
    else if (ViewFocused() && FHighlightCurrentLine && Row == FCaret.Y)
        image(R.Left + 1 + 2 * g, kxiCurrentLine);
}

void TCustomKXTextView::DrawBitmapFormat(TCanvas& C, uint8_t Format, int Left, int Right,
                                         int Bottom, int SrcTop, int Top) {
    TKXParser* p = Document()->GetParser();
    TKXFormat* f = p ? p->FormatCollection()->GetFormat(Format) : nullptr;
    vcl::TBitmap* b = f ? f->Bitmap() : nullptr;
    assert((!f || b) && "a bitmap format has its bitmap");
    if (!b || b->Empty() || Right <= Left) return;
    const int h = b->Height();
    // A negative Top puts the bitmap at the bottom of the row: a height of 4 with Bottom at 36
    // starts at 32. The row count is limited to what is left of the bitmap and of the space above
    // Bottom.
    const int top = Top >= 0 ? Top : Bottom - h;
    const int srcTop = SrcTop >= 0 ? SrcTop : 0;
    const int rows = std::min(Bottom - top, h - srcTop);
    // The bitmap repeats across the width (its pattern is a few pixels wide).
    for (int x = Left; x < Right; x += b->Width()) {
        const int w = std::min(b->Width(), Right - x);
        C.DrawTransparent(*b, {x, top, x + w, top + rows}, {0, srcTop, w, srcTop + rows},
                          b->TransparentColor());
    }
}

// Draws one row from left to right with a moving pen: the text in runs of one format, then the
// space after the text, then what lies over both. A negative row is blank space below the text.
void TCustomKXTextView::DrawSingleLine(TCanvas& C, const TRect& R, int Row) {
    TKXParser* p = Document()->GetParser();
    // Drawn at the end, as the fills of text and empty space would cover it.
    auto rightEdge = [&] {
        if (!FShowRightEdge) return;
        Colors(C, vcl::clBtnFace, vcl::clWindow);
        if (p) SetFormatToCanvas(p->RIGHTMARGIN_FORMAT, C, false);
        const int x = R.Left + GetCharWidth() * (FRightEdgeOffset - FLeftChar);
        if (x < R.Left || x >= R.Right) return;
        C.MoveTo(x, R.Top);
        C.LineTo(x, R.Bottom);
    };
    if (Row < 0) {
        ViewDefaults(C);
        if (p) SetFormatToCanvas(p->WHITESPACE_FORMAT, C, false);
        C.FillRect(R);
        rightEdge();
        return;
    }
    const int line = DocLine(Row);
    const int cw = GetCharWidth();
    const TKXCells cells = LineCells(line);
    const int len = cells.Length();
    // Where column 0 would be; left of the text area once the view is scrolled sideways.
    const int x0 = R.Left - cw * FLeftChar;

    // Start at the character under the first visible cell; the runs before it
    // would only move the pen. The bytes a row can show are bounded by its
    // cells (a character takes at least one cell and at most four bytes).
    int pen;
    int i = cells.CharStart(std::min(cells.OffsetAtCell(FLeftChar), len));
    // Byte and column travel together from here on, so that DrawSection5 can go on where the last
    // run ended without counting columns from the line's start.
    FPaintByte = i;
    FPaintCol = cells.ColumnOf(i);
    pen = x0 + cw * FPaintCol;
    // With 80 cells to a row this comes to 4 * 82 + 4 = 332 bytes from the start. It is worked out
    // in 64 bits and cut at the line's length.
    const int lastByte =
        int(std::min<int64_t>(len, int64_t(i) + 4 * (int64_t(GetScreenChars()) + 2) + 4));
    // The formats as far as the row shows them: a long line is parsed only
    // that far (its flags follow, so that they are known when its end shows).
    const uint8_t* fmts = Document()->GetpFormatShown(line, lastByte);
    const uint16_t flags = GetLineFlags(line);
    uint8_t lastFormat = p ? p->NORMALTEXT_FORMAT : 0;
    bool drewRun = false;
    while (i < lastByte && pen <= R.Right) {
        const uint8_t f = fmts ? fmts[i] : lastFormat;
        int j = i + 1;
        if (fmts)
            while (j < lastByte && fmts[j] == f) ++j;
        else
            j = lastByte;
        // A format may change inside a multi-byte character, which must be drawn whole. For one at
        // bytes 10 to 12 with the change at 11, CharStart gives 10 and the run is stretched to 13.
        if (cells.Utf8() && j < len) {
            const int s = cells.CharStart(j);
            if (s != j) j = s + cells.CharBytes(s);
        }
        ViewDefaults(C);
        SetFormatToCanvas(f, C, false);
        lastFormat = f;
        drewRun = true;
        const int before = pen;
        // DrawSection moves FPaintPen as it draws; the local pen picks up the result afterwards.
        FPaintPen = pen;
        DrawSection(C, 0, Row, i, j - i, R, false);
        pen = FPaintPen;
        if ((f & kxfErrorBit) && p)
            DrawBitmapFormat(C, p->SYNTAXERRORLINE_FORMAT, std::max(before, R.Left),
                             std::min(pen, R.Right), R.Bottom, -1, -1);
        i = j;
    }
    // Sets the pen from the column, as a run that starts past the right edge is left out and does
    // not move it. FPaintCol can be used only if it belongs to the end of the text.
    if (i >= lastByte && lastByte == len) {
        // The pen stands where the line's text ends.
        pen = x0 + cw * (i == FPaintByte ? FPaintCol : cells.ColumnOf(len));
    }

    // The end-of-line area.
    if (pen < R.Right) {
        const bool selShown = SelectionShownAtEol() && FSelStart != FSelEnd;
        // Normally the space after the text looks like white space. With lfStringEol it keeps the
        // look of the last run, which is still on the canvas; if no run was drawn, the format of
        // the line's last byte is fetched instead.
        if (!(flags & lfStringEol)) {
            ViewDefaults(C);
            if (p) SetFormatToCanvas(p->WHITESPACE_FORMAT, C, false);
        } else if (!drewRun) {
            ViewDefaults(C);
            SetFormatToCanvas(len > 0 && fmts ? fmts[len - 1] : lastFormat, C, false);
        }
        if (p && (flags & lfReadOnly)) SetFormatToCanvas(p->READONLYLINE_FORMAT, C, false);
        // Set after the read-only format, so the current line shows where both apply.
        if (p && ViewFocused() && FHighlightCurrentLine && Row == FCaret.Y)
            SetFormatToCanvas(p->CURRENTLINE_FORMAT, C, false);
        const int cellLen = cells.CellLength();
        int markCells = 0;
        if (FViewLineEnds) {
            markCells = 1;
            // The last row gets a different sign from the rows that are followed by another one.
            const bool last = Row == GetDisplayLineCount() - 1;
            bool sel = false;
            // In column mode the mark counts as selected when its cell lies in the selected
            // columns; otherwise the selection has to reach beyond the end of the line's text.
            if (selShown) {
                if (FColumnMode)
                    sel = FSelStart.Y <= Row && Row <= FSelEnd.Y && FSelColStart <= cellLen &&
                          cellLen < FSelColEnd;
                else
                    sel = IsInsideSelBlock({len + 1, Row});
            }
            TSavedColors saved(C);
            if (sel) SelectionColors(C);
            const std::u32string mark(1, last ? U'\u00A4' : U'\u00B6');
            const int w = cw;
            TRect box{std::max(pen, R.Left), R.Top, std::min(pen + cw, R.Right), R.Bottom};
            if (box.Left < box.Right)
                C.ExtTextOutW(pen, R.Top, vcl::ETO_OPAQUE | vcl::ETO_CLIPPED, &box, mark, &w);
            pen += cw;
        }
        TRect rest{std::max(pen, R.Left), R.Top, R.Right, R.Bottom};
        if (rest.Left < rest.Right) {
            if (selShown && FColumnMode) {
                // Cells already used by text and mark. What follows is counted from there: h cells
                // plain, then up to l selected, the rest plain. Unscrolled, with 10 cells of text,
                // no mark and columns 12 to 20 selected, h is 2 and l is 10, which paints 8 cells
                // as selected.
                const int n = cellLen + markCells;
                const int f = GetScreenChars() + FLeftChar - len + 1;
                int h = std::clamp(FSelColStart - n, 0, std::max(f, 0));
                int l = std::clamp(FSelColEnd - n, h, std::max(f, h));
                // For rows above or below the selection both counts are made equal, so the
                // selected part has no width.
                if (Row < FSelStart.Y) h = l = std::max(f, 0);
                if (Row > FSelEnd.Y) l = h;
                const int xh = std::min(rest.Left + h * cw, rest.Right);
                const int xl = std::min(rest.Left + l * cw, rest.Right);
                C.FillRect({rest.Left, R.Top, xh, R.Bottom});
                {
                    TSavedColors saved(C);
                    SelectionColors(C);
                    C.FillRect({xh, R.Top, xl, R.Bottom});
                }
                C.FillRect({xl, R.Top, rest.Right, R.Bottom});
            } else if (selShown && IsInsideSelBlock({len, Row})) {
                // A selection that goes on to the next row is shown up to the window's edge.
                TSavedColors saved(C);
                SelectionColors(C);
                C.FillRect(rest);
            } else {
                C.FillRect(rest);
            }
        }
        if ((flags & lfErrorAtEol) && p) {
            // The pen already stands behind the line-end mark; stepping back puts the error sign
            // under the first cell after the text.
            const int x = pen - markCells * cw;
            DrawBitmapFormat(C, p->SYNTAXERRORLINE_FORMAT, std::max(x, R.Left),
                             std::min(x + cw, R.Right), R.Bottom, -1, -1);
        }
    }
    rightEdge();
    // A collapsed block is marked across the whole row, on top of the text and the right edge.
    if (FFolding && p && (flags & lfFoldStart) && !FLineStates->GetExpanded(line))
        DrawBitmapFormat(C, p->FOLDERCLOSEDLINE_FORMAT, R.Left, R.Right, R.Bottom, -1, -1);
}

// Tells whether a layer touches the row and which bytes, from A up to but not including B. The
// layers, in drawing order: 0 read-only, 1 current line, 2 selection, 3 found text, 4 and 5 the
// two braces. Unless narrowed, the range is the whole row.
bool TCustomKXTextView::LayerRange(int Layer, int Row, int& A, int& B) {
    A = 0;
    B = kInf;
    switch (Layer) {
    case 0:
        return GetDisplayLineFlags(Row) & lfReadOnly;
    case 1:
        return ViewFocused() && FHighlightCurrentLine && Row == FCaret.Y;
    case 2: {
        if (FSelStart == FSelEnd || !SelectionShown()) return false;
        if (Row < FSelStart.Y || Row > FSelEnd.Y) return false;
        if (FColumnMode) {
            // The same columns are different bytes from row to row, because of tabs and multi-byte
            // characters, so the offsets are found for this row.
            const TKXCells cells = LineCells(DocLine(Row));
            A = cells.OffsetAtCell(FSelColStart);
            B = cells.OffsetAtCell(FSelColEnd);
            return true;
        }
        // Just the first and last rows are narrowed. From offset 3 in row 5 to offset 2 in row 8,
        // row 5 starts at 3, rows 6 and 7 are whole, and row 8 ends before 2.
        if (Row == FSelStart.Y) A = FSelStart.X;
        if (Row == FSelEnd.Y) B = FSelEnd.X;
        return true;
    }
    case 3: {
        const TKXTextRange& f = FFindDisplay;
        // Found text shows in the active view of the active application alone, and not with
        // foSelect set. A start row below 0 means there is none.
        if (!AppActive() || dv::DocManager().GetActiveView() != this) return false;
        if (FindOptions().Options & foSelect) return false;
        if (f.Start.Y < 0 || f.Start == f.End) return false;
        if (Row < f.Start.Y || Row > f.End.Y) return false;
        if (Row == f.Start.Y) A = f.Start.X;
        if (Row == f.End.Y) B = f.End.X;
        return true;
    }
    case 4:
    case 5: {
        if (!ViewFocused()) return false;
        const TPoint& b = Layer == 4 ? FBraceDisplay.Start : FBraceDisplay.End;
        if (b.Y != Row || b.X < 0) return false;
        A = b.X;
        // Up to the next character start, so that the range takes in a whole character.
        B = LineCells(DocLine(Row)).NextChar(b.X);
        return true;
    }
    default:
        return false;
    }
}

void TCustomKXTextView::ApplyLayer(TCanvas& C, int Layer, int Row, bool Selected) {
    TKXParser* p = Document()->GetParser();
    const int line = DocLine(Row);
    // On selected text the format for found text and braces is inverted so that it stands out from
    // the selection, except in a row with a breakpoint.
    const bool invertFind = Selected && GetDisplayBreakpoints(Row) == 0;
    switch (Layer) {
    case 0:
        if (p) SetFormatToCanvas(p->READONLYLINE_FORMAT, C, false);
        CorrectFontColors(C, line, true);
        break;
    case 1:
        if (p) SetFormatToCanvas(p->CURRENTLINE_FORMAT, C, false);
        CorrectFontColors(C, line, true);
        break;
    case 2:
        SelectionColors(C);
        CorrectFontColors(C, line, true);
        break;
    case 3:
        if (p) SetFormatToCanvas(p->FINDTEXT_FORMAT, C, invertFind);
        break;
    default:
        if (p)
            SetFormatToCanvas(FBracesMatched ? p->BRACEHIGHLIGHT_FORMAT
                                             : p->BADBRACEHIGHLIGHT_FORMAT,
                              C, invertFind);
        break;
    }
}

// Cuts a run at the borders of one layer and hands the parts to the next layer; after layer 5 the
// text is put out. Bytes 0 to 10 with 3 to 6 selected become 0 to 3, 3 to 6 and 6 to 10. A later
// layer is thus drawn over an earlier one. The parts must go from left to right, since they share
// FPaintPen.
void TCustomKXTextView::DrawSection(TCanvas& C, int Layer, int Row, int Start, int Count,
                                    const TRect& R, bool Selected) {
    // The cutting below may yield empty parts at either end; they stop here.
    if (Count <= 0) return;
    if (Layer >= 6) {
        DrawSection5(C, Row, Start, Count, R);
        return;
    }
    if (FPaintPen > R.Right) return; // nothing of it would show
    int a, b;
    const bool applies = LayerRange(Layer, Row, a, b);
    // Plain text in a line with a breakpoint takes its colours here; from layer 3 on they are left
    // alone, so that found text and braces keep their own.
    if (Layer <= 2 && !applies) CorrectFontColors(C, DocLine(Row), false);
    const int s = Start, e = Start + Count;
    if (!applies || b <= s || a >= e) {
        DrawSection(C, Layer + 1, Row, s, Count, R, Selected);
        return;
    }
    const int is = std::max(a, s), ie = std::min(b, e);
    if (Layer <= 2) CorrectFontColors(C, DocLine(Row), false);
    DrawSection(C, Layer + 1, Row, s, is - s, R, Selected);
    {
        // Ends before the third part is drawn, which needs the colours from before this layer.
        TSavedColors saved(C);
        ApplyLayer(C, Layer, Row, Selected);
        // Once inside the selection layer, the parts below it know that they are selected.
        DrawSection(C, Layer + 1, Row, is, ie - is, R, Selected || Layer == 2);
    }
    DrawSection(C, Layer + 1, Row, ie, e - ie, R, Selected);
}

void TCustomKXTextView::DrawSection5(TCanvas& C, int Row, int Start, int Count, const TRect& R) {
    const int cw = GetCharWidth();
    int& pen = FPaintPen;
    if (pen > R.Right) return;
    const TKXCells cells = LineCells(DocLine(Row));
    // If this run does not follow the one drawn last, its column is looked up; otherwise the
    // running column is right already.
    if (FPaintByte != Start) FPaintCol = cells.ColumnOf(Start);
    // Two cells more than fit: a run cut off here still leaves the pen past the right edge, which
    // ends the loop in DrawSingleLine. It also bounds the work for a very long run.
    const int maxCells = std::max(0, (R.Right - pen) / cw + 2);
    FCellBuf.clear();
    const int n = cells.Expand(Start, Start + Count, FPaintCol, FViewWhiteSpace, FCellBuf, maxCells);
    const int width = n * cw;
    TRect box{std::max(pen, R.Left), R.Top,
              int(std::min<int64_t>(int64_t(pen) + width, R.Right)), R.Bottom};
    // Cells left of the text area are dropped.
    size_t k = 0;
    int x = pen;
    while (x < R.Left && k < FCellBuf.size()) {
        x += cw;
        ++k;
    }
    FDxBuf.clear();
    std::u32string& glyphs = FGlyphBuf;
    glyphs.clear();
    for (size_t c = k; c < FCellBuf.size(); ++c) {
        // A wide character fills two cells, a glyph and a tail. The tail adds its width to the
        // glyph's advance and puts out nothing itself, so such a character advances by two cell
        // widths.
        if (FCellBuf[c] == kxWideTail) {
            if (!FDxBuf.empty()) FDxBuf.back() += cw;
            continue;
        }
        glyphs.push_back(FCellBuf[c]);
        FDxBuf.push_back(cw);
    }
    if (box.Left < box.Right) {
        // The text call also fills the box with the background; with no glyph left it is still
        // made for that.
        if (!glyphs.empty())
            C.ExtTextOutW(x, R.Top, vcl::ETO_OPAQUE | vcl::ETO_CLIPPED, &box, glyphs,
                          FDxBuf.data());
        else
            C.ExtTextOutW(x, R.Top, vcl::ETO_OPAQUE | vcl::ETO_CLIPPED, &box, {}, nullptr);
    }
    // Added in 64 bits and capped, as a long run times the cell width may not fit an int.
    pen = int(std::min<int64_t>(int64_t(pen) + width, kInf));
    FPaintByte = Start + Count;
    FPaintCol += n;
}

// ---- invalidation and scrolling

void TCustomKXTextView::InvalidateLines(int First, int Last) {
    if (!HandleAllocated()) return;
    const int lh = GetLineHeight();
    const TRect client = ClientRect();
    if (Last == -1) {
        const int top = std::max(0, (First - FTopLine) * lh);
        if (top < client.Bottom) InvalidateRect({0, top, client.Right, client.Bottom});
        return;
    }
    if (First > Last) std::swap(First, Last);
    // In 64 bits, because rows far from the window times the line height may overflow.
    const int64_t top = int64_t(First - FTopLine) * lh;
    const int64_t bottom = int64_t(Last - FTopLine + 1) * lh;
    if (bottom <= 0 || top >= client.Bottom) return;
    InvalidateRect({0, int(std::max<int64_t>(top, 0)), client.Right,
                    int(std::min<int64_t>(bottom, client.Bottom))});
}

void TCustomKXTextView::ScrollToLine(int Line, bool Update, bool RecalcBar) {
    if (Line == FTopLine) return;
    const int64_t dy = int64_t(GetLineHeight()) * (FTopLine - Line);
    // Set before the window is scrolled or updated, as painting reads it. The row is not checked
    // here; callers pass one that is within range.
    FTopLine = Line;
    if (HandleAllocated()) {
        TRect client = ClientRect();
        // If part of the old picture stays visible, it is moved and just the uncovered strip needs
        // painting; a jump of a window height or more repaints everything.
        if (dy > -client.Height() && dy < client.Height())
            ScrollWindow(0, int(dy), &client);
        else
            Invalidate();
        if (Update) this->Update();
    }
    if (RecalcBar) RecalcVertScrollBar(true);
}

void TCustomKXTextView::ScrollToChar(int Cell, bool Update, bool RecalcBar) {
    if (Cell == FLeftChar) return;
    const int64_t dx = int64_t(GetCharWidth()) * (FLeftChar - Cell);
    FLeftChar = Cell;
    if (HandleAllocated()) {
        TRect client = ClientRect();
        // The margin stays out of it: sideways scrolling moves the text alone.
        TRect area{GetMarginWidth(), client.Top, client.Right, client.Bottom};
        if (dx > -area.Width() && dx < area.Width())
            ScrollWindow(int(dx), 0, &area);
        else
            InvalidateRect(area);
        if (Update) this->Update();
    }
    if (RecalcBar) RecalcHorzScrollBar(true);
}

void TCustomKXTextView::RecalcVertScrollBar(bool PositionOnly) {
    vcl::TScrollInfo si;
    si.fMask = vcl::SIF_POS;
    si.nPos = FTopLine;
    if (!PositionOnly) {
        si.fMask |= vcl::SIF_RANGE | vcl::SIF_PAGE;
        if (!FAutoScrollbars) si.fMask |= vcl::SIF_DISABLENOSCROLL;
        si.nMin = 0;
        // The largest reachable position is nMax - nPage + 1. For 100 rows with 20 on screen nMax
        // is 118, which gives 99: the last row can be scrolled to the top.
        si.nMax = std::max(0, GetDisplayLineCount() + GetScreenLines() - 2);
        si.nPage = unsigned(GetScreenLines());
    }
    SetScrollInfo(vcl::SB_VERT, si, true);
}

void TCustomKXTextView::RecalcHorzScrollBar(bool PositionOnly) {
    vcl::TScrollInfo si;
    si.fMask = vcl::SIF_POS;
    si.nPos = FLeftChar;
    if (!PositionOnly) {
        si.fMask |= vcl::SIF_RANGE | vcl::SIF_PAGE;
        if (!FAutoScrollbars) si.fMask |= vcl::SIF_DISABLENOSCROLL;
        si.nMin = 0;
        // Room for the longest line, the caret and the present scroll position, which may lie past
        // both. With 80 characters on screen and left column 30, nMax is at least 110; less a page
        // of 81 plus 1, position 30 stays reachable.
        si.nMax = std::max({GetDisplayMaxLineLength(), GetScreenChars() + FLeftChar, FCaret.X});
        si.nPage = unsigned(GetScreenChars() + 1);
    }
    SetScrollInfo(vcl::SB_HORZ, si, true);
}

void TCustomKXTextView::DoVScroll(int Code, int Pos, vcl::TControl*) {
    const int page = GetScreenLines();
    int t = FTopLine;
    switch (Code) {
    case vcl::SB_LINEUP:
        --t;
        break;
    case vcl::SB_LINEDOWN:
        ++t;
        break;
    case vcl::SB_PAGEUP:
        // Paging keeps one row of the old page in view.
        t -= page - 1;
        break;
    case vcl::SB_PAGEDOWN:
        t += page - 1;
        break;
    case vcl::SB_TOP:
        t = 0;
        break;
    case vcl::SB_BOTTOM:
        // Blocks still waiting to collapse do so first, since this changes the row count used in
        // the next line.
        FoldOnOpenThrough(GetLineCount() - 1);
        t = GetDisplayLineCount() - page + 1;
        break;
    case vcl::SB_THUMBPOSITION:
    case vcl::SB_THUMBTRACK:
        t = Pos;
        break;
    default:
        return;
    }
    t = std::clamp(t, 0, std::max(0, GetDisplayLineCount() - 1));
    ScrollToLine(t, true, true);
    UpdateCaret();
}

void TCustomKXTextView::DoHScroll(int Code, int Pos, vcl::TControl*) {
    const int page = GetScreenChars();
    int l = FLeftChar;
    switch (Code) {
    case vcl::SB_LINELEFT:
        --l;
        break;
    case vcl::SB_LINERIGHT:
        ++l;
        break;
    case vcl::SB_PAGELEFT:
        l -= page - 1;
        break;
    case vcl::SB_PAGERIGHT:
        l += page - 1;
        break;
    case vcl::SB_LEFT:
        l = 0;
        break;
    case vcl::SB_RIGHT:
        l = GetDisplayMaxLineLength() - page + 1;
        break;
    case vcl::SB_THUMBPOSITION:
    case vcl::SB_THUMBTRACK:
        l = Pos;
        break;
    default:
        return;
    }
    // There is no upper limit: the view may be scrolled past the longest line, and
    // RecalcHorzScrollBar allows for it.
    ScrollToChar(std::max(0, l), true, true);
    UpdateCaret();
}

bool TCustomKXTextView::DoMouseWheel(vcl::TShiftState, int WheelDelta, TPoint) {
    // A positive delta goes up. With 3 lines per step, a delta of 240 moves 6 rows; the division
    // drops what is left below 120.
    const int t = std::clamp(FTopLine - WheelDelta / 120 * vcl::WheelScrollLines(), 0,
                             std::max(0, GetDisplayLineCount() - 1));
    ScrollToLine(t, false, true);
    SyncSiblingsVert();
    UpdateCaret();
    return true;
}

std::vector<TCustomKXTextView*> TCustomKXTextView::SiblingViews(bool) {
    // No siblings here, so with this answer the two sync methods do nothing.
    return {};
}

void TCustomKXTextView::SyncSiblingsVert() {
    for (TCustomKXTextView* v : SiblingViews(true)) {
        // A sibling may have fewer rows, so its own count limits the position. ScrollToLine does
        // not sync in turn, hence two views can't set each other off.
        v->ScrollToLine(std::min(FTopLine, std::max(0, v->GetDisplayLineCount() - 1)), true, true);
        v->UpdateCaret();
    }
}

void TCustomKXTextView::SyncSiblingsHorz() {
    for (TCustomKXTextView* v : SiblingViews(false)) {
        v->ScrollToChar(FLeftChar, true, true);
        v->UpdateCaret();
    }
}

// ---- document changes

void TCustomKXTextView::ResetView() {
    vcl::THourGlass busy;
    FFindRange = {{-1, -1}, {-1, -1}};
    FBraceRange = {{-1, -1}, {-1, -1}};
    FBraceDisplay = FBraceRange;
    FBracesMatched = false;
    ShowCaret(false);
    ClearMetrics();
    FTopLine = FLeftChar = 0;
    FCaret = FAnchor = FSel1 = FSel2 = FSelStart = FSelEnd = {0, 0};
    FTracking = FLineMode = FWordMode = FColumnMode = FPressInsideSel = false;
    FSelLengthCache = -1;
    // The line table takes the new document before anything that turns rows into lines; CheckUtf8
    // then drops the caches of the old text, and only after both is the caret placed.
    FLineStates->SetDocument(Document());
    CheckUtf8();
    UpdateCaret();
    SetParserFont();
    if (FFolding && FFoldOnOpen) {
        // Every block collapses, but only as far as a paint or a jump needs
        // it; once the window has been painted, the document parses the rest
        // in idle time and the blocks there collapse as their lines come in
        // (uhReparsed).
        FLineStates->BeginFoldOnOpen();
        Invalidate();
    }
    ClearMaxLineLength();
}

// Whether what is cached of a long line's reading as UTF-8 still holds after
// an edit within it: well-formed UTF-8 inserted where a character starts
// keeps a line well-formed (and with its multi-byte sequences), plain ASCII
// keeps one that is not as it was; a deletion may take the last multi-byte
// sequence away.
bool TCustomKXTextView::KeepsUtf8(const TKXDeleteContext* Edit, uint32_t Flags) const {
    auto it = FUtf8Lines.find(Edit->StartLine);
    // Without a cached answer there is nothing to keep. Deletions are turned down as a whole.
    if (it == FUtf8Lines.end() || !(Flags & uhLinesInserted)) return false;
    if (Edit->StartLine >= GetLineCount()) return false;
    const std::string_view line = Document()->GetLine(Edit->StartLine);
    const int a = Edit->StartPos.X, b = Edit->EndPos.X;
    if (a < 0 || b < a || size_t(b) > line.size()) return false;
    const std::string_view ins = line.substr(size_t(a), size_t(b - a));
    if (!it->second)
        return std::all_of(ins.begin(), ins.end(), [](char c) { return uint8_t(c) < 0x80; });
    bool multi;
    // The byte after the inserted text must not be a continuation byte, or the insertion split a
    // character. Between 0xC3 and 0xA4, the next byte 0xA4 masked with 0xC0 is 0x80, so the answer
    // is no.
    return ValidUtf8(ins, multi) &&
           (size_t(b) == line.size() || (uint8_t(line[size_t(b)]) & 0xC0) != 0x80);
}

// Flags can come combined, so the blocks are tested one after another and not as alternatives. The
// text caches go first, because the later blocks measure lines with LineCells.
void TCustomKXTextView::DoUpdateView(dv::TView* Source, dv::TUpdateContext* Context,
                                     uint32_t Flags) {
    TCustomView::DoUpdateView(Source, Context, Flags);
    // What is cached of a line's text: kept for hints that leave the text
    // alone; a change within one line keeps the column marks before it.
    if (Flags & (uhTextChanged | uhReset | uhFileEvent | uhReparseAll)) {
        auto* edit = dynamic_cast<TKXDeleteContext*>(Context);
        if ((Flags & uhTextChanged) && edit && edit->LineCount == 0) {
            const int line = edit->StartLine;
            // Asked before the entry is erased, since the answer depends on it.
            const bool keep = KeepsUtf8(edit, Flags);
            if (!keep) FUtf8Lines.erase(line);
            auto it = FCellMarks.find(line);
            if (it != FCellMarks.end() && FUtf8 && !keep) {
                FCellMarks.erase(it); // the line may be read another way now
            } else if (it != FCellMarks.end() && line < GetLineCount()) {
                // The marks move with the text after the change.
                const int x = edit->StartPos.X, n = edit->EndPos.X - x;
                const bool ins = Flags & uhLinesInserted;
                // With FUtf8 set, this branch is reached only if the entry was kept, so the lookup
                // finds it and adds none.
                const bool utf8 = FUtf8 && FUtf8Lines[line];
                const TKXCells now(Document()->GetLine(line), FTabDefault, utf8,
                                   Document()->GetFlagPart(line) & lfHasTab);
                now.MoveMarks(it->second, x, ins ? 0 : n, ins ? n : 0);
            }
        } else {
            // A change across lines shifts the line numbers these caches are keyed by.
            FUtf8Lines.clear();
            FCellMarks.clear();
        }
    }
    if (!Document()) return;
    if (Flags & uhFileEvent) {
        // Taken as a document position before ResetView clears it; the line is then limited to the
        // new line count and turned into a row again.
        const TPoint caret = GetCursorPos();
        ResetView();
        FCaret = {caret.X, std::clamp(DispRow(std::min(caret.Y, GetLineCount() - 1)), 0,
                                      std::max(0, GetDisplayLineCount() - 1))};
        FAnchor = FCaret;
        RecalcVertScrollBar(false);
        RecalcHorzScrollBar(false);
        Invalidate();
        SetInternalSelection(FCaret, FCaret, false);
        EnsureVisiblePoint(FCaret, false);
        UpdateCaret();
    }
    if (Flags & uhReset) {
        ResetView();
        RecalcVertScrollBar(false);
        RecalcHorzScrollBar(false);
        Invalidate();
    }
    if (Flags & uhReparseAll) {
        // The top row goes along as a point, so that the same text stays at the top of the window
        // when blocks open or close.
        TPoint top{0, FTopLine};
        std::vector<TPoint*> pts{&FCaret, &FAnchor, &FSel1, &FSel2, &top};
        FLineStates->ResetKeeping(FFolding && FFoldOnOpen, pts);
        FTopLine = top.Y;
        CheckUtf8();
        SetParserFont();
        ClearMetrics();
        ClearMaxLineLength();
        RecalcVertScrollBar(false);
        RecalcHorzScrollBar(false);
        Invalidate();
    }
    if (Flags & uhReparsed) {
        // Lines re-parsed after the last edit: the line table takes their
        // fold data, and those of them in the window are painted again.
        auto* c = dynamic_cast<TKXTextUpdateContext*>(Context);
        if (c && c->FirstValidated >= 0) {
            TPoint top{0, FTopLine};
            std::vector<TPoint*> pts{&FCaret, &FAnchor, &FSel1, &FSel2, &top};
            TLineTableChange ch;
            FLineStates->KeepPoints(
                pts, [&] { ch = FLineStates->LineFormatChanged(c->FirstValidated, c->LastValidated); });
            // Blocks that collapse leave fewer rows, so the top may have to come up.
            FTopLine = std::clamp(top.Y, 0, std::max(0, GetDisplayLineCount() - 1));
            if (ch.Repaint) {
                RecalcVertScrollBar(false);
                Invalidate();
            } else {
                InvalidateLines(DispRow(c->FirstValidated), DispRow(c->LastValidated));
            }
            // The blocks these lines close collapse: the lines read to know
            // that are parsed already (the flags of a line are known once the
            // line after it is parsed).
            const int last = GetLineCount() - 1;
            // If lines up to 50 were parsed, blocks are collapsed through 48; once the document's
            // last line is in, through the end.
            FoldOnOpenThrough(c->LastValidated >= last ? last : c->LastValidated - 2);
        }
    }
    if (Flags & uhBookmark) {
        auto* c = dynamic_cast<TKXUpdateBookmarkContext*>(Context);
        assert(c && "the bookmark hint carries a bookmark context");
        if (c) {
            // Both lines named by the context are repainted; a negative one means there is none.
            if (c->Line >= 0) InvalidateLines(DispRow(c->Line), DispRow(c->Line));
            if (c->OtherLine >= 0) InvalidateLines(DispRow(c->OtherLine), DispRow(c->OtherLine));
        }
    }
    if (Flags & uhBreakpoint) {
        auto* c = dynamic_cast<TKXUpdateLineContex*>(Context);
        assert(c && "the breakpoint hint carries a line context");
        if (c && c->Line >= 0) InvalidateLines(DispRow(c->Line), DispRow(c->Line));
    }
    if (Flags & uhTextChanged) {
        auto* c = dynamic_cast<TKXTextUpdateContext*>(Context);
        assert(c && "the text hint carries a text context");
        if (c) {
            TPoint top{0, FTopLine};
            std::vector<TPoint*> pts;
            // In column mode the list stays empty: the points are not moved by the table and are
            // just limited to valid positions below.
            if (!FColumnMode) pts = {&FCaret, &FAnchor, &FSel1, &FSel2, &top};
            // The found range is held in document coordinates, so the context moves it and not the
            // line table.
            if (FFindRange.Start.Y >= 0) c->RecalcRange(FFindRange);
            const TLineTableChange ch = FLineStates->TextChanged(*c, Flags, ViewFocused(), pts);
            assert(FLineStates->Count() == GetLineCount() &&
                   "the line table follows the document");
            FTopLine = std::clamp(top.Y, 0, std::max(0, GetDisplayLineCount() - 1));
            // Positions stay inside the document and on character starts.
            for (TPoint* p : {&FCaret, &FAnchor, &FSel1, &FSel2}) {
                p->Y = std::clamp(p->Y, 0, std::max(0, GetDisplayLineCount() - 1));
                p->X = std::max(0, LineCells(DocLine(p->Y)).CharStart(p->X));
            }
            FSelLengthCache = -1;
            if (ch.Repaint) {
                RecalcVertScrollBar(false);
                Invalidate();
            }
            const int row = DispRow(c->StartLine);
            // A parse may re-flag the line before the change (a fold start
            // that appears or goes); its row is repainted with it.
            const int first =
                c->FirstValidated >= 0 && c->FirstValidated < c->StartLine
                    ? DispRow(c->FirstValidated)
                    : row;
            if (Flags & uhSingleLine) {
                // With the line count unchanged, the rows below keep their place and need no
                // repaint.
                InvalidateLines(first, row);
            } else {
                UpdateLineNumbersWidth();
                InvalidateLines(first, -1);
            }
            UpdateCaret();
        }
    }
    if (Flags & uhLineCount) {
        UpdateLineNumbersWidth();
        RecalcVertScrollBar(false);
    }
    if (Flags & uhTextLength) {
        auto* c = dynamic_cast<TKXTextUpdateContext*>(Context);
        // Text put into one line can only make that line longer, so comparing it with the known
        // maximum is enough. A deletion may have shortened the longest line, which calls for a new
        // measurement at the next use.
        if (FMaxCharsPerLine == 0 && (Flags & uhLinesInserted) && (Flags & uhSingleLine) && c &&
            FMaxLineLength >= 0)
            FMaxLineLength = std::max(FMaxLineLength, GetLineLengthWithTab(c->StartLine));
        else
            ClearMaxLineLength();
        RecalcHorzScrollBar(false);
    }
}

// Gives the first and last document lines in the window, both included. Without a document or rows
// it returns false and leaves the two untouched.
bool TCustomKXTextView::LinesShown(int& First, int& Last) {
    const int rows = GetDisplayLineCount();
    if (!Document() || rows == 0) return false;
    const int top = std::clamp(FTopLine, 0, rows - 1);
    First = DocLine(top);
    // The partly shown row at the bottom counts.
    Last = DocLine(std::min(rows - 1, top + GetScreenLines()));
    return true;
}

void TCustomKXTextView::InitialUpdate() {
    TCustomView::InitialUpdate();
    RecalcVertScrollBar(false);
    RecalcHorzScrollBar(false);
}

// ---- window events

void TCustomKXTextView::Resize() {
    TCustomView::Resize();
    // The rows and characters that fit depend on the window size; the measures taken from the font
    // stay.
    FScreenLines = FScreenChars = -1;
    RecalcVertScrollBar(false);
    RecalcHorzScrollBar(false);
}

void TCustomKXTextView::FontChanged() {
    SetParserFont();
    ClearMetrics();
    // Forgetting the old width keeps the next measurement from asking for a repaint of its own;
    // the whole view is repainted here anyway. Before the window exists the scroll bars are left
    // to CreateWnd.
    FPrevLineNumbersWidth = -1;
    if (HandleAllocated()) {
        RecalcVertScrollBar(false);
        RecalcHorzScrollBar(false);
        Invalidate();
    }
}

void TCustomKXTextView::WndProc(vcl::TMessage& Message) {
    // The base class handles the message first, so the view's font is measured after it has dealt
    // with the change.
    TCustomView::WndProc(Message);
    if (Message.Msg == vcl::CM_FONTCHANGED) FontChanged();
}

void TCustomKXTextView::SysColorChange() {
    if (TKXParser* p = Document() ? Document()->GetParser() : nullptr) p->ReInitFormats();
    SetParserFont();
    Invalidate();
}

void TCustomKXTextView::DoActivateView(bool Activate, bool NotifyFrame) {
    TCustomView::DoActivateView(Activate, NotifyFrame);
    // Selection colours, the current line and found text depend on focus or the active view, so
    // the whole view is painted again.
    Changed();
}

void TCustomKXTextView::CreateWnd() {
    TCustomView::CreateWnd();
    // The scroll bars belong to the window, so a newly made one has to be given range and
    // position.
    RecalcVertScrollBar(false);
    RecalcHorzScrollBar(false);
}

bool TCustomKXTextView::ViewFocused() const {
    // A value of 0 or more overrides the real focus, with 0 meaning not focused; a negative one
    // leaves the question to the window. AppActive works the same way for the application.
    if (FFocusOverride >= 0) return FFocusOverride != 0;
    return Focused();
}

bool TCustomKXTextView::AppActive() const {
    if (FAppActiveOverride >= 0) return FAppActiveOverride != 0;
    return vcl::Application()->Active();
}

} // namespace kx
