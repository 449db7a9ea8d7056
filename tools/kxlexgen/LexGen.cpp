// The generator's phases in order: the rule file is parsed (LexGen_Rules.cpp),
// the automaton built and minimised (LexGen_Automaton.cpp); Emit writes the
// tables and the action routine (LexGen_Tables.cpp) with the automaton as code
// and the line scan (LexGen_LineScan.cpp), where plain rules
// (LexGen_PlainRules.cpp) run without the driver.
#include "LexGen_p.h"

namespace kxlexgen {

TLexGenError::TLexGenError(std::string file, int line, int col, std::string message)
    : std::runtime_error(file + ":" + std::to_string(line) + ":" +
                         (col > 0 ? std::to_string(col) + ":" : std::string()) +
                         " error: " + message),
      File(std::move(file)), Line(line), Col(col), Message(std::move(message)) {}

// ---------------------------------------------------------------------------
// Rule file

TGenerator::TGenerator(std::string_view text, std::string fileName) {
    FRules.FileName = std::move(fileName);
    FRules.StartNames.push_back("INITIAL");
    Parse(text);
    Build();
}

} // namespace kxlexgen
