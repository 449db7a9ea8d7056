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
// fixed arrays inside the lexer, and the input is read in place (SetInput).
//
// Three paths run the automaton. With generated tables (class index plus
// the per-state summaries Accept and Delta) and in-place input the driver
// does not fill the match stack: it counts the candidates and remembers the
// last accepting state, whose lowest rule is the top of the stack the eager
// driver would have built. Only reject needs the stack; it rebuilds it by
// scanning the token again (Materialize). Without those tables the driver
// marks and pushes every candidate (in place or through get_char).
//
// A generated line scan may hand the driver its automaton as code (kxlexgen's
// yydirect): the counting path then runs that per token instead of the
// table loop, with the same counts and last accepting state; the tables stay
// for everything else (rejects, a token cut at the stack's size, yylex).
// Under callgrind the C++ line scan went from 73 to 61 instructions per byte
// on 8 MB of system headers with it.
//
// A generated line scan (kxlexgen's %linescan) goes further: it is one
// routine with the automaton as code and the rule actions, and runs the
// tokens of plain Return(value) rules without this driver or the lexer's
// fields (yysettoken, yysetmidline, yychoose and the parser's yyputrun are
// its hand-over points); everything else still comes here.
//
// Cost: the counting path takes one table word per character (the next row
// and the target's summary); what remains is per token: the branch that ends
// the token, the action's dispatch and the parser's format fill. On the build
// machine, short-token C++ text (about 3 bytes a token) went from 55-95 MB/s
// with the eager driver to 90-155 MB/s (bench/cppscanner_bench, ScanOnly, the
// two run in turns on a noisy shared machine; about 1.5 times as fast in
// every pair), and from 128 to 80 instructions per byte under callgrind.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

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
// a line, 2j+1 for the same start state at the beginning of a line. When every
// state marks exactly the rules it matches, the generator gives marks and
// matches (and their ranges) the same arrays; the driver then does both in
// one pass.
struct TKXScanTables {
    int32_t States;
    int32_t StartStates; // k+1: entry states are 0 .. 2*StartStates-1
    const int32_t* Marks;
    const int32_t* Matches;
    const TKXTransition* Transitions;
    const int32_t* MarksLo;
    const int32_t* MarksHi;
    const int32_t* MatchesLo;
    const int32_t* MatchesHi;
    const int32_t* TransitionsLo;
    const int32_t* TransitionsHi;
    // Optional index of the transitions, derived from them by the generator:
    // CharClass maps a character code to its class (codes that no set tells
    // apart), Next[state * Classes + class] is the target state + 1 (0: none).
    // The driver takes one lookup per character instead of searching the
    // state's transitions; nullptr: it searches.
    int32_t Classes = 0;
    const uint8_t* CharClass = nullptr;
    const uint16_t* Next = nullptr;
    // Optional summary of each state's candidates, derived from the lists by
    // the generator: the lowest rule it matches (bits 0-15), how many rules it
    // matches (bits 16-30), bit 31 set when it has transitions. With it (and
    // the class index, in-place input and shared lists) the driver counts the
    // match stack instead of filling it; nullptr: it fills it.
    const uint32_t* Accept = nullptr;
    // Optional: the class index with the target's summary folded in, so that
    // a step needs one lookup. Per state and class (as Next): 0 = none, else
    // bit 0 set, bit 1 the target matches a rule, bit 2 it has transitions,
    // bits 3-12 how many rules it matches, bits 13-31 target * Classes.
    // Needs Accept.
    const uint32_t* Delta = nullptr;
};

