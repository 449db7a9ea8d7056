// A text view's line table: which document lines are shown (Visible), which
// fold starts are expanded (Expanded), the document's fold level and flags as
// the table saw them last, and the maps between display rows and document
// lines. Each view owns one; it follows the document through the change
// contexts the document sends (InsertLines, DeleteLines, LineFormatChanged, or
// all three in the right order through TextChanged).
//
// Size. A table with nothing collapsed and nothing hidden holds no records at
// all: the maps are the identity and the visible count is the line count, so
// opening, scrolling and painting a file of millions of lines costs nothing
// here. The first collapse splits the table into chunks of consecutive
// records; a chunk holds no records of its own until one of its lines changes
// state, and each chunk keeps its count of visible lines, so a map query costs
// a binary search over the chunks plus a walk inside one chunk. When the last
// collapsed block opens again the records are dropped. Records that were never
// filled carry Known = false: the table has not seen their level and flags,
// and treats the document's current values as the ones it saw.
//
// Invariants (CheckInvariants), which every operation restores:
//   - the record count is the document's line count;
//   - every hidden line lies inside a collapsed block (by the document's
//     current structure; an unclosed block runs to the end) whose fold start is
//     visible and marked collapsed;
//   - a line that is not a fold start carries no collapsed state;
//   - a shown fold start marked expanded has no hidden line right below it
//     inside its block (its fold mark does not lie);
//   - the visible count, the chunk counts and both maps agree with the records.
// After FoldAll(true) no line is hidden.
//
// Folding every block on open, in steps. FoldAll(false) reads every line's
// level and flags, which parses the whole document. BeginFoldOnOpen starts the
// same fold as a walk down the document instead: a block is collapsed as soon
// as the walk has read the line that ends it, and the walk reads only as far
// as it is asked to (FoldOnOpenThrough, FoldOnOpenFill): as far as the window
// shows at first, then as far as the document's idle slices have parsed. The
// walk leaves a block expanded when, at the moment it closes, it holds one of
// the points handed in (the view's caret, anchor, selection and top line: what
// the user looks at does not fold away), when the user expanded or collapsed
// it meanwhile (SetExpanded, Expand), or when an edit above the walk may have
// moved its end. Without such events the table the walk leaves at the end is
// the one FoldAll(false) gives.
#pragma once

#include "kxtextedit/KXTextDoc.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kx {

// One line's state. DocLine and DisplayLine are not stored per record: the
// maps LineFromDisplay and LineFromDoc answer them from the chunk counts.
struct TLineState {
    uint8_t Expanded = 1; // fold starts: 1 = the block is expanded
    uint8_t Visible = 1;  // 0 = the line lies inside a collapsed block
    bool Known = false;   // Level and Flags were read from the document
    uint16_t Flags = 0;   // the document's line flags at the last refresh
    int32_t Level = 0;    // the document's fold level at the last refresh
};

// What a table operation did beyond its records, for the view to finish.
struct TLineTableChange {
    // Lines became visible or hidden: rows below the change moved; repaint
    // everything and recompute the vertical bar.
    bool Repaint = false;
    // The fold start that an edit expanded around (the view's sibling panes
    // expand the same line); -1 none.
    int ExpandedLine = -1;
    void Merge(const TLineTableChange& o) {
        Repaint = Repaint || o.Repaint;
        if (o.ExpandedLine >= 0) ExpandedLine = o.ExpandedLine;
    }
};

// What a step of the fold on open did.
struct TFoldOnOpenStep {
    bool Changed = false;              // blocks were collapsed
    int FirstFolded = -1, LastFolded = -1; // the first and last fold start collapsed
};

class TLineStates {
public:
    // Records per chunk: chunks are cut to Chunk records, split above twice
    // that and merged below a quarter. Small values let tests force splits.
    explicit TLineStates(TKXTextDocument* Document = nullptr, int Chunk = 1024);

    TKXTextDocument* Document() const { return FDocument; }
    // Takes another document (or none) and resets.
    void SetDocument(TKXTextDocument* Document);

    // ---- the table's interface

