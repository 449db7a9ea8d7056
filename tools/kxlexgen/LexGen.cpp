#include "LexGen.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace kxlexgen {

TLexGenError::TLexGenError(std::string file, int line, int col, std::string message)
    : std::runtime_error(file + ":" + std::to_string(line) + ":" +
                         (col > 0 ? std::to_string(col) + ":" : std::string()) +
                         " error: " + message),
      File(std::move(file)), Line(line), Col(col), Message(std::move(message)) {}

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

namespace {

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

TCharSet Single(unsigned char c) {
    TCharSet s;
    s.set(c);
    return s;
}

} // namespace

// Recursive-descent parser of one pattern, [Pos, End) of the rule file text.
class TPatternParser {
public:
    using TNode = TGenerator::TNode;
    TPatternParser(const std::string& file, std::string_view text, size_t pos, size_t end, int line,
                   size_t lineStart, const std::map<std::string, TNodeP>& macros)
        : FFile(file), FText(text), FPos(pos), FEnd(end), FLine(line), FLineStart(lineStart),
          FMacros(macros) {}

    // Parses up to the first blank outside quotes and classes (or End).
    TNodeP ParsePattern() {
        if (AtEnd()) Fail("missing pattern");
        TNodeP n = ParseAlt();
        if (!AtEnd() && Peek() == ')') Fail("unmatched ')'");
        return n;
    }
    size_t Pos() const { return FPos; }

    [[noreturn]] void Fail(const std::string& msg) const { FailAt(FPos, msg); }
    [[noreturn]] void FailAt(size_t pos, const std::string& msg) const {
        throw TLexGenError(FFile, FLine, int(pos - FLineStart) + 1, msg);
    }

private:
    bool AtEnd() const { return FPos >= FEnd || IsBlank(FText[FPos]) || FText[FPos] == '\n'; }
    char Peek() const { return FText[FPos]; }
    bool InText() const { return FPos < FEnd && FText[FPos] != '\n'; }

    static TNodeP Make(TNode::TKind k, std::vector<TNodeP> kids = {}) {
        auto n = std::make_shared<TNode>();
        n->Kind = k;
        n->Kids = std::move(kids);
        return n;
    }
    TNodeP MakeSet(TCharSet s, size_t at) {
        s.reset(0); // NUL is the end of input: never matched
        if (s.none()) FailAt(at, "character class matches nothing (NUL is the end of input)");
        auto n = std::make_shared<TNode>();
        n->Kind = TNode::Set;
        n->Chars = s;
        return n;
    }

    TNodeP ParseAlt() {
        std::vector<TNodeP> alts{ParseCat()};
        while (!AtEnd() && Peek() == '|') {
            ++FPos;
            alts.push_back(ParseCat());
        }
        return alts.size() == 1 ? alts[0] : Make(TNode::Alt, std::move(alts));
    }

    TNodeP ParseCat() {
        std::vector<TNodeP> items;
        const size_t start = FPos;
        while (!AtEnd() && Peek() != '|' && Peek() != ')') items.push_back(ParseRepeat());
        if (items.empty()) FailAt(start, "empty alternative");
        return items.size() == 1 ? items[0] : Make(TNode::Cat, std::move(items));
    }

    TNodeP ParseRepeat() {
        TNodeP n = ParseAtom();
        for (;;) {
            if (AtEnd()) return n;
            const char c = Peek();
            if (c == '*' || c == '+' || c == '?') {
                ++FPos;
                n = Make(c == '*' ? TNode::Star : c == '+' ? TNode::Plus : TNode::Opt, {n});
            } else if (c == '{' && FPos + 1 < FEnd && FText[FPos + 1] >= '0' &&
                       FText[FPos + 1] <= '9') {
                const size_t at = FPos;
                ++FPos;
                int lo = ReadNumber(at), hi = lo;
                if (InText() && Peek() == ',') {
                    ++FPos;
                    hi = InText() && Peek() >= '0' && Peek() <= '9' ? ReadNumber(at) : -1;
                }
                if (!InText() || Peek() != '}')
                    FailAt(at, "bad repetition: expected {n}, {n,} or {n,m}");
                ++FPos;
                if (hi != -1 && hi < lo) FailAt(at, "bad repetition: maximum below minimum");
                if (lo > kMaxRepeat || hi > kMaxRepeat)
                    FailAt(at, "repetition count above " + std::to_string(kMaxRepeat));
                if (hi == 0) FailAt(at, "repetition {0} matches nothing");
                auto r = std::make_shared<TNode>();
                r->Kind = TNode::Rep;
                r->Kids = {n};
                r->Min = lo;
                r->Max = hi;
                n = r;
            } else {
                return n;
            }
        }
    }

    int ReadNumber(size_t at) {
        int v = 0;
        bool any = false;
        while (InText() && Peek() >= '0' && Peek() <= '9') {
            v = std::min(v * 10 + (Peek() - '0'), 100000);
            ++FPos;
            any = true;
        }
        if (!any) FailAt(at, "bad repetition: expected a number");
        return v;
    }

    // After a backslash: the character code it stands for.
    unsigned char ReadEscape() {
        const size_t at = FPos - 1;
        if (!InText()) FailAt(at, "pattern ends in a backslash");
        const char c = FText[FPos++];
        switch (c) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'r':
            return '\r';
        case 'f':
            return '\f';
        case 'v':
            return '\v';
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'x': {
            int v = 0, digits = 0;
            while (digits < 2 && InText() && std::isxdigit(uint8_t(Peek()))) {
                const char d = FText[FPos++];
                v = v * 16 + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                ++digits;
            }
            if (!digits) FailAt(at, "\\x needs a hexadecimal digit");
            return uint8_t(v);
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0', digits = 1;
                while (digits < 3 && InText() && Peek() >= '0' && Peek() <= '7') {
                    v = v * 8 + (FText[FPos++] - '0');
                    ++digits;
                }
                if (v > 255) FailAt(at, "octal escape above \\377");
                return uint8_t(v);
            }
            return uint8_t(c);
        }
    }

    TNodeP ParseAtom() {
        const size_t at = FPos;
        const char c = FText[FPos++];
        switch (c) {
        case '(': {
            if (AtEnd()) FailAt(at, "missing ')'");
            TNodeP n = ParseAlt();
            if (AtEnd() || Peek() != ')') FailAt(at, "missing ')'");
            ++FPos;
            return n;
        }
        case '[':
            return ParseClass(at);
        case '"':
            return ParseString(at);
        case '.': {
            TCharSet s;
            s.set();
            s.reset('\n');
            return MakeSet(s, at);
        }
        case '\\':
            return MakeSet(Single(ReadEscape()), at);
        case '^':
            FailAt(at, "'^' is only allowed at the beginning of a pattern");
        case '$':
            FailAt(at, "'$' is not supported; write \\n for the line end");
        case '*':
        case '+':
        case '?':
            FailAt(at, std::string("nothing to repeat before '") + c + "'");
        case '{': {
            size_t e = FPos;
            while (e < FEnd && IsIdentChar(FText[e])) ++e;
            if (e == FPos || e >= FEnd || FText[e] != '}')
                FailAt(at, "expected {NAME}, {n}, {n,} or {n,m}");
            const std::string name(FText.substr(FPos, e - FPos));
            auto it = FMacros.find(name);
            if (it == FMacros.end()) FailAt(at, "undefined name '" + name + "'");
            FPos = e + 1;
            return it->second;
        }
        default:
            return MakeSet(Single(uint8_t(c)), at);
        }
    }

    TNodeP ParseClass(size_t at) {
        TCharSet s;
        bool negate = false;
        if (InText() && Peek() == '^') {
            negate = true;
            ++FPos;
        }
        bool first = true;
        for (;;) {
            if (!InText()) FailAt(at, "unterminated character class");
            const size_t itemAt = FPos;
            char c = FText[FPos++];
            if (c == ']' && !first) break;
            first = false;
            unsigned char lo = c == '\\' ? ReadEscape() : uint8_t(c);
            unsigned char hi = lo;
            if (InText() && Peek() == '-' && FPos + 1 < FEnd && FText[FPos + 1] != ']' &&
                FText[FPos + 1] != '\n') {
                ++FPos;
                const char h = FText[FPos++];
                hi = h == '\\' ? ReadEscape() : uint8_t(h);
                if (hi < lo) FailAt(itemAt, "range out of order in character class");
            }
            for (int x = lo; x <= hi; ++x) s.set(size_t(x));
        }
        if (negate) s.flip();
        return MakeSet(s, at);
    }

    TNodeP ParseString(size_t at) {
        std::vector<TNodeP> chars;
        for (;;) {
            if (!InText()) FailAt(at, "unterminated string");
            const size_t cAt = FPos;
            const char c = FText[FPos++];
            if (c == '"') break;
            chars.push_back(MakeSet(Single(c == '\\' ? ReadEscape() : uint8_t(c)), cAt));
        }
        if (chars.empty()) return Make(TNode::Empty);
        return chars.size() == 1 ? chars[0] : Make(TNode::Cat, std::move(chars));
    }

    const std::string& FFile;
    std::string_view FText;
    size_t FPos, FEnd;
    int FLine;
    size_t FLineStart;
    const std::map<std::string, TNodeP>& FMacros;
};

