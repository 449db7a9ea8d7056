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

void TKXLexer::reject() {
    FRejected = true;
    while (yyleng() < FScannedLen) yyget();
    if (FMatchCount > 0) --FMatchCount;
}

void TKXLexer::TooManyRules() { throw EKXLexerError("too many rules"); }

void TKXLexer::MatchStackOverflow() { throw EKXLexerError("match stack overflow"); }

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
