// The lexer runtime: scanning state and driver of the table-driven scanners.
//
// A scanner is a DFA produced by kxlexgen from a rule file: nine constant
// tables (TKXScanTables) plus a rule-action routine. The runtime knows nothing
// about lines or formats; a derived class (TKXParser) supplies the input of
// one line through get_char / unget_char / put_char / charatpos and turns the
// values yylex returns into format bytes.
//
// Matching discipline: the longest match wins; on equal length the lower rule
// number wins; reject() falls back to the next candidate on the match stack
// (another rule at the same length, else a shorter match). A rule chosen once
// within a token is not offered again at a shorter length.
//
// Nothing is allocated while scanning: the match stack and the mark array are
// fixed arrays inside the lexer, and the input is read in place.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

#include <cstdint>

namespace kx {

// Raised by yymark ("too many rules") and yymatch ("match stack overflow").
class EKXLexerError : public vcl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EKXLexerError"; }
};

// A set of the 256 character codes: bit c%8 of byte c/8 stands for code c.
struct TKXCharSet {
    uint8_t Bits[32];
    constexpr bool Contains(uint8_t c) const { return (Bits[c >> 3] >> (c & 7)) & 1; }
};

// One transition of the automaton. Equal sets are stored once and shared.
struct TKXTransition {
    const TKXCharSet* Set;
    int32_t Target;
};

// The nine tables of a generated scanner. The three lists are indexed from 1
// (element 0 is unused); the six per-state arrays are indexed by state
// 0..States-1 and hold inclusive ranges into the lists (first > last: empty).
// States 0..2k+1 are the entry states: 2j for start state 2j in the middle of
// a line, 2j+1 for the same start state at the beginning of a line.
struct TKXScanTables {
    int32_t States;
    int32_t StartStates;  // k+1: entry states are 0 .. 2*StartStates-1
    const int32_t* Marks;
    const int32_t* Matches;
    const TKXTransition* Transitions;
    const int32_t* MarksLo;
    const int32_t* MarksHi;
    const int32_t* MatchesLo;
    const int32_t* MatchesHi;
    const int32_t* TransitionsLo;
    const int32_t* TransitionsHi;
};

class TKXLexer : public vcl::TComponent {
    VCL_DECLARE_CLASS(TKXLexer, vcl::TComponent)
public:
    static constexpr int yymaxmatch = 2048;  // match-stack entries within one token
    static constexpr int yymaxrules = 512;   // rule numbers 1..512

    explicit TKXLexer(vcl::TComponent* AOwner = nullptr);

    // Input of the current line (0-based scan position FPos, the line has
    // Length characters): get_char returns the character at FPos and advances;
    // at FPos = Length it returns '\n' for the line end, beyond that NUL (end
    // of input). unget_char steps back by one, never below 0. put_char receives
    // characters that belong to no token. charatpos(p) is the character at
    // 1-based position p ('\n' at Length+1).
    virtual char get_char() = 0;
    virtual void unget_char(char c) = 0;
    virtual void put_char(char c) = 0;
    virtual char charatpos(int p) = 0;
    // Per line: FPos := 0, FTokenStart := 0, FRetVal := -1.
    virtual void Init();
    // The next token value; the characters FTokenStart..FPos belong to it.
    virtual int yylex() = 0;

    // Operations the rule actions call.
    int yyleng() const { return FPos - FTokenStart; }
    void yyless(int n);
    void reject();
    // Delivers n as the value of the current yylex call (Pascal's "return").
    void Return(int n) {
        FRetVal = n;
        FDone = true;
    }
    void Start(int s) { FStartState = uint16_t(s); }
    bool yywrap() const { return true; }
    void yynew();
    void yyscan() { FCurChar = get_char(); }
    void yymark(int n);
    void yymatch(int n);
    bool yyfind(int& n);
    bool yydefault();
    void yyclear();

    uint64_t GetyyStateRange() const { return uint64_t(FStartState) | (uint64_t(FRange) << 32); }
    void StartStateRange(uint64_t v) {
        Start(int(uint32_t(v)));
        FRange = uint32_t(v >> 32);
    }
    void AddRange(uint32_t m) { FRange |= m; }
    void RemoveRange(uint32_t m) { FRange &= ~m; }
    bool HasRange(uint32_t m) const { return (FRange & m) == m; }

    // Read access for the line parser and for tests.
    int State() const { return FState; }
    char CurChar() const { return FCurChar; }
    char LastChar() const { return FLastChar; }
    int Rule() const { return FRule; }
    int RetVal() const { return FRetVal; }
    int StartState() const { return FStartState; }
    int AtLineStart() const { return FAtLineStart; }
    int MatchCount() const { return FMatchCount; }
    int Pos() const { return FPos; }
    int TokenStart() const { return FTokenStart; }
    int InitialState() const { return FInitialState; }
    uint32_t Range() const { return FRange; }

protected:
    // The scanning driver shared by every generated scanner: runs the
    // automaton of Tables from the current start state, chooses the match and
    // calls Action(rule) until an action calls Return (or the input ends).
    //
    // A token that would push more than yymaxmatch candidates is cut where
    // the stack is full: the match found so far is taken and the rest of the
    // run is scanned as the next token, so every character of a line still
    // gets its format and the end state-range stays usable.
    template <typename ActionFn>
    int yyexecute(const TKXScanTables& Tables, ActionFn&& Action);

    int32_t FState = 0;
    char FCurChar = 0;
    char FLastChar = 0;
    int32_t FRule = 0;
    bool FRejected = false;
    bool FDone = false;
    int32_t FRetVal = -1;
    uint16_t FStartState = 0;
    uint16_t FAtLineStart = 1;
    int32_t FMatchCount = 0;
    int32_t FMatchStack[yymaxmatch + 1];  // 1-based, as the tables
    int32_t FRulePos[yymaxrules + 1];     // 1-based: token length at the rule's last mark
    int32_t FScannedLen = 0;
    int32_t FPos = 0;
    int32_t FTokenStart = 0;
    int32_t FInitialState = 0;
    uint32_t FRange = 0;
};

template <typename ActionFn>
int TKXLexer::yyexecute(const TKXScanTables& T, ActionFn&& Action) {
    for (;;) {
        yynew();
        for (;;) {
            const int s = FState;
            const int mlo = T.MatchesLo[s], mhi = T.MatchesHi[s];
            if (mhi >= mlo && FMatchCount + (mhi - mlo + 1) > yymaxmatch) break;  // cut the token
            for (int i = T.MarksLo[s], e = T.MarksHi[s]; i <= e; ++i) yymark(T.Marks[i]);
            for (int i = mhi; i >= mlo; --i) yymatch(T.Matches[i]);
            int t = T.TransitionsLo[s];
            const int te = T.TransitionsHi[s];
            if (t > te) break;
            yyscan();
            const uint8_t c = uint8_t(FCurChar);
            while (t <= te && !T.Transitions[t].Set->Contains(c)) ++t;
            if (t > te) break;
            FState = T.Transitions[t].Target;
        }
        for (;;) {
            if (yyfind(FRule)) {
                Action(FRule);
                if (FRejected) continue;
            } else if (!yydefault() && yywrap()) {
                yyclear();
                Return(0);
            }
            break;
        }
        if (FDone) return FRetVal;
    }
}

} // namespace kx