// ---------------------------------------------------------------------------
// Rule file

TGenerator::TGenerator(std::string_view text, std::string fileName) {
    FRules.FileName = std::move(fileName);
    FRules.StartNames.push_back("INITIAL");
    Parse(text);
    Build();
}

int TGenerator::NewNode() {
    FNfa.emplace_back();
    return int(FNfa.size()) - 1;
}

int TGenerator::SetIndex(const TCharSet& s) {
    for (size_t i = 0; i < FNfaSets.size(); ++i)
        if (FNfaSets[i] == s) return int(i);
    FNfaSets.push_back(s);
    return int(FNfaSets.size()) - 1;
}

TGenerator::TFrag TGenerator::BuildNfa(const TNode& n) {
    switch (n.Kind) {
    case TNode::Set: {
        const int s = NewNode(), e = NewNode();
        FNfa[size_t(s)].Set = SetIndex(n.Chars);
        FNfa[size_t(s)].Out = e;
        return {s, e};
    }
    case TNode::Empty: {
        const int s = NewNode(), e = NewNode();
        FNfa[size_t(s)].Eps.push_back(e);
        return {s, e};
    }
    case TNode::Cat: {
        TFrag f = BuildNfa(*n.Kids[0]);
        for (size_t i = 1; i < n.Kids.size(); ++i) {
            const TFrag g = BuildNfa(*n.Kids[i]);
            FNfa[size_t(f.End)].Eps.push_back(g.Start);
            f.End = g.End;
        }
        return f;
    }
    case TNode::Alt: {
        const int s = NewNode(), e = NewNode();
        for (const TNodeP& k : n.Kids) {
            const TFrag g = BuildNfa(*k);
            FNfa[size_t(s)].Eps.push_back(g.Start);
            FNfa[size_t(g.End)].Eps.push_back(e);
        }
        return {s, e};
    }
    case TNode::Star:
    case TNode::Plus:
    case TNode::Opt: {
        const TFrag g = BuildNfa(*n.Kids[0]);
        const int s = NewNode(), e = NewNode();
        FNfa[size_t(s)].Eps.push_back(g.Start);
        if (n.Kind != TNode::Plus) FNfa[size_t(s)].Eps.push_back(e);
        FNfa[size_t(g.End)].Eps.push_back(e);
        if (n.Kind != TNode::Opt) FNfa[size_t(g.End)].Eps.push_back(g.Start);
        return {s, e};
    }
    case TNode::Rep: {
        const int s = NewNode();
        int end = s;
        auto append = [&](TFrag g) {
            FNfa[size_t(end)].Eps.push_back(g.Start);
            end = g.End;
        };
        for (int i = 0; i < n.Min; ++i) append(BuildNfa(*n.Kids[0]));
        if (n.Max == -1) {
            TNode star;
            star.Kind = TNode::Star;
            star.Kids = n.Kids;
            append(BuildNfa(star));
        } else {
            // Optional copies: each may stop early.
            const int e = NewNode();
            for (int i = n.Min; i < n.Max; ++i) {
                FNfa[size_t(end)].Eps.push_back(e);
                append(BuildNfa(*n.Kids[0]));
            }
            FNfa[size_t(end)].Eps.push_back(e);
            end = e;
        }
        return {s, end};
    }
    }
    return {-1, -1};
}

