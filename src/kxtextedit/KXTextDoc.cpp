#include "kxtextedit/KXTextDoc.h"

#include "kxtextedit/KXParsers.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace kx {

using vcl::Format;

VCL_IMPLEMENT_CLASS(TKXTextUpdateContext, dv::TUpdateContext)
VCL_IMPLEMENT_CLASS(TKXDeleteContext, TKXTextUpdateContext)
VCL_IMPLEMENT_CLASS(TKXInsertContext, TKXDeleteContext)
VCL_IMPLEMENT_CLASS(TKXFlushUndoGroupContext, dv::TUpdateContext)
VCL_IMPLEMENT_CLASS(TKXUpdateBookmarkContext, dv::TUpdateContext)
VCL_IMPLEMENT_CLASS(TKXUpdateLineContex, dv::TUpdateContext)
VCL_IMPLEMENT_CLASS(TKXUpdateBreakpointContext, TKXUpdateLineContex)
VCL_IMPLEMENT_CLASS(TKXTextDocument, dv::TCustomDocument)

namespace {

constexpr const char* kLineIndexError = "Der Index der Liste überschreitet das Maximum (%d)";
constexpr const char* kCharIndexError = "Der Index des Charakters überschreitet das Maximum (%d)";
constexpr const char* kCapacityError = "Die Kapazität des Text-Dokuments ist erschöpft (%d)";
constexpr const char* kNotifyingError =
    "Das Text-Dokument kann nicht geändert werden, während es eine Änderung meldet (%d)";

inline bool IsTrailingSpace(unsigned char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// Splits text at CR LF, LF and lone CR; the text after the last break is the
// last piece (possibly empty).
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\n' && c != '\r') continue;
        pieces.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// After every edit in a build with assertions: the line store is whole.
inline void AssertInvariants([[maybe_unused]] const TKXLineStore& lines) {
    assert(lines.CheckInvariants().empty() && "line store consistent after the edit");
}

// Keeps BeginUpdate/EndUpdate paired on every way out.
struct TUpdateGuard {
    dv::TCustomDocument& D;
    explicit TUpdateGuard(dv::TCustomDocument& d) : D(d) { D.BeginUpdate(); }
    ~TUpdateGuard() { D.EndUpdate(); }
};

} // namespace

// ---- contexts

void TKXInsertContext::RecalcPoint(TPoint& Q) const {
    if (Q.Y < StartPos.Y) return;
    if (Q.Y > StartPos.Y) {
        Q.Y += EndPos.Y - StartPos.Y;
    } else if (Q.X > StartPos.X) {
        Q.Y += EndPos.Y - StartPos.Y;
        Q.X += EndPos.X - StartPos.X;
    }
}

void TKXDeleteContext::RecalcPoint(TPoint& Q) const {
    if (Q.Y < StartPos.Y) return;
    if (Q.Y > EndPos.Y) {
        Q.Y -= EndPos.Y - StartPos.Y;
    } else if (Q.Y == EndPos.Y && Q.X >= EndPos.X) {
        Q = TPoint(Q.X - EndPos.X + StartPos.X, StartPos.Y);
    } else if (Q.Y > StartPos.Y) {
        Q = StartPos;
    } else if (Q.X > StartPos.X) {
        Q.X = StartPos.X;
    }
}

// ---- construction

TKXTextDocument::TKXTextDocument(vcl::TComponent* AOwner) : TCustomDocument(AOwner) {}

TKXTextDocument::TKXTextDocument(vcl::TComponent* AOwner, uint32_t blockBytes)
    : TCustomDocument(AOwner), FLines(blockBytes) {}

TKXTextDocument::~TKXTextDocument() {
    Clear();
    HoldParser(nullptr);
}

void TKXTextDocument::Error(std::string_view Fmt, int64_t Arg) {
    throw EKXTextDocumentException(Format(Fmt, Arg));
}

void TKXTextDocument::CheckLine(int i) const {
    if (i < 0 || i >= Count()) const_cast<TKXTextDocument*>(this)->Error(kLineIndexError, i);
}

void TKXTextDocument::CheckNotNotifying() {
    if (FNotifying > 0) Error(kNotifyingError, FNotifying);
}

bool TKXTextDocument::ValidPoint(TPoint P) const {
    if (P.Y < 0 || P.Y > Count() || P.X < 0) return false;
    return P.Y == Count() ? P.X == 0 : P.X <= FLines.Length(P.Y);
}

// ---- capacity

// The line store sizes itself; what is left of the capacity is its limit.
void TKXTextDocument::SetCapacity(int N) {
    if (N < Count() || N > kMaxCapacity) Error(kCapacityError, N);
}

// ---- line access

int TKXTextDocument::GetLength(int i) const {
    CheckLine(i);
    return FLines.Length(i);
}

const char* TKXTextDocument::GetpLine(int i) {
    CheckLine(i);
    return FLines.Text(i);
}

std::string_view TKXTextDocument::GetLine(int i) {
    CheckLine(i);
    return {FLines.Text(i), size_t(FLines.Length(i))};
}

const uint8_t* TKXTextDocument::GetpFormat(int i) {
    CheckLine(i);
    if (FirstStale() <= i) ReparseThrough(i);
    const int first = FLines.DirtyRunStart(i);
    if (first < 0) return FLines.Formats(i);
    // A dirty line: the run of dirty lines up to it is parsed in order.
    TUpdateGuard update(*this);
    if (i - first + 1 > 2) {
        dv::TWaitCursor wait;
        return ParseRun(first, i);
    }
    return ParseRun(first, i);
}

const uint8_t* TKXTextDocument::GetpFormatPart(int i, int End) {
    CheckLine(i);
    if (!IsLongStepLine(i)) return GetpFormat(i);
    TUpdateGuard update(*this);
    ParseLongPart(i, End, kNoDeadline);
    return FLines.Formats(i);
}

bool TKXTextDocument::ForEachTextPiece(const std::function<bool(std::string_view)>& Fn) const {
    return FLines.ForEachTextPiece(
        [](void* f, std::string_view piece) {
            return (*static_cast<const std::function<bool(std::string_view)>*>(f))(piece);
        },
        const_cast<std::function<bool(std::string_view)>*>(&Fn));
}

uint16_t TKXTextDocument::GetFlag(int i) {
    GetpFormat(i);
    // Parsing the next line may set fold flags of this one (a language that
    // folds by indentation learns where a region starts from the line after);
    // a parser that scans in steps never does.
    if (i + 1 < Count() && !(GetParser() && FParserSteps)) GetpFormat(i + 1);
    return FLines.Flags(i);
}

int32_t TKXTextDocument::GetLevel(int i) {
    GetpFormat(i);
    return FLines.Parse(i).Level;
}

uint64_t TKXTextDocument::GetCookies(int i) {
    GetpFormat(i);
    return FLines.Parse(i).EndState.Cookies();
}

// ---- provisional parsing for the screen

bool TKXTextDocument::FarFromParsed(int i) const {
    if (!(FLines.Flags(i) & lfDirty)) return false;
    for (const auto& r : FProvisional)
        if (r.first <= i && i <= r.second) return true;
    return i - FLines.DirtyRunStart(i, FFarLines) > FFarLines;
}

void TKXTextDocument::ParseProvisional(TKXParser* parser, int first, int last) {
    struct TCtx {
        TKXParser* Parser;
        bool First = true;
    } ctx{parser};
    FLines.ParseLines(
        first, last,
        [](void* p, TKXLineRec* Prev, TKXLineRec* Line) {
            auto* c = static_cast<TCtx*>(p);
            // The first line starts as the text's first line would.
            c->Parser->ParseLine(c->First ? nullptr : Prev, Line);
            c->First = false;
        },
        &ctx);
    for (int k = first; k <= last; ++k) FLines.SetFlags(k, FLines.Flags(k) | lfDirty);
}

void TKXTextDocument::ParseShown(int i) {
    for (const auto& r : FProvisional)
        if (r.first <= i && i <= r.second) return;
    TKXParser* parser = GetParser();
    if (!parser) return;
    const int runStart = FLines.DirtyRunStart(i, FSyncLines);
    int first = std::max(runStart, i - FSyncLines);
    int last = i;
    while (last + 1 < Count() && last - i < FAheadLines && (FLines.Flags(last + 1) & lfDirty))
        ++last;
    // Not into a range parsed provisionally already (those keep theirs).
    for (const auto& r : FProvisional) {
        if (r.second < i && r.second >= first) first = r.second + 1;
        if (r.first > i && r.first <= last) last = r.first - 1;
    }
    ParseProvisional(parser, first, last);
    auto at = std::lower_bound(FProvisional.begin(), FProvisional.end(), std::pair(first, last));
    FProvisional.insert(at, {first, last});
}

const uint8_t* TKXTextDocument::GetpFormatShown(int i, int End) {
    CheckLine(i);
    if (!FarFromParsed(i)) return GetpFormatPart(i, End);
    ParseShown(i);
    return FLines.Formats(i);
}

uint16_t TKXTextDocument::GetFlagShown(int i) {
    CheckLine(i);
    if (!FarFromParsed(i)) return GetFlagPart(i);
    ParseShown(i);
    return FLines.Flags(i) & ~lfDirty;
}

int32_t TKXTextDocument::GetLevelShown(int i) {
    CheckLine(i);
    if (!FarFromParsed(i)) return GetLevelPart(i);
    ParseShown(i);
    return FLines.Parse(i).Level;
}

bool TKXTextDocument::ParseTowardsShown(std::chrono::steady_clock::time_point end) {
    constexpr int kStep = 4096;
    while (!FProvisional.empty()) {
        const auto [first, last] = FProvisional.front();
        if (!(FLines.Flags(last) & lfDirty)) {
            // Parsed exactly now: the views paint these lines again.
            FProvisional.erase(FProvisional.begin());
            FReparsedFirst = FReparsedFirst < 0 ? first : std::min(FReparsedFirst, first);
            FReparsedLast = std::max(FReparsedLast, last);
            continue;
        }
        // Where the exact parse stands: kept from slice to slice, since
        // finding the start of a run of millions of dirty lines is itself a
        // walk over them.
        const bool runKnown = FShownRun >= 0 && FShownRun <= last &&
                              (FLines.Flags(FShownRun) & lfDirty) &&
                              (FShownRun == 0 || !(FLines.Flags(FShownRun - 1) & lfDirty));
        if (!runKnown) FShownRun = FLines.DirtyRunStart(last);
        const int e = std::min(last, FShownRun + kStep - 1);
        ParseRun(FShownRun, e);
        FShownRun = e + 1 < Count() && (FLines.Flags(e + 1) & lfDirty) ? e + 1 : -1;
        if (std::chrono::steady_clock::now() >= end) return false;
    }
    return true;
}

// ---- parsing

void TKXTextDocument::ParseLine(int Index) {
    ParseRun(Index, Index);
}

const uint8_t* TKXTextDocument::ParseRun(int first, int last) {
    const TKXParseResult oldLast = FLines.Parse(last);
    const uint16_t oldLastFlags = FLines.Flags(last) & ~lfDirty;
    const uint8_t* f = nullptr;
    if (TKXParser* parser = GetParser()) {
        // Long lines go through their steps, which keep the points an edit
        // re-scans from.
        struct TCtx {
            TKXTextDocument* Doc;
            TKXParser* Parser;
            int Next;
            bool Steps;
        } ctx{this, parser, first, FParserSteps};
        f = FLines.ParseLines(
            first, last,
            [](void* p, TKXLineRec* Prev, TKXLineRec* Line) {
                TCtx& c = *static_cast<TCtx*>(p);
                const int i = c.Next++;
                if (c.Steps && Line->Length >= c.Doc->FLongLine) {
                    c.Doc->ScanLong(i, Prev, *Line, INT_MAX, kNoDeadline);
                } else {
                    // Points of a line parsed in one go no longer tell how
                    // its formats came about.
                    if (!c.Doc->FLong.empty()) c.Doc->DropLong(i);
                    c.Parser->ParseLine(Prev, Line);
                }
            },
            &ctx);
    } else {
        // Without a parser every character shows in the normal format; the
        // line counts as parsed so it is not parsed again on every read.
        for (int i = first; i <= last; ++i) {
            FLines.FillFormats(i, 0);
            FLines.SetFlags(i, 0);
        }
        f = FLines.Formats(last);
    }
    Settle(first, last, oldLast, oldLastFlags);
    return f;
}

void TKXTextDocument::Settle(int first, int last, const TKXParseResult& Old, uint16_t OldFlags) {
    // The lines parsed follow from the lines above them now; the line after
    // them does when line last ends as it did before.
    auto erase = [&](std::vector<int>& v, int a, int b) {
        v.erase(std::lower_bound(v.begin(), v.end(), a), std::upper_bound(v.begin(), v.end(), b));
    };
    erase(FStale, first, last);
    erase(FEditStale, first, last);
    const int next = last + 1;
    if (next < Count()) {
        if (FLines.Parse(last) == Old && FLines.Flags(last) == OldFlags) {
            erase(FEditStale, next, next);
        } else if (!(FLines.Flags(next) & lfDirty)) {
            auto it = std::lower_bound(FStale.begin(), FStale.end(), next);
            if (it == FStale.end() || *it != next) FStale.insert(it, next);
        }
    }
}

int TKXTextDocument::FirstStale() const {
    int a = FStale.empty() ? INT_MAX : FStale.front();
    int b = FEditStale.empty() ? INT_MAX : FEditStale.front();
    return std::min(a, b);
}

void TKXTextDocument::MarkEdited(int at) {
    // The points of a long line hold only when the edit told them (LongEdited).
    if (TLongLine* L = FindLong(at)) {
        if (L->Edited)
            L->Edited = false;
        else
            DropLong(at);
    }
    const int next = at + 1;
    if (next <= 0 || next >= Count()) return;
    // A dirty line is parsed with the lines above it whenever it is read.
    if (FLines.Flags(next) & lfDirty) return;
    auto it = std::lower_bound(FEditStale.begin(), FEditStale.end(), next);
    if (it == FEditStale.end() || *it != next) FEditStale.insert(it, next);
}

void TKXTextDocument::ShiftStale(int at, int delta) {
    std::erase_if(FLong, [&](const TLongLine& L) { return delta < 0 && L.Line >= at && L.Line < at - delta; });
    for (TLongLine& L : FLong)
        if (L.Line >= at) L.Line += delta;
    for (std::vector<int>* v : {&FStale, &FEditStale}) {
        auto it = std::lower_bound(v->begin(), v->end(), at);
        if (delta < 0) {
            // Lines at..at-delta-1 were removed.
            auto gone = std::lower_bound(it, v->end(), at - delta);
            it = v->erase(it, gone);
        }
        for (; it != v->end(); ++it) *it += delta;
        while (!v->empty() && v->back() >= Count()) v->pop_back();
    }
    if (FAheadFrom > at) FAheadFrom = std::max(at, FAheadFrom + delta);
    // Provisional ranges move with their lines; removed lines leave them.
    std::vector<std::pair<int, int>> kept;
    for (auto [a, b] : FProvisional) {
        auto move = [&](int l) { return l < at ? l : delta < 0 && l < at - delta ? at : l + delta; };
        a = move(a);
        b = delta < 0 && b >= at && b < at - delta ? at - 1 : move(b);
        b = std::min(b, Count() - 1);
        if (a <= b) kept.emplace_back(a, b);
    }
    FProvisional.swap(kept);
}

void TKXTextDocument::ClearStale() {
    FLong.clear();
    FStale.clear();
    FEditStale.clear();
    FProvisional.clear();
    FShownRun = -1;
    FReparsedFirst = FReparsedLast = -1;
    FAheadFrom = -1;
}

void TKXTextDocument::ParseAllInIdle() {
    if (FAheadFrom < 0 && Count() > 0) FAheadFrom = 0;
}

void TKXTextDocument::ParseAhead(std::chrono::steady_clock::time_point End) {
    // Runs of lines never parsed, in steps of this many lines; the lines read
    // (and so parsed) meanwhile are passed.
    constexpr int kStep = 1024;
    for (int passed = 0; FAheadFrom >= 0;) {
        if (FAheadFrom >= Count()) {
            // The last report reaches the last line, also when the lines at
            // the end had been read before: a view that follows the reports
            // learns that every line is parsed.
            FAheadFrom = -1;
            if (Count() > 0) {
                if (FReparsedFirst < 0) FReparsedFirst = Count() - 1;
                FReparsedLast = Count() - 1;
            }
            break;
        }
        if (!(FLines.Flags(FAheadFrom) & lfDirty)) {
            ++FAheadFrom;
            if (++passed % 4096 == 0 && std::chrono::steady_clock::now() >= End) break;
            continue;
        }
        // A run starts after a parsed line (the cursor may have moved into a
        // run of lines an edit left unparsed).
        const int first = FLines.DirtyRunStart(FAheadFrom);
        int last = FAheadFrom;
        while (last + 1 < Count() && last + 1 - first < kStep && (FLines.Flags(last + 1) & lfDirty))
            ++last;
        const uint16_t prevFlags = first > 0 ? FLines.Flags(first - 1) : 0;
        ParseRun(first, last);
        // A parser may set the flags of the line above from the line after.
        const int from = first > 0 && FLines.Flags(first - 1) != prevFlags ? first - 1 : first;
        FReparsedFirst = FReparsedFirst < 0 ? from : std::min(FReparsedFirst, from);
        FReparsedLast = std::max(FReparsedLast, last);
        FAheadFrom = last + 1;
        if (std::chrono::steady_clock::now() >= End) break;
    }
}

void TKXTextDocument::ReparseThrough(int Line) {
    ReparseThrough(Line, kNoDeadline);
}

bool TKXTextDocument::ReparseThrough(int Line, TDeadline Deadline) {
    // Steps of this many lines: a re-parse that comes out unchanged stops
    // within one step, and an idle slice looks at the clock between steps.
    constexpr int kStep = 256;
    Line = std::min(Line, Count() - 1);
    for (int b; (b = FirstStale()) <= Line;) {
        int start = b;
        if (b > 0 && (FLines.Flags(b - 1) & lfDirty)) start = FLines.DirtyRunStart(b - 1);
        int last = b - start >= kStep ? start + kStep - 1 : std::min(Line, b + kStep - 1);
        // A long line in the run is scanned in its own steps, which look at
        // the clock too.
        if (FParserSteps && GetParser()) {
            int k = start;
            while (k <= last && FLines.Length(k) < FLongLine) ++k;
            if (k == start) {
                if (!ParseLongPart(k, INT_MAX, Deadline)) return false;
                continue;
            }
            last = std::min(last, k - 1);
        }
        const uint16_t prevFlags = start > 0 ? FLines.Flags(start - 1) : 0;
        ParseRun(start, last);
        // A parser may set the flags of the line above from the line after.
        int from = start > 0 && FLines.Flags(start - 1) != prevFlags ? start - 1 : start;
        FReparsedFirst = FReparsedFirst < 0 ? from : std::min(FReparsedFirst, from);
        FReparsedLast = std::max(FReparsedLast, last);
    }
    return true;
}

bool TKXTextDocument::TakeReparsed(int& First, int& Last) {
    First = FReparsedFirst;
    Last = std::min(FReparsedLast, Count() - 1);
    FReparsedFirst = FReparsedLast = -1;
    return First >= 0 && First <= Last;
}

bool TKXTextDocument::ParseSlice(int MaxMs) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(std::max(MaxMs, 0));
    // Marks past the end would keep the idle loop busy for nothing.
    for (std::vector<int>* v : {&FStale, &FEditStale})
        while (!v->empty() && v->back() >= Count()) v->pop_back();
    {
        TUpdateGuard update(*this);
        bool more = true;
        for (;;) {
            const int b = FirstStale();
            const int L = FirstLongPending();
            if (L < Count() && L <= b)
                ParseLongPart(L, INT_MAX, end);
            else if (b >= Count())
                break;
            else
                ReparseThrough(b, end);
            if (clock::now() >= end) {
                more = false;
                break;
            }
        }
        // Then towards the lines the screen shows from a provisional parse.
        if (more) more = ParseTowardsShown(end);
        // Lines never parsed follow lines whose states are final.
        if (more && FAheadFrom >= 0 && FirstStale() >= Count() && clock::now() < end)
            ParseAhead(end);
    }
    int first, last;
    if (!Notifying() && TakeReparsed(first, last)) {
        TKXTextUpdateContext ctx;
        ctx.StartLine = first;
        ctx.FirstValidated = first;
        ctx.LastValidated = last;
        UpdateAllViews(nullptr, &ctx, uhReparsed);
    }
    return ParseWorkLeft();
}

