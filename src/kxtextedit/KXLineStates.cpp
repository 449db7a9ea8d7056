#include "kxtextedit/KXLineStates.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace kx {

bool TLineStates::FCheckEveryOperation = false;

void TLineStates::SetCheckEveryOperation(bool On) {
    FCheckEveryOperation = On;
}

TLineStates::TLineStates(TKXTextDocument* Document, int Chunk)
    : FDocument(Document), FChunkSize(std::max(Chunk, 4)) {
    Reset();
}

void TLineStates::SetDocument(TKXTextDocument* Document) {
    FDocument = Document;
    Reset();
}

void TLineStates::Checked(const char* Op) const {
    if (!FCheckEveryOperation) return;
    std::string s = CheckInvariants();
    if (!s.empty()) throw std::logic_error(std::string(Op) + ": " + s);
}

// ---- records and chunks

void TLineStates::Reset() {
    FChunks.clear();
    FFirst.clear();
    FRowFirst.clear();
    FRowsStale = true;
    FCount = FDocument ? FDocument->Count() : 0;
    FVisibleCount = FCount;
    FCollapsedCount = 0;
    FPend = {};
    Checked("Reset");
}

void TLineStates::Clear() {
    FPend = {};
    FChunks.clear();
    FFirst.clear();
    FRowFirst.clear();
    FRowsStale = true;
    FCount = FVisibleCount = FCollapsedCount = 0;
}

bool TLineStates::IsFoldStart(int Line) const {
    return FDocument && (FDocument->GetFlag(Line) & lfFoldStart);
}

void TLineStates::Materialize() {
    if (!FChunks.empty() || FCount == 0) return;
    for (int i = 0; i < FCount; i += FChunkSize) {
        TChunk c;
        c.Count = c.Visible = std::min(FChunkSize, FCount - i);
        FChunks.push_back(std::move(c));
    }
    Renumber(0);
}

void TLineStates::DropIfIdentity() {
    if (!FChunks.empty() && FVisibleCount == FCount && FCollapsedCount == 0) {
        FChunks.clear();
        FFirst.clear();
        FRowFirst.clear();
        FRowsStale = true;
    }
}

void TLineStates::Renumber(size_t From) {
    FFirst.resize(FChunks.size() + 1);
    if (From == 0) FFirst[0] = 0;
    for (size_t c = std::max<size_t>(From, 1); c <= FChunks.size(); ++c)
        FFirst[c] = FFirst[c - 1] + FChunks[c - 1].Count;
    FRowsStale = true;
}

void TLineStates::RebuildRows() const {
    if (!FRowsStale) return;
    FRowFirst.resize(FChunks.size());
    int row = 0;
    for (size_t c = 0; c < FChunks.size(); ++c) {
        FRowFirst[c] = row;
        row += FChunks[c].Visible;
    }
    FRowsStale = false;
    FLastRow = -1;
}

size_t TLineStates::ChunkOf(int Line) const {
    // Walks go line by line: the chunk found last, or the one after it, mostly holds Line.
    for (size_t h = FHitChunk; h < FHitChunk + 2 && h < FChunks.size(); ++h)
        if (FFirst[h] <= Line && Line < FFirst[h + 1]) return FHitChunk = h;
    auto it = std::upper_bound(FFirst.begin(), FFirst.end() - 1, Line);
    return FHitChunk = size_t(it - FFirst.begin()) - 1;
}

void TLineStates::SplitChunk(size_t c) {
    if (FChunks[c].Count <= 2 * FChunkSize) return;
    TChunk big = std::move(FChunks[c]);
    std::vector<TChunk> pieces;
    for (int i = 0; i < big.Count; i += FChunkSize) {
        TChunk p;
        p.Count = std::min(FChunkSize, big.Count - i);
        if (big.Plain()) {
            p.Visible = p.Count;
        } else {
            p.R.assign(big.R.begin() + i, big.R.begin() + i + p.Count);
            p.Visible = int(std::count_if(p.R.begin(), p.R.end(),
                                          [](const TLineState& s) { return s.Visible; }));
        }
        pieces.push_back(std::move(p));
    }
    FChunks.erase(FChunks.begin() + ptrdiff_t(c));
    FChunks.insert(FChunks.begin() + ptrdiff_t(c), std::make_move_iterator(pieces.begin()),
                   std::make_move_iterator(pieces.end()));
    Renumber(c);
}

void TLineStates::MergeSmall(size_t c) {
    if (c >= FChunks.size() || FChunks.size() < 2) return;
    size_t a = c > 0 && FChunks[c].Count < FChunkSize / 4 ? c - 1 : c;
    if (a + 1 >= FChunks.size()) return;
    TChunk& x = FChunks[a];
    TChunk& y = FChunks[a + 1];
    if (x.Count >= FChunkSize / 4 && y.Count >= FChunkSize / 4) return;
    if (!(x.Plain() && y.Plain())) {
        if (x.Plain()) x.R.assign(size_t(x.Count), TLineState{});
        if (y.Plain()) y.R.assign(size_t(y.Count), TLineState{});
        x.R.insert(x.R.end(), y.R.begin(), y.R.end());
    }
    x.Count += y.Count;
    x.Visible += y.Visible;
    FChunks.erase(FChunks.begin() + ptrdiff_t(a + 1));
    Renumber(a);
    SplitChunk(a);
}

