// The content of the fold hint, the go-to targets and the mark commands of the
// text view, on the document and the view's line table (no window involved).
#pragma once

#include "kxtextedit/KXLineStates.h"
#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXTextDoc.h"

#include <functional>
#include <string>
#include <string_view>

namespace kx {

// What the fold hint window shows: the parser's class, whether the lines
// were cut short, the document lines shown and the tab width.
struct TKXHintData {
    TKXParserClass ParserClass = nullptr;
    bool Truncated = false;
    int FirstLine = -1;
    int LastLine = -1;
    int TabWidth = 4;
};

// At most this many hidden lines show in a fold hint.
constexpr int kFoldHintLines = 10;

// The fold hint for document line Line: empty (and Data untouched) when the
// line is not a collapsed fold start. Otherwise the lines from Line + 1 to its
// last child, at most ten ("\r\n..." follows when more are hidden), tabs
// expanded to TabWidth, their common indentation removed, joined by CR LF,
// trailing white space trimmed; Data describes what is shown.
std::string FoldHintText(TKXTextDocument& Doc, const TLineStates& Table, int Line, int TabWidth,
                         TKXHintData& Data);
// The same with the view's own expansion of a line's bytes to cells (tabs to
// blanks, multi-byte characters), e.g. for lines shown as UTF-8.
using TKXExpandFn = std::function<std::string(std::string_view Line)>;
std::string FoldHintText(TKXTextDocument& Doc, const TLineStates& Table, int Line, int TabWidth,
                         TKXHintData& Data, const TKXExpandFn& Expand);

// Tabs expanded to the next multiple of TabWidth with blanks (no marks).
std::string ExpandTabs(std::string_view Text, int TabWidth);

// GotoLine: Line clamped to the document, its collapsed enclosing blocks
// expanded; the line the caret goes to (at X 0). -1 for an empty table.
int GotoLineTarget(TKXTextDocument& Doc, TLineStates& Table, int Line);

// GotoBookMark: the first line carrying bookmark Number (1..10) with its
// enclosing blocks expanded, or -1 when no line carries it.
int GotoBookmarkLine(TKXTextDocument& Doc, TLineStates& Table, uint8_t Number);

// ToggleBookmark on the caret's document line.
void ToggleBookmarkLine(TKXTextDocument& Doc, int Line, uint8_t Number);

// ToggleBreakPoint for display row Row: nothing unless Enabled; the document
// toggles the row's line between 0 and 1 (and tells the views). Returns
// whether the state changed.
bool ToggleBreakPointRow(TKXTextDocument& Doc, const TLineStates& Table, int Row, bool Enabled);

} // namespace kx