void TKXTextDocument::Idle() {
    TCustomDocument::Idle();
    if (ParseWorkLeft()) ParseSlice(kIdleSliceMs);
}

int TKXTextDocument::LinesShownExtent(const TKXTextUpdateContext& Ctx) const {
    int extent = -1;
    for (int v = 0; v < GetViewCount(); ++v) {
        auto* shown = dynamic_cast<IKXLinesShown*>(GetViews(v));
        // A view that does not say what it shows may show any line.
        if (!shown) return Count() - 1;
        int first, last;
        if (!shown->LinesShown(first, last)) continue;
        // As many lines from the (moved) top as were shown before.
        TPoint top(0, first);
        Ctx.RecalcPoint(top);
        extent = std::max(extent, top.Y + std::max(0, last - first));
    }
    return extent;
}

int TKXTextDocument::ValidateLines(int Start, bool Reset) {
    TUpdateGuard update(*this);
    dv::TWaitCursor wait;
    int i = Start < 0 ? 0 : Start;
    for (; i < Count(); ++i) {
        TKXParseResult old = FLines.Parse(i);
        uint16_t oldFlags = FLines.Flags(i);
        if (Reset) FLines.SetParse(i, TKXParseResult{TKXStateRange{}, old.Level});
        FLines.SetFlags(i, lfDirty);
        GetpFormat(i);
        if (!Reset && FLines.Parse(i) == old && FLines.Flags(i) == (oldFlags & ~lfDirty)) return i;
    }
    return Count() - 1;
}

