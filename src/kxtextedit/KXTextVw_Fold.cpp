// The text view: fold marks and folding commands, bookmarks, breakpoints,
// brace highlight and jump, go to line, and the fold hint window.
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

namespace {

// The brace the caret stands at: the character before it when that is a
// brace, else the one at it; X -1 when neither is.
TPoint BraceAtCaret(TKXTextDocument& Doc, TKXParser& P, TPoint Caret) {
    std::string_view s = Doc.GetLine(Caret.Y);
    const int x = Caret.X;
    if (x > int(s.size())) return {-1, -1};
    if (x > 0 && P.Braces().Contains(uint8_t(s[size_t(x - 1)]))) return {x - 1, Caret.Y};
    if (x < int(s.size()) && P.Braces().Contains(uint8_t(s[size_t(x)]))) return {x, Caret.Y};
    return {-1, -1};
}

// The partner of the brace at Brace: the same brace adds a level, its
// opposite removes one, both only with the brace's own format byte (so
// braces in strings and comments match only their like).
bool MatchBracesInDoc(TKXTextDocument& Doc, TKXParser& P, TPoint Brace, TPoint& Partner) {
    std::string_view s = Doc.GetLine(Brace.Y);
    if (Brace.X < 0 || Brace.X >= int(s.size())) return false;
    const char b = s[size_t(Brace.X)];
    const char o = P.BraceOpposite(b);
    if (!o) return false;
    const uint8_t* fm = Doc.GetpFormat(Brace.Y);
    const uint8_t f = fm ? fm[Brace.X] : 0;
    const bool back = P.OpenBraces().Contains(uint8_t(o));
    int depth = 1;
    TPoint q = Brace;
    for (;;) {
        if (back) {
            --q.X;
            while (q.X < 0) {
                if (--q.Y < 0) return false;
                q.X = Doc.GetLength(q.Y) - 1;
            }
        } else {
            ++q.X;
            while (q.X >= Doc.GetLength(q.Y)) {
                if (++q.Y >= Doc.Count()) return false;
                q.X = 0;
                if (Doc.GetLength(q.Y) > 0) break;
            }
        }
        const char c = Doc.GetpLine(q.Y)[q.X];
        if (c != b && c != o) continue;
        const uint8_t* qf = Doc.GetpFormat(q.Y);
        if ((qf ? qf[q.X] : 0) != f) continue;
        depth += c == b ? 1 : -1;
        if (depth == 0) {
            Partner = q;
            return true;
        }
    }
}

} // namespace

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
    const int L = Document()->GetLevel(line);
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

void TCustomKXTextView::RestorePositions(const TKXTextRange (&Keep)[2]) {
    // Caret and anchor, then the selection, back through the new display map.
    FCaret = PointFromDoc(Keep[0].Start);
    FAnchor = PointFromDoc(Keep[0].End);
    FSel1 = PointFromDoc(Keep[1].Start);
    FSel2 = PointFromDoc(Keep[1].End);
}

void TCustomKXTextView::InternalExpandLine(int Line, bool Expand, bool WithSiblings) {
    if (!FFolding || !Document() || Line < 0 || Line >= GetLineCount()) return;
    if (!(GetLineFlags(Line) & lfFoldStart)) return;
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
    Document()->ToggleBookmark(DocLine(FCaret.Y), uint8_t(Number));
}

void TCustomKXTextView::GotoBookMark(int Number) {
    if (!Document() || Number < 1 || Number > 10) return;
    const int line = Document()->FindBookmark(uint8_t(Number));
    if (line < 0) return;
    EnsureVisibleLine(line, false);
    FCaret = PointFromDoc({0, line});
    FAnchor = FCaret;
    SetInternalSelection(FAnchor, FCaret, false);
    EnsureVisiblePoint(FCaret, true);
    UpdateCaret();
}

void TCustomKXTextView::ToggleBreakPoint(int Row) {
    if (!FEnableBreakpoints || !Document()) return;
    const int line = DocLine(Row);
    if (line >= 0) Document()->ToggleBreakPoint(line);
}

// ---- braces

void TCustomKXTextView::UpdateBraceRange() {
    TKXTextDocument* d = Document();
    TKXParser* p = d ? d->GetParser() : nullptr;
    const TKXTextRange none{{-1, -1}, {-1, -1}};
    if (!FHighLightBraces || !p || GetLineCount() == 0 ||
        (GetLineCount() == 1 && GetLineLength(0) == 0)) {
        SetInternalBraceRange(none);
        return;
    }
    const TPoint caret = GetCursorPos();
    const TPoint brace = BraceAtCaret(*d, *p, caret);
    if (brace.X < 0) {
        SetInternalBraceRange(none);
        return;
    }
    TPoint partner{-1, -1};
    FBracesMatched = MatchBraces(brace, partner);
    if (FBracesMatched && partner.Y >= 0 && partner.Y < GetLineCount() &&
        FLineStates->GetVisible(partner.Y))
        SetInternalBraceRange({brace, partner});
    else
        SetInternalBraceRange({brace, {-1, -1}});
}

