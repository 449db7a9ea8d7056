/*
 * Builds the application's main MDI window and ties it to the document manager, the settings and
 * the editor's find options. Static tables describe actions, menus and toolbars by component name,
 * and the constructor turns them into objects in a fixed order, because later steps look up what
 * earlier ones created. While the program runs, update handlers refresh undo captions and the
 * window list, and status messages are kept as flags that DoHint turns into the text and colour of
 * the message panel. Changed settings arrive in OptChange. The destructor writes toolbars and
 * histories back and unhooks the callbacks placed in global objects.
 */
#include "kestrix/MainFrm.h"

#include "dvtoolbars/DVTBXMRUList.h"
#include "dvtoolbars/TBXDockablePanel.h"
#include "dvtoolbars/TBXStatusBar.h"
#include "dvtoolbars/TBXToolbar.h"
#include "dvtoolbars/dvtb2kpref.h"
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVDocTemplates.h"
#include "dvvcl/DVPreferences.h"
#include "dvvcl/DVViews.h"
#include "kestrix/AboutBox.h"
#include "kestrix/DVWindowsDlg.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/EditorActionTable.h"
#include "kestrix/FileNewDlg.h"
#include "kestrix/OutputFrm.h"
#include "kestrix/TemplateIcons.h"
#include "kestrix/WorkspaceFrm.h"
#include "kxtextedit/KXActions.h"
#include "kxtextedit/KXFindOpts.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Themes.h"

#include <cstdlib>
#include <ctime>