TKXParser* TKXTextDocument::GetParser() {
    FindParser();
    return FParser;
}

void TKXTextDocument::FindParser() {
    if (FParserLookedUp) return;
    std::string name = Filename();
    if (name.empty()) {
        name = Title();
        if (Template() && Template()->FilterExtensionCount() > 0)
            name += "." + Template()->GetFilterExtension(0);
    }
    HoldParser(kx::FindParser(name));
    FParserLookedUp = true;
}

void TKXTextDocument::DeleteParser() {
    HoldParser(nullptr);
    FParserLookedUp = false;
    UpdateAllViews(nullptr, nullptr, uhReparseAll);
}

void TKXTextDocument::SetParser(TKXParser* Parser) {
    HoldParser(Parser);
    FParserLookedUp = true;
}

// The registry keeps an instance alive while a document holds it, also when
// its language is unregistered in the meantime.
void TKXTextDocument::HoldParser(TKXParser* Parser) {
    if (Parser == FParser) return;
    FLong.clear();
    FParserSteps = Parser && Parser->ScansInSteps();
    AcquireParser(Parser);
    TKXParser* old = FParser;
    FParser = Parser;
    ReleaseParser(old);
}

// ---- change broadcast

// After an edit the lines are re-parsed only as far as the views show them
// (and the line after the change): a keystroke costs the same in any file.
// What is left is re-parsed by ParseSlice or when a line is read, and reported
// with uhReparsed.
void TKXTextDocument::UpdateAllViews(dv::TView* Source, dv::TUpdateContext* Context,
                                     uint32_t Flags) {
    if (Flags & uhTextChanged) {
        if (auto* ctx = dynamic_cast<TKXTextUpdateContext*>(Context)) {
            // A parser may set fold flags of the line before the change (a
            // language that folds by indentation); views then take that line
            // again too.
            const int before = ctx->StartLine - 1;
            const bool hasBefore = before >= 0 && before < Count();
            const uint16_t beforeFlags = hasBefore ? FLines.Flags(before) : 0;
            if (ctx->StartLine < Count() && FarFromParsed(ctx->StartLine)) {
                // Far below the parsed lines: the rows are painted from a
                // provisional parse (the one around the change again), and
                // the idle parse gets there later.
                Flags &= ~uint32_t(uhSingleLine);
                for (const auto& r : FProvisional)
                    if (r.first <= ctx->StartLine && ctx->StartLine <= r.second) {
                        if (TKXParser* parser = GetParser())
                            ParseProvisional(parser, r.first, r.second);
                        break;
                    }
            } else if (Flags & uhSingleLine) {
                int i = ctx->StartLine;
                TKXParseResult old = FLines.Parse(i);
                uint16_t oldFlags = FLines.Flags(i);
                bool known = true;
                if (IsLongStepLine(i)) {
                    // A long line is scanned a step past the change; when it
                    // does not come back to the state it had, its end is
                    // known only once the idle scan is through.
                    TUpdateGuard update(*this);
                    const int end = std::max(ctx->StartPos.X, ctx->EndPos.X) + FLongStep;
                    known = ParseLongPart(i, end, kNoDeadline);
                } else {
                    GetpFormat(i);
                }
                if (!known ||
                    !(FLines.Parse(i) == old && FLines.Flags(i) == (oldFlags & ~lfDirty)))
                    Flags &= ~uint32_t(uhSingleLine);
            }
            // The line after the first one changed, and what the views show
            // (lines inserted below that are parsed when read).
            if (Count() > 0) {
                // A change of a few lines is parsed to the line after it; the
                // lines of a large insertion (an undo of a large deletion)
                // are parsed when read.
                const auto* ins = dynamic_cast<TKXInsertContext*>(ctx);
                const int changedEnd = ins ? ins->EndPos.Y : ctx->StartLine;
                int through = std::max(ctx->StartLine + 1, LinesShownExtent(*ctx) + 2);
                if (changedEnd - ctx->StartLine < kSmallChange)
                    through = std::max(through, changedEnd + 1);
                // Nor is a long line scanned whole for the hint: its rows scan
                // what they show, the idle scan the rest.
                for (int k = ctx->StartLine, e = std::min(through, Count() - 1); k <= e; ++k)
                    if (IsLongStepLine(k)) {
                        through = k - 1;
                        break;
                    }
                TUpdateGuard update(*this);
                ReparseThrough(through);
            }
            int first, last;
            if (TakeReparsed(first, last)) {
                ctx->FirstValidated = first;
                ctx->LastValidated = last;
            }
            if (hasBefore && FLines.Flags(before) != beforeFlags) {
                Flags &= ~uint32_t(uhSingleLine);
                if (ctx->FirstValidated < 0) ctx->LastValidated = ctx->StartLine;
                ctx->FirstValidated = before;
            }
        }
    } else if (Flags & uhReparseAll) {
        ClearStale();
        ValidateLines(0, true);
    }
    struct TNotifying {
        int& Depth;
        explicit TNotifying(int& d) : Depth(d) { ++Depth; }
        ~TNotifying() { --Depth; }
    } notifying(FNotifying);
    TCustomDocument::UpdateAllViews(Source, Context, Flags);
}

