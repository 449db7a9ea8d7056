// The edit view: replacing the current match and replacing all matches.
//
// Replace takes the current find range only when it is a match of the
// current search (text and options), so a range left by another search is
// not overwritten. Replace All works in the range it started with, even when
// its first replacement empties the selection; every step makes progress (a
// forward step goes on behind the inserted text, a backward one before the
// match), so it always ends; it wraps around at most once, when OnFindEnd
// asks for it.
//
// While replacing all the document's update counter is up, so views hear of
// the change once at the end (one repaint); a replacement that holds a line
// break changes line numbers, and then every change is broadcast as usual.
#include "kxtextedit/KXEditVw.h"
#include "kxtextedit/KXFindOpts.h"
#include "platform/gui/Forms.h"

#include <algorithm>

namespace kx {

using vcl::TPoint;


void TCustomKXEditView::InitFindOptions() {
    TCustomKXTextView::InitFindOptions();
    TKXFindOptions& o = FindOptions();
    o.OnReplace = [this](vcl::TObject*) { KXReplaceEvent(); };
    o.OnReplaceAll = [this](vcl::TObject*) { KXReplaceAllEvent(); };
}

void TCustomKXEditView::EditReplace() {
    if (!CanEdit()) return;
    InitFindOptions();
    FindOptions().ExecuteReplace();
}

bool TCustomKXEditView::DoReplaceRange(TKXTextRange Range, std::string_view Text, uint8_t UndoKind) {
    TKXTextDocument* d = Document();
    if (!d || Range.Start.X == -1) return false;
    const bool reversed = vcl::PointLess(Range.End, Range.Start);
    if (reversed) std::swap(Range.Start, Range.End);
    TKXTextRange del = Range;
    d->DeleteText(this, UndoSel(), true, UndoKind, del);
    TPoint p = Range.Start;
    InsertText(UndoSel(), p, false, UndoKind, Text);
    const TKXTextRange found = reversed ? TKXTextRange{Range.Start, Range.Start}
                                        : TKXTextRange{Range.Start, p};
    SetCursorPos(found.End, false);
    SetAnchor(found.End);
    SetSelection({found.End, found.End}, false);
    SetFindRange(found);
    return true;
}

void TCustomKXEditView::KXReplaceEvent() {
    TKXTextDocument* d = Document();
    if (!d || !CanEdit()) return;
    TKXFindOptions& o = FindOptions();
    const TKXTextRange r = FindRange();
    {
        TEditGroup g(*this, urReplace, LastEditKind() == ekReplace);
        vcl::THourGlass busy;
        if (r.Start.X != -1 && d->IsFindMatch(r, o.FindText, o.Options))
            DoReplaceRange(r, o.ReplaceText, urReplace);
        DoFind();
    }
    SetLastEditKind(ekReplace);
    SetCursorPos(GetCursorPos(), true);
}

int TCustomKXEditView::ReplacePass(TKXTextRange Range, bool Backward, int& First, int& Last) {
    TKXTextDocument* d = Document();
    TKXFindOptions& o = FindOptions();
    const bool breaks = o.ReplaceText.find_first_of("\r\n") != std::string::npos;
    int n = 0;
    // Forward, the replacements happen before the range end, which keeps its
    // distance from the document's end; backward, they happen behind the
    // range start, which keeps its place.
    const int endLines = d->Count() - 1 - Range.End.Y;
    const int endChars = d->GetLength(Range.End.Y) - std::min(Range.End.X, d->GetLength(Range.End.Y));
    TPoint from = Backward ? Range.End : Range.Start;
    for (;;) {
        TKXTextRange r;
        if (Backward) {
            r = {Range.Start, from};
        } else {
            const int y = d->Count() - 1 - endLines;
            r = {from, {d->GetLength(y) - endChars, y}};
            if (vcl::PointLess(r.End, r.Start)) break;
        }
        const TPoint rangeEnd = r.End;
        if (!d->Find(r, o.FindText, Backward ? 1 : 0, o.Options)) break;
        First = std::min(First, r.Start.Y);
        Last = std::max(Last, r.Start.Y);
        if (!Backward && !(o.Options & foRegularExpr) && !breaks) {
            n += ReplaceInLine(r, rangeEnd.Y == r.Start.Y ? rangeEnd.X : -1);
        } else {
            DoReplaceRange(r, o.ReplaceText, urReplaceAll);
            ++n;
        }
        const TPoint c = GetCursorPos();
        from = Backward ? TPoint{c.X - 1, c.Y} : c;
    }
    return n;
}

// The rest of a line's plain-text matches, found as the step-by-step replace
// would find them (each search going on behind the text just inserted), on a
// copy of the line; then one edit takes the whole changed stretch. Match is
// the first match, WindowEnd the end of the range on this line (-1: the
// line's end).
int TCustomKXEditView::ReplaceInLine(const TKXTextRange& Match, int WindowEnd) {
    TKXTextDocument* d = Document();
    TKXFindOptions& o = FindOptions();
    const std::string& repl = o.ReplaceText;
    const int y = Match.Start.Y;
    const std::string_view line = d->GetLine(y);
    std::string cur(line);
    int end = WindowEnd < 0 ? int(cur.size()) : WindowEnd;
    int p = Match.Start.X, len = Match.End.X - Match.Start.X;
    const int spanStart = p;
    int next, n = 0;
    for (;;) {
        cur.replace(size_t(p), size_t(len), repl);
        end += int(repl.size()) - len;
        next = p + int(repl.size());
        ++n;
        if (end - next <= 0) break;
        p = TKXTextDocument::FindInStr(nullptr, o.FindText.c_str(), cur.data(), int(cur.size()),
                                       next, end - next, o.Options & foWholeWord,
                                       o.Options & foMatchCase, len);
        if (p < 0) break;
    }
    const int delta = int(cur.size()) - int(line.size());
    TKXTextRange del{{spanStart, y}, {next - delta, y}};
    d->DeleteText(this, UndoSel(), true, urReplaceAll, del);
    TPoint at{spanStart, y};
    InsertText(UndoSel(), at, false, urReplaceAll,
               std::string_view(cur).substr(size_t(spanStart), size_t(next - spanStart)));
    const TPoint last{next, y};
    SetCursorPos(last, false);
    SetAnchor(last);
    SetSelection({last, last}, false);
    SetFindRange({{next - int(repl.size()), y}, last});
    return n;
}

int TCustomKXEditView::KXReplaceAllEvent() {
    TKXTextDocument* d = Document();
    if (!d || !CanEdit() || d->Count() == 0) return 0;
    TKXFindOptions& o = FindOptions();
    int count = 0;
    int first = d->Count(), last = -1;
    const bool breaks = o.ReplaceText.find_first_of("\r\n") != std::string::npos;
    {
        TEditGroup g(*this, urReplaceAll, LastEditKind() == ekReplaceAll);
        vcl::THourGlass busy;
        const bool back = o.Direction == 1;
        if (!HasSelection() || (o.Options & foSelect)) o.Range = 0;
        const int end = d->Count() - 1;
        TKXTextRange whole =
            o.Range == 0 ? TKXTextRange{{0, 0}, {d->GetLength(end), end}} : GetSelection();
        whole.End.X = std::min(whole.End.X, d->GetLength(whole.End.Y));
        const bool fromCaret = o.Start == 0 && (o.Range == 0 || FindRange().Start.X != -1);
        // Views hear of a change without line breaks once, at the end.
        struct TUpdate {
            TKXTextDocument* D;
            bool On;
            ~TUpdate() {
                if (On) D->EndUpdate();
            }
        } update{d, !breaks};
        if (update.On) d->BeginUpdate();
        struct TSteps {
            bool& F;
            ~TSteps() { F = true; }
        } steps{FRecordFindSteps};
        FRecordFindSteps = false;

        // The current match first, when it is one of this search.
        const TKXTextRange cur = FindRange();
        if (cur.Start.X != -1 && d->IsFindMatch(cur, o.FindText, o.Options)) {
            first = last = std::min(cur.Start.Y, cur.End.Y);
            DoReplaceRange(cur, o.ReplaceText, urReplaceAll);
            ++count;
        }
        const TPoint caret = GetCursorPos();
        TKXTextRange r = whole;
        if (fromCaret) {
            if (back)
                r.End = {caret.X - 1, caret.Y};
            else
                r.Start = caret;
        }
        // Points that the first pass's replacements come before keep their
        // distance from the document's end: the range end, and backward the
        // point the pass began at (the far end of a second pass).
        auto tail = [d](TPoint p) {
            const int len = d->GetLength(p.Y);
            return TPoint{len - std::min(p.X, len), d->Count() - 1 - p.Y};
        };
        auto fromTail = [d](TPoint t) {
            const int y = d->Count() - 1 - t.Y;
            return TPoint{d->GetLength(y) - t.X, y};
        };
        const TPoint begin = back ? r.End : r.Start;
        const TPoint wholeEndTail = tail(whole.End);
        const TPoint beginTail = tail({begin.X + 1, begin.Y});
        count += ReplacePass(r, back, first, last);
        bool again = false;
        if (OnFindEnd) OnFindEnd(this, again);
        if (again && fromCaret) {
            if (back)
                count += ReplacePass({fromTail(beginTail), fromTail(wholeEndTail)}, true, first,
                                     last);
            else
                count += ReplacePass({whole.Start, begin}, false, first, last);
        }
        if (update.On) {
            d->EndUpdate();
            update.On = false;
            if (count > 0) {
                // One change for the views: the lines first..last changed in place.
                TKXTextUpdateContext ctx;
                ctx.StartLine = first;
                ctx.StartPos = {0, first};
                ctx.EndPos = {0, last};
                ctx.FirstValidated = first;
                ctx.LastValidated = last;
                d->UpdateAllViews(nullptr, &ctx, uhTextChanged | uhTextLength);
            }
        }
    }
    // As after a search that found nothing.
    SetFindRange({{-1, -1}, {-1, -1}});
    SetLastEditKind(ekReplaceAll);
    SetCursorPos(GetCursorPos(), true);
    return count;
}

} // namespace kx
