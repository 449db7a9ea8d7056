// Phase 1: the rule file and its patterns, each rule's pattern as an NFA.
#include "LexGen_p.h"

#include <algorithm>
#include <map>

namespace kxlexgen {

// Recursive-descent parser of one pattern, [Pos, End) of the rule file text.
class TPatternParser {
public:
    using TNode = TGenerator::TNode;
    // The parser keeps references to the file name and the macro map and a view of the text, so
    // all three must outlive it. Parse makes one per pattern as a local and reads Pos() back when
    // the pattern is done.
    TPatternParser(const std::string& file, std::string_view text, size_t pos, size_t end, int line,
                   size_t lineStart, const std::map<std::string, TNodeP>& macros)
        : FFile(file), FText(text), FPos(pos), FEnd(end), FLine(line), FLineStart(lineStart),
          FMacros(macros) {}

    // Parses up to the first blank outside quotes and classes (or End).
    TNodeP ParsePattern() {
        if (AtEnd()) Fail("missing pattern");
        // ParseAlt stops at a blank, a line end or a ')'. Each '(' consumes its own ')' in
        // ParseAtom, so one left over at this level has no partner.
        TNodeP n = ParseAlt();
        if (!AtEnd() && Peek() == ')') Fail("unmatched ')'");
        return n;
    }
    // Parse continues from this offset to find the action, or to check that nothing follows a
    // definition.
    size_t Pos() const { return FPos; }

    [[noreturn]] void Fail(const std::string& msg) const { FailAt(FPos, msg); }
    // Positions are offsets into the whole text; subtracting the line start and adding 1 gives a
    // column counted from 1. A pattern never spans lines, so one line number serves for all its
    // errors.
    [[noreturn]] void FailAt(size_t pos, const std::string& msg) const {
        throw TLexGenError(FFile, FLine, int(pos - FLineStart) + 1, msg);
    }

private:
    // Between items a blank ends the pattern, and so does the '\r' of a CRLF line. InText, below,
    // lets blanks through and is the test to use inside quotes, classes, escapes and repetition
    // counts.
    bool AtEnd() const { return FPos >= FEnd || IsBlank(FText[FPos]) || FText[FPos] == '\n'; }
    // There is no bounds check, so test AtEnd or InText first.
    char Peek() const { return FText[FPos]; }
    bool InText() const { return FPos < FEnd && FText[FPos] != '\n'; }

    // Nodes are handed out as pointers to const because one subtree can hang in several trees: a
    // macro's node is shared by each pattern that names it.
    static TNodeP Make(TNode::TKind k, std::vector<TNodeP> kids = {}) {
        auto n = std::make_shared<TNode>();
        n->Kind = k;
        n->Kids = std::move(kids);
        return n;
    }
    // Single characters, escapes, '.', classes and string characters all come through here, so no
    // Set node contains NUL. A class such as [\0] is left empty by the reset and is reported at
    // the position given by the caller.
    TNodeP MakeSet(TCharSet s, size_t at) {
        s.reset(0); // NUL is the end of input: never matched
        if (s.none()) FailAt(at, "character class matches nothing (NUL is the end of input)");
        auto n = std::make_shared<TNode>();
        n->Kind = TNode::Set;
        n->Chars = s;
        return n;
    }

    // Alternation binds loosest: ab|c becomes Alt(Cat(a, b), c). A single alternative is returned
    // as it is, without an Alt node around it.
    TNodeP ParseAlt() {
        std::vector<TNodeP> alts{ParseCat()};
        while (!AtEnd() && Peek() == '|') {
            ++FPos;
            alts.push_back(ParseCat());
        }
        return alts.size() == 1 ? alts[0] : Make(TNode::Alt, std::move(alts));
    }

    // Joins items until '|', ')' or the end of the pattern. An empty sequence is an error, so a|,
    // |a and () are refused; an intended empty match is written as "".
    TNodeP ParseCat() {
        std::vector<TNodeP> items;
        const size_t start = FPos;
        while (!AtEnd() && Peek() != '|' && Peek() != ')') items.push_back(ParseRepeat());
        if (items.empty()) FailAt(start, "empty alternative");
        return items.size() == 1 ? items[0] : Make(TNode::Cat, std::move(items));
    }