// ---- reading text

namespace {
// Walks the pieces GetText assembles, handing each to emit(data, size).
template <typename Emit>
void WalkRange(TKXLineStore& lines, TPoint Start, TPoint End, std::string_view sep, bool trim,
               Emit&& emit) {
    if (vcl::PointLess(End, Start)) return;
    for (int y = Start.Y; y <= End.Y; ++y) {
        if (y < lines.Count()) {
            int len = lines.Length(y);
            int a = y == Start.Y ? std::clamp(Start.X, 0, len) : 0;
            int b = y == End.Y ? std::clamp(End.X, 0, len) : len;
            const char* t = lines.Text(y);
            if (trim && y != End.Y) {
                int tl = len;
                while (tl > 0 && IsTrailingSpace(static_cast<unsigned char>(t[tl - 1]))) --tl;
                b = std::min(b, std::max(tl, a));
            }
            if (b > a) emit(t + a, size_t(b - a));
        }
        if (y != End.Y) emit(sep.data(), sep.size());
    }
}
} // namespace

void TKXTextDocument::GetText(TPoint Start, TPoint End, std::string& S, bool WithLineEnds) {
    if (Start.Y < 0 || Start.Y > Count()) Error(kLineIndexError, Start.Y);
    if (End.Y < 0 || End.Y > Count()) Error(kLineIndexError, End.Y);
    S.clear();
    int64_t n = GetTextLen(Start, End, WithLineEnds);
    if (n == 0) return;
    S.reserve(size_t(n));
    WalkRange(FLines, Start, End, WithLineEnds ? LineEnd() : "\n", WithLineEnds && !FSaveSpaces,
              [&](const char* p, size_t k) { S.append(p, k); });
}