class TKXLexer : public vcl::TComponent {
    VCL_DECLARE_CLASS(TKXLexer, vcl::TComponent)
public:
    static constexpr int yymaxmatch = 2048; // match-stack entries within one token
    static constexpr int yymaxrules = 512;  // rule numbers 1..512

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
    void yyscan() { FCurChar = yyget(); }
    void yymark(int n) {
        if (n > yymaxrules || n < 1) TooManyRules();
        FRulePos[n] = yyleng();
    }
    void yymatch(int n) {
        if (FMatchCount >= yymaxmatch) MatchStackOverflow();
        FMatchStack[++FMatchCount] = n;
    }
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
    template <typename ActionFn> int yyexecute(const TKXScanTables& Tables, ActionFn&& Action) {
        return yyexecute(Tables, Action, [](int) { return false; });
    }
    // The same driver for a whole line: after each action that called Return,
    // Token(value) is asked whether to go on with the next token in the same
    // call (true) or to return the value (false).
    template <typename ActionFn, typename TokenFn>
    int yyexecute(const TKXScanTables& Tables, ActionFn&& Action, TokenFn&& Token) {
        return yyexecute(Tables, Action, Token, TKXNoDirectScan{});
    }
    // The same with the automaton of Tables as code (kxlexgen's yydirect):
    // on the counting path Direct(in, n, classmap, entry, pos, state, count,
    // lastPos, lastState) runs one token in place of the table loop and
    // returns false when the count would pass yymaxmatch (the tables then
    // scan the token again and cut it).
    struct TKXNoDirectScan {};
    template <typename ActionFn, typename TokenFn, typename DirectFn>
    int yyexecute(const TKXScanTables& Tables, ActionFn&& Action, TokenFn&& Token,
                  DirectFn&& Direct);

    // In-place input. A line input that holds its line in memory publishes it
    // here; the runtime then reads the characters itself instead of calling
    // get_char / unget_char / charatpos, and delivers exactly what they would:
    // the Length characters (a NUL among them as NulAs), '\n' at Length, NUL
    // beyond. Without a published line the virtual operations are used.
    void SetInput(const char* Text, int Length, char NulAs) {
        FInput = Text;
        FInputLength = Length;
        FNulAs = NulAs;
    }
    void ClearInput() { FInput = nullptr; }
    char yyget() {
        if (!FInput) return get_char();
        const int p = FPos++;
        if (p < FInputLength) {
            const char c = FInput[p];
            return c ? c : FNulAs;
        }
        return p == FInputLength ? '\n' : 0;
    }
    void yyunget() {
        if (!FInput)
            unget_char(FCurChar);
        else if (FPos > 0)
            --FPos;
    }
    char yycharat(int p) {
        if (!FInput) return charatpos(p);
        if (p < 1) return 0;
        if (p <= FInputLength) return FInput[p - 1] ? FInput[p - 1] : FNulAs;
        return p == FInputLength + 1 ? '\n' : 0;
    }

    // Runs the automaton from FState, marking and pushing every candidate.
    void yyscantoken(const TKXScanTables& T);
    // Fills the match stack and the marks of the current token as the eager
    // driver would have left them after yyfind's first choice (the counting
    // path only counted them); reject needs them.
    void Materialize();
    // The driver's choice of a rule and its action, from found (1: FRule is
    // chosen, -1: nothing matched, 0: the match stack decides), until an
    // action keeps its token or the input ends.
    template <typename ActionFn> void yychoose(int found, ActionFn&& Action);

    // For a generated line scan that runs the counting path and the actions
    // of plain Return(value) rules itself (kxlexgen's %linescan):
    // whether the counting path applies to Tables and the input,
    bool yycounting(const TKXScanTables& T) const {
        return FInput && T.Next && T.Accept && T.Marks == T.Matches && T.MarksLo == T.MatchesLo &&
               T.MarksHi == T.MatchesHi;
    }
    const char* yyinput() const { return FInput; }
    int yyinputlength() const { return FInputLength; }
    // the class of every byte of the line (T.CharClass with NUL read as NulAs),
    const uint8_t* yyclassmap(const TKXScanTables& T);
    // the lexer as the counting path leaves it when it has chosen rule for
    // the token start..end (entered in state entry, the scan stopped at pos
    // in state with count candidates, 0 when it did not count them: a reject
    // rebuilds the stack anyway), before the action runs,
    void yysettoken(const TKXScanTables& T, int entry, int start, int pos, int state, int count,
                    int end, int rule);
    // and, before the driver takes the token at start over from tokens the
    // scan finished itself, the last character it would have seen.
    void yysetmidline(int start) { FLastChar = yyinchar(start - 1); }
    // The character get_char would deliver at 0-based position p of the published line.
    char yyinchar(int p) const {
        if (uint32_t(p) < uint32_t(FInputLength)) {
            const char c = FInput[p];
            return char(c | (c == 0 ? FNulAs : 0));
        }
        return p == FInputLength ? '\n' : 0;
    }

