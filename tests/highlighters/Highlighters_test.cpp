// The registration of all language units: the registry's entries in its
// order, once each, however often RegisterHighlighters runs.
#include "highlighters/Highlighters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Renders an entry as extensions, description and class name joined by blanks. A null parser class
// gives a dash instead of being dereferenced.
std::vector<std::string> Entries() {
    std::vector<std::string> out;
    kx::TKXParserList* list = kx::ParserList();
    for (int i = 0; i < list->Count(); ++i)
        out.push_back(list->Entries(i)->Extensions + " " + list->Entries(i)->Description + " " +
                      (list->Entries(i)->ParserClass ? list->Entries(i)->ParserClass->Name : "-"));
    return out;
}

TEST(Highlighters, RegisterInTheRegistrysOrder) {
    // Clears what earlier tests in this process may have registered, so that the order seen below
    // comes from RegisterHighlighters alone.
    kx::UnregisterHighlighters();
    kx::RegisterHighlighters();
    kx::RegisterHighlighters(); // the second call adds nothing
    // The header extension h belongs to the C++ parser, while c has a C parser of its own.
    const std::vector<std::string> expected = {
        " Default TKXParser",
        "cc|c++|cpp|cxx|inl C++ TKXCppParser",
        "hh|h++|hpp|hxx C++ Header TKXCppParser",
        "c C TKXCParser",
        "h C Header TKXCppParser",
        "cs C# TCSharpParser",
        "html|htm|shtml HTML THtmlParser",
        "java Java TKXJavaParser",
        "PAS|PP|DPR|INC Object Pascal TKXPascalParser",
        "PY|PYW Python TKXPythonParser",
        "js ECMA Script TEcmaScriptParser",
        "tfg TFGM Gui Datei TTfgmGuiParser",
        "xml|dtd|xsl XML TXMLParser",
    };
    EXPECT_EQ(Entries(), expected);
    kx::UnregisterHighlighters();
    // The default entry outlives the unregistering.
    EXPECT_EQ(Entries(), std::vector<std::string>{" Default TKXParser"});
    // The parser list is shared by the process, so the languages are put back for tests that run
    // later.
    kx::RegisterHighlighters();
}

} // namespace