int64_t TKXTextDocument::GetTextLen(TPoint Start, TPoint End, bool WithLineEnds) {
    if (Start.Y < 0 || Start.Y > Count()) Error(kLineIndexError, Start.Y);
    if (End.Y < 0 || End.Y > Count()) Error(kLineIndexError, End.Y);
    int64_t n = 0;
    WalkRange(FLines, Start, End, WithLineEnds ? LineEnd() : "\n", WithLineEnds && !FSaveSpaces,
              [&](const char*, size_t k) { n += int64_t(k); });
    return n;
}

int64_t TKXTextDocument::GetTextLen() {
    if (Count() == 0) return 0;
    return GetTextLen(TPoint(0, 0), TPoint(FLines.Length(Count() - 1), Count() - 1), true);
}

// ---- single lines

void TKXTextDocument::InsLine(const char* Text, int Len, int Index) {
    CheckNotNotifying();
    if (Len < 0) Len = Text ? int(std::strlen(Text)) : 0;
    if (Index < 0) Index = Count();
    if (Index > Count()) Error(kLineIndexError, Index);
    if (Count() >= kMaxCapacity) Error(kCapacityError, int64_t(Count()) + 1);
    if (Text && HasHighByte(Text, size_t(Len))) FAscii = false;
    FLines.InsertLines(Index, {std::string_view(Text ? Text : "", size_t(Len))});
    ShiftStale(Index, 1);
    MarkEdited(Index);
}