    [[noreturn]] static void TooManyRules();
    [[noreturn]] static void MatchStackOverflow();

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
    int32_t FMatchStack[yymaxmatch + 1]; // 1-based, as the tables
    int32_t FRulePos[yymaxrules + 1];    // 1-based: token length at the rule's last mark
    int32_t FScannedLen = 0;
    int32_t FPos = 0;
    int32_t FTokenStart = 0;
    int32_t FInitialState = 0;
    uint32_t FRange = 0;

private:
    const char* FInput = nullptr;
    int32_t FInputLength = 0;
    char FNulAs = 0;
    // The counting path: the tables of a token whose stack was only counted
    // (nullptr once it is filled or the next token begins) and its entry state.
    const TKXScanTables* FLazyTables = nullptr;
    int32_t FLazyEntry = 0;
    // CharClass with NUL read as FNulAs, for the tables and NulAs it was made from.
    const uint8_t* FClassTables = nullptr;
    char FClassNulAs = 0;
    uint8_t FClassMap[256];
};

inline void TKXLexer::yyless(int n) {
    if (FInput) {
        if (yyleng() > n) FPos = std::max(FTokenStart + n, 0);
        return;
    }
    while (yyleng() > n) unget_char(0);
}

inline void TKXLexer::yynew() {
    if (FLastChar != 0) FAtLineStart = FLastChar == '\n' ? 1 : 0;
    FState = FStartState + FAtLineStart;
    FTokenStart = FPos;
    FMatchCount = 0;
    FDone = false;
    FLazyTables = nullptr;
}

inline bool TKXLexer::yyfind(int& n) {
    FRejected = false;
    while (FMatchCount > 0 && FRulePos[FMatchStack[FMatchCount]] == 0) --FMatchCount;
    if (FMatchCount == 0) {
        yyless(0);
        FLastChar = 0;
        return false;
    }
    FScannedLen = yyleng();
    n = FMatchStack[FMatchCount];
    yyless(FRulePos[n]);
    FRulePos[n] = 0;
    FLastChar = yyleng() > 0 ? yycharat(FPos) : 0;
    return true;
}

inline void TKXLexer::yyscantoken(const TKXScanTables& T) {
    for (;;) {
        const int s = FState;
        const int mlo = T.MatchesLo[s], mhi = T.MatchesHi[s];
        if (mhi >= mlo && FMatchCount + (mhi - mlo + 1) > yymaxmatch) break; // cut the token
        for (int i = T.MarksLo[s], e = T.MarksHi[s]; i <= e; ++i) yymark(T.Marks[i]);
        for (int i = mhi; i >= mlo; --i) yymatch(T.Matches[i]);
        int t = T.TransitionsLo[s];
        const int te = T.TransitionsHi[s];
        if (t > te) break;
        yyscan();
        const uint8_t c = uint8_t(FCurChar);
        if (T.Next) {
            const int next = T.Next[s * T.Classes + T.CharClass[c]];
            if (next == 0) break;
            FState = next - 1;
        } else {
            while (t <= te && !T.Transitions[t].Set->Contains(c)) ++t;
            if (t > te) break;
            FState = T.Transitions[t].Target;
        }
    }
}

