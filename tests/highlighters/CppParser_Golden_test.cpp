// Golden file: golden/sample.cpp through the C++ parser, compared with
// golden/sample.cpp.expected (one line per text line: format runs as
// index:length, flags, level and end state:range). On a mismatch the actual
// dump is written beside it as sample.cpp.expected.new for review.
#include "CppParserTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Dump(const std::vector<kxtest::TParsedLine>& lines) {
    std::string out;
    char buf[64];
    for (const auto& l : lines) {
        for (size_t i = 0; i < l.Formats.size();) {
            size_t j = i;
            while (j < l.Formats.size() && l.Formats[j] == l.Formats[i]) ++j;
            std::snprintf(buf, sizeof buf, "%s%d:%zu", i ? " " : "", l.Formats[i], j - i);
            out += buf;
            i = j;
        }
        std::snprintf(buf, sizeof buf, " | %04x %d %d:%x\n", l.Rec.Flags, l.Rec.Level,
                      l.Rec.EndState.State, unsigned(l.Rec.EndState.Range));
        out += buf;
    }
    return out;
}

TEST(CppParserGolden, SampleFile) {
    const char* src = std::getenv("KX_SOURCE_DIR");
    ASSERT_NE(src, nullptr) << "run through CTest (KX_SOURCE_DIR)";
    const std::string base = std::string(src) + "/tests/highlighters/golden/sample.cpp";
    std::ifstream in(base, std::ios::binary);
    ASSERT_TRUE(in) << base;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    kx::TKXCppParser p;
    const std::string actual = Dump(kxtest::ParseLines(p, lines));
    std::ifstream ex(base + ".expected", std::ios::binary);
    std::stringstream expected;
    expected << ex.rdbuf();
    if (actual != expected.str()) {
        std::ofstream(base + ".expected.new", std::ios::binary) << actual;
        FAIL() << "dump differs from " << base << ".expected; see .expected.new";
    }
}

} // namespace