namespace kestrix {

VCL_IMPLEMENT_CLASS(TMainForm, dv::TCustomDVForm)

using namespace kx;
using dv::KeyEntry;
using dv::TKeyEntry;

namespace {

// Set at the start of the constructor and cleared in the destructor, so MainForm() returns null
// before the window exists and after it is gone.
TMainForm* gMainForm = nullptr;

constexpr const char* kKindNotAvailable = "Diese Dokumentart ist noch nicht verfügbar.";

using dv::pvtBoolean;
using dv::pvtInteger;
using dv::pvtString;

// Integer and boolean rows carry their value in the third column, string rows in the fourth. The
// names are used again as paths such as "MainForm.ShowMRU" and as plain names in OptChange, so
// renaming a row means changing those places too.
constexpr dv::TDVPreferenceDef kMainFormPreferences[] = {
    {"Top", pvtInteger, 10, nullptr},
    {"Left", pvtInteger, 10, nullptr},
    {"Width", pvtInteger, 300, nullptr},
    {"Height", pvtInteger, 400, nullptr},
    {"Maximized", pvtBoolean, 0, nullptr},
    {"ShowMDITab", pvtBoolean, 1, nullptr},
    {"MDITabPos", pvtInteger, 1, nullptr},
    {"ShowMRU", pvtBoolean, 1, nullptr},
    {"FileMRU", pvtString, 0, ""},
    {"WorkspaceMRU", pvtString, 0, ""},
    {"MaxFileMRU", pvtInteger, 5, nullptr},
    {"MaxWorkspaceMRU", pvtInteger, 5, nullptr},
    {"ShowStatusbar", pvtBoolean, 1, nullptr},
    {"ShowClock", pvtBoolean, 0, nullptr},
    // The desktop here always counts as "XP or later".
    {"Style", pvtString, 0, "Default"},
    {"Toolbars", pvtString, 0, ""},
};

constexpr dv::TDVPreferenceDef kHistoryPreferences[] = {
    {"Find", pvtString, 0, ""},
    {"Replace", pvtString, 0, ""},
};

// Returns null for a path that is not registered, so callers test the result. It goes through
// DocManager(); the code that runs from the destructor uses DocManagerInstance() instead, whose
// result it checks for null.
dv::TDVPreferenceNode* Pref(std::string_view Path) {
    return dv::DocManager().Preferences().Find(Path);
}

// ---- the main action list

using TMakeAction = dv::TDVAction* (*)(vcl::TComponent*);
// Gives each action class a plain function of the same signature, so that a table row can hold a
// pointer to it. The owner passed on is the main window, which is what lets FindAction find the
// action later.
template <class T> dv::TDVAction* Make(vcl::TComponent* Owner) {
    return new T(Owner);
}

// The three helpers only add a flag bit, so they can be nested in any order:
// Shift(Ctrl(Alt(VK_TAB))) is the Tab key with all three modifiers set.
constexpr vcl::TShortCut Ctrl(uint16_t k) {
    return vcl::TShortCut(vcl::scCtrl | k);
}
constexpr vcl::TShortCut Alt(uint16_t k) {
    return vcl::TShortCut(vcl::scAlt | k);
}
constexpr vcl::TShortCut Shift(uint16_t k) {
    return vcl::TShortCut(vcl::scShift | k);
}

struct TMainActionDef {
    const char* Name;
    TMakeAction MakeAction;
    const char* Category;
    const char* Caption;
    // Up to two alternative key combinations. Entries left out of a row are zero, and
    // CreateActions skips zeros.
    TKeyEntry Keys[2];
    const char* Hint; // "short|long"; one text serves as both
    // A seam: the unit that runs it comes later, until then it stays disabled.
    bool Seam;
};

// The name in each row becomes the component name through which menus, toolbars and handlers find
// the action. A row that uses the plain TDVAction and is not a seam gets its behaviour from an
// OnExecute handler set in CreateActions or CreatePanels, so a new row of that kind needs a
// handler as well.
const TMainActionDef kMainActions[] = {
    {"FileNew",
     Make<dv::TDVNewAction>,
     "Datei",
     "&Neu...",
     {Ctrl('N')},
     "Neu...|Erstellt ein neues Dokument, Projekt oder einen Arbeitsbereich",
     false},
    {"FileOpen",
     Make<dv::TDVOpenAction>,
     "Datei",
     "Ö&ffnen...",
     {Ctrl('O')},
     "Öffnen...|Öffnet ein vorhandenes Dokument",
     false},
    {"FileClose",
     Make<dv::TDVCloseAction>,
     "Datei",
     "S&chließen",
     {},
     "Schließen|Schließt das Dokument",
     false},
    {"FileSave",
     Make<dv::TDVSaveAction>,
     "Datei",
     "&Speichern",
     {Ctrl('S')},
     "Speichern|Speichert das Dokument",
     false},
    {"FileCloseAll",
     Make<dv::TDVCloseAllAction>,
     "Datei",
     "Alle sc&hließen",
     {},
     "Alle schließen|Schließt alle offenen Fenster",
     false},
    {"FileSaveAs",
     Make<dv::TDVSaveAsAction>,
     "Datei",
     "Speichern &unter...",
     {},
     "Speichern unter|Speichert das Dokument unter neuem Namen",
     false},
    {"FileSaveAll",
     Make<dv::TDVSaveAllAction>,
     "Datei",
     "&Alles speichern",
     {},
     "Alles speichern|Speichert alle geöffneten Dateien",
     false},
    {"FilePrintSetup",
     Make<dv::TDVAction>,
     "Datei",
     "Drucker&einrichtung...",
     {},
     "Druckereinrichtung",
     true},
    {"FilePrint",
     Make<dv::TDVAction>,
     "Datei",
     "&Drucken...",
     {Ctrl('P')},
     "Drucken...|Druckt das Dokument oder Teile des Dokuments",
     true},
    {"FilePrintDirect",
     Make<dv::TDVAction>,
     "Datei",
     "Drucken",
     {},
     "Drucken|Druckt das Dokument oder Teile des Dokuments",
     true},
    {"FilePageSetup",
     Make<dv::TDVAction>,
     "Datei",
     "Seite ein&richten...",
     {},
     "Seite einrichten...|Ändert die Einstellungen des Seitenlayouts",
     true},
    {"FileApplicationExit",
     Make<dv::TDVApplicationExitAction>,
     "Datei",
     "Beenden",
     {},
     "Beenden|Beendet die Anwendung und fordert zum Speichern der Dateien auf",
     false},
    {"EditUndo",
     Make<dv::TDVUndoAction>,
     "Bearbeiten",
     "&Rückgängig",
     {Ctrl('Z'), Alt(vcl::VK_BACK)},
     "Rückgangig|Macht die letzte Aktion rückgängig",
     false},
    {"EditRedo",
     Make<dv::TDVRedoAction>,
     "Bearbeiten",
     "&Wiederrufen",
     {Ctrl('Y'), Shift(Alt(vcl::VK_BACK))},
     "Wiederrufen|Führt die zuletzt widerrufene Aktion erneut aus",
     false},
    {"EditCut",
     Make<dv::TDVCutAction>,
     "Bearbeiten",
     "&Ausschneiden",
     {Ctrl('X'), Shift(vcl::VK_DELETE)},
     "Ausschneiden|Schneidet die Auswahl aus und überträgt sie in die Zwischenablage",
     false},
    {"EditCopy",
     Make<dv::TDVCopyAction>,
     "Bearbeiten",
     "&Kopieren",
     {Ctrl('C'), Ctrl(vcl::VK_INSERT)},
     "Kopieren|Kopiert die Auswahl in die Zwischenablage",
     false},
    {"EditPaste",
     Make<dv::TDVPasteAction>,
     "Bearbeiten",
     "&Einfügen",
     {Ctrl('V'), Shift(vcl::VK_INSERT)},
     "Einfügen|Fügt den Inhalt der Zwischenablage an der Einfügemarke ein",
     false},
    {"EditDelete",
     Make<dv::TDVDeleteAction>,
     "Bearbeiten",
     "&Löschen",
     {vcl::VK_DELETE},
     "Löschen|Löscht die Auswahl",
     false},
    {"EditSelectAll",
     Make<dv::TDVSelectAllAction>,
     "Bearbeiten",
     "Alles &markieren",
     {Ctrl('A')},
     "Alles &markieren|Markiert das gesamte Dokument",
     false},
    // Focuses the search box.
    {"EditGotoFindCombo", Make<dv::TDVAction>, "Bearbeiten", "Suchen", {Ctrl('D')}, "", false},
    {"WindowNew",
     Make<dv::TDVWindowNewAction>,
     "Fenster",
     "N&eues Fenster",
     {},
     "Neues Fenster|Öffnet ein weiteres Fenster für das Dokument",
     false},
    {"WindowSplit",
     Make<dv::TDVSplitAction>,
     "Fenster",
     "&Teilen",
     {},
     "Teilen|Teilt das Fenster in Bereiche",
     false},
    {"WindowSplitVertical",
     Make<dv::TDVSplitVerticalAction>,
     "Fenster",
     "Vertikal teilen",
     {},
     "Vertikal teilen|Teilt das Fenster vertikal auf",
     false},
    {"WindowSplitHorizontal",
     Make<dv::TDVSplitHorizontalAction>,
     "Fenster",
     "Horizontal teilen",
     {},
     "Horizontal teilen|Teilt das Fenster horizontal auf",
     false},
    {"WindowNextPane",
     Make<dv::TDVNextPaneAction>,
     "Fenster",
     "Nächster Bereich",
     {Ctrl(Alt(vcl::VK_TAB)), vcl::VK_F6},
     "Nächster Bereich|Aktiviert den nächsten Bereich",
     false},
    {"WindowPrevPane",
     Make<dv::TDVPrevPaneAction>,
     "Fenster",
     "Vorheriger Bereich",
     {Shift(Ctrl(Alt(vcl::VK_TAB))), Shift(vcl::VK_F6)},
     "Vorheriger Bereich|Aktiviert den vorhergehenden Bereich",
     false},
    {"WindowNext",
     Make<dv::TDVWindowNextAction>,
     "Fenster",
     "Nä&chstes Fenster",
     {},
     "Nächstes Fenster|Aktiviert das nächste Fenster",
     false},
    {"WindowPrevious",
     Make<dv::TDVWindowPrevAction>,
     "Fenster",
     "&Vorhergehendes Fenster",
     {},
     "Vorhergehendes Fenster|Aktiviert das vorhergehende Fenster",
     false},
    {"WindowCascade",
     Make<dv::TDVWindowCascadeAction>,
     "Fenster",
     "Überla&ppend",
     {},
     "Überlappend|Ordnet die Fenster überlappend an",
     false},
    {"WindowTileVertical",
     Make<dv::TDVWindowTileVerticalAction>,
     "Fenster",
     "&Nebeneinander",
     {},
     "Nebeneinander|Ordnet die Fenster als vertikale, nicht überlappende Ausschnitte "
     "nebeneinander an",
     false},
    {"WindowTileHorizontal",
     Make<dv::TDVWindowTileHorizontalAction>,
     "Fenster",
     "Ü&bereinander",
     {},
     "Übereinander|Ordnet die Fenster als horizontale, nicht überlappende Ausschnitte "
     "übereinander an",
     false},
    {"WindowClose",
     Make<dv::TDVWindowClose>,
     "Fenster",
     "Sch&ließen",
     {},
     "Schließen|Schließt das Fenster",
     false},
    {"WindowCloseAll",
     Make<dv::TDVWindowCloseAll>,
     "Fenster",
     "Alle &schließen",
     {},
     "Alle schließen|Schließt alle offenen Fenster",
     false},
    {"WindowCloseAllDocuments",
     Make<dv::TDVCloseAllAction>,
     "Fenster",
     "Alle Dokumente sc&hließen",
     {},
     "Alle schließen|Schließt alle offenen Fenster",
     false},
    {"WindowDialog",
     Make<dv::TDVAction>,
     "Fenster",
     "&Fenster...",
     {},
     "Fenster...|Verwaltet die aktuell geöffneten Fenster",
     false},
    {"ViewWorkspace",
     Make<dv::TDVAction>,
     "Ansicht",
     "Arbeits&bereich",
     {Alt('0')},
     "Arbeitsbereich|Aktiviert das Fenster 'Arbeitsbereich'",
     false},
    {"ViewOutput",
     Make<dv::TDVAction>,
     "Ansicht",
     "Aus&gabe",
     {Alt('2')},
     "Ausgabe|Aktiviert das Fenster 'Ausgabe'",
     false},
    {"ExtrasPreferences",
     Make<dv::TDVAction>,
     "Extras",
     "&Einstellungen...",
     {},
     "Einstellungen...|Ändert die Programoptionen",
     true},
    {"ExtrasConfigureTools",
     Make<dv::TDVAction>,
     "Extras",
     "Externe Tools konfigurieren",
     {},
     "Konfiguriert externe Tools",
     true},
    {"InfoAction",
     Make<dv::TDVAction>,
     "Hilfe",
     "&Info",
     {},
     "Info|Zeigt Programminformationen und Urheberrechte an",
     false},
};

struct TWebActionDef {
    const char* Name;
    const char* Caption;
    // A single combination without a second alternative; 0 stands for no key.
    TKeyEntry Key;
};

// The web browser document kind comes later; its actions stay disabled.
const TWebActionDef kWebActions[] = {
    {"WebBrowserShow", "Browser anzeigen", Ctrl(Alt('R'))},
    {"WebHome", "Startseite", 0},
    {"WebURL", "Adresse", 0},
    {"WebNavigateBack", "&Zurück", Alt(vcl::VK_LEFT)},
    {"WebNavigateForward", "&Vorwärts", Alt(vcl::VK_RIGHT)},
    {"WebStopBrowser", "Abbrechen", 0},
    {"WebRefreshBrowser", "Aktualisieren", 0},
    {"WebSearch", "Suchen", 0},
    {"WebProperties", "Eigenschaften", 0},
    {"WebAddToFavorites", "Zu Favoriten hinzufügen", 0},
    {"WebSaveBackgroundAs", "Hintergrund speichern unter...", 0},
    {"WebCopyBackground", "Hintergrund kopieren", 0},
    {"WebShowPicture", "Bild anzeigen", 0},
    {"WebSavePictureAs", "Bild speichern unter...", 0},
    {"WebSaveTarget", "Ziel speichern unter...", 0},
    {"WebPrintTarget", "Ziel drucken", 0},
    {"WebOpenLink", "Link öffnen", 0},
    {"WebOpenLinkInNewWindow", "Link in neuem Fenster öffnen", 0},
    {"WebCopyShortCut", "Verknüpfung kopieren", 0},
};

struct TEditorHintDef {
    const char* Name;
    const char* Hint;
};

// These names belong to actions that FillEditorActionList creates. CreateActions uses the result
// of FindAction here without a null test, so each name must exist in the editor's action table.
const TEditorHintDef kEditorHints[] = {
    {"EditIndent", "Einzug vergrößern|Vergrößert den Einzug des ausgewählten Text"},
    {"EditUnIndent", "Einzug verkleinern|Verkleinert den Einzug des ausgewählten Text"},
    {"EditFind", "Suchen...|Sucht den angegebenen Text"},
    {"EditFindNext", "Suche wiederholen|Sucht das nächste Auftreten des angegebenen Textes"},
    {"EditReplace", "Ersetzen...|Ersetzt den angegebenen Text durch anderen Text"},
    {"EditToggleViewControlChars", "Kontrolzeichen ein/aus|Blendet Kontrolzeichen ein und aus"},
    {"EditToggleViewLineNumbers", "Zeilennummern ein/aus|Blendet die Zeilennummern ein und aus"},
    {"EditToggleContraction", "Faltung ein/ausblenden|Blendet die aktuelle Faltung eine oder aus"},
    {"EditExpand", "Faltung erweitern|Blendet die aktuelle Faltung ein"},
    {"EditExpandAll", "Alle Faltungen erweitern|Blendet alle Faltungen ein"},
    {"EditCollapse", "Faltung reduzieren|Blendet die aktuelle Faltung aus"},
    {"EditCollapseAll", "Alle Faltungen reduzieren|Blendet alle Faltungen aus"},
};

// ---- menus: action names, "-" for a separator, "#..." for a special entry.
struct TMenuDef {
    const char* Caption;
    // A "#" entry that addItems knows by name gets its own item or submenu. Any other "#" entry
    // becomes an invisible anchor named after it, so "#MRU" turns into a component called
    // "MRUAnchor".
    std::vector<const char*> Items;
    // A menu with false here is still created and added to the menu bar, but starts hidden.
    bool Visible = true;
};

const std::vector<TMenuDef>& MenuDefs() {
    static const std::vector<TMenuDef> defs = {
        {"&Datei",
         {"FileNew", "FileOpen", "FileClose", "-", "FileSave", "FileSaveAs", "FileSaveAll", "-",
          "FilePageSetup", "FilePrint", "-", "#MRU", "-", "FileApplicationExit"}},
        {"&Bearbeiten",
         {"EditUndo", "EditRedo", "-", "EditCut", "EditCopy", "EditPaste", "EditDelete",
          "EditSelectAll", "-", "EditFind", "EditReplace", "EditFindNext", "EditGoto", "-",
          "EditUnIndent", "EditIndent"}},
        {"&Ansicht",
         {"EditToggleViewControlChars", "EditToggleViewLineNumbers", "-", "#Faltung", "-",
          "ViewWorkspace", "ViewOutput", "#Web", "-", "#Toolbars", "-", "#Refresh", "-",
          "#Properties"}},
        {"&Projekt", {}, false},
        {"E&rstellen", {}, false},
        {"&Extras",
         {"#Tools", "-", "ExtrasConfigureTools", "-", "#Customize", "ExtrasPreferences"}},
        {"&Fenster",
         {"WindowNew", "WindowSplit", "WindowClose", "WindowCloseAllDocuments", "-", "WindowNext",
          "WindowPrevious", "-", "WindowCascade", "WindowTileHorizontal", "WindowTileVertical", "-",
          "#Windows", "WindowDialog"}},
        {"&Hilfe", {"InfoAction"}},
    };
    return defs;
}

// addItems calls itself with this list and the next one to fill the submenus behind "#Faltung" and
// "#Web".
const std::vector<const char*> kFoldMenu = {"EditExpand", "EditCollapse", "-", "EditExpandAll",
                                            "EditCollapseAll"};
const std::vector<const char*> kWebMenu = {
    "WebBrowserShow", "-", "WebNavigateBack", "WebNavigateForward", "-", "WebHome", "WebSearch"};

// ---- toolbars: action name and freedesktop icon name; "-" a separator,
// "#Search" and "#Address" the hosted boxes.
struct TToolItemDef {
    // Either the name of an action that must already exist when the toolbars are built, or one of
    // the special marks, which leave the icon empty.
    const char* Action;
    const char* Icon;
};

struct TToolbarDef {
    const char* Name;
    const char* Caption;
    std::vector<TToolItemDef> Items;
    // Also decides the row in the top dock: a bar that starts hidden is added with the second-row
    // flag.
    bool Visible;
};

// The name becomes the component name of the bar, while the caption is what FindToolbar compares
// and what the toolbar menu shows. The order of the bars is also the order of their menu entries.
const std::vector<TToolbarDef>& ToolbarDefs() {
    static const std::vector<TToolbarDef> defs = {
        {"StandardToolbar",
         "Standard",
         {{"FileNew", "document-new"},
          {"FileOpen", "document-open"},
          {"FileSave", "document-save"},
          {"FileSaveAll", "document-save-all"},
          {"-", ""},
          {"FilePrint", "document-print"},
          {"-", ""},
          {"EditCut", "edit-cut"},
          {"EditCopy", "edit-copy"},
          {"EditPaste", "edit-paste"},
          {"-", ""},
          {"EditUndo", "edit-undo"},
          {"EditRedo", "edit-redo"},
          {"ViewWorkspace", "view-list-tree"},
          {"ViewOutput", "utilities-terminal"},
          {"WindowDialog", "window-new"},
          {"-", ""},
          {"#Search", ""},
          {"-", ""},
          {"EditToggleViewControlChars", "format-show-whitespace"},
          {"EditToggleViewLineNumbers", "format-show-line-numbers"}},
         true},
        {"FoldingToolbar",
         "Faltung",
         {{"EditExpand", "list-add"}, {"EditCollapse", "list-remove"}},
         true},
        {"TextEditorToolbar",
         "Text Editor",
         {{"EditIndent", "format-indent-more"}, {"EditUnIndent", "format-indent-less"}},
         true},
        {"WebToolbar",
         "Web",
         {{"WebNavigateBack", "go-previous"},
          {"WebNavigateForward", "go-next"},
          {"WebStopBrowser", "process-stop"},
          {"WebRefreshBrowser", "view-refresh"},
          {"WebHome", "go-home"},
          {"-", ""},
          {"WebSearch", "system-search"},
          {"WebAddToFavorites", "bookmark-new"},
          {"-", ""},
          {"#Address", ""}},
         false},
    };
    return defs;
}

} // namespace

TMainForm* MainForm() {
    return gMainForm;
}

// The border goes away even when there is no panel; in that case the form is neither given a
// parent nor shown here. With a panel the form fills it and is made visible at once, but the user
// sees it only while the panel itself is visible, which the view actions control.
void DockIntoPanel(vcl::TCustomForm& Form, dv::TTBXDockablePanel* Panel) {
    Form.SetBorderStyle(vcl::bsNone);
    if (!Panel) return;
    Form.SetParent(Panel);
    Form.SetAlign(vcl::alClient);
    Form.SetVisible(true);
}

// The order matters: in the VCL the first form made by CreateForm becomes the application's main
// form. The two local pointers can be dropped, because the application owns the forms it creates.
void CreateMainWindows(TMainForm*& Main) {
    vcl::Application()->CreateForm(Main);
    TOutputForm* output = nullptr;
    vcl::Application()->CreateForm(output);
    TWorkspaceForm* workspace = nullptr;
    vcl::Application()->CreateForm(workspace);
}

// One time point shared by all callers through the returned reference. It holds the clock's zero
// value until the timer set up in DVFormShow writes it, just before it triggers the recent-file
// entry.
std::chrono::steady_clock::time_point& RecentClickTime() {
    static std::chrono::steady_clock::time_point t;
    return t;
}

// Has to run before the main window is built. The constructor attaches itself to these nodes and
// silently passes over those that Pref cannot find, so settings registered later would have no
// effect on the window.
void RegisterMainFormPreferences(dv::TDVPreferenceNode& Root) {
    RegisterPreferenceTable(Root, "MainForm", dv::pvtNone, dv::psLocalOnly, kMainFormPreferences);
    RegisterPreferenceTable(Root, "History Lists", dv::pvtNone, dv::psLocalOnly,
                            kHistoryPreferences);
}

// ---- the window

TMainForm::TMainForm(vcl::TComponent* AOwner) : TCustomDVForm(AOwner) {
    // From here on MainForm() returns this window, although its bars, menus and lists are still
    // null until the steps below have run.
    gMainForm = this;
    SetFormStyle(vcl::fsMDIForm);
    SetName("MainForm");
    SetText("Kestrix");
    SetAcceptFiles(true);
    SetShowHint(true);
    SetBounds(0, 0, 749, 479);
    SetPosition(vcl::poScreenCenter);

    // One link serves all the nodes registered further down; OptChange tells them apart by name.
    FPrefLink = std::make_unique<dv::TDVPreferenceChangeLink>();
    FPrefLink->OnChange = [this](dv::TDVPreferenceChangeLink*, dv::TDVPreferenceNode* n) {
        OptChange(n);
    };
    // Actions come first, because toolbar buttons, view toggles and menu items are all bound to
    // actions looked up by name.
    CreateActions();
    FMRUList = new dv::TDVTBXMRUList(this);
    FMRUList->SetName("MRUList");
    // The status bar first: it takes the bottom edge, the bottom dock sits on it.
    CreateStatusBar();
    CreateToolbars();
    CreatePanels();
    // Stored toolbar positions are loaded before the menus are built, so the check marks that
    // CreateMenus sets reflect the restored visibility. The call to UpdateToolbarsMenu inside does
    // nothing yet, as there is no toolbar menu at this point.
    SetToolbars();
    CreateMenus();
    // The anchor is made by CreateMenus from the "#MRU" entry. It must be known before
    // ReadHistories fills the list, because RebuildMRUMenu returns without adding anything while
    // it is null.
    FMRUAnchor = dynamic_cast<vcl::TMenuItem*>(FindComponent("MRUAnchor"));
    FMRUList->OnChange = [this](vcl::TObject*) { RebuildMRUMenu(); };
    ReadHistories();
    // The current values are applied by hand, as the link is attached only further down. The
    // status bar and clock settings wait until DVFormShow, which applies them if they have been
    // stored.
    for (const char* path : {"MainForm.ShowMRU", "MainForm.MaxFileMRU", "MainForm.Style"})
        if (dv::TDVPreferenceNode* n = Pref(path)) OptChange(n);
    FillFindHistory();
    // This callback and those set on the application and the document manager below capture this
    // window but live in objects outside it, so the destructor has to reset each of them.
    FindOptions().OnFindHistoryChange = [this](vcl::TObject*) { FillFindHistory(); };
    vcl::Application()->OnHint = [this](vcl::TObject*) { DoHint(); };
    // A long save reports its progress here; an edit or a close refused
    // while it runs says why.
    dv::TDocManager& dm = dv::DocManager();
    dm.OnStatusText = [this](std::string_view Text) { ShowStatusError(Text); };
    dm.OnSaveProgress = [this](dv::TCustomDocument* Doc, int64_t Done, int64_t Total, bool Ok) {
        ShowSaveProgress(Doc, Done, Total, Ok);
    };

    for (const char* path :
         {"MainForm.ShowMDITab", "MainForm.MDITabPos", "MainForm.ShowMRU", "MainForm.MaxFileMRU",
          "MainForm.MaxWorkspaceMRU", "MainForm.ShowStatusbar", "MainForm.ShowClock",
          "MainForm.Style", "Common.CreateBackupFiles"})
        if (dv::TDVPreferenceNode* n = Pref(path)) n->RegisterChanges(FPrefLink.get());
    // Brings the document manager in line with the setting from the start, without waiting for the
    // first change.
    if (dv::TDVPreferenceNode* n = Pref("Common.CreateBackupFiles")) OptChange(n);
    OnShow = [this](vcl::TObject*) { DVFormShow(); };
    OnResize = [this](vcl::TObject*) { DVFormResize(); };
}

TMainForm::~TMainForm() {
    // Saving happens here because the toolbars and the recent-files list are owned components,
    // which the base class destructor frees after this body has run.
    SaveToolbars();
    WriteHistories();
    // A window that is no longer the registered one leaves the global callbacks alone, since they
    // may belong to its successor.
    if (gMainForm == this) {
        gMainForm = nullptr;
        FindOptions().OnFindHistoryChange = nullptr;
        vcl::Application()->OnHint = nullptr;
        if (dv::TDocManager* dm = dv::DocManagerInstance()) {
            dm->OnStatusText = nullptr;
            dm->OnSaveProgress = nullptr;
        }
    }
}

// Creates the four docks, then the bars from the table, and last the entries of the File-New
// drop-down. CreateActions must have run before, and CreatePanels relies on the bottom and left
// docks made here.
void TMainForm::CreateToolbars() {
    FTopDock = new dv::TTBXDock(this, dv::dpTop);
    FTopDock->SetName("TopDock");
    FTopDock->SetParent(this);
    FBottomDock = new dv::TTBXDock(this, dv::dpBottom);
    FBottomDock->SetName("BottomDock");
    FBottomDock->SetParent(this);
    FLeftDock = new dv::TTBXDock(this, dv::dpLeft);
    FLeftDock->SetName("LeftDock");
    FLeftDock->SetParent(this);
    FRightDock = new dv::TTBXDock(this, dv::dpRight);
    FRightDock->SetName("RightDock");
    FRightDock->SetParent(this);
    for (const TToolbarDef& d : ToolbarDefs()) {
        auto* bar = new dv::TTBXToolbar(this);
        bar->SetCaption(d.Caption);
        bar->SetName(d.Name);
        for (const TToolItemDef& i : d.Items) {
            std::string_view name = i.Action;
            if (name == "-") {
                bar->AddSeparator();
            } else if (name == "#Search") {
                // Stays null if no toolbar has a "#Search" entry, which is why the other users of
                // the box test it first.
                FSearchBox = new vcl::TComboBox(this);
                FSearchBox->SetName("SearchBox");
                FSearchBox->OnSelect = [this](vcl::TObject*) {
                    SearchBoxAccept(FSearchBox->Text());
                };
                bar->AddControl(FSearchBox, 167);
            } else if (name == "#Address") {
                auto* address = new vcl::TEdit(this);
                address->SetName("WebURL");
                address->SetEnabled(false);
                bar->AddControl(address, 220);
            } else {
                dv::TTBXItem& item = bar->AddAction(FindAction(name), i.Icon);
                if (name == "FileNew" || name == "EditUndo" || name == "EditRedo") {
                    item.DropDown = true;
                    // A reference to the member pointer, so the assignment below fills
                    // FFileNewPopup, FUndoPopup or FRedoPopup itself.
                    vcl::TPopupMenu*& popup = name == "FileNew"    ? FFileNewPopup
                                              : name == "EditUndo" ? FUndoPopup
                                                                   : FRedoPopup;
                    popup = new vcl::TPopupMenu(this);
                    // Here undo means either of the two history lists: it is true for EditUndo and
                    // EditRedo, and redo then selects the direction. For FileNew both are false
                    // and the popup keeps its fixed entries.
                    const bool redo = name == "EditRedo", undo = name != "FileNew";
                    // Capturing popup by value copies the pointer stored in the member, so the
                    // menu has to be created before this handler is set. The history lists are
                    // rebuilt on each opening, just before the popup appears.
                    item.OnDropDown = [this, popup, undo, redo](vcl::TPoint p) {
                        if (undo) FillUndoPopup(redo);
                        popup->Popup(p.X, p.Y);
                    };
                }
            }
        }
        bar->SetVisible(d.Visible);
        FTopDock->Add(bar, !d.Visible); // the Web toolbar in a second row
        FToolbars.push_back(bar);
    }
    // File-New: one entry per template of the event module, in its order.
    if (TDocumentManagerEvents* ev = DocumentManagerEvents())
        for (int i = 0; i < ev->ComponentCount(); ++i)
            if (auto* t = dynamic_cast<dv::TDocTemplate*>(ev->Components(i))) {
                // The entry's click handler keeps the raw template pointer, so the event module
                // and its templates must live longer than this menu.
                auto* item = new vcl::TMenuItem(this);
                item->SetCaption(t->FilterName());
                item->SetHint(t->Description());
                vcl::TBitmap icon;
                TemplateIcon(*t, dv::TTBXToolbar::kIconSize, icon);
                item->SetBitmap(icon);
                item->OnClick = [this, t](vcl::TObject*) {
                    vcl::Application()->Guard(this, [&] { FileNewWithTemplate(t); });
                };
                // The popup exists only because the toolbar table holds a FileNew button; without
                // that row this pointer would be null.
                FFileNewPopup->Items()->Add(item);
            }
}

// Both panels start hidden and empty; forms are placed in them through DockIntoPanel. The docks
// and the two view actions must already exist.
void TMainForm::CreatePanels() {
    FOutputPanel = new dv::TTBXDockablePanel(this);
    FOutputPanel->SetName("OutputPanel");
    FOutputPanel->SetCaption("Ausgabe");
    FOutputPanel->SetDockedHeight(120);
    FOutputPanel->SetVisible(false);
    FBottomDock->Add(FOutputPanel);
    FWorkspacePanel = new dv::TTBXDockablePanel(this);
    FWorkspacePanel->SetName("WorkspacePanel");
    FWorkspacePanel->SetCaption("Arbeitsbereich");
    FWorkspacePanel->SetDockedWidth(156);
    FWorkspacePanel->SetVisible(false);
    FLeftDock->Add(FWorkspacePanel);
    // The view toggles: checked while their panel shows.
    for (auto [name, panel] :
         {std::pair{"ViewOutput", FOutputPanel}, std::pair{"ViewWorkspace", FWorkspacePanel}}) {
        dv::TDVAction* a = FindAction(name);
        // Plain pointer copies, because a C++17 lambda cannot capture names that come from a
        // structured binding.
        dv::TTBXDockablePanel* p = panel;
        a->OnExecute = [p](vcl::TObject*) { p->SetVisible(!p->Visible()); };
        a->OnUpdate = [a, p](vcl::TObject*) { a->SetChecked(p->Visible()); };
        // Keeps the check mark right when the panel is shown or hidden by something other than the
        // action, without waiting for the next update.
        p->OnVisibleChanged = [a, p](vcl::TObject*) { a->SetChecked(p->Visible()); };
    }
}

// Hands the loader two read functions bound to the "MainForm.Toolbars" node, one for numbers and
// one for text. SaveToolbars passes the matching write functions for the same node, so the two
// must be kept in step.
void TMainForm::SetToolbars() {
    dv::TDVPreferenceNode* node = Pref("MainForm.Toolbars");
    if (!node) return;
    dv::LoadToolbarPositions(
        *this,
        [node](std::string_view t, std::string_view v, int32_t d) {
            return dv::ToolbarPrefReadInteger(*node, t, v, d);
        },
        [node](std::string_view t, std::string_view v, std::string_view d) {
            return dv::ToolbarPrefReadString(*node, t, v, d);
        });
    UpdateToolbarsMenu();
}

void TMainForm::SaveToolbars() {
    // Called from the destructor, when the document manager may already be gone; nothing is saved
    // then.
    dv::TDocManager* dm = dv::DocManagerInstance();
    dv::TDVPreferenceNode* node = dm ? dm->Preferences().Find("MainForm.Toolbars") : nullptr;
    if (!node) return;
    dv::SaveToolbarPositions(
        *this,
        [node](std::string_view t, std::string_view v, int32_t d) {
            dv::ToolbarPrefWriteInteger(*node, t, v, d);
        },
        [node](std::string_view t, std::string_view v, std::string_view d) {
            dv::ToolbarPrefWriteString(*node, t, v, d);
        });
}

// Menu entries are matched to toolbars by position: entry i belongs to the i-th bar that passes
// DefaultDockMode. This works because CreateMenus applies the same filter in the same order, so a
// change to one loop needs the same change in the other.
void TMainForm::UpdateToolbarsMenu() {
    if (!FToolbarsMenu) return;
    int i = 0;
    for (dv::TTBXToolbar* t : FToolbars)
        if (t->DefaultDockMode() && i < FToolbarsMenu->Count())
            FToolbarsMenu->Items(i++)->SetChecked(t->Visible());
}

// Compares the visible caption, such as "Faltung", not the component name "FoldingToolbar".
dv::TTBXToolbar* TMainForm::FindToolbar(std::string_view Caption) const {
    for (dv::TTBXToolbar* t : FToolbars)
        if (t->Caption() == Caption) return t;
    return nullptr;
}

// A template can be used only if its document, frame and view classes are all set. The user is
// told here, so a caller only has to stop when the result is false. The pointer itself must not be
// null.
bool CheckTemplateAvailable(dv::TDocTemplate* Template) {
    // The web browser and rich-text kinds have no classes of their own yet.
    if (Template->DocumentClass() && Template->FrameClass() && Template->ViewClass()) return true;
    dv::DocManager().DoMessageBox(kKindNotAvailable, dv::MB_OK);
    return false;
}

void TMainForm::FileNewWithTemplate(dv::TDocTemplate* Template) {
    if (CheckTemplateAvailable(Template)) dv::DocManager().FileNew(Template);
}

void TMainForm::NewBrowserForm(const std::string& URL) {
    // The web browser document kind comes later.
    dv::DocManager().DoMessageBox(vcl::Format("%s\r\n%s", URL, std::string(kKindNotAvailable)),
                                  dv::MB_OK);
}

// Index counts from zero and the text from one: index 0 gives "Rückgängig 1 Aktion", index 2 gives
// "Rückgängig 3 Aktionen".
std::string TMainForm::UndoLabel(bool Redo, int Index) {
    return vcl::Format("%s %d %s", Redo ? "Wiederrufen" : "Rückgängig", Index + 1,
                       Index == 0 ? "Aktion" : "Aktionen");
}

void TMainForm::FillUndoPopup(bool Redo) {
    // Freeing a menu item takes it out of its parent, so the loop below keeps deleting entry 0
    // until the list is empty. Without an active view the popup then stays empty.
    vcl::TPopupMenu* popup = UndoPopup(Redo);
    while (popup->Items()->Count() > 0) vcl::Free(popup->Items()->Items(0));
    dv::TDocManager* dm = dv::DocManagerInstance();
    dv::TCustomView* v = dm ? dm->GetActiveView() : nullptr;
    if (!v) return;
    // Undo: the most recent step first; redo: the next step first.
    const int n = Redo ? v->GetRedoCount() : v->GetUndoCount();
    // Shows at most 16 steps, however long the history is.
    for (int i = 0; i < n && i < 16; ++i) {
        auto* item = new vcl::TMenuItem(this);
        // Undo names are read from the end: with 5 steps, entry 0 shows name 4 and entry 2 shows
        // name 2. Redo names are read from the front.
        item->SetCaption(Redo ? v->GetRedoName(i) : v->GetUndoName(n - 1 - i));
        item->SetHint(UndoLabel(Redo, i));
        dv::TDVAction* action = FindAction(Redo ? "EditRedo" : "EditUndo");
        // Choosing an entry also carries out all the steps listed above it: entry 2 executes the
        // action three times, for k = 0, 1 and 2.
        item->OnClick = [action, i](vcl::TObject*) {
            for (int k = 0; k <= i; ++k) action->Execute();
        };
        popup->Items()->Add(item);
    }
}

// ---- recent files and histories

void TMainForm::ReadHistories() {
    // If the node is not registered, the lists keep whatever they hold. Otherwise the first entry
    // of the find history also becomes the current search text, so that searching again works
    // right after the start.
    dv::TDVPreferenceNode* h = Pref("History Lists");
    if (!h) return;
    vcl::TStringList files;
    h->ReadStrings("FileMRU", files);
    FMRUList->SetItems(files.ToVector());
    h->ReadStrings("Find", *FindOptions().FindHistory());
    h->ReadStrings("Replace", *FindOptions().ReplaceHistory());
    if (FindOptions().FindHistory()->Count() > 0)
        FindOptions().FindText = FindOptions().FindHistory()->Get(0);
    FillFindHistory();
}

// The counterpart of ReadHistories, using the same three names. It runs from the destructor, so it
// copes with a document manager that no longer exists by writing nothing.
void TMainForm::WriteHistories() {
    dv::TDocManager* dm = dv::DocManagerInstance();
    dv::TDVPreferenceNode* h = dm ? dm->Preferences().Find("History Lists") : nullptr;
    if (!h) return;
    vcl::TStringList files;
    for (const std::string& f : FMRUList->ItemList()) files.Add(f);
    h->WriteStrings("FileMRU", files);
    h->WriteStrings("Find", *FindOptions().FindHistory());
    h->WriteStrings("Replace", *FindOptions().ReplaceHistory());
}

// Runs as the update handler of the WindowDialog action, so it is called often and has to be cheap
// when nothing has changed. It compares the child windows, their captions and the active one with
// the last snapshot and rebuilds the menu entries only if they differ.
void TMainForm::UpdateWindowList() {
    vcl::TMenuItem* anchor = dynamic_cast<vcl::TMenuItem*>(FindComponent("WindowsAnchor"));
    if (!anchor) return;
    std::vector<std::pair<vcl::TCustomForm*, std::string>> now;
    for (int i = 0; i < MDIChildCount(); ++i)
        now.push_back({MDIChildren(i), MDIChildren(i)->Caption()});
    vcl::TCustomForm* active = ActiveMDIChild();
    // Captions are part of the comparison, so renaming a document refreshes the menu even though
    // the windows stay the same.
    if (now == FWindowListState && active == FWindowListActive) return;
    FWindowListState = now;
    FWindowListActive = active;
    for (vcl::TMenuItem* i : FWindowItems) vcl::Free(i);
    FWindowItems.clear();
    vcl::TMenuItem* menu = anchor->Parent();
    // The position is searched anew on each rebuild. The loop has no upper bound; it ends because
    // the anchor is a child of the very menu being searched.
    int at = 0;
    while (menu->Items(at) != anchor) ++at;
    for (size_t k = 0; k < now.size(); ++k) {
        vcl::TCustomForm* f = now[k].first;
        auto* item = new vcl::TMenuItem(this);
        // The first nine windows get a digit as access key, such as "&1" for k = 0 and "&9" for k
        // = 8; from the tenth on the caption stands alone.
        item->SetCaption(k < 9 ? vcl::Format("&%d %s", int(k + 1), now[k].second) : now[k].second);
        item->SetChecked(f == active);
        item->OnClick = [f](vcl::TObject*) {
            if (auto* frame = dynamic_cast<dv::TCustomDVForm*>(f))
                frame->ShowFrame();
            else
                f->Show();
        };
        // Adding k keeps the entries in window order directly behind the anchor; a fixed position
        // would reverse them.
        menu->Insert(at + 1 + int(k), item);
        FWindowItems.push_back(item);
    }
    FMainMenu->Rebuild();
}

std::vector<vcl::TMenuItem*> TMainForm::MRUMenuItems() const {
    return FMRUItems;
}

// Replaces the recent-file entries behind the anchor with the present content of the list. It runs
// on each change the list reports, which keeps the index stored in each click handler valid. When
// the list is set to invisible, the old entries go and no new ones are added.
void TMainForm::RebuildMRUMenu() {
    if (!FMRUAnchor) return;
    vcl::TMenuItem* file = FMRUAnchor->Parent();
    for (vcl::TMenuItem* i : FMRUItems) vcl::Free(i);
    FMRUItems.clear();
    if (FMRUList->Visible()) {
        int at = 0;
        while (file->Items(at) != FMRUAnchor) ++at;
        for (int i = 0; i < FMRUList->Count(); ++i) {
            auto* item = new vcl::TMenuItem(this);
            item->SetCaption(FMRUList->Caption(i));
            // The menu shows the list's caption for the file, while the hint carries the stored
            // entry itself, which MRUClick uses as the path.
            item->SetHint(FMRUList->Items(i));
            item->OnClick = [this, i](vcl::TObject*) { MRUClick(i); };
            file->Insert(at + 1 + i, item);
            FMRUItems.push_back(item);
        }
    }
    FMainMenu->Rebuild();
}

void TMainForm::MRUClick(int Index) {
    if (Index < 0 || Index >= FMRUList->Count()) return;
    // A copy, taken before the list is changed. Remove works with this path and not with the
    // index, so it does not matter where the entry stands by then.
    const std::string path = FMRUList->Items(Index);
    FMRUList->Touch(Index);
    // A file that no longer opens leaves the list.
    if (!dv::DocManager().OpenDocumentFile(path, false)) FMRUList->Remove(path);
}

void TMainForm::FillFindHistory() {
    if (!FSearchBox) return;
    FSearchBox->Items()->Assign(FindOptions().FindHistory());
}

// Starts a search as if the user had entered the text in the find options and then asked for the
// next match. Empty text is ignored, so the former search text survives.
void TMainForm::SearchBoxAccept(const std::string& Text) {
    if (Text.empty()) return;
    FindOptions().FindText = Text;
    if (FindOptions().OnFind) FindOptions().OnFind(&FindOptions());
    if (dv::TDVAction* next = FindAction("EditFindNext")) {
        // The enabled state may date from before the new search text was set, so it is refreshed
        // before it is tested.
        next->Update();
        if (next->Enabled()) next->Execute();
    }
}

// Creates the three action lists with this window as owner of each action, then attaches the
// handlers. Everything else in the window finds its actions by name through FindAction, so this
// must run before toolbars, panels and menus are built.
void TMainForm::CreateActions() {
    FMainActionList = new dv::TDVActionList(this);
    FMainActionList->SetName("MainActionList");
    for (const TMainActionDef& d : kMainActions) {
        dv::TDVAction* a = d.MakeAction(this);
        a->SetName(d.Name);
        a->SetCategory(d.Category);
        a->SetCaption(d.Caption);
        a->SetHint(d.Hint);
        // A key entry can hold a sequence of two strokes, which is why its first and second part
        // are added separately. Zero entries are unused slots.
        for (TKeyEntry k : d.Keys)
            if (k) a->ExtShortCuts().Add(dv::KeyEntryFirst(k), dv::KeyEntrySecond(k));
        if (d.Seam) a->SetEnabled(false);
        FMainActionList->AddAction(a);
    }
    if (auto* open = dynamic_cast<dv::TDVOpenAction*>(FindAction("FileOpen")))
        open->SetMultiSelect(true);
    FindAction("EditUndo")->OnUpdate = [this](vcl::TObject* a) {
        // The sender is the action that the handler was set on, which makes the static_cast valid.
        UpdateUndoCaption(static_cast<dv::TDVAction*>(a), false);
    };
    FindAction("EditRedo")->OnUpdate = [this](vcl::TObject* a) {
        UpdateUndoCaption(static_cast<dv::TDVAction*>(a), true);
    };

    FindAction("FileNew")->OnExecute = [this](vcl::TObject*) {
        TFileNewDialog dlg;
        // Nothing is created when the dialog is cancelled. A template without its classes is
        // turned down in FileNewWithTemplate.
        if (dlg.Execute()) FileNewWithTemplate(dlg.GetTemplate());
    };
    FindAction("WindowDialog")->OnExecute = [this](vcl::TObject*) {
        TDVWindowsDialog dlg(this);
        dlg.ShowModal();
    };
    FindAction("EditGotoFindCombo")->OnExecute = [this](vcl::TObject*) {
        // The box may sit on a hidden toolbar. In the VCL, setting the focus to a control that
        // cannot take it raises an exception, hence the test.
        if (FSearchBox && FSearchBox->CanFocus()) FSearchBox->SetFocus();
    };
    // The window menu's list follows the document windows when idle.
    FindAction("WindowDialog")->OnUpdate = [this](vcl::TObject*) { UpdateWindowList(); };
    FindAction("InfoAction")->OnExecute = [this](vcl::TObject*) {
        TAboutBox box(this);
        box.ShowModal();
    };

    FEditorActionList = new dv::TDVActionList(this);
    FEditorActionList->SetName("EditorActionList");
    FillEditorActionList(*FEditorActionList, this,
                         [](vcl::TComponent* o, const TEditorActionDef& d) -> dv::TDVAction* {
                             // Each kind needs its own case below: a kind without one would leave
                             // the pointer null, and SetCommand is called on it right after the
                             // switch.
                             kx::TKXAction* a = nullptr;
                             switch (d.Kind) {
                             case eakCommand:
                                 a = new kx::TKXAction(o);
                                 break;
                             case eakToggleOvrMode:
                                 a = new kx::TKXToggleOvrModeAction(o);
                                 break;
                             case eakToggleViewControlChars:
                                 a = new kx::TKXToggleViewControlCharsAction(o);
                                 break;
                             case eakToggleViewLineNumbers:
                                 a = new kx::TKXToggleViewLineNumbersAction(o);
                                 break;
                             }
                             a->SetCommand(d.Command);
                             return a;
                         });
    for (const char* name :
         {"EditToggleOvrMode", "EditToggleViewControlChars", "EditToggleViewLineNumbers"})
        FindAction(name)->SetCategory("Bearbeiten");
    // The names are put together from the digit, "EditToggleBookmark0" to "EditToggleBookmark9"
    // and the same for the goto actions. All twenty must exist in the editor list, because the
    // lookup result is used without a test.
    for (int i = 0; i < 10; ++i) {
        FindAction("EditToggleBookmark" + std::to_string(i))
            ->SetHint(vcl::Format("Lesezeichen %d umschalten|Setzt oder löscht das Lesezeichen %d",
                                  i, i));
        FindAction("EditGotoBookmark" + std::to_string(i))
            ->SetHint(vcl::Format("Gehe zu Lesezeichen %d|Wechselt zu Lesezeichen %d", i, i));
    }
    for (const TEditorHintDef& h : kEditorHints) FindAction(h.Name)->SetHint(h.Hint);

    FWebActionList = new dv::TDVActionList(this);
    FWebActionList->SetName("WebActionList");
    for (const TWebActionDef& d : kWebActions) {
        auto* a = new dv::TDVAction(this);
        a->SetName(d.Name);
        a->SetCategory("Web Browser");
        a->SetCaption(d.Caption);
        // The second part is 0, so these are single strokes and not sequences.
        if (d.Key) a->ExtShortCuts().Add(dv::KeyEntryFirst(d.Key), 0);
        a->SetEnabled(false);
        FWebActionList->AddAction(a);
    }
    // All three lists report to the same handler, so the status bar shows a half-entered key
    // sequence whichever list it started in.
    for (dv::TDVActionList* l : {FMainActionList, FEditorActionList, FWebActionList})
        l->OnMultiPendingChanged = [this](vcl::TObject*, bool p, vcl::TShortCut k) {
            PendingChanged(p, k);
        };
}

// Builds the menu bar from the menu table. Actions and toolbars must exist already; the toolbar
// submenu takes its entries and check marks from them.
void TMainForm::CreateMenus() {
    FMainMenu = new vcl::TMainMenu(this);
    // A lambda cannot refer to itself by name, so it is passed to itself as self for the submenus.
    // The return type is written out because a recursive call could not be compiled while the type
    // was still to be deduced.
    auto addItems = [this](vcl::TMenuItem* parent, const std::vector<const char*>& names,
                           auto& self) -> void {
        for (std::string_view n : names) {
            auto* item = new vcl::TMenuItem(this);
            if (n == "-") {
                item->SetCaption("-");
            } else if (n == "#Faltung" || n == "#Web") {
                item->SetCaption(n == "#Faltung" ? "&Faltung" : "&Web Browser");
                self(item, n == "#Faltung" ? kFoldMenu : kWebMenu, self);
            } else if (n == "#Toolbars") {
                item->SetCaption("&Symbolleisten");
                item->SetName("ToolbarsMenu");
                FToolbarsMenu = item;
                for (dv::TTBXToolbar* t : FToolbars) {
                    // UpdateToolbarsMenu relies on this same filter and order to match entries to
                    // bars.
                    if (!t->DefaultDockMode()) continue;
                    auto* toggle = new vcl::TMenuItem(this);
                    toggle->SetCaption(t->Caption());
                    toggle->SetChecked(t->Visible());
                    toggle->OnClick = [t, toggle](vcl::TObject*) {
                        t->SetVisible(!t->Visible());
                        toggle->SetChecked(t->Visible());
                    };
                    item->Add(toggle);
                }
            } else if (n == "#Refresh") {
                item->SetCaption("Aktualisieren");
                item->SetEnabled(false);
            } else if (n == "#Properties") {
                item->SetCaption("&Eigenschaften");
                item->SetShortCut(Alt(vcl::VK_RETURN));
                item->SetEnabled(false);
            } else if (n == "#Customize") {
                item->SetCaption("&Anpassen");
                item->SetVisible(false);
            } else if (n[0] == '#') {
                // The blocks of entries filled at run time (recent files, tools,
                // windows) start empty: an invisible anchor marks their place.
                item->SetName(std::string(n.substr(1)) + "Anchor");
                item->SetCaption("-");
                item->SetVisible(false);
            } else {
                item->SetAction(FindAction(n));
            }
            parent->Add(item);
        }
    };
    for (const TMenuDef& m : MenuDefs()) {
        auto* top = new vcl::TMenuItem(this);
        top->SetCaption(m.Caption);
        top->SetVisible(m.Visible);
        FMainMenu->Items()->Add(top);
        addItems(top, m.Items, addItems);
    }
    SetMenu(FMainMenu);
}

// Searches only the top level and compares the whole caption including the access-key mark:
// "&Datei" is found, "Datei" is not.
vcl::TMenuItem* TMainForm::FindMenu(std::string_view Caption) const {
    vcl::TMenuItem* items = FMainMenu->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Caption() == Caption) return items->Items(i);
    return nullptr;
}

