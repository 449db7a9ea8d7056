// The edit view: typing, deleting, tab and indentation, line operations,
// case conversion, cut and paste, undo and redo, automatic indentation.
// Replacing is in KXEditVw_Replace.cpp.
#include "kxtextedit/KXEditVw.h"

#include "platform/core/CodePage.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/KeyCodes.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace kx {

using vcl::TPoint;

VCL_IMPLEMENT_CLASS(TCustomKXEditView, TCustomKXTextView)
VCL_IMPLEMENT_CLASS(TKXEditView, TCustomKXEditView)

namespace {

// Expects a valid code point; CharBytes filters out surrogates and values above U+10FFFF
// beforehand. For example U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Pieces of Text between line breaks (CR LF, a lone CR and a lone LF).
std::vector<std::string> SplitAtBreaks(const std::string& Text) {
    // Starts with one piece, so an empty text gives one empty piece, and a trailing break gives an
    // empty last piece: "a\r\nb\n" yields "a", "b" and "".
    std::vector<std::string> out(1);
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// Changes ASCII letters only. Bytes of multi-byte characters pass through untouched and the length
// stays the same, which EditUpperLowerCase needs to restore its selection.
char ConvertCase(char c, bool Upper) {
    if (Upper && c >= 'a' && c <= 'z') return char(c - 32);
    if (!Upper && c >= 'A' && c <= 'Z') return char(c + 32);
    return c;
}

} // namespace

// ---- construction and properties

TCustomKXEditView::TCustomKXEditView(vcl::TComponent* AOwner) : TCustomKXTextView(AOwner) {}

TCustomKXEditView::~TCustomKXEditView() = default;

void TCustomKXEditView::SetOvrMode(bool v) {
    if (v == FOvrMode) return;
    FOvrMode = v;
    if (OnOvrModeChanged) OnOvrModeChanged(this);
}

bool TCustomKXEditView::ReadOnly() const {
    return FReadOnly || (Document() && Document()->ReadOnly());
}

// The view keeps its own copy of the setting, because SetDocument and DoUpdateView have to hand it
// on to a new or reloaded document.
void TCustomKXEditView::SetSaveSpaces(bool v) {
    FSaveSpaces = v;
    if (Document()) Document()->SetSaveSpaces(v);
}

void TCustomKXEditView::SetDocument(dv::TCustomDocument* Doc) {
    TCustomKXTextView::SetDocument(Doc);
    if (Document()) Document()->SetSaveSpaces(FSaveSpaces);
}

void TCustomKXEditView::DoUpdateView(dv::TView* Source, dv::TUpdateContext* Context,
                                     uint32_t Flags) {
    TCustomKXTextView::DoUpdateView(Source, Context, Flags);
    // A reloaded document takes the view's setting again.
    if ((Flags & (uhReset | uhFileEvent)) && Document()) Document()->SetSaveSpaces(FSaveSpaces);
}

void TCustomKXEditView::ResetView() {
    FOvrMode = false;
    // The merge tests of the edit commands below look for other kinds, so the next edit after a
    // reset opens an undo group of its own.
    SetLastEditKind(ekReset);
    TCustomKXTextView::ResetView();
}

// ---- the framework's edit interface

bool TCustomKXEditView::CanCut() {
    return !ReadOnly() && HasSelection();
}

bool TCustomKXEditView::CanPaste() {
    return Document() && !ReadOnly() && TextInClipBoard();
}

bool TCustomKXEditView::CanDelete() {
    return Document() && !ReadOnly();
}

bool TCustomKXEditView::CanUndo() {
    return Document() && Document()->CanUndo();
}

bool TCustomKXEditView::CanRedo() {
    return Document() && Document()->CanRedo();
}

void TCustomKXEditView::EmtyUndoBuffer() {
    if (Document()) Document()->EmptyUndoBuffer();
}

bool TCustomKXEditView::Undo() {
    // Asked before the call, since undoing the last available step makes CanUndo false.
    const bool can = CanEdit() && CanUndo();
    EditUndo();
    return can;
}

bool TCustomKXEditView::Redo() {
    const bool can = CanEdit() && CanRedo();
    EditRedo();
    return can;
}

int TCustomKXEditView::GetUndoCount() {
    return Document() ? Document()->GetUndoCount() : 0;
}

int TCustomKXEditView::GetRedoCount() {
    return Document() ? Document()->GetRedoCount() : 0;
}

std::string TCustomKXEditView::GetUndoName(int Index) {
    return Document() ? Document()->GetUndoName(Index) : std::string();
}

std::string TCustomKXEditView::GetRedoName(int Index) {
    return Document() ? Document()->GetRedoName(Index) : std::string();
}

// ---- helpers

TCustomKXEditView::TEditGroup::TEditGroup(TCustomKXEditView& View, uint8_t Kind, bool Merge)
    : FGroup(*View.Document(), &View, Kind, Merge) {
    // The group spans the object's lifetime, which is why the commands below open it in an inner
    // block. Its first entry records the caret and selection from before the edit. The constructor
    // dereferences Document(), so callers must have passed CanEdit. Merge asks to join the
    // previous group and is worked out from LastEditKind, which each command sets anew after the
    // block.
    const TPoint caret = View.GetCursorPos();
    View.Document()->AddUndoEntry(&View, 2, urSelection, {}, {caret, caret}, View.UndoSel());
}

bool TCustomKXEditView::CanEdit() const {
    return Document() && !ReadOnly();
}

void TCustomKXEditView::PlaceCaret(TPoint P) {
    SetCursorPos(P, false);
    // Reads the position back instead of using P, so that anchor and selection agree with whatever
    // SetCursorPos settled on. The selection is empty afterwards.
    const TPoint c = GetCursorPos();
    SetAnchor(c);
    SetSelection({c, c}, false);
    EnsureVisiblePoint(Caret(), true);
    UpdateCaret();
}

bool TCustomKXEditView::SelectionToDelete() {
    if (!Document()) return false;
    if (ColumnSelection()) {
        // The column bounds must be prepared before they are read. The commands that use
        // SelColStart and SelColEnd later call this method first and rely on that. A column block
        // of zero width counts as no selection, however many lines it spans.
        PrepareSelBounds();
        return SelColStart() != SelColEnd();
    }
    const TKXTextRange s = GetSelection();
    return s.Start != s.End;
}

void TCustomKXEditView::DeleteRange(TKXTextRange R, uint8_t Kind) {
    Document()->DeleteText(this, UndoSel(), true, Kind, R);
}

// Returns false when the document's encoding has no form for the character, and TypeChar then
// ignores the key. In single-byte mode U+20AC becomes the one byte 0x80, while a Chinese character
// has none.
bool TCustomKXEditView::CharBytes(char32_t Ch, std::string& Bytes) const {
    Bytes.clear();
    if (Utf8()) {
        if (Ch > 0x10FFFF || (Ch >= 0xD800 && Ch <= 0xDFFF)) return false;
        AppendUtf8(Ch, Bytes);
        return true;
    }
    char c;
    if (!vcl::UnicodeToCp1252(Ch, c)) return false;
    Bytes = c;
    return true;
}

// Gives the white space that leads from column From to column To, empty when To is not greater.
// With tab width 4, From 3 and To 10, tabs reach columns 4 and 8; a third would pass 10, so two
// blanks finish it.
std::string TCustomKXEditView::Filler(int From, int To, bool BlanksOnly) const {
    std::string s;
    int col = From;
    if (FInsertTabs && !BlanksOnly) {
        const int t = TabDefault();
        while ((col / t + 1) * t <= To) {
            s += '\t';
            col = (col / t + 1) * t;
        }
    }
    if (To > col) s.append(size_t(To - col), ' ');
    return s;
}

namespace {
// The offset at visual column Col of a line, also beyond its end.
int OffsetAtColumn(const TKXCells& c, int Col) {
    // Past the end, one offset stands for one column. A line of 5 bytes that takes 8 cells gives
    // offset 7 for column 10.
    const int cells = c.CellLength();
    return Col >= cells ? c.Length() + (Col - cells) : c.OffsetOfColumn(Col);
}
} // namespace

// Pos goes in as the insertion point and comes out behind the inserted text. With Fill, a Pos
// beyond the line's end first gets the gap filled with real white space; an empty Text then does
// only that filling, which EditDelete makes use of.
void TCustomKXEditView::InsertText(const TKXTextRange& UndoRange, TPoint& Pos, bool Fill,
                                   uint8_t Kind, std::string_view Text) {
    TKXTextDocument* d = Document();
    if (!d) return;
    if (Fill && Pos.Y < d->Count()) {
        const int len = d->GetLength(Pos.Y);
        if (Pos.X > len) {
            const int from = LineCells(Pos.Y).CellLength();
            // The gap counts in columns: with 5 bytes in 8 cells and Pos.X at 7, it runs from
            // column 8 to 10. Tabs may cover it in fewer bytes than positions, so Pos must be
            // taken from the insertion and not kept.
            const std::string f = Filler(from, from + (Pos.X - len), FFillBlanksOnly);
            TPoint p{len, Pos.Y};
            d->InsertText(this, UndoRange, true, urFillSpaces, f.c_str(), p);
            Pos = p;
        }
    }
    if (Text.empty()) return;
    // The document takes a zero-terminated string, which a string_view does not promise to be.
    const std::string t(Text);
    d->InsertText(this, UndoRange, true, Kind, t.c_str(), Pos);
}

// ---- deleting

bool TCustomKXEditView::DeleteCurrentSelection() {
    // Opens no undo group of its own; the edit commands call it inside theirs. Without a selection
    // it returns false and leaves the caret alone.
    if (!CanEdit() || !SelectionToDelete()) return false;
    const TKXTextRange s = GetSelection();
    const TPoint caret = GetCursorPos();
    TPoint target = s.Start;
    if (ColumnSelection()) {
        const int c0 = SelColStart(), c1 = SelColEnd();
        for (int y = s.Start.Y; y <= s.End.Y; ++y) {
            const TKXCells c = LineCells(y);
            const int len = c.Length();
            // OffsetAtCell finds the first character that ends past the given cell. A tab or wide
            // character across the left edge is thus deleted whole, while one that reaches over
            // the right edge stays. Rows too short for the block are clamped to their length,
            // giving a == b, and are skipped.
            const int a = std::min(c.OffsetAtCell(c0), len), b = std::min(c.OffsetAtCell(c1), len);
            if (a < b) DeleteRange({{a, y}, {b, y}}, urDeleteSelection);
        }
        // The cells are computed afresh, because the deletion has changed the line. The caret
        // keeps its row and moves to the left edge of the block, even where the line is now
        // shorter than that.
        target = {OffsetAtColumn(LineCells(caret.Y), c0), caret.Y};
    } else {
        DeleteRange(s, urDeleteSelection);
    }
    PlaceCaret(target);
    return true;
}

void TCustomKXEditView::EditDelete() {
    if (!CanEdit()) return;
    const bool sel = SelectionToDelete();
    {
        // Repeated Delete presses merge into one undo step, but deleting a selection begins a new
        // one.
        TEditGroup g(*this, urDelete, !sel && LastEditKind() == ekDelete);
        if (sel) {
            DeleteCurrentSelection();
        } else {
            const TPoint c = GetCursorPos();
            const TKXCells cells = LineCells(c.Y);
            const int len = cells.Length();
            TPoint target = c;
            if (c.X < len) {
                DeleteRange({c, {cells.NextChar(c.X), c.Y}}, urDelete);
            } else if (c.Y < GetLineCount() - 1) {
                // The joined text starts at the caret's column.
                if (c.X > len && GetLineLength(c.Y + 1) > 0) {
                    // With no text to insert, this only fills the gap up to the caret. For a line
                    // of length 3 with the caret at 6, three columns are filled and the next line
                    // joins there. When the next line is empty nothing is filled, so no trailing
                    // blanks arise.
                    TPoint p = c;
                    InsertText(UndoSel(), p, true, urDelete, {});
                }
                // Reads the length again, since the filling above may have changed it. If nothing
                // was filled, a caret beyond the end falls back to the end of the line.
                target = {GetLineLength(c.Y), c.Y};
                DeleteRange({target, {0, c.Y + 1}}, urDelete);
            }
            PlaceCaret(target);
        }
    }
    SetLastEditKind(ekDelete);
}

void TCustomKXEditView::EditDeleteBack() {
    if (!CanEdit()) return;
    // EditDelete records ekDelete, so a Backspace that follows starts its own undo group.
    if (SelectionToDelete()) {
        EditDelete();
        return;
    }
    {
        TEditGroup g(*this, urBackspace, LastEditKind() == ekBackspace);
        const TPoint old = GetCursorPos();
        TPoint p = old;
        bool del = false;
        if (old.X > 0) {
            if (old.X <= GetLineLength(old.Y)) {
                p.X = LineCells(old.Y).PrevChar(old.X);
                del = true;
            } else {
                // Right of the text there is no byte to remove, so the caret just steps back one
                // column. The entry added further down records that move, so the group holds it
                // too.
                p.X = old.X - 1;
            }
        } else if (old.Y > 0 && !FDisableBSAtSOL) {
            p = {GetLineLength(old.Y - 1), old.Y - 1};
            del = true;
        }
        PlaceCaret(p);
        if (del)
            DeleteRange({p, old}, urBackspace);
        else
            Document()->AddUndoEntry(this, 2, urBackspace, {}, {p, p}, UndoSel());
    }
    SetLastEditKind(ekBackspace);
}

void TCustomKXEditView::EditCut() {
    if (!CanEdit() || !SelectionToDelete()) return;
    {
        TEditGroup g(*this, urCut, false);
        // The copy must come before the deletion, which takes away the selection it reads.
        EditCopy();
        DeleteCurrentSelection();
    }
    SetLastEditKind(ekCut);
}

// ---- typing

void TCustomKXEditView::TypeChar(char32_t Ch) {
    if (!CanEdit()) return;
    // Read before any change, because both the merging and the way a gap gets filled depend on the
    // edit before this one.
    const uint8_t last = LastEditKind();
    TPoint caret = GetCursorPos();
    if (Ch == U'\r') {
        // In overwrite mode Enter only moves to the start of the next line; on the last line it
        // still inserts a break.
        if (FOvrMode && caret.Y < GetLineCount() - 1) {
            PlaceCaret({0, caret.Y + 1});
            return;
        }
        {
            TEditGroup g(*this, urTyping, last == ekLineBreak);
            if (SelectionToDelete()) {
                DeleteCurrentSelection();
                caret = GetCursorPos();
            }
            // Measured before the break goes in, while the caret is still on the line it splits.
            const int breakColumn = LineCells(caret.Y).ColumnOf(caret.X);
            TPoint p = caret;
            InsertText(UndoSel(), p, false, urTyping, "\n");
            PlaceCaret(p);
            // The indentation goes into the same group as the break.
            if (FAutoIndent) AutoIndentAfterBreak(caret.Y, breakColumn);
        }
        SetLastEditKind(ekLineBreak);
        return;
    }
    std::string bytes;
    // Enter was handled above and tabs come through EditTab, so the remaining control characters
    // are dropped, as are those the encoding cannot hold.
    if (Ch < 32 || !CharBytes(Ch, bytes)) return;
    const TKXCharClass cls = TKXCells(bytes, TabDefault(), Utf8()).CharClass(0);
    const bool white = cls == kxccSpace;
    const uint8_t kind = white ? ekBlank : cls == kxccWord ? ekWord : ekOther;
    // Undo goes by runs of one class: typing "ab  cd" makes three groups, for the word, the blanks
    // and the second word. Blanks also join a preceding tab.
    const bool merge = kind == ekBlank ? (last == ekBlank || last == ekTab) : last == kind;
    {
        TEditGroup g(*this, urTyping, merge);
        if (SelectionToDelete()) {
            DeleteCurrentSelection();
            caret = GetCursorPos();
        } else if (FOvrMode && caret.X < GetLineLength(caret.Y)) {
            // Takes the whole next character, however many bytes it has. When a selection was
            // deleted instead, the text after it is not overwritten as well.
            DeleteRange({caret, {LineCells(caret.Y).NextChar(caret.X), caret.Y}}, urTyping);
        }
        // Without FSaveSpaces, blanks typed at the line's end are not stored at once. After "ab",
        // two blanks move the caret from 2 to 4; typing "c" then makes InsertText fill the gap,
        // giving "ab  c".
        if (!white || FSaveSpaces || caret.X < GetLineLength(caret.Y)) {
            struct TBlanksOnly {
                bool& F;
                ~TBlanksOnly() { F = false; }
            } blanksOnly{FFillBlanksOnly};
            // A gap made by typed blanks is filled with blanks even when FInsertTabs is on. The
            // guard object resets the flag on every way out of the block, so the next insertion is
            // not affected.
            FFillBlanksOnly = last == ekBlank;
            InsertText(UndoSel(), caret, true, urTyping, bytes);
        } else {
            // A blank at or beyond the line end is only a caret move.
            Document()->AddUndoEntry(this, 2, urTyping, {}, {caret, caret}, UndoSel());
            ++caret.X;
        }
        PlaceCaret(caret);
    }
    // Blanks that follow a tab or a line break count as ekTab. A gap they leave is then open to
    // tabs when it is filled, because the flag above asks for ekBlank.
    SetLastEditKind(kind == ekBlank && (last == ekTab || last == ekLineBreak) ? uint8_t(ekTab)
                                                                                : kind);
}

void TCustomKXEditView::AutoIndentAfterBreak(int BreakLine, int BreakColumn) {
    const TPoint caret = GetCursorPos();
    const int y = caret.Y;
    (void)BreakLine;
    if (y == 0) return;
    const int curLen = GetLineLength(y);
    if (curLen == 0 && BreakColumn == 0) return;
    // The nearest non-empty line above sets the indentation; often that is the front part of the
    // line just split. If there is none, w comes out as 0 and nothing happens.
    int j = y - 1;
    while (j > 0 && GetLineLength(j) == 0) --j;
    const TKXCells c = LineCells(j);
    const char* text = GetLineChars(j);
    int i = 0;
    while (i < c.Length() && IsBlankOrTab(text[i])) ++i;
    // Capped at the break column, since white space right of the break is already on the new line.
    // Breaking 8 leading blanks at column 3 leaves 5 on the new line, and adding 3 brings its text
    // back to column 8.
    const int w = std::min(c.ColumnOf(i), BreakColumn);
    if (w < 1) return;
    // An empty line gets no stored indentation; only the caret moves, and the gap is filled once
    // something is typed there.
    if (curLen == 0) {
        PlaceCaret({w, y});
        return;
    }
    // The leading white space that fits into w columns, blanks for the rest.
    int k = 0;
    while (k < i && c.ColumnOf(k + 1) <= w) ++k;
    // Reuses the tabs and blanks of the line above as they are, as far as they fit. With tab width
    // 4, two leading tabs and w at 6, one tab is copied and two blanks make up the rest.
    std::string indent(text, size_t(k));
    indent.append(size_t(w - c.ColumnOf(k)), ' ');
    TPoint p = caret;
    InsertText(UndoSel(), p, true, urFillSpaces, indent);
    PlaceCaret(p);
}

// ---- tab and indentation

int TCustomKXEditView::AutoTabWidth(TPoint Caret, int C0) {
    int col = C0;
    for (int y = Caret.Y - 1; y >= 0; --y) {
        const TKXCells c = LineCells(y);
        // A line that does not reach past C0 has nothing to align to, so the search goes on
        // upwards.
        if (C0 >= c.CellLength()) continue;
        const int len = c.Length();
        int x = c.OffsetOfColumn(C0);
        int word = 0;
        // Skips the rest of a word and then the white space behind it, to line up with the next
        // text. Under "int  value" with C0 at 0, the word ends at 3 and the result is column 5.
        while (x < len && c.CharClass(x) == kxccWord) {
            x = c.NextChar(x);
            ++word;
        }
        while (x < len && c.CharClass(x) == kxccSpace) x = c.NextChar(x);
        // Only white space lies right of C0 here, so an earlier line is tried. A word that runs to
        // the line's end does count, and its end becomes the target.
        if (x >= len && word == 0) continue;
        col = c.ColumnOf(x);
        break;
    }
    const int t = TabDefault();
    // Reached without a usable column when no line fits or when punctuation stands at C0. The next
    // tab stop is taken then: C0 at 5 with tab width 4 gives column 8 and width 3. This keeps the
    // width at 1 or more.
    if (col <= C0) col = (C0 / t + 1) * t;
    const int w = col - C0;
    assert(w >= 1 && "an automatic tab is at least one column wide");
    return w;
}

void TCustomKXEditView::EditTab() {
    if (!CanEdit()) return;
    if (FIndentWithTab && SelectionToDelete()) {
        EditIndent(true);
        return;
    }
    TPoint c = GetCursorPos();
    if (FOvrMode && c.X < GetLineLength(c.Y)) {
        const TKXCells cells = LineCells(c.Y);
        const int t = TabDefault();
        // In overwrite mode Tab changes no text: the caret passes over characters until the next
        // tab stop, or until the line ends.
        const int stop = (cells.ColumnOf(c.X) / t + 1) * t;
        int x = c.X;
        while (x < cells.Length() && cells.ColumnOf(x) < stop) {
            const bool tab = GetLineChars(c.Y)[x] == '\t';
            x = cells.NextChar(x);
            if (tab) break;
        }
        PlaceCaret({x, c.Y});
        return;
    }
    const uint8_t last = LastEditKind();
    {
        TEditGroup g(*this, urTyping, last == ekBlank || last == ekTab);
        // The width is measured where the text goes in, after the selection
        // is gone, so the caret lands on a tab stop.
        if (SelectionToDelete()) {
            DeleteCurrentSelection();
            c = GetCursorPos();
        }
        const int c0 = LineCells(c.Y).ColumnOf(c.X);
        // Without FAutoTab the width leads to the next stop: from column 5 with tab width 4 it is
        // 3.
        const int w = FAutoTab && c.Y > 0 ? AutoTabWidth(c, c0)
                                          : TabDefault() - c0 % TabDefault();
        // As with typed blanks, a tab at or beyond the line's end only moves the caret unless
        // FSaveSpaces is on. One position counts one column there, so the width is simply added to
        // X.
        if (FSaveSpaces || c.X < GetLineLength(c.Y)) {
            InsertText(UndoSel(), c, true, urTyping, Filler(c0, c0 + w, false));
        } else {
            Document()->AddUndoEntry(this, 2, urTyping, {}, {c, c}, UndoSel());
            c.X += w;
        }
        PlaceCaret(c);
    }
    SetLastEditKind(ekTab);
}

void TCustomKXEditView::EditUnTab() {
    if (FIndentWithTab && SelectionToDelete()) {
        EditUnIndent();
        return;
    }
    if (!Document()) return;
    const TPoint c = GetCursorPos();
    if (c.X > 0) {
        const TKXCells cells = LineCells(c.Y);
        const int t = TabDefault();
        const int col = cells.ColumnOf(c.X);
        // Goes back to the previous stop: with tab width 4, both column 8 and column 6 lead to 4.
        // Only the caret moves, no text is removed.
        const int stop = std::max(0, col % t == 0 ? col - t : col - col % t);
        PlaceCaret({OffsetAtColumn(cells, stop), c.Y});
    }
    // The caret has moved, so the next edit must not merge with the one before.
    SetLastEditKind(ekNone);
}

namespace {
// Unindent of one line from offset X: up to Count blanks, or the blanks
// before a tab and the tab. Returns the end of what goes.
int UnindentEnd(std::string_view Line, int X, unsigned Count) {
    // With Count 4, two blanks and a tab go together, six blanks lose four, and a tab behind four
    // blanks stays. Without white space at X the result is X, which callers take as nothing to
    // delete.
    int e = X;
    unsigned n = 0;
    while (e < int(Line.size()) && n < Count && Line[size_t(e)] == ' ') {
        ++e;
        ++n;
    }
    if (n < Count && e < int(Line.size()) && Line[size_t(e)] == '\t') ++e;
    return e;
}
} // namespace

void TCustomKXEditView::IndentLines(bool Unindent, const std::string& Text) {
    const TKXTextRange s = GetSelection();
    int last = s.End.Y;
    if (ColumnSelection()) {
        const int c0 = SelColStart();
        for (int y = s.Start.Y; y <= last; ++y) {
            const TKXCells c = LineCells(y);
            // Rows that end at or before the block's left edge are left alone, so none is padded
            // just to be indented.
            if (c.CellLength() <= c0) continue;
            const int x = c.OffsetOfColumn(c0);
            if (Unindent) {
                const int e = UnindentEnd(Document()->GetLine(y), x, FIndentCount);
                if (e > x) DeleteRange({{x, y}, {e, y}}, urIndent);
            } else {
                TPoint p{x, y};
                InsertText(UndoSel(), p, false, urIndent, Text);
            }
        }
        return;
    }
    // Whole lines: an end at column 0 leaves its line alone.
    const bool endAtZero = s.End.X == 0 && s.End.Y > s.Start.Y;
    if (endAtZero) --last;
    for (int y = s.Start.Y; y <= last; ++y) {
        // Empty lines stay empty, so indenting adds no trailing white space.
        if (GetLineLength(y) == 0) continue;
        if (Unindent) {
            const int e = UnindentEnd(Document()->GetLine(y), 0, FIndentCount);
            if (e > 0) DeleteRange({{0, y}, {e, y}}, urIndent);
        } else {
            TPoint p{0, y};
            InsertText(UndoSel(), p, false, urIndent, Text);
        }
    }
    const TPoint start{0, s.Start.Y};
    // The selection grows to whole lines and normally ends at column 0 of the line after, which
    // the test for endAtZero leaves out again. Repeating the command therefore hits the same
    // lines. On the document's last line it ends at that line's new length.
    const TPoint end = endAtZero || last + 1 < GetLineCount() ? TPoint{0, last + 1}
                                                               : TPoint{GetLineLength(last), last};
    SetCursorPos(end, false);
    SetAnchor(start);
    SetSelection({start, end}, false);
    EnsureVisiblePoint(Caret(), true);
    UpdateCaret();
}

void TCustomKXEditView::EditIndent(bool WithTab) {
    if (!CanEdit() || !SelectionToDelete()) return;
    vcl::THourGlass busy;
    {
        TEditGroup g(*this, urIndent, LastEditKind() == ekIndent);
        IndentLines(false, WithTab ? std::string("\t") : std::string(FIndentCount, ' '));
    }
    SetLastEditKind(ekIndent);
}

void TCustomKXEditView::EditUnIndent() {
    if (!CanEdit() || !SelectionToDelete()) return;
    vcl::THourGlass busy;
    {
        TEditGroup g(*this, urIndent, LastEditKind() == ekUnIndent);
        IndentLines(true, {});
    }
    SetLastEditKind(ekUnIndent);
}

// ---- line commands

void TCustomKXEditView::EditInsertLine() {
    if (!CanEdit()) return;
    {
        TEditGroup g(*this, urInsertLine, LastEditKind() == ekInsertLine);
        DeleteCurrentSelection();
        TPoint p = GetCursorPos();
        // Unlike Enter in TypeChar, this fills the gap when the caret stands beyond the line's
        // end, and it adds no indentation.
        InsertText(UndoSel(), p, true, urInsertLine, "\n");
        PlaceCaret(p);
    }
    SetLastEditKind(ekInsertLine);
}

void TCustomKXEditView::EditDeleteLine() {
    if (!CanEdit()) return;
    {
        TEditGroup g(*this, urDeleteLine, LastEditKind() == ekDeleteLine);
        const int y = GetCursorPos().Y;
        // Ends at the start of the next line, so the line break goes too and the following line
        // moves up into row y.
        DeleteRange({{0, y}, {0, y + 1}}, urDeleteLine);
        PlaceCaret({0, y});
    }
    SetLastEditKind(ekDeleteLine);
}

void TCustomKXEditView::EditDeleteWord() {
    if (!CanEdit()) return;
    {
        TEditGroup g(*this, urDeleteWord, false);
        const TPoint c = GetCursorPos();
        const TPoint e = WordToRight(c);
        // Nothing is deleted when the word search ends no farther right, as when it lands at the
        // start of another line.
        if (e.X > c.X) DeleteRange({c, e}, urDeleteWord);
        PlaceCaret(c);
    }
    SetLastEditKind(ekDeleteWord);
}

void TCustomKXEditView::EditDeleteToLineEnd() {
    if (!CanEdit()) return;
    {
        TEditGroup g(*this, urDeleteToEol, false);
        const TPoint c = GetCursorPos();
        const int len = GetLineLength(c.Y);
        // The line break stays, and a caret at or beyond the end deletes nothing.
        if (c.X < len) DeleteRange({c, {len, c.Y}}, urDeleteToEol);
        PlaceCaret(c);
    }
    SetLastEditKind(ekDeleteToLineEnd);
}

// ---- case conversion

void TCustomKXEditView::EditUpperLowerCase(bool Upper) {
    if (!CanEdit() || !SelectionToDelete()) return;
    const uint8_t kind = Upper ? urUpperCase : urLowerCase;
    // Saved because each replacement deletes and inserts text. The positions still fit afterwards,
    // since the conversion keeps every byte count; for the same reason the offsets in a column
    // block stay right from row to row.
    const TKXTextRange was = GetCursorSelection();
    const bool column = ColumnSelection();
    {
        TEditGroup g(*this, kind, false);
        // The range is passed by value, so InsertText may move r.Start without touching the
        // caller's range.
        auto replace = [&](TKXTextRange r) {
            std::string t;
            GetText(r, false, t);
            for (char& ch : t) ch = ConvertCase(ch, Upper);
            DeleteRange(r, kind);
            InsertText(UndoSel(), r.Start, false, kind, t);
        };
        const TKXTextRange s = GetSelection();
        if (column) {
            const int c0 = SelColStart(), c1 = SelColEnd();
            for (int y = s.Start.Y; y <= s.End.Y; ++y) {
                const TKXCells c = LineCells(y);
                const int len = c.Length();
                const int a = std::min(c.OffsetAtCell(c0), len), b = std::min(c.OffsetAtCell(c1), len);
                if (a < b) replace({{a, y}, {b, y}});
            }
        } else {
            replace(s);
        }
    }
    SetCursorPos(was.End, false);
    SetAnchor(was.Start);
    SetSelection(was, false);
    EnsureVisiblePoint(Caret(), true);
    UpdateCaret();
    SetLastEditKind(ekCase);
}

// ---- clipboard

void TCustomKXEditView::EditPaste() {
    if (!CanEdit() || !TextInClipBoard()) return;
    vcl::THourGlass busy;
    std::string text;
    const bool column = ColumnTextInClipBoard();
    // The clipboard is read before the selection is deleted, so a failed read leaves the text as
    // it was.
    if (!(column ? GetColumnTextFromClipBoard(text) : GetTextFromClipBoard(text))) return;
    // A block this editor copied ends every row with a line break.
    const bool own =
        column && vcl::Clipboard()->HasFormat(vcl::RegisterClipboardFormat("TextViewColumnSelect"));
    {
        TEditGroup g(*this, urPaste, false);
        DeleteCurrentSelection();
        if (column) {
            ColumnPaste(text, own);
        } else {
            TPoint p = GetCursorPos();
            InsertText(UndoSel(), p, true, urPaste, text);
            PlaceCaret(p);
        }
    }
    SetLastEditKind(ekPaste);
}

void TCustomKXEditView::ColumnPaste(const std::string& Text, bool OwnBlock) {
    TKXTextDocument* d = Document();
    // "ab\r\ncd\r\n" splits into "ab", "cd" and an empty piece. For the editor's own block the
    // empty piece is dropped; for text from elsewhere it stands for a third row.
    std::vector<std::string> pieces = SplitAtBreaks(Text);
    // The editor's own block: the break after its last row opens no row.
    if (OwnBlock && pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    const TPoint caret = GetCursorPos();
    // The block lines up by visual column, as the same column can be a different byte offset on
    // each row.
    const int col = LineCells(caret.Y).ColumnOf(caret.X);
    int y = caret.Y;
    int last = y;
    for (const std::string& piece : pieces) {
        if (y >= d->Count()) {
            const int end = d->Count() - 1;
            TPoint e{d->GetLength(end), end};
            // Since y grows by one per piece, a single break at the end of the last line always
            // provides the row that is needed.
            InsertText(UndoSel(), e, false, urInsertLine, "\n");
        }
        // The caret's column on every line, appended ones included.
        if (!piece.empty() || FSaveSpaces) {
            TPoint p{OffsetAtColumn(LineCells(y), col), y};
            InsertText(UndoSel(), p, true, urPaste, piece);
        }
        last = y++;
    }
    // The caret ends on the last pasted row, at the block's left column.
    last = std::min(last, d->Count() - 1);
    PlaceCaret({OffsetAtColumn(LineCells(last), col), last});
}

// ---- undo and redo

void TCustomKXEditView::EditUndo() {
    UndoRedo(false);
}

void TCustomKXEditView::EditRedo() {
    UndoRedo(true);
}

void TCustomKXEditView::UndoRedo(bool Redo) {
    if (!CanEdit()) return;
    // Goes in as the current caret and selection and comes back as the range to restore. When the
    // document reports failure, the view keeps its position.
    TKXTextRange r = GetCursorSelection();
    if (Redo ? Document()->Redo(r) : Document()->Undo(r)) {
        SetCursorPos(r.End, false);
        SetAnchor(r.Start);
        SetSelection(r, false);
        EnsureVisiblePoint(Caret(), true);
        UpdateCaret();
    }
    // Keeps the next typed character from merging with a group from before the undo or redo.
    SetLastEditKind(ekNone);
}

void TCustomKXEditView::ToggleOvrMode() {
    SetOvrMode(!FOvrMode);
    SetBlockCursor(FOvrMode);
}

// ---- editor commands

bool TCustomKXEditView::CommandActive(TKXCommand Command) {
    switch (Command) {
    case kxcCut:
        return CanCut();
    case kxcPaste:
        return CanPaste();
    case kxcDelete:
        return CanDelete();
    default:
        return TCustomKXTextView::CommandActive(Command);
    }
}

void TCustomKXEditView::ExecCommand(TKXCommand Command, bool Extend) {
    // The base class sees each command first; the table then adds the editing operations. Commands
    // in neither kOps nor the test below are left to the base class.
    TCustomKXTextView::ExecCommand(Command, Extend);
    using TOp = void (TCustomKXEditView::*)();
    static constexpr struct {
        TKXCommand Command;
        TOp Op;
    } kOps[] = {
        {kxcCut, &TCustomKXEditView::EditCut},
        {kxcPaste, &TCustomKXEditView::EditPaste},
        {kxcDelete, &TCustomKXEditView::EditDelete},
        {kxcToggleOvrMode, &TCustomKXEditView::ToggleOvrMode},
        {kxcDeleteBack, &TCustomKXEditView::EditDeleteBack},
        {kxcTab, &TCustomKXEditView::EditTab},
        {kxcUnTab, &TCustomKXEditView::EditUnTab},
        {kxcUndo, &TCustomKXEditView::EditUndo},
        {kxcRedo, &TCustomKXEditView::EditRedo},
        {kxcUnIndent, &TCustomKXEditView::EditUnIndent},
        {kxcInsertLine, &TCustomKXEditView::EditInsertLine},
        {kxcDeleteWord, &TCustomKXEditView::EditDeleteWord},
        {kxcDeleteLine, &TCustomKXEditView::EditDeleteLine},
        {kxcDeleteToLineEnd, &TCustomKXEditView::EditDeleteToLineEnd},
        {kxcLowerCase, &TCustomKXEditView::EditLowerCase},
        {kxcUpperCase, &TCustomKXEditView::EditUpperCase},
        {kxcReplace, &TCustomKXEditView::EditReplace},
        {kxcInsertCodeTemplate, &TCustomKXEditView::EditInsertCodeTemplate},
    };
    // Kept out of the table because EditIndent takes an argument, while the table holds methods
    // without one.
    if (Command == kxcIndent) {
        EditIndent(false);
        return;
    }
    for (const auto& o : kOps)
        if (o.Command == Command) {
            (this->*o.Op)();
            return;
        }
}

// ---- keys, mouse, cursor

void TCustomKXEditView::KeyDown(uint16_t& Key, vcl::TShiftState Shift) {
    // A keystroke that ran a command (or began a two-stroke sequence) types
    // no character: Ctrl+K, N converts to upper case and inserts no "n".
    struct TUsed {
        // Holds references, so its destructor sees the final value of Key on every return path.
        // FKeyUsed then tells KeyPress whether to swallow the character that follows.
        uint16_t& K;
        bool& Used;
        ~TUsed() { Used = K == 0; }
    } used{Key, FKeyUsed};
    FKeyUsed = false;
    if (Key == 0) return;
    TCustomKXTextView::KeyDown(Key, Shift);
    // With ExecShortCuts on, the command table decides alone, and the fixed keys below would
    // otherwise run even when they are not bound.
    if (Key == 0 || ExecShortCuts()) return;
    const bool shift = Shift.Contains(vcl::ssShift);
    const bool ctrl = Shift.Contains(vcl::ssCtrl);
    const bool alt = Shift.Contains(vcl::ssAlt);
    if (alt) return;
    switch (Key) {
    case vcl::VK_BACK:
        EditDeleteBack();
        break;
    case vcl::VK_DELETE:
        shift ? EditCut() : EditDelete();
        break;
    case vcl::VK_TAB:
        if (ctrl) return;
        shift ? EditUnTab() : EditTab();
        break;
    case vcl::VK_INSERT:
        // Ctrl is tested first, so Ctrl+Shift+Insert copies.
        ctrl ? EditCopy() : shift ? EditPaste() : ToggleOvrMode();
        break;
    default:
        if (!ctrl || shift) return;
        switch (Key) {
        case 'A':
            EditSelectAll();
            break;
        case 'C':
            EditCopy();
            break;
        case 'V':
            EditPaste();
            break;
        case 'X':
            EditCut();
            break;
        case 'Y':
            EditRedo();
            break;
        case 'Z':
            EditUndo();
            break;
        default:
            return;
        }
    }
    // Only handled keys get here; the others return earlier and keep their value, so their
    // character can still be typed.
    Key = 0;
}

void TCustomKXEditView::KeyPress(char& Key) {
    // Reading the flag also clears it, so one used keystroke swallows one character at most.
    if (std::exchange(FKeyUsed, false)) return;
    TCustomKXTextView::KeyPress(Key);
    if (Key == 0) return;
    if (FAutoHideCursor) FPointerHidden = true;
    // The cast matters where char is signed: bytes from 0x80 up would otherwise arrive as negative
    // numbers.
    TypeChar(vcl::Cp1252ToUnicode(static_cast<unsigned char>(Key)));
}

void TCustomKXEditView::KeyPressW(char32_t& Ch) {
    // A character beyond the code page reaches a UTF-8 document directly.
    if (Utf8() && Ch >= 0x80) {
        // This path does not go through KeyPress, so it has to test and clear the flag itself.
        if (std::exchange(FKeyUsed, false)) return;
        if (FAutoHideCursor) FPointerHidden = true;
        TypeChar(Ch);
        return;
    }
    TCustomKXTextView::KeyPressW(Ch);
}

void TCustomKXEditView::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    FPointerHidden = false;
    TCustomKXTextView::MouseDown(Button, Shift, X, Y);
}

void TCustomKXEditView::MouseMove(vcl::TShiftState Shift, int X, int Y) {
    FPointerHidden = false;
    TCustomKXTextView::MouseMove(Shift, X, Y);
}

void TCustomKXEditView::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    FPointerHidden = false;
    TCustomKXTextView::MouseUp(Button, Shift, X, Y);
}

void TCustomKXEditView::DoEnter() {
    FPointerHidden = false;
    TCustomKXTextView::DoEnter();
}

void TCustomKXEditView::DoExit() {
    FPointerHidden = false;
    TCustomKXTextView::DoExit();
}

vcl::TCursor TCustomKXEditView::GetCursorAt(int X, int Y) {
    // Typing sets the flag when FAutoHideCursor is on; the mouse, enter and exit handlers above
    // clear it, so the pointer returns with the first movement.
    if (FPointerHidden) return vcl::crNone;
    return TCustomKXTextView::GetCursorAt(X, Y);
}

} // namespace kx
