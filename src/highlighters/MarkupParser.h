// What the HTML and XML highlighters share: angle brackets as braces, the
// four markup formats and the error mark of a line. A C++ helper only: the
// language classes name TKXParser as their parent class.
#pragma once

#include "highlighters/ScanMoves.h"

namespace kx {

class TKXMarkupParser : public TKXInPlaceParser {
public:
    explicit TKXMarkupParser(vcl::TComponent* AOwner = nullptr) : TKXInPlaceParser(AOwner) {
        SetBraces(MakeCharSet("()<>[]{}"), MakeCharSet("(<[{"), MakeCharSet(")>]}"));
    }
    // As the plain parser's, and < and > pair with each other.
    char BraceOpposite(char Ch) override {
        if (Ch == '<') return '>';
        if (Ch == '>') return '<';
        return TKXParser::BraceOpposite(Ch);
    }

protected:
    struct TMarkupFormats {
        uint8_t SpecialChar, Tag, Attribute, Value;
    };
    // Appends the formats 34..37 with these names: special character (teal),
    // tag (maroon), attribute (green), all of the normal-text kind, and value
    // (purple, of the number kind); no font style.
    TMarkupFormats AddMarkupFormats(const char* SpecialChar, const char* Tag, const char* Attribute,
                                    const char* Value) {
        TMarkupFormats f;
        f.SpecialChar = AddFormat(SpecialChar, vcl::clTeal);
        f.Tag = AddFormat(Tag, vcl::clMaroon);
        f.Attribute = AddFormat(Attribute, vcl::clGreen);
        auto* v = new TKXDefNumberFormat(nullptr);
        v->SetCollection(FormatCollection());
        v->SetName(Value);
        v->SetFontStyle({});
        v->SetFGColor(vcl::clPurple);
        f.Value = uint8_t(v->Index());
        return f;
    }
    // The line holds an error.
    void MarkErrorLine() { Line()->Flags |= lfErrorLine; }
};

} // namespace kx