// Works for actions owned by this window, since FindComponent searches its components. The result
// is null if the name is unknown or belongs to a component that is not an action.
dv::TDVAction* TMainForm::FindAction(std::string_view Name) const {
    return dynamic_cast<dv::TDVAction*>(FindComponent(Name));
}

// Adds the name of the next step to the menu text. With 3 undo steps that is name 2, the newest;
// for redo it is name 0. Without an active view, or with nothing to undo or redo, the plain
// caption remains.
void TMainForm::UpdateUndoCaption(dv::TDVAction* Action, bool Redo) {
    dv::TDocManager* dm = dv::DocManagerInstance();
    dv::TCustomView* v = dm ? dm->GetActiveView() : nullptr;
    std::string caption = Redo ? "&Wiederrufen" : "&Rückgängig";
    if (v && (Redo ? v->CanRedo() : v->CanUndo())) {
        const int n = Redo ? v->GetRedoCount() : v->GetUndoCount();
        if (n > 0) caption += " " + (Redo ? v->GetRedoName(0) : v->GetUndoName(n - 1));
    }
    // This runs on each update of the action, so the caption is set only when it differs, which
    // avoids needless change notices to the menus and buttons.
    if (Action->Caption() != caption) Action->SetCaption(caption);
}

// ---- status bar

