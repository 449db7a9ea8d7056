#include "kestrix/KXEditDocFrm.h"

#include "dvvcl/DVPreferences.h"

namespace kestrix {

VCL_IMPLEMENT_CLASS(TKXEditDocForm, dv::TCustomDVForm)

namespace {

using dv::pvtBoolean;
using dv::pvtInteger;
using dv::pvtString;

// "ShowLineNumnbers" is the stored name of the line-number switch.
constexpr dv::TDVPreferenceDef kSyntaxEditorPreferences[] = {
    {"ShowWhiteSpace", pvtBoolean, 0, nullptr},
    {"ShowLineNumnbers", pvtBoolean, 0, nullptr},
    {"Font", pvtString, 0, "Courier New"},
    {"FontSize", pvtInteger, 10, nullptr},
    {"ShowRightEdge", pvtBoolean, 1, nullptr},
    {"RightEdgeOffset", pvtInteger, 80, nullptr},
    {"ShowGutter", pvtBoolean, 1, nullptr},
    {"GutterWidth", pvtInteger, 30, nullptr},
    {"ShowLineEnds", pvtBoolean, 0, nullptr},
    {"AutoIndent", pvtBoolean, 1, nullptr},
    {"AutoTab", pvtBoolean, 1, nullptr},
    {"DisableBSAtSOL", pvtBoolean, 0, nullptr},
    {"FindWordUnderCursor", pvtBoolean, 1, nullptr},
    {"IndentCount", pvtInteger, 2, nullptr},
    {"IndentWithTab", pvtBoolean, 1, nullptr},
    {"InsertTabs", pvtBoolean, 0, nullptr},
    {"SaveSpaces", pvtBoolean, 0, nullptr},
    {"TabDefault", pvtInteger, 4, nullptr},
    {"FoldOnOpen", pvtBoolean, 1, nullptr},
    {"Folding", pvtBoolean, 1, nullptr},
    {"HighLightBraces", pvtBoolean, 1, nullptr},
    {"HighLightCurrentLine", pvtBoolean, 1, nullptr},
};

constexpr dv::TDVPreferenceDef kDocumentFormPreferences[] = {
    {"Maximized", pvtBoolean, 0, nullptr},
    {"FullPathInTitle", pvtBoolean, 0, nullptr},
};

} // namespace

void RegisterEditDocPreferences(dv::TDVPreferenceNode& Root) {
    RegisterPreferenceTable(Root, "SyntaxEditor", pvtString, dv::psBoth, kSyntaxEditorPreferences);
    RegisterPreferenceTable(Root, "DocumentForm", pvtString, dv::psBoth, kDocumentFormPreferences);
}

TKXEditDocForm::TKXEditDocForm(vcl::TComponent* AOwner) : TCustomDVForm(AOwner) {
    SetFormStyle(vcl::fsMDIChild);
}

} // namespace kestrix