TLineState& TLineStates::Mutable(int Line) {
    Materialize();
    size_t c = ChunkOf(Line);
    if (FChunks[c].Plain()) {
        if (FChunks[c].Count > 2 * FChunkSize) {
            SplitChunk(c);
            c = ChunkOf(Line);
        }
        FChunks[c].R.assign(size_t(FChunks[c].Count), TLineState{});
    }
    return FChunks[c].R[size_t(Line - FFirst[c])];
}

TLineState TLineStates::Record(int Line) const {
    if (FChunks.empty() || Line < 0 || Line >= FCount) return {};
    const size_t c = ChunkOf(Line);
    if (FChunks[c].Plain()) return {};
    return FChunks[c].R[size_t(Line - FFirst[c])];
}

bool TLineStates::GetExpanded(int Line) const {
    return Record(Line).Expanded != 0;
}

bool TLineStates::GetVisible(int Line) const {
    return Record(Line).Visible != 0;
}

void TLineStates::SetVisible(int Line, bool Visible) {
    if (Line < 0 || Line >= FCount || GetVisible(Line) == Visible) return;
    SetVisibleRange(Line, Line, Visible);
}

void TLineStates::SetVisibleRange(int A, int B, bool Visible) {
    A = std::max(A, 0);
    B = std::min(B, FCount - 1);
    if (A > B || (Visible && FChunks.empty())) return;
    Materialize();
    for (int i = A; i <= B;) {
        size_t c = ChunkOf(i);
        if (FChunks[c].Plain()) {
            if (Visible) { // every record there is shown already
                i = FFirst[c + 1];
                continue;
            }
            Mutable(i);
            c = ChunkOf(i);
        }
        TChunk& ch = FChunks[c];
        const int last = std::min(B, FFirst[c + 1] - 1);
        for (int k = i - FFirst[c]; k <= last - FFirst[c]; ++k) {
            TLineState& r = ch.R[size_t(k)];
            if ((r.Visible != 0) == Visible) continue;
            r.Visible = Visible;
            ch.Visible += Visible ? 1 : -1;
            FVisibleCount += Visible ? 1 : -1;
        }
        i = last + 1;
    }
    FRowsStale = true;
}

// Expanded 0 only on a fold start; the record then also keeps the level and
// flags it had, so that losing the fold start can be noticed later.
void TLineStates::SetExp(int Line, bool Expanded) {
    if (!Expanded && !IsFoldStart(Line)) Expanded = true;
    if (GetExpanded(Line) == Expanded) {
        if (!Expanded) Refresh(Line);
        return;
    }
    TLineState& s = Mutable(Line);
    s.Expanded = Expanded;
    FCollapsedCount += Expanded ? -1 : 1;
    if (!Expanded) Refresh(Line);
}

void TLineStates::Refresh(int Line) {
    if (FChunks.empty() || !FDocument) return;
    size_t c = ChunkOf(Line);
    if (FChunks[c].Plain()) return; // nothing seen there yet: nothing to compare later
    TLineState& s = FChunks[c].R[size_t(Line - FFirst[c])];
    s.Flags = FDocument->GetFlag(Line);
    s.Level = FDocument->GetLevel(Line);
    s.Known = true;
}

void TLineStates::InsertRecords(int At, int N, const TLineState& S) {
    if (N <= 0) return;
    Materialize();
    if (FChunks.empty()) { // an empty table
        TChunk c;
        FChunks.push_back(std::move(c));
        Renumber(0);
    }
    size_t c = At >= FCount ? FChunks.size() - 1 : ChunkOf(At);
    TChunk& ch = FChunks[c];
    const int k = At - FFirst[c];
    const bool plainState = S.Visible && S.Expanded && !S.Known;
    if (!(ch.Plain() && plainState)) {
        if (ch.Plain()) ch.R.assign(size_t(ch.Count), TLineState{});
        ch.R.insert(ch.R.begin() + k, size_t(N), S);
    }
    ch.Count += N;
    if (S.Visible) ch.Visible += N;
    FCount += N;
    if (S.Visible) FVisibleCount += N;
    if (!S.Expanded) FCollapsedCount += N;
    Renumber(c);
    if (!ch.Plain()) SplitChunk(c);
}

void TLineStates::RemoveRecords(int At, int N) {
    if (N <= 0) return;
    size_t c = ChunkOf(At);
    const size_t first = c;
    int k = At - FFirst[c];
    int remaining = N;
    while (remaining > 0 && c < FChunks.size()) {
        TChunk& ch = FChunks[c];
        const int take = std::min(remaining, ch.Count - k);
        if (ch.Plain()) {
            ch.Visible -= take;
            FVisibleCount -= take;
        } else {
            auto b = ch.R.begin() + k;
            for (auto it = b; it != b + take; ++it) {
                if (it->Visible) {
                    --ch.Visible;
                    --FVisibleCount;
                }
                if (!it->Expanded) {
                    --FCollapsedCount;
                    FWideRepair = true;
                }
            }
            ch.R.erase(b, b + take);
        }
        ch.Count -= take;
        remaining -= take;
        if (ch.Count == 0)
            FChunks.erase(FChunks.begin() + ptrdiff_t(c));
        else
            ++c;
        k = 0;
    }
    FCount -= N;
    Renumber(first > 0 ? first - 1 : 0);
    if (first < FChunks.size()) MergeSmall(first);
}

