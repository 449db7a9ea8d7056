// How the bytes of one line become display cells, and back.
//
// The document keeps bytes and byte offsets; only the view knows cells. A line
// is shown either single-byte (each byte one cell, in the display code page
// Windows-1252) or as UTF-8 (one cell per character, two for a wide one). A
// tab fills the cells up to the next multiple of the tab width; every position
// beyond the line's end counts one cell, so the caret can stand in the blank
// space right of the text. Control bytes, NUL and the bytes the code page
// leaves undefined get a visible picture of their own (never nothing).
//
// Offsets handed in are character starts; on a UTF-8 line CharStart,
// NextChar and PrevChar keep every caller on them. A single-byte line without
// tabs maps offsets to columns in constant time, whatever its length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx {

// Whether Text is well-formed UTF-8 (no overlong forms, surrogates or code
// points beyond U+10FFFF); Multi tells whether it holds a multi-byte sequence.
bool ValidUtf8(std::string_view Text, bool& Multi);

// Character classes of word movement and word selection.
enum TKXCharClass : uint8_t { kxccWord, kxccSpace, kxccPunct };

// The second cell of a wide character in Expand's output.
constexpr char32_t kxWideTail = 0;

// Byte offsets of a line with their visual columns, about every kStep bytes
// (each at a character start): a long line with tabs or UTF-8 text is walked
// from the point before the place asked for, and the points are noted as
// the walks pass them. Whoever keeps them moves them with a change
// (TKXCells::MoveMarks).
struct TKXCellMarks {
    static constexpr int kStep = 64 * 1024;
    std::vector<std::pair<int, int>> Points; // (byte, column), rising
};

class TKXCells {
public:
    // MayHaveTab false promises a line without tabs (the lfHasTab flag is off).
    // Marks, when given, are used and extended by the walks over the line.
    TKXCells(std::string_view Text, int TabSize, bool Utf8, bool MayHaveTab = true,
             TKXCellMarks* Marks = nullptr);

    int Length() const { return int(FText.size()); }
    bool Utf8() const { return FUtf8; }
    // Bytes of the character at offset X (1 beyond the end).
    int CharBytes(int X) const;
    // The character start at or before X (X itself beyond the end).
    int CharStart(int X) const;
    int NextChar(int X) const;
    // 0 stays 0.
    int PrevChar(int X) const;
    // Visual column of offset X.
    int ColumnOf(int X) const;
    // Cells of the whole line.
    int CellLength() const { return ColumnOf(Length()); }
    // The offset for visual column Col: the offset after the character whose
    // cells reach Col, but before a tab when Col lies in the first half of its
    // span (the caret lands on the nearer side of a tab).
    int OffsetOfColumn(int Col) const;
    // The first offset whose character ends past cell Cell (hit testing).
    int OffsetAtCell(int Cell) const;
    // The character at X as Unicode (U+FFFD for bytes that stand for nothing).
    char32_t CodePoint(int X) const;
    TKXCharClass CharClass(int X) const;

    // Appends the cells of the characters [Start, End) to Out, the first one
    // at visual column C0, and returns how many cells they take. With Marks
    // a tab shows » in its first cell and a blank shows ·. When the range has
    // no tab and Marks is off, a form feed keeps its own picture; otherwise it
    // shows ·. At most MaxCells are appended (the count returned is still the
    // full one); the second cell of a wide character is kxWideTail.
    int Expand(int Start, int End, int C0, bool Marks, std::u32string& Out,
               int MaxCells = 1 << 30) const;

    // After Del bytes at X were replaced by Ins bytes (this is the line as
    // it is now, without marks): the marks before X stay, those inside the
    // change go, and those after it move with the text. Their columns all
    // move alike once a tab after the change has evened the shift out to
    // whole tab stops, so only the stretch to that tab is walked.
    void MoveMarks(TKXCellMarks& Marks, int X, int Del, int Ins) const;

    // Cells a code point takes (2 for East Asian wide and full-width ones).
    static int CellWidth(char32_t C);
    // The glyph that shows code point C in one cell: control characters get
    // their pictures, C1 controls the replacement character.
    static char32_t Visible(char32_t C);

private:
    // Cells of the character at X starting at column Col, and its byte count.
    int Step(int X, int Col, int& Bytes) const;
    // The walk's start for a byte offset (ByColumn false) or a column: the
    // last mark at or before it (a column: strictly before), else the start.
    void Seek(bool ByColumn, int Key, int& I, int& Col) const;
    // Single-byte text: the end of the run of bytes without a tab from I on
    // (at most to Limit, and to where the next mark is due), each one
    // cell; I itself on UTF-8 text.
    int RunEnd(int I, int Limit) const;
    // Notes a mark where a walk stands, a step past the last one.
    void Note(int I, int Col) const {
        if (FMarks && I >= (FMarks->Points.empty() ? 0 : FMarks->Points.back().first) +
                               TKXCellMarks::kStep)
            FMarks->Points.emplace_back(I, Col);
    }
    std::string_view FText;
    TKXCellMarks* FMarks;
    int FTab;
    bool FUtf8;
    bool FPlain; // single-byte and without tabs: offset = column
    bool FMayHaveTab;
};

} // namespace kx
