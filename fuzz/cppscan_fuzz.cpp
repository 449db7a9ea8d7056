// Splits arbitrary bytes into lines and highlights them twice with the C++
// parser: through the generated line scan reading in place, and token by
// token through the driver reading the virtual line input. Both must give
// every character a format and agree on formats, flags, level and end state.
#include "highlighters/CppParser.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TVirtualInputParser : public kx::TKXCppParser {
public:
    void Init() override {
        TKXCppParser::Init();
        ClearInput();
    }
};

struct TLine {
    std::string Text;
    std::vector<uint8_t> Formats;
    kx::TKXLineRec Rec;
};

std::vector<TLine> Parse(kx::TKXParser& P, const std::vector<std::string>& Lines) {
    std::vector<TLine> out(Lines.size());
    for (size_t i = 0; i < Lines.size(); ++i) {
        TLine& l = out[i];
        l.Text = Lines[i];
        l.Formats.assign(l.Text.size(), 0xFF);
        l.Rec.Text = l.Text.data();
        l.Rec.Length = int32_t(l.Text.size());
        l.Rec.Formats = l.Formats.empty() ? nullptr : l.Formats.data();
        P.ParseLine(i ? &out[i - 1].Rec : nullptr, &l.Rec);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kx::TKXCppParser* const lineScan = new kx::TKXCppParser;
    static TVirtualInputParser* const driver = new TVirtualInputParser;
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(char(data[i]));
    }
    // Long lines too: the first input byte repeats the text of the first line.
    if (size > 0 && data[0] > 0xF0)
        lines[0] = std::string(size_t(data[0] - 0xF0) * 300, 'a') + lines[0];
    const std::vector<TLine> a = Parse(*lineScan, lines), b = Parse(*driver, lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (a[i].Formats != b[i].Formats || !(a[i].Rec.EndState == b[i].Rec.EndState) ||
            a[i].Rec.Flags != b[i].Rec.Flags || a[i].Rec.Level != b[i].Rec.Level)
            std::abort();
        for (uint8_t f : a[i].Formats)
            if (f == 0xFF) std::abort();
    }
    return 0;
}
