// Long lines scanned in steps (kLongLine in KXTextDoc.h).
//
// A step stops after the first token that ends a step's length past the
// point before it; the point records the whole scanning state there, so a
// scan goes on from the last point as if it had never stopped. An edit keeps
// the points well before it and moves the ones after it along with the text:
// when the new scan stops at such a point in the same state, everything the
// old scan gave from there on still holds.
#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXTextDoc.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kx {

namespace {

// Points closer than this before an edit are dropped: the scan of the token
// that ended at a point may have looked at the characters after it.
constexpr int kLookAhead = 16 * 1024;

bool Contains(const std::vector<int>& v, int i) {
    return std::binary_search(v.begin(), v.end(), i);
}

void Erase(std::vector<int>& v, int i) {
    auto it = std::lower_bound(v.begin(), v.end(), i);
    if (it != v.end() && *it == i) v.erase(it);
}

} // namespace

bool TKXTextDocument::IsLongStepLine(int i) {
    return FLines.Length(i) >= FLongLine && GetParser() && FParserSteps;
}

TKXTextDocument::TLongLine* TKXTextDocument::FindLong(int i) {
    for (TLongLine& L : FLong)
        if (L.Line == i) return &L;
    return nullptr;
}

TKXTextDocument::TLongLine& TKXTextDocument::LongFor(int i) {
    if (TLongLine* L = FindLong(i)) return *L;
    FLong.emplace_back();
    FLong.back().Line = i;
    return FLong.back();
}

void TKXTextDocument::DropLong(int i) {
    std::erase_if(FLong, [i](const TLongLine& L) { return L.Line == i; });
}

bool TKXTextDocument::LongPending(int i) const {
    return i >= 0 && i < Count() && FLines.Length(i) >= FLongLine &&
           ((FLines.Flags(i) & lfDirty) || Contains(FStale, i) || Contains(FEditStale, i));
}

int TKXTextDocument::FirstLongPending() const {
    int first = INT_MAX;
    for (const TLongLine& L : FLong)
        if (L.Line < first && LongPending(L.Line)) first = L.Line;
    return first;
}

bool TKXTextDocument::ScanLong(int i, TKXLineRec* Prev, TKXLineRec& Line, int End,
                               TDeadline Deadline) {
    TKXParser* parser = GetParser();
    TLongLine& L = LongFor(i);
    const TKXParseResult start =
        Prev ? TKXParseResult{Prev->EndState, Prev->Level} : TKXParseResult{};
    if (!L.StartKnown || !(L.Start == start)) {
        // The line above ends differently now: no point holds.
        L.Start = start;
        L.StartKnown = true;
        L.Points.clear();
        L.Old.clear();
        L.OldDone = false;
    }
    for (;;) {
        const int pos = L.Scanned();
        if (pos >= End) return false;
        while (!L.Old.empty() && L.Old.front().Pos <= pos) L.Old.erase(L.Old.begin());
        int stop = pos + FLongStep - 1;
        if (!L.Old.empty()) stop = std::min(stop, L.Old.front().Pos - 1);
        TKXScanPoint at;
        if (parser->ScanLineStep(Prev, &Line, L.Points.empty() ? nullptr : &L.Points.back(), stop,
                                 at, L.HasTab)) {
            L.HasTab = (Line.Flags & lfHasTab) ? 1 : 0;
            L.Old.clear();
            L.OldDone = false;
            return true;
        }
        if (!L.Old.empty() && at == L.Old.front()) {
            // Back in the state the scan had here before the edit: the rest
            // of the line comes out as it did.
            L.Points.insert(L.Points.end(), L.Old.begin(), L.Old.end());
            L.Old.clear();
            if (L.OldDone) {
                L.OldDone = false;
                if (L.HasTab < 0)
                    L.HasTab = std::memchr(Line.Text, '\t', size_t(Line.Length)) ? 1 : 0;
                Line.Flags = uint16_t((L.OldFlags & ~lfHasTab) | (L.HasTab ? lfHasTab : 0));
                Line.EndState = L.OldResult.EndState;
                Line.Level = L.OldResult.Level;
                return true;
            }
            continue;
        }
        L.Points.push_back(at);
        if (Deadline != kNoDeadline && std::chrono::steady_clock::now() >= Deadline) return false;
    }
}