// ---- maps

int TLineStates::LineFromDisplay(int Row) const {
    if (Row < 0 || Row >= FVisibleCount) return -1;
    if (FChunks.empty()) return Row;
    RebuildRows();
    // Painting asks for the rows of a screen in order: a row a little below
    // the last one asked is found by stepping from there.
    if (FLastRow >= 0 && Row >= FLastRow && Row - FLastRow <= 8) {
        int line = FLastLine;
        for (int row = FLastRow; row < Row; ++row) {
            ++line;
            if (!GetVisible(line)) line = HiddenRunEnd(line) + 1;
        }
        FLastRow = Row;
        return FLastLine = line;
    }
    auto it = std::upper_bound(FRowFirst.begin(), FRowFirst.end(), Row);
    const size_t c = size_t(it - FRowFirst.begin()) - 1;
    const TChunk& ch = FChunks[c];
    int want = Row - FRowFirst[c];
    FLastRow = Row;
    if (ch.Plain()) return FLastLine = FFirst[c] + want;
    for (size_t k = 0; k < ch.R.size(); ++k)
        if (ch.R[k].Visible && want-- == 0) return FLastLine = FFirst[c] + int(k);
    return FLastRow = -1; // not reached: the chunk counts agree with the records
}

int TLineStates::LineFromDoc(int Line) const {
    if (Line < 0 || Line >= FCount) return -1;
    if (FChunks.empty()) return Line;
    RebuildRows();
    const size_t c = ChunkOf(Line);
    const TChunk& ch = FChunks[c];
    const int k = Line - FFirst[c];
    if (ch.Plain()) return FRowFirst[c] + k;
    int row = FRowFirst[c];
    for (int i = 0; i < k; ++i) row += ch.R[size_t(i)].Visible;
    return row;
}

TPoint TLineStates::ToDocPoint(TPoint Display) const {
    if (FVisibleCount == 0) return TPoint(Display.X, 0);
    int row = std::clamp(Display.Y, 0, FVisibleCount - 1);
    return TPoint(Display.X, LineFromDisplay(row));
}

TPoint TLineStates::ToDisplayPoint(TPoint Doc) const {
    if (FCount == 0 || FVisibleCount == 0) return TPoint(Doc.X, 0);
    int row = LineFromDoc(std::clamp(Doc.Y, 0, FCount - 1));
    return TPoint(Doc.X, std::min(row, FVisibleCount - 1));
}

// ---- folding

int TLineStates::ExpandWalk(int Line, bool Show) {
    const int last = LastChildOrEnd(Line);
    if (last <= Line) {
        SetExp(Line, true);
        return Line + 1;
    }
    // The blocks opened inside end where the last-child rule ends them: at the
    // first line below their level, or at their level and a fold start itself;
    // one walk over the lines finds them all.
    struct TFrame {
        int Opener, Level;
        bool Show, HasChild;
    };
    std::vector<TFrame> stack;
    auto pop = [&] {
        const TFrame f = stack.back();
        SetExp(f.Opener, f.HasChild ? f.Show : true); // a line without children counts as expanded
        stack.pop_back();
    };
    for (int i = Line + 1; i <= last; ++i) {
        const int level = FDocument->GetLevel(i);
        const bool fold = FDocument->GetFlag(i) & lfFoldStart;
        while (!stack.empty() &&
               (level < stack.back().Level || (level == stack.back().Level && fold)))
            pop();
        bool show = Show;
        if (!stack.empty()) {
            show = stack.back().Show;
            stack.back().HasChild = true;
        }
        if (show) SetVisible(i, true);
        if (fold) stack.push_back({i, level, show && GetExpanded(i), false});
    }
    while (!stack.empty()) pop();
    SetExp(Line, Show);
    return last + 1;
}

int TLineStates::Expand(int Line, bool Show) {
    if (!FDocument || Line < 0 || Line >= FCount) return Line + 1;
    PendingUserFold(Line);
    dv::TWaitCursor wait;
    int r = ExpandWalk(Line, Show);
    DropIfIdentity();
    Checked("Expand");
    return r;
}

bool TLineStates::SetExpanded(int Line, bool Expand) {
    if (!FDocument || Line < 0 || Line >= FCount) return false;
    PendingUserFold(Line);
    const int visible = FVisibleCount, collapsed = FCollapsedCount;
    if (Expand) {
        if (FChunks.empty()) return false; // everything is expanded and shown
        this->Expand(Line, true);
    } else {
        dv::TWaitCursor wait;
        Collapse(Line);
        Checked("SetExpanded");
    }
    return visible != FVisibleCount || collapsed != FCollapsedCount;
}

