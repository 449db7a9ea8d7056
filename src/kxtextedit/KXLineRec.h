// The per-line record the parser reads and writes, the line flags and the
// state-range carried from one line to the next.
//
// The document keeps its lines in a compact layout of its own; ParseLine is
// handed TKXLineRec values that stand for a line only for the duration of the
// call (Text and Formats point into the document's storage).
#pragma once

#include <cstdint>

namespace kx {

// Line flags. Only lfDirty is set by the document; the parser sets the others.
enum TKXLineFlag : uint16_t {
    lfDirty = 0x0001,
    lfHasTab = 0x0002,
    lfFoldStart = 0x0004,
    lfFoldEnd = 0x0010,
    lfStringEol = 0x0020,
    lfErrorLine = 0x0040,
    lfErrorAtEol = 0x0080,
    lfReadOnly = 0x0100,
};

// Scanner start state (low word) and the language's range bits (high word) in
// force at the end of a line. Both -1: not computed yet.
struct TKXStateRange {
    int32_t State = -1;
    int32_t Range = -1;
    constexpr uint64_t Cookies() const {
        return uint64_t(uint32_t(State)) | (uint64_t(uint32_t(Range)) << 32);
    }
    static constexpr TKXStateRange FromCookies(uint64_t c) {
        return {int32_t(uint32_t(c)), int32_t(uint32_t(c >> 32))};
    }
    constexpr bool Known() const { return !(State == -1 && Range == -1); }
    friend constexpr bool operator==(const TKXStateRange&, const TKXStateRange&) = default;
};

struct TKXLineRec {
    char* Text = nullptr; // Length characters, followed by a NUL
    int32_t Length = 0;
    uint8_t* Formats = nullptr; // Length format bytes; nullptr when Length is 0
    uint16_t Flags = lfDirty;
    uint8_t Breakpoint = 0;
    uint8_t ValidCodes = 0;
    uint8_t Bookmark = 0;
    TKXStateRange EndState;
    int32_t Level = 0;
};

// Where a scan of a line stopped between two tokens, with all that the scan
// needs to go on from there: a line too long to scan in one go is scanned in
// steps, each from the point where the one before stopped.
struct TKXScanPoint {
    int32_t Pos = 0; // the formats before it are written
    // The lexer.
    int32_t State = 0, Rule = 0, RetVal = -1, MatchCount = 0, ScannedLen = 0, TokenStart = 0;
    uint32_t Range = 0;
    uint16_t StartState = 0, AtLineStart = 1;
    char CurChar = 0, LastChar = 0;
    bool Rejected = false, Done = false;
    // The parser: its progress guard and the line's flags and level so far.
    int32_t Before = 0, Stalled = 0;
    uint16_t Flags = 0;
    int32_t Level = 0;
    // A language's own state (ScanExtra).
    int32_t Extra[2] = {};
    // The same point Delta bytes further on (the text before it grew by Delta).
    void Shift(int32_t Delta) {
        Pos += Delta;
        TokenStart += Delta;
        Before += Delta;
    }
    friend bool operator==(const TKXScanPoint&, const TKXScanPoint&) = default;
};

} // namespace kx
