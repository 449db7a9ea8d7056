/*
 * Shows the MDI children of the main form as rows and applies the buttons to the selected ones.
 * The constructor collects the windows once, sorts them and stores each window's pointer in its
 * row; SelectedForms later turns the selected rows back into windows for the three actions. Rows
 * are taken out only by CloseWindowsClick, so a window opened while the dialog is up does not
 * appear. Activating ends the dialog with mrOk, whereas saving and closing windows leave it open
 * for further work.
 */
#include "kestrix/DVWindowsDlg.h"

#include "dvvcl/DVDocuments.h"
#include "dvvcl/DVForms.h"
#include "kestrix/DialogSetup.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/StdCtrls.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrix {

VCL_IMPLEMENT_CLASS(TDVWindowsDialog, vcl::TForm)

TDVWindowsDialog::TDVWindowsDialog(vcl::TComponent* AOwner) : TForm(AOwner) {
    SetUpDialog(*this, "DVWindowsDialog", "Fenster", 486, 260);
    FList = new vcl::TListView(this);
    FList->SetName("ListView1");
    FList->SetBounds(8, 8, 350, 244);
    FList->SetViewStyle(vcl::vsReport);
    FList->SetMultiSelect(true);
    FList->AddColumn("Name", 100);
    FList->AddColumn("Pfad", 250);
    FList->SetParent(this);
    // UpdateButtons uses the three action buttons without a null test, so no row may be added or
    // selected before they are created below.
    FList->OnSelectItem = [this](vcl::TObject*) { UpdateButtons(); };
    // A double click with nothing selected is ignored.
    FList->OnDblClick = [this](vcl::TObject*) {
        if (FList->SelCount() > 0) ActivateClick();
    };
    // A button made with mrNone leaves the dialog open and acts through its OnClick alone;
    // mrCancel closes the dialog without a handler.
    auto button = [this](const char* name, const char* caption, int top, int result) {
        auto* b = new vcl::TButton(this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetBounds(366, top, 112, 25);
        b->SetModalResult(result);
        b->SetParent(this);
        return b;
    };
    FActivate = button("ActivateButton", "&Aktivieren", 8, vcl::mrNone);
    FActivate->SetDefault(true);
    FActivate->OnClick = [this](vcl::TObject*) { ActivateClick(); };
    FSave = button("SaveButton", "Speichern", 40, vcl::mrNone);
    FSave->OnClick = [this](vcl::TObject*) { SaveClick(); };
    FCloseWindows = button("CloseWindowsButton", "Fenster schließen", 72, vcl::mrNone);
    FCloseWindows->OnClick = [this](vcl::TObject*) { CloseWindowsClick(); };
    button("CloseButton", "Schließen", 104, vcl::mrCancel)->SetCancel(true);
    button("HelpButton", "Hilfe", 227, vcl::mrNone)->SetVisible(false);

    // One entry per document window, sorted by its text: the document's
    // title and file name for a frame, else the window's caption.
    vcl::TCustomForm* main = vcl::Application()->MainForm();
    struct TEntry {
        std::string Name, Path;
        vcl::TCustomForm* Form;
    };
    std::vector<TEntry> entries;
    if (main && main->FormStyle() == vcl::fsMDIForm)
        for (int i = 0; i < main->MDIChildCount(); ++i) {
            vcl::TCustomForm* f = main->MDIChildren(i);
            // The caption and an empty path stand in for windows that are no document frame or
            // have no active document; otherwise the whole entry is replaced.
            TEntry e{f->Caption(), "", f};
            if (auto* frame = dynamic_cast<dv::TCustomDVForm*>(f))
                if (dv::TCustomDocument* d = frame->GetActiveDocument())
                    e = {d->Title(), d->Filename(), f};
            entries.push_back(e);
        }
    // Equal names are ordered by path, so two documents titled "a.txt" from x and y stay in the
    // order x, y. Entries alike in both keep the order of the MDI children. The comparison is by
    // bytes and case counts: "Z" comes before "a".
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return a.Name != b.Name ? a.Name < b.Name : a.Path < b.Path;
    });
    for (const TEntry& e : entries) {
        // The pointer goes in as a TCustomForm, the type SelectedForms casts it back to without a
        // check; change both places together.
        const int i = FList->AddItem(e.Name, {e.Path}, -1, e.Form);
        // The active window's row starts out selected, so Enter can activate it at once.
        if (main && e.Form == main->ActiveMDIChild()) FList->SetSelected(i, true);
    }
    // Needed even when no row was selected: with an empty list this call is what disables the
    // buttons.
    UpdateButtons();
}

void TDVWindowsDialog::UpdateButtons() {
    const bool any = FList->SelCount() > 0;
    for (vcl::TButton* b : {FActivate, FSave, FCloseWindows}) b->SetEnabled(any);
}

namespace {

// Collects the windows in row order, that is, sorted by name and path. The result is a separate
// list, so callers can change rows or close windows while walking it.
std::vector<vcl::TCustomForm*> SelectedForms(vcl::TListView* List) {
    std::vector<vcl::TCustomForm*> r;
    for (int i = 0; i < List->ItemCount(); ++i)
        if (List->Selected(i)) r.push_back(static_cast<vcl::TCustomForm*>(List->Items(i).Data));
    return r;
}

} // namespace

// With several rows selected only the topmost one is activated. An empty selection returns before
// the modal result is set, which keeps the dialog open.
void TDVWindowsDialog::ActivateClick() {
    std::vector<vcl::TCustomForm*> sel = SelectedForms(FList);
    if (sel.empty()) return;
    if (auto* frame = dynamic_cast<dv::TCustomDVForm*>(sel.front()))
        frame->ShowFrame();
    else
        sel.front()->Show();
    SetModalResult(vcl::mrOk);
}

// Selected windows without an active document are passed over silently.
void TDVWindowsDialog::SaveClick() {
    for (vcl::TCustomForm* f : SelectedForms(FList))
        if (auto* frame = dynamic_cast<dv::TCustomDVForm*>(f))
            if (dv::TCustomDocument* d = frame->GetActiveDocument()) d->FileSave();
}

void TDVWindowsDialog::CloseWindowsClick() {
    for (vcl::TCustomForm* f : SelectedForms(FList)) f->Close();
    // Runs from the last row to the first because a deletion moves the later rows up. With rows 1
    // and 2 selected it removes 2, then 1; counting upwards, removing 1 would turn row 2 into row
    // 1 and the loop would step past it.
    for (int i = FList->ItemCount() - 1; i >= 0; --i)
        if (FList->Selected(i)) FList->DeleteItem(i);
    UpdateButtons();
}

} // namespace kestrix
