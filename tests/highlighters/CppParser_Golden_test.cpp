// Golden file: golden/sample.cpp through the C++ parser, compared with
// golden/sample.cpp.expected (each line's text above its formats, as
// kxdump --review prints them). On a mismatch the actual
// dump is written beside it as sample.cpp.expected.new for review. Its CR LF
// twin must give the same formats.
#include "LangGolden.h"

namespace {

TEST(CppParserGolden, SampleFile) {
    kx::TKXCppParser p;
    kxtest::CheckGolden(p, "sample.cpp");
}

} // namespace