void TLineStates::Collapse(int Line) {
    if (!IsFoldStart(Line)) return;
    const int last = FDocument->GetLastChild(Line, -1);
    if (last < 0 || last <= Line) return;
    SetExp(Line, false);
    SetVisibleRange(Line + 1, last, false);
}

void TLineStates::FoldAll(bool Expand) {
    EndFoldOnOpen();
    if (Expand) {
        // Every fold start expanded in document order leaves every line
        // visible and every fold start expanded: the identity.
        FChunks.clear();
        FFirst.clear();
        FRowFirst.clear();
        FRowsStale = true;
        FVisibleCount = FCount;
        FCollapsedCount = 0;
    } else if (FDocument) {
        // Collapse of every fold start in document order. One walk finds
        // every block's last child as ExpandWalk does; a block still open at
        // the end is unclosed and stays as it is.
        dv::TWaitCursor wait;
        struct TOpen {
            int Line, Level;
        };
        std::vector<TOpen> open;
        std::vector<std::pair<int, int>> closed; // fold start, last child
        for (int i = 0; i < FCount; ++i) {
            const int level = FDocument->GetLevel(i);
            const bool fold = FDocument->GetFlag(i) & lfFoldStart;
            while (!open.empty() &&
                   (level < open.back().Level || (level == open.back().Level && fold))) {
                if (i - 1 > open.back().Line) closed.emplace_back(open.back().Line, i - 1);
                open.pop_back();
            }
            if (fold) open.push_back({i, level});
        }
        for (auto [line, last] : closed) {
            SetExp(line, false);
            SetVisibleRange(line + 1, last, false);
        }
        DropIfIdentity();
    }
    Checked("FoldAll");
}

int TLineStates::GetFoldParent(int Line) const {
    if (!FDocument || Line < 0 || Line >= FCount) return -1;
    // Fold start p encloses Line when every line from p + 1 to Line has a level
    // above p's, or p's level without being a fold start (the last-child rule).
    int minLevel = INT_MAX;
    bool foldAtMin = false;
    auto include = [&](int j) {
        const int lv = FDocument->GetLevel(j);
        const bool fs = FDocument->GetFlag(j) & lfFoldStart;
        if (lv < minLevel) {
            minLevel = lv;
            foldAtMin = fs;
        } else if (lv == minLevel) {
            foldAtMin = foldAtMin || fs;
        }
    };
    include(Line);
    for (int i = Line - 1; i >= 0; --i) {
        if (FDocument->GetFlag(i) & lfFoldStart) {
            const int lp = FDocument->GetLevel(i);
            if (lp < minLevel || (lp == minLevel && !foldAtMin)) return i;
        }
        include(i);
    }
    return -1;
}

int TLineStates::FoldTarget(int Line) const {
    if (!FDocument || Line < 0 || Line >= FCount) return -1;
    return IsFoldStart(Line) ? Line : GetFoldParent(Line);
}

// Shows the hidden records from From down to the next shown one, every fold
// start among them expanded: for text whose collapsed block no longer exists.
void TLineStates::RevealRun(int From) {
    for (int i = From; i < FCount && !GetVisible(i); ++i) {
        SetVisible(i, true);
        SetExp(i, true);
    }
}

bool TLineStates::EnsureVisibleLine(int Line) {
    if (Line < 0 || Line >= FCount || GetVisible(Line)) return false;
    MakeVisible(Line);
    DropIfIdentity();
    Checked("EnsureVisibleLine");
    return true;
}

void TLineStates::MakeVisible(int Line) {
    if (GetVisible(Line)) return;
    // The chain of enclosing blocks up to the first shown one, expanded from
    // the outside in.
    std::vector<int> chain;
    for (int p = Line; !GetVisible(p);) {
        const int q = GetFoldParent(p);
        if (q < 0) break;
        chain.push_back(q);
        p = q;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!GetExpanded(*it)) ExpandWalk(*it, true);
    if (!GetVisible(Line)) {
        // The records disagree with the document's blocks: show the hidden run
        // around Line and drop the collapsed state above it.
        int v = Line;
        while (v >= 0 && !GetVisible(v)) --v;
        if (v >= 0) SetExp(v, true);
        RevealRun(v + 1);
    }
}

void TLineStates::ExpandAround(int Line, TLineTableChange& Change) {
    const int target = FoldTarget(Line);
    if (target < 0) {
        ExpandWalk(0, true);
    } else {
        ExpandWalk(target, true);
        MakeVisible(target);
        Change.ExpandedLine = target;
    }
    Change.Repaint = true;
}

// A shown line followed by a hidden one that no collapsed block of its own
// explains: show the block again.
void TLineStates::RepairAfter(int Line, TLineTableChange& Change) {
    if (Line < 0 || Line + 1 >= FCount || !GetVisible(Line) || GetVisible(Line + 1)) return;
    const bool fold = IsFoldStart(Line);
    if (fold && !GetExpanded(Line)) return;
    if (fold) ExpandWalk(Line, true);
    RevealRun(Line + 1);
    Change.Repaint = true;
}

void TLineStates::LoseFoldStart(int Line, TLineTableChange& Change) {
    if (!GetExpanded(Line)) FWideRepair = true;
    if (!GetExpanded(Line) && GetVisible(Line)) {
        RevealRun(Line + 1);
        Change.Repaint = true;
    }
    SetExp(Line, true);
}

