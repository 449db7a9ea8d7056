#include "highlighters/CppParser.h"

#include <typeinfo>

namespace kx {

VCL_IMPLEMENT_CLASS(TKXCppParser, TKXParser)
VCL_IMPLEMENT_CLASS(TKXCParser, TKXCppParser)

TKXCppParser::TKXCppParser(vcl::TComponent* AOwner) : TKXParser(AOwner) {
    SetLanguageName("C/C++");
    FInitialState = 2;
    FShowCpp = true;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's formats.
    ReInitFormats();
}

void TKXCppParser::Init() {
    TKXParser::Init();
    FBlankCount = -1;
    // The scanner reads the line in place; NUL bytes arrive as 0x01, as the
    // parser's get_char hands them on.
    if (const TKXLineRec* l = Line())
        SetInput(l->Text, l->Length, '\x01');
    else
        ClearInput();
}

void TKXCppParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    ParseLineWith(Prev, Line, [this] { yylexline(); });
    ClearInput(); // the line's text is only valid during the call
}

// The C and C++ scanners keep no state of their own but the blank count; a
// class derived from them says for itself.
bool TKXCppParser::ScansInSteps() const {
    return typeid(*this) == typeid(TKXCppParser) || typeid(*this) == typeid(TKXCParser);
}

void TKXCppParser::InitFormats() {
    TKXParser::InitFormats();
    auto add = [this](const char* Name, vcl::TColor FG) {
        auto* f = new TKXDefNormalTextFormat(nullptr);
        f->SetCollection(FormatCollection());
        f->SetName(Name);
        f->SetFontStyle({});
        f->SetFGColor(FG);
        return uint8_t(f->Index());
    };
    C_ESCAPE = add("C/C++ Escape-Sequenz", vcl::clTeal);
    C_PREPROC = add("C/C++ Präprozessor Anweisung", vcl::clGreen);
}

void TKXCppParser::OpenBrace() {
    if (FRange & rbDirective) return;
    TKXLineRec* l = Line();
    l->Flags |= lfFoldStart;
    ++l->Level;
}

void TKXCppParser::CloseBrace() {
    if (FRange & rbDirective) return;
    TKXLineRec* l = Line();
    if (l->Flags & lfFoldStart)
        l->Flags &= uint16_t(~lfFoldStart);
    else
        l->Flags |= lfFoldEnd;
    if (l->Level > 0) --l->Level;
}

TKXCParser::TKXCParser(vcl::TComponent* AOwner) : TKXCppParser(AOwner) {
    SetLanguageName("C");
    FShowCpp = false;
}

namespace {
// Whether an entry of the registry belongs to this unit's classes.
bool Registered() {
    TKXParserList* list = ParserList();
    for (int i = 0; i < list->Count(); ++i)
        if (TParserListEntry* e = list->Entries(i);
            e && e->ParserClass && e->ParserClass->InheritsFrom(TKXCppParser::StaticClass()))
            return true;
    return false;
}
} // namespace

void RegisterCppParsers() {
    if (Registered()) return;
    RegisterParser("cc|c++|cpp|cxx|inl", "C++", TKXCppParser::StaticClass());
    RegisterParser("hh|h++|hpp|hxx", "C++ Header", TKXCppParser::StaticClass());
    RegisterParser("c", "C", TKXCParser::StaticClass());
    RegisterParser("h", "C Header", TKXCppParser::StaticClass());
}

void UnregisterCppParsers() {
    // TKXCParser derives from TKXCppParser: one call removes all four entries.
    UnregisterParser(TKXCppParser::StaticClass());
}

} // namespace kx