    TNodeP ParseRepeat() {
        TNodeP n = ParseAtom();
        // Operators stack on the node built so far: a+? is Opt(Plus(a)), not a lazy match.
        for (;;) {
            if (AtEnd()) return n;
            const char c = Peek();
            if (c == '*' || c == '+' || c == '?') {
                ++FPos;
                // A '{' counts as a repetition when a digit follows it. Any other '{' returns to
                // ParseCat, which reads it as a new item, so a{X} is a followed by the macro X.
                n = Make(c == '*' ? TNode::Star : c == '+' ? TNode::Plus : TNode::Opt, {n});
            } else if (c == '{' && FPos + 1 < FEnd && FText[FPos + 1] >= '0' &&
                       FText[FPos + 1] <= '9') {
                const size_t at = FPos;
                ++FPos;
                // {3} gives lo = hi = 3, {2,5} gives 2 and 5, and {2,} gives 2 and -1, where -1
                // means no upper limit.
                int lo = ReadNumber(at), hi = lo;
                if (InText() && Peek() == ',') {
                    ++FPos;
                    hi = InText() && Peek() >= '0' && Peek() <= '9' ? ReadNumber(at) : -1;
                }
                if (!InText() || Peek() != '}')
                    FailAt(at, "bad repetition: expected {n}, {n,} or {n,m}");
                ++FPos;
                // -1 has to be exempted, as it would otherwise compare below any minimum.
                if (hi != -1 && hi < lo) FailAt(at, "bad repetition: maximum below minimum");
                if (lo > kMaxRepeat || hi > kMaxRepeat)
                    FailAt(at, "repetition count above " + std::to_string(kMaxRepeat));
                // This refuses {0} and {0,0}. {0,} and {0,3} pass, since they can still match
                // something.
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
            // The cap keeps a long run of digits from overflowing int. It lies far above
            // kMaxRepeat, so a capped count is still rejected by the caller.
            v = std::min(v * 10 + (Peek() - '0'), 100000);
            ++FPos;
            any = true;
        }
        if (!any) FailAt(at, "bad repetition: expected a number");
        return v;
    }

    // After a backslash: the character code it stands for.
    unsigned char ReadEscape() {
        // FPos is already past the backslash; stepping back one makes errors point at it.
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
            // At most two digits are taken, so \x414 is the character 0x41 followed by a plain 4.
            // OR with 0x20 folds A-F to lower case, which makes F count as 15.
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
                // Up to three octal digits in all: \101 is (1*8+0)*8+1 = 65. \400 would be 256,
                // which does not fit a byte and fails below.
                while (digits < 3 && InText() && Peek() >= '0' && Peek() <= '7') {
                    v = v * 8 + (FText[FPos++] - '0');
                    ++digits;
                }
                if (v > 255) FailAt(at, "octal escape above \\377");
                return uint8_t(v);
            }
            // Any other character stands for itself, which is how operators are made literal. An
            // escaped blank also arrives here and does not end the pattern.
            return uint8_t(c);
        }
    }

    TNodeP ParseAtom() {
        // The opening character's position is kept so that an unclosed group, class or string is
        // reported where it starts.
        const size_t at = FPos;
        const char c = FText[FPos++];
        switch (c) {
        case '(': {
            // A blank ends the pattern even inside parentheses, so (a b) is reported as a missing
            // ')'.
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
            // Any byte but the newline; MakeSet takes NUL out as well.
            s.set();
            s.reset('\n');
            return MakeSet(s, at);
        }
        case '\\':
            return MakeSet(Single(ReadEscape()), at);
        case '^':
            // FailAt does not return, so these cases cannot fall into the next one. A rule's
            // leading '^' is consumed by Parse before the parser starts; a definition has no such
            // step and cannot be anchored.
            FailAt(at, "'^' is only allowed at the beginning of a pattern");
        case '$':
            FailAt(at, "'$' is not supported; write \\n for the line end");
        case '*':
        case '+':
        case '?':
            FailAt(at, std::string("nothing to repeat before '") + c + "'");
        // A macro reference. A count with nothing before it, such as {2}, also lands here and
        // fails as an undefined name, because definitions cannot start with a digit.
        case '{': {
            size_t e = FPos;
            while (e < FEnd && IsIdentChar(FText[e])) ++e;
            if (e == FPos || e >= FEnd || FText[e] != '}')
                FailAt(at, "expected {NAME}, {n}, {n,} or {n,m}");
            const std::string name(FText.substr(FPos, e - FPos));
            // The map holds just the definitions above the current line, so a macro cannot refer
            // to itself or to a later one and the trees stay free of cycles.
            auto it = FMacros.find(name);
            if (it == FMacros.end()) FailAt(at, "undefined name '" + name + "'");
            FPos = e + 1;
            // The macro's tree is inserted, not its text. With X defined as a|b, {X}c means (a|b)c
            // and needs no parentheses in the definition.
            return it->second;
        }
        default:
            return MakeSet(Single(uint8_t(c)), at);
        }
    }

