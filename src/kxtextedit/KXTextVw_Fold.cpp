// The text view: fold marks and folding commands, bookmarks, breakpoints,
// brace highlight and jump, go to line, and the fold hint window.
#include "kxtextedit/KXBraces.h"
#include "kxtextedit/KXLineStates.h"
#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/core/CodePage.h"
#include "platform/gui/Forms.h"
#include "platform/gui/HintWindow.h"

#include <algorithm>
#include <cassert>

namespace kx {

using vcl::TCanvas;
using vcl::TPoint;
using vcl::TRect;


// ---- fold column

void TCustomKXTextView::PaintFolders(TCanvas& C, const TRect& R, int Row) {
    TKXParser* p = Document()->GetParser();
    ViewDefaults(C);
    if (p) SetFormatToCanvas(p->FOLDERS_FORMAT, C, false);
    C.FillRect(R);
    if (Row < 0 || !FFolding || !p) return;
    const int line = DocLine(Row);
    const int h = R.Height();
    const uint16_t flags = GetLineFlags(line);
    const bool start = flags & lfFoldStart;
    const bool expanded = FLineStates->GetExpanded(line);
    TKXFormat* bf =
        p->FormatCollection()->GetFormat(expanded ? p->FOLDERSOPEN_FORMAT : p->FOLDERSCLOSE_FORMAT);
    vcl::TBitmap* B = bf ? bf->Bitmap() : nullptr;
    assert(B && "the fold marks have their bitmaps");
    if (!B) return;
    // A long line still being scanned shows the level it starts at.
    const int L = Document()->GetLevelShown(line);
    const bool closing = (flags & lfFoldEnd) && Row > 0 && Row < GetDisplayLineCount() &&
                         GetDisplayLineLevel(Row - 1) > 0;
    auto copy = [&](uint8_t format, int left, int right, int top, int bottom) {
        TKXFormat* f = p->FormatCollection()->GetFormat(format);
        vcl::TBitmap* b = f ? f->Bitmap() : nullptr;
        if (!b || b->Empty() || right <= left || bottom <= top) return;
        // Source rows follow the destination rows, so dotted patterns continue.
        for (int y = top; y < bottom;) {
            const int sy = y % b->Height();
            const int rows = std::min(bottom - y, b->Height() - sy);
            for (int x = left; x < right; x += b->Width()) {
                const int w = std::min(b->Width(), right - x);
                C.DrawTransparent(*b, {x, y, x + w, y + rows}, {0, sy, w, sy + rows},
                                  b->TransparentColor());
            }
            y += rows;
        }
    };
    const int vx = R.Left + kFolderInset + B->Width() / 2;
    if (L > 0 || closing || start) {
        int top = R.Top, bottom = R.Bottom;
        if (start && L < 2)
            top = R.Bottom - h / 2;
        else if (closing && !start && L < 1)
            bottom = R.Top + h / 2;
        copy(p->FOLDERSVLINE_FORMAT, vx, vx + 1, top, bottom);
    }
    if (start || closing) {
        const int y = R.Top + h / 2;
        copy(p->FOLDERSHLINE_FORMAT, R.Left + B->Width() / 2 + kFolderInset, R.Right, y, y + 1);
    }
    if (start) {
        const int y = R.Top + h / 2 - B->Height() / 2;
        C.DrawTransparent(*B, {R.Left + kFolderInset, y, R.Left + kFolderInset + B->Width(),
                               y + B->Height()},
                          {0, 0, B->Width(), B->Height()}, B->TransparentColor());
    }
}

// ---- folding

void TCustomKXTextView::FoldChanged() {
    FSelLengthCache = -1;
    FTopLine = std::min(FTopLine, std::max(0, GetDisplayLineCount() - 1));
    ClearMaxLineLength();
    RecalcVertScrollBar(false);
    Invalidate();
}

// ---- folding every block on open, in steps

namespace {
// How far below the window the walk goes, before the first paint, to learn
// whether a block that opens in the window collapses.
constexpr int kFoldOnOpenAhead = 20000;
} // namespace

void TCustomKXTextView::FoldOnOpenThrough(int Line) {
    if (Line < 0 || !FLineStates->FoldOnOpenPending() || Line + 1 < FLineStates->FoldOnOpenNext())
        return;
    // A jump far below what is parsed (the screen shows it from a provisional
    // parse) does not wait for a parse of every line above it: the blocks on
    // the way fold when the idle parse reaches them.
    if (Line < GetLineCount() && Document()->FarFromParsed(Line)) return;
    int first, last;
    const bool shown = LinesShown(first, last);
    TPoint top{0, FTopLine};
    TPoint* pts[] = {&FCaret, &FAnchor, &FSel1, &FSel2, &top};
    const TFoldOnOpenStep step = FLineStates->FoldOnOpenThrough(Line, pts);
    FoldOnOpenArrived(step, top.Y, shown ? first : -1, shown ? last : -1, false);
}

void TCustomKXTextView::FoldOnOpenFill(bool Painting) {
    if (!FFolding || !Document() || !FLineStates->FoldOnOpenPending()) return;
    int first, last;
    const bool shown = LinesShown(first, last);
    TPoint top{0, FTopLine};
    TPoint* pts[] = {&FCaret, &FAnchor, &FSel1, &FSel2};
    // Far below what is parsed the window is not folded on the way there
    // either (see FoldOnOpenThrough).
    if (!Document()->FarFromParsed(std::min(DocLine(FTopLine), GetLineCount() - 1))) {
        const TFoldOnOpenStep step =
            FLineStates->FoldOnOpenFill(top, GetScreenLines(), kFoldOnOpenAhead, pts);
        FoldOnOpenArrived(step, top.Y, shown ? first : -1, shown ? last : -1, Painting);
    }
    // The rest is parsed in idle time from now on: not before the first
    // paint, which would wait for an idle slice, and not for a view that is
    // never shown (a jump folds its way on demand).
    if (FLineStates->FoldOnOpenPending()) Document()->ParseAllInIdle();
}

// The top line stays on its document line (every block that collapsed lies
// wholly above or below it); the vertical range shrinks. The rows repaint only
// when a block that opens in the window collapsed. The maximum line length is
// left as it is: hiding lines can only make it smaller, and finding it again
// reads every line.
void TCustomKXTextView::FoldOnOpenArrived(const TFoldOnOpenStep& Step, int Top, int FirstShown,
                                          int LastShown, bool Painting) {
    if (!Step.Changed) return;
    FTopLine = std::clamp(Top, 0, std::max(0, GetDisplayLineCount() - 1));
    FSelLengthCache = -1;
    RecalcVertScrollBar(false);
    if (!Painting && (FirstShown < 0 || (Step.LastFolded >= FirstShown && Step.FirstFolded <= LastShown)))
        Invalidate();
    UpdateCaret();
}

void TCustomKXTextView::RestorePositions(const TKXTextRange (&Keep)[2]) {
    // Caret and anchor, then the selection, back through the new display map.
    FCaret = PointFromDoc(Keep[0].Start);
    FAnchor = PointFromDoc(Keep[0].End);
    FSel1 = PointFromDoc(Keep[1].Start);
    FSel2 = PointFromDoc(Keep[1].End);
}

void TCustomKXTextView::InternalExpandLine(int Line, bool Expand, bool WithSiblings) {
    if (!FFolding || !Document() || Line < 0 || Line >= GetLineCount()) return;
    if (!(Document()->GetFlag(Line) & lfFoldStart)) return;
    const TKXTextRange keep[2] = {{GetCursorPos(), GetAnchor()}, GetCursorSelection()};
    if (!FLineStates->SetExpanded(Line, Expand)) return;
    if (WithSiblings)
        for (TCustomKXTextView* v : SiblingViews(true)) v->InternalExpandLine(Line, Expand, false);
    RestorePositions(keep);
    FSelLengthCache = -1;
    ClearMaxLineLength();
    RecalcVertScrollBar(false);
    RecalcHorzScrollBar(false);
    UpdateCaret();
    Invalidate();
}

void TCustomKXTextView::InternalFoldAll(bool Expand, bool WithSiblings) {
    if (!FFolding || !Document()) return;
    const TKXTextRange keep[2] = {{GetCursorPos(), GetAnchor()}, GetCursorSelection()};
    FLineStates->FoldAll(Expand);
    if (WithSiblings)
        for (TCustomKXTextView* v : SiblingViews(true)) v->InternalFoldAll(Expand, false);
    RestorePositions(keep);
    FSelLengthCache = -1;
    FTopLine = std::min(FTopLine, std::max(0, GetDisplayLineCount() - 1));
    ClearMaxLineLength();
    RecalcVertScrollBar(false);
    RecalcHorzScrollBar(false);
    EnsureVisiblePoint(FCaret, false);
    UpdateCaret();
    Invalidate();
}

void TCustomKXTextView::ToggleContraction(int Row) {
    const int line = DocLine(Row);
    if (line < 0) return;
    ExpandLine(line, !FLineStates->GetExpanded(line));
}

void TCustomKXTextView::EnsureVisibleLine(int Line, bool Repaint) {
    if (!FFolding || !Document() || Line < 0 || Line >= GetLineCount()) return;
    if (FLineStates->GetVisible(Line)) return;
    const TKXTextRange keep[2] = {{GetCursorPos(), GetAnchor()}, GetCursorSelection()};
    if (!FLineStates->EnsureVisibleLine(Line)) return;
    RestorePositions(keep);
    ClearMaxLineLength();
    RecalcVertScrollBar(false);
    if (Repaint) {
        Invalidate();
        UpdateCaret();
    } else {
        Invalidate();
    }
}

void TCustomKXTextView::EditExpand() {
    const int target = FLineStates->FoldTarget(DocLine(FCaret.Y));
    if (target < 0) return;
    ExpandLine(target, true);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

void TCustomKXTextView::EditCollapse() {
    const int target = FLineStates->FoldTarget(DocLine(FCaret.Y));
    if (target < 0) return;
    ExpandLine(target, false);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

// ---- bookmarks and breakpoints

void TCustomKXTextView::ToggleBookmark(int Number) {
    if (!Document() || Number < 1 || Number > 10) return;
    ToggleBookmarkLine(*Document(), DocLine(FCaret.Y), uint8_t(Number));
}

void TCustomKXTextView::GotoBookMark(int Number) {
    if (!Document() || Number < 1 || Number > 10) return;
    FoldOnOpenThrough(Document()->FindBookmark(uint8_t(Number)));
    const TKXTextRange keep[2] = {{GetCursorPos(), GetAnchor()}, GetCursorSelection()};
    const int line = GotoBookmarkLine(*Document(), *FLineStates, uint8_t(Number));
    if (line < 0) return;
    RestorePositions(keep);
    FoldChanged();
    FCaret = PointFromDoc({0, line});
    FAnchor = FCaret;
    SetInternalSelection(FAnchor, FCaret, false);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

void TCustomKXTextView::ToggleBreakPoint(int Row) {
    if (Document()) ToggleBreakPointRow(*Document(), *FLineStates, Row, FEnableBreakpoints);
}

// ---- braces

void TCustomKXTextView::UpdateBraceRange() {
    if (!Document()) return;
    const TKXBraceRange r = BraceRangeAt(*Document(), *FLineStates, GetCursorPos(),
                                         FHighLightBraces, kxBraceHighlightLines);
    FBracesMatched = r.Matched;
    SetInternalBraceRange({r.Start, r.End});
}

bool TCustomKXTextView::MatchBraces(TPoint P, TPoint& Partner) {
    if (!Document() || P.Y < 0 || P.Y >= GetLineCount()) return false;
    return kx::MatchBraces(*Document(), P, Partner);
}

void TCustomKXTextView::SetInternalBraceRange(const TKXTextRange& R) {
    TKXBraceRange limited = LimitBraceRange(*Document(), {R.Start, R.End, FBracesMatched});
    const TKXTextRange r{limited.Start, limited.End};
    if (r == FBraceRange) return;
    for (const TPoint& e : {FBraceRange.Start, FBraceRange.End, r.Start, r.End})
        if (e.Y >= 0) {
            const int row = DispRow(e.Y);
            InvalidateLines(row, row);
        }
    FBraceRange = r;
}

void TCustomKXTextView::PrepareBraceBounds() {
    const TKXBraceRange d =
        DisplayBraceBounds(*FLineStates, {FBraceRange.Start, FBraceRange.End, FBracesMatched});
    FBraceDisplay = {d.Start, d.End};
}

void TCustomKXTextView::GotoMatchBrace(bool Select) {
    if (!Document()) return;
    const TKXTextRange keep[2] = {{GetCursorPos(), GetAnchor()}, GetCursorSelection()};
    TPoint anchor, caret;
    if (!MatchBraceTarget(*Document(), *FLineStates, GetCursorPos(), Select, anchor, caret))
        return;
    RestorePositions(keep);
    FoldChanged();
    FCaret = PointFromDoc(caret);
    FAnchor = PointFromDoc(anchor);
    SetInternalSelection(FAnchor, FCaret, false);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

// ---- go to line

void TCustomKXTextView::GotoLine(int Line) {
    if (!Document()) return;
    SetCursorPos({0, std::clamp(Line, 0, std::max(0, GetLineCount() - 1))}, true);
}

// ---- fold hints

std::string TCustomKXTextView::FoldHintText(int Row) {
    FHintData = {};
    if (!FFolding || !Document()) return {};
    const int line = DocLine(Row);
    if (line < 0) return {};
    // Lines shown as UTF-8 expand through their cells; cp1252 bytes stay as they are.
    auto expand = [this](std::string_view s) {
        const TKXCells c(s, FTabDefault, FUtf8 && [&] {
            bool multi;
            return ValidUtf8(s, multi) && multi;
        }());
        std::u32string cells;
        c.Expand(0, c.Length(), 0, false, cells);
        std::string out;
        for (char32_t ch : cells) {
            if (ch == kxWideTail) continue;
            char b;
            out += vcl::UnicodeToCp1252(ch, b) ? b : (ch < 0x2420 && ch >= 0x2400 ? char(ch - 0x2400) : '?');
        }
        return out;
    };
    return kx::FoldHintText(*Document(), *FLineStates, line, FTabDefault, FHintData, expand);
}

void TCustomKXTextView::ShowFoldHint(int Row) {
    const std::string text = FoldHintText(Row);
    if (text.empty()) return;
    if (!FHintWindow) {
        auto w = std::make_unique<vcl::THintWindow>();
        w->Font()->Assign(Font());
        w->Font()->SetColor(vcl::clInfoText);
        FHintWindow = std::move(w);
    }
    auto* w = static_cast<vcl::THintWindow*>(FHintWindow.get());
    TRect r = w->CalcHintRect(800, text);
    const TPoint at = ClientToScreen({GetMarginWidth(), (Row - FTopLine + 1) * GetLineHeight()});
    r = {at.X, at.Y, at.X + r.Width(), at.Y + r.Height()};
    w->ActivateHint(r, text);
}

void TCustomKXTextView::HideFoldHint() {
    KillTimer(kxHintTimer);
    FHintRow = -1;
    if (FHintWindow) static_cast<vcl::THintWindow*>(FHintWindow.get())->ReleaseHint();
}

} // namespace kx
