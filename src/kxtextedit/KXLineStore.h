// Compact storage of a text document's lines.
//
// Lines live in blocks of consecutive lines. A block holds the text of its
// lines back to back, each followed by a NUL, a parallel buffer of format bytes
// (allocated when a parsed line of the block needs one), and per line a start
// offset, the flags, an index into the document's table of parse results (end
// state-range, fold level and, for a line whose characters all have one
// format, that format) and, only when any is set, the three mark bytes. What a
// line costs besides its text: the NUL after it, 2 bytes of offset (the low 16
// bits; the block keeps the few lines where the offset passes a multiple of
// 65536, and moves the offsets in place when lines before them change), 1 byte
// of flags, and once parsed a 2-byte result index (4 in a block that holds an
// index above 65535) and, in a block where some line has formats of more than
// one kind (or is longer than kMaxFill), 1 format byte per character and the
// NUL of every line of the block. Inserting or deleting lines moves bytes
// inside one block and the first-line indexes of the blocks after it, never
// every following line; a block that grows past its maximum is split, one that
// shrinks below its minimum merges with a neighbour.
//
// Invariants (CheckInvariants): every block holds at least one line; offsets
// rise strictly and their wrap entries fit them; the byte after each line is
// NUL; Used <= Cap; the block start indexes are the running sums of the
// blocks' line counts; a line kept in one format has 1..kMaxFill characters.
#pragma once

#include "kxtextedit/KXLineRec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kx {

struct TKXParseResult {
    TKXStateRange EndState;
    int32_t Level = 0;
    friend bool operator==(const TKXParseResult&, const TKXParseResult&) = default;
};

// Whether any of n bytes is above 0x7F, a word at a time.
bool HasHighByte(const char* p, size_t n);

class TKXLineStore {
public:
    // Block sizes in bytes: blocks are filled to Target on load, split above
    // Max and merged below Max/8. Small values let tests force splits and merges.
    // Loaded blocks of the default size hold no offset past 65535; a block
    // that edits grow past it keeps wrap entries until it is split.
    explicit TKXLineStore(uint32_t blockTarget = 64 * 1024);
    ~TKXLineStore();
    TKXLineStore(const TKXLineStore&) = delete;
    TKXLineStore& operator=(const TKXLineStore&) = delete;

    int Count() const { return FCount; }
    void Clear();

    // Per-line access; i must be 0..Count()-1.
    char* Text(int i); // Length(i) bytes followed by a NUL
    int Length(int i) const;
    uint16_t Flags(int i) const;
    void SetFlags(int i, uint16_t f);
    // A line of 1..kMaxFill characters that all have one format, parsed while
    // its block has no format buffer, keeps only that format (in its parse
    // result); its format bytes are read from a shared table. Other lines
    // keep theirs in the block's format buffer.
    static constexpr int kMaxFill = 256;
    // The format bytes of line i (contents undefined until the line was
    // parsed); nullptr for an empty line. Valid until the next structural
    // change; a re-parse of line i may leave them showing its former formats.
    const uint8_t* Formats(int i);
    // Gives every character of line i the format v (a line parsed without a parser).
    void FillFormats(int i, uint8_t v);
    TKXParseResult Parse(int i) const;
    void SetParse(int i, const TKXParseResult& r);
    enum TMark : uint8_t { mkBookmark, mkBreakpoint, mkValidCodes };
    uint8_t Mark(int i, TMark m) const;
    void SetMark(int i, TMark m, uint8_t v);
    // The first line whose mark m equals v (v != 0), or -1; skips blocks without marks.
    int FindMark(TMark m, uint8_t v) const;

    // A line record standing for line i, valid until the next structural
    // change; its Formats are for reading only.
    TKXLineRec Record(int i);
    // Writes back what a parser may change in a record: flags and parse result.
    void StoreRecord(int i, const TKXLineRec& r);
    // Parses lines first..last in order: Parse(Ctx, Prev, Line) gets records
    // for the line before (nullptr before line 0) and the line, and what it
    // may change is stored as StoreRecord does (of the line before: its
    // flags, which a fold rule may set from the line after). Parse must not
    // change the store. One block lookup per block instead of several per line.
    // Prev's Formats are for reading only. Returns the format bytes of line
    // last, as Formats(last) would.
    using TParseFn = void (*)(void* Ctx, TKXLineRec* Prev, TKXLineRec* Line);
    const uint8_t* ParseLines(int first, int last, TParseFn Parse, void* Ctx);
    // -1 when line i is not dirty, else the first line of the run of dirty
    // lines that ends at i.
    int DirtyRunStart(int i) const;
    // The same, looking at most Limit lines back: Limit + 1 lines above i
    // (i - Limit - 1) when the run goes on further.
    int DirtyRunStart(int i, int Limit) const;

    // Replaces delCount bytes at x of line i with ins.
    void Splice(int i, int x, int delCount, std::string_view ins);
    // Inserts new lines (fresh records: dirty, no marks, state unknown) before
    // line `at` (at == Count() appends).
    void InsertLines(int at, const std::vector<std::string_view>& texts);
    // Removes count lines from `at` on.
    void DeleteLines(int at, int count);

