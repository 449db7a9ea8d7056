// The document search: a plain string or a GNU regular expression, line by
// line over a range of the document.
//
// The text is single-byte. Patterns are compiled and run in the C locale
// (whatever the user's locale is), where the library treats every byte as
// one character: in a UTF-8 locale it would take bytes from 0x80 up as broken
// characters (wrong matches) and run several times slower. Case folding goes
// through the Windows-1252 table of KXFindOpts, as the translate table of the
// pattern and as the comparison table of the plain search.
//
// A pattern is compiled when it differs from the last one that compiled
// (text or case), and kept for the next search.
//
// Windows: forward, a match begins at StartColumn or later and before the
// window end (an empty match may sit at the end itself, so "$" and "^$" are
// found); backward, it begins at StartColumn or earlier and not before the
// window start, both ends included. A regular-expression match may end
// beyond the window. Every search makes progress: an empty match exactly at
// the start of a search is skipped once, and a backward search that starts
// before column 0 of line 0 finds nothing.
#include "kxtextedit/KXFindOpts.h"
#include "kxtextedit/KXTextDoc.h"

#include <locale.h>
#include <regex.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx {

namespace {

// The other byte that folds to the same lower-case byte (itself when none):
// the lower-case table folds at most two bytes together, so a
// case-insensitive candidate starts with one of two bytes.
struct TPartnerTable {
    unsigned char P[256];
    constexpr TPartnerTable() : P{} {
        for (int c = 0; c < 256; ++c) P[c] = static_cast<unsigned char>(c);
        for (int c = 0; c < 256; ++c) {
            const unsigned char l = KXLowerCaseOf(c);
            if (l != c) {
                P[l] = static_cast<unsigned char>(c);
                P[c] = l;
            }
        }
    }
};
constexpr TPartnerTable kPartner;

// A plain-text candidate: its first byte is A0 or B0 and the byte K further
// on (the pattern's last) is A1 or B1. Testing both ends at once leaves few
// candidates for the full comparison even when the first byte is common.
struct TAnchor {
    char A0, B0, A1, B1;
    int K;
    bool At(const char* p) const {
        return (p[0] == A0 || p[0] == B0) && (p[K] == A1 || p[K] == B1);
    }
};

#if defined(__SSE2__)
// Bit i set when the candidate at p + i passes the anchor test (16 starts;
// reads p .. p + 15 + K).
inline unsigned AnchorMask(const char* p, const TAnchor& t) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t.K));
    const __m128i m0 = _mm_or_si128(_mm_cmpeq_epi8(v0, _mm_set1_epi8(t.A0)),
                                    _mm_cmpeq_epi8(v0, _mm_set1_epi8(t.B0)));
    const __m128i m1 = _mm_or_si128(_mm_cmpeq_epi8(v1, _mm_set1_epi8(t.A1)),
                                    _mm_cmpeq_epi8(v1, _mm_set1_epi8(t.B1)));
    return unsigned(_mm_movemask_epi8(_mm_and_si128(m0, m1)));
}
#endif

// The first candidate start in [p, last], or nullptr. Reads up to last + K,
// and from Begin on (the line start) for a last block that overlaps the
// positions already tested.
const char* FirstCandidate(const char* Begin, const char* p, const char* last, const TAnchor& t) {
#if defined(__SSE2__)
    for (; last - p >= 15; p += 16)
        if (unsigned m = AnchorMask(p, t)) return p + __builtin_ctz(m);
    if (p <= last && last - Begin >= 15) {
        const char* q = last - 15;
        const unsigned m = AnchorMask(q, t) & (~0u << (p - q));
        return m ? q + __builtin_ctz(m) : nullptr;
    }
#else
    (void)Begin;
#endif
    for (; p <= last; ++p)
        if (t.At(p)) return p;
    return nullptr;
}

// The last candidate start in [first, p], or nullptr. Reads up to p + K, and
// up to MaxStart + K for a last block that overlaps the positions already
// tested.
const char* LastCandidate(const char* first, const char* p, const char* MaxStart,
                          const TAnchor& t) {
#if defined(__SSE2__)
    for (; p - first >= 15; p -= 16)
        if (unsigned m = AnchorMask(p - 15, t)) return p - 15 + (31 - __builtin_clz(m));
    if (p >= first && MaxStart - first >= 15) {
        const unsigned m = AnchorMask(first, t) & ((2u << (p - first)) - 1);
        return m ? first + (31 - __builtin_clz(m)) : nullptr;
    }
#else
    (void)MaxStart;
#endif
    for (; p >= first; --p)
        if (t.At(p)) return p;
    return nullptr;
}