    // One record per document line, every line visible and expanded. Cheap:
    // no line is read.
    void Reset();
    // No records (count 0).
    void Clear();
    int Count() const { return FCount; }
    int VisibleLineCount() const { return FVisibleCount; }
    // The document line shown at display row Row; -1 outside 0..VisibleLineCount()-1.
    int LineFromDisplay(int Row) const;
    // The display row of document line Line (a hidden line maps to the row of
    // the next visible line, VisibleLineCount() when none follows); -1 outside
    // the document.
    int LineFromDoc(int Line) const;
    bool GetExpanded(int Line) const;
    bool GetVisible(int Line) const;
    // Raw setters of one record.
    void SetVisible(int Line, bool Visible);
    // Expand(Line, true) when Expand; otherwise collapses the block Line opens:
    // nothing when Line is not a fold start, its block is unclosed or empty.
    // Returns whether anything changed.
    bool SetExpanded(int Line, bool Expand);
    // Shows (Show) or leaves hidden the children of Line's block, keeping
    // collapsed inner blocks collapsed, and marks Line expanded (Show) or
    // collapsed; returns the line after the block.
    int Expand(int Line, bool Show);
    // SetExpanded(i, Expand) for every fold start in document order. With
    // Expand the table drops its records: every line is visible and expanded.
    void FoldAll(bool Expand);
    // After the document inserted N lines behind Start (insert context:
    // StartLine, LineCount). Focused: the view has the focus.
    TLineTableChange InsertLines(int Start, int N, bool Focused);
    // After the document removed N lines behind Start (delete context).
    TLineTableChange DeleteLines(int Start, int N);
    // After the document re-parsed First..Last (FirstValidated..LastValidated;
    // nothing when First is -1; Last -1 means First).
    TLineTableChange LineFormatChanged(int First, int Last);
    // A copy of Other's records when both tables belong to the same document;
    // false (and nothing copied) otherwise.
    bool Assign(const TLineStates& Other);

    // ---- folding helpers the view builds on

    // Makes Line visible: its enclosing collapsed blocks are expanded,
    // outermost first. Returns whether anything changed.
    bool EnsureVisibleLine(int Line);
    // The nearest fold start whose block encloses Line (its children run from
    // it + 1 to its last child, an unclosed block to the end); -1 when none.
    // Unlike a search for the nearest fold start at a level not above Line's,
    // a closed sibling block above never counts.
    int GetFoldParent(int Line) const;
    // The line the view's expand and collapse commands act on for the caret on
    // Line: Line itself when it is a fold start, else its fold parent; -1 none.
    int FoldTarget(int Line) const;
    // Any record held (something is or was collapsed since the last reset).
    bool HasRecords() const { return !FChunks.empty(); }
    TLineState Record(int Line) const;

    // ---- positions

    // A display point (X, row) in document coordinates; the row is clamped to
    // the display rows (an empty table gives line 0).
    TPoint ToDocPoint(TPoint Display) const;
    // A document point in display coordinates, on a row that exists: a hidden
    // line maps to the row after its block, past the end to the last row.
    TPoint ToDisplayPoint(TPoint Doc) const;

    // The whole of a view's reaction to a uhTextChanged hint, in an order that
    // keeps positions valid: DisplayPoints (caret, anchor, selection ends,
    // (0, top line)) go to document coordinates through the table as it was,
    // move by the context's RecalcPoint, the records are inserted or removed
    // (uhLinesInserted / uhLinesDeleted), the re-parsed lines refreshed, and
    // only then the points come back to display rows of the table as it is.
    TLineTableChange TextChanged(const TKXTextUpdateContext& Ctx, uint32_t Flags, bool Focused,
                                 std::span<TPoint* const> DisplayPoints);
    // Runs Op (fold operations of this table) with DisplayPoints held in
    // document coordinates meanwhile: the view's caret, anchor and selection
    // around ExpandLine and FoldAll. A point inside a block that collapses
    // lands on the row after the block.
    void KeepPoints(std::span<TPoint* const> DisplayPoints, const std::function<void()>& Op);
    // Reset (and with FoldOnOpen every block collapsed), keeping DisplayPoints
    // on their document lines: for uhReparseAll and the Folding switch.
    void ResetKeeping(bool FoldOnOpen, std::span<TPoint* const> DisplayPoints);

    // ---- folding every block on open, in steps (see the top of this file)

