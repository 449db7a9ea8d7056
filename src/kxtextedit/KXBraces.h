// Brace matching for the text view: which brace the caret stands at, its
// partner across lines (braces count only against braces of the same format
// byte, so braces inside strings and comments pair only among themselves), the
// highlight range and the targets of the jump to the partner. All positions are
// document points; the view converts them for painting.
#pragma once

#include "kxtextedit/KXLineStates.h"
#include "kxtextedit/KXTextDoc.h"

namespace kx {

// Two document points (X, Y both -1 when unset) and whether they matched.
struct TKXBraceRange {
    TPoint Start{-1, -1};
    TPoint End{-1, -1};
    bool Matched = false;
    static bool IsSet(TPoint P) { return P.X >= 0 && P.Y >= 0; }
    friend bool operator==(const TKXBraceRange&, const TKXBraceRange&) = default;
};

// The brace the caret (a document point) stands at: the character before the
// caret when X > 0 and it is one of the parser's braces, else the character at
// the caret when it is one. False without a parser, on an empty document, past
// the line end, or when neither character is a brace.
bool BraceAtCaret(TKXTextDocument& Doc, TPoint Caret, TPoint& Brace);

// The partner Q of the brace at P: searching backwards for a closing brace,
// forwards for an opening one, across lines (empty lines skipped), counting
// only characters with P's format byte. MaxLines > 0 stops the search after
// that many lines (a caret update need not read a whole huge file); -1 means
// no limit. False when there is none (or P holds no brace with an opposite).
// Shown: formats as the screen reads them (a provisional parse far into a
// file just opened), for the highlight; the jump reads them exactly.
bool MatchBraces(TKXTextDocument& Doc, TPoint P, TPoint& Q, int MaxLines = -1,
                 bool Shown = false);

// The brace range for the caret (UpdateBraceRange): cleared when Enabled is
// off, without a parser, on an empty document or without a brace at the
// caret; otherwise (brace, partner) when the partner lies on a visible line,
// else (brace, unset); Matched tells whether a partner was found.
TKXBraceRange BraceRangeAt(TKXTextDocument& Doc, const TLineStates& Table, TPoint Caret,
                           bool Enabled, int MaxLines = -1);

// SetInternalBraceRange's rule: with both ends set on different lines, the X of
// the later end is limited to its line's length.
TKXBraceRange LimitBraceRange(TKXTextDocument& Doc, TKXBraceRange Range);

// PrepareBraceBounds: the ends ordered (an unset end first) and converted to
// display points; an unset end stays unset (no row).
TKXBraceRange DisplayBraceBounds(const TLineStates& Table, TKXBraceRange Range);

// GotoMatchBrace: false (nothing to do) without a brace at the caret or a
// partner. Otherwise the earlier of brace and partner moves one character to
// the right; without Select the anchor and the caret both go to the partner,
// with Select the anchor goes to the brace and the caret to the partner. The
// partner's enclosing blocks are expanded in Table. Document points.
bool MatchBraceTarget(TKXTextDocument& Doc, TLineStates& Table, TPoint Caret, bool Select,
                      TPoint& NewAnchor, TPoint& NewCaret);

} // namespace kx
