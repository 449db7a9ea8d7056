/*
 * Builds the texts the benchmarks load, writes them to temporary files and reads the process's
 * memory use. The language generators hand a table of line templates to one shared expander, which
 * draws templates and words and tracks the nesting depth. The C-like, 100 MB and short-line texts
 * have loops of their own, and the long-line text is rewritten from the C-like one. Random engines
 * are local to a call, so calls don't affect each other. The number and order of draws decide the
 * bytes: a draw added, dropped or moved changes the text from there on.
 */
#include "Corpus.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

namespace kxbench {

// Draws a kind from 0 to 15 per line. Kinds 4 to 15 give a plain statement, and so do 0 at depth 6
// and 1 at depth 0, which keeps the depth within 0 to 6. Lines are written whole, so the result
// can run past bytes by part of a line.
std::string MakeCLikeText(size_t bytes, uint64_t seed) {
    static const char* const kWords[] = {
        "int",  "return", "if",     "else",   "for",     "while", "static", "const",
        "void", "char",   "struct", "buffer", "count",   "index", "value",  "result",
        "node", "next",   "size_t", "length", "pointer", "data",  "state",  "offset"};
    static const char* const kOps[] = {" = ", " + ", " - ", " * ", " == ", " < ", "->", ", "};
    // The standard fixes this engine's output but not that of the library's distributions, so
    // values are taken with % instead.
    std::mt19937_64 rng(seed);
    std::string out;
    out.reserve(bytes + 128);
    int depth = 0;
    while (out.size() < bytes) {
        size_t start = out.size();
        int kind = int(rng() % 16);
        out.append(size_t(depth) * 4, ' ');
        if (kind == 0 && depth < 6) {
            out += "if (";
            out += kWords[rng() % 24];
            out += kOps[rng() % 8];
            out += std::to_string(rng() % 1000);
            out += ") {";
            ++depth;
        } else if (kind == 1 && depth > 0) {
            --depth;
            // The indentation was written for the old depth. At depth 2 the line holds 8 blanks
            // and is cut back to 4, in line with the opening statement.
            out.resize(start + size_t(depth) * 4);
            out += "}";
        } else if (kind == 2) {
            out += "/* ";
            out += kWords[rng() % 24];
            out += " ";
            out += kWords[rng() % 24];
            out += " */";
        } else if (kind == 3) {
            out += "printf(\"";
            out += kWords[rng() % 24];
            out += " %d\\n\", ";
            out += kWords[rng() % 24];
            out += ");";
        } else {
            out += kWords[rng() % 24];
            out += " ";
            out += kWords[rng() % 24];
            out += kOps[rng() % 8];
            out += kWords[rng() % 24];
            out += "[";
            out += std::to_string(rng() % 100);
            out += "];";
        }
        // Pad towards ~50 bytes a line with a trailing comment.
        size_t len = out.size() - start;
        // The length includes the indentation. A line of 39 bytes grows to 43 with " // ", and
        // single letters then fill it to exactly 48. Lines of 40 bytes or more stay as they are.
        if (len < 40) {
            out += " // ";
            while (out.size() - start < 48) out += kWords[rng() % 24][0];
        }
        out += '\n';
    }
    return out;
}

std::string MakeLongCLine(size_t bytes, uint64_t seed, bool Tabs) {
    const std::string lines = MakeCLikeText(bytes, seed);
    std::string out;
    out.reserve(lines.size() + lines.size() / 16);
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        std::string_view line(lines.data() + start, end - start);
        if (Tabs)
            while (line.starts_with("    ")) {
                out += '\t';
                line.remove_prefix(4);
            }
        const size_t c = line.find("// ");
        if (c == std::string_view::npos) {
            out += line;
        } else {
            out += line.substr(0, c);
            out += "/* ";
            out += line.substr(c + 3);
            out += " */";
        }
        out += ' ';
        start = end + 1;
    }
    // Each line got a blank in place of its break; the last one has nothing to separate.
    out.pop_back();
    return out;
}

