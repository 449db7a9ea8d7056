// kxlexgen: the scanner generator. Reads a rule file, builds a minimised DFA
// and writes the nine tables of the lexer runtime (KXLexers.h) with the
// language class's yylex (the shared driver plus the rule actions).
//
// Rule file:
//
//   // comment lines and blank lines are ignored outside actions
//   %class kx::TKXCppParser        the class whose yylex is generated
//   %linescan yylexline            also generate void CLASS::yylexline(): the
//                                  same scanner run over the whole line, each
//                                  token handed to the parser's yyput
//   %moves SwallowBlanks           functions a plain action may call before
//                                  its Return (see below)
//   %start CODE LINECOMMENT        start states 2, 4, ... (INITIAL is 0)
//   %{ ... %}                      code copied to the top of the output
//   DIGIT   [0-9]                  a named pattern, used as {DIGIT}
//   %%
//   <CODE>"if"    { IfRule(); }    rules in priority order (rule 1 first)
//   <*>\n         Return(1);       <*> or no prefix: every start state
//   ^"#"          |                '|': same action as the next rule
//   %%
//   code copied to the end of the output
//
// Patterns: characters, "quoted text", \n (the line end), \t \r \f \v \a
// \\ \xHH \ooo and \c for any other c, classes [a-z_] [^"\\], '.' (anything
// but the line end), ( ), |, * + ?, {n} {n,} {n,m}, {NAME}, and a leading ^
// (only at the beginning of a line). NUL is the runtime's end of input and is
// never matched. A pattern ends at the first blank outside quotes and classes;
// a negated class [^...] includes the line end.
//
// Output: the nine tables (equal character sets stored once, equivalent
// states merged), the class index of the transitions with the per-state
// candidate summaries derived from the lists (yyaccept, and yydelta: the
// index with each target's summary folded in, see TKXScanTables), the
// start-state names as constants (INITIAL = 0, then 2, 4, ...) and
// CLASS::yylex, which runs the runtime's driver with a switch over the rule
// actions; rules with the same action text share one case. The class
// declares int yylex() override (and the %linescan function, if any).
// With %linescan (and the summaries) the line scan also gets the automaton
// as code, yydirect: one block per state, which the runtime's counting path
// runs instead of its table loop; yylex keeps the tables. The line scan itself
// is one routine with the automaton and the actions: a plain action, one
// "Return(value);" with calls of %moves functions around it, runs there
// without the lexer's fields being kept up to date; so does "if (condition)
// <plain action> else reject();" where the condition holds. Values and
// conditions must only read: the generator reads them token by token and
// keeps a rule with the driver when one assigns, increments, decrements,
// holds a statement, block or literal text, or names reject, yyless, FPos,
// Start, a %moves function or the like; a function called there is taken
// at the rule file's word that it only reads. A %moves function may
// read the line, FTokenStart and FPos, move FPos forward within the line,
// change the start state and the range bits (Start, AddRange and
// RemoveRange may be listed themselves) and the class's own fields; nothing
// else of the lexer (no reject, no reading on through yyscan). The class
// provides yyput(value), yyputrun(start, end, value) and yyprogress(pos)
// (see TKXParser).
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kxlexgen {

// A malformed rule file: where and what.
class TLexGenError : public std::runtime_error {
public:
    TLexGenError(std::string file, int line, int col, std::string message);
    const std::string File;
    const int Line;
    const int Col; // 1-based; 0 when the whole line is meant
    const std::string Message;
};

using TCharSet = std::bitset<256>;

struct TRule {
    int Number = 0;               // 1-based priority
    int Line = 0;                 // where the rule starts in the rule file
    int ActionLine = 0;           // where its action starts
    std::vector<int> StartStates; // indices 0..k (state number = 2*index)
    bool Anchored = false;        // ^ at the start of the pattern
    int Nfa = -1;                 // start node of the rule's NFA
    std::string Action;           // C++ code; empty: no action
    bool SameAsNext = false;      // '|'
};

struct TRuleFile {
    std::string FileName;
    std::string ClassName;
    std::string LineScan;                // %linescan: name of the whole-line scan, empty: none
    std::vector<std::string> Moves;      // %moves: functions plain actions may call
    std::vector<std::string> StartNames; // index 0 is INITIAL
    std::string Prologue, Epilogue;
    int PrologueLine = 0, EpilogueLine = 0;
    std::vector<TRule> Rules;
};

// The generated automaton in the runtime's table layout (lists 1-based).
struct TScanner {
    int States = 0;
    int StartStates = 0;
    std::vector<TCharSet> Sets;
    std::vector<int> Marks{0}, Matches{0};
    struct TTrans {
        int Set, Target;
    };
    std::vector<TTrans> Transitions{{-1, 0}};
    std::vector<int> MarksLo, MarksHi, MatchesLo, MatchesHi, TransLo, TransHi;
    // The transitions indexed by character class (see TKXScanTables).
    int Classes = 0;
    std::vector<int> CharClass; // 256 entries
    std::vector<int> Next;      // States * Classes: target + 1, 0 = none
};

// Parses and builds; throws TLexGenError.
class TGenerator {
public:
    TGenerator(std::string_view text, std::string fileName);
    const TRuleFile& Rules() const { return FRules; }
    const TScanner& Scanner() const { return FScanner; }
    struct TNode; // pattern syntax tree

    // The C++ source of the scanner; outputName is used in #line directives.
    // Without Index the driver searches each state's transitions instead of
    // looking them up by character class.
    std::string Emit(const std::string& outputName, bool Index = true) const;
    // Generates yylex for another class than the rule file names.
    void SetClassName(std::string Name) { FRules.ClassName = std::move(Name); }
    // Generates the line scan Name as if the rule file asked for it.
    void SetLineScan(std::string Name) { FRules.LineScan = std::move(Name); }
    // yylex, too, runs the automaton as code (the line scan always does);
    // for tests of that path on scanners without %linescan.
    void SetDirectLex(bool Value) { FDirectLex = Value; }

private:
    struct TNfaNode {
        int Set = -1; // index into FNfaSets; -1: only epsilon edges
        int Out = -1;
        std::vector<int> Eps;
        int Accept = 0; // rule number when this node accepts
    };
    struct TFrag {
        int Start, End;
    };

    // Phase 1 (LexGen_Rules.cpp): the rule file, each rule's pattern as an NFA.
    void Parse(std::string_view text);
    // Phase 2 (LexGen_Automaton.cpp): the DFA, minimised, in the table layout.
    struct TDfa;
    void Build();
    void ClassifyCharacters(TDfa& D) const;
    void ConstructSubsets(TDfa& D) const;
    static void Minimise(TDfa& D);
    static void NumberRows(TDfa& D);
    void LayOutTables(TDfa& D);
    void BuildClassIndex(TDfa& D);
    int NewNode();
    TFrag BuildNfa(const TNode& n);
    int SetIndex(const TCharSet& s);
    void Closure(std::vector<int>& set) const;
    // Phases 3 and 4 (LexGen_Tables.cpp, LexGen_LineScan.cpp): the output.
    bool EmitTables(std::ostringstream& o, const std::string& outputName, bool Index) const;
    void EmitActions(std::ostringstream& o, const std::string& outputName, bool direct) const;
    struct TDirectEnds;
    void EmitStates(std::ostringstream& o, const TDirectEnds& Ends) const;
    void EmitLoopTables(std::ostringstream& o) const;
    void EmitDirect(std::ostringstream& o) const;
    void EmitLineScan(std::ostringstream& o, const std::vector<std::string>& Actions,
                      const std::vector<int>& Group,
                      const std::function<std::string(size_t)>& ActionText) const;

    TRuleFile FRules;
    TScanner FScanner;
    std::vector<TNfaNode> FNfa;
    std::vector<TCharSet> FNfaSets;
    std::vector<int> FRuleAccept; // per rule number: its accepting node
    mutable std::vector<unsigned> FSeen;
    mutable unsigned FStamp = 0;
    bool FDirectLex = false;
};

} // namespace kxlexgen
