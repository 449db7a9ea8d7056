// Shared checks of the language highlighters, one call each:
//
// - CheckGolden(P, "sample.java"): loads tests/highlighters/golden/sample.java
//   through a text document with P and compares its review dump (KXDump.h:
//   each line's text above its formats) with sample.java.expected beside it;
//   on a mismatch the actual dump is written as sample.java.expected.new for
//   review. The lines parsed one by one outside a document must give what the
//   document shows, and the same text with CR LF line ends (the sample's twin)
//   must dump the same.
// - CheckIncrementalEqualsFresh(P, text, pieces, seed): a seeded run of
//   inserts (of the given pieces) and deletes through a text document that
//   parses lazily, as a view paints, must leave every line as a fresh load of
//   the final text parses it (CheckGoldenIncremental: on a golden sample).
// - CheckRealFiles(P, root, extensions, maxState): every file below root with
//   one of the extensions (or any) gets a format byte on every character, an even end
//   state up to maxState and a level that is not negative.
#pragma once

#include "CppParserTestUtil.h"
#include "KXDump.h"
#include "kxtextedit/TextDocFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kxtest {

inline std::string GoldenDir() {
    const char* src = std::getenv("KX_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/highlighters/golden/";
}

inline bool ReadBytes(const std::string& Path, std::string& Out) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    Out = s.str();
    return true;
}

// The lines of Text as the document splits them: at LF, a CR before the LF
// dropped; a final line end does not start another line.
inline std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t e = Text.find('\n', pos);
        if (e == std::string::npos) e = Text.size();
        size_t len = e - pos;
        if (len && Text[pos + len - 1] == '\r') --len;
        lines.push_back(Text.substr(pos, len));
        pos = e + 1;
    }
    return lines;
}

