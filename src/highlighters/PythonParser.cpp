#include "highlighters/PythonParser.h"

#include "highlighters/Highlighters.h"

namespace kx {

VCL_IMPLEMENT_CLASS(TKXPythonParser, TKXParser)

TKXPythonParser::TKXPythonParser(vcl::TComponent* AOwner) : TKXInPlaceParser(AOwner) {
    SetLanguageName("Python");
    FInitialState = 2;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's format.
    ReInitFormats();
}

void TKXPythonParser::InitFormats() {
    TKXParser::InitFormats();
    FEscapeFormat = AddFormat("Escape-Sequenz", vcl::clTeal);
}

void TKXPythonParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    bool first = true;
    ParseLineWith(Prev, Line, [this, &first] {
        if (first) {
            first = false;
            IndentStep();
        }
        yylexline();
    });
    ClearInput(); // the line's text is only valid during the call
}

// The step runs whatever token the line begins with (a keyword, a name, a
// string), so it is done here rather than by a rule that would have to win
// against longer matches at the line start.
void TKXPythonParser::IndentStep() {
    TKXLineRec* l = Line();
    const int blanks = scan::SkipBlanks(l->Text, l->Length, 0);
    if (blanks > 0)
        l->Level = blanks; // an indented line, in any start state
    else if (l->Length > 0 && FStartState <= 2)
        l->Level = 0; // an unindented line in code
    // Otherwise (an empty line, a line that starts inside a string) the
    // level stays as copied from the previous line.
    if (TKXLineRec* p = PrevLine()) {
        p->Flags &= uint16_t(~(lfFoldStart | lfFoldEnd));
        if (p->Level < l->Level)
            p->Flags |= lfFoldStart;
        else if (p->Level > l->Level)
            p->Flags |= lfFoldEnd;
    }
}

void RegisterPythonParser() {
    RegisterParserOnce("PY|PYW", "Python", TKXPythonParser::StaticClass());
}

void UnregisterPythonParser() {
    UnregisterParser(TKXPythonParser::StaticClass());
}

} // namespace kx
