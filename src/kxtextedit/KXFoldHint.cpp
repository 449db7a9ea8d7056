/*
 * Builds the text of a collapsed fold's hint and runs the go-to and mark commands, working only on
 * a document and a line table. The hint path rejects lines that are no collapsed fold start,
 * expands and measures the hidden lines, strips the shared indentation and only then fills Data.
 * The go-to functions open folds through the table, while the mark functions check their input
 * before they touch the document.
 */
#include "kxtextedit/KXFoldHint.h"

#include <algorithm>
#include <vector>

namespace kx {

std::string ExpandTabs(std::string_view Text, int TabWidth) {
    // A width of 0 would make the remainder below divide by zero.
    if (TabWidth < 1) TabWidth = 1;
    std::string s;
    s.reserve(Text.size());
    for (char c : Text) {
        // With width 4, "ab\tc" has 2 bytes when the tab comes, so 4 - 2 % 4 = 2 blanks follow.
        if (c == '\t')
            s.append(size_t(TabWidth - int(s.size()) % TabWidth), ' ');
        else
            s += c;
    }
    return s;
}

std::string FoldHintText(TKXTextDocument& Doc, const TLineStates& Table, int Line, int TabWidth,
                         TKXHintData& Data) {
    return FoldHintText(Doc, Table, Line, TabWidth, Data,
                        [TabWidth](std::string_view s) { return ExpandTabs(s, TabWidth); });
}

std::string FoldHintText(TKXTextDocument& Doc, const TLineStates& Table, int Line, int TabWidth,
                         TKXHintData& Data, const TKXExpandFn& Expand) {
    if (Line < 0 || Line >= Doc.Count() || Line >= Table.Count()) return {};
    if (!(Doc.GetFlag(Line) & lfFoldStart) || Table.GetExpanded(Line)) return {};
    int last = Doc.GetLastChild(Line, -1);
    if (last < 0) last = Doc.Count() - 1;
    if (last <= Line) return {};
    const bool truncated = last - Line > kFoldHintLines;
    if (truncated) last = Line + kFoldHintLines;

    std::vector<std::string> lines;
    size_t indent = std::string::npos;
    for (int i = Line + 1; i <= last; ++i) {
        std::string s = Expand(Doc.GetLine(i));
        const size_t lead = s.find_first_not_of(' ');
        if (lead == std::string::npos)
            s.clear(); // blank lines stay empty and do not count for the indentation
        else
            indent = std::min(indent, lead);
        lines.push_back(std::move(s));
    }
    std::string text;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k) text += "\r\n";
        // Lines with text have at least indent leading blanks, so append starts inside them; leads
        // of 4 and 8 become 0 and 4.
        if (!lines[k].empty()) text.append(lines[k], indent, std::string::npos);
    }
    // Blank lines at the end vanish from the text here, but Data.LastLine still counts them.
    const size_t end = text.find_last_not_of(" \t\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
    if (truncated) text += "\r\n...";

    TKXParser* parser = Doc.GetParser();
    Data.ParserClass = parser ? parser->ClassType() : nullptr;
    Data.Truncated = truncated;
    Data.FirstLine = Line + 1;
    Data.LastLine = last;
    Data.TabWidth = TabWidth;
    return text;
}

int GotoLineTarget(TKXTextDocument& Doc, TLineStates& Table, int Line) {
    if (Table.Count() == 0 || Doc.Count() == 0) return -1;
    // Both counts are above 0 here, so the upper bound is at least 0, as std::clamp needs.
    Line = std::clamp(Line, 0, std::min(Doc.Count(), Table.Count()) - 1);
    Table.EnsureVisibleLine(Line);
    return Line;
}

int GotoBookmarkLine(TKXTextDocument& Doc, TLineStates& Table, uint8_t Number) {
    const int line = Doc.FindBookmark(Number);
    if (line >= 0) Table.EnsureVisibleLine(line);
    return line;
}

void ToggleBookmarkLine(TKXTextDocument& Doc, int Line, uint8_t Number) {
    if (Number < 1 || Number > 10 || Line < 0 || Line >= Doc.Count()) return;
    Doc.ToggleBookmark(Line, Number);
}

bool ToggleBreakPointRow(TKXTextDocument& Doc, const TLineStates& Table, int Row, bool Enabled) {
    const int line = Table.LineFromDisplay(Row);
    if (!Enabled || line < 0 || line >= Doc.Count()) return false;
    // The result comes from comparing the state before and after, not from assuming that the
    // toggle took effect.
    const uint8_t before = Doc.GetBreakpoints(line);
    Doc.ToggleBreakPoint(line);
    return Doc.GetBreakpoints(line) != before;
}

} // namespace kx
