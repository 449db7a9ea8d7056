/*
 * Translates between byte offsets in a line and screen columns, where a tab runs to the next tab
 * stop, some characters take two cells and, in UTF-8 lines, a character may span several bytes.
 * Step measures one character; ColumnOf, OffsetOfColumn and OffsetAtCell add up such steps from a
 * mark that Seek finds, skip tab-free single-byte runs with RunEnd, and need no walk on plain
 * lines. The marks live outside the object: after an edit MoveMarks adjusts them, called on a
 * TKXCells over the changed text. Offsets past the end count one cell each.
 */
#include "kxtextedit/KXCells.h"

#include "platform/core/CodePage.h"

#include <algorithm>
#include <cstring>

namespace kx {

using vcl::Cp1252ToUnicode;

namespace {

// Length of the sequence a lead byte opens (0: not a lead byte).
int SeqLen(unsigned char c) {
    // Bytes 0x80 to 0xBF are tails, 0xC0 and 0xC1 could open nothing but overlong forms, and from
    // 0xF5 on the value would exceed U+10FFFF.
    if (c < 0x80) return 1;
    if (c < 0xC2) return 0;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    if (c < 0xF5) return 4;
    return 0;
}

bool IsTail(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes the well-formed sequence at s[i] (n bytes); U+FFFD when it is not one.
char32_t Decode(std::string_view s, size_t i, int& n) {
    // n comes back as 1 for malformed input, so a caller that advances by n moves past one bad
    // byte and tries again at the next.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const size_t left = s.size() - i;
    n = SeqLen(p[0]);
    if (n == 1) return p[0];
    if (n == 0 || size_t(n) > left) {
        n = 1;
        return 0xFFFD;
    }
    for (int k = 1; k < n; ++k)
        if (!IsTail(p[k])) {
            n = 1;
            return 0xFFFD;
        }
    // The mask strips the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t c = p[0] & (0x7F >> n);
    for (int k = 1; k < n; ++k) c = (c << 6) | (p[k] & 0x3F);
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values beyond Unicode: E0 80 80 decodes to 0, below
    // the 0x800 that three bytes must reach.
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        n = 1;
        return 0xFFFD;
    }
    return c;
}

} // namespace

bool ValidUtf8(std::string_view Text, bool& Multi) {
    Multi = false;
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        // ASCII 32 bytes at a time, then eight (whole files pass through here).
        while (i + 32 <= n) {
            uint64_t w[4];
            std::memcpy(w, Text.data() + i, 32);
            if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080u) break;
            i += 32;
        }
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, Text.data() + i, 8);
            if (!(w & 0x8080808080808080u)) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(Text[i]) < 0x80) {
            ++i;
            continue;
        }
        int len;
        if (Decode(Text, i, len) == 0xFFFD && len == 1) {
            // A literal U+FFFD (EF BF BD) decodes with len 3.
            return false;
        }
        Multi = true;
        i += size_t(len);
    }
    return true;
}

TKXCells::TKXCells(std::string_view Text, int TabSize, bool Utf8, bool MayHaveTab,
                   TKXCellMarks* Marks)
    : FText(Text), FMarks(Marks), FTab(std::max(TabSize, 1)), FUtf8(Utf8),
      FMayHaveTab(MayHaveTab) {
    // Plain means one byte is one cell, so offsets and columns are equal. MayHaveTab false is
    // taken without a look at the text, so it has to be right.
    FPlain = !Utf8 && (!MayHaveTab || std::memchr(Text.data(), '\t', Text.size()) == nullptr);
}

// Text before X is unchanged, so marks up to X stay. With X 10, Del 2 and Ins 5, a mark at 11 is
// dropped and marks from 12 on move by 3 bytes; their columns move by shift, which can differ from
// mark to mark because of tabs.
void TKXCells::MoveMarks(TKXCellMarks& Marks, int X, int Del, int Ins) const {
    auto& P = Marks.Points;
    auto byteAtLeast = [&](int b) {
        return size_t(std::lower_bound(P.begin(), P.end(), b,
                                       [](const std::pair<int, int>& p, int v) {
                                           return p.first < v;
                                       }) -
                      P.begin());
    };
    const size_t keep = byteAtLeast(X + 1);               // marks at or before X
    const size_t moved = byteAtLeast(std::max(X + 1, X + Del)); // the first after the change
    const int delta = Ins - Del;
    if (moved == P.size()) {
        P.resize(keep);
        return;
    }
    // The shift of the columns at the first moved mark, walking the line as
    // it is now from the last mark kept.
    int i = keep ? P[keep - 1].first : 0, col = keep ? P[keep - 1].second : 0;
    auto walk = [&](int to) {
        while (i < to && i < Length()) {
            int n;
            col += Step(i, col, n);
            i += n;
        }
    };
    walk(P[moved].first + delta);
    int shift = col - P[moved].second;
    auto stop = [this](int c) { return c + FTab - c % FTab; };
    for (size_t j = moved; j < P.size(); ++j) {
        const int from = P[j].first + delta, here = shift;
        // A shift that is a multiple of FTab passes tabs unchanged. Otherwise the first tab
        // absorbs it: with FTab 8, a tab at old column 5 that moves to 6 still ends at 8, so the
        // shift becomes 0; one moved from 7 to 8 now ends at 16 instead of 8, so it becomes 8.
        if (here % FTab != 0 && FMayHaveTab && j + 1 < P.size()) {
            // A tab before the next mark evens the shift out to whole tab stops.
            const int to = P[j + 1].first + delta;
            if (const void* t = std::memchr(FText.data() + from, '\t', size_t(to - from))) {
                i = from;
                col = P[j].second + here;
                walk(int(static_cast<const char*>(t) - FText.data()));
                shift = stop(col) - stop(col - here);
            }
        }
        P[j] = {from, P[j].second + here};
    }
    P.erase(P.begin() + long(keep), P.begin() + long(moved));
}