void TKXTextDocument::InsertLine(std::string_view Text, int Index) {
    if (Index < 0 || Index > Count()) Error(kLineIndexError, Index);
    TPoint P(0, 0);
    if (Count() > 0) {
        if (Index == 0) Error(kLineIndexError, Index);
        P = TPoint(FLines.Length(Index - 1), Index - 1);
    }
    std::string text(Text);
    InsertText(nullptr, TKXTextRange{P, P}, true, urInsertLine, text.c_str(), P);
}

int TKXTextDocument::AddLine(std::string_view Text) {
    InsertLine(Text, Count());
    return Count();
}

void TKXTextDocument::Appendline(int Index, const char* Text, int Len) {
    CheckNotNotifying();
    if (Index < 0 || Index >= Count()) return;
    if (Len < 0) Len = Text ? int(std::strlen(Text)) : 0;
    if (Len > 0 && HasHighByte(Text, size_t(Len))) FAscii = false;
    if (Len > 0) {
        LongEdited(Index, FLines.Length(Index), 0, std::string_view(Text, size_t(Len)));
        FLines.Splice(Index, FLines.Length(Index), 0, std::string_view(Text, size_t(Len)));
    }
    FLines.SetFlags(Index, FLines.Flags(Index) | lfDirty);
    MarkEdited(Index);
}

void TKXTextDocument::Clear() {
    FAscii = false;
    FLines.Clear();
    ClearStale();
    FUndoList.Clear();
    FCRLFStyle = FNewDocCRLFStyle;
}

void TKXTextDocument::DeleteContents() {
    CheckNotNotifying();
    {
        TUpdateGuard update(*this);
        Clear();
        InsLine("", 0, -1);
    }
    UpdateAllViews(nullptr, nullptr, uhReset);
}

// ---- insertion and deletion

bool TKXTextDocument::InsertText(dv::TView* View, const TKXTextRange& OldSel, bool RecordUndo,
                                 uint8_t Reason, const char* Text, TPoint& P) {
    CheckNotNotifying();
    if (ReadOnly()) return false;
    // The text is being written to disk: it must stay as it is until then.
    if (RefuseWhileSaving()) return false;
    if (P.Y < 0 || P.Y > Count()) Error(kLineIndexError, P.Y);
    if (P.X < 0) Error(kCharIndexError, P.X);
    if (Count() == 0 && P.X != 0) Error(kCharIndexError, P.X);
    if (Count() > 0) P.X = P.Y == Count() ? 0 : std::min(P.X, FLines.Length(P.Y));
    if (IsLoading()) return true;
    TPoint start = P;
    if (InternalInsertText(View, P, Text) && RecordUndo) {
        std::string s;
        GetText(start, P, s, false);
        AddUndoEntry(View, ukInsert, Reason, std::move(s), TKXTextRange{start, P}, OldSel);
    }
    return true;
}

bool TKXTextDocument::InternalInsertText(dv::TView* View, TPoint& P, const char* Text) {
    if (!Text) return false;
    return InternalInsertText(View, P, std::string_view(Text));
}

bool TKXTextDocument::InternalInsertText(dv::TView* View, TPoint& P, std::string_view Text) {
    CheckNotNotifying();
    TPoint endPos;
    int created;
    if (FAscii && HasHighByte(Text.data(), Text.size())) FAscii = false;
    {
        TUpdateGuard update(*this);
        std::vector<std::string_view> pieces = SplitLines(Text);
        const bool lineExists = P.Y < Count();
        created = int(pieces.size()) - (lineExists ? 1 : 0);
        if (created > 0 && int64_t(Count()) + created > kMaxCapacity)
            Error(kCapacityError, int64_t(Count()) + created);
        if (lineExists && created == 0) {
            // Within one line: the common case of typing.
            LongEdited(P.Y, P.X, 0, pieces[0]);
            FLines.Splice(P.Y, P.X, 0, pieces[0]);
            FLines.SetFlags(P.Y, FLines.Flags(P.Y) | lfDirty);
            MarkEdited(P.Y);
            endPos = TPoint(P.X + int(pieces[0].size()), P.Y);
        } else {
            std::string tail;
            int insertAt = P.Y;
            if (lineExists) {
                int len = FLines.Length(P.Y);
                tail.assign(FLines.Text(P.Y) + P.X, size_t(len - P.X));
                DropLong(P.Y);
                FLines.Splice(P.Y, P.X, len - P.X, pieces[0]);
                FLines.SetFlags(P.Y, FLines.Flags(P.Y) | lfDirty);
                pieces.erase(pieces.begin());
                insertAt = P.Y + 1;
            }
            // The tail goes behind the last piece; the end position is before it.
            std::string last = std::string(pieces.back()) + tail;
            int lastLen = int(pieces.back().size());
            pieces.back() = last;
            FLines.InsertLines(insertAt, pieces);
            ShiftStale(insertAt, int(pieces.size()));
            endPos = TPoint(lastLen, insertAt + int(pieces.size()) - 1);
            MarkEdited(endPos.Y);
        }
        AssertInvariants(FLines);
        SetModified(true);
    }
    TKXInsertContext ctx;
    NotifyEdit(View, ctx, P, endPos, created, uhInsertLines, uhInsertInLine);
    P = endPos;
    return true;
}

