/*
 * Finds brace pairs by walking the document one character at a time. BraceAtCaret picks the brace,
 * MatchBraces walks from it with Step and a nesting counter, and on top of these two BraceRangeAt
 * yields the range to highlight and MatchBraceTarget the jump. A highlight range is in document
 * points until DisplayBraceBounds turns its rows into display rows, so LimitBraceRange, which
 * reads line lengths, has to come before that.
 */
#include "kxtextedit/KXBraces.h"

#include "kxtextedit/KXParsers.h"

#include <utility>

namespace kx {

namespace {

bool EmptyDocument(TKXTextDocument& Doc) {
    return Doc.Count() == 0 || (Doc.Count() == 1 && Doc.GetLength(0) == 0);
}

bool IsBrace(TKXParser& P, char C) {
    return P.Braces().Contains(uint8_t(C));
}

// One character back or forward, over line ends and empty lines; false off
// the document or past the line budget.
bool Step(TKXTextDocument& Doc, TPoint& Q, bool Back, int& Lines) {
    if (Back ? Q.X > 0 : Q.X + 1 < Doc.GetLength(Q.Y)) {
        Q.X += Back ? -1 : 1;
        return true;
    }
    for (int y = Q.Y + (Back ? -1 : 1); y >= 0 && y < Doc.Count(); y += Back ? -1 : 1) {
        if (Lines >= 0 && --Lines < 0) return false;
        const int len = Doc.GetLength(y);
        if (len == 0) continue;
        Q = TPoint(Back ? len - 1 : 0, y);
        return true;
    }
    return false;
}

} // namespace

bool BraceAtCaret(TKXTextDocument& Doc, TPoint Caret, TPoint& Brace) {
    TKXParser* parser = Doc.GetParser();
    if (!parser || EmptyDocument(Doc) || Caret.Y < 0 || Caret.Y >= Doc.Count()) return false;
    const std::string_view line = Doc.GetLine(Caret.Y);
    if (Caret.X < 0 || Caret.X > int(line.size())) return false;
    if (Caret.X > 0 && IsBrace(*parser, line[size_t(Caret.X - 1)])) {
        Brace = TPoint(Caret.X - 1, Caret.Y);
        return true;
    }
    if (Caret.X < int(line.size()) && IsBrace(*parser, line[size_t(Caret.X)])) {
        Brace = Caret;
        return true;
    }
    return false;
}

bool MatchBraces(TKXTextDocument& Doc, TPoint P, TPoint& Q, int MaxLines, bool Shown) {
    // Formats only as far as the walk reads them: a long line is scanned no further.
    auto formats = [&](int line, int end) {
        return Shown ? Doc.GetpFormatShown(line, end) : Doc.GetpFormatPart(line, end);
    };
    TKXParser* parser = Doc.GetParser();
    if (!parser || P.Y < 0 || P.Y >= Doc.Count() || P.X < 0 || P.X >= Doc.GetLength(P.Y))
        return false;
    const char b = Doc.GetLine(P.Y)[size_t(P.X)];
    const uint8_t f = formats(P.Y, P.X + 1)[P.X];
    const char o = parser->BraceOpposite(b);
    if (o == 0) return false;
    // If the opposite is an opening brace, the one at P closes, so the partner lies before it.
    const bool back = parser->OpenBraces().Contains(uint8_t(o));
    int depth = 1;
    int lines = MaxLines > 0 ? MaxLines : -1;
    TPoint q = P;
    while (Step(Doc, q, back, lines)) {
        const char c = Doc.GetLine(q.Y)[size_t(q.X)];
        if (c != b && c != o) continue;
        if (formats(q.Y, q.X + 1)[q.X] != f) continue;
        // Braces like the one at P nest deeper, opposites close a level. From the first brace of
        // (a(b)) the depth goes 1, 2, 1, 0 and the match is at X 5.
        depth += c == b ? 1 : -1;
        if (depth == 0) {
            Q = q;
            return true;
        }
    }
    return false;
}

TKXBraceRange BraceRangeAt(TKXTextDocument& Doc, const TLineStates& Table, TPoint Caret,
                           bool Enabled, int MaxLines) {
    TKXBraceRange r;
    TPoint brace, partner;
    if (!Enabled || !BraceAtCaret(Doc, Caret, brace)) return r;
    r.Start = brace;
    r.Matched = MatchBraces(Doc, brace, partner, MaxLines, true);
    // A partner on a hidden line leaves End unset while Matched stays true, which tells this case
    // from a brace without a partner.
    if (r.Matched && partner.Y < Doc.Count() && Table.GetVisible(partner.Y)) r.End = partner;
    return r;
}

TKXBraceRange LimitBraceRange(TKXTextDocument& Doc, TKXBraceRange Range) {
    if (TKXBraceRange::IsSet(Range.Start) && TKXBraceRange::IsSet(Range.End) &&
        Range.Start.Y != Range.End.Y) {
        TPoint& later = Range.Start.Y > Range.End.Y ? Range.Start : Range.End;
        if (later.Y < Doc.Count()) later.X = std::min(later.X, Doc.GetLength(later.Y));
    }
    return Range;
}

TKXBraceRange DisplayBraceBounds(const TLineStates& Table, TKXBraceRange Range) {
    auto before = [](TPoint a, TPoint b) {
        if (!TKXBraceRange::IsSet(a)) return TKXBraceRange::IsSet(b);
        return TKXBraceRange::IsSet(b) && vcl::PointLess(a, b);
    };
    // Ordering comes first, while both rows are still document rows.
    if (before(Range.End, Range.Start)) std::swap(Range.Start, Range.End);
    for (TPoint* p : {&Range.Start, &Range.End})
        if (TKXBraceRange::IsSet(*p)) *p = TPoint(p->X, Table.LineFromDoc(p->Y));
    return Range;
}

bool MatchBraceTarget(TKXTextDocument& Doc, TLineStates& Table, TPoint Caret, bool Select,
                      TPoint& NewAnchor, TPoint& NewCaret) {
    TPoint brace, partner;
    if (!BraceAtCaret(Doc, Caret, brace) || !MatchBraces(Doc, brace, partner)) return false;
    // The inner side of an opening brace.
    if (vcl::PointLess(brace, partner))
        ++brace.X;
    else
        ++partner.X;
    // With Select, (ab) and the caret before the opening brace, the anchor becomes 1 and the caret
    // 3, which selects ab; from behind the closing brace the two are exchanged.
    NewCaret = partner;
    NewAnchor = Select ? brace : partner;
    Table.EnsureVisibleLine(partner.Y);
    return true;
}

} // namespace kx
