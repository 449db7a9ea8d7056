#include "kxtextedit/KXLineStore.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kx {

namespace {

// The start offsets of a block's lines in two bytes a line: the low 16 bits,
// and for each multiple of 65536 the first line at or above it (offsets rise,
// so a block of up to 128 KB has at most one such line, a long line more).
// Moving the offsets of the lines from k on adds to their low parts in place
// (modulo 65536) and finds the few changed entries by binary search: a line
// break costs a pass over two bytes a line, whatever crosses a multiple.
class TOffsets {
public:
    size_t size() const { return FLo.size(); }
    bool empty() const { return FLo.empty(); }
    uint32_t operator[](size_t k) const { return FLo[k] | (High(k) << 16); }
    uint32_t back() const { return (*this)[size() - 1]; }
    void push_back(uint32_t v) {
        FLo.push_back(uint16_t(v));
        while (FWrap.size() < (v >> 16)) FWrap.push_back(uint32_t(FLo.size() - 1));
    }
    void pop_back() { Truncate(size() - 1); }
    void Truncate(size_t n) {
        FLo.resize(n);
        while (!FWrap.empty() && FWrap.back() >= n) FWrap.pop_back();
    }
    // Adds delta to the offsets from line k on (they must keep rising).
    void AdjustFrom(size_t k, int64_t delta) {
        if (k >= size() || delta == 0) return;
        // Entries before k stay; the later ones are looked up among the
        // moved offsets, before the low parts change.
        const size_t keep = size_t(std::lower_bound(FWrap.begin(), FWrap.end(), k) - FWrap.begin());
        const size_t want = size_t((int64_t(back()) + delta) >> 16);
        if (keep < FWrap.size() || want > keep) {
            std::vector<uint32_t> moved;
            size_t lo = k;
            for (size_t m = keep + 1; m <= want; ++m) {
                const int64_t target = int64_t(m) << 16;
                size_t hi = size();
                while (lo < hi) {
                    const size_t mid = lo + (hi - lo) / 2;
                    if (int64_t((*this)[mid]) + delta >= target)
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                moved.push_back(uint32_t(lo));
            }
            FWrap.resize(keep);
            FWrap.insert(FWrap.end(), moved.begin(), moved.end());
        }
        const uint16_t d = uint16_t(delta);
        for (size_t i = k; i < size(); ++i) FLo[i] = uint16_t(FLo[i] + d);
    }
    // Inserts the offsets values (rising, between those of lines k - 1 and k).
    void Insert(size_t k, const std::vector<uint32_t>& values) {
        const size_t n = values.size();
        if (n == 0) return;
        FLo.insert(FLo.begin() + long(k), n, uint16_t(0));
        for (size_t i = 0; i < n; ++i) FLo[k + i] = uint16_t(values[i]);
        // An entry at or after k names an inserted line when one reaches
        // its multiple first, else the line it named, now n further on.
        auto firstReaching = [&](size_t m) {
            return size_t(std::lower_bound(values.begin(), values.end(), uint32_t(m << 16)) -
                          values.begin());
        };
        for (size_t e = 0; e < FWrap.size(); ++e)
            if (FWrap[e] >= k) {
                const size_t j = firstReaching(e + 1);
                FWrap[e] = j < n ? uint32_t(k + j) : FWrap[e] + uint32_t(n);
            }
        // Lines added at the end may reach further multiples.
        for (size_t m = FWrap.size() + 1; m <= (values.back() >> 16); ++m)
            FWrap.push_back(uint32_t(k + firstReaching(m)));
    }
    // Removes lines k .. k + n - 1; the offsets of the others stay.
    void Erase(size_t k, size_t n) {
        FLo.erase(FLo.begin() + long(k), FLo.begin() + long(k + n));
        size_t out = 0;
        for (uint32_t w : FWrap) {
            if (w >= k + n)
                w -= uint32_t(n);
            else if (w >= k && k >= size())
                continue; // no line left reaches the multiple
            else if (w >= k)
                w = uint32_t(k); // the line after the removed ones reaches it first
            FWrap[out++] = w;
        }
        FWrap.resize(out);
    }
    void shrink_to_fit() {
        FLo.shrink_to_fit();
        FWrap.shrink_to_fit();
    }
    size_t Memory() const { return FLo.capacity() * 2 + FWrap.capacity() * 4; }
    // Empty when the entries fit the offsets: one per multiple the last line
    // reaches, rising, each at a line whose offset reaches it.
    std::string Check() const {
        if (FLo.empty()) return FWrap.empty() ? "" : "wrap entries without lines";
        if (FWrap.size() != (back() >> 16)) return "wrap entry count";
        for (size_t e = 0; e < FWrap.size(); ++e)
            if (FWrap[e] >= size() || (e > 0 && FWrap[e] < FWrap[e - 1])) return "wrap entries rise";
        return {};
    }

private:
    std::vector<uint16_t> FLo;
    std::vector<uint32_t> FWrap;
    uint32_t High(size_t k) const {
        if (FWrap.empty()) return 0;
        return uint32_t(std::upper_bound(FWrap.begin(), FWrap.end(), uint32_t(k)) - FWrap.begin());
    }
};

// The lines' indexes into the table of parse results: two bytes a line while
// every index of the block fits, four from the first one that does not.
class TResultIndexes {
public:
    bool empty() const { return FWide ? F32.empty() : F16.empty(); }
    size_t size() const { return FWide ? F32.size() : F16.size(); }
    uint32_t operator[](size_t k) const { return FWide ? F32[k] : F16[k]; }
    void Set(size_t k, uint32_t v) {
        if (!FWide && v > 0xFFFF) Widen();
        if (FWide)
            F32[k] = v;
        else
            F16[k] = uint16_t(v);
    }
    void assign(size_t n, uint32_t v) {
        F16.clear();
        F32.clear();
        FWide = false;
        F16.assign(n, 0);
        for (size_t k = 0; k < n && v; ++k) Set(k, v);
    }
    void InsertZeros(size_t k, size_t n) {
        if (FWide)
            F32.insert(F32.begin() + long(k), n, 0u);
        else
            F16.insert(F16.begin() + long(k), n, uint16_t(0));
    }
    void Erase(size_t k, size_t n) {
        if (FWide)
            F32.erase(F32.begin() + long(k), F32.begin() + long(k + n));
        else
            F16.erase(F16.begin() + long(k), F16.begin() + long(k + n));
    }
    void resize(size_t n) {
        if (FWide)
            F32.resize(n, 0u);
        else
            F16.resize(n, 0);
    }
    void Append(const TResultIndexes& src, size_t from, size_t to) {
        const size_t base = size();
        resize(base + to - from);
        for (size_t k = from; k < to; ++k) Set(base + k - from, src[k]);
    }
    size_t Memory() const { return F16.capacity() * 2 + F32.capacity() * 4; }

private:
    bool FWide = false;
    std::vector<uint16_t> F16;
    std::vector<uint32_t> F32;
    void Widen() {
        F32.assign(F16.begin(), F16.end());
        F16 = {};
        FWide = true;
    }
};

// Line flags in one byte: lfReadOnly, the only flag above the low byte, takes
// the one bit of it no flag uses.
constexpr uint8_t kPackedReadOnly = 0x08;
static_assert((lfDirty | lfHasTab | lfFoldStart | lfFoldEnd | lfStringEol | lfErrorLine |
               lfErrorAtEol) < 0x100 &&
              !((lfDirty | lfHasTab | lfFoldStart | lfFoldEnd | lfStringEol | lfErrorLine |
                 lfErrorAtEol) &
                kPackedReadOnly));
inline uint8_t PackFlags(uint16_t f) {
    return uint8_t(f & 0xF7) | ((f & lfReadOnly) ? kPackedReadOnly : 0);
}
inline uint16_t UnpackFlags(uint8_t f) {
    return uint16_t(f & 0xF7) | ((f & kPackedReadOnly) ? uint16_t(lfReadOnly) : 0);
}

// Row v holds the format bytes of every line whose characters all have format v.
constexpr auto kFillRows = [] {
    std::array<std::array<uint8_t, TKXLineStore::kMaxFill>, 256> t{};
    for (size_t v = 0; v < t.size(); ++v) t[v].fill(uint8_t(v));
    return t;
}();

uint8_t* FillRow(uint16_t v) {
    // Read only: records hand format pointers out as uint8_t*, which only a
    // parser writes, into its own line's buffer.
    return const_cast<uint8_t*>(kFillRows[v].data());
}

} // namespace

struct TKXLineStore::TBlock {
    char* Text = nullptr;
    uint8_t* Fmt = nullptr;
    uint32_t Used = 0;
    uint32_t Cap = 0;
    TOffsets Off;
    std::vector<uint8_t> Flags; // PackFlags
    TResultIndexes Res;         // empty: every line has result 0
    std::vector<uint8_t> Marks; // empty: no marks; else 3 bytes a line

