// Checks every language unit of this folder repeats with its own values:
// registration by extension, the incremental run on its golden sample, and
// (for the markup languages) the four markup formats with the angle-bracket
// braces; and the flags and levels of fold cases.
#pragma once

#include "LangGolden.h"
#include "highlighters/Highlighters.h"

#include <initializer_list>
#include <utility>

namespace kxtest {

// After RegisterHighlighters every name of Names finds an instance of Class,
// one shared instance; Unregister takes the entries away (the names fall back
// to the plain parser), Register brings them back.
inline void CheckRegistration(vcl::TClass Class, std::initializer_list<const char*> Names,
                              void (*Unregister)(), void (*Register)()) {
    kx::RegisterHighlighters();
    kx::TKXParser* first = kx::FindParser(*Names.begin());
    for (const char* name : Names) {
        EXPECT_EQ(kx::FindParser(name)->ClassType(), Class) << name;
        EXPECT_EQ(kx::FindParser(name), first) << name;
    }
    Unregister();
    EXPECT_EQ(kx::FindParser(*Names.begin())->ClassType(), kx::TKXParser::StaticClass());
    Register();
    EXPECT_EQ(kx::FindParser(*Names.begin())->ClassType(), Class);
}

// CheckIncrementalEqualsFresh on golden/Sample for each seed.
inline void CheckIncrementalOnGolden(kx::TKXParser& P, const std::string& Sample,
                                     const std::vector<std::string>& Pieces,
                                     std::initializer_list<uint32_t> Seeds) {
    std::string text;
    ASSERT_TRUE(ReadBytes(GoldenDir() + Sample, text)) << Sample;
    const uint64_t initial = kx::TKXStateRange{P.InitialState(), 0}.Cookies();
    for (uint32_t seed : Seeds) CheckIncrementalEqualsFresh(P, text, Pieces, seed, initial);
}

// Formats 34..37 named Names (special character, tag, attribute, value) in
// teal, maroon, green and purple without font style, the value of the
// number kind; < and > are braces that pair with each other.
inline void CheckMarkupFormats(kx::TKXParser& P, std::initializer_list<const char*> Names) {
    ASSERT_EQ(P.FormatCollection()->Count(), 38);
    const vcl::TColor colours[] = {vcl::clTeal, vcl::clMaroon, vcl::clGreen, vcl::clPurple};
    int i = 0;
    for (const char* name : Names) {
        const kx::TKXFormat* f = P.FormatCollection()->GetFormat(uint8_t(34 + i));
        EXPECT_EQ(f->Name(), name);
        EXPECT_EQ(f->FGColor(), colours[i]);
        EXPECT_TRUE(f->FontStyle().Empty()) << name;
        EXPECT_EQ(f->ClassType(), i == 3 ? kx::TKXDefNumberFormat::StaticClass()
                                         : kx::TKXDefNormalTextFormat::StaticClass())
            << name;
        ++i;
    }
    EXPECT_EQ(P.BraceOpposite('<'), '>');
    EXPECT_EQ(P.BraceOpposite('>'), '<');
    EXPECT_EQ(P.BraceOpposite('{'), '}');
    EXPECT_EQ(P.BraceOpposite(')'), '(');
    EXPECT_EQ(P.BraceOpposite('a'), 0);
    EXPECT_TRUE(P.OpenBraces().Contains('<'));
    EXPECT_FALSE(P.OpenBraces().Contains('>'));
    EXPECT_TRUE(P.CloseBraces().Contains('>'));
    EXPECT_TRUE(P.Braces().Contains('<') && P.Braces().Contains('>') && P.Braces().Contains('['));
}

// Lines in, per line its flags and level out (for the fold rules).
struct TFoldCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<std::pair<uint16_t, int>> Expected;
};

inline void CheckFolds(kx::TKXParser& P, const TFoldCase& C) {
    const auto lines = ParseLines(P, C.Lines);
    ASSERT_EQ(lines.size(), C.Expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i) + ": " + lines[i].Text);
        EXPECT_EQ(lines[i].Rec.Flags, C.Expected[i].first);
        EXPECT_EQ(lines[i].Rec.Level, C.Expected[i].second);
    }
}

} // namespace kxtest
