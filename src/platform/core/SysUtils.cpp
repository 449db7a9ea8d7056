/*
 * Turns values into text and back, and takes strings and file names apart without touching the
 * file system. FormatV walks the format once, hands conversions to snprintf through Printf and
 * raises EConvertError on a mismatch; StrToInt builds its message that way. The integer parsers go
 * through TryStrToInt, which trims first, and the case-blind tests through CompareText. Text
 * results are new strings, and the functions share no state.
 */
#include "SysUtils.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace vcl {

namespace {

// directive must hold one complete conversion whose length modifier fits the type of value, since
// snprintf cannot check it. A failed conversion gives an empty string.
std::string Printf(const std::string& directive, auto value) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, directive.c_str(), value);
    if (n < 0) return {};
    // n leaves out the terminator: 127 characters still fit in buf, 128 need the second pass with
    // n + 1 bytes.
    if (size_t(n) < sizeof buf) return std::string(buf, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    big.resize(size_t(n));
    return big;
}

[[noreturn]] void FormatError(std::string_view fmt) {
    throw EConvertError("Format '" + std::string(fmt) +
                        "' ungültig oder nicht kompatibel mit Argument");
}

// An unsigned value above the int64_t range wraps here, and the cast back in the u, x and p cases
// restores its bits. Floating point and text raise.
int64_t AsInt(const TFormatArg& a, std::string_view fmt) {
    if (auto p = std::get_if<int64_t>(&a)) return *p;
    if (auto p = std::get_if<uint64_t>(&a)) return int64_t(*p);
    FormatError(fmt);
}

} // namespace

// A conversion is copied without its letter and completed to suit the C type passed: %05d with 42
// becomes %05lld and gives 00042. Arguments left over at the end are ignored.
std::string FormatV(std::string_view fmt, const std::vector<TFormatArg>& args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    size_t argi = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Flags, width and precision are skipped in printf's order, and whatever stands next is
        // taken as the letter. A * therefore ends up in the default case and raises.
        size_t j = i + 1;
        while (j < fmt.size() && std::strchr("-+ #0", fmt[j])) ++j;
        while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) ++j;
        if (j < fmt.size() && fmt[j] == '.') {
            ++j;
            while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) ++j;
        }
        if (j >= fmt.size()) FormatError(fmt);
        char conv = fmt[j];
        std::string directive(fmt.substr(i, j - i));
        if (argi >= args.size()) FormatError(fmt);
        const TFormatArg& a = args[argi++];
        switch (conv) {
        case 's': {
            std::string s;
            if (auto p = std::get_if<std::string>(&a))
                s = *p;
            else if (auto p = std::get_if<int64_t>(&a))
                s = std::to_string(*p);
            else if (auto p = std::get_if<uint64_t>(&a))
                s = std::to_string(*p);
            else
                FormatError(fmt);
            // A bare %s is appended directly, which keeps embedded zero bytes; a width or
            // precision needs snprintf.
            if (directive.size() == 1)
                out += s;
            else
                out += Printf(directive + "s", s.c_str());
            break;
        }
        case 'd':
            out += Printf(directive + "lld", static_cast<long long>(AsInt(a, fmt)));
            break;
        case 'u':
            out += Printf(directive + "llu", static_cast<unsigned long long>(AsInt(a, fmt)));
            break;
        case 'x':
        case 'X':
            out += Printf(directive + "ll" + conv, static_cast<unsigned long long>(AsInt(a, fmt)));
            break;
        case 'c':
            out += char(AsInt(a, fmt));
            break;
        case 'p':
            out += Printf(directive + "llX", static_cast<unsigned long long>(AsInt(a, fmt)));
            break;
        case 'f':
        case 'g':
        case 'e': {
            double d;
            if (auto p = std::get_if<double>(&a))
                d = *p;
            else
                d = double(AsInt(a, fmt));
            out += Printf(directive + conv, d);
            break;
        }
        default:
            FormatError(fmt);
        }
        i = j;
    }
    return out;
}

std::string IntToStr(int64_t v) {
    return std::to_string(v);
}

// digits is a minimum: 255 with 4 gives 00FF, and a longer value is not cut.
std::string IntToHex(uint64_t v, int digits) {
    return Printf("%0" + std::to_string(digits) + "llX", static_cast<unsigned long long>(v));
}

// Takes blanks around the number, a sign, then $ or 0x for hex: -$10 gives -16. v stays untouched
// on failure.
bool TryStrToInt(std::string_view s, int64_t& v) {
    std::string t = Trim(s);
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    bool neg = false;
    if (*b == '+' || *b == '-') {
        neg = *b == '-';
        ++b;
    }
    int base = 10;
    if (b < e && *b == '$') {
        base = 16;
        ++b;
    } else if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
        base = 16;
        b += 2;
    }
    uint64_t u = 0;
    auto r = std::from_chars(b, e, u, base);
    // The whole text must be consumed, so 12a fails, as do a lone sign or $, a second sign and a
    // number beyond 64 bits.
    if (r.ec != std::errc() || r.ptr != e || b == e) return false;
    v = neg ? -int64_t(u) : int64_t(u);
    return true;
}

int64_t StrToInt(std::string_view s) {
    int64_t v;
    if (!TryStrToInt(s, v)) throw EConvertError(Format("'%s' ist kein gültiger Integerwert", s));
    return v;
}

int64_t StrToIntDef(std::string_view s, int64_t def) {
    int64_t v;
    return TryStrToInt(s, v) ? v : def;
}

// The cast to unsigned keeps UTF-8 bytes from 0x80 up from counting as negative and being trimmed.
std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
    return TrimLeft(TrimRight(s));
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return r;
}

// Bytes are compared with letters raised to upper case, and on a common start the shorter text
// comes first. The sign carries the result: abc against ABD gives 67 - 68 = -1.
int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return int(x) - int(y);
    }
    return int(a.size()) - int(b.size());
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view s) {
    return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}

std::string ExtractFileName(std::string_view name) {
    size_t p = name.rfind(PathDelim);
    return std::string(p == std::string_view::npos ? name : name.substr(p + 1));
}

std::string ExtractFilePath(std::string_view name) {
    size_t p = name.rfind(PathDelim);
    return p == std::string_view::npos ? std::string() : std::string(name.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view name) {
    size_t p = name.rfind(PathDelim);
    if (p == std::string_view::npos) return {};
    // The slash of /etc is the root itself, so it stays.
    if (p == 0) return "/";
    return std::string(name.substr(0, p));
}

std::string ExtractFileExt(std::string_view name) {
    size_t slash = name.rfind(PathDelim);
    size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a directory: /a.b/c has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return std::string(name.substr(dot));
}

// The old extension is a suffix of name, so its length says where to cut: a.tar.gz with .txt gives
// a.tar.txt. ext brings its own dot.
std::string ChangeFileExt(std::string_view name, std::string_view ext) {
    std::string old = ExtractFileExt(name);
    return std::string(name.substr(0, name.size() - old.size())) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view s) {
    std::string r(s);
    if (r.empty() || r.back() != PathDelim) r += PathDelim;
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view s) {
    std::string r(s);
    while (r.size() > 1 && r.back() == PathDelim) r.pop_back();
    return r;
}

// Wraps to 0 after about 49.7 days of milliseconds; an unsigned difference of two readings stays
// right across one wrap.
uint32_t GetTickCount() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace vcl