void TGenerator::Parse(std::string_view text) {
    const std::string& file = FRules.FileName;
    std::map<std::string, TNodeP> macros;
    size_t pos = 0;
    int line = 1;
    auto lineEnd = [&](size_t p) {
        size_t e = text.find('\n', p);
        return e == std::string_view::npos ? text.size() : e;
    };
    auto nextLine = [&]() {
        pos = lineEnd(pos);
        if (pos < text.size()) ++pos;
        ++line;
    };
    auto trimmed = [&](size_t b, size_t e) {
        while (b < e && IsBlank(text[b])) ++b;
        while (e > b && IsBlank(text[e - 1])) --e;
        return text.substr(b, e - b);
    };
    auto isComment = [&](std::string_view t) { return t.empty() || t.substr(0, 2) == "//"; };
    auto fail = [&](int col, const std::string& msg) { throw TLexGenError(file, line, col, msg); };

    // Definitions.
    bool rules = false;
    while (pos < text.size()) {
        const size_t e = lineEnd(pos);
        const std::string_view t = trimmed(pos, e);
        if (isComment(t)) {
            nextLine();
            continue;
        }
        if (t == "%%") {
            rules = true;
            nextLine();
            break;
        }
        if (t == "%{") {
            const int startLine = line;
            nextLine();
            FRules.PrologueLine = line;
            for (;;) {
                if (pos >= text.size())
                    throw TLexGenError(file, startLine, 1, "unterminated %{ block");
                const size_t le = lineEnd(pos);
                if (trimmed(pos, le) == "%}") break;
                FRules.Prologue.append(text.substr(pos, le - pos)).push_back('\n');
                nextLine();
            }
            nextLine();
            continue;
        }
        if (t[0] == '%') {
            size_t w = 1;
            while (w < t.size() && !IsBlank(t[w])) ++w;
            const std::string word(t.substr(0, w));
            std::string_view rest = t.substr(w);
            while (!rest.empty() && IsBlank(rest[0])) rest.remove_prefix(1);
            if (word == "%class") {
                if (rest.empty()) fail(0, "missing class name after %class");
                for (char c : rest)
                    if (!IsIdentChar(c) && c != ':')
                        fail(0, "bad class name '" + std::string(rest) + "'");
                if (!FRules.ClassName.empty()) fail(0, "second %class directive");
                FRules.ClassName = rest;
            } else if (word == "%linescan") {
                if (rest.empty() || !IsIdentStart(rest[0]) ||
                    !std::all_of(rest.begin(), rest.end(), [](char c) { return IsIdentChar(c); }))
                    fail(0, "bad function name after %linescan");
                if (!FRules.LineScan.empty()) fail(0, "second %linescan directive");
                FRules.LineScan = rest;
            } else if (word == "%moves") {
                std::istringstream names{std::string(rest)};
                bool any = false;
                for (std::string n; names >> n; any = true) {
                    if (!IsIdentStart(n[0]) || !std::all_of(n.begin(), n.end(), IsIdentChar))
                        fail(0, "bad function name '" + n + "' after %moves");
                    FRules.Moves.push_back(n);
                }
                if (!any) fail(0, "missing function names after %moves");
            } else if (word == "%start") {
                if (rest.empty()) fail(0, "missing start state names after %start");
                std::istringstream names{std::string(rest)};
                for (std::string n; names >> n;) {
                    if (!IsIdentStart(n[0]) ||
                        !std::all_of(n.begin(), n.end(), [](char c) { return IsIdentChar(c); }))
                        fail(0, "bad start state name '" + n + "'");
                    if (std::find(FRules.StartNames.begin(), FRules.StartNames.end(), n) !=
                        FRules.StartNames.end())
                        fail(0, "start state '" + n + "' declared twice");
                    if (FRules.StartNames.size() >= kMaxStartStates)
                        fail(0, "too many start states");
                    FRules.StartNames.push_back(n);
                }
            } else {
                fail(1, "unknown directive '" + word + "'");
            }
            nextLine();
            continue;
        }
        // NAME pattern
        if (!IsIdentStart(text[pos]))
            fail(1, "expected a definition (NAME pattern), a directive or %%");
        size_t n = pos;
        while (n < e && IsIdentChar(text[n])) ++n;
        const std::string name(text.substr(pos, n - pos));
        size_t p = n;
        while (p < e && IsBlank(text[p])) ++p;
        if (p == n || p == e)
            fail(int(n - pos) + 1, "missing pattern after the name '" + name + "'");
        if (macros.count(name)) fail(1, "name '" + name + "' defined twice");
        TPatternParser pp(file, text, p, e, line, pos, macros);
        TNodeP node = pp.ParsePattern();
        if (!trimmed(pp.Pos(), e).empty()) pp.FailAt(pp.Pos(), "unexpected text after the pattern");
        macros[name] = node;
        nextLine();
    }
    if (!rules) throw TLexGenError(file, line, 0, "missing %% before the rules");
    if (FRules.ClassName.empty()) throw TLexGenError(file, 1, 0, "missing %class directive");

    // Rules.
    bool epilogue = false;
    while (pos < text.size()) {
        const size_t e = lineEnd(pos);
        const std::string_view t = trimmed(pos, e);
        if (isComment(t)) {
            nextLine();
            continue;
        }
        if (t == "%%") {
            epilogue = true;
            nextLine();
            break;
        }
        const size_t lineStart = pos;
        TRule r;
        r.Number = int(FRules.Rules.size()) + 1;
        r.Line = line;
        if (r.Number > kMaxRules) fail(1, "too many rules: at most " + std::to_string(kMaxRules));
        size_t p = pos;
        while (p < e && IsBlank(text[p])) ++p;
        if (text[p] == '<') {
            const size_t close = text.find('>', p);
            if (close == std::string_view::npos || close > e)
                fail(int(p - lineStart) + 1, "missing '>' after the start states");
            std::string_view list = text.substr(p + 1, close - p - 1);
            if (trimmed(p + 1, close).empty())
                fail(int(p - lineStart) + 1, "empty start state list");
            if (list == "*") {
                for (size_t i = 0; i < FRules.StartNames.size(); ++i)
                    r.StartStates.push_back(int(i));
            } else {
                size_t b = 0;
                while (b <= list.size()) {
                    size_t c = list.find(',', b);
                    if (c == std::string_view::npos) c = list.size();
                    std::string_view nm = list.substr(b, c - b);
                    while (!nm.empty() && IsBlank(nm.front())) nm.remove_prefix(1);
                    while (!nm.empty() && IsBlank(nm.back())) nm.remove_suffix(1);
                    auto it = std::find(FRules.StartNames.begin(), FRules.StartNames.end(), nm);
                    if (it == FRules.StartNames.end())
                        fail(int(p + 1 + b - lineStart) + 1,
                             "unknown start state '" + std::string(nm) + "'");
                    const int idx = int(it - FRules.StartNames.begin());
                    if (std::find(r.StartStates.begin(), r.StartStates.end(), idx) ==
                        r.StartStates.end())
                        r.StartStates.push_back(idx);
                    b = c + 1;
                }
            }
            p = close + 1;
        } else {
            for (size_t i = 0; i < FRules.StartNames.size(); ++i) r.StartStates.push_back(int(i));
        }
        if (p < e && text[p] == '^') {
            r.Anchored = true;
            ++p;
        }
        TPatternParser pp(file, text, p, e, line, lineStart, macros);
        if (p >= e || IsBlank(text[p])) pp.FailAt(p, "missing pattern");
        TNodeP node = pp.ParsePattern();
        p = pp.Pos();
        while (p < e && IsBlank(text[p])) ++p;
        if (p >= e) fail(int(p - lineStart) + 1, "missing action");
        r.ActionLine = line;
        if (text[p] == '{') {
            // Balanced braces, skipping C++ strings, characters and comments.
            const size_t b = p;
            const int startLine = line;
            int depth = 0;
            size_t q = p;
            for (;; ++q) {
                if (q >= text.size())
                    throw TLexGenError(file, startLine, int(b - lineStart) + 1,
                                       "unterminated action");
                const char c = text[q];
                if (c == '\n')
                    ++line;
                else if (c == '{')
                    ++depth;
                else if (c == '}') {
                    if (--depth == 0) break;
                } else if (c == '"' || c == '\'') {
                    for (++q; q < text.size() && text[q] != c && text[q] != '\n'; ++q)
                        if (text[q] == '\\') ++q;
                    if (q >= text.size() || text[q] == '\n')
                        throw TLexGenError(file, line, 0, "unterminated literal in action");
                } else if (c == '/' && q + 1 < text.size() && text[q + 1] == '/') {
                    while (q + 1 < text.size() && text[q + 1] != '\n') ++q;
                } else if (c == '/' && q + 1 < text.size() && text[q + 1] == '*') {
                    const size_t ce = text.find("*/", q + 2);
                    if (ce == std::string_view::npos)
                        throw TLexGenError(file, line, 0, "unterminated comment in action");
                    line += int(std::count(text.begin() + q, text.begin() + ce, '\n'));
                    q = ce + 1;
                }
            }
            r.Action = std::string(text.substr(b, q - b + 1));
            pos = q + 1;
            const size_t le = lineEnd(pos);
            const std::string_view rest = trimmed(pos, le);
            if (!isComment(rest)) fail(0, "unexpected text after the action");
            pos = le;
        } else if (text[p] == '|' && trimmed(p + 1, e).empty()) {
            r.SameAsNext = true;
            pos = e;
        } else {
            r.Action = std::string(trimmed(p, e));
            pos = e;
        }
        if (pos < text.size()) ++pos;
        ++line;

        // The rule's NFA: pattern, then an accepting node.
        const TFrag f = BuildNfa(*node);
        const int acc = NewNode();
        FNfa[size_t(acc)].Accept = r.Number;
        FNfa[size_t(f.End)].Eps.push_back(acc);
        r.Nfa = f.Start;
        std::vector<int> cl{f.Start};
        Closure(cl);
        if (std::binary_search(cl.begin(), cl.end(), acc))
            throw TLexGenError(file, r.Line, 0, "pattern matches the empty string");
        FRuleAccept.resize(size_t(r.Number) + 1);
        FRuleAccept[size_t(r.Number)] = acc;
        FRules.Rules.push_back(std::move(r));
    }
    if (FRules.Rules.empty()) throw TLexGenError(file, line, 0, "no rules");
    if (FRules.Rules.back().SameAsNext)
        throw TLexGenError(file, FRules.Rules.back().Line, 0,
                           "'|' on the last rule: no next action");
    if (epilogue) {
        FRules.EpilogueLine = line;
        FRules.Epilogue = std::string(text.substr(pos));
    }
}

void TGenerator::Closure(std::vector<int>& set) const {
    // A stamp per node instead of a cleared "seen" array per call.
    FSeen.resize(FNfa.size(), 0);
    const unsigned stamp = ++FStamp;
    std::vector<int> stack;
    for (int s : set)
        if (FSeen[size_t(s)] != stamp) {
            FSeen[size_t(s)] = stamp;
            stack.push_back(s);
        }
    set.clear();
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        set.push_back(s);
        for (int t : FNfa[size_t(s)].Eps)
            if (FSeen[size_t(t)] != stamp) {
                FSeen[size_t(t)] = stamp;
                stack.push_back(t);
            }
    }
    std::sort(set.begin(), set.end());
}

