/*
 * Ties the text view to the application's settings, popup menu and status bar. Settings flow in
 * through Apply, at construction and again from the change link, and toggles made in the view flow
 * back through WriteOwnChange, with FOwnChange keeping that write from returning. The four status
 * panels exist while the view is active, and a non-null FCaretPanel is the sign that they do.
 * Drawing can also report the first paint and end the program when the environment asks for it.
 */
#include "kestrix/KXEditVw6.h"

#include "dvtoolbars/TBXStatusBar.h"
#include "dvvcl/DVActions.h"
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPreferences.h"
#include "kestrix/MainFrm.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/gui/Forms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kestrix {

VCL_IMPLEMENT_CLASS(TKXEditView6, kx::TKXEditView)

const char* const TKXEditView6::kSyntaxEditorNames[22] = {
    "ShowWhiteSpace",      "ShowLineNumnbers",     "Font",          "FontSize",
    "ShowRightEdge",       "RightEdgeOffset",      "ShowGutter",    "GutterWidth",
    "ShowLineEnds",        "AutoIndent",           "AutoTab",       "DisableBSAtSOL",
    "FindWordUnderCursor", "IndentCount",          "IndentWithTab", "InsertTabs",
    "SaveSpaces",          "TabDefault",           "FoldOnOpen",    "Folding",
    "HighLightBraces",     "HighLightCurrentLine",
};

