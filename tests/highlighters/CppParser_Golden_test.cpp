// Golden file: golden/sample.cpp through the C++ parser (GoldenTest.h), and
// the same lines parsed one by one outside a document give the same result.
#include "CppParserTestUtil.h"
#include "GoldenTest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(CppParserGolden, SampleFile) {
    kx::RegisterCppParsers();
    kxtest::ExpectGolden("sample.cpp");
}

TEST(CppParserGolden, LineByLineMatchesTheDocument) {
    kx::RegisterCppParsers();
    const std::string bytes = kxtest::ReadFileBytes(kxtest::GoldenDir() + "sample.cpp");
    ASSERT_FALSE(bytes.empty());
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    kx::TKXCppParser p;
    const auto parsed = kxtest::ParseLines(p, lines);
    kxtest::DocPtr d = kxtest::DocFrom(bytes);
    d->SetFilename("sample.cpp", false);
    ASSERT_GE(d->Count(), int(parsed.size()));
    for (size_t i = 0; i < parsed.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        const uint8_t* f = d->GetpFormat(int(i));
        EXPECT_EQ(std::vector<uint8_t>(f, f + d->GetLength(int(i))), parsed[i].Formats);
        EXPECT_EQ(d->GetFlag(int(i)), parsed[i].Rec.Flags);
        EXPECT_EQ(d->GetLevel(int(i)), parsed[i].Rec.Level);
        EXPECT_EQ(d->GetCookies(int(i)), parsed[i].Rec.EndState.Cookies());
    }
}

} // namespace