int TLineStates::LastChildOrEnd(int Line) const {
    const int l = FDocument->GetLastChild(Line, -1);
    return l < 0 ? FCount - 1 : l;
}

// The last line of the innermost block around Line whose fold start is shown
// and collapsed (the block that rightly hides Line); -1 when there is none.
int TLineStates::CoverEnd(int Line) const {
    for (int q = GetFoldParent(Line); q >= 0; q = GetFoldParent(q))
        if (GetVisible(q) && !GetExpanded(q)) return LastChildOrEnd(q);
    return -1;
}

// The last line of the run of hidden lines that holds hidden line Line;
// chunks without a shown line are passed whole.
int TLineStates::HiddenRunEnd(int Line) const {
    size_t c = ChunkOf(Line);
    size_t k = size_t(Line - FFirst[c]);
    for (; c < FChunks.size(); ++c, k = 0) {
        const TChunk& ch = FChunks[c];
        if (k == 0 && ch.Visible == 0) continue;
        if (ch.Plain()) return FFirst[c] - 1;
        while (k < ch.R.size() && !ch.R[k].Visible) ++k;
        if (k < ch.R.size()) return FFirst[c] + int(k) - 1;
    }
    return FCount - 1;
}

// Edits move block ends: a block that shrank leaves hidden lines behind that
// no collapsed block hides any more. Every hidden run that meets Lo..Hi is
// checked; its uncovered lines are shown, except the children of collapsed
// fold starts among them.
//
// A collapsed block that went away (its fold start removed or no longer one)
// may have been the only cover of hidden runs anywhere in its extent, which
// the document no longer knows: then every run below Lo is checked.
void TLineStates::RepairRuns(int Lo, int Hi, TLineTableChange& Change) {
    if (FWideRepair) Hi = FCount - 1;
    FWideRepair = false;
    if (FChunks.empty()) return;
    Lo = std::max(Lo, 0);
    Hi = std::min(Hi, FCount - 1);
    int i = Lo;
    while (i > 0 && !GetVisible(i) && !GetVisible(i - 1)) --i; // the start of a run around Lo
    for (; i <= Hi && !FChunks.empty(); ++i) {
        const size_t c = ChunkOf(i);
        if (FChunks[c].Visible == FChunks[c].Count) { // no hidden line in this chunk
            i = FFirst[c + 1] - 1;
            continue;
        }
        if (GetVisible(i)) continue;
        const int y = HiddenRunEnd(i);
        int k = i;
        while (k <= y) {
            const int e = CoverEnd(k);
            if (e >= k) {
                k = e + 1;
                continue;
            }
            Change.Repaint = true;
            while (k <= y) { // nothing encloses these lines any more but their own blocks
                SetVisible(k, true);
                if (IsFoldStart(k) && !GetExpanded(k))
                    k = LastChildOrEnd(k) + 1;
                else
                    ++k;
            }
        }
        i = y;
    }
}

TLineTableChange TLineStates::InsertLines(int Start, int N, bool Focused) {
    TLineTableChange change;
    if (N < 0) N = 0;
    PendingEdit(Start, N, 0);
    if (FChunks.empty()) {
        // Nothing collapsed, nothing hidden: the new lines are shown and no
        // expansion can change anything.
        FCount += N;
        FVisibleCount += N;
        return change;
    }
    if (Start >= FCount) { // lines appended behind the last one
        InsertRecords(FCount, N, TLineState{});
        return change;
    }
    if (Start < 0) return change;
    const TLineState old = Record(Start);
    const uint16_t flags = FDocument->GetFlag(Start);
    const int level = FDocument->GetLevel(Start);
    const bool nowFold = flags & lfFoldStart;
    const bool oldFold = old.Known ? (old.Flags & lfFoldStart) != 0 : nowFold;
    const int oldLevel = old.Known ? old.Level : level;
    const bool a = oldFold ? old.Expanded != 0 : true;

    TLineState fresh;
    bool around;
    if (Focused && oldFold && nowFold && N > 0) {
        fresh.Visible = 1;
        around = true;
    } else {
        fresh.Visible = nowFold ? (old.Visible && a) : old.Visible;
        around = !oldFold && oldLevel != level;
    }
    InsertRecords(Start + 1, N, fresh);
    Refresh(Start);
    const int last = Start + N;
    bool carried = false; // the collapsed state moved to the last new line
    if (N > 0) {
        const bool lastFold = IsFoldStart(last);
        SetExp(last, lastFold ? a : true);
        carried = lastFold && !a;
    }
    if (nowFold)
        SetExp(Start, a);
    else if (!carried)
        LoseFoldStart(Start, change);
    else
        SetExp(Start, true);
    if (around) ExpandAround(Start, change);
    RepairAfter(Start, change);
    RepairAfter(last, change);
    // Typing within a line that keeps its level and flags moves no block end.
    if (N > 0 || !old.Known || old.Flags != flags || old.Level != level || FWideRepair)
        RepairRuns(Start - 1, last + 1, change);
    DropIfIdentity();
    return change;
}

