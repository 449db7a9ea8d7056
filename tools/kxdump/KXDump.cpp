/*
 * Renders a parsed document as text in two forms, both handed piece by piece to a caller's sink.
 * The line table makes one pass and compresses each line's format bytes into runs. The review dump
 * makes two passes, since its legend of used formats has to come before the lines. Both read
 * formats, cookies, flags and levels from the document, and neither starts a parse itself.
 */
#include "KXDump.h"

#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXTextDoc.h"

#include <cstdio>
#include <set>

namespace kx {

namespace {

constexpr std::string_view kLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+*";
// One letter for each index 0 to 63; changing the alphabet's length fails the build here.
static_assert(kLetters.size() == 64);

constexpr uint8_t kFormatMask = uint8_t(~kxfErrorBit);

// One cell per byte, so the letters stand under their characters: a tab
// shows as '>', other control bytes as '.', bytes from 0x80 on as '#'.
std::string Visible(std::string_view t) {
    std::string s(t);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\t')
            c = '>';
        else if (u < 0x20 || u == 0x7F)
            c = '.';
        else if (u >= 0x80)
            c = '#';
    }
    return s;
}

} // namespace

char FormatLetter(unsigned i) {
    return i < kLetters.size() ? kLetters[i] : '?';
}

// The view passed to Out points into row, which the next line overwrites, so a sink that keeps the
// text must copy it.
void DumpLineTable(TKXTextDocument& Doc, bool WithText, const TDumpSink& Out) {
    std::string row;
    char buf[96];
    for (int i = 0; i < Doc.Count(); ++i) {
        const unsigned flags = Doc.GetFlag(i);
        const TKXStateRange es = TKXStateRange::FromCookies(Doc.GetCookies(i));
        const int length = Doc.GetLength(i);
        std::snprintf(buf, sizeof buf, "%d\t%d\t%04x\t%d\t%08x:%08x\t", i, length, flags,
                      Doc.GetLevel(i), unsigned(es.State), unsigned(es.Range));
        row = buf;
        const uint8_t* f = Doc.GetpFormat(i);
        // Format bytes 3 3 3 7 come out as "3:3 7:1". The error bit is part of the comparison, so
        // it splits a run. Without format bytes the column stays empty.
        for (int a = 0; a < length && f;) {
            int b = a;
            while (b < length && f[b] == f[a]) ++b;
            std::snprintf(buf, sizeof buf, a ? " %u:%d" : "%u:%d", unsigned(f[a]), b - a);
            row += buf;
            a = b;
        }
        if (WithText) {
            row += '\t';
            row += Doc.GetLine(i);
        }
        row += '\n';
        Out(row);
    }
}

void DumpForReview(TKXTextDocument& Doc, const TDumpSink& Out) {
    // The set drops duplicates and puts the legend in ascending index order. The error bit is
    // masked off so that a format is listed once.
    std::set<unsigned> used;
    for (int i = 0; i < Doc.Count(); ++i) {
        const uint8_t* f = Doc.GetpFormat(i);
        for (int k = 0; f && k < Doc.GetLength(i); ++k) used.insert(f[k] & kFormatMask);
    }
    TKXParser* parser = Doc.GetParser();
    TKXFormatCollection* formats = parser ? parser->FormatCollection() : nullptr;
    std::string row = "formats:\n";
    for (unsigned u : used) {
        row += "  ";
        row += FormatLetter(u);
        row += ' ' + std::to_string(u);
        // An index beyond the parser's collection, or a document without a parser, still gets its
        // letter and number, just no name.
        if (formats && int(u) < formats->Count())
            row += ' ' + formats->GetFormat(uint8_t(u))->Name();
        row += '\n';
    }
    Out(row);
    char buf[96];
    for (int i = 0; i < Doc.Count(); ++i) {
        const int length = Doc.GetLength(i);
        const uint8_t* f = Doc.GetpFormat(i);
        std::string letters, errors;
        bool anyError = false;
        for (int k = 0; f && k < length; ++k) {
            letters += FormatLetter(f[k] & kFormatMask);
            const bool error = f[k] & kxfErrorBit;
            errors += error ? '!' : ' ';
            anyError |= error;
        }
        const TKXStateRange es = TKXStateRange::FromCookies(Doc.GetCookies(i));
        // Lines count from 1 here, but from 0 in the line table.
        std::snprintf(buf, sizeof buf, "%d\t", i + 1);
        row = buf;
        row += Visible(Doc.GetLine(i));
        row += "\n\t";
        row += letters;
        row += '\n';
        // anyError guarantees a '!' in the string, so the trimming stops before it is empty.
        if (anyError) {
            while (errors.back() == ' ') errors.pop_back();
            row += '\t' + errors + '\n';
        }
        std::snprintf(buf, sizeof buf, "\t= flags %04x level %d end %x:%x\n", Doc.GetFlag(i),
                      Doc.GetLevel(i), unsigned(es.State), unsigned(es.Range));
        row += buf;
        Out(row);
    }
}

// Collects the pieces in order into one string.
std::string DumpForReview(TKXTextDocument& Doc) {
    std::string s;
    DumpForReview(Doc, [&](std::string_view p) { s += p; });
    return s;
}

} // namespace kx
