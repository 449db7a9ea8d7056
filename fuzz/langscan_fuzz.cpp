// Splits arbitrary bytes into lines and highlights them twice with one of
// the language parsers (the first byte chooses it): through the generated
// line scan reading in place, and token by token through the driver reading
// the virtual line input (see ScanFuzz.h).
#include "ScanFuzz.h"
#include "highlighters/ECMAScriptParser.h"
#include "highlighters/JavaParser.h"
#include "highlighters/TfgmGuiParser.h"
#include "highlighters/csharpparser.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

using TPair = std::pair<std::unique_ptr<kx::TKXParser>, std::unique_ptr<kx::TKXParser>>;

template <typename TParser> TPair Both() {
    return {std::make_unique<TParser>(), std::make_unique<kxtest::TVirtualInput<TParser>>()};
}

std::vector<TPair>& Languages() {
    static std::vector<TPair> all = [] {
        std::vector<TPair> v;
        v.push_back(Both<kx::TKXJavaParser>());
        v.push_back(Both<kx::TCSharpParser>());
        v.push_back(Both<kx::TEcmaScriptParser>());
        v.push_back(Both<kx::TTfgmGuiParser>());
        return v;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TPair& p = Languages()[data[0] % Languages().size()];
    kxfuzz::ScansAgree(*p.first, *p.second, data + 1, size - 1);
    return 0;
}