inline std::string WithCrLf(const std::string& Text) {
    std::string out;
    out.reserve(Text.size() + Text.size() / 16);
    for (char c : Text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// What a view sees of one document line.
struct TLineView {
    std::string Formats;
    uint16_t Flags;
    int32_t Level;
    uint64_t Cookies;
    friend bool operator==(const TLineView&, const TLineView&) = default;
};

inline TLineView ViewLine(kx::TKXTextDocument& D, int I) {
    const int n = D.GetLength(I);
    const uint8_t* f = D.GetpFormat(I);
    return {std::string(reinterpret_cast<const char*>(f), f ? size_t(n) : 0), D.GetFlag(I),
            D.GetLevel(I), D.GetCookies(I)};
}

inline TLineView ViewLine(const TParsedLine& L) {
    return {std::string(L.Formats.begin(), L.Formats.end()), L.Rec.Flags, L.Rec.Level,
            L.Rec.EndState.Cookies()};
}

inline void CheckGolden(kx::TKXParser& P, const std::string& Name) {
    SCOPED_TRACE("golden/" + Name);
    ASSERT_NE(std::getenv("KX_SOURCE_DIR"), nullptr) << "run through CTest (KX_SOURCE_DIR)";
    const std::string base = GoldenDir() + Name;
    std::string text;
    ASSERT_TRUE(ReadBytes(base, text)) << base;
    ASSERT_EQ(text.find('\r'), std::string::npos) << base << " must have LF line ends";
    DocPtr d = DocFrom(text);
    d->SetParser(&P);
    const std::string actual = kx::DumpForReview(*d);
    std::string expected;
    ReadBytes(base + ".expected", expected);
    if (actual != expected) {
        std::ofstream(base + ".expected.new", std::ios::binary) << actual;
        ADD_FAILURE() << "dump differs from " << base << ".expected; see .expected.new";
    }

    // The same lines parsed one by one outside a document give what the
    // document shows.
    const std::vector<TParsedLine> lines = ParseLines(P, SplitLines(text));
    ASSERT_GE(d->Count(), int(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(ViewLine(*d, int(i)), ViewLine(lines[i])) << "line " << i + 1;

    // The CR LF twin, loaded as a file is, dumps the same.
    DocPtr twin = DocFrom(WithCrLf(text));
    twin->SetParser(&P);
    EXPECT_EQ(kx::DumpForReview(*twin), actual) << "the CR LF twin";
}

// Steps edits at random places of a document holding Text, each an insert of
// one of Pieces or a delete of up to 8 characters (sometimes across a line
// end), and parses a window of 40 lines between edits; then compares every
// line with a fresh load of the result. MinCarried: lines that must end in
// another state-range than the language's initial one (InitialCookies), or
// the run proves little; MinLevelled: lines that must end inside a fold (for
// a language whose state never outlives its line, the level is what the
// lines carry).
inline void CheckIncrementalEqualsFresh(kx::TKXParser& P, const std::string& Text,
                                        const std::vector<std::string>& Pieces, uint32_t Seed,
                                        uint64_t InitialCookies, int MinCarried = 10,
                                        int MinLevelled = 0, int Steps = 600) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    DocPtr d = DocFrom(Text, 4096);
    d->SetParser(&P);
    for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);

    std::mt19937 rng(Seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    for (int step = 0; step < Steps; ++step) {
        const int y = pick(d->Count());
        const int x = pick(d->GetLength(y) + 1);
        if (pick(3) == 0) {
            vcl::TPoint end{x + 1 + pick(8), y};
            if (end.X > d->GetLength(y)) {
                if (y + 1 < d->Count() && pick(2))
                    end = {pick(d->GetLength(y + 1) + 1), y + 1};
                else
                    end.X = d->GetLength(y);
            }
            kx::TKXTextRange r{{x, y}, end};
            if (r.End.Y != r.Start.Y || r.End.X > r.Start.X)
                d->DeleteText(nullptr, {}, false, 0, r);
        } else {
            vcl::TPoint p{x, y};
            d->InsertText(nullptr, {}, false, 0, Pieces[size_t(pick(int(Pieces.size())))].c_str(),
                          p);
        }
        const int top = pick(d->Count());
        for (int i = top; i < std::min(d->Count(), top + 40); ++i) d->GetpFormat(i);
    }

    DocPtr fresh = DocFrom(TextOf(*d));
    fresh->SetParser(&P);
    ASSERT_EQ(fresh->Count(), d->Count());
    int carried = 0, levelled = 0;
    for (int i = 0; i < d->Count(); ++i) {
        ASSERT_EQ(fresh->GetLine(i), d->GetLine(i)) << "line " << i;
        const TLineView a = ViewLine(*d, i), b = ViewLine(*fresh, i);
        ASSERT_EQ(a.Formats, b.Formats) << "line " << i << ": " << d->GetLine(i);
        ASSERT_EQ(a.Flags, b.Flags) << "line " << i << ": " << d->GetLine(i);
        ASSERT_EQ(a.Level, b.Level) << "line " << i << ": " << d->GetLine(i);
        ASSERT_EQ(a.Cookies, b.Cookies) << "line " << i << ": " << d->GetLine(i);
        if (a.Cookies != InitialCookies) ++carried;
        if (a.Level > 0) ++levelled;
    }
    EXPECT_GE(carried, MinCarried);
    EXPECT_GE(levelled, MinLevelled);
}

// CheckIncrementalEqualsFresh on the golden sample Name, once per seed.
inline void CheckGoldenIncremental(kx::TKXParser& P, const std::string& Name,
                                   const std::vector<std::string>& Pieces,
                                   std::initializer_list<uint32_t> Seeds, uint64_t InitialCookies,
                                   int MinCarried = 10, int MinLevelled = 0) {
    std::string text;
    ASSERT_TRUE(ReadBytes(GoldenDir() + Name, text)) << Name;
    for (uint32_t seed : Seeds)
        CheckIncrementalEqualsFresh(P, text, Pieces, seed, InitialCookies, MinCarried, MinLevelled);
}

struct TRealFiles {
    int Files = 0;
    size_t Bytes = 0;
};

// Parses each file below Root whose extension (without the dot, compared
// case-insensitively) is one of Extensions, line after line from the
// previous line's end (no Extensions: every file), and stops at the first
// fault. The caller skips when
// Files comes back 0.
inline TRealFiles CheckRealFiles(kx::TKXParser& P, const std::string& Root,
                                 const std::vector<std::string>& Extensions, int MaxState) {
    namespace fs = std::filesystem;
    TRealFiles seen;
    std::error_code ec;
    if (!fs::is_directory(Root, ec)) return seen;
    auto wanted = [&](const fs::path& f) {
        if (Extensions.empty()) return true;
        std::string ext = f.extension().string();
        if (ext.empty()) return false;
        ext.erase(0, 1);
        for (char& c : ext) c = char(std::tolower(uint8_t(c)));
        return std::find(Extensions.begin(), Extensions.end(), ext) != Extensions.end();
    };
    std::string text;
    std::vector<uint8_t> formats;
    kx::TKXLineRec prev, cur;
    for (auto it = fs::recursive_directory_iterator(
             Root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec) || !wanted(it->path())) continue;
        if (!ReadBytes(it->path().string(), text)) continue;
        ++seen.Files;
        seen.Bytes += text.size();
        size_t pos = 0;
        bool first = true;
        int line = 0;
        while (pos <= text.size()) {
            size_t e = text.find('\n', pos);
            if (e == std::string::npos) e = text.size();
            size_t len = e - pos;
            if (len && text[pos + len - 1] == '\r') --len;
            formats.assign(len, 0xFF);
            cur = kx::TKXLineRec{};
            cur.Text = text.data() + pos;
            cur.Length = int32_t(len);
            cur.Formats = len ? formats.data() : nullptr;
            // The line is NUL-terminated for the parser only as far as its Length says.
            try {
                P.ParseLine(first ? nullptr : &prev, &cur);
            } catch (const std::exception& x) {
                ADD_FAILURE() << it->path() << ":" << line + 1 << ": " << x.what();
                return seen;
            }
            for (size_t i = 0; i < len; ++i)
                if (formats[i] == 0xFF) {
                    ADD_FAILURE() << it->path() << ":" << line + 1 << ":" << i + 1
                                  << " has no format";
                    return seen;
                }
            const int st = cur.EndState.State;
            if (st < 0 || st > MaxState || st % 2 || cur.Level < 0) {
                ADD_FAILURE() << it->path() << ":" << line + 1 << ": end state " << st << ", level "
                              << cur.Level;
                return seen;
            }
            prev = cur;
            first = false;
            ++line;
            pos = e + 1;
        }
    }
    return seen;
}

} // namespace kxtest
