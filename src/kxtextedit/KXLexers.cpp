#include "kxtextedit/KXLexers.h"

namespace kx {

VCL_IMPLEMENT_ABSTRACT_CLASS(TKXLexer, vcl::TComponent)

TKXLexer::TKXLexer(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    for (int32_t& p : FRulePos) p = 0;
    FMatchStack[0] = 0;
    yyclear();
}

void TKXLexer::Init() {
    FPos = 0;
    FTokenStart = 0;
    FRetVal = -1;
}

void TKXLexer::Materialize() {
    const TKXScanTables& T = *FLazyTables;
    FLazyTables = nullptr;
    const int pos = FPos, state = FState;
    const char cur = FCurChar;
    // The automaton is deterministic: the same scan from the same entry state
    // passes the same states and stops at the same place.
    FPos = FTokenStart;
    FState = FLazyEntry;
    FMatchCount = 0;
    yyscantoken(T);
    // yyfind's first choice (the rule chosen, FRule) is used up.
    while (FMatchCount > 0 && FRulePos[FMatchStack[FMatchCount]] == 0) --FMatchCount;
    FRulePos[FRule] = 0;
    FPos = pos;
    FState = state;
    FCurChar = cur;
}

void TKXLexer::reject() {
    if (FLazyTables) Materialize();
    FRejected = true;
    while (yyleng() < FScannedLen) yyget();
    if (FMatchCount > 0) --FMatchCount;
}

void TKXLexer::TooManyRules() {
    throw EKXLexerError("too many rules");
}

void TKXLexer::MatchStackOverflow() {
    throw EKXLexerError("match stack overflow");
}

bool TKXLexer::yydefault() {
    FRejected = false;
    const char c = yyget();
    FLastChar = c;
    if (c != 0) {
        put_char(c);
        return true;
    }
    FAtLineStart = 1;
    return false;
}

void TKXLexer::yyclear() {
    FStartState = 0;
    FAtLineStart = 1;
    FLastChar = 0;
    FRange = 0;
}

} // namespace kx