namespace {

// Null when the setting is not registered; callers test the result before use.
dv::TDVPreferenceNode* SyntaxEditor(std::string_view Name) {
    return dv::DocManager().Preferences().Find("SyntaxEditor." + std::string(Name));
}

// Keeps a node's update bracket closed on every way out.
struct TNodeUpdate {
    dv::TDVPreferenceNode* Node;
    // The node must not be null, as it is used at once.
    explicit TNodeUpdate(dv::TDVPreferenceNode* n) : Node(n) { Node->BeginUpdate(); }
    ~TNodeUpdate() { Node->EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate, so copying is ruled out.
    TNodeUpdate(const TNodeUpdate&) = delete;
    TNodeUpdate& operator=(const TNodeUpdate&) = delete;
};

} // namespace

TKXEditView6::TKXEditView6(vcl::TComponent* AOwner) : TKXEditView(AOwner) {
    SetAlign(vcl::alClient);
    // The design values; the settings below override the most of them.
    SetCursor(vcl::crIBeam);
    SetGutterWidth(30);
    SetShowGutter(true);
    SetShowRightEdge(true);
    SetRightEdgeOffset(80);
    SetViewLineNumbers(false);
    SetLineSelectionCursor(1000);
    SetExecShortCuts(false); // keys reach the view through the editor actions
    SetHideSelection(false);
    // Holds just until the loop below applies "Folding", whose registered default is on. It
    // remains in force if that setting is missing.
    SetFolding(false);
    SetFindWordUnderCursor(true);
    SetHighlightCurrentLine(true);

    FLink = std::make_unique<dv::TDVPreferenceChangeLink>();
    FLink->OnChange = [this](dv::TDVPreferenceChangeLink*, dv::TDVPreferenceNode* n) {
        OptChange(n);
    };
    // Each node found is subscribed to and applied at once, so the view starts with the current
    // values. For a name that is not found the design value above stays.
    for (const char* name : kSyntaxEditorNames)
        if (dv::TDVPreferenceNode* n = SyntaxEditor(name)) {
            TNodeUpdate update(n);
            n->RegisterChanges(FLink.get());
            Apply(n);
        }
    // The toggle handlers are assigned after the loop, so applying the initial settings cannot
    // reach WriteOwnChange.
    OnToggleViewWhiteSpace = [this](vcl::TObject*) {
        WriteOwnChange("ShowWhiteSpace", ViewWhiteSpace());
    };
    OnToggleViewLineNumbers = [this](vcl::TObject*) {
        WriteOwnChange("ShowLineNumnbers", ViewLineNumbers());
    };
    OnToggleViewLineEnds = [this](vcl::TObject*) {
        WriteOwnChange("ShowLineEnds", ViewLineEnds());
    };
    OnUpdateCaret = [this](vcl::TObject*, vcl::TPoint p) { CaretMoved(p); };
    OnColumnModeChanged = [this](vcl::TObject*) { UpdateModePanels(); };
    OnOvrModeChanged = [this](vcl::TObject*) { UpdateModePanels(); };
    CreatePopupMenu();
    OnFindEnd = [](vcl::TObject*, bool&) {
        if (TMainForm* m = MainForm()) m->ShowStatusHint("Ende des Bereiches erreicht");
    };
}

// The status bar belongs to the main window and can outlive the view, so panels still shown must
// be taken out here. After a normal deactivation this does nothing.
TKXEditView6::~TKXEditView6() {
    RemovePanels();
}

// The menu takes its actions from the main window, so without one the view gets no popup menu. The
// items are owned by the view.
void TKXEditView6::CreatePopupMenu() {
    TMainForm* m = MainForm();
    if (!m) return;
    auto* popup = new vcl::TPopupMenu(this);
    // With an action the item follows that action and the caption argument is unused; without one
    // the caption is set, where "-" makes a separator.
    auto add = [this](vcl::TMenuItem* parent, std::string_view caption, dv::TDVAction* action) {
        auto* item = new vcl::TMenuItem(this);
        if (action)
            item->SetAction(action);
        else
            item->SetCaption(caption);
        parent->Add(item);
        return item;
    };
    for (const char* name : {"EditCut", "EditCopy", "EditPaste"})
        add(popup->Items(), "", m->FindAction(name));
    add(popup->Items(), "-", nullptr);
    for (auto [caption, prefix] : {std::pair{"Lesezeichen umschalten", "EditToggleBookmark"},
                                   std::pair{"Gehe zu Lesezeichen", "EditGotoBookmark"}}) {
        vcl::TMenuItem* sub = add(popup->Items(), caption, nullptr);
        // Prefix and digit must give the names in the action table, for example
        // "EditGotoBookmark7".
        for (int i = 0; i < 10; ++i)
            add(sub, "", m->FindAction(std::string(prefix) + std::to_string(i)));
    }
    add(popup->Items(), "-", nullptr)->SetVisible(false);
    vcl::TMenuItem* props = add(popup->Items(), "Eigenschaften", nullptr);
    props->SetVisible(false);
    props->SetEnabled(false);
    SetPopupMenu(popup);
}

// Picks the setter by node name and ignores unknown names, so a new setting needs a branch here as
// well as an entry in the name list. The lambdas put off the read, so a node is read just as the
// type its branch expects. The indent count is raised to at least 0 before the cast, since -1 as
// unsigned would become 4294967295.
void TKXEditView6::Apply(dv::TDVPreferenceNode* Node) {
    const std::string& n = Node->Name();
    auto b = [Node] { return Node->GetAsBoolean(dv::viValue); };
    auto i = [Node] { return Node->GetAsInteger(dv::viValue); };
    if (n == "ShowWhiteSpace")
        SetViewWhiteSpace(b());
    else if (n == "ShowLineNumnbers")
        SetViewLineNumbers(b());
    else if (n == "Font")
        Font()->SetName(Node->GetAsString(dv::viValue));
    else if (n == "FontSize")
        Font()->SetSize(i());
    else if (n == "ShowGutter")
        SetShowGutter(b());
    else if (n == "GutterWidth")
        SetGutterWidth(i());
    else if (n == "ShowRightEdge")
        SetShowRightEdge(b());
    else if (n == "RightEdgeOffset")
        SetRightEdgeOffset(i());
    else if (n == "ShowLineEnds")
        SetViewLineEnds(b());
    else if (n == "FindWordUnderCursor")
        SetFindWordUnderCursor(b());
    else if (n == "TabDefault")
        SetTabDefault(i());
    else if (n == "Folding")
        SetFolding(b());
    else if (n == "FoldOnOpen")
        SetFoldOnOpen(b());
    else if (n == "HighLightBraces")
        SetHighLightBraces(b());
    else if (n == "HighLightCurrentLine")
        SetHighlightCurrentLine(b());
    else if (n == "AutoIndent")
        SetAutoIndent(b());
    else if (n == "AutoTab")
        SetAutoTab(b());
    else if (n == "DisableBSAtSOL")
        SetDisableBSAtSOL(b());
    else if (n == "IndentCount")
        SetIndentCount(unsigned(std::max(i(), 0)));
    else if (n == "IndentWithTab")
        SetIndentWithTab(b());
    else if (n == "InsertTabs")
        SetInsertTabs(b());
    else if (n == "SaveSpaces")
        SetSaveSpaces(b());
}

void TKXEditView6::OptChange(dv::TDVPreferenceNode* Node) {
    // The view already has the state it is writing, so the notification caused by its own write is
    // dropped.
    if (FOwnChange) return;
    TNodeUpdate update(Node);
    Apply(Node);
}

void TKXEditView6::WriteOwnChange(const char* Name, bool Value) {
    dv::TDVPreferenceNode* n = SyntaxEditor(Name);
    if (!n) return;
    // An equal value is not written, so a toggle that merely reflects the setting causes no change
    // notification.
    if (n->GetAsBoolean(dv::viValue) == Value) return;
    FOwnChange = true;
    // Clears the flag on leaving the function, even if the write throws. If it stayed set, the
    // view would stop following its settings.
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FOwnChange};
    n->SetAsBoolean(dv::viValue, Value);
}