template <typename ActionFn, typename TokenFn, typename DirectFn>
int TKXLexer::yyexecute(const TKXScanTables& T, ActionFn&& Action, TokenFn&& Token,
                        DirectFn&& Direct) {
    constexpr bool direct = !std::is_same_v<std::decay_t<DirectFn>, TKXNoDirectScan>;
    const bool lazy = yycounting(T);
    if (lazy) yyclassmap(T);
    for (;;) {
        yynew();
        // 1: FRule chosen already; -1: known that nothing matched; 0: yyfind decides.
        int found = 0;
        if (lazy) {
            // In place with the class index: the match stack is only counted.
            // The candidates are the rules of the states passed, pushed in
            // scan order, so the top is the lowest rule of the last accepting
            // state, cut back to where it accepted. A reject rebuilds the
            // stack (Materialize) and goes on as the eager path would.
            const char* const in = FInput;
            const int n = FInputLength;
            const uint8_t* const cmap = FClassMap;
            const uint8_t* const cls = T.CharClass;
            const uint32_t* const acc = T.Accept;
            const uint16_t* const next = T.Next;
            const int classes = T.Classes;
            const int start = FTokenStart;
            int pos = start;
            const int entry = FState;
            int s = entry;
            int mc = 0;
            int lastPos = -1;
            uint32_t lastAcc = 0;
            if constexpr (direct) {
                int last = 0;
                if (Direct(in, n, cmap, entry, pos, s, mc, lastPos, last)) {
                    if (lastPos >= 0) lastAcc = acc[last];
                    goto counted;
                }
                pos = start;
                s = entry;
                mc = 0;
                lastPos = -1;
            } else if (const uint32_t* const delta = T.Delta) {
                // One lookup per step: the next row and the target's summary
                // come in one word, so the step's chain is a load and a shift.
                // A token that would fill the stack is scanned again below.
                const uint32_t a0 = acc[entry];
                int row = entry * classes;
                int lastRow = row;
                mc = int((a0 >> 16) & 0x7FFF);
                if (mc) lastPos = pos;
                if (a0 & 0x80000000u) {
                    for (;;) {
                        const int k = pos < n ? cmap[uint8_t(in[pos])] : cls[pos == n ? '\n' : 0];
                        ++pos;
                        const uint32_t e = delta[row + k];
                        if (!e) break;
                        const int c = int((e >> 3) & 0x3FF);
                        if (mc + c > yymaxmatch) goto exact;
                        mc += c;
                        row = int(e >> 13);
                        if (e & 2) {
                            lastPos = pos;
                            lastRow = row;
                        }
                        if (!(e & 4)) break;
                    }
                }
                // States from rows once per token (Classes is a constant of
                // the generated tables, so these are no real divisions).
                s = row / classes;
                if (lastPos >= 0) lastAcc = acc[lastRow / classes];
                goto counted;
            exact:
                pos = start;
                s = entry;
                mc = 0;
                lastPos = -1;
            }
            for (;;) {
                const uint32_t a = acc[s];
                const int cnt = int((a >> 16) & 0x7FFF);
                const uint16_t* const row = next + s * classes;
                int t;
                for (;;) {
                    if (cnt) {
                        if (mc + cnt > yymaxmatch) goto counted;
                        mc += cnt;
                        lastPos = pos;
                        lastAcc = a;
                    }
                    if (!(a & 0x80000000u)) goto counted;
                    const int k = pos < n ? cmap[uint8_t(in[pos])] : cls[pos == n ? '\n' : 0];
                    ++pos;
                    t = row[k];
                    if (t != s + 1) break;
                }
                if (t == 0) break;
                s = t - 1;
            }
        counted:
            if (lastPos > start) {
                yysettoken(T, entry, start, pos, s, mc, lastPos, int(lastAcc & 0xFFFF));
                found = 1;
            } else {
                // Every candidate was marked at length 0: yyfind pops them all.
                if (pos > start) FCurChar = yyinchar(pos - 1);
                FState = s;
                FRejected = false;
                FMatchCount = 0;
                FPos = start;
                FLastChar = 0;
                found = -1;
            }
        } else if (FInput && T.Next) {

            // In place, with the class index. Everything the loop touches is
            // held in locals: stores to the mark array could otherwise alias
            // the counters and force them through memory on every character.
            const char* const in = FInput;
            const int n = FInputLength;
            const char nulAs = FNulAs;
            const int start = FTokenStart;
            const int32_t *const marks = T.Marks, *const matches = T.Matches;
            const int32_t *const mklo = T.MarksLo, *const mkhi = T.MarksHi;
            const int32_t *const mtlo = T.MatchesLo, *const mthi = T.MatchesHi;
            const int32_t *const trlo = T.TransitionsLo, *const trhi = T.TransitionsHi;
            const uint8_t* const cls = T.CharClass;
            const uint16_t* const next = T.Next;
            const int classes = T.Classes;
            const bool shared = marks == matches && mklo == mtlo && mkhi == mthi;
            int32_t* const stack = FMatchStack;
            int32_t* const rulepos = FRulePos;
            int mc = FMatchCount;
            int pos = FPos;
            int s = FState;
            char c = FCurChar;
            int top = 0; // the rule on top of the match stack
            // What get_char would deliver at pos.
            auto read = [&]() -> uint8_t {
                if (pos < n)
                    c = in[pos] ? in[pos] : nulAs;
                else
                    c = pos == n ? '\n' : 0;
                ++pos;
                return uint8_t(c);
            };
            for (;;) {
                // The state's lists and row, fixed while the automaton stays
                // in it: runs through a self-loop (identifiers, digits) then
                // depend on the position only, not on the previous lookup.
                const int mlo = mtlo[s], mhi = mthi[s];
                const int klo = shared ? mlo : mklo[s], khi = shared ? mhi : mkhi[s];
                const bool moves = trlo[s] <= trhi[s];
                const uint16_t* const row = next + s * classes;
                int t;
                if (mhi == mlo && khi == klo && marks[klo] == matches[mlo] && moves) {
                    // One rule, marked and matched: the common case (the
                    // identifier and number runs).
                    const int r = marks[klo];
                    if (r > yymaxrules || r < 1) TooManyRules();
                    for (;;) {
                        if (mc >= yymaxmatch) goto cut;
                        rulepos[r] = pos - start;
                        stack[++mc] = r;
                        top = r;
                        t = row[cls[read()]];
                        if (t != s + 1) break;
                    }
                    if (t == 0) break;
                    s = t - 1;
                    continue;
                }
                for (;;) {
                    if (mhi >= mlo && shared) {
                        // Marks and matches are one list: one pass.
                        if (mc + (mhi - mlo + 1) > yymaxmatch) goto cut;
                        for (int i = mhi; i >= mlo; --i) {
                            const int r = matches[i];
                            if (r > yymaxrules || r < 1) TooManyRules();
                            rulepos[r] = pos - start;
                            stack[++mc] = r;
                        }
                        top = matches[mlo];
                    } else if (mhi >= mlo) {
                        if (mc + (mhi - mlo + 1) > yymaxmatch) goto cut;
                        for (int i = klo; i <= khi; ++i) {
                            const int r = marks[i];
                            if (r > yymaxrules || r < 1) TooManyRules();
                            rulepos[r] = pos - start;
                        }
                        for (int i = mhi; i >= mlo; --i) stack[++mc] = matches[i];
                        top = matches[mlo];
                    }
                    if (!moves) goto cut;
                    t = row[cls[read()]];
                    if (t != s + 1) break;
                }
                if (t == 0) break;
                s = t - 1;
            }
        cut:
            FCurChar = c;
            FMatchCount = mc;
            FState = s;
            FPos = pos;
            // yyfind's first choice with the top of the stack at hand: the
            // rule pushed last, cut back to its mark. A reject goes on below.
            if (mc > 0 && rulepos[top] > 0) {
                FRejected = false;
                FScannedLen = pos - start;
                FPos = start + rulepos[top];
                rulepos[top] = 0;
                FRule = top;
                FLastChar = yycharat(FPos);
                found = 1;
            }
        } else {
            yyscantoken(T);
        }
        yychoose(found, Action);
        if (FDone && !Token(FRetVal)) return FRetVal;
    }
}