bool TKXTextDocument::DeleteText(dv::TView* View, const TKXTextRange& OldSel, bool RecordUndo,
                                 uint8_t Reason, TKXTextRange& R) {
    CheckNotNotifying();
    if (ReadOnly()) return false;
    if (RefuseWhileSaving()) return false;
    if (R.Start.Y < 0 || R.Start.Y >= Count()) Error(kLineIndexError, R.Start.Y);
    if (R.End.Y < 0) Error(kLineIndexError, R.End.Y);
    if (R.Start.X < 0) Error(kCharIndexError, R.Start.X);
    if (R.End.X < 0) Error(kCharIndexError, R.End.X);
    if (R.End.Y >= Count()) R.End = TPoint(FLines.Length(Count() - 1), Count() - 1);
    R.Start.X = std::min(R.Start.X, FLines.Length(R.Start.Y));
    R.End.X = std::min(R.End.X, FLines.Length(R.End.Y));
    // A reversed range would delete the wrong text; take it the right way round.
    if (vcl::PointLess(R.End, R.Start)) std::swap(R.Start, R.End);
    if (!IsLoading()) {
        std::string s;
        GetText(R, false, s);
        if (!s.empty() && InternalDeleteText(View, R.Start, R.End) && RecordUndo)
            AddUndoEntry(View, ukDelete, Reason, std::move(s), R, OldSel);
    }
    R.End = R.Start;
    return true;
}

bool TKXTextDocument::InternalDeleteText(dv::TView* View, TPoint Start, TPoint End) {
    CheckNotNotifying();
    int removed = 0;
    {
        TUpdateGuard update(*this);
        if (!(Start == End)) {
            assert(Start.Y >= 0 && End.Y < Count() && !vcl::PointLess(End, Start) &&
                   "deleted range inside the document");
            if (Start.Y == End.Y) {
                LongEdited(Start.Y, Start.X, End.X - Start.X, {});
                FLines.Splice(Start.Y, Start.X, End.X - Start.X, {});
                FLines.SetFlags(Start.Y, FLines.Flags(Start.Y) | lfDirty);
                MarkEdited(Start.Y);
            } else {
                // The merged line keeps the record (marks) of line End.Y.
                std::string head(FLines.Text(Start.Y), size_t(Start.X));
                FLines.Splice(End.Y, 0, End.X, head);
                FLines.SetFlags(End.Y, FLines.Flags(End.Y) | lfDirty);
                removed = End.Y - Start.Y;
                FLines.DeleteLines(Start.Y, removed);
                ShiftStale(Start.Y, -removed);
                MarkEdited(Start.Y);
            }
        }
        AssertInvariants(FLines);
        SetModified(true);
    }
    TKXDeleteContext ctx;
    NotifyEdit(View, ctx, Start, End, removed, uhDeleteLines, uhDeleteInLine);
    return true;
}

// The tail of both edit primitives: the change's context goes out with the
// hint for lines created or removed, or for a change within one line.
void TKXTextDocument::NotifyEdit(dv::TView* View, TKXDeleteContext& Ctx, TPoint Start, TPoint End,
                                 int Lines, uint32_t LinesHint, uint32_t InLineHint) {
    Ctx.StartLine = Start.Y;
    Ctx.StartPos = Start;
    Ctx.EndPos = End;
    Ctx.LineCount = Lines;
    UpdateAllViews(View, &Ctx, Lines > 0 ? LinesHint : InLineHint);
}

// ---- marks

void TKXTextDocument::ToggleBookmark(int Line, uint8_t Number) {
    CheckLine(Line);
    int other = -1;
    if (FLines.Mark(Line, TKXLineStore::mkBookmark) == Number) {
        FLines.SetMark(Line, TKXLineStore::mkBookmark, 0);
    } else {
        other = FindBookmark(Number);
        if (other >= 0) FLines.SetMark(other, TKXLineStore::mkBookmark, 0);
        FLines.SetMark(Line, TKXLineStore::mkBookmark, Number);
    }
    TKXUpdateBookmarkContext ctx;
    ctx.Line = Line;
    ctx.OtherLine = other;
    UpdateAllViews(nullptr, &ctx, uhBookmark);
}

uint8_t TKXTextDocument::GetBookmarks(int Line) const {
    CheckLine(Line);
    return FLines.Mark(Line, TKXLineStore::mkBookmark);
}

int TKXTextDocument::FindBookmark(uint8_t Number) const {
    if (Number == 0) return -1;
    return FLines.FindMark(TKXLineStore::mkBookmark, Number);
}

void TKXTextDocument::SetBreakpoints(int Line, uint8_t Value) {
    CheckLine(Line);
    if (FLines.Mark(Line, TKXLineStore::mkBreakpoint) == Value) return;
    FLines.SetMark(Line, TKXLineStore::mkBreakpoint, Value);
    TKXUpdateBreakpointContext ctx;
    ctx.Line = Line;
    UpdateAllViews(nullptr, &ctx, uhBreakpoint);
}

uint8_t TKXTextDocument::GetBreakpoints(int Line) const {
    CheckLine(Line);
    return FLines.Mark(Line, TKXLineStore::mkBreakpoint);
}

void TKXTextDocument::ToggleBreakPoint(int Line) {
    SetBreakpoints(Line, GetBreakpoints(Line) == 0 ? 1 : 0);
}

uint8_t TKXTextDocument::GetValidCodes(int Line) const {
    CheckLine(Line);
    return FLines.Mark(Line, TKXLineStore::mkValidCodes);
}

// ---- folding