TLineTableChange TLineStates::DeleteLines(int Start, int N) {
    TLineTableChange change;
    if (N < 0) N = 0;
    PendingEdit(Start, 0, N);
    if (FChunks.empty()) {
        FCount -= N;
        FVisibleCount -= N;
        return change;
    }
    if (Start < 0 || Start + N >= FCount) {
        // More records than lines: the table lost track; start over.
        Reset();
        change.Repaint = true;
        return change;
    }
    const TLineState old = Record(Start);
    const bool nowFold = IsFoldStart(Start);
    const bool oldFold = old.Known ? (old.Flags & lfFoldStart) != 0 : nowFold;
    const TLineState lastRemoved = Record(Start + N);
    const bool lastWasFold = N > 0 && lastRemoved.Known && (lastRemoved.Flags & lfFoldStart);
    RemoveRecords(Start + 1, N);
    Refresh(Start);
    if (nowFold) {
        SetExp(Start, lastWasFold ? lastRemoved.Expanded != 0 : (N > 0 ? true : old.Expanded != 0));
    } else if (oldFold) {
        // The block is opened on the table's own records, now that they
        // match the document's lines again.
        LoseFoldStart(Start, change);
        ExpandAround(Start, change);
    } else {
        SetExp(Start, true);
    }
    RepairAfter(Start, change);
    RepairRuns(Start - 1, Start + 1, change);
    DropIfIdentity();
    return change;
}

// Fn(line, record) for the held records of lines First..Last; chunks without
// records of their own (nothing seen or changed there) are skipped whole.
template <typename Fn> void TLineStates::ForEachRecord(int First, int Last, Fn&& F) {
    for (int i = First; i <= Last && !FChunks.empty(); ++i) {
        const size_t c = ChunkOf(i);
        if (FChunks[c].Plain()) {
            i = FFirst[c + 1] - 1;
            continue;
        }
        F(i, FChunks[c].R[size_t(i - FFirst[c])]);
    }
}

TLineTableChange TLineStates::LineFormatChanged(int First, int Last) {
    TLineTableChange change;
    if (First >= 0) PendingTouched(First);
    if (First < 0 || FChunks.empty() || !FDocument) return change;
    if (Last < 0) Last = First;
    Last = std::min(Last, FCount - 1);
    std::vector<int> lost;
    ForEachRecord(First, Last, [&](int i, const TLineState& s) {
        if (s.Known && (s.Flags & lfFoldStart) && !IsFoldStart(i)) lost.push_back(i);
    });
    for (int i : lost) {
        MakeVisible(i);
        LoseFoldStart(i, change);
        change.Repaint = true;
    }
    ForEachRecord(First, std::min(Last, FCount - 1), [&](int i, const TLineState&) { Refresh(i); });
    RepairRuns(First - 1, Last + 1, change);
    DropIfIdentity();
    Checked("LineFormatChanged");
    return change;
}

bool TLineStates::Assign(const TLineStates& Other) {
    if (&Other == this) return true;
    if (Other.FDocument != FDocument) return false;
    FChunks = Other.FChunks;
    FFirst = Other.FFirst;
    FCount = Other.FCount;
    FVisibleCount = Other.FVisibleCount;
    FCollapsedCount = Other.FCollapsedCount;
    FPend = Other.FPend;
    FRowsStale = true;
    Checked("Assign");
    return true;
}

// ---- the view's change handling

TLineTableChange TLineStates::TextChanged(const TKXTextUpdateContext& Ctx, uint32_t Flags,
                                          bool Focused, std::span<TPoint* const> DisplayPoints) {
    std::vector<TPoint> doc;
    doc.reserve(DisplayPoints.size());
    for (TPoint* p : DisplayPoints) {
        doc.push_back(ToDocPoint(*p));
        Ctx.RecalcPoint(doc.back());
    }
    TLineTableChange change;
    if (auto* lc = dynamic_cast<const TKXDeleteContext*>(&Ctx)) {
        if (Flags & uhLinesInserted) change.Merge(InsertLines(lc->StartLine, lc->LineCount, Focused));
        if (Flags & uhLinesDeleted) change.Merge(DeleteLines(lc->StartLine, lc->LineCount));
    }
    change.Merge(LineFormatChanged(Ctx.FirstValidated, Ctx.LastValidated));
    for (size_t k = 0; k < DisplayPoints.size(); ++k) *DisplayPoints[k] = ToDisplayPoint(doc[k]);
    Checked("TextChanged");
    return change;
}

void TLineStates::KeepPoints(std::span<TPoint* const> DisplayPoints,
                             const std::function<void()>& Op) {
    std::vector<TPoint> doc;
    doc.reserve(DisplayPoints.size());
    for (TPoint* p : DisplayPoints) doc.push_back(ToDocPoint(*p));
    Op();
    for (size_t k = 0; k < DisplayPoints.size(); ++k) *DisplayPoints[k] = ToDisplayPoint(doc[k]);
}

void TLineStates::ResetKeeping(bool FoldOnOpen, std::span<TPoint* const> DisplayPoints) {
    KeepPoints(DisplayPoints, [&] {
        Reset();
        if (FoldOnOpen) FoldAll(false);
    });
}