void TMainForm::CreateStatusBar() {
    // Creates the message, clock and spacer panels and the two timers. It has to run before
    // anything calls DoHint or StatusBarResize, as both use the panels without a null test.
    FStatusBar = new dv::TTBXStatusBar(this);
    FStatusBar->SetName("StatusBar");
    FStatusBar->SetParent(this);
    FMessagePanel = FStatusBar->Add();
    FMessagePanel->StretchPriority = 100;
    FMessagePanel->Caption = "Bereit";
    FClockPanel = FStatusBar->Add();
    FClockPanel->Alignment = dv::paCenter;
    FClockPanel->Size = 0;
    FSpacerPanel = FStatusBar->Add();
    FSpacerPanel->Framed = false;
    FStatusBar->OnResize = [this](vcl::TObject*) { StatusBarResize(); };

    FErrorTimer = new vcl::TTimer(this);
    FErrorTimer->SetInterval(dv::TDVPendingKeyStatus::ErrorMilliseconds);
    // Stays off until a message is shown; ShowStatusError and ShowStatusHint start it, and
    // ErrorTimerTimer stops it again.
    FErrorTimer->SetEnabled(false);
    FErrorTimer->SetOnTimer([this](vcl::TObject*) { ErrorTimerTimer(); });
    FClockTimer = new vcl::TTimer(this);
    // Each tick swaps the separator, so at 500 ms the clock blinks once a second.
    FClockTimer->SetInterval(500);
    FClockTimer->SetOnTimer([this](vcl::TObject*) { ClockTimerTimer(); });
    StatusBarResize();
}

