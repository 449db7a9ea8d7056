// Splits arbitrary bytes into lines and highlights them twice with the C++
// parser: through the generated line scan reading in place, and token by
// token through the driver reading the virtual line input. Both must give
// every character a format and agree on formats, flags, level and end state.
#include "CppParserTestUtil.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kx::TKXCppParser* const lineScan = new kx::TKXCppParser;
    static kxtest::TVirtualInputCppParser* const driver = new kxtest::TVirtualInputCppParser;
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(char(data[i]));
    }
    // Long lines too: a high first byte puts a long identifier before the first line.
    if (size > 0 && data[0] > 0xF0)
        lines[0] = std::string(size_t(data[0] - 0xF0) * 300, 'a') + lines[0];
    const auto a = kxtest::ParseLines(*lineScan, lines), b = kxtest::ParseLines(*driver, lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (a[i].Formats != b[i].Formats || !(a[i].Rec.EndState == b[i].Rec.EndState) ||
            a[i].Rec.Flags != b[i].Rec.Flags || a[i].Rec.Level != b[i].Rec.Level)
            std::abort();
        for (uint8_t f : a[i].Formats)
            if (f == 0xFF) std::abort();
    }
    return 0;
}
