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

void TKXLexer::yyless(int n) {
    while (yyleng() > n) unget_char(0);
}

void TKXLexer::reject() {
    FRejected = true;
    while (yyleng() < FScannedLen) get_char();
    if (FMatchCount > 0) --FMatchCount;
}

void TKXLexer::yynew() {
    if (FLastChar != 0) FAtLineStart = FLastChar == '\n' ? 1 : 0;
    FState = FStartState + FAtLineStart;
    FTokenStart = FPos;
    FMatchCount = 0;
    FDone = false;
}

void TKXLexer::yymark(int n) {
    if (n > yymaxrules || n < 1) throw EKXLexerError("too many rules");
    FRulePos[n] = yyleng();
}

void TKXLexer::yymatch(int n) {
    if (FMatchCount >= yymaxmatch) throw EKXLexerError("match stack overflow");
    FMatchStack[++FMatchCount] = n;
}

bool TKXLexer::yyfind(int& n) {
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
    FLastChar = yyleng() > 0 ? charatpos(FPos) : 0;
    return true;
}

bool TKXLexer::yydefault() {
    FRejected = false;
    const char c = get_char();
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
