// The C++ parser on real input: every file under /usr/include, and a seeded
// run of edits through the text document compared with a fresh load.
#include "LangGolden.h"

namespace {

using kx::TKXCppParser;

TEST(CppParserRealFiles, EveryIncludeFileGetsAFormatOnEveryCharacter) {
    TKXCppParser p;
    const kxtest::TRealFiles seen = kxtest::CheckRealFiles(p, "/usr/include", {}, 12);
    // Without any file the check would pass having tested nothing, so the run is reported as
    // skipped.
    if (seen.Files == 0) GTEST_SKIP() << "no files under /usr/include";
    RecordProperty("files", seen.Files);
    RecordProperty("bytes", std::to_string(seen.Bytes));
}

struct TEditRun {
    const char* File;
    uint32_t Seed;
};

// Each parameter is one run of edits; the fixed seed lets a failing run be repeated.
class CppIncremental : public testing::TestWithParam<TEditRun> {};

TEST_P(CppIncremental, IncrementalParseEqualsFreshParse) {
    const std::string file = GetParam().File;
    std::string text;
    if (!kxtest::ReadBytes(file, text)) GTEST_SKIP() << "no " << file;
    TKXCppParser parser;
    // The fragments open or close comments, strings, braces and continued lines, so one small edit
    // can change how the lines after it must be parsed. That is where reparsing only a part could
    // differ from a fresh load.
    kxtest::CheckIncrementalEqualsFresh(parser, text,
                                        {"/*", "*/", "\"", "'", "{", "}", "\\", "\n", "#", "//",
                                         "x", " ", "#define A ", "\"s\"", "\t"},
                                        GetParam().Seed, 2, 11);
}

// stdio.h stands here twice with different seeds, which gives two different runs over the same
// text.
const TEditRun kEditRuns[] = {{"/usr/include/stdio.h", 20261221},
                              {"/usr/include/stdio.h", 7},
                              {"/usr/include/stdlib.h", 99},
                              {"/usr/include/string.h", 12345}};

INSTANTIATE_TEST_SUITE_P(Seeds, CppIncremental, testing::ValuesIn(kEditRuns));

} // namespace
