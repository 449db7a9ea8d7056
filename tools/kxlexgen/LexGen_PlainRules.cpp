// Which rule actions the line scan runs by itself.
#include "LexGen_p.h"

#include <algorithm>

namespace kxlexgen {

namespace {

std::string Trimmed(std::string t) {
    const size_t b = t.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
}

// Names a plain value, condition or argument must not use: they reject,
// move the scan position, read on or change the start state; and the C++
// words that write or leave.
bool Forbidden(std::string_view Name, const std::vector<std::string>& Moves) {
    static const char* const kNames[] = {
        "reject", "yyless", "yyscan", "yyget",  "yyunget", "get_char", "unget_char", "Return",
        "FPos",   "Start",  "new",    "delete", "throw",   "operator", "co_await",   "co_yield"};
    for (const char* w : kNames)
        if (Name == w) return true;
    return std::find(Moves.begin(), Moves.end(), Name) != Moves.end();
}

// The punctuators that write: assignments, increments and decrements. The
// longer ones first, so "<<=" is not taken for "<<" and "=".
bool WritingOperator(std::string_view Text, size_t& Length) {
    static const char* const kOperators[] = {
        "<<=", ">>=", "->*", "<=>", "...", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=",
        "++",  "--",  "==",  "!=",  "<=",  ">=", "&&", "||", "<<", ">>", "->", "::", ".*"};
    static const std::string_view kWriting[] = {
        "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "++", "--", "="};
    Length = 1;
    for (const char* op : kOperators)
        if (Text.substr(0, std::char_traits<char>::length(op)) == op) {
            Length = std::char_traits<char>::length(op);
            break;
        }
    const std::string_view tok = Text.substr(0, Length);
    return std::find(std::begin(kWriting), std::end(kWriting), tok) != std::end(kWriting);
}

} // namespace

// Reads the expression token by token (identifiers, numbers, punctuators)
// and accepts it when nothing in it writes or moves: no assignment, increment
// or decrement, no statement, block or literal text, no forbidden name. Calls of other functions
// are the rule file's promise that they only read.
bool OnlyReads(std::string_view Expr, const std::vector<std::string>& Moves) {
    bool any = false;
    for (size_t i = 0; i < Expr.size();) {
        const char c = Expr[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        any = true;
        if (IsIdentStart(c)) {
            size_t j = i;
            while (j < Expr.size() && IsIdentChar(Expr[j])) ++j;
            if (Forbidden(Expr.substr(i, j - i), Moves)) return false;
            i = j;
        } else if (c >= '0' && c <= '9') {
            // A number with its suffix, digit separators and exponent sign.
            size_t j = i + 1;
            while (j < Expr.size() && (IsIdentChar(Expr[j]) || Expr[j] == '.' || Expr[j] == '\'' ||
                                       ((Expr[j] == '+' || Expr[j] == '-') &&
                                        (Expr[j - 1] == 'e' || Expr[j - 1] == 'E' ||
                                         Expr[j - 1] == 'p' || Expr[j - 1] == 'P'))))
                ++j;
            i = j;
        } else if (c == '"' || c == '\'' || c == ';' || c == '{' || c == '}' || c == '#' ||
                   c == '\\' || c == '@' || c == '$' || c == '`' ||
                   static_cast<unsigned char>(c) >= 0x80) {
            return false;
        } else {
            size_t n = 0;
            if (WritingOperator(Expr.substr(i), n)) return false;
            i += n;
        }
    }
    return any;
}

namespace {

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

} // namespace

TPlainAction ClassifyAction(const std::string& Action, const std::vector<std::string>& Moves) {
    auto trim = Trimmed;
    std::string a = trim(Action);
    if (a.size() >= 2 && a.front() == '{' && a.back() == '}') a = trim(a.substr(1, a.size() - 2));
    if (std::string cond, then; SplitRejectElse(a, cond, then)) {
        if (!OnlyReads(cond, Moves)) return {};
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
            // Its arguments are its own business: a %moves function may
            // change the class's fields.
            r.Calls = true;
        } else {
            return {};
        }
    }
    if (returns != 1) return {};
    if (!OnlyReads(value, Moves)) return {};
    r.Value = value;
    return r;
}

} // namespace kxlexgen
