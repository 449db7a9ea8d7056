/*
 * Fills the preference tree under Root by calling the owners' registration functions one after
 * another, then adding the HTMLView container from the table defined here.
 */
#include "kestrix/PrefRegistrations.h"

#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPreferences.h"
#include "kestrix/FileNewDlg.h"
#include "kestrix/KXEditDocFrm.h"
#include "kestrix/MainFrm.h"

namespace kestrix {

namespace {

using dv::pvtBoolean;
using dv::pvtString;

constexpr dv::TDVPreferenceDef kHTMLViewPreferences[] = {
    {"Toolbars", pvtString, 0, ""},
    {"AllowResizing", pvtBoolean, 0, nullptr},
    {"HomePage", pvtString, 0, ""},
    {"SearchPage", pvtString, 0, ""},
};

} // namespace

void RegisterPendingOwnerPreferences(dv::TDVPreferenceNode& Root) {
    RegisterPreferenceTable(Root, "HTMLView", pvtString, dv::psLocalOnly, kHTMLViewPreferences);
}

// Already includes RegisterPendingOwnerPreferences, so a caller that used both would register
// HTMLView twice. A new container's call belongs at its place in the stored tree's order.
void RegisterApplicationPreferences(dv::TDVPreferenceNode& Root) {
    RegisterMainFormPreferences(Root);       // MainForm, History Lists
    dv::RegisterDocManagerPreferences(Root); // Common
    RegisterEditDocPreferences(Root);        // SyntaxEditor, DocumentForm
    RegisterFileNewDialogPreferences(Root);  // FileNewDialog
    RegisterPendingOwnerPreferences(Root);   // HTMLView
}

} // namespace kestrix