// A template that doesn't fit the current depth is dropped and another drawn, so Lines must hold
// something that can be written at depth 0 and at depth 5, or the loop never ends. A list that a
// template draws from must not be empty, because pick takes the remainder by its size.
std::string MakeTemplateText(const TTemplateStyle& Style, size_t bytes, uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto pick = [&](const std::vector<const char*>& v) { return v[rng() % v.size()]; };
    const std::string_view open = Style.Open;
    std::string out;
    out.reserve(bytes + 256);
    int depth = 0;
    while (out.size() < bytes) {
        const std::string_view line = pick(Style.Lines);
        const std::string ind(size_t(depth * Style.Indent), ' ');
        // Close must be the whole template, while Open need only be its ending. The closing line
        // is indented for the depth it returns to.
        if (line == Style.Close) {
            if (depth == 0) continue;
            --depth;
            out.append(size_t(depth * Style.Indent), ' ');
            out += line;
            out += '\n';
            continue;
        }
        const bool opens =
            line.size() >= open.size() && line.substr(line.size() - open.size()) == open;
        if (opens && depth >= 5) continue;
        out += ind;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // Only the one character after '$' is read, so "T$iForm" can give "TCustomerForm".
            // Inserted words are not searched for marks again.
            if (c == '$' && i + 1 < line.size()) {
                switch (line[++i]) {
                case 'i':
                    out += pick(Style.Ids);
                    continue;
                case 't':
                    out += pick(Style.Types);
                    continue;
                case 'n':
                    out += std::to_string(rng() % 10000);
                    continue;
                default:
                    // Not a mark: keep the '$' and step back, so that the next character is copied
                    // the normal way. Pascal's "$FF" comes out unchanged through this.
                    out += '$';
                    --i;
                    continue;
                }
            }
            out += c;
            // Blanks after the break in the template add to the indentation: at depth 1 with
            // Indent 4, "\n   $i" starts 7 blanks in.
            if (c == '\n') out += ind;
        }
        out += '\n';
        if (opens) ++depth;
    }
    return out;
}

namespace {
// Copied into each style that names it when that generator is first called. A call from another
// file's static initialization could come before this list is filled.
const std::vector<const char*> kCodeIds = {"value",  "count",  "buffer", "index", "node",  "result",
                                           "length", "offset", "state",  "item",  "first", "last"};
} // namespace

// Three templates open a block and "}" is listed twice, so the depth tends to climb towards its
// limit of 5. In the templates "\\n" puts a backslash and an n into the text, while "\n" is a real
// line break.
std::string MakeJavaText(size_t bytes, uint64_t seed) {
    static const TTemplateStyle style{
        kCodeIds,
        {"int", "long", "String", "boolean", "double", "List<String>", "char", "Node"},
        {"import java.util.$i.$i;", "public final class $i extends $i implements $i {",
         "private static final $t $i = $n;", "if ($i != null && $i.$i() <= $n) {",
         "for (int $i = 0; $i < $i.length; $i++) {", "}", "}", "/* $i $i and\n   $i $i */",
         "/** Returns the $i of the $i. */", "String $i = \"$i: \\t\" + $i + \"\\n\"; // $i $i",
         "char c = '\\n'; $i += $i.$i[$n];", "double $i = $n.5e3 * 1.25f + 0x1FL;",
         "$t $i = $i($i, $n);  // $i $i", "$i.$i($i, \"$i\", $n);",
         "return $i >>> 2 == 0 ? $i : -$n;"}};
    return MakeTemplateText(style, bytes, seed);
}

// The #region, #endregion, #if and #endif lines are drawn independently: they take the indentation
// of the current block and need not pair up.
std::string MakeCSharpText(size_t bytes, uint64_t seed) {
    static const TTemplateStyle style{
        kCodeIds,
        {"int", "long", "string", "bool", "double", "List<string>", "char", "decimal"},
        {"using System.$i;", "public sealed class $i : $i {", "private static readonly $t $i = $n;",
         "if ($i != null && $i.$i() <= $n) {", "foreach (var $i in $i.$i) {", "}", "}",
         "#region $i $i", "#endregion", "#if DEBUG && !TRACE", "#endif",
         "/* $i $i and\n   $i $i */", "/// <summary>The $i of the $i.</summary>",
         "string $i = \"$i: \\t\" + $i + @\"c:\\$i\\$i\"; // $i $i",
         "char c = '\\n'; $i += $i.$i[$n];", "double $i = $n.5e3 * 1.25f + 0x1FUL;",
         "$t $i = $i(out $i, $n);  // $i $i", "[Obsolete] protected override $t $i() => base.$i;",
         "return $i is null ? $i : -$n;"}};
    return MakeTemplateText(style, bytes, seed);
}