// ---- folding every block on open, in steps

void TLineStates::BeginFoldOnOpen() {
    Reset();
    FPend.Active = FDocument && FCount > 0;
}

void TLineStates::EndFoldOnOpen() {
    FPend = {};
}

// A block the user folds or unfolds is the user's from then on.
void TLineStates::PendingUserFold(int Line) {
    if (!FPend.Active) return;
    auto it = std::lower_bound(FPend.Skip.begin(), FPend.Skip.end(), Line);
    if (it == FPend.Skip.end() || *it != Line) FPend.Skip.insert(it, Line);
}

// The document inserted Inserted lines or removed Removed lines behind Start.
void TLineStates::PendingEdit(int Start, int Inserted, int Removed) {
    if (!FPend.Active) return;
    std::vector<int> skip;
    for (int l : FPend.Skip) {
        if (l <= Start)
            skip.push_back(l);
        else if (l > Start + Removed)
            skip.push_back(l + Inserted - Removed);
    }
    FPend.Skip = std::move(skip);
    if (Start < FPend.Next) {
        if (FPend.Next > Start + Removed)
            FPend.Next += Inserted - Removed;
        else
            FPend.Next = Start + 1;
    }
    PendingTouched(Start);
}

// Lines from First on may have new levels and flags. The ends of the blocks
// the walk holds open depend on the lines between their fold starts and the
// walk's next line: when First lies there, they are given up (they stay
// expanded). A block the walk opens later ends by the lines below it only,
// whatever the blocks around it, so the walk goes on without them.
void TLineStates::PendingTouched(int First) {
    if (FPend.Active && First < FPend.Next) FPend.Open.clear();
}

void TLineStates::WalkTo(int End, const std::vector<int>& Keep, TFoldOnOpenStep& Step) {
    End = std::min(End, FCount - 1);
    auto close = [&](int line, int last) {
        if (last <= line || std::binary_search(FPend.Skip.begin(), FPend.Skip.end(), line)) return;
        for (int k : Keep)
            if (k > line && k <= last) return;
        SetExp(line, false);
        SetVisibleRange(line + 1, last, false);
        Step.Changed = true;
        if (Step.FirstFolded < 0 || line < Step.FirstFolded) Step.FirstFolded = line;
        Step.LastFolded = std::max(Step.LastFolded, line);
    };
    // Steps of lines parsed in one run (reading a line's flags also parses the
    // next one).
    constexpr int kStep = 1024;
    while (FPend.Active && FPend.Next <= End) {
        int stepEnd = std::min(End, FPend.Next + kStep - 1);
        // A long line still scanned in steps is not read here: its fold data
        // comes when its scan ends in idle time (uhReparsed), and the walk goes
        // on from it then. Reading it now would scan all of it at once.
        int pending = -1;
        for (int k = FPend.Next, e = std::min(stepEnd + 1, FCount - 1); k <= e; ++k)
            if (FDocument->LinePending(k)) {
                pending = k;
                break;
            }
        if (pending == FPend.Next) break;
        if (pending >= 0) stepEnd = std::min(stepEnd, pending - 1);
        FDocument->GetpFormat(pending >= 0 ? stepEnd : std::min(stepEnd + 1, FCount - 1));
        for (int i = FPend.Next; i <= stepEnd; ++i) {
            const int level = FDocument->GetLevel(i);
            const bool fold = FDocument->GetFlag(i) & lfFoldStart;
            auto& open = FPend.Open;
            while (!open.empty() &&
                   (level < open.back().second || (level == open.back().second && fold))) {
                const int line = open.back().first;
                open.pop_back();
                close(line, i - 1);
            }
            if (fold) open.emplace_back(i, level);
        }
        FPend.Next = stepEnd + 1;
        if (FPend.Next >= FCount) EndFoldOnOpen(); // blocks still open are unclosed
    }
}

TFoldOnOpenStep TLineStates::FoldOnOpenThrough(int Through,
                                               std::span<TPoint* const> DisplayPoints) {
    TFoldOnOpenStep step;
    if (!FPend.Active || Through + 1 < FPend.Next) return step;
    std::vector<int> keep;
    KeepPoints(DisplayPoints, [&] {
        for (TPoint* p : DisplayPoints) keep.push_back(ToDocPoint(*p).Y);
        WalkTo(Through + 1, keep, step);
        DropIfIdentity();
    });
    Checked("FoldOnOpenThrough");
    return step;
}

