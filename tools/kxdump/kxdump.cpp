// kxdump: loads a file through the text document and prints its line table.
//
//   kxdump [--text] [--trim] [--save OUT] FILE
//   kxdump --review FILE
//   kxdump --formats FILE
//
// One line per document line: index, length, flags (hex), fold level, end
// state-range (state:range, hex) and the format runs as space-separated
// "index:length" pairs (the format byte in decimal, error bit included);
// --text appends a tab and the line's text. The document finds its parser in
// the registry by FILE's extension.
// --review prints the dump the golden files hold: each line's text above one
// letter per character for its format (KXDump.h).
// --formats prints the format table of the parser registered for FILE's
// extension, one "index<TAB>name" line per format; FILE need not exist.
// --save OUT saves the document to OUT afterwards (trailing white space kept
// unless --trim). Exit 2 when FILE cannot be read or OUT cannot be written.
#include "KXDump.h"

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
                         "       kxdump --review FILE\n"
                         "       kxdump --formats FILE\n");
    return 2;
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
    bool withText = false, trim = false, listFormats = false, review = false;
    const char* out = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--text"))
            withText = true;
        else if (!std::strcmp(argv[i], "--trim"))
            trim = true;
        else if (!std::strcmp(argv[i], "--review"))
            review = true;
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
        const auto print = [](std::string_view p) { std::fwrite(p.data(), 1, p.size(), stdout); };
        if (review)
            kx::DumpForReview(*doc, print);
        else
            kx::DumpLineTable(*doc, withText, print);
        if (out && !doc->DoSaveDocument(out)) rc = 2;
    }
    doc->SetModified(false);
    vcl::Free(doc);
    dv::SetDocServices(nullptr);
    return rc;
}