void TMainForm::ShowStatusError(std::string_view Text) {
    FShowError = true;
    FErrorText = Text;
    // Switching the timer off and on restarts its interval, so a new message gets its full time
    // even if an older one was about to expire.
    FErrorTimer->SetEnabled(false);
    FErrorTimer->SetEnabled(true);
    DoHint();
}

// Shares the timer with the errors. While an error is showing, DoHint prefers it, so the hint
// stays out of sight, and the timer then clears both.
void TMainForm::ShowStatusHint(std::string_view Text) {
    FShowStatusHint = true;
    FStatusHintText = Text;
    FErrorTimer->SetEnabled(false);
    FErrorTimer->SetEnabled(true);
    DoHint();
}

// Done carries two meanings: zero or more is the number of bytes written so far, a negative value
// says that the save has ended and Ok holds the outcome. The document is named by its title, or by
// its file name if the title is empty.
void TMainForm::ShowSaveProgress(dv::TCustomDocument* Doc, int64_t Done, int64_t Total, bool Ok) {
    const std::string& name = Doc->Title().empty() ? Doc->Filename() : Doc->Title();
    // Writing 50 of 200 bytes shows 25 %. The value is capped at 99, because the end is reported
    // by a separate call, and a total of 0 shows 0 % and avoids a division by zero.
    if (Done >= 0) {
        // Shown while the bytes are being written; the text stays until the end.
        const int percent = Total > 0 ? int(std::min<int64_t>(99, Done * 100 / Total)) : 0;
        // Remembers that progress was displayed. A save that ends without any progress report
        // therefore leaves the status bar as it is.
        FSaveShown = true;
        ShowStatusHint(vcl::Format("Speichere %s ... %d %%", name, percent));
    } else if (FSaveShown) {
        // The progress gives way to the outcome (a failure has its message box).
        FSaveShown = false;
        // An error still showing would hide the message about the outcome, because DoHint checks
        // the error flag first.
        FShowError = false;
        if (Ok) ShowStatusHint(vcl::Format("%s gespeichert", name));
        else ErrorTimerTimer();
    }
}