TFoldOnOpenStep TLineStates::FoldOnOpenFill(TPoint& Top, int Rows, int Ahead,
                                            std::span<TPoint* const> DisplayPoints) {
    TFoldOnOpenStep step;
    if (!FPend.Active) return step;
    std::vector<TPoint*> points(DisplayPoints.begin(), DisplayPoints.end());
    points.push_back(&Top);
    std::vector<int> keep;
    KeepPoints(points, [&] {
        for (TPoint* p : points) keep.push_back(ToDocPoint(*p).Y);
        const int top = keep.back();
        int cap = -1;
        int stride = 32; // lines read past the rows, doubled while a block is waited for
        while (FPend.Active) {
            const int row = std::min(LineFromDoc(top) + std::max(Rows, 1), FVisibleCount - 1);
            const int bottom = LineFromDisplay(row);
            if (cap < 0) cap = bottom + std::max(Ahead, 0);
            // A block that opens on a shown row and holds none of the points
            // is waited for: it may still collapse and change the rows.
            bool waiting = false;
            for (auto [line, level] : FPend.Open) {
                if (line < top || line > bottom || !GetVisible(line) ||
                    std::binary_search(FPend.Skip.begin(), FPend.Skip.end(), line))
                    continue;
                const int next = FPend.Next;
                waiting = std::none_of(keep.begin(), keep.end(),
                                       [&](int k) { return k > line && k < next; });
                if (waiting) break;
            }
            const bool rowsDone = FPend.Next > bottom + 1;
            if (rowsDone && (!waiting || FPend.Next > cap)) break;
            const int from = FPend.Next;
            if (!rowsDone) {
                WalkTo(bottom + 1, keep, step);
            } else {
                WalkTo(FPend.Next + stride, keep, step);
                stride = std::min(2 * stride, 4096);
            }
            if (FPend.Active && FPend.Next == from) break; // held at a long line
        }
        DropIfIdentity();
    });
    Checked("FoldOnOpenFill");
    return step;
}

// ---- checks and dumps

std::string TLineStates::CheckInvariants() const {
    const int docCount = FDocument ? FDocument->Count() : 0;
    if (FCount != docCount)
        return "the table holds " + std::to_string(FCount) + " records for " +
               std::to_string(docCount) + " lines";
    if (FChunks.empty()) {
        if (FVisibleCount != FCount || FCollapsedCount != 0) return "identity table with hidden lines";
        return {};
    }
    int count = 0, visible = 0, collapsed = 0;
    for (size_t c = 0; c < FChunks.size(); ++c) {
        const TChunk& ch = FChunks[c];
        if (ch.Count <= 0) return "empty chunk " + std::to_string(c);
        if (FFirst[c] != count) return "chunk start " + std::to_string(c);
        int v = ch.Count;
        if (!ch.Plain()) {
            if (int(ch.R.size()) != ch.Count) return "chunk size " + std::to_string(c);
            v = 0;
            for (const TLineState& s : ch.R) {
                v += s.Visible;
                collapsed += !s.Expanded;
            }
        }
        if (v != ch.Visible) return "visible count of chunk " + std::to_string(c);
        count += ch.Count;
        visible += v;
    }
    if (count != FCount || FFirst.back() != FCount) return "chunk counts";
    if (visible != FVisibleCount) return "visible count";
    if (collapsed != FCollapsedCount) return "collapsed count";
    for (int i = 0, row = 0; i < FCount; ++i) {
        if (LineFromDoc(i) != row) return "the display row of line " + std::to_string(i);
        if (GetVisible(i) && LineFromDisplay(row++) != i)
            return "the line of display row " + std::to_string(row - 1);
    }
    // Hidden lines inside collapsed blocks with shown fold starts: a walk with
    // the stack of the blocks that enclose the current line.
    struct TOpen {
        int Last;
        bool Hides;
    };
    std::vector<TOpen> open;
    int hiding = 0;
    for (int i = 0; i < FCount; ++i) {
        while (!open.empty() && open.back().Last < i) {
            hiding -= open.back().Hides;
            open.pop_back();
        }
        const TLineState s = Record(i);
        const bool fold = IsFoldStart(i);
        if (!s.Expanded && !fold) return "line " + std::to_string(i) + " is collapsed but no fold start";
        if (!s.Visible && hiding == 0)
            return "line " + std::to_string(i) + " is hidden outside every collapsed block";
        if (fold && s.Expanded && s.Visible && i + 1 < FCount && !GetVisible(i + 1)) {
            const int l = FDocument->GetLastChild(i, -1);
            if (l < 0 || l > i)
                return "line " + std::to_string(i) + " is marked expanded over a hidden line";
        }
        if (fold) {
            int l = FDocument->GetLastChild(i, -1);
            if (l < 0) l = FCount - 1;
            if (!open.empty()) l = std::min(l, open.back().Last);
            if (l > i) {
                const bool hides = s.Visible && !s.Expanded;
                open.push_back({l, hides});
                hiding += hides;
            }
        }
    }
    return {};
}

std::string TLineStates::CheckDisplayPoint(TPoint P) const {
    if (FCount == 0) return P.Y == 0 ? std::string() : "a row in an empty table";
    if (P.Y < 0 || P.Y >= FVisibleCount)
        return "row " + std::to_string(P.Y) + " outside 0.." + std::to_string(FVisibleCount - 1);
    return {};
}

std::string TLineStates::Dump() const {
    std::string s;
    for (int i = 0; i < FCount; ++i) {
        const TLineState r = Record(i);
        s += IsFoldStart(i) ? (r.Expanded ? '-' : '+') : (r.Expanded ? ' ' : '!');
        s += r.Visible ? ' ' : 'h';
        s += ' ';
        if (FDocument && i < FDocument->Count()) s += FDocument->GetLine(i);
        s += '\n';
    }
    return s;
}

} // namespace kx
