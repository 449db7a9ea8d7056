// Text dumps of a text document's parse results, shared by the kxdump tool
// and the highlighters' golden tests.
//
// The line table: one row per line with index, length, flags (hex), fold
// level, end state-range (state:range, hex) and the format runs as
// "index:length" pairs (format byte in decimal, error bit included),
// optionally followed by the line's text.
//
// The review dump: a legend of the formats used, then per line its text with
// one letter per character under it naming the character's format, a row of
// '!' under characters with the error bit when there are any, and the line's
// flags, fold level and end state-range. A wrong format shows in a diff of
// two such dumps as a changed letter under the character it belongs to.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kx {

class TKXTextDocument;

using TDumpSink = std::function<void(std::string_view)>;

void DumpLineTable(TKXTextDocument& Doc, bool WithText, const TDumpSink& Out);
void DumpForReview(TKXTextDocument& Doc, const TDumpSink& Out);
std::string DumpForReview(TKXTextDocument& Doc);

// The letter that names format index i (0..63) in the review dump.
char FormatLetter(unsigned i);

} // namespace kx