// ---------------------------------------------------------------------------
// DFA: subset construction over character classes, Moore minimisation, then
// the table layout with entry states 0..2k+1 first.

void TGenerator::Build() {
    // Character classes: codes that no set tells apart share a class.
    std::vector<int> cls(256, 0);
    int nClasses = 1;
    for (const TCharSet& s : FNfaSets) {
        std::map<std::pair<int, bool>, int> remap;
        for (int c = 0; c < 256; ++c) {
            auto key = std::make_pair(cls[size_t(c)], bool(s[size_t(c)]));
            auto it = remap.try_emplace(key, int(remap.size())).first;
            cls[size_t(c)] = it->second;
        }
        nClasses = int(remap.size());
    }
    auto classChars = std::vector<TCharSet>(size_t(nClasses));
    for (int c = 0; c < 256; ++c) classChars[size_t(cls[size_t(c)])].set(size_t(c));
    // Per NFA set: the classes it contains.
    std::vector<std::vector<int>> setClasses(FNfaSets.size());
    for (size_t i = 0; i < FNfaSets.size(); ++i)
        for (int k = 0; k < nClasses; ++k)
            if ((classChars[size_t(k)] & FNfaSets[i]).any()) setClasses[i].push_back(k);

    std::map<std::vector<int>, int> index;
    std::vector<std::vector<int>> subsets;
    std::vector<std::vector<int>> trans;   // [dfa][class] -> dfa or -1
    std::vector<std::vector<int>> accepts; // rule numbers, ascending
    auto intern = [&](std::vector<int> set) {
        Closure(set);
        auto [it, fresh] = index.try_emplace(set, int(subsets.size()));
        if (fresh) {
            std::vector<int> acc;
            for (int n : set)
                if (FNfa[size_t(n)].Accept) acc.push_back(FNfa[size_t(n)].Accept);
            std::sort(acc.begin(), acc.end());
            subsets.push_back(std::move(set));
            accepts.push_back(std::move(acc));
            trans.emplace_back(size_t(nClasses), -1);
        }
        return it->second;
    };

    const int k = int(FRules.StartNames.size());
    std::vector<int> entry(size_t(2 * k));
    for (int j = 0; j < k; ++j) {
        std::vector<int> mid, ls;
        for (const TRule& r : FRules.Rules)
            if (std::find(r.StartStates.begin(), r.StartStates.end(), j) != r.StartStates.end()) {
                ls.push_back(r.Nfa);
                if (!r.Anchored) mid.push_back(r.Nfa);
            }
        entry[size_t(2 * j)] = intern(mid);
        entry[size_t(2 * j + 1)] = intern(ls);
    }
    auto buckets = std::vector<std::vector<int>>(size_t(nClasses));
    for (size_t d = 0; d < subsets.size(); ++d) {
        for (auto& b : buckets) b.clear();
        for (int n : subsets[d]) {
            const TNfaNode& node = FNfa[size_t(n)];
            if (node.Set < 0) continue;
            for (int c : setClasses[size_t(node.Set)]) buckets[size_t(c)].push_back(node.Out);
        }
        for (int c = 0; c < nClasses; ++c)
            if (!buckets[size_t(c)].empty()) trans[d][size_t(c)] = intern(buckets[size_t(c)]);
    }

    // Moore minimisation; states are equal when they accept the same rules
    // (all of them: reject needs the whole candidate list) and move alike.
    const size_t nd = subsets.size();
    std::vector<int> block(nd);
    {
        std::map<std::vector<int>, int> ids;
        for (size_t d = 0; d < nd; ++d)
            block[d] = ids.try_emplace(accepts[d], int(ids.size())).first->second;
        size_t count = ids.size();
        for (;;) {
            std::map<std::vector<int>, int> sig;
            std::vector<int> next(nd);
            for (size_t d = 0; d < nd; ++d) {
                std::vector<int> key{block[d]};
                for (int t : trans[d]) key.push_back(t < 0 ? -1 : block[size_t(t)]);
                next[d] = sig.try_emplace(std::move(key), int(sig.size())).first->second;
            }
            block.swap(next);
            if (sig.size() == count) break;
            count = sig.size();
        }
    }
    // One representative DFA state per block.
    std::map<int, int> rep;
    for (size_t d = 0; d < nd; ++d) rep.try_emplace(block[d], int(d));

    // Numbering: entry rows 0..2k-1 first (an entry whose block already has a
    // row gets a duplicate row), then the other blocks in breadth-first order.
    std::map<int, int> number; // block -> row
    std::vector<int> rowBlock;
    for (int e = 0; e < 2 * k; ++e) {
        const int b = block[size_t(entry[size_t(e)])];
        number.try_emplace(b, e);
        rowBlock.push_back(b);
    }
    for (size_t i = 0; i < rowBlock.size(); ++i) {
        const int d = rep[rowBlock[i]];
        for (int t : trans[size_t(d)])
            if (t >= 0 && number.try_emplace(block[size_t(t)], int(rowBlock.size())).second)
                rowBlock.push_back(block[size_t(t)]);
    }

    TScanner& S = FScanner;
    S.States = int(rowBlock.size());
    S.StartStates = k;
    std::map<std::vector<std::pair<int, int>>, std::pair<int, int>> transRanges;
    std::map<std::string, int> setIds;
    auto addList = [&](std::vector<int>& list,
                       const std::vector<int>& rules) -> std::pair<int, int> {
        if (rules.empty()) return {1, 0};
        const int lo = int(list.size());
        list.insert(list.end(), rules.begin(), rules.end());
        return {lo, int(list.size()) - 1};
    };
    std::map<std::vector<int>, std::pair<int, int>> marksRanges, matchesRanges;
    for (size_t row = 0; row < rowBlock.size(); ++row) {
        const int d = rep[rowBlock[row]];
        const std::vector<int>& acc = accepts[size_t(d)];
        auto mk = marksRanges.find(acc);
        if (mk == marksRanges.end()) mk = marksRanges.emplace(acc, addList(S.Marks, acc)).first;
        auto mt = matchesRanges.find(acc);
        if (mt == matchesRanges.end())
            mt = matchesRanges.emplace(acc, addList(S.Matches, acc)).first;
        S.MarksLo.push_back(mk->second.first);
        S.MarksHi.push_back(mk->second.second);
        S.MatchesLo.push_back(mt->second.first);
        S.MatchesHi.push_back(mt->second.second);

        std::map<int, TCharSet> byTarget;
        for (int c = 0; c < nClasses; ++c) {
            const int t = trans[size_t(d)][size_t(c)];
            if (t >= 0) byTarget[number[block[size_t(t)]]] |= classChars[size_t(c)];
        }
        std::vector<std::pair<TCharSet, int>> ts;
        for (auto& [target, chars] : byTarget) ts.emplace_back(chars, target);
        // Disjoint sets: order is free; the largest first shortens the search.
        std::stable_sort(ts.begin(), ts.end(), [](const auto& a, const auto& b) {
            return a.first.count() > b.first.count();
        });
        std::vector<std::pair<int, int>> key;
        for (auto& [chars, target] : ts) {
            const std::string bits = chars.to_string();
            auto it = setIds.try_emplace(bits, int(S.Sets.size()));
            if (it.second) S.Sets.push_back(chars);
            key.emplace_back(it.first->second, target);
        }
        auto tr = transRanges.find(key);
        if (tr == transRanges.end()) {
            std::pair<int, int> range{1, 0};
            if (!key.empty()) {
                range.first = int(S.Transitions.size());
                for (auto& [set, target] : key) S.Transitions.push_back({set, target});
                range.second = int(S.Transitions.size()) - 1;
            }
            tr = transRanges.emplace(key, range).first;
        }
        S.TransLo.push_back(tr->second.first);
        S.TransHi.push_back(tr->second.second);
    }

    // The class index: one lookup per character at run time.
    S.Classes = nClasses;
    S.CharClass = cls;
    S.Next.assign(size_t(S.States) * size_t(nClasses), 0);
    for (size_t row = 0; row < rowBlock.size(); ++row) {
        const int d = rep[rowBlock[row]];
        for (int c = 0; c < nClasses; ++c) {
            const int t = trans[size_t(d)][size_t(c)];
            if (t >= 0) S.Next[row * size_t(nClasses) + size_t(c)] = number[block[size_t(t)]] + 1;
        }
    }
}