int TKXTextDocument::GetLastChild(int Line, int Level) {
    CheckLine(Line);
    if (Level == -1) Level = GetLevel(Line);
    int i = (GetFlag(Line) & lfFoldStart) ? Line + 1 : Line;
    for (; i < Count(); ++i) {
        int lv = GetLevel(i);
        if (lv < Level || (lv == Level && (GetFlag(i) & lfFoldStart))) return i - 1;
    }
    return -1;
}

int TKXTextDocument::GetFoldParent(int Line, int Level) {
    CheckLine(Line);
    if (Level == -1) Level = GetLevel(Line);
    for (int i = Line - 1; i >= 0; --i)
        if ((GetFlag(i) & lfFoldStart) && GetLevel(i) <= Level) return i;
    return -1;
}

// ---- document overrides

void TKXTextDocument::SetFilename(std::string_view name, bool addToRecentFiles) {
    TCustomDocument::SetFilename(name, addToRecentFiles);
}

void TKXTextDocument::DoFileEvent() {
    TCustomDocument::DoFileEvent();
    UpdateAllViews(nullptr, nullptr, uhFileEvent);
}

bool TKXTextDocument::DoNewDocument() {
    bool r = TCustomDocument::DoNewDocument();
    DeleteParser();
    FUndoList.Sync();
    return r;
}

bool TKXTextDocument::DoSaveDocument(std::string_view name) {
    bool ok = TCustomDocument::DoSaveDocument(name);
    if (ok) {
        // Only a save that reached the disk moves the history's save mark.
        if (!FUndoAfterSave) FUndoList.Clear();
        FUndoList.Sync();
    }
    return ok;
}

void TKXTextDocument::Serialize(dv::TArchive& archive) {
    if (archive.IsLoading())
        LoadArchive(*archive.Stream());
    else if (archive.IsStoring())
        SaveArchive(*archive.Stream());
}

void TKXTextDocument::LoadArchive(vcl::TStream& stream) {
    CheckNotNotifying();
    FCRLFStyle = FNewDocCRLFStyle;
    Clear();
    std::vector<char> buffer(kReadBlock);
    bool styleKnown = FDefaultCRLFStyle != crlfdAutomatic;
    bool pendingCR = false; // the last block ended with a CR
    bool ascii = true;
    auto decide = [&](TKXCRLFStyle s) {
        if (!styleKnown) {
            FCRLFStyle = s;
            styleKnown = true;
        }
    };
    {
        TUpdateGuard update(*this);
        try {
            for (;;) {
                int64_t n = stream.Read(buffer.data(), int64_t(buffer.size()));
                if (n < 0) {
                    int code = errno;
                    throw dv::EMStreamError(code, vcl::SysErrorMessage(code));
                }
                if (n == 0) break;
                const char* p = buffer.data();
                const char* e = p + n;
                if (pendingCR) {
                    pendingCR = false;
                    if (*p == '\n') {
                        decide(crlfDos);
                        ++p;
                    } else {
                        decide(crlfMac);
                    }
                }
                if (ascii) ascii = !HasHighByte(p, size_t(e - p));
                const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(e - p)));
                while (p < e) {
                    if (!cr) {
                        // No CR in the rest of the buffer: the line store takes
                        // it whole (the common case of a file with LF ends).
                        if (FLines.LoadLines(p, size_t(e - p)) > 0) decide(crlfUnix);
                        break;
                    }
                    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)));
                    const char* end = nl ? nl : e;
                    if (cr && cr < end) {
                        // A CR ends the line; CR LF counts as one line end.
                        FLines.LoadAppend(p, size_t(cr - p));
                        FLines.LoadEndLine();
                        p = cr + 1;
                        if (p == e) {
                            pendingCR = true;
                        } else if (*p == '\n') {
                            decide(crlfDos);
                            ++p;
                        } else {
                            decide(crlfMac);
                        }
                        cr = static_cast<const char*>(std::memchr(p, '\r', size_t(e - p)));
                        continue;
                    }
                    FLines.LoadAppend(p, size_t(end - p));
                    if (!nl) break;
                    decide(crlfUnix);
                    FLines.LoadEndLine();
                    p = nl + 1;
                }
            }
            if (pendingCR) decide(crlfMac);
            FLines.LoadFinish();
        } catch (...) {
            FLines.LoadFinish();
            throw;
        }
        if (Count() > kMaxCapacity) Error(kCapacityError, Count());
        FAscii = ascii;
        FUndoList.Sync();
        SetModified(false);
    }
    UpdateAllViews(nullptr, nullptr, uhReset);
}

int TKXTextDocument::TrimmedLength(int i) {
    int len = FLines.Length(i);
    if (FSaveSpaces) return len;
    const char* t = FLines.Text(i);
    while (len > 0 && IsTrailingSpace(static_cast<unsigned char>(t[len - 1]))) --len;
    return len;
}

int64_t TKXTextDocument::SaveSizeHint() {
    const int n = Count();
    return FLines.TextBytes() + (n > 0 ? int64_t(n - 1) * int64_t(LineEnd().size()) : 0);
}

void TKXTextDocument::SaveArchive(vcl::TStream& stream) {
    constexpr size_t kChunk = 1 << 20;
    std::string out;
    out.reserve(kChunk + 4096);
    const std::string_view eol = LineEnd();
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        int len = TrimmedLength(i);
        if (len > 0) {
            if (size_t(len) >= kChunk) {
                stream.WriteBuffer(out.data(), int64_t(out.size()));
                out.clear();
                stream.WriteBuffer(FLines.Text(i), len);
            } else {
                out.append(FLines.Text(i), size_t(len));
            }
        }
        if (i + 1 < n) out.append(eol);
        if (out.size() >= kChunk) {
            stream.WriteBuffer(out.data(), int64_t(out.size()));
            out.clear();
        }
    }
    if (!out.empty()) stream.WriteBuffer(out.data(), int64_t(out.size()));
    SetModified(false);
}

} // namespace kx
