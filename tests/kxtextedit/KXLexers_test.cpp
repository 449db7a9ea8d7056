// The lexer runtime on hand-made tables whose marks and matches are separate
// lists (as hand-written scanners may have them): both input paths agree.
#include "kxtextedit/KXLexers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Rules: 1 "ab", 2 "a", 3 "a". States: 0/1 entries, 2 after a, 3 after ab.
constexpr kx::TKXCharSet kA = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr kx::TKXCharSet kB = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04}};
constexpr int32_t kMarks[] = {0, 2, 3, 1};
constexpr int32_t kMatches[] = {0, 2, 3, 1};
constexpr kx::TKXTransition kTrans[] = {{nullptr, 0}, {&kA, 2}, {&kB, 3}};
constexpr int32_t kListLo[] = {1, 1, 1, 3}, kListHi[] = {0, 0, 2, 3};
constexpr int32_t kTransLo[] = {1, 1, 2, 1}, kTransHi[] = {1, 1, 2, 0};
constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> c{};
    c['a'] = 1;
    c['b'] = 2;
    return c;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();
constexpr uint16_t kNext[] = {0, 3, 0, /**/ 0, 3, 0, /**/ 0, 0, 4, /**/ 0, 0, 0};
constexpr kx::TKXScanTables kTables = {4,        1,       kMarks,          kMatches, kTrans,
                                       kListLo,  kListHi, kListLo,         kListHi,  kTransLo,
                                       kTransHi, 3,       kClasses.data(), kNext};

class THandLexer : public kx::TKXLexer {
public:
    bool InPlace = false, RejectAB = false, RejectA = false;
    std::vector<std::pair<int, int>> Tokens; // (length, value)

    void Scan(const std::string& line) {
        FLine = line;
        Tokens.clear();
        Init();
        yyclear();
        if (InPlace)
            SetInput(FLine.data(), int(FLine.size()), '\x01');
        else
            ClearInput();
        while (FPos <= int(FLine.size())) {
            const int v = yylex();
            Tokens.emplace_back(std::max(0, std::min(FPos, int(FLine.size())) - FTokenStart), v);
        }
    }
    char get_char() override {
        const int p = FPos++;
        if (p < int(FLine.size())) return FLine[size_t(p)];
        return p == int(FLine.size()) ? '\n' : 0;
    }
    void unget_char(char) override {
        if (FPos > 0) --FPos;
    }
    void put_char(char) override {}
    char charatpos(int p) override {
        if (p < 1 || p > int(FLine.size()) + 1) return 0;
        return p <= int(FLine.size()) ? FLine[size_t(p - 1)] : '\n';
    }
    int yylex() override {
        return yyexecute(kTables, [this](int rule) {
            if (rule == 1 && RejectAB)
                reject();
            else if (rule == 2 && RejectA)
                reject();
            else
                Return(rule);
        });
    }

private:
    std::string FLine;
};

using Tokens = std::vector<std::pair<int, int>>;

class KXLexerHandTables : public testing::TestWithParam<bool> {};

TEST_P(KXLexerHandTables, SeparateMarkAndMatchLists) {
    THandLexer lx;
    lx.InPlace = GetParam();
    lx.Scan("abaab");
    // The line end matches nothing: skipped, then the end of input returns 0.
    EXPECT_EQ(lx.Tokens, (Tokens{{2, 1}, {1, 2}, {2, 1}, {0, 0}}));
    lx.RejectAB = true;
    lx.Scan("ab");
    // "ab" declined: back to "a" (rule 2); b matches nothing and is skipped.
    EXPECT_EQ(lx.Tokens, (Tokens{{1, 2}, {0, 0}}));
    lx.RejectAB = false;
    lx.RejectA = true;
    lx.Scan("a");
    EXPECT_EQ(lx.Tokens, (Tokens{{1, 3}, {0, 0}})); // the next rule at the same length
}

INSTANTIATE_TEST_SUITE_P(Paths, KXLexerHandTables, testing::Bool(),
                         [](const auto& info) { return info.param ? "InPlace" : "Virtual"; });

} // namespace