// ---------------------------------------------------------------------------
// Output

namespace {

std::string Quote(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') r.push_back('\\');
        r.push_back(c);
    }
    return r + "\"";
}

template <typename T>
void EmitInts(std::ostringstream& o, const char* name, const std::vector<T>& v) {
    o << "constexpr int32_t " << name << "[] = {";
    for (size_t i = 0; i < v.size(); ++i) o << (i % 16 ? " " : "\n    ") << v[i] << ",";
    o << "\n};\n";
}

} // namespace

std::string TGenerator::Emit(const std::string& outputName, bool Index) const {
    const TScanner& S = FScanner;
    std::ostringstream o;
    o << "// Generated by kxlexgen from " << FRules.FileName << "; edit that file, not this one.\n"
      << "// " << FRules.Rules.size() << " rules, " << S.StartStates << " start states, "
      << S.States << " states, " << S.Transitions.size() - 1 << " transitions, " << S.Sets.size()
      << " character sets.\n"
      << "#include \"kxtextedit/KXLexers.h\"\n\n#include <cstdint>\n\n"
      << "// The line scan's labels are there for every rule file; some go unused.\n"
      << "#pragma GCC diagnostic ignored \"-Wunused-label\"\n";
    if (!FRules.Prologue.empty()) {
        o << "#line " << FRules.PrologueLine << " " << Quote(FRules.FileName) << "\n"
          << FRules.Prologue << "#line 0 " << Quote(outputName) << "\n";
    }
    o << "\nnamespace {\n\n";
    for (size_t i = 0; i < FRules.StartNames.size(); ++i)
        o << "[[maybe_unused]] constexpr int " << FRules.StartNames[i] << " = " << 2 * i << ";\n";
    o << "\nconstexpr kx::TKXCharSet yysets[] = {\n";
    for (const TCharSet& s : S.Sets) {
        o << "    {{";
        for (int b = 0; b < 32; ++b) {
            unsigned v = 0;
            for (int bit = 0; bit < 8; ++bit) v |= unsigned(s[size_t(b * 8 + bit)]) << bit;
            o << (b ? "," : "") << "0x" << std::hex << v << std::dec;
        }
        o << "}},\n";
    }
    o << "};\n";
    // Every state marks the rules it matches, so the two lists (and their
    // ranges) are usually equal: then they are one array, and the driver,
    // seeing the same address, handles marks and matches in one pass.
    const bool shared =
        S.Marks == S.Matches && S.MarksLo == S.MatchesLo && S.MarksHi == S.MatchesHi;
    EmitInts(o, "yymarks", S.Marks);
    if (shared)
        o << "constexpr const int32_t* yymatches = yymarks;\n";
    else
        EmitInts(o, "yymatches", S.Matches);
    o << "constexpr kx::TKXTransition yytransitions[] = {\n    {nullptr, 0},";
    for (size_t i = 1; i < S.Transitions.size(); ++i)
        o << ((i - 1) % 6 ? " " : "\n    ") << "{&yysets[" << S.Transitions[i].Set << "], "
          << S.Transitions[i].Target << "},";
    o << "\n};\n";
    EmitInts(o, "yymarkslo", S.MarksLo);
    EmitInts(o, "yymarkshi", S.MarksHi);
    if (shared) {
        o << "constexpr const int32_t* yymatcheslo = yymarkslo;\n";
        o << "constexpr const int32_t* yymatcheshi = yymarkshi;\n";
    } else {
        EmitInts(o, "yymatcheslo", S.MatchesLo);
        EmitInts(o, "yymatcheshi", S.MatchesHi);
    }
    EmitInts(o, "yytranslo", S.TransLo);
    EmitInts(o, "yytranshi", S.TransHi);
    // The class index fits 16-bit targets only; beyond that the driver searches.
    const bool index = Index && S.States < 65535;
    if (index) {
        o << "constexpr uint8_t yycharclass[] = {";
        for (size_t i = 0; i < S.CharClass.size(); ++i)
            o << (i % 32 ? "" : "\n    ") << S.CharClass[i] << ",";
        o << "\n};\nconstexpr uint16_t yynext[] = {";
        for (size_t i = 0; i < S.Next.size(); ++i)
            o << (i % size_t(S.Classes) ? "" : "\n    ") << S.Next[i] << ",";
        o << "\n};\n";
        if (shared) {
            // Per state: lowest rule matched, number of rules matched, whether
            // it moves (see TKXScanTables::Accept).
            o << "constexpr uint32_t yyaccept[] = {";
            for (int st = 0; st < S.States; ++st) {
                const int lo = S.MatchesLo[size_t(st)], hi = S.MatchesHi[size_t(st)];
                uint32_t a =
                    hi >= lo ? uint32_t(S.Matches[size_t(lo)]) | (uint32_t(hi - lo + 1) << 16) : 0u;
                if (S.TransLo[size_t(st)] <= S.TransHi[size_t(st)]) a |= 0x80000000u;
                o << (st % 8 ? " " : "\n    ") << "0x" << std::hex << a << std::dec << "u,";
            }
            o << "\n};\n";
        }
    }
    // The class index with each target's summary folded in (see
    // TKXScanTables::Delta), when the rows and counts fit its fields.
    int maxCount = 0;
    for (int st = 0; st < S.States; ++st)
        maxCount = std::max(maxCount, S.MatchesHi[size_t(st)] - S.MatchesLo[size_t(st)] + 1);
    const bool delta =
        index && shared && int64_t(S.States) * S.Classes < (int64_t(1) << 19) && maxCount < 1024;
    if (delta) {
        o << "constexpr uint32_t yydelta[] = {";
        for (size_t i = 0; i < S.Next.size(); ++i) {
            uint32_t e = 0;
            if (const int t = S.Next[i]) {
                const size_t ts = size_t(t - 1);
                const int cnt = S.MatchesHi[ts] - S.MatchesLo[ts] + 1;
                e = 1u | (cnt > 0 ? 2u : 0u) | (S.TransLo[ts] <= S.TransHi[ts] ? 4u : 0u) |
                    (uint32_t(std::max(cnt, 0)) << 3) | (uint32_t(ts) * uint32_t(S.Classes) << 13);
            }
            o << (i % size_t(S.Classes) ? " " : "\n    ") << e << "u,";
        }
        o << "\n};\n";
    }
    // The line scan runs the automaton as code (see EmitDirect) and the
    // tables only for what the code hands back: rejects, cut tokens.
    const bool direct = delta && (!FRules.LineScan.empty() || FDirectLex);
    if (direct) EmitDirect(o);
    o << "constexpr kx::TKXScanTables yytables = {" << S.States << ", " << S.StartStates
      << ", yymarks, yymatches, yytransitions,\n    yymarkslo, yymarkshi, yymatcheslo, "
         "yymatcheshi, yytranslo, yytranshi, "
      << (index ? std::to_string(S.Classes) + ", yycharclass, yynext" +
                      (shared ? ", yyaccept" : ", nullptr") + (delta ? ", yydelta" : ", nullptr")
                : "0, nullptr, nullptr, nullptr, nullptr")
      << "};\n\n} // namespace\n\n";
    // The action routine; yylex returns after each token, the line scan (when
    // asked for) hands each token to the parser's yyput and goes on.
    // Rules with the same action text share one case: fewer distinct jump
    // targets keep the dispatch predictable.
    std::vector<int> owner(
        FRules.Rules.size()); // rule index -> index of the rule whose action runs
    for (size_t i = FRules.Rules.size(); i-- > 0;)
        owner[i] = FRules.Rules[i].SameAsNext ? owner[i + 1] : int(i);
    std::map<std::string, std::vector<int>> byAction; // action text -> rule numbers
    std::vector<std::string> order;
    std::vector<int> group(FRules.Rules.size() + 1); // rule number -> index into order
    for (size_t i = 0; i < FRules.Rules.size(); ++i) {
        const std::string& a = FRules.Rules[size_t(owner[i])].Action;
        auto [it, fresh] = byAction.try_emplace(a);
        if (fresh) order.push_back(a);
        it->second.push_back(FRules.Rules[i].Number);
        group[size_t(FRules.Rules[i].Number)] =
            int(std::find(order.begin(), order.end(), a) - order.begin());
    }
    // An action's text with #line directives pointing at the rule file; the
    // placeholder line numbers that point back into the output are set below.
    const std::string back = "#line 0 " + Quote(outputName) + "\n";
    auto actionText = [&](size_t g) {
        const TRule& first = FRules.Rules[size_t(owner[size_t(byAction[order[g]][0] - 1)])];
        return "#line " + std::to_string(first.ActionLine) + " " + Quote(FRules.FileName) + "\n" +
               order[g] + "\n" + back;
    };
    auto actionSwitch = [&](const char* indent) {
        std::string r = std::string(indent) + "switch (yyrule) {\n";
        for (size_t g = 0; g < order.size(); ++g) {
            for (int n : byAction[order[g]])
                r += std::string(indent) + "case " + std::to_string(n) + ":\n";
            if (!order[g].empty()) r += actionText(g);
            r += std::string(indent) + "    break;\n";
        }
        return r + indent + "default: break;\n" + indent + "}\n";
    };
    o << "int " << FRules.ClassName << "::yylex() {\n"
      << "    return yyexecute(yytables, [this](int yyrule) {\n"
      << actionSwitch("        ")
      << (direct && FDirectLex ? "    }, [](int) { return false; }, yydirect{});\n}\n"
                               : "    });\n}\n");
    if (!FRules.LineScan.empty()) {
        o << "\nvoid " << FRules.ClassName << "::" << FRules.LineScan << "() {\n"
          << "    auto yyact = [this](int yyrule) {\n"
          << actionSwitch("        ") << "    };\n";
        if (direct)
            EmitLineScan(o, order, group, actionText);
        else
            o << "    yyexecute(yytables, yyact, [this](int yyvalue) { return yyput(yyvalue); "
                 "});\n}\n";
    }
    // The #line directives that point back into this file count its lines anew.
    {
        std::string all = o.str();
        o.str("");
        std::istringstream lines(all);
        int n = 0;
        for (std::string l; std::getline(lines, l);) {
            ++n;
            if (l.rfind("#line ", 0) == 0 && l.find(Quote(outputName)) != std::string::npos)
                l = "#line " + std::to_string(n + 1) + " " + Quote(outputName);
            o << l << "\n";
        }
    }
    if (!FRules.Epilogue.empty()) {
        o << "#line " << FRules.EpilogueLine << " " << Quote(FRules.FileName) << "\n"
          << FRules.Epilogue;
    }
    return o.str();
}