// ---- status-bar panels

void TKXEditView6::DoActivateView(bool Activate, bool NotifyFrame) {
    TKXEditView::DoActivateView(Activate, NotifyFrame);
    // The panels are added first because UpdateModePanels returns at once when there are none.
    if (Activate) {
        AddPanels();
        UpdateModePanels();
    } else {
        RemovePanels();
    }
}

void TKXEditView6::AddPanels() {
    TMainForm* m = MainForm();
    // A repeated activation finds the panels in place and adds no second set.
    if (!m || FCaretPanel) return;
    dv::TTBXStatusBar* bar = m->StatusBar();
    bar->BeginUpdate();
    // The caret panel goes to index 1 and the loop puts the others at 2, 3 and 4, giving the order
    // caret, COL, ÜB, READ behind the bar's first panel. Their width is measured from the longest
    // text they show plus two spaces, so it stays fixed while the text comes and goes.
    FCaretPanel = bar->Insert(1);
    FCaretPanel->Alignment = dv::paCenter;
    FCaretPanel->Size = 150;
    int at = 2;
    for (auto [panel, caption] : {std::pair{&FColPanel, "COL"}, std::pair{&FOvrPanel, "ÜB"},
                                  std::pair{&FReadPanel, "READ"}}) {
        *panel = bar->Insert(at++);
        (*panel)->Alignment = dv::paCenter;
        (*panel)->Size = bar->TextWidth(std::string(caption) + "  ");
    }
    bar->EndUpdate();
    // Fills the caret panel now, so that it shows a position before the caret first moves.
    const vcl::TPoint p = GetCursorPos();
    CaretMoved({p.X, p.Y});
}

// AddPanels sets the four pointers together, so testing one is enough. They are cleared even when
// there is no main window, which makes a second call harmless and lets a later activation add new
// panels.
void TKXEditView6::RemovePanels() {
    if (!FCaretPanel) return;
    if (TMainForm* m = MainForm()) {
        dv::TTBXStatusBar* bar = m->StatusBar();
        bar->BeginUpdate();
        for (dv::TTBXStatusPanel* p : {FCaretPanel, FColPanel, FOvrPanel, FReadPanel})
            bar->Remove(p);
        bar->EndUpdate();
    }
    FCaretPanel = FColPanel = FOvrPanel = FReadPanel = nullptr;
}

void TKXEditView6::CaretMoved(vcl::TPoint Pos) {
    if (!FCaretPanel) return;
    // Pos counts from zero and the display from one: X = 0, Y = 4 reads "Z: 5, Sp: 1".
    FCaretPanel->Caption = vcl::Format("Z: %d, Sp: %d", Pos.Y + 1, Pos.X + 1);
    if (TMainForm* m = MainForm()) m->StatusBar()->Changed();
}

// A mode that is off empties its panel's text but keeps the panel, so the neighbours do not shift.
// A view without a document shows no READ.
void TKXEditView6::UpdateModePanels() {
    if (!FCaretPanel) return;
    FColPanel->Caption = ColumnSelection() ? "COL" : "";
    FOvrPanel->Caption = OvrMode() ? "ÜB" : "";
    FReadPanel->Caption = Document() && Document()->ReadOnly() ? "READ" : "";
    if (TMainForm* m = MainForm()) m->StatusBar()->Changed();
}

// The start-up benchmark asks (through KESTRIX_EXIT_AFTER_FIRST_PAINT) to
// hear when the first document view has painted (one line on stdout) and
// then to end the program. With KESTRIX_OPEN_RECENT it waits for the view of
// that file, opened from the recent-files list, and reports the milliseconds
// since the click ("painted 123.4").
void TKXEditView6::DoDraw(vcl::TCanvas& Canvas) {
    // The inherited drawing comes first, so the report follows a finished paint.
    TKXEditView::DoDraw(Canvas);
    // Shared by all views of the class, so the report is made at most once per run.
    static bool reported = false;
    if (reported || !GetDocument() || !std::getenv("KESTRIX_EXIT_AFTER_FIRST_PAINT")) return;
    const char* recent = std::getenv("KESTRIX_OPEN_RECENT");
    // Another file's view returns before the flag is set, so the awaited view can still report
    // later.
    if (recent && GetDocument()->Filename() != recent) return;
    reported = true;
    if (recent)
        std::printf("painted %.1f\n", std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - RecentClickTime())
                                          .count());
    else
        std::fputs("painted\n", stdout);
    // Output to a pipe is usually buffered; flushing hands the line to the reader before the
    // program is told to end.
    std::fflush(stdout);
    dv::DocManager().Terminate();
}

} // namespace kestrix