// $t draws a declaration keyword here, not a type. The '$' that ends the regular expression stands
// before '/', so it is copied as it is.
std::string MakeEcmaScriptText(size_t bytes, uint64_t seed) {
    static const TTemplateStyle style{
        kCodeIds,
        {"var", "let", "const"},
        {"function $i($i, $i) {", "if ($i !== null && $i.$i() <= $n) {",
         "for (var $i = 0; $i < $i.length; $i++) {", "}", "}", "/* $i $i and\n   $i $i */",
         "// $i $i $i", "$t $i = \"$i: \\t\" + $i + '\\n'; // $i $i",
         "$t $i = /^[a-z]+\\/$i$/i.test($i);", "$t $i = $n.5e3 * 1.25 + 0x1F;",
         "$t $i = $i($i, $n);  // $i $i", "$i.$i = { $i: $n, $i: '$i' };",
         "return typeof $i === 'undefined' ? $i : -$n;"}};
    return MakeTemplateText(style, bytes, seed);
}

// The opening template and "}" are each listed twice, which makes opening and closing equally
// likely between the depth limits.
std::string MakeTfgmGuiText(size_t bytes, uint64_t seed) {
    static const TTemplateStyle style{
        {"OrderEntry", "Customer", "Save", "Cancel", "Header", "Lines", "Total", "Date"},
        {"Window", "Edit", "Button", "Grid", "Container", "Label"},
        {"$t \"$i\" {", "$t \"$i\" {", "}", "}", "Caption \"$i - \\\"$i\\\"\\t\";",
         "NativeClass \"T$iForm\";", "Location $n, $n;", "UserId 0x$n;", "Index $n; Parent \"$i\";",
         "PriorText \"$i:\"; Reference \"$i.$i\";", "# $i $i, $i and $i",
         "Width 1.5e3; Height .75;"},
        "{",
        "}",
        4};
    return MakeTemplateText(style, bytes, seed);
}

// Only "begin" and "end;" move the depth; lines ending in "then" or "do" leave it alone.
std::string MakePascalText(size_t bytes, uint64_t seed) {
    static const TTemplateStyle style{
        kCodeIds,
        {"Integer", "string", "Boolean", "Double", "TStrings", "Char", "TObject"},
        {"procedure T$i.$i(const $i: $t; var $i: Integer);", "var $i: $t;", "begin", "end;",
         "if ($i <> nil) and ($i.$i > $n) then", "for $i := 0 to $i.Count - 1 do",
         "$i := $i + $n * $i div 2;", "{ $i $i and\n  $i $i }", "// $i $i $i",
         "(* $i $i *) $i := '$i''s $i';", "$i := Format('%d: %s', [$n, $i]);",
         "$i := $n.5e3 * 1.25 + $FF;", "raise E$i.Create('$i') at $i;",
         "property $i: $t read F$i write Set$i default $n;", "Result := #13#10 + '$i';"},
        "begin",
        "end;",
        2};
    return MakeTemplateText(style, bytes, seed);
}

// Four templates end in ":" and just one closes a level, so the depth climbs quickly and stays
// near 5.
std::string MakePythonText(size_t bytes, uint64_t seed) {
    static const TTemplateStyle style{
        kCodeIds,
        {"object", "dict", "list", "Exception"},
        {"def $i(self, $i, $i=$n):", "class $i($t):", "if $i is not None and $i.$i() <= $n:",
         "for $i in range($n):", "pass", "import $i as $i", "from $i import $i, $i",
         "$i = \"$i: \\t%s\\n\" % $i  # $i $i", "$i = r'\\d+$i' + '''$i'''",
         "\"\"\"$i $i and\n$i $i\"\"\"", "return $i ** 2 + $n.5e3 - 0x1F",
         "$i.$i[$n] += $i($i, $n)", "# $i $i $i", "print $i, $i"},
        ":",
        "pass",
        4};
    return MakeTemplateText(style, bytes, seed);
}

