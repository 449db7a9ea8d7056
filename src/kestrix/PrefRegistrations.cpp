#include "kestrix/PrefRegistrations.h"

#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPreferences.h"
#include "kestrix/KXEditDocFrm.h"
#include "kestrix/MainFrm.h"

namespace kestrix {

namespace {

using dv::pvtBoolean;
using dv::pvtInteger;
using dv::pvtString;

// 0 large icons, 1 small icons, 2 list, 3 details.
constexpr dv::TDVPreferenceDef kFileNewDialogPreferences[] = {
    {"ViewStyle", pvtInteger, 0, nullptr},
};

constexpr dv::TDVPreferenceDef kHTMLViewPreferences[] = {
    {"Toolbars", pvtString, 0, ""},
    {"AllowResizing", pvtBoolean, 0, nullptr},
    {"HomePage", pvtString, 0, ""},
    {"SearchPage", pvtString, 0, ""},
};

} // namespace

void RegisterPendingOwnerPreferences(dv::TDVPreferenceNode& Root) {
    RegisterPreferenceTable(Root, "FileNewDialog", pvtString, dv::psLocalOnly,
                            kFileNewDialogPreferences);
    RegisterPreferenceTable(Root, "HTMLView", pvtString, dv::psLocalOnly, kHTMLViewPreferences);
}

void RegisterApplicationPreferences(dv::TDVPreferenceNode& Root) {
    RegisterMainFormPreferences(Root);       // MainForm, History Lists
    dv::RegisterDocManagerPreferences(Root); // Common
    RegisterEditDocPreferences(Root);        // SyntaxEditor, DocumentForm
    RegisterPendingOwnerPreferences(Root);   // FileNewDialog, HTMLView
}

} // namespace kestrix