// Returns the panel to its normal state by dropping both the error and the hint. ShowSaveProgress
// also calls it directly after a failed save to remove the progress text.
void TMainForm::ErrorTimerTimer() {
    FErrorTimer->SetEnabled(false);
    FShowError = FShowStatusHint = false;
    FErrorText.clear();
    FStatusHintText.clear();
    DoHint();
}

// Follows a key sequence of two strokes. While the second stroke is awaited, Key is the first one
// and is kept for the message; when the waiting ends, a Key other than zero is a second stroke
// that matched no command, and zero means there is nothing to report.
void TMainForm::PendingChanged(bool PendingState, vcl::TShortCut Key) {
    FKeyPending = PendingState;
    if (PendingState) {
        FFirstKey = Key;
    } else if (Key) {
        ShowStatusError("Die Tastenkombination (" + vcl::ShortCutToText(FFirstKey) + ", " +
                        vcl::ShortCutToText(Key) + ") ist kein Kommando.");
        // ShowStatusError has already called DoHint, so a second refresh is not needed.
        return;
    }
    DoHint();
}

// The one place that sets the message panel, by fixed priority: an error on red, then a status
// hint on blue, then the prompt for a second key, and last the application's hint or "Bereit".
// Callers change the flags first and then call this.
void TMainForm::DoHint() {
    if (FShowError) {
        FMessagePanel->Caption = FErrorText;
        FMessagePanel->TextColor = vcl::clWhite;
        FMessagePanel->Color = vcl::clRed;
    } else if (FShowStatusHint) {
        FMessagePanel->Caption = FStatusHintText;
        FMessagePanel->TextColor = vcl::clWhite;
        FMessagePanel->Color = vcl::clBlue;
    } else {
        FMessagePanel->TextColor = vcl::clNone;
        FMessagePanel->Color = vcl::clNone;
        if (FKeyPending) {
            // Neither an error nor a hint is showing in this branch, so there is nothing left for
            // the timer to clear.
            FErrorTimer->SetEnabled(false);
            FMessagePanel->Caption =
                "(" + vcl::ShortCutToText(FFirstKey) +
                ") wurde gedrückt. Warte auf die zweite Eingabe der Kombination";
        } else {
            std::string hint = dv::TDVPendingKeyStatus::LongHint(vcl::Application()->Hint());
            FMessagePanel->Caption = hint.empty() ? "Bereit" : hint;
        }
    }
    StatusBarResize();
    FStatusBar->Invalidate();
}