bool IsWordChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The C locale for the calling thread while a pattern is compiled or run.
class TSingleByteLocale {
public:
    TSingleByteLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        FOld = c ? uselocale(c) : locale_t(nullptr);
    }
    ~TSingleByteLocale() {
        if (FOld) uselocale(FOld);
    }
    TSingleByteLocale(const TSingleByteLocale&) = delete;
    TSingleByteLocale& operator=(const TSingleByteLocale&) = delete;

private:
    locale_t FOld;
};

// RE_CHAR_CLASSES | RE_CONTEXT_INDEP_ANCHORS | RE_CONTEXT_INDEP_OPS |
// RE_DOT_NEWLINE | RE_DOT_NOT_NULL | RE_INTERVALS | RE_NO_BK_BRACES |
// RE_NO_BK_PARENS | RE_NO_BK_VBAR | RE_NO_EMPTY_RANGES |
// RE_UNMATCHED_RIGHT_PAREN_ORD: POSIX extended without
// RE_CONTEXT_INVALID_OPS, so a leading repetition operator is no error.
constexpr reg_syntax_t kFindSyntax =
    RE_CHAR_CLASSES | RE_CONTEXT_INDEP_ANCHORS | RE_CONTEXT_INDEP_OPS | RE_DOT_NEWLINE |
    RE_DOT_NOT_NULL | RE_INTERVALS | RE_NO_BK_BRACES | RE_NO_BK_PARENS | RE_NO_BK_VBAR |
    RE_NO_EMPTY_RANGES | RE_UNMATCHED_RIGHT_PAREN_ORD;
static_assert(kFindSyntax == 0x3B2DC);

// A compiled pattern: the fastmap owned here (so it stays where the buffer
// points), the translate table borrowed; both detached before regfree.
struct TCompiledPattern {
    re_pattern_buffer Buffer{};
    char Fastmap[256];
    bool Compiled = false;

    // The library's message, or nullptr when it compiled.
    const char* Compile(std::string_view Text, bool MatchCase) {
        re_set_syntax(kFindSyntax);
        Buffer.fastmap = Fastmap;
        Buffer.translate = MatchCase ? nullptr : KXLowerCaseTable.data();
        const char* err = re_compile_pattern(Text.data(), Text.size(), &Buffer);
        Compiled = true; // regfree is due even after an error
        if (err) return err;
        re_compile_fastmap(&Buffer);
        // The searches hand in registers for one match, filled in place.
        Buffer.regs_allocated = REGS_FIXED;
        return nullptr;
    }
    ~TCompiledPattern() {
        if (!Compiled) return;
        Buffer.translate = nullptr;
        Buffer.fastmap = nullptr;
        regfree(&Buffer);
    }
};

// The plain search text, prepared once per search: length, case table and
// the two-byte anchor of its candidates.
struct TPlainText {
    const char* Text;
    int N;
    const unsigned char* Table;
    TAnchor Anchor;

    TPlainText(const char* text, bool matchCase)
        : Text(text), N(int(std::strlen(text))),
          Table(matchCase ? KXIdentityCaseTable.data() : KXLowerCaseTable.data()), Anchor{} {
        if (N == 0) return;
        // Without foMatchCase a byte matches itself and the byte it folds with.
        auto other = [&](unsigned char c) { return char(matchCase ? c : kPartner.P[c]); };
        const unsigned char f = static_cast<unsigned char>(text[0]);
        const unsigned char l = static_cast<unsigned char>(text[N - 1]);
        Anchor = {char(f), other(f), char(l), other(l), N - 1};
    }

    // strlrpos.
    int Candidate(const char* LineText, int LineLength, int StartColumn, int Count) const {
        if (N == 0 || N > LineLength) return -1;
        if (Count > 0) {
            // Forward: candidates from StartColumn while the pattern fits before the window end.
            const char* last = LineText + std::min(StartColumn + Count, LineLength) - N;
            for (const char* p = LineText + std::max(StartColumn, 0); p <= last; ++p) {
                p = FirstCandidate(LineText, p, last, Anchor);
                if (!p) break;
                if (TKXTextDocument::compa(Text, N, p, Table)) return int(p - LineText);
            }
            return -1;
        }
        // Backward: from StartColumn down to the window start, both included; a
        // candidate may extend to the right of StartColumn.
        const char* first = LineText + std::max(StartColumn + Count, 0);
        for (const char* p = LineText + std::min(StartColumn, LineLength - N); p >= first; --p) {
            p = LastCandidate(first, p, LineText + LineLength - N, Anchor);
            if (!p) break;
            if (TKXTextDocument::compa(Text, N, p, Table)) return int(p - LineText);
        }
        return -1;
    }