    TBlock() = default;
    TBlock(const TBlock&) = delete;
    ~TBlock() {
        std::free(Text);
        std::free(Fmt);
    }
    int N() const { return int(Off.size()); }
    uint32_t End(int k) const { return k + 1 < N() ? Off[size_t(k) + 1] : Used; }
    int Len(int k) const { return int(End(k) - Off[size_t(k)]) - 1; }

    static void* Grow(void* p, size_t n) {
        void* q = std::realloc(p, n);
        if (!q) throw std::bad_alloc();
        return q;
    }
    void Reserve(size_t need) {
        if (need <= Cap) return;
        if (need > 0xFFFFFFF0u) throw std::bad_alloc();
        size_t nc = std::max<size_t>({need, size_t(Cap) + Cap / 2, 16});
        nc = std::min<size_t>(nc, 0xFFFFFFF0u);
        Text = static_cast<char*>(Grow(Text, nc));
        if (Fmt) Fmt = static_cast<uint8_t*>(Grow(Fmt, nc));
        Cap = uint32_t(nc);
    }
    void EnsureFmt() {
        if (!Fmt && Cap) Fmt = static_cast<uint8_t*>(Grow(nullptr, Cap));
    }
    // Moves the bytes from pos to the end by delta (negative: closes a gap
    // of -delta bytes ending at pos). Capacity must already suffice.
    void Shift(uint32_t pos, int64_t delta) {
        size_t n = Used - pos;
        if (n) {
            std::memmove(Text + pos + delta, Text + pos, n);
            if (Fmt) std::memmove(Fmt + pos + delta, Fmt + pos, n);
        }
        Used = uint32_t(int64_t(Used) + delta);
    }
    void AdjustOffsets(int fromLine, int64_t delta) { Off.AdjustFrom(size_t(fromLine), delta); }
    void InsertFresh(int j, int n) {
        Flags.insert(Flags.begin() + j, size_t(n), uint8_t(lfDirty));
        if (!Res.empty()) Res.InsertZeros(size_t(j), size_t(n));
        if (!Marks.empty()) Marks.insert(Marks.begin() + 3 * j, 3 * size_t(n), uint8_t(0));
    }
    void EraseMeta(int j, int n) {
        Flags.erase(Flags.begin() + j, Flags.begin() + j + n);
        if (!Res.empty()) Res.Erase(size_t(j), size_t(n));
        if (!Marks.empty()) Marks.erase(Marks.begin() + 3 * j, Marks.begin() + 3 * (j + n));
    }
    void Seal() {
        Off.shrink_to_fit();
        Flags.shrink_to_fit();
    }
    // Copies lines [from, to) of src to the end of this block, with their
    // format bytes when this block is to have a buffer (withFormats) and src
    // has one.
    void AppendFrom(TBlock& src, int from, int to, bool withFormats) {
        if (from >= to) return;
        uint32_t b0 = src.Off[size_t(from)], b1 = src.End(to - 1);
        uint32_t bytes = b1 - b0;
        Reserve(size_t(Used) + bytes);
        if (withFormats) EnsureFmt();
        std::memcpy(Text + Used, src.Text + b0, bytes);
        if (withFormats && src.Fmt) std::memcpy(Fmt + Used, src.Fmt + b0, bytes);
        int64_t delta = int64_t(Used) - int64_t(b0);
        int base = N();
        for (int k = from; k < to; ++k)
            Off.push_back(uint32_t(int64_t(src.Off[size_t(k)]) + delta));
        Flags.insert(Flags.end(), src.Flags.begin() + from, src.Flags.begin() + to);
        if (!src.Res.empty() || !Res.empty()) {
            Res.resize(size_t(base));
            if (src.Res.empty())
                Res.resize(size_t(base + to - from));
            else
                Res.Append(src.Res, size_t(from), size_t(to));
        }
        if (!src.Marks.empty() || !Marks.empty()) {
            Marks.resize(3 * size_t(base), 0);
            if (src.Marks.empty())
                Marks.resize(3 * size_t(base + to - from), 0);
            else
                Marks.insert(Marks.end(), src.Marks.begin() + 3 * from, src.Marks.begin() + 3 * to);
        }
        Used += bytes;
    }
    // Drops lines from `from` to the end.
    void Truncate(int from) {
        if (from >= N()) return;
        Used = Off[size_t(from)];
        Off.Truncate(size_t(from));
        Flags.resize(size_t(from));
        if (!Res.empty()) Res.resize(size_t(from));
        if (!Marks.empty()) Marks.resize(3 * size_t(from));
    }
    size_t Memory() const {
        return sizeof(TBlock) + Cap + (Fmt ? Cap : 0) + Off.Memory() + Flags.capacity() +
               Res.Memory() + Marks.capacity();
    }
};

TKXLineStore::TKXLineStore(uint32_t blockTarget)
    : FTarget(std::max<uint32_t>(blockTarget, 16)), FMax(2 * FTarget), FMin(FTarget / 4) {
    FResults.push_back(TStoredResult{});
    FResultIndex.emplace(TStoredResult{}, 0u);
}

TKXLineStore::~TKXLineStore() = default;

void TKXLineStore::Clear() {
    FBlocks.clear();
    FStart.clear();
    FCount = 0;
    FHitCount = 0;
    FLoadBlock = nullptr;
    FLoadLineOpen = false;
    FResults.resize(1);
    FResultIndex.clear();
    FResultIndex.emplace(TStoredResult{}, 0u);
    FLastResult = 0;
    for (TCachedResult& c : FResultCache) c = TCachedResult{};
}

int TKXLineStore::FindBlockSlow(int line) const {
    // The block after the last one found (reading on), else a binary search.
    size_t b = size_t(FHitBlock) + 1;
    if (FHitCount == 0 || b >= FBlocks.size() || line < FStart[b] ||
        line >= FStart[b] + FBlocks[b]->N())
        b = size_t(std::upper_bound(FStart.begin(), FStart.end(), line) - FStart.begin()) - 1;
    FHitBlock = int(b);
    FHitPtr = FBlocks[b].get();
    FHitFirst = FStart[b];
    FHitCount = FBlocks[b]->N();
    return FHitBlock;
}

void TKXLineStore::Renumber(size_t fromBlock) {
    FStart.resize(FBlocks.size());
    for (size_t k = fromBlock; k < FBlocks.size(); ++k)
        FStart[k] = k == 0 ? 0 : FStart[k - 1] + FBlocks[k - 1]->N();
    FCount = FBlocks.empty() ? 0 : FStart.back() + FBlocks.back()->N();
    FHitCount = 0;
}

uint32_t TKXLineStore::InternSlow(const TStoredResult& r) {
    TCachedResult& c = FResultCache[Mix(r) >> (64 - kResultCacheBits)];
    if (c.Index != 0 && c.Result == r) return FLastResult = c.Index;
    // find before emplace: emplace would allocate a node even for a known result.
    auto it = FResultIndex.find(r);
    if (it == FResultIndex.end()) {
        it = FResultIndex.emplace(r, uint32_t(FResults.size())).first;
        FResults.push_back(r);
    }
    if (it->second != 0) c = TCachedResult{r, it->second};
    return FLastResult = it->second;
}

char* TKXLineStore::Text(int i) {
    int b = FindBlock(i);
    TBlock& B = *FBlocks[size_t(b)];
    return B.Text + B.Off[size_t(i - FStart[size_t(b)])];
}

bool TKXLineStore::ForEachTextPiece(TPieceFn Fn, void* Ctx) const {
    for (const auto& b : FBlocks)
        if (!Fn(Ctx, std::string_view(b->Text, b->Used))) return false;
    return true;
}

int TKXLineStore::Length(int i) const {
    int b = FindBlock(i);
    return FBlocks[size_t(b)]->Len(i - FStart[size_t(b)]);
}

uint16_t TKXLineStore::Flags(int i) const {
    size_t k;
    return UnpackFlags(Locate(i, k).Flags[k]);
}

void TKXLineStore::SetFlags(int i, uint16_t f) {
    int b = FindBlock(i);
    FBlocks[size_t(b)]->Flags[size_t(i - FStart[size_t(b)])] = PackFlags(f);
}

inline const TKXLineStore::TStoredResult& TKXLineStore::StoredAt(const TBlock& B,
                                                                  size_t k) const {
    return FResults[B.Res.empty() ? 0 : B.Res[k]];
}

// A block's format buffer, once there, holds the formats of every parsed
// line, those kept in one format too: readers of a block with a buffer take
// it without looking at the line's result.
inline uint8_t* TKXLineStore::StoredFormats(TBlock& B, size_t k, uint32_t off,
                                            int32_t length) const {
    if (length <= 0) return nullptr;
    if (B.Fmt) return B.Fmt + off;
    const uint16_t fill = StoredAt(B, k).Fill;
    if (fill != kNoFill) return FillRow(fill);
    EnsureFormatBuffer(B);
    return B.Fmt + off;
}

void TKXLineStore::EnsureFormatBuffer(TBlock& B) const {
    if (B.Fmt) return;
    B.EnsureFmt();
    FillShared(B, 0);
}

void TKXLineStore::FillShared(TBlock& B, int from) const {
    if (!B.Fmt || B.Res.empty()) return;
    for (int k = from; k < B.N(); ++k)
        if (const uint16_t fill = StoredAt(B, size_t(k)).Fill; fill != kNoFill)
            std::memset(B.Fmt + B.Off[size_t(k)], fill, size_t(B.Len(k)));
}

void TKXLineStore::AppendLines(TBlock& dst, TBlock& src, int from, int to) {
    const bool withFormats = dst.Fmt || HasBufferedFormats(src, from, to);
    if (withFormats) EnsureFormatBuffer(dst);
    const int base = dst.N();
    dst.AppendFrom(src, from, to, withFormats);
    if (withFormats && !src.Fmt) FillShared(dst, base);
}

const uint8_t* TKXLineStore::Formats(int i) {
    size_t k;
    TBlock& B = Locate(i, k);
    const uint32_t off = B.Off[k];
    return StoredFormats(B, k, off, int32_t(B.End(int(k)) - off) - 1);
}

void TKXLineStore::FillFormats(int i, uint8_t v) {
    size_t k;
    TBlock& B = Locate(i, k);
    const int len = B.Len(int(k));
    TStoredResult r = StoredAt(B, k);
    r.Fill = len > 0 && len <= kMaxFill ? v : kNoFill;
    if (r.Fill == kNoFill && len > 0) EnsureFormatBuffer(B);
    if (B.Fmt && len > 0) std::memset(B.Fmt + B.Off[k], v, size_t(len));
    SetParseIn(B, k, Intern(r));
}

TKXParseResult TKXLineStore::Parse(int i) const {
    size_t k;
    const TBlock& B = Locate(i, k);
    return StoredAt(B, k).Parse;
}

void TKXLineStore::SetParse(int i, const TKXParseResult& r) {
    size_t k;
    TBlock& B = Locate(i, k);
    TStoredResult s = StoredAt(B, k);
    s.Parse = r;
    SetParseIn(B, k, Intern(s));
}

bool TKXLineStore::HasBufferedFormats(const TBlock& B, int from, int to) const {
    if (!B.Fmt) return false;
    for (int k = from; k < to; ++k)
        if (StoredAt(B, size_t(k)).Fill == kNoFill && B.Len(k) > 0) return true;
    return false;
}

void TKXLineStore::SetParseIn(TBlock& B, size_t k, uint32_t idx) {
    if (B.Res.empty()) {
        if (idx == 0) return;
        B.Res.assign(size_t(B.N()), 0u);
    }
    B.Res.Set(k, idx);
}

uint8_t TKXLineStore::Mark(int i, TMark m) const {
    int b = FindBlock(i);
    const TBlock& B = *FBlocks[size_t(b)];
    if (B.Marks.empty()) return 0;
    return B.Marks[3 * size_t(i - FStart[size_t(b)]) + m];
}

void TKXLineStore::SetMark(int i, TMark m, uint8_t v) {
    int b = FindBlock(i);
    TBlock& B = *FBlocks[size_t(b)];
    if (B.Marks.empty()) {
        if (v == 0) return;
        B.Marks.assign(3 * size_t(B.N()), 0);
    }
    B.Marks[3 * size_t(i - FStart[size_t(b)]) + m] = v;
}

int TKXLineStore::FindMark(TMark m, uint8_t v) const {
    for (size_t b = 0; b < FBlocks.size(); ++b) {
        const TBlock& B = *FBlocks[b];
        for (size_t k = 0; k < B.Marks.size() / 3; ++k)
            if (B.Marks[3 * k + m] == v) return FStart[b] + int(k);
    }
    return -1;
}

TKXLineRec TKXLineStore::Record(int i) {
    size_t k;
    TBlock& B = Locate(i, k);
    return RecordAt(B, k);
}

inline TKXLineRec TKXLineStore::RecordAt(TBlock& B, size_t k) {
    const uint32_t off = B.Off[k];
    const int32_t length = int32_t(B.End(int(k)) - off) - 1;
    return RecordAt(B, k, off, length, StoredFormats(B, k, off, length));
}

// Every field given, so a record built in place is written once.
[[gnu::always_inline]] inline TKXLineRec TKXLineStore::RecordAt(TBlock& B, size_t k, uint32_t off,
                                                                int32_t length, uint8_t* formats) {
    static constexpr uint8_t kNoMarks[3] = {};
    const uint8_t* marks = B.Marks.empty() ? kNoMarks : &B.Marks[3 * k];
    const TKXParseResult& p = StoredAt(B, k).Parse;
    return TKXLineRec{.Text = B.Text + off,
                      .Length = length,
                      .Formats = formats,
                      .Flags = UnpackFlags(B.Flags[k]),
                      .Breakpoint = marks[mkBreakpoint],
                      .ValidCodes = marks[mkValidCodes],
                      .Bookmark = marks[mkBookmark],
                      .EndState = p.EndState,
                      .Level = p.Level};
}

void TKXLineStore::StoreRecord(int i, const TKXLineRec& r) {
    SetFlags(i, r.Flags);
    SetParse(i, TKXParseResult{r.EndState, r.Level});
}

const uint8_t* TKXLineStore::ParseLines(int first, int last, TParseFn Parse, void* Ctx) {
    if (first > last) return nullptr;
    size_t k;
    TBlock* B = &Locate(first, k);
    int b = FHitBlock;
    // Two records in turn, built in place: the line just parsed is the next
    // one's Prev, uncopied, and no record is initialised only to be overwritten.
    alignas(TKXLineRec) unsigned char slots[2][sizeof(TKXLineRec)];
    TKXLineRec* prev = nullptr;
    // Where prev's flags live: a parser may set flags in the previous record
    // too (a fold that the following line's indentation decides).
    uint8_t* prevFlags = nullptr;
    if (k > 0) {
        prev = new (slots[1]) TKXLineRec(RecordAt(*B, k - 1));
        prevFlags = &B->Flags[k - 1];
    } else if (first > 0) {
        TBlock& P = *FBlocks[size_t(b) - 1];
        prev = new (slots[1]) TKXLineRec(RecordAt(P, size_t(P.N() - 1)));
        prevFlags = &P.Flags[size_t(P.N() - 1)];
    }
    for (int i = first, cur = 0;; cur ^= 1) {
        // While its block has no format buffer, a line that may come out in
        // one format is written aside, so that a block of such lines needs
        // none. Once the block has a buffer, lines write into it and keep
        // their bytes: a shared format would save nothing there.
        const uint32_t off = B->Off[k];
        const int32_t length = int32_t(B->End(int(k)) - off) - 1;
        uint8_t* target = FScratch;
        if (B->Fmt) {
            target = B->Fmt + off;
        } else if (length > kMaxFill) {
            EnsureFormatBuffer(*B);
            target = B->Fmt + off;
        }
        TKXLineRec& rec = *new (slots[cur])
            TKXLineRec(RecordAt(*B, k, off, length, length > 0 ? target : nullptr));
        Parse(Ctx, prev, &rec);
        if (prevFlags) *prevFlags = PackFlags(prev->Flags);
        B->Flags[k] = PackFlags(rec.Flags);
        prevFlags = &B->Flags[k];
        uint16_t fill = kNoFill;
        if (target == FScratch && length > 0) {
            fill = target[0];
            for (int32_t x = 1; x < length; ++x)
                if (target[x] != fill) {
                    fill = kNoFill;
                    break;
                }
        }
        if (fill == kNoFill && target == FScratch && length > 0) {
            EnsureFormatBuffer(*B);
            std::memcpy(B->Fmt + off, FScratch, size_t(length));
        }
        if (target == FScratch && length > 0) rec.Formats = B->Fmt ? B->Fmt + off : FillRow(fill);
        SetParseIn(*B, k, Intern(TStoredResult{{rec.EndState, rec.Level}, fill}));
        if (++i > last) return rec.Formats;
        prev = &rec;
        if (++k == size_t(B->N())) {
            B = FBlocks[size_t(++b)].get();
            k = 0;
        }
    }
}

int TKXLineStore::DirtyRunStart(int i) const {
    size_t k;
    const TBlock* B = &Locate(i, k);
    if (!(B->Flags[k] & lfDirty)) return -1;
    // Back over the dirty lines before i, into earlier blocks where the run goes on.
    for (size_t b = size_t(FHitBlock);;) {
        while (k > 0 && (B->Flags[k - 1] & lfDirty)) --k;
        if (k > 0 || b == 0 || !(FBlocks[b - 1]->Flags.back() & lfDirty)) return FStart[b] + int(k);
        B = FBlocks[--b].get();
        k = size_t(B->N() - 1);
    }
}

int TKXLineStore::DirtyRunStart(int i, int Limit) const {
    size_t k;
    const TBlock* B = &Locate(i, k);
    if (!(B->Flags[k] & lfDirty)) return -1;
    const int stop = std::max(0, i - Limit - 1);
    for (size_t b = size_t(FHitBlock);;) {
        const size_t low = FStart[b] >= stop ? 0 : size_t(stop - FStart[b]);
        while (k > low && (B->Flags[k - 1] & lfDirty)) --k;
        const int at = FStart[b] + int(k);
        if (at <= stop || k > 0 || b == 0 || !(FBlocks[b - 1]->Flags.back() & lfDirty)) return at;
        B = FBlocks[--b].get();
        k = size_t(B->N() - 1);
    }
}

void TKXLineStore::Splice(int i, int x, int delCount, std::string_view ins) {
    int b = FindBlock(i);
    TBlock& B = *FBlocks[size_t(b)];
    int k = i - FStart[size_t(b)];
    assert(x >= 0 && delCount >= 0 && x + delCount <= B.Len(k) && "splice inside the line");
    uint32_t pos = B.Off[size_t(k)] + uint32_t(x);
    int64_t delta = int64_t(ins.size()) - delCount;
    if (delta > 0) {
        B.Reserve(size_t(B.Used) + size_t(delta));
        B.Shift(pos + uint32_t(delCount), delta);
        std::memcpy(B.Text + pos, ins.data(), ins.size());
    } else {
        if (!ins.empty()) std::memcpy(B.Text + pos, ins.data(), ins.size());
        if (delta < 0) B.Shift(pos + uint32_t(delCount), delta);
    }
    if (delta != 0) B.AdjustOffsets(k + 1, delta);
    // A shared format stands only for lines it can cover, and a format
    // buffer holds it for every character.
    const int len = B.Len(k);
    if (const uint16_t fill = StoredAt(B, size_t(k)).Fill; fill != kNoFill) {
        if (len < 1 || len > kMaxFill) {
            TStoredResult r = StoredAt(B, size_t(k));
            r.Fill = kNoFill;
            SetParseIn(B, size_t(k), Intern(r));
        } else if (B.Fmt && !ins.empty()) {
            std::memset(B.Fmt + pos, fill, ins.size());
        }
    }
    SplitIfLarge(size_t(b));
}

void TKXLineStore::InsertLines(int at, const std::vector<std::string_view>& texts) {
    if (texts.empty()) return;
    assert(at >= 0 && at <= FCount && "insert position inside the document");
    size_t b;
    int j;
    if (FBlocks.empty()) {
        FBlocks.push_back(std::make_unique<TBlock>());
        Renumber(0);
        b = 0;
        j = 0;
    } else if (at == FCount) {
        b = FBlocks.size() - 1;
        j = FBlocks[b]->N();
    } else {
        b = size_t(FindBlock(at));
        j = at - FStart[b];
    }
    TBlock& B = *FBlocks[b];
    size_t bytes = 0;
    for (auto t : texts) bytes += t.size() + 1;
    uint32_t pos = j < B.N() ? B.Off[size_t(j)] : B.Used;
    B.Reserve(size_t(B.Used) + bytes);
    B.Shift(pos, int64_t(bytes));
    std::vector<uint32_t> offs;
    offs.reserve(texts.size());
    uint32_t p = pos;
    for (auto t : texts) {
        offs.push_back(p);
        if (!t.empty()) std::memcpy(B.Text + p, t.data(), t.size());
        B.Text[p + t.size()] = '\0';
        p += uint32_t(t.size() + 1);
    }
    B.AdjustOffsets(j, int64_t(bytes));
    B.Off.Insert(size_t(j), offs);
    B.InsertFresh(j, int(texts.size()));
    Renumber(b);
    SplitIfLarge(b);
}

void TKXLineStore::DeleteLines(int at, int count) {
    if (count <= 0) return;
    assert(at >= 0 && at + count <= FCount && "deleted lines inside the document");
    size_t b = size_t(FindBlock(at));
    size_t first = b;
    int j = at - FStart[b];
    while (count > 0) {
        TBlock& B = *FBlocks[b];
        int c = std::min(count, B.N() - j);
        if (c == B.N()) {
            FBlocks.erase(FBlocks.begin() + long(b));
        } else {
            uint32_t from = B.Off[size_t(j)], to = B.End(j + c - 1);
            B.Shift(to, -int64_t(to - from));
            B.Off.Erase(size_t(j), size_t(c));
            B.AdjustOffsets(j, -int64_t(to - from));
            B.EraseMeta(j, c);
            ++b;
        }
        count -= c;
        j = 0;
    }
    Renumber(first > 0 ? first - 1 : 0);
    if (first < FBlocks.size()) MergeIfSmall(first);
    if (first > 0 && first - 1 < FBlocks.size()) MergeIfSmall(first - 1);
}

void TKXLineStore::SplitIfLarge(size_t b) {
    TBlock& B = *FBlocks[b];
    if (B.Used <= FMax || B.N() < 2) return;
    // Cut into pieces of about FTarget bytes in one pass.
    std::vector<int> cuts; // first line of each new piece after the first
    uint32_t pieceStart = 0;
    for (int k = 1; k < B.N(); ++k)
        if (B.Off[size_t(k)] - pieceStart >= FTarget) {
            cuts.push_back(k);
            pieceStart = B.Off[size_t(k)];
        }
    if (cuts.empty()) cuts.push_back(B.N() / 2);
    std::vector<std::unique_ptr<TBlock>> pieces;
    for (size_t c = 0; c < cuts.size(); ++c) {
        auto nb = std::make_unique<TBlock>();
        int to = c + 1 < cuts.size() ? cuts[c + 1] : B.N();
        nb->Reserve(std::max<size_t>(B.End(to - 1) - B.Off[size_t(cuts[c])], FTarget));
        AppendLines(*nb, B, cuts[c], to);
        pieces.push_back(std::move(nb));
    }
    B.Truncate(cuts[0]);
    if (B.Fmt && !HasBufferedFormats(B, 0, B.N())) {
        std::free(B.Fmt);
        B.Fmt = nullptr;
    }
    FBlocks.insert(FBlocks.begin() + long(b) + 1, std::make_move_iterator(pieces.begin()),
                   std::make_move_iterator(pieces.end()));
    Renumber(b);
}

void TKXLineStore::MergeIfSmall(size_t b) {
    if (b >= FBlocks.size() || FBlocks[b]->Used >= FMin) return;
    if (b + 1 < FBlocks.size() && FBlocks[b]->Used + FBlocks[b + 1]->Used <= FMax) {
        TBlock& next = *FBlocks[b + 1];
        AppendLines(*FBlocks[b], next, 0, next.N());
        FBlocks.erase(FBlocks.begin() + long(b) + 1);
    } else if (b > 0 && FBlocks[b - 1]->Used + FBlocks[b]->Used <= FMax) {
        TBlock& cur = *FBlocks[b];
        AppendLines(*FBlocks[b - 1], cur, 0, cur.N());
        FBlocks.erase(FBlocks.begin() + long(b));
        --b;
    } else {
        return;
    }
    Renumber(b > 0 ? b - 1 : 0);
}

TKXLineStore::TBlock* TKXLineStore::NewLoadBlock() {
    if (FLoadBlock) FLoadBlock->Seal();
    FBlocks.push_back(std::make_unique<TBlock>());
    FLoadBlock = FBlocks.back().get();
    FLoadBlock->Reserve(FTarget);
    return FLoadBlock;
}

void TKXLineStore::LoadAppend(const char* p, size_t n) {
    TBlock* B = FLoadBlock ? FLoadBlock : NewLoadBlock();
    if (!FLoadLineOpen) {
        B->Off.push_back(B->Used);
        B->Flags.push_back(lfDirty);
        FLoadLineOpen = true;
    }
    if (size_t(B->Used) + n + 1 > B->Cap) {
        if (B->N() > 1) {
            // Move the open line to a fresh block, so blocks stay near FTarget.
            uint32_t start = B->Off.back();
            uint32_t partial = B->Used - start;
            TBlock* old = B;
            B = NewLoadBlock();
            B->Reserve(std::max<size_t>(FTarget, size_t(partial) + n + 1));
            std::memcpy(B->Text, old->Text + start, partial);
            B->Used = partial;
            B->Off.push_back(0);
            B->Flags.push_back(lfDirty);
            old->Off.pop_back();
            old->Flags.pop_back();
            old->Used = start;
        } else {
            B->Reserve(size_t(B->Used) + n + 1);
        }
    }
    if (n) std::memcpy(B->Text + B->Used, p, n);
    B->Used += uint32_t(n);
}

int TKXLineStore::LoadLines(const char* p, size_t n) {
    int ends = 0;
    const char* const e = p + n;
    while (p < e) {
        TBlock* B = FLoadBlock ? FLoadBlock : NewLoadBlock();
        const size_t room = B->Cap > B->Used ? B->Cap - B->Used - 1 : 0;
        if (room == 0) {
            // The block is full: the rest of the open line goes the general
            // way (to a fresh block, or a longer one for a line longer than a block).
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)));
            const size_t len = size_t((nl ? nl : e) - p);
            LoadAppend(p, len);
            p += len;
            if (nl) {
                LoadEndLine();
                ++ends;
                ++p;
            }
            continue;
        }
        if (!FLoadLineOpen) {
            B->Off.push_back(B->Used);
            B->Flags.push_back(lfDirty);
            FLoadLineOpen = true;
        }
        // What fits is copied at once; its LFs become the NULs that end lines.
        const size_t take = std::min(room, size_t(e - p));
        char* q = B->Text + B->Used;
        char* const qe = q + take;
        std::memcpy(q, p, take);
        while (char* nl = static_cast<char*>(std::memchr(q, '\n', size_t(qe - q)))) {
            *nl = '\0';
            ++ends;
            q = nl + 1;
            if (q == qe) {
                FLoadLineOpen = false;
                break;
            }
            B->Off.push_back(uint32_t(q - B->Text));
            B->Flags.push_back(lfDirty);
        }
        B->Used += uint32_t(take);
        p += take;
    }
    return ends;
}