void TMainForm::StatusBarResize() {
    // Other code can add panels to this bar as well, so the message panel is put back to the first
    // place each time.
    FStatusBar->Move(FMessagePanel, 0);
    FSpacerPanel->Size = WindowState() == vcl::wsMaximized ? 0 : vcl::ScrollBarSize() + 3;
    // The width is measured from a sample text of the same length as the time; a width of 0 takes
    // the clock out of view.
    FClockPanel->Size = FShowClock ? FStatusBar->TextWidth("HH:MM") : 0;
    FStatusBar->Changed();
}

// Runs on each tick and also directly from OptChange, so switching the clock on or off shows at
// once.
void TMainForm::ClockTimerTimer() {
    if (!FShowClock) {
        FClockPanel->Caption.clear();
    } else {
        // At five past two in the afternoon the text alternates between "14:05" and "14.05"; the
        // separator changes while the digits keep their places.
        FClockBlink = !FClockBlink;
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        FClockPanel->Caption =
            vcl::Format(FClockBlink ? "%.2d:%.2d" : "%.2d.%.2d", t.tm_hour, t.tm_min);
    }
    FStatusBar->Changed();
}

// ---- settings

void TMainForm::DVFormShow() {
    // SetBounds and SetWindowState below can trigger DVFormResize, which would write half-restored
    // values back to the settings. The flag makes it return early until the restoring is done.
    FShowing = true;
    auto stored = [](const char* path) -> dv::TDVPreferenceNode* {
        dv::TDVPreferenceNode* n = Pref(path);
        // Only values that were really stored count. Otherwise the size of 749 by 479 and the
        // centred position from the constructor stay in force.
        return n && n->IsStored() ? n : nullptr;
    };
    // The left edge stands for all four values, as DVFormResize writes them together. The bounds
    // are set before the maximized state, so that the window has its normal size to go back to.
    if (stored("MainForm.Left"))
        SetBounds(Pref("MainForm.Left")->GetAsInteger(dv::viValue),
                  Pref("MainForm.Top")->GetAsInteger(dv::viValue),
                  Pref("MainForm.Width")->GetAsInteger(dv::viValue),
                  Pref("MainForm.Height")->GetAsInteger(dv::viValue));
    if (dv::TDVPreferenceNode* n = stored("MainForm.Maximized"))
        SetWindowState(n->GetAsBoolean(dv::viValue) ? vcl::wsMaximized : vcl::wsNormal);
    for (const char* path : {"MainForm.ShowStatusbar", "MainForm.ShowClock"})
        if (dv::TDVPreferenceNode* n = stored(path)) OptChange(n);
    StatusBarResize();
    DoHint();
    FShowing = false;
    // The benchmark of opening from the recent-files list: put the file on
    // top and click its entry once the loop runs.
    if (const char* recent = std::getenv("KESTRIX_OPEN_RECENT"); recent && !FRecentTimer) {
        FMRUList->Add(recent);
        FRecentTimer = new vcl::TTimer(this);
        FRecentTimer->SetInterval(1);
        FRecentTimer->SetOnTimer([this](vcl::TObject*) {
            // Makes the timer fire a single time. The time is taken immediately before the click,
            // so a measurement covers the opening but not the start-up before it.
            FRecentTimer->SetEnabled(false);
            RecentClickTime() = std::chrono::steady_clock::now();
            MRUClick(0);
        });
    }
}

