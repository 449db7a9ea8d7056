// kxdump: loads a file through the text document and prints its line table.
//
//   kxdump [--text] [--trim] [--save OUT] FILE
//   kxdump --formats FILE
//
// One line per document line: index, length, flags (hex), fold level, end
// state-range (state:range, hex) and the format runs as space-separated
// "index:length" pairs (the format byte in decimal, error bit included);
// --text appends a tab and the line's text. The document finds its parser in
// the registry by FILE's extension.
// --formats prints the format table of the parser registered for FILE's
// extension, one "index<TAB>name" line per format; FILE need not exist.
// --save OUT saves the document to OUT afterwards (trailing white space kept
// unless --trim). Exit 2 when FILE cannot be read or OUT cannot be written.
#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXTextDoc.h"
#ifdef KX_HAVE_HIGHLIGHTERS
#include "highlighters/Highlighters.h"
#endif

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class TStderrServices final : public dv::TDocServices {
public:
    int MessageBox(std::string_view text, uint32_t) override {
        std::string t(text);
        for (size_t p; (p = t.find("\r\n")) != std::string::npos;) t.replace(p, 2, ": ");
        std::fprintf(stderr, "kxdump: %s\n", t.c_str());
        return dv::IDCANCEL;
    }
    bool DoPromptFileName(std::string&, dv::TFileDialogKind, dv::TCustomDocument*,
                          dv::TCustomDocTemplate*) override {
        return false;
    }
};

int Usage() {
    std::fprintf(stderr, "usage: kxdump [--text] [--trim] [--save OUT] FILE\n"
                         "       kxdump --formats FILE\n");
    return 2;
}

// Format bytes as "index:length" runs, e.g. "13:3 1:1 12:4".
void PrintRuns(const uint8_t* formats, int length) {
    for (int i = 0; i < length && formats;) {
        int j = i;
        while (j < length && formats[j] == formats[i]) ++j;
        std::printf(i ? " %u:%d" : "%u:%d", unsigned(formats[i]), j - i);
        i = j;
    }
}

int PrintFormats(const char* file) {
    kx::TKXParser* parser = kx::FindParser(file);
    if (!parser) return 2;
    kx::TKXFormatCollection* formats = parser->FormatCollection();
    for (int i = 0; i < formats->Count(); ++i)
        std::printf("%d\t%s\n", i, formats->GetFormat(uint8_t(i))->Name().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool withText = false, trim = false, listFormats = false;
    const char* out = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--text"))
            withText = true;
        else if (!std::strcmp(argv[i], "--trim"))
            trim = true;
        else if (!std::strcmp(argv[i], "--formats"))
            listFormats = true;
        else if (!std::strcmp(argv[i], "--save") && i + 1 < argc)
            out = argv[++i];
        else if (argv[i][0] == '-' && argv[i][1])
            return Usage();
        else if (!file)
            file = argv[i];
        else
            return Usage();
    }
    if (!file) return Usage();
#ifdef KX_HAVE_HIGHLIGHTERS
    kx::RegisterHighlighters();
#endif
    if (listFormats) return PrintFormats(file);

    TStderrServices services;
    dv::SetDocServices(&services);
    auto* doc = vcl::NewObject<kx::TKXTextDocument>(nullptr);
    doc->SetSaveSpaces(!trim);
    int rc = 0;
    if (!doc->DoOpenDocument(file)) {
        rc = 2;
    } else {
        doc->SetFilename(file, false);
        std::string line;
        for (int i = 0; i < doc->Count(); ++i) {
            unsigned flags = doc->GetFlag(i);
            kx::TKXStateRange es = kx::TKXStateRange::FromCookies(doc->GetCookies(i));
            std::printf("%d\t%d\t%04x\t%d\t%08x:%08x", i, doc->GetLength(i), flags,
                        doc->GetLevel(i), unsigned(es.State), unsigned(es.Range));
            std::fputc('\t', stdout);
            PrintRuns(doc->GetpFormat(i), doc->GetLength(i));
            if (withText) {
                std::string_view t = doc->GetLine(i);
                std::fputc('\t', stdout);
                std::fwrite(t.data(), 1, t.size(), stdout);
            }
            std::fputc('\n', stdout);
        }
        if (out && !doc->DoSaveDocument(out)) rc = 2;
    }
    doc->SetModified(false);
    vcl::Free(doc);
    dv::SetDocServices(nullptr);
    return rc;
}
