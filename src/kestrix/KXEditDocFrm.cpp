/*
 * Defines the settings of the text view and the document window, and implements the MDI child
 * frame that uses the latter. Registration has to come before the first window, because the nodes
 * are looked up by path and a missing one is skipped. A change link passes later changes of the
 * title setting to OptChange. The maximized state is read once while a window is constructed and
 * written when the last one goes.
 */
#include "kestrix/KXEditDocFrm.h"

#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPreferences.h"
#include "platform/gui/Forms.h"

namespace kestrix {

VCL_IMPLEMENT_CLASS(TDocumentFormTemplate, dv::TCustomDVForm)
VCL_IMPLEMENT_CLASS(TKXEditDocForm, TDocumentFormTemplate)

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

// The names under "SyntaxEditor" must match the view's own name list letter for letter, including
// "ShowLineNumnbers"; a name changed in one place is no longer found from the other.
void RegisterEditDocPreferences(dv::TDVPreferenceNode& Root) {
    RegisterPreferenceTable(Root, "SyntaxEditor", pvtString, dv::psBoth, kSyntaxEditorPreferences);
    RegisterPreferenceTable(Root, "DocumentForm", pvtString, dv::psBoth, kDocumentFormPreferences);
}

namespace {

dv::TDVPreferenceNode* DocumentForm(std::string_view Name) {
    return dv::DocManager().Preferences().Find("DocumentForm." + std::string(Name));
}

} // namespace

TDocumentFormTemplate::TDocumentFormTemplate(vcl::TComponent* AOwner) : TCustomDVForm(AOwner) {
    SetFormStyle(vcl::fsMDIChild);
    SetShowHint(true);
    SetAcceptFiles(true);
    FLink = std::make_unique<dv::TDVPreferenceChangeLink>();
    FLink->OnChange = [this](dv::TDVPreferenceChangeLink*, dv::TDVPreferenceNode* n) {
        OptChange(n);
    };
    // A registered default alone does not maximize the window: the value must have been stored or
    // changed. With another document window open, the setting is not consulted.
    if (vcl::Application()->MainForm() && OnlyChild())
        if (dv::TDVPreferenceNode* m = DocumentForm("Maximized");
            m && m->GetAsBoolean(dv::viValue) && (m->IsStored() || m->GetChanged()))
            SetWindowState(vcl::wsMaximized);
    // Registering covers later changes, and the direct call applies the present value. Inside this
    // constructor the virtual call reaches this class's OptChange, even if a derived class
    // overrides it.
    if (dv::TDVPreferenceNode* f = DocumentForm("FullPathInTitle")) {
        f->RegisterChanges(FLink.get());
        OptChange(f);
    }
}

// Defined here because the header merely forward-declares the change link, and unique_ptr needs
// the complete type to delete it.
TDocumentFormTemplate::~TDocumentFormTemplate() = default;

// Comparing with this gives the right answer whether or not the window is already in the main
// form's child list. No main form gives false; an empty child list gives true.
bool TDocumentFormTemplate::OnlyChild() const {
    vcl::TCustomForm* main = vcl::Application()->MainForm();
    if (!main) return false;
    for (int i = 0; i < main->MDIChildCount(); ++i)
        if (main->MDIChildren(i) != this) return false;
    return true;
}

// With two windows open, closing the first writes nothing and closing the second stores its state.
// The manager is fetched as a pointer and tested, so a window can also go when there is none. The
// inherited call comes last, while the window state can still be read before it.
void TDocumentFormTemplate::BeforeDestruction() {
    if (OnlyChild())
        if (dv::TDocManager* dm = dv::DocManagerInstance())
            if (dv::TDVPreferenceNode* m = dm->Preferences().Find("DocumentForm.Maximized"))
                m->SetAsBoolean(dv::viValue, WindowState() == vcl::wsMaximized);
    TCustomDVForm::BeforeDestruction();
}

void TDocumentFormTemplate::OptChange(dv::TDVPreferenceNode* Node) {
    if (Node->Name() == "FullPathInTitle") SetFullPathInTitle(Node->GetAsBoolean(dv::viValue));
}

TKXEditDocForm::TKXEditDocForm(vcl::TComponent* AOwner) : TDocumentFormTemplate(AOwner) {
    // True is the fallback for a missing setting; where the node exists, the next line replaces it
    // with the stored choice.
    SetFullPathInTitle(true);
    if (dv::TDVPreferenceNode* f = DocumentForm("FullPathInTitle")) OptChange(f);
}

} // namespace kestrix