    // FindInStr for plain text.
    int InLine(const char* LineText, int LineLength, int StartColumn, int Count, bool WholeWord,
               int& MatchLength) const {
        const int windowEnd = std::min(StartColumn + Count, LineLength);
        const int windowStart = std::max(StartColumn + Count, 0);
        for (;;) {
            const int p = Candidate(LineText, LineLength, StartColumn, Count);
            if (p < 0) return -1;
            bool accepted = true;
            if (WholeWord) {
                const int e = p + N;
                accepted =
                    (p == 0 || !IsWordChar(static_cast<unsigned char>(LineText[p - 1]))) &&
                    (e == LineLength || !IsWordChar(static_cast<unsigned char>(LineText[e])) ||
                     (Count > 0 && e == windowEnd));
            }
            if (accepted) {
                MatchLength = N;
                return p;
            }
            // The next candidate in the search direction, in the same window.
            if (Count > 0) {
                StartColumn = p + 1;
                Count = windowEnd - StartColumn;
                if (Count <= 0) return -1;
            } else {
                StartColumn = p - 1;
                if (StartColumn < windowStart) return -1;
                Count = windowStart - StartColumn;
            }
        }
    }
};

// FindInStr for a regular expression.
int RegexInLine(re_pattern_buffer* Pattern, const char* LineText, int LineLength, int StartColumn,
                int Count, int& MatchLength) {
    int start, range;
    if (Count > 0) {
        start = std::max(StartColumn, 0);
        range = std::min(StartColumn + Count, LineLength) - start;
        if (range < 0) return -1;
    } else {
        start = std::min(StartColumn, LineLength);
        if (start < 0) return -1;
        range = std::max(StartColumn + Count, 0) - start;
        if (range > 0) return -1;
    }
    regoff_t starts[1], ends[1];
    re_registers regs{1, starts, ends};
    const int p = re_search(Pattern, LineText, LineLength, start, range, &regs);
    if (p < 0) return -1; // -1 no match, -2 the library's internal error
    MatchLength = int(ends[0] - starts[0]);
    // Forward, a match that begins at the window end lies after the window,
    // unless it is empty.
    if (Count > 0 && p == start + range && MatchLength > 0) return -1;
    return p;
}

} // namespace

bool TKXTextDocument::compa(const char* SearchText, int Length, const char* LineText,
                            const unsigned char* Table) {
    for (int i = 0; i < Length; ++i)
        if (Table[static_cast<unsigned char>(SearchText[i])] !=
            Table[static_cast<unsigned char>(LineText[i])])
            return false;
    return true;
}

int TKXTextDocument::strlrpos(const char* SearchText, const char* LineText, int LineLength,
                              int StartColumn, int Count, bool MatchCase) {
    return TPlainText(SearchText, MatchCase).Candidate(LineText, LineLength, StartColumn, Count);
}

int TKXTextDocument::FindInStr(re_pattern_buffer* Pattern, const char* SearchText,
                               const char* LineText, int LineLength, int StartColumn, int Count,
                               bool WholeWord, bool MatchCase, int& MatchLength) {
    MatchLength = 0;
    if (Pattern) return RegexInLine(Pattern, LineText, LineLength, StartColumn, Count, MatchLength);
    return TPlainText(SearchText, MatchCase)
        .InLine(LineText, LineLength, StartColumn, Count, WholeWord, MatchLength);
}