int TKXCells::RunEnd(int I, int Limit) const {
    if (FUtf8 || I >= Limit) return I;
    if (FMarks) {
        // Up to where the next mark is due, so that the walk notes it there.
        const int due =
            (FMarks->Points.empty() ? 0 : FMarks->Points.back().first) + TKXCellMarks::kStep;
        if (due > I) Limit = std::min(Limit, due);
    }
    const void* t = std::memchr(FText.data() + I, '\t', size_t(Limit - I));
    return t ? int(static_cast<const char*>(t) - FText.data()) : Limit;
}

// By byte the mark may lie exactly on Key; by column it must lie before it, so that the character
// reaching Key is still walked. With marks at columns 100 and 200, column Key 200 starts from 100.
void TKXCells::Seek(bool ByColumn, int Key, int& I, int& Col) const {
    I = Col = 0;
    if (!FMarks || FMarks->Points.empty()) return;
    const auto& P = FMarks->Points;
    auto it = ByColumn ? std::lower_bound(P.begin(), P.end(), Key,
                                          [](const std::pair<int, int>& p, int k) {
                                              return p.second < k;
                                          })
                       : std::upper_bound(P.begin(), P.end(), Key,
                                          [](int k, const std::pair<int, int>& p) {
                                              return k < p.first;
                                          });
    if (it == P.begin()) return;
    --it;
    I = it->first;
    Col = it->second;
}

int TKXCells::CharBytes(int X) const {
    if (X < 0 || X >= Length() || !FUtf8) return 1;
    int n;
    Decode(FText, size_t(X), n);
    return n;
}

int TKXCells::CharStart(int X) const {
    if (!FUtf8 || X <= 0 || X >= Length()) return std::max(X, 0);
    int i = X;
    // At most three tail bytes precede the lead byte of a sequence.
    while (i > 0 && X - i < 3 && IsTail(uint8_t(FText[size_t(i)]))) --i;
    int n;
    Decode(FText, size_t(i), n);
    // A tail byte belongs to the sequence before it if that decodes far enough: for a two-byte
    // character at 4, X 5 gives 4. A stray tail is its own character and X stays.
    return i + n > X ? i : X;
}

int TKXCells::NextChar(int X) const {
    return X + CharBytes(X);
}

int TKXCells::PrevChar(int X) const {
    if (X <= 0) return 0;
    if (X > Length()) return X - 1;
    return CharStart(X - 1);
}

int TKXCells::Step(int X, int Col, int& Bytes) const {
    if (X >= Length()) {
        Bytes = 1;
        return 1;
    }
    const unsigned char c = uint8_t(FText[size_t(X)]);
    if (c == '\t') {
        Bytes = 1;
        // At column 5 with FTab 8 the tab takes 3 cells; on a stop it takes the full 8.
        return FTab - Col % FTab;
    }
    if (!FUtf8 || c < 0x80) {
        Bytes = 1;
        return 1;
    }
    return CellWidth(Decode(FText, size_t(X), Bytes));
}

int TKXCells::ColumnOf(int X) const {
    if (X <= 0) return 0;
    if (FPlain) return X;
    const int len = Length();
    int col, i;
    Seek(false, X, i, col);
    while (i < X && i < len) {
        Note(i, col);
        if (const int e = RunEnd(i, std::min(X, len)); e > i) {
            col += e - i;
            i = e;
            continue;
        }
        int n;
        col += Step(i, col, n);
        i += n;
    }
    // Past the end one column per position is added. An X inside a multi-byte character gives the
    // column after that character, as the walk stops at or beyond X.
    return col + std::max(0, X - std::max(i, len));
}

