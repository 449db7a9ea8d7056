// kxdump: loads a file through the text document and prints its line table.
//
//   kxdump [--text] [--trim] [--save OUT] FILE
//
// One line per document line: index, length, flags (hex), fold level and end
// state-range (state:range, hex); --text appends a tab and the line's text.
// --save OUT saves the document to OUT afterwards (trailing white space kept
// unless --trim). Exit 2 when FILE cannot be read or OUT cannot be written.
#include "kxtextedit/KXTextDoc.h"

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
    std::fprintf(stderr, "usage: kxdump [--text] [--trim] [--save OUT] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool withText = false, trim = false;
    const char* out = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--text")) withText = true;
        else if (!std::strcmp(argv[i], "--trim")) trim = true;
        else if (!std::strcmp(argv[i], "--save") && i + 1 < argc) out = argv[++i];
        else if (argv[i][0] == '-' && argv[i][1]) return Usage();
        else if (!file) file = argv[i];
        else return Usage();
    }
    if (!file) return Usage();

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