    // Called with FPos just past the '['. Blanks and pattern operators are ordinary members inside
    // a class.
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
            // A ']' in first place, also after '^', is a member: []a] matches ']' or 'a'. An
            // escaped one starts with the backslash and so never closes the class.
            if (c == ']' && !first) break;
            first = false;
            unsigned char lo = c == '\\' ? ReadEscape() : uint8_t(c);
            unsigned char hi = lo;
            // A '-' right before the closing ']' is left for the next round as a plain member, so
            // [a-] matches 'a' or '-'.
            if (InText() && Peek() == '-' && FPos + 1 < FEnd && FText[FPos + 1] != ']' &&
                FText[FPos + 1] != '\n') {
                ++FPos;
                const char h = FText[FPos++];
                hi = h == '\\' ? ReadEscape() : uint8_t(h);
                if (hi < lo) FailAt(itemAt, "range out of order in character class");
            }
            // The counter is an int because an unsigned char could never exceed a hi of 255 and
            // the loop would not end.
            for (int x = lo; x <= hi; ++x) s.set(size_t(x));
        }
        // The complement includes the newline unless it was listed, so [^a] can run across lines
        // where '.' cannot.
        if (negate) s.flip();
        return MakeSet(s, at);
    }

    // The characters form one node, so a following operator applies to the whole string: "ab"+
    // repeats ab. Operators and blanks are literal between the quotes, while backslash escapes
    // still work.
    TNodeP ParseString(size_t at) {
        std::vector<TNodeP> chars;
        for (;;) {
            if (!InText()) FailAt(at, "unterminated string");
            const size_t cAt = FPos;
            const char c = FText[FPos++];
            if (c == '"') break;
            chars.push_back(MakeSet(Single(c == '\\' ? ReadEscape() : uint8_t(c)), cAt));
        }
        // "" is accepted as a part, as in (a|"")b. A rule that as a whole can match nothing is
        // refused later, in Parse.
        if (chars.empty()) return Make(TNode::Empty);
        return chars.size() == 1 ? chars[0] : Make(TNode::Cat, std::move(chars));
    }

    const std::string& FFile;
    // The text of the whole rule file, not just the pattern; FPos, FEnd and FLineStart are offsets
    // into it.
    std::string_view FText;
    size_t FPos, FEnd;
    int FLine;
    size_t FLineStart;
    const std::map<std::string, TNodeP>& FMacros;
};