bool TCustomKXTextView::MatchBraces(TPoint P, TPoint& Partner) {
    TKXTextDocument* d = Document();
    TKXParser* p = d ? d->GetParser() : nullptr;
    if (!p || P.Y < 0 || P.Y >= GetLineCount()) return false;
    return MatchBracesInDoc(*d, *p, P, Partner);
}

void TCustomKXTextView::SetInternalBraceRange(const TKXTextRange& R) {
    TKXTextRange r = R;
    if (r.Start.Y >= 0 && r.End.Y >= 0 && r.Start.Y != r.End.Y) {
        TPoint& later = r.End.Y > r.Start.Y ? r.End : r.Start;
        later.X = std::min(later.X, GetLineLength(later.Y));
    }
    if (r == FBraceRange) return;
    for (const TPoint& e : {FBraceRange.Start, FBraceRange.End, r.Start, r.End})
        if (e.Y >= 0) {
            const int row = DispRow(e.Y);
            InvalidateLines(row, row);
        }
    FBraceRange = r;
}

void TCustomKXTextView::PrepareBraceBounds() {
    TPoint a = FBraceRange.Start, b = FBraceRange.End;
    auto before = [](TPoint x, TPoint y) {
        if (x.Y < 0) return true;
        if (y.Y < 0) return false;
        return x.Y < y.Y || (x.Y == y.Y && x.X < y.X);
    };
    if (!before(a, b)) std::swap(a, b);
    auto disp = [&](TPoint p) {
        if (p.Y < 0 || p.X < 0) return TPoint{-1, -1};
        if (!FLineStates->GetVisible(p.Y)) return TPoint{-1, -1};
        return TPoint{p.X, DispRow(p.Y)};
    };
    FBraceDisplay = {disp(a), disp(b)};
}

void TCustomKXTextView::GotoMatchBrace(bool Select) {
    TKXTextDocument* d = Document();
    TKXParser* p = d ? d->GetParser() : nullptr;
    if (!p || GetLineCount() == 0) return;
    TPoint brace = BraceAtCaret(*d, *p, GetCursorPos());
    TPoint partner;
    if (brace.X < 0 || !MatchBraces(brace, partner)) return;
    // The earlier of the two moves to the inner side of its brace.
    if (partner.Y < brace.Y || (partner.Y == brace.Y && partner.X < brace.X))
        ++partner.X;
    else
        ++brace.X;
    EnsureVisibleLine(partner.Y, false);
    FCaret = PointFromDoc(partner);
    FAnchor = Select ? PointFromDoc(brace) : FCaret;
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
    if (line < 0 || !(GetLineFlags(line) & lfFoldStart) || FLineStates->GetExpanded(line))
        return {};
    TKXTextDocument& d = *Document();
    int last = d.GetLastChild(line, d.GetLevel(line));
    if (last < 0) last = d.Count() - 1;
    if (last <= line) return {};
    bool truncated = false;
    if (last - line >= 11) {
        last = line + 10;
        truncated = true;
    }
    std::vector<std::string> rows;
    size_t indent = std::string::npos;
    for (int i = line + 1; i <= last; ++i) {
        const TKXCells c = LineCells(i);
        std::u32string cells;
        c.Expand(0, c.Length(), 0, false, cells);
        std::string s;
        for (char32_t ch : cells) {
            if (ch == kxWideTail) continue;
            char b;
            s += vcl::UnicodeToCp1252(ch, b) ? b : '?';
        }
        const size_t lead = s.find_first_not_of(' ');
        if (lead != std::string::npos) indent = std::min(indent, lead);
        rows.push_back(std::move(s));
    }
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) text += "\r\n";
        if (indent != std::string::npos && rows[i].size() >= indent) text += rows[i].substr(indent);
    }
    if (truncated) text += "\r\n...";
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.pop_back();
    FHintData.ParserClass = d.GetParser() ? d.GetParser()->ClassType() : nullptr;
    FHintData.Truncated = truncated;
    FHintData.FirstLine = line + 1;
    FHintData.LastLine = last;
    FHintData.TabSize = FTabDefault;
    return text;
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