    // Bulk loading: appends bytes to the line being built, ends it.
    void LoadAppend(const char* p, size_t n);
    void LoadEndLine();
    // Appends n bytes without a CR in which every LF ends a line (the text
    // after the last LF stays open), in one pass; returns the line ends.
    int LoadLines(const char* p, size_t n);
    void LoadFinish(); // ends the last line (always, possibly empty)

    // The text in pieces, a block each, in order: every line's bytes followed
    // by a NUL. Stops when Fn returns false; returns whether it went through.
    // One pass over the bytes, without a lookup per line.
    using TPieceFn = bool (*)(void* Ctx, std::string_view Piece);
    bool ForEachTextPiece(TPieceFn Fn, void* Ctx) const;

    size_t MemoryUsed() const;           // bytes held, for the benchmarks
    int64_t TextBytes() const;           // the lines' characters, without the NULs
    // Whether every character is below 0x80 (one pass over the blocks' bytes).
    bool AllAscii() const;
    std::string CheckInvariants() const; // empty when all hold, else what failed
    int BlockCount() const { return int(FBlocks.size()); }

private:
    struct TBlock;
    std::vector<std::unique_ptr<TBlock>> FBlocks;
    std::vector<int> FStart; // first line index of each block
    int FCount = 0;
    uint32_t FTarget, FMax, FMin;
    // The block FindBlock found last (index and address) and its lines
    // [FHitFirst, FHitFirst + FHitCount), so that sequential and nearby access
    // skips the binary search. Every change of blocks or of their line counts
    // ends in Renumber, which empties it.
    mutable int FHitBlock = 0;
    mutable TBlock* FHitPtr = nullptr;
    mutable int FHitFirst = 0;
    mutable int FHitCount = 0;
    // What a line's parse left: its parse result and, when all its
    // characters have one format, that format.
    static constexpr uint16_t kNoFill = 0x100; // the formats are in the block's buffer
    struct TStoredResult {
        TKXParseResult Parse;
        uint16_t Fill = kNoFill;
        friend bool operator==(const TStoredResult&, const TStoredResult&) = default;
    };
    // Interned results: lines share the few distinct (state, level, fill) triples.
    std::vector<TStoredResult> FResults;
    // State, range, level and fill mixed into every bit, the top bits best.
    static uint64_t Mix(const TStoredResult& r) {
        return (r.Parse.EndState.Cookies() ^
                ((uint64_t(uint32_t(r.Parse.Level)) | (uint64_t(r.Fill) << 32)) *
                 0x100000001B3ull)) *
               0x9E3779B97F4A7C15ull;
    }
    struct THash {
        size_t operator()(const TStoredResult& r) const { return size_t(Mix(r) >> 16); }
    };
    std::unordered_map<TStoredResult, uint32_t, THash> FResultIndex;
    uint32_t FLastResult = 0;
    // Recently interned results by hash, so that most lines skip the map.
    struct TCachedResult {
        TStoredResult Result;
        uint32_t Index = 0; // 0: empty (result 0 is found by FLastResult or the map)
    };
    static constexpr int kResultCacheBits = 6;
    TCachedResult FResultCache[size_t(1) << kResultCacheBits];
    // Loading state.
    TBlock* FLoadBlock = nullptr;
    bool FLoadLineOpen = false;

    // The index of the block holding line.
    int FindBlock(int line) const {
        if (unsigned(line - FHitFirst) < unsigned(FHitCount)) return FHitBlock;
        return FindBlockSlow(line);
    }
    int FindBlockSlow(int line) const;
    // The block holding line, and the line's index k in it.
    TBlock& Locate(int line, size_t& k) const {
        if (unsigned(line - FHitFirst) >= unsigned(FHitCount)) FindBlockSlow(line);
        k = size_t(line - FHitFirst);
        return *FHitPtr;
    }
    const TStoredResult& StoredAt(const TBlock& B, size_t k) const;
    // Line k's format bytes for reading, as Formats gives them.
    uint8_t* StoredFormats(TBlock& B, size_t k, uint32_t off, int32_t length) const;
    TKXLineRec RecordAt(TBlock& B, size_t k);
    TKXLineRec RecordAt(TBlock& B, size_t k, uint32_t off, int32_t length, uint8_t* formats);
    void SetParseIn(TBlock& B, size_t k, uint32_t idx);
    // Whether lines [from, to) of B have format bytes in its buffer to keep.
    bool HasBufferedFormats(const TBlock& B, int from, int to) const;
    // Gives B its format buffer, with the formats of its lines kept in one.
    void EnsureFormatBuffer(TBlock& B) const;
    // Writes the shared formats of B's lines from `from` on into its buffer.
    void FillShared(TBlock& B, int from) const;
    // Appends lines [from, to) of src to dst, format bytes as needed.
    void AppendLines(TBlock& dst, TBlock& src, int from, int to);
    // The index of r in FResults, added when new. The last result interned
    // comes first: neighbouring lines mostly end alike.
    uint32_t Intern(const TStoredResult& r) {
        return FResults[FLastResult] == r ? FLastResult : InternSlow(r);
    }
    uint32_t InternSlow(const TStoredResult& r);
    // Where a parser writes a short line of a block without a format buffer.
    uint8_t FScratch[kMaxFill];
    void Renumber(size_t fromBlock);
    void SplitIfLarge(size_t b);
    void MergeIfSmall(size_t b);
    TBlock* NewLoadBlock();
};

} // namespace kx
