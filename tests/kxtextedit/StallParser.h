// A parser generated from StallRules.kxl; ParseLine runs the generated line
// scan or, with LineScan off, the runtime's driver token by token.
#pragma once

#include "kxtextedit/KXParsers.h"

class TStallParser : public kx::TKXParser {
public:
    int yylex() override;
    void yylexline();
    void Init() override {
        TKXParser::Init();
        if (const kx::TKXLineRec* l = Line())
            SetInput(l->Text, l->Length, '\x01');
        else
            ClearInput();
    }
    void ParseLine(kx::TKXLineRec* Prev, kx::TKXLineRec* Line) override {
        if (LineScan)
            ParseLineWith(Prev, Line, [this] { yylexline(); });
        else
            ParseLineWith(Prev, Line, [this] { yyput(yylex()); });
        ClearInput();
    }

    bool LineScan = true;
    int Calls = 0; // of the action that does not move
};