// Walks the text line by line: definitions up to the first %%, rules up to a second %% or the end,
// and the rest as epilogue. At the top of both loops pos is the start of a line and line its
// number from 1. Each rule's NFA is built as soon as the rule is read, and the first error throws
// and ends the parse.
void TGenerator::Parse(std::string_view text) {
    const std::string& file = FRules.FileName;
    std::map<std::string, TNodeP> macros;
    size_t pos = 0;
    int line = 1;
    // Gives the offset of the newline, or the text size for a last line without one.
    auto lineEnd = [&](size_t p) {
        size_t e = text.find('\n', p);
        return e == std::string_view::npos ? text.size() : e;
    };
    // At the end of the text pos stays at the text size, which ends the loops.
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
    // Lines starting with // are skipped in both sections, so a pattern that begins with two
    // slashes has to be quoted or escaped.
    auto isComment = [&](std::string_view t) { return t.empty() || t.substr(0, 2) == "//"; };
    // Callers pass column 0 when the error concerns the line and no particular place in it.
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
        // This and the %{ test must come before the general '%' branch, which would report both as
        // unknown directives.
        if (t == "%%") {
            rules = true;
            nextLine();
            break;
        }
        if (t == "%{") {
            const int startLine = line;
            nextLine();
            // Taken after nextLine, so it is the number of the first line inside the block rather
            // than that of the %{ line.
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
                // Colons are let through so that a qualified class name can be given.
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
                    // A name's index in StartNames is the number that rules store in StartStates,
                    // so names must be unique and keep their order.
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
        // The pattern ends at its first unquoted blank, so whatever follows is refused, a trailing
        // // comment included.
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
        // Rules are numbered from 1 in file order. The number is also the Accept mark of the NFA
        // node and the index into FRuleAccept.
        r.Number = int(FRules.Rules.size()) + 1;
        r.Line = line;
        if (r.Number > kMaxRules) fail(1, "too many rules: at most " + std::to_string(kMaxRules));
        size_t p = pos;
        while (p < e && IsBlank(text[p])) ++p;
        // A leading '<' always opens a start state list; a pattern that begins with this character
        // must quote or escape it.
        if (text[p] == '<') {
            const size_t close = text.find('>', p);
            // The search runs through the whole text, so a '>' found on a later line has to be
            // rejected as well.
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
                // The <= lets a last empty item be seen, so <A,> fails on an unknown empty name.
                // For A,B the offset b goes 0, 2, 4 and the loop stops, as 4 is past the size of
                // 3.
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
                    // A state listed twice is stored once.
                    if (std::find(r.StartStates.begin(), r.StartStates.end(), idx) ==
                        r.StartStates.end())
                        r.StartStates.push_back(idx);
                    b = c + 1;
                }
            }
            p = close + 1;
        } else {
            // Without a list the rule belongs to all declared start states, the same as <*>.
            for (size_t i = 0; i < FRules.StartNames.size(); ++i) r.StartStates.push_back(int(i));
        }
        // The '^' has to be taken off before the parser runs, since the parser rejects it. It must
        // follow the '>' directly, with no blank between.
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
        // Saved now because a braced action can span lines and moves line forward; r.Line was set
        // earlier for the same reason.
        r.ActionLine = line;
        if (text[p] == '{') {
            // Balanced braces, skipping C++ strings, characters and comments.
            const size_t b = p;
            const int startLine = line;
            int depth = 0;
            size_t q = p;
            for (;; ++q) {
                // The scan is bounded by the end of the text, not of the line, so an action may
                // cover many lines. The first character is the opening brace, which takes depth to
                // 1.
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
                    // Braces inside a literal must not change depth. A backslash skips the
                    // character after it, so an escaped quote does not end the literal.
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
                    // The jump to the end of the comment bypasses the newline branch, so the lines
                    // inside are counted here. q is left on the closing slash and the loop steps
                    // past it.
                    line += int(std::count(text.begin() + q, text.begin() + ce, '\n'));
                    q = ce + 1;
                }
            }
            // Both outer braces stay part of the stored action.
            r.Action = std::string(text.substr(b, q - b + 1));
            pos = q + 1;
            const size_t le = lineEnd(pos);
            const std::string_view rest = trimmed(pos, le);
            if (!isComment(rest)) fail(0, "unexpected text after the action");
            // Each of the three action forms leaves pos at the end of its last line, so the shared
            // step below moves to the next line.
            pos = le;
        } else if (text[p] == '|' && trimmed(p + 1, e).empty()) {
            // A lone '|' leaves Action empty and marks the rule as sharing the next rule's action.
            // Several may follow one another, provided the last rule has an action of its own.
            r.SameAsNext = true;
            pos = e;
        } else {
            // An unbraced action is the rest of this line and cannot continue on the next.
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
        // If the accepting node can be reached from the start by empty moves alone, as with a*,
        // the rule would match without consuming input. The binary search depends on Closure
        // leaving cl sorted.
        std::vector<int> cl{f.Start};
        Closure(cl);
        if (std::binary_search(cl.begin(), cl.end(), acc))
            throw TLexGenError(file, r.Line, 0, "pattern matches the empty string");
        // Indexed by rule number, so slot 0 belongs to no rule. This has to come before the
        // push_back, which moves r away.
        FRuleAccept.resize(size_t(r.Number) + 1);
        FRuleAccept[size_t(r.Number)] = acc;
        FRules.Rules.push_back(std::move(r));
    }
    if (FRules.Rules.empty()) throw TLexGenError(file, line, 0, "no rules");
    if (FRules.Rules.back().SameAsNext)
        throw TLexGenError(file, FRules.Rules.back().Line, 0,
                           "'|' on the last rule: no next action");
    if (epilogue) {
        // pos and line were moved past the %% line before the loop ended, so both refer to the
        // first line of the epilogue.
        FRules.EpilogueLine = line;
        FRules.Epilogue = std::string(text.substr(pos));
    }
}

} // namespace kxlexgen
