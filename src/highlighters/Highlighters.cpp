/*
 * Brings the language parsers into and out of the parser registry: two functions call each
 * language unit's own register or unregister function, and a guard around RegisterParser keeps a
 * repeated registration from adding a second entry.
 */
#include "highlighters/Highlighters.h"

#include "highlighters/CppParser.h"
#include "highlighters/ECMAScriptParser.h"
#include "highlighters/HtmlParser.h"
#include "highlighters/JavaParser.h"
#include "highlighters/PascalParser.h"
#include "highlighters/PythonParser.h"
#include "highlighters/TfgmGuiParser.h"
#include "highlighters/XMLParser.h"
#include "highlighters/csharpparser.h"

namespace kx {

void RegisterHighlighters() {
    RegisterCppParsers();
    RegisterCSharpParser();
    RegisterHtmlParser();
    RegisterJavaParser();
    RegisterPascalParser();
    RegisterPythonParser();
    RegisterEcmaScriptParser();
    RegisterTfgmGuiParser();
    RegisterXMLParser();
}

// Mirrors the registration order in reverse, so a language added above belongs at the mirrored
// place here.
void UnregisterHighlighters() {
    UnregisterXMLParser();
    UnregisterTfgmGuiParser();
    UnregisterEcmaScriptParser();
    UnregisterPythonParser();
    UnregisterPascalParser();
    UnregisterJavaParser();
    UnregisterHtmlParser();
    UnregisterCSharpParser();
    UnregisterCppParsers();
}

void RegisterParserOnce(std::string_view Extensions, std::string_view Description,
                        TKXParserClass ParserClass) {
    TKXParserList* list = ParserList();
    // A match may stand at any position, so the list is searched before anything is added; null
    // entries and entries without a class are passed over.
    for (int i = 0; i < list->Count(); ++i)
        if (TParserListEntry* e = list->Entries(i);
            e && e->ParserClass && e->ParserClass->InheritsFrom(ParserClass))
            return;
    RegisterParser(Extensions, Description, ParserClass);
}

} // namespace kx