// The automaton as code, one block per state: the count of the rules it
// matches (only in states that match any), a tight loop over the characters
// it loops on, then a switch from the next character's class to the target's
// block. The blocks use the names yyin, yyn, yycmap, yypos, yymc, yylastpos,
// yylast, yyst and yyk; Ends says what a block does when the match stack
// would overflow (Overflow) and when the automaton stops in a state (Stop).
// Without Counting the blocks keep no count (the caller makes sure the
// token cannot fill the match stack) and mark the last matching state only
// where the automaton can still stop in a state that matches nothing; Stop
// then also sets yylastpos when the state it stops in matches.
struct TGenerator::TDirectEnds {
    std::string Overflow;
    std::function<std::string(int State)> Stop;
    bool Counting = true;
};

void TGenerator::EmitStates(std::ostringstream& o, const TDirectEnds& Ends) const {
    const TScanner& S = FScanner;
    const int C = S.Classes;
    auto count = [&](int st) {
        return std::max(S.MatchesHi[size_t(st)] - S.MatchesLo[size_t(st)] + 1, 0);
    };
    auto moves = [&](int st) { return S.TransLo[size_t(st)] <= S.TransHi[size_t(st)]; };
    const int entries = 2 * S.StartStates;
    std::vector<bool> target(size_t(S.States), false), loops(size_t(S.States), false);
    for (int st = 0; st < S.States; ++st)
        for (int k = 0; k < C; ++k)
            if (const int t = S.Next[size_t(st * C + k)]) {
                if (t - 1 == st)
                    loops[size_t(st)] = true;
                else
                    target[size_t(t - 1)] = true;
            }
    for (int st = 0; st < S.States; ++st)
        if (loops[size_t(st)]) target[size_t(st)] = true;
    // Whether the automaton can go on from st to a state that matches nothing
    // and stop there: only then must st remember where it matched.
    std::vector<bool> back(size_t(S.States), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (int st = 0; st < S.States; ++st) {
            if (back[size_t(st)]) continue;
            for (int k = 0; k < C && !back[size_t(st)]; ++k)
                if (const int t = S.Next[size_t(st * C + k)]; t && t - 1 != st)
                    back[size_t(st)] = !count(t - 1) || back[size_t(t - 1)];
            changed = changed || back[size_t(st)];
        }
    }
    const bool counting = Ends.Counting;
    auto mark = [&](int st) {
        return counting ? count(st) > 0 : count(st) > 0 && back[size_t(st)];
    };
    o << "        switch (yyentry) {\n";
    for (int e = 0; e < entries && e < S.States; ++e) {
        o << "        case " << e << ":";
        if (const int c = count(e); c && counting)
            o << " yymc = " << c << "; yylastpos = yypos; yylast = " << e << ";";
        o << " goto yyt" << e << ";\n";
    }
    o << "        default: " << Ends.Overflow
      << "  // not an entry state: the tables scan it\n        }\n";
    const int nl = S.CharClass[10], nul = S.CharClass[0];
    for (int st = 0; st < S.States; ++st) {
        if (!target[size_t(st)] && st >= entries) continue;
        const int c = count(st);
        if (target[size_t(st)]) {
            o << "    yys" << st << ":\n";
            if (c && counting)
                o << "        if ((yymc += " << c << ") > yymax) " << Ends.Overflow << "\n"
                  << "        yylastpos = yypos;\n        yylast = " << st << ";\n";
        }
        if (st < entries) o << "    yyt" << st << ":\n";
        if (!moves(st)) {
            o << "        " << Ends.Stop(st) << "\n";
            continue;
        }
        if (loops[size_t(st)] && !counting) {
            o << "        while (yypos < yyn && yyloop" << st
              << "[yycmap[uint8_t(yyin[yypos])]]) ++yypos;\n";
        } else if (loops[size_t(st)]) {
            o << "        {\n"
              << (c ? "            const int yyp0 = yypos;\n" : "")
              << "            while (yypos < yyn && yyloop" << st
              << "[yycmap[uint8_t(yyin[yypos])]]) ++yypos;\n";
            if (c)
                o << "            if (yypos != yyp0) {\n"
                  << "                if (int64_t(yymc) + int64_t(yypos - yyp0) * " << c
                  << " > yymax) " << Ends.Overflow << "\n"
                  << "                yymc += (yypos - yyp0) * " << c
                  << ";\n                yylastpos = yypos;\n            }\n";
            o << "        }\n";
        }
        if (!counting && mark(st))
            o << "        yylastpos = yypos;\n        yylast = " << st << ";\n";
        o << "        yyk = yypos < yyn ? yycmap[uint8_t(yyin[yypos])] : yypos == yyn ? " << nl
          << " : " << nul << ";\n"
          << "        ++yypos;\n";
        // The class is below Classes: the switch needs no range check.
        if (!counting) o << "        if (yyk >= " << C << ") __builtin_unreachable();\n";
        o << "        switch (yyk) {\n";
        // The classes grouped by target, in class order of each group's first.
        std::vector<int> order;
        std::map<int, std::vector<int>> byTarget;
        for (int k = 0; k < C; ++k)
            if (const int t = S.Next[size_t(st * C + k)]) {
                auto [it, fresh] = byTarget.try_emplace(t - 1);
                if (fresh) order.push_back(t - 1);
                it->second.push_back(k);
            }
        for (int t : order) {
            o << "       ";
            for (int k : byTarget[t]) o << " case " << k << ":";
            o << " goto yys" << t << ";\n";
        }
        o << "        default: " << Ends.Stop(st) << "\n        }\n";
    }
}