    // Reset, and the walk starts at line 0.
    void BeginFoldOnOpen();
    bool FoldOnOpenPending() const { return FPend.Active; }
    // The next line the walk reads: the blocks ending above FoldOnOpenNext() - 1
    // are done.
    int FoldOnOpenNext() const { return FPend.Next; }
    // The walk goes on until every block that ends at or above line Through is
    // done (to the end of the document when Through >= Count() - 1; the fold
    // on open is then over). DisplayPoints stay on their document lines.
    TFoldOnOpenStep FoldOnOpenThrough(int Through, std::span<TPoint* const> DisplayPoints);
    // The walk goes on until the Rows display rows from Top.Y are known: every
    // line on them is done, and so is every block that opens on them, unless
    // it is longer than Ahead lines. Top (the view's top line, as the display
    // point (0, row)) and DisplayPoints stay on their document lines.
    TFoldOnOpenStep FoldOnOpenFill(TPoint& Top, int Rows, int Ahead,
                                   std::span<TPoint* const> DisplayPoints);
    // The fold on open ends where it is; the rest stays as it is.
    void EndFoldOnOpen();

    // ---- checks and dumps

    // Empty when every invariant holds, else what failed.
    std::string CheckInvariants() const;
    // Empty when P is a display point on an existing row.
    std::string CheckDisplayPoint(TPoint P) const;
    // When on, every public operation ends with CheckInvariants and throws
    // std::logic_error with its text on a failure. Off by default; the tests
    // switch it on.
    static void SetCheckEveryOperation(bool On);
    // One line per document line: fold mark ('+' collapsed, '-' expanded fold
    // start, ' ' none, '!' collapsed but no fold start, which the invariants
    // forbid), visibility (' ' shown, 'h' hidden), a blank, the text.
    std::string Dump() const;

private:
    // A run of consecutive records. R empty: every record of the run is
    // visible, expanded and not yet seen (the state a chunk starts in).
    struct TChunk {
        int Count = 0;
        int Visible = 0;
        std::vector<TLineState> R;
        bool Plain() const { return R.empty(); }
    };
    TKXTextDocument* FDocument = nullptr;
    int FChunkSize;
    int FCount = 0;
    int FVisibleCount = 0;
    int FCollapsedCount = 0; // records with Expanded 0
    std::vector<TChunk> FChunks;
    std::vector<int> FFirst;            // first line of each chunk, plus FCount at the end
    mutable std::vector<int> FRowFirst; // first display row of each chunk
    mutable bool FRowsStale = true;
    mutable int FLastRow = -1, FLastLine = -1; // the last LineFromDisplay answer
    mutable size_t FHitChunk = 0;              // the chunk ChunkOf found last
    bool FWideRepair = false; // a collapsed block went away: check every hidden run below
    // The fold on open under way: the next line to read, the blocks open at
    // that line (fold start and level, innermost last) and the fold starts the
    // walk must leave alone (sorted).
    struct TPendingFold {
        bool Active = false;
        int Next = 0;
        std::vector<std::pair<int, int>> Open;
        std::vector<int> Skip;
    };
    TPendingFold FPend;
    static bool FCheckEveryOperation;

    bool IsFoldStart(int Line) const;
    void Materialize();
    void DropIfIdentity();
    size_t ChunkOf(int Line) const;
    TLineState& Mutable(int Line);
    void SetRecord(int Line, const TLineState& S);
    void Renumber(size_t From);
    void RebuildRows() const;
    void InsertRecords(int At, int N, const TLineState& S);
    void RemoveRecords(int At, int N);
    void SplitChunk(size_t c);
    void MergeSmall(size_t c);
    void Refresh(int Line); // takes the document's level and flags
    void SetExp(int Line, bool Expanded);
    void SetVisibleRange(int A, int B, bool Visible);
    int LastChildOrEnd(int Line) const;
    int CoverEnd(int Line) const;
    int HiddenRunEnd(int Line) const;
    void RepairRuns(int Lo, int Hi, TLineTableChange& Change);
    void Collapse(int Line);
    void MakeVisible(int Line);
    void LoseFoldStart(int Line, TLineTableChange& Change);
    void RevealRun(int From);
    void RepairAfter(int Line, TLineTableChange& Change);
    void ExpandAround(int Line, TLineTableChange& Change);
    int ExpandWalk(int Line, bool Show);
    void Checked(const char* Op) const;
    void PendingUserFold(int Line);
    void PendingEdit(int Start, int Inserted, int Removed);
    void PendingTouched(int First);
    void WalkTo(int End, const std::vector<int>& Keep, TFoldOnOpenStep& Step);
    template <typename Fn> void ForEachRecord(int First, int Last, Fn&& F);
};

} // namespace kx