// Only the list tags move the depth. Table tags are ordinary lines, drawn independently of each
// other.
std::string MakeHtmlText(size_t bytes, uint64_t seed) {
    static const TTemplateStyle style{
        kCodeIds,
        {"b", "em", "span", "code"},
        {"<ul>", "</ul>", "<li><a href=\"$i.html\" title=\"$i &amp; $i\">$i $i</a></li>",
         "<p class=\"$i\">$i $i &auml; $i &#169; $n.</p>", "<td nowrap width=$n align=left>$i</td>",
         "<!-- $i $i\n     $i -->", "<img src=\"$i.png\" alt=\"$i\" width=$n height=$n border=0>",
         "<table border=1 cellpadding=$n summary=\"$i\">", "</table>",
         "<input type=checkbox name=\"$i\" checked>", "<h2 align=center>$i <$t>$i</$t></h2>",
         "<font color=#FF00$n face=\"$i\">$i</font>", "$i $i $i $i, $i."},
        "<ul>",
        "</ul>",
        2};
    return MakeTemplateText(style, bytes, seed);
}

// Each $t is a draw of its own, so the names in a start tag and its end tag are picked separately;
// only <items> follows the depth.
std::string MakeXmlText(size_t bytes, uint64_t seed) {
    static const TTemplateStyle style{
        kCodeIds,
        {"item", "entry", "part", "value", "price"},
        {"<items>", "</items>", "<?$i version=\"1.0\" encoding=\"UTF-8\"?>",
         "<$t id=\"$n\" name=\"$i\">$i $i</$t>", "<$t ref=\"$i\"/>", "<!-- $i $i\n     $i -->",
         "<!ENTITY $i \"$i\">", "<$t>$i &amp; $i &#$n;</$t>", "<$t\n    $i=\"$n\"\n    $i=\"$i\"/>",
         "<![CDATA[ $i < $n ]]>"},
        "<items>",
        "</items>",
        2};
    return MakeTemplateText(style, bytes, seed);
}

std::string MakeC100Text() {
    static const char* const kLines[] = {"int i = 0;",
                                         "x += y;",
                                         "return x;",
                                         "if (a < b) {",
                                         "}",
                                         "/* note */",
                                         "p->next = q;",
                                         "f(a, b, c);",
                                         "/* a comment",
                                         "   over lines */",
                                         "for (;;) {",
                                         "char *s = \"text\";",
                                         "n--;",
                                         "else {",
                                         "y = x * 2 + 1;"};
    std::mt19937_64 rng(5);
    std::string out;
    out.reserve(101u << 20);
    int depth = 0;
    while (out.size() < 100u * 1000 * 1000) {
        const char* l = kLines[rng() % std::size(kLines)];
        if (l[0] == '}' && depth == 0) continue;
        if (l[0] == '}') --depth;
        out.append(size_t(depth) * 3, ' ');
        out += l;
        out += '\n';
        // At depth 6 the block is closed at once on a line of its own, so the depth never passes
        // 6.
        if (l[std::strlen(l) - 1] == '{' && depth < 6)
            ++depth;
        else if (l[std::strlen(l) - 1] == '{')
            out += "}\n";
    }
    return out;
}

std::string MakeShortLinesText() {
    std::mt19937_64 rng(9);
    std::string out;
    for (int i = 0; i < 5'000'000; ++i) {
        out.append(1 + rng() % 30, char('a' + i % 26));
        out += '\n';
    }
    return out;
}

// The name depends only on the process and the suffix, so a second call with the same suffix
// overwrites the first file. Deleting it is up to the caller. Binary mode keeps the line ends as
// given.
std::string WriteTempFile(const std::string& text, const std::string& suffix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/kxbench_" + std::to_string(getpid()) + suffix;
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
    return name;
}

namespace {
// Pass the key with its colon, since it is compared as a prefix. The value is in kB: "VmRSS: 2048
// kB" gives 2097152. Returns 0 if the file can't be read or lacks the key.
size_t StatusField(std::string_view key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return size_t(std::atoll(line.c_str() + key.size())) * 1024;
    return 0;
}
} // namespace

// The high-water mark covers the process's whole life, so generated corpora count in it even after
// they are freed.
size_t PeakRss() {
    return StatusField("VmHWM:");
}
size_t CurrentRss() {
    return StatusField("VmRSS:");
}

} // namespace kxbench