// Per looping state: which classes keep it where it is.
void TGenerator::EmitLoopTables(std::ostringstream& o) const {
    const TScanner& S = FScanner;
    const int C = S.Classes;
    for (int st = 0; st < S.States; ++st) {
        bool loops = false;
        for (int k = 0; k < C; ++k) loops = loops || S.Next[size_t(st * C + k)] == st + 1;
        if (!loops) continue;
        o << "constexpr bool yyloop" << st << "[" << C << "] = {";
        for (int k = 0; k < C; ++k) o << (S.Next[size_t(st * C + k)] == st + 1 ? "1," : "0,");
        o << "};\n";
    }
}

// The automaton as a function object the runtime's counting path calls in
// place of its table loop (TKXLexer::yyexecute). It returns false when the
// count would pass the match stack; the runtime then scans the token again by
// the tables, which cut it exactly.
void TGenerator::EmitDirect(std::ostringstream& o) const {
    EmitLoopTables(o);
    o << "struct yydirect {\n"
      << "    [[gnu::always_inline]] bool operator()(const char* yyin, int yyn, const uint8_t* "
         "yycmap, int yyentry, int& yypos,\n"
      << "                    int& yyst, int& yymc, int& yylastpos, int& yylast) const {\n"
      << "        constexpr int yymax = kx::TKXLexer::yymaxmatch;\n"
      << "        int yyk;\n";
    EmitStates(o, {"return false;",
                   [](int st) { return "yyst = " + std::to_string(st) + "; return true;"; }});
    o << "    }\n};\n";
}

namespace {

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

std::string Trimmed(std::string t) {
    const size_t b = t.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
}

// Names a plain value or condition must not use: they reject, move the scan
// position, read on or change the start state.
bool OnlyReads(const std::string& Expr) {
    static const char* const kMoves[] = {"reject",   "yyless",     "yyscan", "yyget", "yyunget",
                                         "get_char", "unget_char", "Return", "FPos",  "Start"};
    for (const char* w : kMoves)
        if (Expr.find(w) != std::string::npos) return false;
    return !Expr.empty() && Expr.find_first_of(";{}\"'") == std::string::npos;
}

TPlainAction ClassifyAction(const std::string& Action, const std::vector<std::string>& Moves);

// "if (c) x else reject();": the condition and the action x.
bool SplitRejectElse(const std::string& a, std::string& Cond, std::string& Then) {
    if (a.rfind("if", 0) != 0) return false;
    size_t i = a.find_first_not_of(" \t\r\n", 2);
    if (i == std::string::npos || a[i] != '(') return false;
    const size_t open = i;
    int depth = 0;
    for (; i < a.size(); ++i) {
        if (a[i] == '"' || a[i] == '\'') return false;
        if (a[i] == '(') ++depth;
        if (a[i] == ')' && --depth == 0) break;
    }
    if (i >= a.size()) return false;
    Cond = Trimmed(a.substr(open + 1, i - open - 1));
    const std::string rest = a.substr(i + 1);
    const size_t e = rest.rfind("else");
    if (e == std::string::npos || Trimmed(rest.substr(e + 4)) != "reject();") return false;
    Then = Trimmed(rest.substr(0, e));
    return !Cond.empty() && !Then.empty();
}

TPlainAction ClassifyAction(const std::string& Action, const std::vector<std::string>& Moves) {
    auto trim = Trimmed;
    std::string a = trim(Action);
    if (a.size() >= 2 && a.front() == '{' && a.back() == '}') a = trim(a.substr(1, a.size() - 2));
    if (std::string cond, then; SplitRejectElse(a, cond, then)) {
        if (!OnlyReads(cond)) return {};
        TPlainAction r = ClassifyAction(then, Moves);
        if (r.Value.empty() || !r.Cond.empty()) return {};
        r.Cond = cond;
        return r;
    }
    // The statements, split at the semicolons outside brackets and literals.
    std::vector<std::string> parts;
    int depth = 0;
    size_t from = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = a[i];
        if (c == '"' || c == '\'') {
            for (++i; i < a.size() && a[i] != c; ++i)
                if (a[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < a.size() && (a[i + 1] == '/' || a[i + 1] == '*')) {
            return {}; // comments: not worth reading
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (--depth < 0) return {};
        } else if (c == ';' && depth == 0) {
            parts.push_back(trim(a.substr(from, i - from)));
            from = i + 1;
        }
    }
    if (depth != 0 || !trim(a.substr(from)).empty() || parts.empty()) return {};
    // "Name(...)" with the parentheses closing at the end.
    auto call = [](const std::string& t, std::string& name) {
        const size_t open = t.find('(');
        if (open == std::string::npos || t.back() != ')') return false;
        name = t.substr(0, open);
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsIdentChar)) return false;
        int d = 0;
        for (size_t i = open; i < t.size(); ++i) {
            if (t[i] == '(') ++d;
            if (t[i] == ')' && --d == 0 && i + 1 != t.size()) return false;
        }
        return true;
    };
    TPlainAction r;
    std::string name, value;
    int returns = 0;
    for (const std::string& part : parts) {
        if (!call(part, name)) return {};
        if (name == "Return") {
            ++returns;
            value = trim(part.substr(7, part.size() - 8));
        } else if (std::find(Moves.begin(), Moves.end(), name) != Moves.end()) {
            r.Calls = true;
        } else {
            return {};
        }
    }
    if (returns != 1) return {};
    if (!OnlyReads(value)) return {};
    r.Value = value;
    return r;
}

} // namespace