bool TKXTextDocument::ParseLongPart(int i, int End, TDeadline Deadline) {
    // The scan starts from the end of the line above.
    if (i > 0) {
        if (FirstStale() < i) ReparseThrough(i - 1);
        if (FLines.Flags(i - 1) & lfDirty) GetpFormat(i - 1);
    }
    uint16_t flags = FLines.Flags(i);
    if (Contains(FStale, i) || Contains(FEditStale, i)) {
        // Its state may not follow from the line above: it is parsed again.
        Erase(FStale, i);
        Erase(FEditStale, i);
        flags |= lfDirty;
        FLines.SetFlags(i, flags);
    }
    if (!(flags & lfDirty)) return true;
    TKXLineRec prev;
    if (i > 0) prev = FLines.Record(i - 1);
    TKXLineRec rec = FLines.Record(i);
    const TKXParseResult old = FLines.Parse(i);
    if (!ScanLong(i, i > 0 ? &prev : nullptr, rec, End, Deadline)) return false;
    FLines.StoreRecord(i, rec);
    Settle(i, i, old, uint16_t(flags & ~lfDirty));
    // The views learn the line's flags and level once it is done.
    FReparsedFirst = FReparsedFirst < 0 ? i : std::min(FReparsedFirst, i);
    FReparsedLast = std::max(FReparsedLast, i);
    return true;
}

bool TKXTextDocument::LinePending(int i) {
    CheckLine(i);
    return IsLongStepLine(i) && LongPending(i);
}

uint16_t TKXTextDocument::GetFlagPart(int i) {
    if (!LinePending(i)) return GetFlag(i);
    TLongLine& L = LongFor(i);
    if (L.HasTab < 0) L.HasTab = std::memchr(FLines.Text(i), '\t', size_t(FLines.Length(i))) ? 1 : 0;
    uint16_t f = lfDirty | (L.HasTab ? lfHasTab : 0);
    if (!L.Points.empty()) f |= L.Points.back().Flags & lfReadOnly;
    return f;
}

int32_t TKXTextDocument::GetLevelPart(int i) {
    int k = i;
    while (k >= 0 && LinePending(k)) --k;
    return k < 0 ? 0 : GetLevel(k);
}

void TKXTextDocument::LongEdited(int i, int X, int Del, std::string_view Ins) {
    TLongLine* L = FindLong(i);
    if (!L) return;
    const bool wasDone = !(FLines.Flags(i) & lfDirty) && !Contains(FStale, i) &&
                         !Contains(FEditStale, i) && L->StartKnown;
    const int delta = int(Ins.size()) - Del;
    // The points after the edit, moved with the text.
    std::vector<TKXScanPoint> moved;
    for (const TKXScanPoint& p : L->Points) {
        if (p.Pos < X + Del) continue;
        moved.push_back(p);
        moved.back().Shift(delta);
    }
    if (wasDone) {
        L->OldScanned = FLines.Length(i) + delta;
        L->OldDone = true;
        L->OldFlags = uint16_t(FLines.Flags(i) & ~lfDirty);
        L->OldResult = FLines.Parse(i);
    } else if (!moved.empty()) {
        L->OldScanned = L->Scanned() + delta;
        L->OldDone = false;
    } else {
        // Still looking for the state of an earlier edit: those points move too.
        for (const TKXScanPoint& p : L->Old) {
            if (p.Pos < X + Del) continue;
            moved.push_back(p);
            moved.back().Shift(delta);
        }
        if (L->OldScanned < X + Del) moved.clear();
        L->OldScanned += delta;
    }
    L->Old = std::move(moved);
    std::erase_if(L->Points, [X](const TKXScanPoint& p) { return p.Pos + kLookAhead > X; });
    if (Ins.find('\t') != std::string_view::npos)
        L->HasTab = 1;
    else if (Del > 0 && L->HasTab == 1)
        L->HasTab = -1;
    L->Edited = true;
}

} // namespace kx
