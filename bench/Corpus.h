// Deterministic corpus generators for the benchmarks: the same seed gives the
// same bytes on every machine, so runs compare as ratios.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxbench {

// C-like source text of about `bytes` bytes, lines of ~50 bytes ending in LF.
std::string MakeCLikeText(size_t bytes, uint64_t seed = 42);
// Source text of about `bytes` bytes made of line templates chosen at
// random (seeded). In a template, $i stands for an identifier, $t for a type
// and $n for a number, each drawn from the lists; "\n" inside a template
// continues at the same indentation. A template ending in Open goes one
// level deeper (at most 5); Close, as a line of its own, one level up.
struct TTemplateStyle {
    std::vector<const char*> Ids;
    std::vector<const char*> Types;
    std::vector<const char*> Lines;
    const char* Open = "{";
    const char* Close = "}";
    int Indent = 4;
};
std::string MakeTemplateText(const TTemplateStyle& Style, size_t bytes, uint64_t seed);

// Seeded source text of one language, about `bytes` bytes: comments of both
// kinds, strings with escapes, numbers, keywords and nested braces.
std::string MakeJavaText(size_t bytes, uint64_t seed = 7);
std::string MakeCSharpText(size_t bytes, uint64_t seed = 7);
std::string MakeEcmaScriptText(size_t bytes, uint64_t seed = 7);
// GUI description files: nested blocks of keyword lines with strings and numbers.
std::string MakeTfgmGuiText(size_t bytes, uint64_t seed = 7);
// Object Pascal: begin/end blocks, declarations, properties, three comment forms.
std::string MakePascalText(size_t bytes, uint64_t seed = 7);
// Python: indented blocks, imports, comments, plain, raw and triple-quoted strings.
std::string MakePythonText(size_t bytes, uint64_t seed = 7);
// HTML: nested lists and tables, attributes and values, character references, comments.
std::string MakeHtmlText(size_t bytes, uint64_t seed = 7);
// XML: nested elements, instructions, declarations, attributes, comments.
std::string MakeXmlText(size_t bytes, uint64_t seed = 7);

// About 100 MB of C in about 25 bytes a line, with one-line and multi-line
// block comments (the "c100" corpus).
std::string MakeC100Text();
// One line of about `bytes` bytes of C-like code: MakeCLikeText's lines with
// their line comments as block comments and the line breaks as blanks; with
// Tabs each indentation step of four blanks is a tab.
std::string MakeLongCLine(size_t bytes, uint64_t seed = 42, bool Tabs = false);
// 5 million lines of 1 to 30 characters.
std::string MakeShortLinesText();

// Writes `text` to a file under the temp dir and returns its name.
std::string WriteTempFile(const std::string& text, const std::string& suffix);
// Peak resident set size of this process in bytes (VmHWM).
size_t PeakRss();
size_t CurrentRss();

} // namespace kxbench
