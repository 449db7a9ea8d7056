// The text view: caret, anchor and selection, keyboard movement, the mouse,
// auto-scroll, cursors and clipboard copy.
#include "kxtextedit/KXLineStates.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/gui/Caret.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"

#include <algorithm>
#include <cassert>

namespace kx {

using vcl::TPoint;

namespace {
// Strict order by row, then byte offset. Equal points give false both ways, so an empty selection
// is not swapped.
bool Before(TPoint a, TPoint b) {
    return a.Y < b.Y || (a.Y == b.Y && a.X < b.X);
}
} // namespace

// ---- positions

int TCustomKXTextView::ClampRow(int Row) const {
    // The inner max keeps the upper bound at 0 for a document without rows, because std::clamp is
    // undefined when the upper bound is below the lower one.
    return std::clamp(Row, 0, std::max(0, GetDisplayLineCount() - 1));
}

int TCustomKXTextView::MaxRowLength(int Row) const {
    return GetDisplayLineLength(Row);
}

// Maps a pixel to a display point: row by line height, cell by character width, then cell to byte
// offset through the row's cells. The offset can lie past the end of the row's text, so code that
// reads text clips it first.
TPoint TCustomKXTextView::ClientToText(TPoint Pixel) {
    const int lh = GetLineHeight();
    // Integer division rounds toward zero, so a pixel above the window needs one row more. With a
    // line height of 16, Y = -5 divides to 0 and becomes -1, while Y = -16 divides evenly to -1
    // and needs no correction.
    const int row = ClampRow(Pixel.Y / lh + FTopLine - (Pixel.Y < 0 && Pixel.Y % lh ? 1 : 0));
    const int cell = std::max(0, (Pixel.X - GetMarginWidth()) / GetCharWidth() + FLeftChar);
    int x = LineCells(DocLine(row)).OffsetAtCell(cell);
    if (FMaxCharsPerLine != 0) x = std::min(x, GetDisplayMaxLineLength());
    return {x, row};
}

// Takes a document point and moves the caret alone: anchor and selection stay as they were.
// Without Show the window does not scroll and the system caret is not repositioned, which leaves
// that to the caller.
void TCustomKXTextView::SetCursorPos(TPoint P, bool Show) {
    if (!Document()) return;
    P.Y = std::clamp(P.Y, 0, std::max(0, GetLineCount() - 1));
    // A jump past the blocks folded so far folds the way there first, as
    // folding everything on open would have.
    FoldOnOpenThrough(P.Y);
    // Unfolding can change the row numbers, so it has to come before PointFromDoc turns the line
    // into a display row.
    EnsureVisibleLine(P.Y, false);
    FCaret = PointFromDoc(P);
    FCaret.X = std::max(0, LineCells(DocLine(FCaret.Y)).CharStart(P.X));
    FCaretColumn = InternalCalculateActualOffset(FCaret.Y, FCaret.X);
    if (Show) {
        EnsureVisiblePoint(FCaret, true);
        UpdateCaret();
    }
}

// Stores the anchor in display coordinates. The visible selection changes when
// SetInternalSelection next runs with it.
void TCustomKXTextView::SetAnchor(TPoint P) {
    FAnchor = PointFromDoc(P);
}

// In column mode the result holds the block's corner points with their offsets sorted; the exact
// edges are the cells in FSelColStart and FSelColEnd.
TKXTextRange TCustomKXTextView::GetSelection() {
    PrepareSelBounds();
    return RangeFromDisplay({FSelStart, FSelEnd});
}

void TCustomKXTextView::SetSelection(const TKXTextRange& R, bool Update) {
    SetInternalSelection(PointFromDoc(R.Start), PointFromDoc(R.End), Update);
}

// Takes display points in either order, the fixed end first. They are passed by value, so trimming
// the later one to its row's length does not move FCaret or FAnchor, which may stay past the end
// of the text.
void TCustomKXTextView::SetInternalSelection(TPoint A, TPoint B, bool Update) {
    if (!FColumnMode && A != B && A.Y != B.Y) {
        TPoint& later = Before(A, B) ? B : A;
        later.X = std::min(later.X, MaxRowLength(later.Y));
    }
    // A changed first point, or column mode, repaints the old and the new rows. If just the second
    // point moved, the rows between its old and new place are enough: with the anchor on row 2 and
    // the end going from row 5 to row 7, rows 5 to 7 are invalidated.
    if (FColumnMode || A != FSel1) {
        InvalidateLines(A.Y, B.Y);
        InvalidateLines(FSel1.Y, FSel2.Y);
    } else if (B != FSel2) {
        InvalidateLines(B.Y, FSel2.Y);
    }
    FSel1 = A;
    FSel2 = B;
    FSelLengthCache = -1;
    // Setting a selection drops the find match, even when the points are unchanged, so a caller
    // that wants both must set the find range afterwards.
    FFindRange = {{-1, -1}, {-1, -1}};
    if (Update && HandleAllocated()) this->Update();
    FLastEditKind = 0;
}

// Derives the normalized bounds from FSel1 and FSel2. Nothing updates them when the selection
// changes, so call this before reading FSelStart, FSelEnd or the column cells.
void TCustomKXTextView::PrepareSelBounds() {
    FSelStart = FSel1;
    FSelEnd = FSel2;
    if (Before(FSelEnd, FSelStart)) std::swap(FSelStart, FSelEnd);
    if (FColumnMode) {
        // The block spans the cells between the two points' columns.
        int a = InternalCalculateActualOffset(FSel1.Y, FSel1.X);
        int b = InternalCalculateActualOffset(FSel2.Y, FSel2.X);
        if (a > b) std::swap(a, b);
        FSelColStart = a;
        FSelColEnd = b;
        // The points are already ordered by row, but a block dragged down and to the left still
        // has its offsets reversed: (9, row 2) and (3, row 5) become (3, row 2) and (9, row 5).
        // These are byte offsets from different rows, so with tabs or multi-byte text the cells
        // above are the real edges.
        if (FSelStart.X > FSelEnd.X) std::swap(FSelStart.X, FSelEnd.X);
    }
}

// Tests a display point against the selection. A normal selection excludes its end point, while a
// column block counts both edge cells as inside.
bool TCustomKXTextView::IsInsideSelBlock(TPoint P) {
    PrepareSelBounds();
    if (FSelStart == FSelEnd) return false;
    if (P.Y < FSelStart.Y || P.Y > FSelEnd.Y) return false;
    if (FColumnMode) {
        const int c = InternalCalculateActualOffset(P.Y, P.X);
        return FSelColStart <= c && c <= FSelColEnd;
    }
    if (P.Y > FSelStart.Y && P.Y < FSelEnd.Y) return true;
    if (FSelStart.Y == FSelEnd.Y) return FSelStart.X <= P.X && P.X < FSelEnd.X;
    if (P.Y == FSelEnd.Y) return P.X < FSelEnd.X;
    // A selection can start past the end of its first row. Limiting the start to the row's length
    // makes the area after the text count as inside: with length 10 and start 15, offset 12 is
    // inside.
    const int len = MaxRowLength(P.Y);
    return P.X >= std::min(FSelStart.X, len);
}

int64_t TCustomKXTextView::SelLength(bool AsSaved) {
    if (!Document()) return 0;
    // The cache holds the count for AsSaved false alone, and -1 means out of date. Code that
    // changes the selection points or the column mode must reset it.
    if (!AsSaved && FSelLengthCache >= 0) return FSelLengthCache;
    // Called in both modes because it also refreshes the row and cell bounds that the column
    // branch reads.
    const TKXTextRange r = GetSelection();
    int64_t n = 0;
    if (FColumnMode) {
        if (FSelColStart != FSelColEnd)
            for (int row = FSelStart.Y; row <= FSelEnd.Y; ++row) {
                const int line = DocLine(row);
                const TKXCells c = LineCells(line);
                const int len = c.Length();
                // Rows that end inside or before the block count just what they have. For cells 4
                // to 10 in single-byte text, a row of 6 bytes adds 6 - 4 = 2 and a row of 3 bytes
                // adds 3 - 3 = 0. Line ends are not counted here, although Copy writes one after
                // every row.
                const int a = std::min(c.OffsetAtCell(FSelColStart), len);
                const int b = std::min(c.OffsetAtCell(FSelColEnd), len);
                n += b - a;
            }
    } else {
        TKXTextRange c = r;
        for (TPoint* p : {&c.Start, &c.End}) p->X = std::min(p->X, GetLineLength(p->Y));
        n = Document()->GetTextLen(c, AsSaved);
    }
    if (!AsSaved) FSelLengthCache = n;
    return n;
}

void TCustomKXTextView::GetText(const TKXTextRange& R, bool AsSaved, std::string& Text) {
    Text.clear();
    if (!Document()) return;
    TKXTextRange c = R;
    for (TPoint* p : {&c.Start, &c.End}) {
        // The line is clamped first, because the limit for the offset is the length of that line.
        p->Y = std::clamp(p->Y, 0, std::max(0, GetLineCount() - 1));
        p->X = std::clamp(p->X, 0, GetLineLength(p->Y));
    }
    Document()->GetText(c, AsSaved, Text);
}

// ---- caret

void TCustomKXTextView::ShowCaret(bool Show) {
    if (Show) {
        // The caret's size is fixed when it is created, and FCaretCreated keeps creation and
        // destruction paired. Repeated calls with Show true therefore do nothing more. The height
        // is two pixels less than the line, matching the one-pixel offset UpdateCaret adds to its
        // position.
        if (!FCaretCreated) {
            vcl::CreateCaret(this, FBlockCursor ? GetCharWidth() : 2, GetLineHeight() - 2);
            FCaretCreated = true;
            vcl::ShowCaret(this);
        }
    } else if (FCaretCreated) {
        vcl::HideCaret(this);
        vcl::DestroyCaret();
        FCaretCreated = false;
    }
}

void TCustomKXTextView::SetBlockCursor(bool v) {
    if (v == FBlockCursor) return;
    FBlockCursor = v;
    // Destroys the caret so that UpdateCaret creates one with the new width; an existing caret
    // would keep its old shape.
    ShowCaret(false);
    UpdateCaret();
}

// Brings everything that depends on the caret up to date: horizontal bar, brace highlight, cell
// column, system caret and listener. Call it after FCaret or the scroll position changes. It does
// nothing until the window handle exists.
void TCustomKXTextView::UpdateCaret() {
    if (!HandleAllocated()) return;
    RecalcHorzScrollBar(false);
    UpdateBraceRange();
    FCaretColumn = InternalCalculateActualOffset(FCaret.Y, FCaret.X);
    // A caret left of the first shown cell would be drawn over the margin, so it is hidden
    // instead.
    if (ViewFocused() && AppActive() && FCaretColumn >= FLeftChar && Document()) {
        ShowCaret(true);
        const TPoint p = TextToClient(FCaret);
        vcl::SetCaretPos(p.X, p.Y + 1);
    } else {
        ShowCaret(false);
    }
    // The listener is told even when the caret is hidden. It gets the cell column, not the byte
    // offset, and the document line, not the display row.
    if (OnUpdateCaret) OnUpdateCaret(this, {FCaretColumn, DocLine(FCaret.Y)});
}

// Scrolls by the least amount that brings the point into the window, and does nothing if it is
// already there. A vertical scroll leaves the system caret to the caller; a horizontal one updates
// it here.
void TCustomKXTextView::EnsureVisiblePoint(TPoint P, bool Update) {
    const int lines = GetScreenLines();
    int t = FTopLine;
    // With top row 10, 20 screen lines and the point on row 35, the top becomes 35 - 20 + 1 = 16,
    // which puts the point on the last row. If there were no full line, this would give P.Y + 1
    // and the next test would bring it back to P.Y.
    if (P.Y >= t + lines) t = P.Y - lines + 1;
    if (P.Y < t) t = P.Y;
    t = ClampRow(t);
    if (t != FTopLine) {
        ScrollToLine(t, Update, true);
        SyncSiblingsVert();
    }
    const int v = InternalCalculateActualOffset(P.Y, P.X);
    const int chars = GetScreenChars();
    int l = FLeftChar;
    if (v > l + chars - 1) l = v - chars + 1;
    if (v < l) l = v;
    // A longest line of length 0 makes this -1, which the next line lifts back to 0.
    if (FMaxCharsPerLine > 0) l = std::min(l, GetDisplayMaxLineLength() - 1);
    l = std::max(l, 0);
    if (l != FLeftChar) {
        ScrollToChar(l, Update, true);
        UpdateCaret();
        SyncSiblingsHorz();
    }
}

// ---- movement

void TCustomKXTextView::AfterMove(bool Extend, bool Update) {
    // Shared end of the movement methods, which have already changed FCaret. The anchor follows
    // the caret unless the move extends the selection or selection mode is on, so a plain move
    // collapses the selection.
    if (!Extend && !FSelectionMode) FAnchor = FCaret;
    SetInternalSelection(FAnchor, FCaret, false);
    EnsureVisiblePoint(FCaret, Update);
    UpdateCaret();
    FLastEditKind = 0;
}

// Stops at the start of the row and does not wrap to the previous one. AfterMove still runs there,
// so a plain Left drops the selection.
void TCustomKXTextView::MoveLeft(bool Extend) {
    if (!Document()) return;
    if (FCaret.X > 0) FCaret.X = LineCells(DocLine(FCaret.Y)).PrevChar(FCaret.X);
    AfterMove(Extend, true);
}

void TCustomKXTextView::MoveRight(bool Extend) {
    if (!Document()) return;
    int x = LineCells(DocLine(FCaret.Y)).NextChar(FCaret.X);
    if (FMaxCharsPerLine != 0) x = std::min(x, GetDisplayMaxLineLength());
    // The length limit above can be smaller than the caret's present offset; the max keeps a move
    // to the right from going left.
    FCaret.X = std::max(FCaret.X, x);
    AfterMove(Extend, true);
}

void TCustomKXTextView::MoveUp(bool Extend) {
    if (!Document()) return;
    if (FCaret.Y > 0) {
        // The caret is carried over by cell column, not by byte offset, so it stays visually in
        // line when the two rows differ in tabs or multi-byte characters.
        FCaretColumn = InternalCalculateActualOffset(FCaret.Y, FCaret.X);
        --FCaret.Y;
        FCaret.X = InternalApproxActualOffset(FCaret.Y, FCaretColumn);
    }
    AfterMove(Extend, true);
}

void TCustomKXTextView::MoveDown(bool Extend) {
    if (!Document()) return;
    if (FCaret.Y < GetDisplayLineCount() - 1) {
        FCaretColumn = InternalCalculateActualOffset(FCaret.Y, FCaret.X);
        ++FCaret.Y;
        FCaret.X = InternalApproxActualOffset(FCaret.Y, FCaretColumn);
    }
    AfterMove(Extend, true);
}

void TCustomKXTextView::MoveHome(bool Extend) {
    if (!Document()) return;
    const TKXCells c = LineCells(DocLine(FCaret.Y));
    int i = 0;
    while (i < c.Length() && c.CharClass(i) == kxccSpace) i = c.NextChar(i);
    const bool blank = i >= c.Length();
    // Home toggles between the first non-blank character and the row's start. With four leading
    // spaces, a caret at 9 goes to 4, then to 0, then to 4 again. A blank row goes straight to 0.
    if (blank || (FCaret.X > 0 && FCaret.X <= i))
        FCaret.X = 0;
    else
        FCaret.X = i;
    AfterMove(Extend, true);
}

void TCustomKXTextView::MoveEnd(bool Extend) {
    if (!Document()) return;
    const TKXCells c = LineCells(DocLine(FCaret.Y));
    const int len = c.Length();
    int i = len > 0 ? c.CharStart(len - 1) : 0;
    while (i > 0 && c.CharClass(i) == kxccSpace) i = c.PrevChar(i);
    // End toggles between the end of the visible text and the end of the row. For "abc" followed
    // by two spaces, i is 2 and the length 5: a caret at 0 goes to 3, then to 5, then back to 3.
    // An empty or blank row leaves i at 0 and goes to its full length.
    if (i == 0 || (i <= FCaret.X && FCaret.X < len))
        FCaret.X = len;
    else
        FCaret.X = c.NextChar(i);
    AfterMove(Extend, true);
}

void TCustomKXTextView::MoveWordLeft(bool Extend) {
    if (!Document()) return;
    TKXCells c = LineCells(DocLine(FCaret.Y));
    int x = std::min(FCaret.X, c.Length());
    // At the start of a row the search goes on from the end of the previous one. On the first row
    // it returns without AfterMove, so an existing selection stays.
    if (x == 0) {
        if (FCaret.Y == 0) return;
        --FCaret.Y;
        c = LineCells(DocLine(FCaret.Y));
        x = c.Length();
    }
    // Gives the class of the character that ends at the offset, so the offset must be above 0; the
    // loops test that first. It captures c by reference and so reads the cells of the previous row
    // after a row change.
    auto cls = [&](int at) { return c.CharClass(c.PrevChar(at)); };
    while (x > 0 && cls(x) == kxccSpace) x = c.PrevChar(x);
    if (x > 0 && cls(x) == kxccWord)
        while (x > 0 && cls(x) == kxccWord) x = c.PrevChar(x);
    else
        while (x > 0 && cls(x) == kxccPunct) x = c.PrevChar(x);
    FCaret.X = x;
    AfterMove(Extend, true);
}

void TCustomKXTextView::MoveWordRight(bool Extend) {
    if (!Document()) return;
    TKXCells c = LineCells(DocLine(FCaret.Y));
    int x = std::min(FCaret.X, c.Length());
    bool changedRow = false;
    if (x >= c.Length()) {
        if (FCaret.Y >= GetDisplayLineCount() - 1) return;
        ++FCaret.Y;
        c = LineCells(DocLine(FCaret.Y));
        x = 0;
        changedRow = true;
    }
    const int len = c.Length();
    // Skips the word or punctuation run under the caret and then the blanks after it: in "foo,
    // bar" the stops are 0, 3 and 5. After a change of row a word at the start is itself the
    // target, so it is not skipped.
    if (!changedRow && x < len && c.CharClass(x) == kxccWord)
        while (x < len && c.CharClass(x) == kxccWord) x = c.NextChar(x);
    else
        while (x < len && c.CharClass(x) == kxccPunct) x = c.NextChar(x);
    while (x < len && c.CharClass(x) == kxccSpace) x = c.NextChar(x);
    FCaret.X = x;
    AfterMove(Extend, true);
}

void TCustomKXTextView::MovePageUp(bool Extend) {
    if (!Document()) return;
    // A page is one row less than the window, so one row stays in view: with 20 lines, top row 50
    // becomes 31. Caret and top row move by the same amount, which keeps the caret's height in the
    // window except where the document's start clips either.
    const int page = std::max(0, GetScreenLines() - 1);
    const int t = std::max(0, FTopLine - page);
    if (t != FTopLine) {
        ScrollToLine(t, false, true);
        SyncSiblingsVert();
    }
    FCaret.Y = std::max(0, FCaret.Y - page);
    // The byte offset is kept, not the column. In the new row it may fall inside a multi-byte
    // character, so it is moved to that character's start.
    FCaret.X = LineCells(DocLine(FCaret.Y)).CharStart(FCaret.X);
    AfterMove(Extend, true);
}

void TCustomKXTextView::MovePageDown(bool Extend) {
    if (!Document()) return;
    const int page = std::max(0, GetScreenLines() - 1);
    // The top row may go as far as the last row, so the final page can show a single row.
    const int t = std::min(FTopLine + page, std::max(0, GetDisplayLineCount() - 1));
    if (t != FTopLine) {
        ScrollToLine(t, false, true);
        SyncSiblingsVert();
    }
    FCaret.Y = std::min(FCaret.Y + page, std::max(0, GetDisplayLineCount() - 1));
    FCaret.X = LineCells(DocLine(FCaret.Y)).CharStart(FCaret.X);
    AfterMove(Extend, true);
}

void TCustomKXTextView::MoveViewHome(bool Extend) {
    if (!Document()) return;
    FCaret.Y = ClampRow(FTopLine);
    FCaret.X = LineCells(DocLine(FCaret.Y)).CharStart(FCaret.X);
    AfterMove(Extend, false);
}

void TCustomKXTextView::MoveViewEnd(bool Extend) {
    if (!Document()) return;
    FCaret.Y = ClampRow(FTopLine + GetScreenLines() - 1);
    FCaret.X = LineCells(DocLine(FCaret.Y)).CharStart(FCaret.X);
    AfterMove(Extend, false);
}

void TCustomKXTextView::MoveDocumentStart(bool Extend) {
    if (!Document()) return;
    FCaret = {0, 0};
    AfterMove(Extend, false);
}

void TCustomKXTextView::MoveDocumentEnd(bool Extend) {
    if (!Document()) return;
    // Folding reduces the number of display rows, so it must be finished before the last row is
    // computed.
    FoldOnOpenThrough(GetLineCount() - 1);
    FCaret.Y = ClampRow(GetDisplayLineCount() - 1);
    FCaret.X = MaxRowLength(FCaret.Y);
    AfterMove(Extend, false);
}

void TCustomKXTextView::ScrollUp() {
    if (!Document()) return;
    if (FTopLine > 0) {
        ScrollToLine(FTopLine - 1, true, true);
        SyncSiblingsVert();
        const int last = FTopLine + GetScreenLines() - 1;
        // A caret left below the window is pulled onto the last shown row; otherwise
        // EnsureVisiblePoint further down would undo the scroll. Moving the anchor with it drops
        // the selection, whereas a caret still in view keeps it.
        if (FCaret.Y > last) {
            FCaret.Y = ClampRow(last);
            FCaret.X = LineCells(DocLine(FCaret.Y)).CharStart(FCaret.X);
            FAnchor = FCaret;
        }
    }
    SetInternalSelection(FAnchor, FCaret, false);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

void TCustomKXTextView::ScrollDown() {
    if (!Document()) return;
    if (FTopLine < GetDisplayLineCount() - 1) {
        ScrollToLine(FTopLine + 1, true, true);
        SyncSiblingsVert();
        if (FCaret.Y < FTopLine) {
            FCaret.Y = FTopLine;
            FCaret.X = LineCells(DocLine(FCaret.Y)).CharStart(FCaret.X);
            FAnchor = FCaret;
        }
    }
    SetInternalSelection(FAnchor, FCaret, false);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

// Moves the caret to the end of the last display row, so the window scrolls there.
void TCustomKXTextView::SelectAll() {
    if (!Document()) return;
    FCaret.Y = ClampRow(GetDisplayLineCount() - 1);
    FCaret.X = MaxRowLength(FCaret.Y);
    SetInternalSelection({0, 0}, FCaret, false);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

void TCustomKXTextView::SetSelectionMode(bool On) {
    // Switching on pins the anchor at the caret, and later moves then extend from it without
    // Shift. Switching off collapses the selection to the caret.
    FAnchor = FCaret;
    FSelectionMode = On;
    if (On)
        Invalidate();
    else
        SetInternalSelection(FCaret, FCaret, false);
}

void TCustomKXTextView::SetColumnSelection(bool On) {
    SetColSelection(On);
    Invalidate();
}

// Changes the mode without a repaint, for callers that set a new selection next;
// SetColumnSelection adds the repaint. The cached length goes because the same two points cover
// different text in the two modes.
void TCustomKXTextView::SetColSelection(bool On) {
    FColumnMode = On;
    FSelLengthCache = -1;
    if (OnColumnModeChanged) OnColumnModeChanged(this);
}

void TCustomKXTextView::SetLineSelection(bool On) {
    FLineMode = On;
}

void TCustomKXTextView::EditSelectChar() {
    if (FColumnMode) SetColumnSelection(false);
    FLineMode = false;
    SetSelectionMode(!FSelectionMode);
}

void TCustomKXTextView::EditSelectColumn() {
    FLineMode = false;
    // This flips FSelectionMode, so the column mode set next follows the new state.
    SetSelectionMode(!FSelectionMode);
    SetColumnSelection(FSelectionMode);
}

void TCustomKXTextView::EditSelectLine() {
    if (FColumnMode) SetColumnSelection(false);
    SetSelectionMode(!FSelectionMode);
    FLineMode = FSelectionMode;
}

void TCustomKXTextView::EditSelectSwapAnchor() {
    std::swap(FCaret, FAnchor);
    SetInternalSelection(FAnchor, FCaret, false);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

// ---- words

TPoint TCustomKXTextView::WordToLeft(TPoint P) const {
    const TKXCells c = LineCells(P.Y);
    // P is a document point, so its line goes to LineCells without DocLine. An offset past the end
    // of the line fails the test at once and comes back unchanged.
    while (P.X > 0 && P.X <= c.Length() && c.CharClass(c.PrevChar(P.X)) == kxccWord)
        P.X = c.PrevChar(P.X);
    return P;
}

TPoint TCustomKXTextView::WordToRight(TPoint P) const {
    const TKXCells c = LineCells(P.Y);
    while (P.X < c.Length() && c.CharClass(P.X) == kxccWord) P.X = c.NextChar(P.X);
    return P;
}

// ---- clipboard

void TCustomKXTextView::Copy() {
    if (!Document()) return;
    vcl::THourGlass busy;
    PrepareSelBounds();
    std::string text;
    if (FColumnMode) {
        // An empty selection returns before the clipboard is touched, so its earlier content
        // stays.
        if (FSelColStart == FSelColEnd) return;
        std::string part;
        // The loop runs over display rows, so lines hidden in folds are left out of a column copy,
        // while the other branch passes the whole document range. A row that ends before the block
        // contributes just its line end.
        for (int row = FSelStart.Y; row <= FSelEnd.Y; ++row) {
            const int line = DocLine(row);
            const TKXCells c = LineCells(line);
            GetText({{c.OffsetAtCell(FSelColStart), line}, {c.OffsetAtCell(FSelColEnd), line}},
                    true, part);
            text += part;
            text += Document()->LineEnd();
        }
    } else {
        if (FSelStart == FSelEnd) return;
        GetText(GetSelection(), true, text);
    }
    PutToClipBoard(text, FColumnMode);
}

namespace {
// The formats are registered once, on the first call. The index must be 0 or 1.
vcl::TClipboardFormat ColumnFormat(int i) {
    static const vcl::TClipboardFormat f[2] = {
        vcl::RegisterClipboardFormat("TextViewColumnSelect"),
        vcl::RegisterClipboardFormat("MSDEVColumnSelect")};
    return f[i];
}
} // namespace

void TCustomKXTextView::PutToClipBoard(const std::string& Text, bool Column) {
    vcl::TClipboardScope open;
    vcl::Clipboard()->Clear();
    // A document shown as UTF-8 holds UTF-8 bytes; any other holds cp1252.
    if (FUtf8)
        vcl::Clipboard()->SetAsUtf8Text(Text);
    else
        vcl::Clipboard()->SetAsText(Text);
    // The column formats carry no data. Their presence marks the text as a block, which is what
    // ColumnTextInClipBoard tests. They must follow Clear, which would remove them.
    if (Column)
        for (int i = 0; i < 2; ++i) vcl::Clipboard()->SetAsHandle(ColumnFormat(i), {});
}

bool TCustomKXTextView::TextInClipBoard() {
    return vcl::Clipboard()->HasFormat(vcl::CF_TEXT);
}

bool TCustomKXTextView::ColumnTextInClipBoard() {
    return vcl::Clipboard()->HasFormat(ColumnFormat(0)) ||
           vcl::Clipboard()->HasFormat(ColumnFormat(1));
}

bool TCustomKXTextView::GetTextFromClipBoard(std::string& Text) {
    if (!TextInClipBoard()) return false;
    Text = FUtf8 ? vcl::Clipboard()->AsUtf8Text() : vcl::Clipboard()->AsText();
    return true;
}

// Needs both a column mark and plain text, since the mark holds no text itself. On false, Text is
// left unchanged.
bool TCustomKXTextView::GetColumnTextFromClipBoard(std::string& Text) {
    if (!ColumnTextInClipBoard() || !TextInClipBoard()) return false;
    Text = FUtf8 ? vcl::Clipboard()->AsUtf8Text() : vcl::Clipboard()->AsText();
    return true;
}

// ---- keys

void TCustomKXTextView::KeyDown(uint16_t& Key, vcl::TShiftState Shift) {
    TCustomView::KeyDown(Key, Shift);
    if (FExecShortCuts) {
        // The key table decides; a key it does not use stays for the caller.
        const TKXCommand c = FCommands->MatchCommand(Key, Shift);
        if (c != kxcNone) ExecCommand(c, Shift.Contains(vcl::ssShift));
        return;
    }
    const bool ext = Shift.Contains(vcl::ssShift);
    const bool ctrl = Shift.Contains(vcl::ssCtrl);
    // The built-in keys, used when the key table is off. Shift extends the selection and Ctrl
    // picks the larger move, except that Ctrl with Up or Down scrolls and ignores Shift.
    switch (Key) {
    case vcl::VK_LEFT:
        ctrl ? MoveWordLeft(ext) : MoveLeft(ext);
        break;
    case vcl::VK_RIGHT:
        ctrl ? MoveWordRight(ext) : MoveRight(ext);
        break;
    case vcl::VK_UP:
        ctrl ? ScrollUp() : MoveUp(ext);
        break;
    case vcl::VK_DOWN:
        ctrl ? ScrollDown() : MoveDown(ext);
        break;
    case vcl::VK_HOME:
        ctrl ? MoveDocumentStart(ext) : MoveHome(ext);
        break;
    case vcl::VK_END:
        ctrl ? MoveDocumentEnd(ext) : MoveEnd(ext);
        break;
    case vcl::VK_PRIOR:
        ctrl ? MoveViewHome(ext) : MovePageUp(ext);
        break;
    case vcl::VK_NEXT:
        ctrl ? MoveViewEnd(ext) : MovePageDown(ext);
        break;
    default:
        return;
    }
    // Marks the key as handled; the default case returns earlier and leaves it for the caller.
    Key = 0;
}

// ---- mouse

int TCustomKXTextView::MarginRegion(int X) {
    // The right edges are tested from left to right, and a hidden part has width 0, so its test
    // cannot match. With no line numbers, a gutter of 30 and folding on, X = 5 is region 1, 25 is
    // region 3, 40 is region 4, 48 is region 5 and 50 is region 6.
    const int n = GetLineNumbersWidth();
    const int g = GetGutterWidth() / 3;
    const int f = GetFoldersWidth();
    if (X < 0) return 0;
    if (X <= n) return 0;
    if (X <= n + g) return 1;
    if (X <= n + 2 * g) return 2;
    if (X <= n + 3 * g) return 3;
    if (X <= n + 3 * g + f) return 4;
    if (X <= n + 3 * g + f + kTextMargin) return 5;
    return 6;
}

// Tells whether a press in the margin selects lines. The fold column counts as well, except on
// rows that carry a fold mark.
bool TCustomKXTextView::InLineArea(int Region, int Row) {
    if (Region == 0 || Region == 5) return true;
    return Region == 4 && !(GetDisplayLineFlags(Row) & lfFoldStart);
}

TPoint TCustomKXTextView::MouseTextPoint(int X, int Y) {
    // The half-character shift picks the nearer cell boundary. With a width of 8, a press 13
    // pixels into the text gives (13 + 4) / 8 = 2, where the plain pixel would give 1.
    return ClientToText(AdjustTextPoint(X, Y));
}

// Captures the mouse so a drag goes on outside the window. The timer is needed because a mouse
// held still out there sends no moves, yet the text has to keep scrolling.
void TCustomKXTextView::StartTracking(bool WordMode) {
    FTracking = true;
    FWordMode = WordMode;
    SetCapture();
    const bool started = SetTimer(kxAutoScrollTimer, kxAutoScrollMs);
    assert(started && "the auto-scroll timer starts");
    (void)started;
}

void TCustomKXTextView::StopTracking() {
    if (!FTracking) return;
    // Cleared before the capture is released, so that a CaptureLost arriving from the release
    // finds the flag off and returns at once.
    FTracking = false;
    KillTimer(kxAutoScrollTimer);
    ReleaseCapture();
}

void TCustomKXTextView::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TCustomView::MouseDown(Button, Shift, X, Y);
    HideFoldHint();
    if (!Document() || Button != vcl::mbLeft) return;
    if (CanFocus() && !Focused()) SetFocus();
    FLastMouse = {X, Y};
    const int region = MarginRegion(X);
    const TPoint p = MouseTextPoint(X, Y);
    if (Shift.Contains(vcl::ssDouble)) {
        if (FTracking) return;
        if (region < 6) {
            if (!InLineArea(region, p.Y)) return;
            // A double click in the margin selects the row with its line end by going to the start
            // of the next row. The last row has no next one, so the selection stops at the end of
            // its text.
            FAnchor = {0, p.Y};
            FCaret = p.Y + 1 < GetDisplayLineCount() ? TPoint{0, p.Y + 1}
                                                      : TPoint{MaxRowLength(p.Y), p.Y};
            SetInternalSelection(FAnchor, FCaret, false);
            EnsureVisiblePoint(FCaret, true);
            UpdateCaret();
            return;
        }
        const int line = DocLine(p.Y);
        const TPoint a = WordToLeft({p.X, line}), b = WordToRight({p.X, line});
        FAnchor = PointFromDoc(a);
        FCaret = PointFromDoc(b);
        SetInternalSelection(FAnchor, FCaret, false);
        EnsureVisiblePoint(FCaret, true);
        UpdateCaret();
        // Tracking in word mode lets a drag after the double click extend the selection by whole
        // words.
        StartTracking(true);
        return;
    }
    if (region < 6 && InLineArea(region, p.Y)) {
        if (Shift.Contains(vcl::ssCtrl)) {
            SelectAll();
            return;
        }
        FCaret = p;
        if (!Shift.Contains(vcl::ssShift)) FAnchor = FCaret;
        if (p.Y > FAnchor.Y) FAnchor.X = MaxRowLength(FAnchor.Y);
        FLineMode = true;
        SetInternalSelection(FAnchor, {0, FCaret.Y}, false);
        StartTracking(false);
        FLineMode = true;
        return;
    }
    // Here the row has a fold mark, since InLineArea has already taken the rest of the fold
    // column.
    if (region == 4) {
        ToggleContraction(p.Y);
        return;
    }
    // Text or gutter. The inside test uses the unadjusted point.
    if (IsInsideSelBlock(ClientToText({X, Y})) && !Shift.Contains(vcl::ssShift)) {
        // A press inside the selection leaves it alone for now; MouseUp collapses it to the point
        // of release.
        FPressInsideSel = true;
        return;
    }
    FCaret = p;
    if (!Shift.Contains(vcl::ssShift)) FAnchor = FCaret;
    if (Shift.Contains(vcl::ssAlt)) {
        FLineMode = FWordMode = false;
        if (!FColumnMode) SetColSelection(true);
    } else if (FColumnMode) {
        SetColSelection(false);
    }
    // Read after the Alt handling above, so Ctrl with Alt selects a column block and not words.
    const bool word = Shift.Contains(vcl::ssCtrl) && !FColumnMode;
    if (word) {
        const bool caretFirst = Before(FCaret, FAnchor);
        const TPoint s = PointFromDisplay(caretFirst ? FCaret : FAnchor);
        const TPoint e = PointFromDisplay(caretFirst ? FAnchor : FCaret);
        FCaret = PointFromDoc(WordToRight(e));
        SetInternalSelection(PointFromDoc(WordToLeft(s)), FCaret, false);
    } else {
        SetInternalSelection(FAnchor, FCaret, false);
    }
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
    StartTracking(word);
}

void TCustomKXTextView::TrackTo(TPoint P, int PixelX, int PixelY) {
    if (FLineMode) {
        if (PixelX < GetMarginWidth()) {
            // True when the pointer is below the row it was mapped to, which happens when
            // ClientToText clamped it to the last row. The selection then runs to the end of that
            // row, which could not be reached otherwise.
            const bool below = PixelY >= (P.Y - FTopLine + 1) * GetLineHeight();
            if (Before(P, FAnchor)) {
                TPoint a = FAnchor;
                // Going upward, the fixed end moves to the end of the anchor's row; going downward
                // it is the start of that row. The row where the drag began therefore stays
                // selected in both directions.
                if (P.Y < FAnchor.Y) a.X = MaxRowLength(a.Y);
                FCaret = P;
                SetInternalSelection(a, P, false);
            } else {
                TPoint e = P;
                if (below) e.X = MaxRowLength(e.Y);
                FCaret = e;
                SetInternalSelection({0, FAnchor.Y}, e, false);
            }
            return;
        }
        // Once the pointer leaves the margin the drag becomes a plain character selection and does
        // not return to lines.
        FLineMode = FWordMode = false;
    }
    // Both ends are worked out afresh from the anchor and the pointer, so the selection shrinks
    // again when the mouse moves back. The caret sits at the later end even when the drag goes
    // left.
    if (FWordMode) {
        const TPoint pd = PointFromDisplay(P), ad = PointFromDisplay(FAnchor);
        const bool pFirst = Before(P, FAnchor);
        const TPoint s = WordToLeft(pFirst ? pd : ad);
        const TPoint e = WordToRight(pFirst ? ad : pd);
        FCaret = PointFromDoc(e);
        SetInternalSelection(PointFromDoc(s), FCaret, false);
        return;
    }
    FCaret = P;
    SetInternalSelection(FAnchor, P, false);
}

void TCustomKXTextView::MouseMove(vcl::TShiftState Shift, int X, int Y) {
    TCustomView::MouseMove(Shift, X, Y);
    FLastMouse = {X, Y};
    if (!Document()) return;
    if (!FTracking) {
        // A rest on a fold mark shows its hidden lines.
        const int row = ClientToText({X, Y}).Y;
        if (FFolding && MarginRegion(X) == 4) {
            // The timer starts when the pointer reaches another row, so small moves within a row
            // do not delay the hint.
            if (row != FHintRow) {
                HideFoldHint();
                FHintRow = row;
                SetTimer(kxHintTimer, 500);
            }
        } else {
            HideFoldHint();
        }
        return;
    }
    TrackTo(MouseTextPoint(X, Y), X, Y);
    UpdateCaret();
}

void TCustomKXTextView::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TCustomView::MouseUp(Button, Shift, X, Y);
    if (!Document() || Button != vcl::mbLeft) return;
    const TPoint p = MouseTextPoint(X, Y);
    if (FTracking) {
        // Takes in the final mouse position. The mode flags are cleared after it because TrackTo
        // depends on them.
        TrackTo(p, X, Y);
        EnsureVisiblePoint(FCaret, true);
        UpdateCaret();
        StopTracking();
        FLineMode = FWordMode = false;
    }
    if (FPressInsideSel) {
        FPressInsideSel = false;
        FCaret = p;
        SetInternalSelection(p, p, false);
        EnsureVisiblePoint(FCaret, true);
        UpdateCaret();
    }
    // After the steps above, equal selection points mean a click and not a drag, so dragging from
    // the first third of the gutter does not toggle a breakpoint.
    if (FShowGutter && FSel1 == FSel2 && MarginRegion(X) == 1) ToggleBreakPoint(p.Y);
}

void TCustomKXTextView::CaptureLost() {
    StopTracking();
}

void TCustomKXTextView::MouseLeave() {
    TCustomView::MouseLeave();
    HideFoldHint();
}

void TCustomKXTextView::TimerEvent(unsigned Id) {
    if (Id == kxHintTimer) {
        // The hint is shown once per rest, so the repeating timer is stopped first.
        KillTimer(kxHintTimer);
        ShowFoldHint(FHintRow);
        return;
    }
    if (Id != kxAutoScrollTimer || !FTracking) return;
    const int lh = GetLineHeight();
    const vcl::TRect client = ClientRect();
    const TPoint m = FLastMouse;
    int t = FTopLine, l = FLeftChar;
    // Scrolls one row per tick, or three when the pointer is more than a line height away: with
    // height 16, Y = -10 gives 1 and Y = -17 gives 3. The other edges work alike, except that the
    // left limit is the start of the text and not of the window.
    if (m.Y < client.Top) t -= m.Y < client.Top - lh ? 3 : 1;
    if (m.Y >= client.Bottom) t += m.Y >= client.Bottom + lh ? 3 : 1;
    const int mw = GetMarginWidth();
    if (m.X < client.Left + mw) l -= m.X < client.Left + mw - lh ? 3 : 1;
    if (m.X >= client.Right) l += m.X >= client.Right + lh ? 3 : 1;
    t = ClampRow(t);
    l = std::clamp(l, 0, std::max(0, GetDisplayMaxLineLength() - 1));
    if (t == FTopLine && l == FLeftChar) return;
    if (t != FTopLine) {
        ScrollToLine(t, true, true);
        SyncSiblingsVert();
    }
    if (l != FLeftChar) {
        ScrollToChar(l, true, true);
        SyncSiblingsHorz();
    }
    UpdateCaret();
    SetInternalSelection(FAnchor, FCaret, false);
    // After the scroll the resting mouse lies over different text, so its last position is mapped
    // again to extend the selection without a mouse move.
    TrackTo(MouseTextPoint(m.X, m.Y), m.X, m.Y);
    UpdateCaret();
}

vcl::TCursor TCustomKXTextView::GetCursorAt(int X, int Y) {
    if (!Document() || Document()->Updateting()) return Cursor();
    const int region = MarginRegion(X);
    const int row = ClientToText({X, Y}).Y;
    switch (region) {
    case 0:
    case 5:
        return FLineSelectionCursor;
    case 1:
    case 2:
    case 3:
        return FGutterCursor;
    case 4:
        return GetDisplayLineFlags(row) & lfFoldStart ? FFolderCursor : FLineSelectionCursor;
    default:
        // Uses the point without the half-character shift, as MouseDown does for its inside test,
        // so the cursor agrees with what a press there would do.
        return IsInsideSelBlock(ClientToText({X, Y})) ? FSelCursor : Cursor();
    }
}

// ---- focus

void TCustomKXTextView::DoEnter() {
    TCustomView::DoEnter();
    Invalidate();
    UpdateCaret();
}

void TCustomKXTextView::DoExit() {
    TCustomView::DoExit();
    // Ends a drag in progress, so that the timer and the mouse capture do not outlast the focus.
    StopTracking();
    HideFoldHint();
    Invalidate();
    UpdateCaret();
}

} // namespace kx