int TKXCells::OffsetOfColumn(int Col) const {
    if (Col <= 0) return 0;
    if (FPlain) return Col;
    const int len = Length();
    int col, i;
    Seek(true, Col, i, col);
    while (i < len) {
        Note(i, col);
        if (const int r = RunEnd(i, len); r > i) {
            // The first character of the run whose cell reaches Col.
            const int k = i + std::max(0, Col - col - 1);
            if (k < r) return k + 1;
            col += r - i;
            i = r;
            continue;
        }
        int n;
        const int e = col + Step(i, col, n);
        // A column inside a character goes to the offset after it, except in the near half of a
        // tab: for a tab from column 0 to 8, columns 1 to 4 give the tab's offset and 5 to 8 the
        // one behind it.
        if (e >= Col) {
            if (FText[size_t(i)] == '\t' && Col <= e - FTab / 2) return i;
            return i + n;
        }
        col = e;
        i += n;
    }
    return len + (Col - col);
}

// Unlike OffsetOfColumn this does not round: each cell of a tab or wide character gives that
// character's start. Cell + 1 as the key lets Seek use a mark that stands exactly on Cell.
int TKXCells::OffsetAtCell(int Cell) const {
    if (Cell < 0) return 0;
    if (FPlain) return Cell;
    const int len = Length();
    int col, i;
    Seek(true, Cell + 1, i, col);
    while (i < len) {
        Note(i, col);
        if (const int r = RunEnd(i, len); r > i) {
            if (col + (r - i) > Cell) return i + (Cell - col);
            col += r - i;
            i = r;
            continue;
        }
        int n;
        const int e = col + Step(i, col, n);
        if (e > Cell) return i;
        col = e;
        i += n;
    }
    return len + (Cell - col);
}

char32_t TKXCells::CodePoint(int X) const {
    if (X < 0 || X >= Length()) return U' ';
    const unsigned char c = uint8_t(FText[size_t(X)]);
    if (!FUtf8 || c < 0x80) return Cp1252ToUnicode(c);
    int n;
    return Decode(FText, size_t(X), n);
}

TKXCharClass TKXCells::CharClass(int X) const {
    const char32_t c = CodePoint(X);
    if (c == ' ' || (c >= 9 && c <= 13)) return kxccSpace;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return kxccWord;
    // The two exceptions are the multiplication and division signs, which sit among the Latin-1
    // letters.
    if (c >= 0xC0 && c <= 0xFF) return c == 0xD7 || c == 0xF7 ? kxccPunct : kxccWord;
    // Beyond Latin-1 (cp1252 letters such as Š, UTF-8 letters): letters unless
    // they come from the punctuation, symbol and CJK punctuation blocks.
    if (c > 0xFF && c != 0xFFFD && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F) &&
        !(c >= 0xFF00 && c <= 0xFF0F))
        return kxccWord;
    return kxccPunct;
}

int TKXCells::CellWidth(char32_t C) {
    if (C < 0x1100) return 1;
    // East Asian wide and full-width ranges.
    static constexpr char32_t kWide[][2] = {
        {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
        {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
        {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
        {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    for (const auto& r : kWide)
        if (C >= r[0] && C <= r[1]) return 2;
    return 1;
}

char32_t TKXCells::Visible(char32_t C) {
    if (C < 0x20) return 0x2400 + C; // control pictures: NUL shows as a NUL sign
    if (C == 0x7F) return 0x2421;
    if (C >= 0x80 && C < 0xA0) return 0xFFFD;
    return C;
}

// Returns the cells the whole run takes, even beyond MaxCells, while at most MaxCells entries are
// appended to Out, which is not cleared. C0 is the column where Start stands, needed so that tabs
// reach the right stops.
int TKXCells::Expand(int Start, int End, int C0, bool Marks, std::u32string& Out,
                     int MaxCells) const {
    End = std::min(End, Length());
    if (Start >= End) return 0;
    // A form feed becomes · only where the run is expanded: with marks, or
    // when the run holds a tab.
    bool expanding = Marks;
    if (!expanding && !FPlain)
        expanding = std::memchr(FText.data() + Start, '\t', size_t(End - Start)) != nullptr;
    int col = C0, added = 0;
    auto put = [&](char32_t c) {
        if (added < MaxCells) {
            Out.push_back(c);
            ++added;
        }
    };
    for (int i = Start; i < End;) {
        const unsigned char b = uint8_t(FText[size_t(i)]);
        if (added >= MaxCells && FPlain) {
            // Cells past the limit only count; on a plain line each byte is one.
            col += End - i;
            break;
        }
        if (b == '\t') {
            const int n = FTab - col % FTab;
            put(Marks ? U'\u00BB' : U' ');
            for (int k = 1; k < n; ++k) put(U' ');
            col += n;
            ++i;
            continue;
        }
        if (b < 0x80 || !FUtf8) {
            char32_t c = Cp1252ToUnicode(b);
            if (b == ' ' && Marks) c = U'\u00B7';
            else if (b == 12 && expanding) c = U'\u00B7';
            else c = Visible(c);
            put(c);
            ++col;
            ++i;
            continue;
        }
        int n;
        const char32_t c = Decode(FText, size_t(i), n);
        const int w = CellWidth(c);
        put(Visible(c));
        // The filler gives a wide character two entries in Out, matching the two cells it takes.
        if (w == 2) put(kxWideTail);
        col += w;
        i += n;
    }
    return col - C0;
}

} // namespace kx
