// Table-driven cases for the language highlighters: lines in, one letter per
// character out (its format; upper case where the error mark 0x40 is set),
// with the end state, range bits, level and flags of the last line. And the
// check that the in-place line scan and the driver over the virtual line
// input agree on random lines.
#pragma once

#include "CppParserTestUtil.h"
#include "highlighters/Highlighters.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kxtest {

// Format index -> letter.
using TLetters = std::vector<std::pair<uint8_t, char>>;

// w blank, t normal text, i identifier, k keyword, n number, s string,
// y symbol, x invalid, c comment; a language adds its own.
inline TLetters BaseLetters(const kx::TKXParser& P, TLetters More = {}) {
    TLetters m = {
        {P.WHITESPACE_FORMAT, 'w'}, {P.NORMALTEXT_FORMAT, 't'}, {P.IDENTIFIER_FORMAT, 'i'},
        {P.KEYWORD_FORMAT, 'k'},    {P.NUMBER_FORMAT, 'n'},     {P.STRING_FORMAT, 's'},
        {P.SYMBOL_FORMAT, 'y'},     {P.INVALID_FORMAT, 'x'},    {P.COMMENT_FORMAT, 'c'}};
    m.insert(m.end(), More.begin(), More.end());
    return m;
}

// '?' for an unformatted byte, '!' for a format the table does not name.
inline std::string Letters(const TLetters& M, const TParsedLine& L) {
    std::string s;
    for (uint8_t b : L.Formats) {
        char c = '!';
        if (b == 0xFF) {
            c = '?';
        } else {
            for (const auto& [f, l] : M)
                if (f == kx::FormatIndexOf(b)) c = l;
            if (b & kx::kxfErrorBit) c = char(std::toupper(uint8_t(c)));
        }
        s.push_back(c);
    }
    return s;
}

struct TLangCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<std::string> Expected;
    int EndState = 2; // of the last line
    uint32_t EndRange = 0;
    int Level = 0;
    uint16_t Flags = 0;
};

inline void CheckCase(kx::TKXParser& P, const TLetters& M, const TLangCase& C) {
    const auto lines = ParseLines(P, C.Lines);
    ASSERT_EQ(lines.size(), C.Expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i) + ": " + lines[i].Text);
        EXPECT_EQ(Letters(M, lines[i]), C.Expected[i]);
    }
    const kx::TKXLineRec& last = lines.back().Rec;
    EXPECT_EQ(last.EndState.State, C.EndState);
    EXPECT_EQ(uint32_t(last.EndState.Range), C.EndRange);
    EXPECT_EQ(last.Level, C.Level);
    EXPECT_EQ(last.Flags, C.Flags);
}

// A language unit's registration: after RegisterHighlighters both file
// names (one of them in capitals) find one shared instance of Class;
// Unregister removes it (the plain parser answers), Register brings it back.
inline void CheckRegistration(vcl::TClass Class, const std::string& Name,
                              const std::string& OtherName, void (*Unregister)(),
                              void (*Register)()) {
    kx::RegisterHighlighters();
    kx::TKXParser* p = kx::FindParser(Name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ClassType(), Class);
    EXPECT_EQ(p, kx::FindParser(OtherName));
    Unregister();
    EXPECT_EQ(kx::FindParser(OtherName)->ClassType(), kx::TKXParser::StaticClass());
    Register();
    EXPECT_EQ(kx::FindParser(OtherName)->ClassType(), Class);
}

// The fold rule of the curly-brace languages: an opening brace starts a
// fold and goes one level deeper, a closing one cancels a fold opened on its
// line or else ends one, and goes one level up, not below 0.
inline std::vector<TLangCase> BraceFoldCases() {
    const uint16_t start = kx::lfFoldStart, end = kx::lfFoldEnd;
    return {
        {"BracePairOnOneLine", {"{ }"}, {"ywy"}},
        {"BraceLevel", {"{", "  {"}, {"y", "wwy"}, 2, 0, 2, start},
        {"Braces", {"{", "  {", "  }", "}"}, {"y", "wwy", "wwy", "y"}, 2, 0, 0, end},
        {"CloseThenOpen", {"{", "} x {"}, {"y", "ywiwy"}, 2, 0, 1, uint16_t(start | end)},
        {"LevelNotBelowZero", {"}"}, {"y"}, 2, 0, 0, end},
        {"EmptyLine", {""}, {""}},
    };
}

// Random lines over Alphabet and Words (NUL bytes and long lines among
// them, one in eight opened by one of Prefixes), state carried from line to line, parsed by InPlace
// (the generated line scan) and by Virtual (the same class reading through the virtual line input,
// every token through the driver): the results must agree and every character must have a format.
inline void CheckInPlaceEqualsVirtual(kx::TKXParser& InPlace, kx::TKXParser& Virtual,
                                      const std::string& Alphabet,
                                      const std::vector<std::string>& Words, uint32_t Seed,
                                      const std::vector<std::string>& Prefixes = {}) {
    std::mt19937 rng(Seed);
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string l;
        const int n = rng() % 60 == 0 ? 600 + int(rng() % 1200) : int(rng() % 40);
        for (int k = 0; k < n; ++k) {
            if (rng() % 6 == 0) l += Words[rng() % Words.size()];
            l.push_back(rng() % 50 == 0 ? '\0' : Alphabet[rng() % Alphabet.size()]);
        }
        if (!Prefixes.empty() && rng() % 8 == 0) l = Prefixes[rng() % Prefixes.size()] + l;
        lines.push_back(l);
    }
    const auto a = ParseLines(InPlace, lines), b = ParseLines(Virtual, lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(a[i].Formats, b[i].Formats) << "line " << i;
        ASSERT_EQ(a[i].Rec.EndState, b[i].Rec.EndState) << "line " << i;
        ASSERT_EQ(a[i].Rec.Flags, b[i].Rec.Flags) << "line " << i;
        ASSERT_EQ(a[i].Rec.Level, b[i].Rec.Level) << "line " << i;
        for (uint8_t f : a[i].Formats) ASSERT_NE(f, 0xFF) << "line " << i;
    }
}

} // namespace kxtest