// The line scan with the automaton and the plain actions in one routine: the
// scan position lives in a local, a token whose rule is plain
// (ClassifyAction) gets its format and the next token begins without the
// lexer's state being written, from the entry of the start state: by a
// direct jump to the entry of the start state the stop state belongs to,
// after a check that it is still the lexer's. Any other rule gets the lexer's state as the counting
// path leaves it and runs its action here; a reject, a token the automaton
// cannot finish (nothing matched, the match stack full) and an entry state
// outside the automaton go to the runtime's driver for that token.
void TGenerator::EmitLineScan(std::ostringstream& o, const std::vector<std::string>& Actions,
                              const std::vector<int>& Group,
                              const std::function<std::string(size_t)>& ActionText) const {
    const TScanner& S = FScanner;
    const int C = S.Classes;
    const int entries = std::min(2 * S.StartStates, S.States);
    int maxCount = 0;
    for (int st = 0; st < S.States; ++st)
        maxCount = std::max(maxCount, S.MatchesHi[size_t(st)] - S.MatchesLo[size_t(st)] + 1);
    std::vector<TPlainAction> plain(Actions.size());
    for (size_t g = 0; g < Actions.size(); ++g) plain[g] = ClassifyAction(Actions[g], FRules.Moves);
    // Per state: the even entry of the start state the next token most
    // likely begins in after a plain token that stopped there.
    std::vector<int> from(size_t(S.States), -2);
    for (int e = 0; e < entries; ++e) {
        std::vector<int> todo{e};
        std::vector<bool> seen(size_t(S.States), false);
        seen[size_t(e)] = true;
        while (!todo.empty()) {
            const int st = todo.back();
            todo.pop_back();
            // Reached from several: the first start state other than
            // INITIAL, which a scanner enters only when it resets itself
            // (the jump checks the start state anyway).
            int& f = from[size_t(st)];
            if (f == -2 || f == 0) f = e & ~1;
            for (int k = 0; k < C; ++k)
                if (const int t = S.Next[size_t(st * C + k)]; t && !seen[size_t(t - 1)]) {
                    seen[size_t(t - 1)] = true;
                    todo.push_back(t - 1);
                }
        }
    }
    // The driver's paths stay out of line: the routine's registers are for
    // the automaton.
    o << "    // The driver for one token (One) or the rest of the line; false once it is "
         "consumed.\n"
         "    auto yydriver = [this, &yyact](bool yyone) __attribute__((noinline)) {\n"
         "        bool yymore = true;\n"
         "        yyexecute(yytables, yyact, [&](int yyvalue) {\n"
         "            yymore = yyput(yyvalue);\n"
         "            return yymore && !yyone;\n"
         "        }, yydirect{});\n"
         "        return yymore;\n"
         "    };\n"
         "    auto yyrejected = [this, &yyact]() __attribute__((noinline)) { yychoose(0, yyact); "
         "};\n"
         "    if (!yycounting(yytables)) {\n"
         "        yydriver(false);\n"
         "        return;\n    }\n"
         "    // A token of at most yysafe characters cannot fill the match stack.\n"
         "    constexpr int yysafe = kx::TKXLexer::yymaxmatch / "
      << std::max(maxCount, 1)
      << ";\n"
         "    const char* const yyin = yyinput();\n"
         "    const int yyn = yyinputlength();\n"
         "    const uint8_t* const yycmap = yyclassmap(yytables);\n"
         "    const int yyfar = yyn + 2 - yysafe; // a token starting before it may not\n"
         "    int yypos = FPos, yystart = FPos, yyentry = 0, yyst = 0, yylastpos = -1;\n"
         "    int yylast = 0, yyk = 0, yyrule = 0, yyend = 0, yyret = 0;\n"
         "    bool yymid = false; // the lexer's last character and line start not written\n"
         "    goto yynew;\n";
    // After a plain token whose start state is known here.
    for (int e = 0; e < entries; e += 2)
        o << "yymidline" << e << ":\n"
          << "    if (FStartState != " << e << ") goto yymidline;\n"
          << "    yyentry = " << e << ";\n    yymid = true;\n"
          << "    yystart = yypos;\n    yylastpos = -1;\n"
          << "    if (yystart < yyfar) goto yyslow;\n    goto yyt" << e << ";\n";
    o << "yynew:\n"
         "    if (FLastChar != 0) FAtLineStart = FLastChar == '\\n' ? 1 : 0;\n"
         "    yyentry = FStartState + FAtLineStart;\n"
         "    yymid = false;\n"
         "    goto yyenter;\n"
         "yymidline:\n"
         "    // After a plain token: never at the line start (FAtLineStart is\n"
         "    // written when the lexer's fields are).\n"
         "    yyentry = FStartState;\n"
         "    yymid = true;\n"
         "yyenter:\n"
         "    yystart = yypos;\n"
         "    yylastpos = -1;\n"
         "    if (yystart < yyfar) goto yyslow;\n";
    o << "    {\n";
    auto lowest = [&](int st) {
        const int lo = S.MatchesLo[size_t(st)], hi = S.MatchesHi[size_t(st)];
        return hi >= lo ? S.Matches[size_t(lo)] : 0;
    };
    // Labels of the plain actions: yyaG for any start state, yyaG_E when the
    // next token starts in entry E.
    std::set<std::pair<int, int>> used;
    auto toRule = [&](int r, int st) {
        const int g = Group[size_t(r)];
        std::string label = "yya" + std::to_string(g);
        if (!plain[size_t(g)].Value.empty() && from[size_t(st)] >= 0) {
            used.insert({g, from[size_t(st)]});
            label += "_" + std::to_string(from[size_t(st)]);
        }
        return "yyrule = " + std::to_string(r) + "; goto " + label + ";";
    };
    auto moves = [&](int st) { return S.TransLo[size_t(st)] <= S.TransHi[size_t(st)]; };
    EmitStates(o, {"goto yyslow;",
                   [&](int st) {
                       const int r = lowest(st);
                       const std::string at = moves(st) ? "yypos - 1" : "yypos";
                       return "yyst = " + std::to_string(st) + "; " +
                              (r ? "yylastpos = " + at + "; " + toRule(r, st)
                                 : std::string("goto yyback;"));
                   },
                   false});
    o << "    }\n"
         "yyback:\n"
         "    // Stopped where no rule matches: back to the last state that matched.\n"
         "    if (yylastpos <= yystart) goto yyslow;\n"
         "    yyrule = int(yyaccept[yylast] & 0xFFFFu);\n"
         "    switch (yyrule) {\n";
    for (size_t r = 1; r < Group.size(); ++r)
        o << "    case " << r << ": goto yya" << Group[r] << ";\n";
    o << "    default: goto yyslow;\n    }\n"
         "yyslow:\n"
         "    // The runtime's driver takes this token.\n"
         "    if (yymid) {\n"
         "        yysetmidline(yystart);\n"
         "        yyprogress(yystart);\n"
         "    }\n"
         "    FPos = yystart;\n"
         "    if (!yydriver(true)) return;\n"
         "    yypos = FPos;\n"
         "    goto yynew;\n"
         "yyafter:\n"
         "    if (FRejected) yyrejected();\n"
         "    if (FDone && !yyput(FRetVal)) return;\n"
         "    yypos = FPos;\n"
         "    goto yynew;\n"
         "yylineend:\n"
         "    // A plain token took the line end: the lexer as the driver leaves it.\n"
         "    FAtLineStart = yymid ? uint16_t(0) : FAtLineStart;\n"
         "    yysettoken(yytables, yyentry, yystart, yypos, yyst, 0, yylastpos, yyrule);\n"
         "    FPos = yyend;\n"
         "    Return(yyret);\n"
         "    return;\n";
    auto plainCode = [&](size_t g, const std::string& next) {
        const TPlainAction& a = plain[g];
        std::string r = "    {\n        FTokenStart = yystart;\n        FPos = yylastpos;\n";
        if (!a.Cond.empty())
            r += "        if (!(" + a.Cond + ")) goto yya" + std::to_string(g) + "n;\n";
        if (a.Calls) {
            // The calls move the scan position; Return delivers the value.
            r += "        {\n" + ActionText(g) + "        }\n" +
                 "        yyend = FPos;\n        yyret = FRetVal;\n";
        } else {
            r += "        yyend = yylastpos;\n        yyret = (" + a.Value + ");\n";
        }
        return r + "        if (!yyputrun(yystart, yyend, yyret)) goto yylineend;\n" +
               "        yypos = yyend;\n        goto " + next + ";\n    }\n";
    };
    // A rule that is plain only under its condition has both blocks: the
    // other runs it as any rule.
    for (size_t g = 0; g < Actions.size(); ++g) {
        o << "yya" << g << ":\n";
        if (!plain[g].Value.empty()) {
            o << plainCode(g, "yymidline");
            if (plain[g].Cond.empty()) continue;
            o << "yya" << g << "n:\n";
        }
        o << "    if (yymid) {\n"
             "        FAtLineStart = 0;\n"
             "        yyprogress(yystart);\n"
             "    }\n";
        o << "    yysettoken(yytables, yyentry, yystart, yypos, yyst, 0, yylastpos, "
             "yyrule);\n";
        if (!Actions[g].empty()) o << "    {\n" << ActionText(g) << "    }\n";
        o << "    goto yyafter;\n";
    }
    for (const auto& [g, e] : used)
        o << "yya" << g << "_" << e << ":\n"
          << plainCode(size_t(g), "yymidline" + std::to_string(e));
    o << "}\n";
}

} // namespace kxlexgen