bool TKXTextDocument::FindStr(TKXTextRange& Range, const char* SearchText, uint8_t Direction,
                              bool WholeWord, bool MatchCase, re_pattern_buffer* Pattern) {
    const int last = Count() - 1;
    if (last < 0) return false;
    int X1 = Range.Start.X, Y1 = Range.Start.Y, X2 = Range.End.X, Y2 = Range.End.Y;
    if (Y1 < 0) {
        Y1 = 0;
        X1 = 0;
    }
    if (Y2 > last) {
        Y2 = last;
        X2 = GetLength(last);
    }
    if (Y1 > Y2) return false;
    int ml = 0;
    // The plain text is prepared once, not once per line.
    std::optional<TPlainText> plain;
    if (!Pattern) plain.emplace(SearchText, MatchCase);
    auto search = [&](std::string_view line, int start, int count) {
        ml = 0;
        return Pattern ? RegexInLine(Pattern, line.data(), int(line.size()), start, count, ml)
                       : plain->InLine(line.data(), int(line.size()), start, count, WholeWord, ml);
    };

    if (Direction == 0) {
        X1 = std::max(X1, 0);
        bool first = X1 < GetLength(Y1);
        if (!first) {
            ++Y1;
            X1 = 0;
        }
        for (; Y1 <= Y2; ++Y1, X1 = 0, first = false) {
            std::string_view line = GetLine(Y1);
            const int end = Y1 == Y2 ? std::min(X2, int(line.size())) : int(line.size());
            if (end < X1) continue;
            int p = search(line, X1, end - X1);
            if (p >= 0 && first && ml == 0 && p == X1)
                p = end > X1 ? search(line, X1 + 1, end - X1 - 1) : -1;
            // An empty window (Count 0) holds only an empty match at its end.
            if (p >= 0 && p == end && ml > 0) p = -1;
            if (p >= 0) {
                Range.Start = {p, Y1};
                Range.End = {p + ml, Y1};
                return true;
            }
        }
        return false;
    }

    bool first = true;
    if (X2 > GetLength(Y2)) {
        X2 = GetLength(Y2);
        first = false;
    }
    if (X2 < 0) {
        // The range ends before this line's first column: nothing of it is
        // in the range (and before line 0 there is nothing at all).
        --Y2;
        if (Y2 < 0) return false;
        X2 = GetLength(Y2);
        first = false;
    }
    for (; Y2 >= Y1; --Y2, first = false) {
        std::string_view line = GetLine(Y2);
        if (!first) X2 = int(line.size());
        const int wstart = Y2 == Y1 ? std::max(X1, 0) : 0;
        if (X2 < wstart) continue;
        int p = search(line, X2, wstart - X2);
        if (p >= 0 && first && ml == 0 && p == X2)
            p = X2 - 1 >= wstart ? search(line, X2 - 1, wstart - (X2 - 1)) : -1;
        if (p >= 0) {
            Range.Start = {p + ml, Y2};
            Range.End = {p, Y2};
            return true;
        }
    }
    return false;
}

namespace {

// The compiled pattern for Text, or nullptr with the library's message in
// Error. The last pattern that compiled stays compiled: searching on from
// match to match (Find Next, Replace All) compiles it once, not once per
// match (about 6 us a time). One per thread; the GUI thread is the one.
re_pattern_buffer* PatternFor(const std::string& Text, bool MatchCase, std::string& Error) {
    struct TPatternCache {
        std::string Text;
        bool MatchCase = false;
        std::unique_ptr<TCompiledPattern> Pattern;
    };
    static thread_local TPatternCache cache;
    if (!cache.Pattern || cache.Text != Text || cache.MatchCase != MatchCase) {
        auto pattern = std::make_unique<TCompiledPattern>();
        if (const char* err = pattern->Compile(Text, MatchCase)) {
            Error = err;
            return nullptr;
        }
        cache = {Text, MatchCase, std::move(pattern)};
    }
    return &cache.Pattern->Buffer;
}

// A plain search text: not empty, no NUL inside.
bool UsablePlainText(const std::string& Text) {
    return !Text.empty() && std::strlen(Text.c_str()) == Text.size();
}

} // namespace

bool TKXTextDocument::Find(TKXTextRange& Range, std::string_view Text, uint8_t Direction,
                           uint8_t Options) {
    FFindError.clear();
    const bool wholeWord = Options & foWholeWord;
    const bool matchCase = Options & foMatchCase;
    const std::string text(Text); // NUL-terminated
    if (!(Options & foRegularExpr))
        return UsablePlainText(text) &&
               FindStr(Range, text.c_str(), Direction, wholeWord, matchCase, nullptr);
    TSingleByteLocale locale;
    re_pattern_buffer* pattern = PatternFor(text, matchCase, FFindError);
    return pattern && FindStr(Range, nullptr, Direction, wholeWord, matchCase, pattern);
}

bool TKXTextDocument::IsFindMatch(const TKXTextRange& Range, std::string_view Text,
                                  uint8_t Options) {
    FFindError.clear();
    TPoint s = Range.Start, e = Range.End;
    if (e.Y < s.Y || (e.Y == s.Y && e.X < s.X)) std::swap(s, e);
    if (s.Y != e.Y || s.Y < 0 || s.Y >= Count() || s.X < 0 || e.X > GetLength(s.Y)) return false;
    const std::string text(Text);
    const bool regex = Options & foRegularExpr;
    TSingleByteLocale locale;
    re_pattern_buffer* pattern = nullptr;
    if (regex) {
        pattern = PatternFor(text, Options & foMatchCase, FFindError);
        if (!pattern) return false;
    } else if (!UsablePlainText(text)) {
        return false;
    }
    // The range as a forward window (an empty one as its single column): the
    // first match in it must begin at its start and end at its end.
    const std::string_view line = GetLine(s.Y);
    int length = 0;
    const int p = FindInStr(pattern, regex ? nullptr : text.c_str(), line.data(), int(line.size()),
                            s.X, e.X - s.X, Options & foWholeWord, Options & foMatchCase, length);
    return p == s.X && p + length == e.X;
}

} // namespace kx
