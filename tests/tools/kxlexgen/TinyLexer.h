// A small scanner over one line of text, generated from Tiny.kxl, for the
// matching-discipline tests of the lexer runtime.
#pragma once

#include "kxtextedit/KXLexers.h"

#include <string>
#include <vector>

enum TTinyToken {
    tkKeyword = 1,
    tkIdent,
    tkNumber,
    tkAB,
    tkABC,
    tkHashAtStart,
    tkHash,
    tkBlank,
    tkQuote,
    tkStrBody,
    tkLineEnd,
    tkPlus,
    tkMinus,
    tkComment,
    tkPercentAtStart,
    tkEquals
};

class TTinyLexer : public kx::TKXLexer {
public:
    struct TToken {
        int Start, Length, Value;
        friend bool operator==(const TToken&, const TToken&) = default;
    };

    // Publish the line for in-place reading instead of serving get_char.
    bool InPlace = false;
    bool RejectKeywords = false;
    bool RejectABC = false;
    int XRejects = 0;
    std::string Skipped; // characters handed to put_char

    // Scans Line as the line parser does: Init, yyclear, the start state-range,
    // then yylex until the line end is consumed.
    std::vector<TToken> ScanLine(const std::string& Line, uint64_t StateRange = 0) {
        yyclear();
        StartStateRange(StateRange);
        return ScanNext(Line);
    }
    // The next line of a text: the scanner goes on from where the last one ended.
    std::vector<TToken> ScanNext(const std::string& Line) {
        FLine = Line;
        Init();
        if (InPlace)
            SetInput(FLine.data(), int(FLine.size()), '\x01');
        else
            ClearInput();
        std::vector<TToken> tokens;
        ScanTokens(tokens);
        return tokens;
    }
    virtual ~TTinyLexer() = default;

    char get_char() override {
        const int p = FPos++;
        if (p < int(FLine.size())) return FLine[size_t(p)] ? FLine[size_t(p)] : '\x01';
        if (p == int(FLine.size())) return '\n';
        return 0;
    }
    void unget_char(char) override {
        if (FPos > 0) --FPos;
    }
    void put_char(char c) override { Skipped.push_back(c); }
    char charatpos(int p) override {
        if (p < 1 || p > int(FLine.size()) + 1) return 0;
        return p <= int(FLine.size()) ? (FLine[size_t(p - 1)] ? FLine[size_t(p - 1)] : '\x01')
                                      : '\n';
    }
    bool eol() const { return FPos > int(FLine.size()); }
    // A run of '=' is one token: moves the scan position over the rest.
    void SkipEquals() {
        while (FPos < int(FLine.size()) && FLine[size_t(FPos)] == '=') ++FPos;
    }
    int yylex() override;

protected:
    // Token by token through yylex.
    virtual void ScanTokens(std::vector<TToken>& Tokens) {
        while (!eol()) {
            const int v = yylex();
            Tokens.push_back({FTokenStart, std::min(FPos, int(FLine.size())) - FTokenStart, v});
        }
    }
    int LineLength() const { return int(FLine.size()); }

private:
    std::string FLine;
};

// The same rules, generated without the class index: the driver searches
// each state's transitions.
class TTinyLexerSearch : public TTinyLexer {
public:
    int yylex() override;
};

// The same rules with the automaton as code (the path of a line scan); it
// runs on in-place input only, the other inputs take the tables.
class TTinyLexerDirect : public TTinyLexer {
public:
    int yylex() override;
};

// The same rules as a line scan (the path of the language parsers): the
// generated routine runs the plain Return(value) rules itself and hands
// tokens over through yyput and yyputrun.
class TTinyLexerLine : public TTinyLexer {
public:
    int yylex() override;
    void yylexline();
    bool yyput(int Value) {
        FTokens->push_back({FTokenStart, std::min(FPos, LineLength()) - FTokenStart, Value});
        return !eol();
    }
    bool yyputrun(int Start, int End, int Value) {
        FTokens->push_back({Start, std::min(End, LineLength()) - Start, Value});
        return End <= LineLength();
    }
    void yyprogress(int) {}

protected:
    void ScanTokens(std::vector<TToken>& Tokens) override {
        FTokens = &Tokens;
        while (!eol()) yylexline();
    }

private:
    std::vector<TToken>* FTokens = nullptr;
};