template <typename ActionFn> void TKXLexer::yychoose(int found, ActionFn&& Action) {
    for (;;) {
        if (found > 0 || (found == 0 && yyfind(FRule))) {
            found = 0;
            Action(FRule);
            if (FRejected) continue;
        } else if (!yydefault() && yywrap()) {
            yyclear();
            Return(0);
        }
        break;
    }
}

inline const uint8_t* TKXLexer::yyclassmap(const TKXScanTables& T) {
    if (FClassTables != T.CharClass || FClassNulAs != FNulAs) {
        // The class of every byte of the line, a NUL inside it read as NulAs.
        for (int c = 0; c < 256; ++c) FClassMap[c] = T.CharClass[c];
        FClassMap[0] = T.CharClass[uint8_t(FNulAs)];
        FClassTables = T.CharClass;
        FClassNulAs = FNulAs;
    }
    return FClassMap;
}

inline void TKXLexer::yysettoken(const TKXScanTables& T, int entry, int start, int pos, int state,
                                 int count, int end, int rule) {
    if (pos > start) FCurChar = yyinchar(pos - 1);
    FTokenStart = start;
    FState = state;
    FMatchCount = count;
    FRejected = false;
    FDone = false;
    FScannedLen = pos - start;
    FPos = end;
    FRule = rule;
    FLastChar = yyinchar(end - 1);
    FLazyTables = &T;
    FLazyEntry = entry;
}

} // namespace kx
