// Shared by the generator's phases (LexGen_*.cpp); not part of its interface.
#pragma once

#include "LexGen.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kxlexgen {

constexpr int kMaxRules = 512;  // the runtime's FRulePos holds rules 1..512
constexpr int kMaxRepeat = 255; // {n,m} copies the sub-pattern; keep the NFA sane
constexpr int kMaxStartStates = 1000;

// ---------------------------------------------------------------------------
// Pattern syntax tree

struct TGenerator::TNode {
    enum TKind { Set, Cat, Alt, Star, Plus, Opt, Rep, Empty } Kind = Empty;
    TCharSet Chars;
    std::vector<std::shared_ptr<const TNode>> Kids;
    int Min = 0, Max = 0; // Rep; Max -1: unbounded
};
using TNodeP = std::shared_ptr<const TGenerator::TNode>;

inline bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

inline TCharSet Single(unsigned char c) {
    TCharSet s;
    s.set(c);
    return s;
}

// The parts of an action that is plain: one "Return(value);" and calls of
// %moves functions (each "Name(...);") before or after it, braces around it
// all allowed. Such a rule needs nothing of the lexer but the token and the scan
// position, so the line scan runs it without handing the token to the
// driver. Value is empty for any other action. A value that rejects, moves
// the scan position, reads on or changes the start state is not plain.
// "if (condition) <plain action> else reject();" is plain where the condition
// holds (Cond); where it does not, the rule runs as any other. Conditions and
// values only read: the condition is evaluated again when the action runs.
struct TPlainAction {
    std::string Value;
    bool Calls = false; // there are calls before the Return
    std::string Cond;   // non-empty: plain only where it holds
};

// Value is empty when the action is not plain.
TPlainAction ClassifyAction(const std::string& Action, const std::vector<std::string>& Moves);

// Whether the C++ expression Expr can be seen to write nothing (no
// assignment, increment, decrement, statement or block) and names nothing
// that rejects, moves the scan position or changes the start state (Moves:
// the %moves functions). Character and string literals are refused too.
bool OnlyReads(std::string_view Expr, const std::vector<std::string>& Moves);

} // namespace kxlexgen
