// Checks language units of this folder repeat with their own values: the
// four markup formats with the angle-bracket braces (HTML, XML), and the flags
// and levels of fold cases.
#pragma once

#include "LangGolden.h"

#include <initializer_list>
#include <utility>

namespace kxtest {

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