// Records the window's state for the next start. The bounds are stored only in the normal state,
// so maximizing the window keeps the former normal size in the settings.
void TMainForm::DVFormResize() {
    if (FShowing) return;
    dv::TDVPreferenceNode* max = Pref("MainForm.Maximized");
    if (!max) return;
    max->SetAsBoolean(dv::viValue, WindowState() == vcl::wsMaximized);
    if (WindowState() == vcl::wsNormal) {
        // These four are used without a null test because they are registered in the same table as
        // "Maximized", which was found above.
        Pref("MainForm.Top")->SetAsInteger(dv::viValue, Top());
        Pref("MainForm.Left")->SetAsInteger(dv::viValue, Left());
        Pref("MainForm.Width")->SetAsInteger(dv::viValue, Width());
        Pref("MainForm.Height")->SetAsInteger(dv::viValue, Height());
    }
}

// Called by the preference link and also directly, to apply a value at start-up. It sees only the
// last part of the path, so "Common.CreateBackupFiles" arrives as "CreateBackupFiles" and the
// names of all attached nodes must differ.
void TMainForm::OptChange(dv::TDVPreferenceNode* Node) {
    const std::string& name = Node->Name();
    if (name == "CreateBackupFiles") {
        dv::DocManager().SetCreateBackupFiles(Node->GetAsBoolean(dv::viValue));
    } else if (name == "ShowStatusbar") {
        FStatusBar->SetVisible(Node->GetAsBoolean(dv::viValue));
    } else if (name == "ShowClock") {
        FShowClock = Node->GetAsBoolean(dv::viValue);
        // StatusBarResize reads FShowClock, so the flag is set first. The tick that follows fills
        // or clears the text without waiting for the timer.
        StatusBarResize();
        ClockTimerTimer();
    } else if (name == "ShowMRU") {
        FMRUList->SetVisible(Node->GetAsBoolean(dv::viValue));
    } else if (name == "MaxFileMRU") {
        FMRUList->SetMaxItems(Node->GetAsInteger(dv::viValue));
    } else if (name == "Style") {
        vcl::SetCurrentTheme(Node->GetAsString(dv::viValue));
        // The new theme becomes visible only with a repaint, which is requested here for the main
        // window.
        Invalidate();
    }
    // The other attached nodes need no reaction.
}

} // namespace kestrix