void TKXLineStore::LoadEndLine() {
    LoadAppend(nullptr, 0);
    FLoadBlock->Text[FLoadBlock->Used++] = '\0';
    FLoadLineOpen = false;
}

void TKXLineStore::LoadFinish() {
    LoadEndLine();
    FLoadBlock->Seal();
    FLoadBlock = nullptr;
    Renumber(0);
}

size_t TKXLineStore::MemoryUsed() const {
    size_t m = sizeof(*this) + FBlocks.capacity() * sizeof(void*) + FStart.capacity() * 4 +
               FResults.capacity() * sizeof(TStoredResult) + FResultIndex.size() * 48;
    for (const auto& b : FBlocks) m += b->Memory();
    return m;
}

bool HasHighByte(const char* p, size_t n) {
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        high |= w;
    }
    for (; i < n; ++i) high |= uint8_t(p[i]);
    return high & 0x8080808080808080ull;
}

bool TKXLineStore::AllAscii() const {
    for (const auto& b : FBlocks)
        if (HasHighByte(b->Text, b->Used)) return false;
    return true;
}

int64_t TKXLineStore::TextBytes() const {
    int64_t n = 0;
    for (const auto& b : FBlocks) n += int64_t(b->Used) - b->N();
    return n;
}

std::string TKXLineStore::CheckInvariants() const {
    if (FStart.size() != FBlocks.size()) return "block start table size";
    int line = 0;
    for (size_t b = 0; b < FBlocks.size(); ++b) {
        const TBlock& B = *FBlocks[b];
        if (B.N() == 0) return "empty block " + std::to_string(b);
        if (FStart[b] != line) return "block start " + std::to_string(b);
        if (B.Used > B.Cap) return "used above capacity";
        if (B.Flags.size() != B.Off.size()) return "flags size";
        if (!B.Res.empty() && B.Res.size() != B.Off.size()) return "results size";
        if (!B.Marks.empty() && B.Marks.size() != 3 * B.Off.size()) return "marks size";
        if (B.Off[0] != 0) return "first offset";
        if (std::string w = B.Off.Check(); !w.empty()) return w + " in block " + std::to_string(b);
        // Run after every edit in the test build: one pass, each offset read once.
        uint32_t off = B.Off[0];
        for (int k = 0; k < B.N(); ++k) {
            const uint32_t end = B.End(k);
            if (end <= off) return "offsets rise";
            if (B.Text[end - 1] != '\0') return "NUL after line " + std::to_string(line + k);
            if (!B.Res.empty()) {
                const uint32_t idx = B.Res[size_t(k)];
                if (idx >= FResults.size()) return "result index of line " + std::to_string(line + k);
                const uint16_t fill = FResults[idx].Fill;
                const uint32_t len = end - off - 1;
                if (fill != kNoFill && (fill > 0xFF || len < 1 || len > kMaxFill))
                    return "shared format of line " + std::to_string(line + k);
                if (fill != kNoFill && B.Fmt &&
                    std::any_of(B.Fmt + off, B.Fmt + off + len, [&](uint8_t x) { return x != fill; }))
                    return "format buffer differs from the shared format of line " +
                           std::to_string(line + k);
            }
            off = end;
        }
        line += B.N();
    }
    if (line != FCount) return "line count";
    return {};
}

} // namespace kx
