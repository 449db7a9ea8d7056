// The main window: menus, action lists, the editor's keys on the active view,
// the status bar's message rules and clock, and the window bounds kept in the
// settings.
#include "KestrixFixture.h"
#include "dvtoolbars/DVTBXMRUList.h"
#include "dvtoolbars/TBXDockablePanel.h"
#include "dvtoolbars/TBXStatusBar.h"
#include "dvtoolbars/TBXToolbar.h"
#include "dvtoolbars/dvtb2kpref.h"
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVForms.h"
#include "dvvcl/DVPreferences.h"
#include "dvvcl/DVRegPrefReadWrite.h"
#include "dvvcl/DVViews.h"
#include "kestrix/AboutBox.h"
#include "kestrix/DVWindowsDlg.h"
#include "kestrix/FileNewDlg.h"
#include "kestrix/KXEditVw6.h"
#include "kestrix/MainFrm.h"
#include "kestrix/OutputFrm.h"
#include "kestrix/TemplateIcons.h"
#include "kestrix/WorkspaceFrm.h"
#include "kxtextedit/KXFindOpts.h"
#include "kxtextedit/KXTextDoc.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/ThemeIcons.h"
#include "platform/gui/Themes.h"
#include "platform/os/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kxtest::KestrixApp;

// Operates the main window through its actions, shortcuts, menus, timers and docks, and then reads
// the state of the form, the active view and the preference tree. Menus and toolbars are turned
// into lists of names so that a whole layout is compared at once; hidden menu entries are left out
// of such a list. Two derived fixtures open documents beforehand, one file for the editor keys and
// two for everything that must reach several windows. Enabled and checked states depend on
// vcl::UpdateActionLists, so it often has to run before a key or a check. Modal dialogs are
// handled by a responder hook that runs inside the action that opens them.
std::vector<std::string> Captions(vcl::TMenuItem* m) {
    std::vector<std::string> r;
    for (int i = 0; i < m->Count(); ++i)
        if (m->Items(i)->Visible()) r.push_back(m->Items(i)->Caption());
    return r;
}

// The result refers to the live node in the document manager's tree, not to a copy. Writing
// through it takes effect in the running windows at once, which the tests for clock, gutter width,
// window title and theme depend on.
dv::TDVPreferenceNode& Pref(std::string_view Path) {
    return dv::DocManager().Preferences().GetNode(Path);
}

TEST_F(KestrixApp, MenusInTheirOrder) {
    using V = std::vector<std::string>;
    vcl::TMenuItem* bar = mainForm->MainMenu()->Items();
    EXPECT_EQ(Captions(bar),
              (V{"&Datei", "&Bearbeiten", "&Ansicht", "&Extras", "&Fenster", "&Hilfe"}));
    // These two menus exist but are hidden, which is why the list of six above does not contain
    // them. FindMenu finds a menu whether it is visible or not.
    EXPECT_FALSE(mainForm->FindMenu("&Projekt")->Visible());
    EXPECT_FALSE(mainForm->FindMenu("E&rstellen")->Visible());
    // The two dashes next to each other are separate visible separators with nothing visible
    // between them at a fresh start.
    EXPECT_EQ(
        Captions(mainForm->FindMenu("&Datei")),
        (V{"&Neu...", "Ö&ffnen...", "S&chließen", "-", "&Speichern", "Speichern &unter...",
           "&Alles speichern", "-", "Seite ein&richten...", "&Drucken...", "-", "-", "Beenden"}));
    EXPECT_EQ(
        Captions(mainForm->FindMenu("&Bearbeiten")),
        (V{"&Rückgängig", "&Wiederrufen", "-", "&Ausschneiden", "&Kopieren", "&Einfügen",
           "&Löschen", "Alles &markieren", "-", "Su&chen...", "Erset&zen...", "Suche &wiederholen",
           "Gehe zu...", "-", "Einzug &verkleinern", "Einzug &vergrößern"}));
    vcl::TMenuItem* view = mainForm->FindMenu("&Ansicht");
    EXPECT_EQ(Captions(view),
              (V{"&Kontrollzeichen anzeigen", "&Zeilennummern anzeigen", "-", "&Faltung", "-",
                 "Arbeits&bereich", "Aus&gabe", "&Web Browser", "-", "&Symbolleisten", "-",
                 "Aktualisieren", "-", "&Eigenschaften"}));
    // Items counts every entry, hidden ones and separators included, whereas Captions skips the
    // hidden ones. The indices 3, 7 and 13 can be read off the list above only because no hidden
    // entry stands before them. A hidden entry added further up would shift them.
    EXPECT_EQ(Captions(view->Items(3)),
              (V{"Faltung e&rweitern", "Faltung &reduzieren", "-", "Alle Faltungen e&rweitern",
                 "Alle Faltungen re&duzieren"}));
    EXPECT_EQ(Captions(view->Items(7)),
              (V{"Browser anzeigen", "-", "&Zurück", "&Vorwärts", "-", "Startseite", "Suchen"}));
    EXPECT_FALSE(view->Items(13)->Enabled());
    EXPECT_EQ(view->Items(13)->ShortCutText(), "Alt+Enter");
    EXPECT_EQ(Captions(mainForm->FindMenu("&Extras")),
              (V{"-", "Externe Tools konfigurieren", "-", "&Einstellungen..."}));
    EXPECT_EQ(Captions(mainForm->FindMenu("&Fenster")),
              (V{"N&eues Fenster", "&Teilen", "Sch&ließen", "Alle Dokumente sc&hließen", "-",
                 "Nä&chstes Fenster", "&Vorhergehendes Fenster", "-", "Überla&ppend",
                 "Ü&bereinander", "&Nebeneinander", "-", "&Fenster..."}));
    EXPECT_EQ(Captions(mainForm->FindMenu("&Hilfe")), (V{"&Info"}));
    // A two-stroke entry shows both strokes in the menu.
    EXPECT_EQ(view->Items(1)->ShortCutText(), "Ctrl+T, Ctrl+N");
}

TEST_F(KestrixApp, MainActionsCarryTheirCategoryKeysAndHints) {
    struct Row {
        const char* name;
        const char* category;
        const char* keys; // the entries' texts joined by " | "
        const char* shortHint;
        const char* longHint;
    } rows[] = {
        {"FileNew", "Datei", "Ctrl+N", "Neu...",
         "Erstellt ein neues Dokument, Projekt oder einen Arbeitsbereich"},
        {"FileClose", "Datei", "", "Schließen", "Schließt das Dokument"},
        {"FilePrintSetup", "Datei", "", "Druckereinrichtung", "Druckereinrichtung"},
        {"EditUndo", "Bearbeiten", "Ctrl+Z | Alt+BkSp", "Rückgangig",
         "Macht die letzte Aktion rückgängig"},
        {"EditRedo", "Bearbeiten", "Ctrl+Y | Shift+Alt+BkSp", "Wiederrufen",
         "Führt die zuletzt widerrufene Aktion erneut aus"},
        {"EditCopy", "Bearbeiten", "Ctrl+C | Ctrl+Ins", "Kopieren",
         "Kopiert die Auswahl in die Zwischenablage"},
        {"EditGotoFindCombo", "Bearbeiten", "Ctrl+D", "", ""},
        {"WindowPrevPane", "Fenster", "Shift+Ctrl+Alt+Tab | Shift+F6", "Vorheriger Bereich",
         "Aktiviert den vorhergehenden Bereich"},
        {"ViewOutput", "Ansicht", "Alt+2", "Ausgabe", "Aktiviert das Fenster 'Ausgabe'"},
        {"ExtrasConfigureTools", "Extras", "", "Konfiguriert externe Tools",
         "Konfiguriert externe Tools"},
        {"InfoAction", "Hilfe", "", "Info", "Zeigt Programminformationen und Urheberrechte an"},
        // Editor actions: hints by digit, and the three with a category.
        {"EditToggleBookmark7", "", "Ctrl+K, Ctrl+7 | Shift+Ctrl+7", "Lesezeichen 7 umschalten",
         "Setzt oder löscht das Lesezeichen 7"},
        {"EditGotoBookmark3", "", "Ctrl+Q, Ctrl+3 | Ctrl+3", "Gehe zu Lesezeichen 3",
         "Wechselt zu Lesezeichen 3"},
        {"EditToggleViewLineNumbers", "Bearbeiten", "Ctrl+T, Ctrl+N", "Zeilennummern ein/aus",
         "Blendet die Zeilennummern ein und aus"},
        {"EditToggleOvrMode", "Bearbeiten", "Ins", "", ""},
        {"EditCollapseAll", "", "Ctrl+K, Ctrl+W", "Alle Faltungen reduzieren",
         "Blendet alle Faltungen aus"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        dv::TDVAction* a = mainForm->FindAction(r.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Category(), r.category);
        std::string keys;
        // An action can have several alternative key entries, and one entry can consist of two
        // strokes. For "Ctrl+K, Ctrl+7 | Shift+Ctrl+7" the loop runs twice: the comma belongs to
        // the text of the first entry, the bar is added here between the two.
        for (int i = 0; i < a->ExtShortCuts().Count(); ++i)
            keys += (i ? " | " : "") + dv::KeyEntryToText(a->ExtShortCuts().GetKey(i));
        EXPECT_EQ(keys, r.keys);
        std::string hint = a->Hint();
        // A hint holds its short and long text separated by a bar. Without a bar find returns
        // npos, and substr(0, npos) then gives the whole hint as the short text, so an empty hint
        // passes through as well.
        size_t bar = hint.find('|');
        EXPECT_EQ(hint.substr(0, bar), r.shortHint);
        EXPECT_EQ(dv::TDVPendingKeyStatus::LongHint(hint), r.longHint);
    }
    // The rows above are only a selection. The two totals notice an action that is added or lost
    // without being named there, so they have to be changed together with the action lists.
    EXPECT_EQ(mainForm->MainActionList()->ActionCount(), 40);
    EXPECT_EQ(mainForm->WebActionList()->ActionCount(), 19);
    EXPECT_EQ(mainForm->FindAction("WebNavigateBack")->Category(), "Web Browser");
}

TEST_F(KestrixApp, SeamActionsStayDisabled) {
    // The enabled state is worked out by the update handlers, so they must have run before it is
    // read. FileNew is checked at the end as the counterpart, to show that the update did not
    // simply leave the whole list disabled.
    vcl::UpdateActionLists();
    for (const char* n : {"FilePrint", "FilePageSetup", "FilePrintSetup", "ExtrasPreferences",
                          "ExtrasConfigureTools", "WebBrowserShow"}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(mainForm->FindAction(n)->Enabled());
    }
    EXPECT_TRUE(mainForm->FindAction("FileNew")->Enabled());
}

// Opens one document of three short lines and sends keys to it by way of the main window. A fatal
// failure in SetUp keeps the test body from running, so the tests can use doc and view without
// checking them again.
class KestrixEditorKeys : public KestrixApp {
protected:
    // The base class comes first because Write and mainForm are used right afterwards.
    void SetUp() override {
        KestrixApp::SetUp();
        doc = dv::DocManager().OpenDocumentFile(Write("k.c", "one\ntwo\nthree\n"), false);
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<kx::TCustomKXTextView*>(doc->GetViews(0));
        ASSERT_NE(view, nullptr);
        // The editor actions act while the main window is the active one.
        mainForm->Show();
        // Waiting messages are handled before the actions are updated, so that the update already
        // sees the window as shown and active.
        vcl::Application()->ProcessMessages();
        vcl::UpdateActionLists();
    }
    // Calls the form's shortcut handling directly instead of posting a key message, so the effect
    // is complete on return. The result tells whether the key was taken, which is also true for
    // the first stroke of a two-stroke combination, when no command has run yet.
    bool Press(uint16_t key, vcl::TShiftState shift = {}) {
        return mainForm->IsShortCut(key, shift);
    }
    // Both pointers are set in SetUp and are not freed by this fixture.
    dv::TCustomDocument* doc = nullptr;
    kx::TCustomKXTextView* view = nullptr;
};

TEST_F(KestrixEditorKeys, OneStrokeKeysMoveTheCaretAndShiftExtends) {
    EXPECT_TRUE(Press(vcl::VK_DOWN));
    // Points are column first, then line, both counted from 0. Down leads from (0, 0) to (0, 1),
    // and Shift+End goes to column 3, behind the last letter of "two". Ctrl+Home without Shift
    // drops that selection again.
    EXPECT_EQ(view->CursorPos(), vcl::TPoint(0, 1));
    EXPECT_TRUE(Press(vcl::VK_END, {vcl::ssShift}));
    EXPECT_EQ(view->CursorPos(), vcl::TPoint(3, 1));
    EXPECT_TRUE(view->HasSelection());
    EXPECT_TRUE(Press(vcl::VK_HOME, {vcl::ssCtrl}));
    EXPECT_EQ(view->CursorPos(), vcl::TPoint(0, 0));
    EXPECT_FALSE(view->HasSelection());
}

TEST_F(KestrixEditorKeys, TwoStrokesShowThePendingTextAndRunTheToggle) {
    // The starting value comes from the settings, so the test compares with it instead of
    // expecting a fixed one.
    const bool before = view->ViewLineNumbers();
    EXPECT_TRUE(Press('T', {vcl::ssCtrl}));
    EXPECT_EQ(mainForm->MessagePanel()->Caption,
              "(Ctrl+T) wurde gedrückt. Warte auf die zweite Eingabe der Kombination");
    EXPECT_TRUE(Press('N', {vcl::ssCtrl}));
    EXPECT_NE(view->ViewLineNumbers(), before);
    EXPECT_EQ(mainForm->MessagePanel()->Caption, "Bereit");
    // The key has changed the view, but the check mark of the action is compared only after an
    // update has fetched the new state.
    vcl::UpdateActionLists();
    EXPECT_EQ(mainForm->FindAction("EditToggleViewLineNumbers")->Checked(),
              view->ViewLineNumbers());

    // An unknown second stroke: an error in white on red, gone with the timer.
    EXPECT_TRUE(Press('T', {vcl::ssCtrl}));
    // The result is left unchecked here, since what counts for an unknown combination is the
    // message and its colour.
    Press('Z', {vcl::ssCtrl});
    EXPECT_EQ(mainForm->MessagePanel()->Caption,
              "Die Tastenkombination (Ctrl+T, Ctrl+Z) ist kein Kommando.");
    EXPECT_EQ(mainForm->MessagePanel()->Color, vcl::clRed);
    EXPECT_TRUE(mainForm->ErrorTimer()->Enabled());
    // Fire runs the timer's handler immediately, so the test does not have to wait for the
    // interval. The handler takes back both the text and the red background.
    mainForm->ErrorTimer()->Fire();
    EXPECT_EQ(mainForm->MessagePanel()->Caption, "Bereit");
    EXPECT_EQ(mainForm->MessagePanel()->Color, vcl::clNone);
}

// A save shows its progress in the status bar, and the program does not end
// while the save runs.
TEST_F(KestrixEditorKeys, SaveShowsItsProgressAndHoldsTheEnd) {
    auto* text = dynamic_cast<kx::TKXTextDocument*>(doc);
    ASSERT_NE(text, nullptr);
    vcl::TPoint p(0, 0);
    // Typing one character makes the document modified. Only then does the check for Modified()
    // being false at the end say something about the save.
    text->InsertText(nullptr, {p, p}, true, kx::urTyping, "x", p);
    dv::TDocManager& dm = dv::DocManager();
    auto shown = dm.OnSaveProgress;
    std::vector<std::string> captions;
    bool endRefused = false;
    std::string refusal;
    // The wrapper calls the handler of the main window first, because the caption it records next
    // is the one that handler has just set. It captures local variables by reference and must not
    // stay installed after this test.
    dm.OnSaveProgress = [&](dv::TCustomDocument* d, int64_t done, int64_t total, bool ok) {
        shown(d, done, total, ok);
        captions.push_back(mainForm->MessagePanel()->Caption);
        // Only the first report with a done value of 0 or more tries to close the window, as
        // refusal is filled from then on. The attempt replaces the text in the message panel, so
        // it comes after the progress caption has been recorded.
        if (done >= 0 && refusal.empty()) {
            endRefused = !mainForm->CloseQuery();
            refusal = mainForm->MessagePanel()->Caption;
        }
    };
    // The save step applies to the whole class, not to this document. It is made very small so
    // that even a text of a few bytes produces progress reports while the save runs.
    dv::TCustomDocument::SetSaveStep(4, 0);
    const bool saved = doc->DoFileSave();
    // The step values and the handler are put back before the first assertion below. ASSERT leaves
    // the function on failure, and a failed save would otherwise leave the small step and the
    // wrapper in place for the tests that follow. The first value is 4 times 2^20, which is
    // 4194304.
    dv::TCustomDocument::SetSaveStep(size_t(4) << 20, 20);
    dm.OnSaveProgress = shown;
    ASSERT_TRUE(saved);
    ASSERT_GE(captions.size(), 2u);
    // Only the beginning of the first caption is compared, since what follows depends on how far
    // the save had got.
    EXPECT_EQ(captions.front().rfind("Speichere k.c ... ", 0), 0u) << captions.front();
    EXPECT_EQ(captions.back(), "k.c gespeichert");
    EXPECT_TRUE(endRefused);
    EXPECT_EQ(refusal, "Bitte warten: k.c wird gerade gespeichert.");
    EXPECT_FALSE(doc->Modified());
    EXPECT_FALSE(dv::TCustomDocument::AnySaving());
}

TEST_F(KestrixEditorKeys, UndoDropDownTakesBackThreeNamedSteps) {
    auto* text = dynamic_cast<kx::TKXTextDocument*>(doc);
    ASSERT_NE(text, nullptr);
    auto all = [this, text] {
        std::string s;
        text->GetText({0, 0}, {0, view->GetLineCount() - 1}, s, true);
        return s;
    };
    const std::string original = all();
    // The actions are updated before each key because the key before it may have moved the caret
    // or changed the selection, and with them what is enabled. A key that is not taken is reported
    // with its code.
    auto press = [&](uint16_t key, vcl::TShiftState shift = {}) {
        vcl::UpdateActionLists();
        EXPECT_TRUE(Press(key, shift)) << key;
    };
    // Eight key presses lead to three undo steps, since selecting and moving the caret do not
    // count. "one" is turned to upper case, the "o" of "two" is deleted from the end of its line,
    // and a tab goes into the third line. The caret moves between them keep the changes in
    // separate steps.
    press(vcl::VK_END, {vcl::ssShift}); // select "one"
    press('K', {vcl::ssCtrl});          // upper case: step 1
    press('N', {vcl::ssCtrl});
    press(vcl::VK_DOWN);
    press(vcl::VK_END);
    press(vcl::VK_BACK); // step 2
    press(vcl::VK_DOWN);
    press(vcl::VK_TAB); // step 3
    ASSERT_NE(all(), original);
    ASSERT_EQ(view->GetUndoCount(), 3) << view->GetUndoName(0) << " / " << view->GetUndoName(1);

    // The popup is filled on request, so this call has to come before its entries are read. Undo
    // names are numbered from the oldest step, the menu from the newest: with three steps, entry 0
    // carries name 2.
    mainForm->FillUndoPopup(false);
    vcl::TMenuItem* items = mainForm->UndoPopup(false)->Items();
    ASSERT_EQ(items->Count(), 3);
    // Most recent first, with the label the entry stands for.
    EXPECT_EQ(items->Items(0)->Caption(), view->GetUndoName(2));
    EXPECT_EQ(items->Items(0)->Hint(), "Rückgängig 1 Aktion");
    EXPECT_EQ(items->Items(2)->Hint(), "Rückgängig 3 Aktionen");
    vcl::UpdateActionLists();
    EXPECT_EQ(mainForm->FindAction("EditUndo")->Caption(), "&Rückgängig " + view->GetUndoName(2));
    // The third entry stands for itself and the two newer steps above it, so a single click takes
    // back all three and leaves the undo list empty.
    items->Items(2)->Click();
    EXPECT_EQ(all(), original);
    EXPECT_EQ(view->GetUndoCount(), 0);
    // The argument true selects the redo side. The three steps just taken back must all be offered
    // there.
    mainForm->FillUndoPopup(true);
    EXPECT_EQ(mainForm->UndoPopup(true)->Items()->Count(), 3);
    vcl::UpdateActionLists();
    // Redo counts the other way round from undo: its next step has index 0, while the next undo
    // step had the highest index.
    EXPECT_EQ(mainForm->FindAction("EditRedo")->Caption(), "&Wiederrufen " + view->GetRedoName(0));
}

TEST_F(KestrixApp, MessageLabelRules) {
    dv::TTBXStatusPanel* msg = mainForm->MessagePanel();
    EXPECT_EQ(msg->Caption, "Bereit");
    EXPECT_EQ(mainForm->StatusBar()->IndexOf(msg), 0);
    EXPECT_EQ(msg->StretchPriority, 100);
    // The bar sits under the document area.
    mainForm->SetBounds(0, 0, 749, 479);
    dv::TTBXStatusBar* bar = mainForm->StatusBar();
    EXPECT_EQ(bar->Height(), 22);
    // The status bar ends at the lower edge of the client area, and the document area ends where
    // the bar begins, so the two neither overlap nor leave a gap.
    EXPECT_EQ(bar->Top() + bar->Height(), mainForm->ClientHeight());
    EXPECT_EQ(mainForm->ClientHandle()->Top() + mainForm->ClientHandle()->Height(), bar->Top());
    // SetHint only stores the text; DoHint brings it to the panel. Of the two parts, the one
    // behind the bar is shown.
    vcl::Application()->SetHint("Kurz|Der lange Teil");
    mainForm->DoHint();
    EXPECT_EQ(msg->Caption, "Der lange Teil");
    mainForm->ShowStatusHint("Ende des Bereiches erreicht");
    EXPECT_EQ(msg->Caption, "Ende des Bereiches erreicht");
    EXPECT_EQ(msg->Color, vcl::clBlue);
    EXPECT_EQ(msg->TextColor, vcl::clWhite);
    // An error wins over a hint.
    mainForm->ShowStatusError("Fehler");
    EXPECT_EQ(msg->Caption, "Fehler");
    EXPECT_EQ(msg->Color, vcl::clRed);
    // The handler is called directly in place of the timer. It does not go back to "Bereit" but to
    // the application's hint, which is still set from above. Only with an empty hint does the
    // panel show "Bereit" again.
    mainForm->ErrorTimerTimer();
    EXPECT_FALSE(mainForm->ErrorTimer()->Enabled());
    EXPECT_EQ(msg->Caption, "Der lange Teil");
    vcl::Application()->SetHint("");
    mainForm->DoHint();
    EXPECT_EQ(msg->Caption, "Bereit");
}

TEST_F(KestrixApp, ClockBlinksWhenShown) {
    EXPECT_FALSE(mainForm->ClockShown()) << "hidden on first start";
    EXPECT_EQ(mainForm->ClockPanel()->Size, 0);
    EXPECT_TRUE(mainForm->StatusBar()->Visible());
    Pref("MainForm.ShowClock").SetAsBoolean(dv::viValue, true);
    EXPECT_TRUE(mainForm->ClockShown());
    EXPECT_GT(mainForm->ClockPanel()->Size, 0);
    // Collects the middle character of the five-character time on three ticks. It must alternate
    // between colon and dot, but the phase it starts in is not fixed, so both ":.:" and ".:." are
    // accepted. The length is asserted first because c[2] is read right after it.
    std::string seps;
    for (int i = 0; i < 3; ++i) {
        mainForm->ClockTimer()->Fire();
        const std::string& c = mainForm->ClockPanel()->Caption;
        ASSERT_EQ(c.size(), 5u) << c;
        seps += c[2];
    }
    EXPECT_TRUE(seps == ":.:" || seps == ".:.") << seps;
    Pref("MainForm.ShowClock").SetAsBoolean(dv::viValue, false);
    // After the switch-off one more tick is fired before the empty caption is checked.
    mainForm->ClockTimer()->Fire();
    EXPECT_EQ(mainForm->ClockPanel()->Caption, "");
    Pref("MainForm.ShowStatusbar").SetAsBoolean(dv::viValue, false);
    EXPECT_FALSE(mainForm->StatusBar()->Visible());
}

TEST_F(KestrixApp, BoundsKeptWhileNormalOnlyMaximizedWhileMaximized) {
    EXPECT_EQ(mainForm->Width(), 749) << "designed bounds on first start";
    mainForm->SetBounds(20, 30, 640, 420);
    // The resize handler is called directly. In the normal state it writes the bounds to the
    // preference tree; in the maximized state below it writes only the flag. The stored width
    // therefore stays 640 although the form is then 1200 wide.
    mainForm->DVFormResize();
    EXPECT_EQ(Pref("MainForm.Left").GetAsInteger(dv::viValue), 20);
    EXPECT_EQ(Pref("MainForm.Height").GetAsInteger(dv::viValue), 420);
    EXPECT_FALSE(Pref("MainForm.Maximized").GetAsBoolean(dv::viValue));
    mainForm->SetWindowState(vcl::wsMaximized);
    mainForm->SetBounds(0, 0, 1200, 800);
    mainForm->DVFormResize();
    EXPECT_TRUE(Pref("MainForm.Maximized").GetAsBoolean(dv::viValue));
    EXPECT_EQ(Pref("MainForm.Width").GetAsInteger(dv::viValue), 640) << "normal size kept";
    EXPECT_EQ(mainForm->SpacerPanel()->Size, 0) << "no spacer while maximized";

    // The next start takes the stored state (normal bounds, maximized).
    {
        // The braces matter: nothing is stored until the writer is destroyed, so its block has to
        // end before the reader in the next one starts.
        dv::TRegistryPrefWriter writer("kestrix", "brennow", "0.23");
        dv::DocManager().Preferences().Write(&writer, dv::psLocal, false);
    } // the writer stores on destruction
    {
        dv::TRegistryPrefReader reader("kestrix", "brennow", "0.23");
        dv::DocManager().Preferences().Read(&reader, dv::psLocal);
    }
    // The values are back in the tree by now, so both the registry cache and the file behind it
    // can go. Left in place, they would carry this window's bounds into later tests.
    vcl::ResetRegistryCache();
    std::filesystem::remove(vcl::RegistryFileName(vcl::HKEY_CURRENT_USER));
    vcl::Free(mainForm);
    vcl::Application()->CreateForm(mainForm);
    // A new form starts with its designed width. The stored state is applied by DVFormShow, which
    // makes it maximized and keeps 20 and 640 as the bounds for the normal state.
    EXPECT_EQ(mainForm->Width(), 749);
    mainForm->DVFormShow();
    EXPECT_EQ(mainForm->WindowState(), vcl::wsMaximized);
    mainForm->SetWindowState(vcl::wsNormal);
    EXPECT_EQ(mainForm->Left(), 20);
    EXPECT_EQ(mainForm->Width(), 640);
    // The spacer's size is worked out when the status bar is resized, so the handler is called
    // once more after the window has gone back to normal. It was 0 while maximized.
    mainForm->StatusBarResize();
    EXPECT_GT(mainForm->SpacerPanel()->Size, 0);
}

} // namespace

namespace {

std::vector<std::string> ItemNames(dv::TTBXToolbar* bar) {
    std::vector<std::string> r;
    for (int i = 0; i < bar->ItemCount(); ++i) {
        const dv::TTBXItem& it = bar->Items(i);
        // The order of the tests matters: a separator is recognized first, then an embedded
        // control such as "SearchBox" or "WebURL", and what remains is taken as an action. An item
        // that is neither separator nor control must therefore have an action. Hidden items are
        // not filtered out.
        r.push_back(it.Separator ? "-" : it.Control ? it.Control->Name() : it.Action->Name());
    }
    return r;
}

TEST_F(KestrixApp, ToolbarsAndTheirMenu) {
    using V = std::vector<std::string>;
    V captions;
    for (dv::TTBXToolbar* t : mainForm->TopDock()->Toolbars()) captions.push_back(t->Caption());
    EXPECT_EQ(captions, (V{"Standard", "Faltung", "Text Editor", "Web"}));
    EXPECT_EQ(ItemNames(mainForm->FindToolbar("Standard")), (V{"FileNew",
                                                               "FileOpen",
                                                               "FileSave",
                                                               "FileSaveAll",
                                                               "-",
                                                               "FilePrint",
                                                               "-",
                                                               "EditCut",
                                                               "EditCopy",
                                                               "EditPaste",
                                                               "-",
                                                               "EditUndo",
                                                               "EditRedo",
                                                               "ViewWorkspace",
                                                               "ViewOutput",
                                                               "WindowDialog",
                                                               "-",
                                                               "SearchBox",
                                                               "-",
                                                               "EditToggleViewControlChars",
                                                               "EditToggleViewLineNumbers"}));
    EXPECT_EQ(ItemNames(mainForm->FindToolbar("Faltung")), (V{"EditExpand", "EditCollapse"}));
    EXPECT_EQ(ItemNames(mainForm->FindToolbar("Web")),
              (V{"WebNavigateBack", "WebNavigateForward", "WebStopBrowser", "WebRefreshBrowser",
                 "WebHome", "-", "WebSearch", "WebAddToFavorites", "-", "WebURL"}));
    // The Web toolbar is in the dock's list although it is hidden, so that list covers existing
    // toolbars and not just the visible ones. The submenu has the same order, which is why its
    // entry 3 is this toolbar.
    dv::TTBXToolbar* web = mainForm->FindToolbar("Web");
    EXPECT_FALSE(web->Visible());
    EXPECT_TRUE(mainForm->FindToolbar("Standard")->Items(0).DropDown);

    // The toolbars submenu lists the four and toggles them.
    vcl::TMenuItem* menu = mainForm->ToolbarsMenu();
    ASSERT_EQ(menu->Count(), 4);
    EXPECT_EQ(menu->Items(3)->Caption(), "Web");
    EXPECT_FALSE(menu->Items(3)->Checked());
    EXPECT_TRUE(menu->Items(0)->Checked());
    // The height is compared with "at least" because a toolbar that appears may fit into an
    // existing row or may need a new one.
    const int height = mainForm->TopDock()->Height();
    menu->Items(3)->Click();
    EXPECT_TRUE(web->Visible());
    EXPECT_TRUE(menu->Items(3)->Checked());
    EXPECT_GE(mainForm->TopDock()->Height(), height);
    menu->Items(0)->Click();
    EXPECT_FALSE(mainForm->FindToolbar("Standard")->Visible());
}

TEST_F(KestrixApp, ToolbarButtonRunsItsActionOnlyWhenEnabled) {
    dv::TTBXToolbar* bar = mainForm->FindToolbar("Standard");
    responder.FileAnswers.push_back({true, {Write("t.c", "x\n")}});
    // Item indices include the separators, as in the list of the Standard toolbar: 1 is FileOpen,
    // 5 is FilePrint and 18 is the separator behind the search box. The file answer has to be
    // queued before this click.
    bar->ClickItem(1); // FileOpen
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
    bar->ClickItem(5);  // FilePrint: disabled, nothing happens
    bar->ClickItem(18); // a separator
    EXPECT_TRUE(responder.Boxes.empty());
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
}

TEST_F(KestrixApp, FileNewDropDownListsTheTemplates) {
    vcl::TMenuItem* items = mainForm->FileNewPopup()->Items();
    ASSERT_EQ(items->Count(), 15);
    EXPECT_EQ(items->Items(0)->Caption(), "") << "the web template has no filter name";
    EXPECT_EQ(items->Items(4)->Caption(), "C Quelltext");
    EXPECT_EQ(items->Items(4)->Hint(), "Erstellt eine neue C Quelltextdatei");
    EXPECT_EQ(items->Items(14)->Caption(), "Textdatei");
    // A kind without its classes says so and makes nothing.
    items->Items(0)->Click();
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_NE(responder.Boxes[0].Text.find("nicht verfügbar"), std::string::npos);
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 0);
    // The refused entry must leave the menu usable: this click on the C entry creates the first
    // and only document.
    items->Items(4)->Click();
    ASSERT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
    EXPECT_EQ(dv::DocManager().GetActiveDocument()->Template()->Name(), "KXCDocTemplate");
}

TEST_F(KestrixApp, EveryTemplateHasAnIconFromTheThemeOrDrawn) {
    // By name where the theme has it; else the theme's text page with the
    // kind's tag; else a page drawn here.
    struct Row {
        const char* templ;
        const char* themeName;
    } rows[] = {{"KXCDocTemplate", "text-x-csrc"},
                {"KXHtmlDocTemplate", "text-html"},
                {"KXJavaDocTemplate", "text-x-java"},
                {"NoSuchTemplate", "text-x-generic"}};
    vcl::TBitmap probe;
    const bool generic = vcl::LoadThemeIcon("text-x-generic", 16, probe);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.templ);
        vcl::TBitmap icon;
        const kestrix::TTemplateIconSource src = kestrix::LoadTemplateIcon(r.templ, 32, icon);
        EXPECT_EQ(icon.Width(), 32);
        EXPECT_EQ(icon.Height(), 32);
        // Which icons exist depends on the theme installed on the machine, so the expected source
        // is found with the same lookups: the named icon, else the general text page, else a drawn
        // page. The test can thus run with or without an icon theme.
        const kestrix::TTemplateIconSource want = vcl::LoadThemeIcon(r.themeName, 32, probe)
                                                      ? kestrix::tisTheme
                                                  : generic ? kestrix::tisGeneric
                                                            : kestrix::tisDrawn;
        EXPECT_EQ(src, want);
    }
    // The drawn page: see-through around it, its tag on a coloured label.
    vcl::TBitmap page;
    // The sample points belong to a page of 32 pixels: (0, 0) lies outside it, (31, 0) is in the
    // last column where the corner is folded, (16, 4) is on the paper, and (6, 24) is on the
    // label, clear of the letter, where the colour passed in must appear unchanged.
    kestrix::DrawTemplatePage(32, "C", vcl::RGB(30, 90, 170), page);
    EXPECT_TRUE(page.Transparent());
    EXPECT_EQ(page.Pixel(0, 0), vcl::kIconTransparent);
    EXPECT_EQ(page.Pixel(31, 0), vcl::kIconTransparent) << "the folded corner";
    EXPECT_EQ(page.Pixel(16, 4), vcl::ColorToRGB(vcl::clWhite));
    EXPECT_EQ(page.Pixel(6, 24), vcl::RGB(30, 90, 170));
    // The File-New drop-down carries them.
    vcl::TMenuItem* items = mainForm->FileNewPopup()->Items();
    // The menu needs its icons at 16 pixels, unlike the 32 used above, and no entry may lack one.
    for (int i = 0; i < items->Count(); ++i) {
        ASSERT_NE(items->Items(i)->Bitmap(), nullptr) << i;
        EXPECT_EQ(items->Items(i)->Bitmap()->Width(), 16);
    }
}

TEST_F(KestrixApp, UndoDropDownLabels) {
    // The index counts from 0 and stands for that entry together with the newer ones above it, so
    // index 0 means one step and index 2 means three. The singular is used only for index 0. The
    // first argument chooses between the words for undo and redo.
    EXPECT_EQ(kestrix::TMainForm::UndoLabel(false, 0), "Rückgängig 1 Aktion");
    EXPECT_EQ(kestrix::TMainForm::UndoLabel(false, 2), "Rückgängig 3 Aktionen");
    EXPECT_EQ(kestrix::TMainForm::UndoLabel(true, 1), "Wiederrufen 2 Aktionen");
    mainForm->FillUndoPopup(false);
    EXPECT_EQ(mainForm->UndoPopup(false)->Items()->Count(), 0) << "no view, no steps";
    vcl::UpdateActionLists();
    EXPECT_EQ(mainForm->FindAction("EditUndo")->Caption(), "&Rückgängig");
}

TEST_F(KestrixApp, SearchBoxFindsOnlyWithText) {
    kx::TKXFindOptions& fo = kx::FindOptions();
    const std::string before = fo.FindText;
    int finds = 0;
    auto saved = fo.OnFind;
    // Replaces the search itself by a counter, so no document is needed. The find options are
    // shared by the program, and the lambda refers to the local counter, so the old handler and
    // text are put back at the end.
    fo.OnFind = [&](vcl::TObject*) { ++finds; };
    // Empty text must neither start a search nor overwrite the last search text. With "needle"
    // both happen, the text being kept and one search started.
    mainForm->SearchBoxAccept("");
    EXPECT_EQ(finds, 0);
    EXPECT_TRUE(mainForm->FindAction("EditGotoFindCombo")->Enabled()) << "Ctrl+D goes to the box";
    EXPECT_EQ(fo.FindText, before);
    mainForm->SearchBoxAccept("needle");
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(fo.FindText, "needle");
    fo.OnFind = saved;
    fo.FindText = before;
}

} // namespace

namespace {

TEST_F(KestrixApp, RecentFilesShowFiveByDefaultAndKeepCase) {
    dv::TDVTBXMRUList* mru = mainForm->MRUList();
    EXPECT_TRUE(mru->Visible());
    EXPECT_EQ(mru->MaxItems(), 5);
    for (const char* n : {"a.c", "A.c", "b.c"})
        ASSERT_NE(dv::DocManager().OpenDocumentFile(Write(n, "x\n"), false), nullptr);
    // "a.c" and "A.c" are two files here: both stay.
    ASSERT_EQ(mru->Count(), 3);
    // The newest file is first, so the order is the reverse of the opening order.
    EXPECT_EQ(mru->Items(0), dir + "/b.c");
    EXPECT_EQ(mru->Items(1), dir + "/A.c");
    EXPECT_EQ(mru->Items(2), dir + "/a.c");
    std::vector<vcl::TMenuItem*> items = mainForm->MRUMenuItems();
    ASSERT_EQ(items.size(), 3u);
    // Numbers in the menu start at 1 while the list index starts at 0, and the number is the
    // accelerator key.
    EXPECT_EQ(items[0]->Caption(), "&1 " + dir + "/b.c");
    EXPECT_EQ(items[0]->Parent()->Caption(), "&Datei");
    // Adding a name again moves it to the top.
    mru->Add(dir + "/a.c");
    EXPECT_EQ(mru->Items(0), dir + "/a.c");
    EXPECT_EQ(mru->Count(), 3);
    // Three entries plus six new ones would make nine, but the list is cut to the limit of five.
    // None of these six files was created, so adding a name does not depend on the file being
    // there.
    for (int i = 0; i < 6; ++i) mru->Add(dir + "/f" + std::to_string(i));
    EXPECT_EQ(mru->Count(), 5);
}

TEST_F(KestrixApp, RecentFileThatCannotOpenIsDropped) {
    dv::TDVTBXMRUList* mru = mainForm->MRUList();
    const std::string gone = dir + "/gone.c", here = Write("here.c", "x\n");
    // The names keep the given order, so index 1 is the file that was never written. A failed
    // opening removes that entry and shows a message, after which index 0 still refers to the
    // existing file.
    mru->SetItems({here, gone});
    mainForm->MRUClick(1);
    EXPECT_EQ(mru->ItemList(), (std::vector<std::string>{here}));
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 0);
    EXPECT_FALSE(responder.Boxes.empty()) << "the failure is reported";
    mainForm->MRUClick(0);
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
}

TEST(DVTBXMRUList, FortyEntriesCarryAcceleratorsOneToNineAndAToZ) {
    dv::TDVTBXMRUList mru;
    mru.SetMaxItems(40);
    // Counting down makes "/f0" the last one added and so the first in the list: entry i is "/f"
    // followed by i, which keeps the checks below readable.
    for (int i = 39; i >= 0; --i) mru.Add("/f" + std::to_string(i));
    ASSERT_EQ(mru.Count(), 40);
    // Nine digits cover the indices 0 to 8 and 26 letters cover 9 to 34, since 9 + 25 = 34. From
    // index 35 on no accelerator is left and the caption is the bare path.
    EXPECT_EQ(mru.Caption(0), "&1 /f0");
    EXPECT_EQ(mru.Caption(8), "&9 /f8");
    EXPECT_EQ(mru.Caption(9), "&A /f9");
    EXPECT_EQ(mru.Caption(34), "&Z /f34");
    for (int i = 35; i < 40; ++i) EXPECT_EQ(mru.Caption(i), "/f" + std::to_string(i));
    // The path has 1 + 150 + 6 = 157 characters. The title is limited to 100: three dots at the
    // front and the last 97 characters of the path. The file name thus stays readable, and
    // "/end.c" fills the positions 94 to 99.
    const std::string longPath = "/" + std::string(150, 'x') + "/end.c";
    EXPECT_EQ(dv::TDVTBXMRUList::DisplayTitle(longPath).size(), 100u);
    EXPECT_EQ(dv::TDVTBXMRUList::DisplayTitle(longPath).substr(0, 3), "...");
    EXPECT_EQ(dv::TDVTBXMRUList::DisplayTitle(longPath).substr(94), "/end.c");
}

} // namespace

namespace {

// Opens one.c and then two.c, so views[1] belongs to the active window and views[0] to the one in
// the background. The tests depend on this order.
class KestrixTwoWindows : public KestrixApp {
protected:
    void SetUp() override {
        KestrixApp::SetUp();
        for (const char* n : {"one.c", "two.c"}) {
            dv::TCustomDocument* d =
                dv::DocManager().OpenDocumentFile(Write(n, "int a;\nint b;\n"), false);
            ASSERT_NE(d, nullptr);
            // The cast result is stored first and checked on the next line, so a view of another
            // class stops the setup before a test can use the null pointer.
            views.push_back(dynamic_cast<kestrix::TKXEditView6*>(d->GetViews(0)));
            ASSERT_NE(views.back(), nullptr);
        }
        mainForm->Show();
        vcl::Application()->ProcessMessages();
    }
    // In the order of opening. The list does not own the views, so an entry must not be used once
    // a test has freed its frame.
    std::vector<kestrix::TKXEditView6*> views;
};

TEST_F(KestrixTwoWindows, ALineNumberToggleReachesEveryWindowAndIsKept) {
    ASSERT_EQ(dv::DocManager().GetActiveView(), views[1]);
    EXPECT_FALSE(views[0]->ViewLineNumbers());
    vcl::UpdateActionLists();
    // The first stroke only starts the combination; the second one toggles. The key acts on the
    // active window, views[1], yet the other window and the setting must change along with it.
    EXPECT_TRUE(mainForm->IsShortCut('T', {vcl::ssCtrl}));
    EXPECT_TRUE(mainForm->IsShortCut('N', {vcl::ssCtrl}));
    EXPECT_TRUE(views[1]->ViewLineNumbers());
    EXPECT_TRUE(views[0]->ViewLineNumbers()) << "the other window follows";
    dv::TDVPreferenceNode& n = Pref("SyntaxEditor.ShowLineNumnbers");
    EXPECT_TRUE(n.GetAsBoolean(dv::viValue));
    EXPECT_TRUE(n.GetChanged()) << "written to the settings, so it is stored at the end";
}

TEST_F(KestrixTwoWindows, SettingsReachEveryView) {
    // The three values are written while both windows are open and must arrive without reopening
    // them. The window opened further down must take them from the settings as well instead of
    // starting with defaults.
    Pref("SyntaxEditor.GutterWidth").SetAsInteger(dv::viValue, 44);
    Pref("SyntaxEditor.ShowWhiteSpace").SetAsBoolean(dv::viValue, true);
    Pref("SyntaxEditor.TabDefault").SetAsInteger(dv::viValue, 8);
    for (kestrix::TKXEditView6* v : views) {
        EXPECT_EQ(v->GutterWidth(), 44);
        EXPECT_TRUE(v->ViewWhiteSpace());
        EXPECT_EQ(v->TabDefault(), 8);
    }
    // A new window starts from the settings.
    dv::TCustomDocument* d = dv::DocManager().OpenDocumentFile(Write("three.c", "x\n"), false);
    auto* v = dynamic_cast<kestrix::TKXEditView6*>(d->GetViews(0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GutterWidth(), 44);
    EXPECT_EQ(v->Font()->Name(), "Courier New");
    EXPECT_EQ(v->Font()->Size(), 10);
}

TEST_F(KestrixTwoWindows, FourPanelsBelongToTheActiveView) {
    dv::TTBXStatusBar* bar = mainForm->StatusBar();
    EXPECT_FALSE(views[0]->PanelsShown());
    EXPECT_TRUE(views[1]->PanelsShown());
    // Seven panels: the message at 0, four of the active view at 1 to 4, the clock at 5 and the
    // spacer at 6. The view's panels are placed in between, so the clock and spacer indices hold
    // only while a view shows its panels.
    ASSERT_EQ(bar->PanelCount(), 7);
    EXPECT_EQ(bar->Panels(0), mainForm->MessagePanel());
    EXPECT_EQ(bar->Panels(1)->Caption, "Z: 1, Sp: 1");
    EXPECT_EQ(bar->Panels(5), mainForm->ClockPanel());
    EXPECT_EQ(bar->Panels(6), mainForm->SpacerPanel());
    vcl::UpdateActionLists();
    mainForm->IsShortCut(vcl::VK_DOWN, {});
    mainForm->IsShortCut(vcl::VK_END, {});
    EXPECT_EQ(bar->Panels(1)->Caption, "Z: 2, Sp: 7");

    // Changing windows must exchange the four panels and not add another four, so the count stays
    // 7. The caret position shown is that of views[0], which has not been moved.
    dv::FrameOfView(views[0])->ShowFrame();
    EXPECT_EQ(dv::DocManager().GetActiveView(), views[0]);
    EXPECT_TRUE(views[0]->PanelsShown());
    EXPECT_FALSE(views[1]->PanelsShown());
    EXPECT_EQ(bar->PanelCount(), 7);
    EXPECT_EQ(bar->Panels(1)->Caption, "Z: 1, Sp: 1");

    // The mode panels.
    views[0]->GetDocument()->SetReadOnly(true);
    views[0]->SetColumnSelection(true);
    // The mode panels are refreshed explicitly after both modes have been set by code. Index 2
    // then shows column selection and index 4 write protection.
    views[0]->UpdateModePanels();
    EXPECT_EQ(bar->Panels(2)->Caption, "COL");
    EXPECT_EQ(bar->Panels(4)->Caption, "READ");
}

} // namespace

namespace {

TEST_F(KestrixTwoWindows, TheLastDocumentWindowKeepsItsMaximizedState) {
    dv::TDVPreferenceNode& max = Pref("DocumentForm.Maximized");
    // Both windows are maximized before either is closed, so the difference seen below comes only
    // from which one is the last.
    for (kestrix::TKXEditView6* v : views) dv::FrameOfView(v)->SetWindowState(vcl::wsMaximized);
    dv::FrameOfView(views[0])->FreeFrame();
    EXPECT_FALSE(max.GetChanged()) << "closing the first of two stores nothing";
    // With no other document window left, this one's state goes into the settings, and the next
    // document opened takes it from there.
    dv::FrameOfView(views[1])->FreeFrame();
    EXPECT_TRUE(max.GetAsBoolean(dv::viValue));
    dv::TCustomDocument* d = dv::DocManager().OpenDocumentFile(Write("next.c", "x\n"), false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dv::FrameOfView(d->GetViews(0))->WindowState(), vcl::wsMaximized);
}

TEST_F(KestrixTwoWindows, FullPathInTitleFollowsItsSetting) {
    dv::TCustomDVForm* frame = dv::FrameOfView(views[0]);
    EXPECT_EQ(frame->Caption(), "one.c");
    Pref("DocumentForm.FullPathInTitle").SetAsBoolean(dv::viValue, true);
    // The caption of a window that is already open changes together with the setting.
    EXPECT_EQ(frame->Caption(), dir + "/one.c");
}

} // namespace

namespace {

TEST_F(KestrixTwoWindows, WindowListActivatesSavesAndCloses) {
    kestrix::TDVWindowsDialog* shown = nullptr;
    std::vector<std::string> entries;
    responder.OnShowModal = [&](vcl::TCustomForm& f) {
        auto& dlg = dynamic_cast<kestrix::TDVWindowsDialog&>(f);
        // The address is kept only to show that the dialog appeared. It is compared with null
        // afterwards and not followed, as the dialog may be gone once the action returns.
        shown = &dlg;
        vcl::TListView* list = dlg.List();
        EXPECT_EQ(list->ViewStyle(), vcl::vsReport);
        EXPECT_EQ(list->Columns(1).Caption, "Pfad");
        for (int i = 0; i < list->ItemCount(); ++i)
            entries.push_back(list->Items(i).Caption + "\t" + list->Items(i).SubItems.at(0));
        // The active window's entry comes selected: two.c.
        ASSERT_EQ(list->SelCount(), 1);
        EXPECT_TRUE(list->Selected(1));
        EXPECT_TRUE(dlg.SaveButton()->Enabled());
        // Index -1 clears the selection. The selection is changed by code here, so UpdateButtons
        // is called each time before the buttons are read or clicked.
        list->SetItemIndex(-1);
        dlg.UpdateButtons();
        EXPECT_FALSE(dlg.ActivateButton()->Enabled());
        EXPECT_FALSE(dlg.CloseWindowsButton()->Enabled());
        // Save one.c, then close it, then activate two.c.
        list->SetSelected(0, true);
        dlg.UpdateButtons();
        // The document is marked as modified so that the Save button has something to clear. Being
        // saved again, it can then be closed without a question about changes.
        views[0]->GetDocument()->SetModified(true);
        dlg.SaveButton()->Click();
        EXPECT_FALSE(views[0]->GetDocument()->Modified());
        dlg.CloseWindowsButton()->Click();
        EXPECT_EQ(list->ItemCount(), 1);
        // With the row of one.c gone, two.c has moved up from index 1 to 0, so the same index now
        // selects the other window.
        list->SetSelected(0, true);
        dlg.UpdateButtons();
        dlg.ActivateButton()->Click();
    };
    mainForm->FindAction("WindowDialog")->Execute();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(entries,
              (std::vector<std::string>{"one.c\t" + dir + "/one.c", "two.c\t" + dir + "/two.c"}));
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
    EXPECT_EQ(dv::DocManager().GetActiveView(), views[1]);
}

TEST_F(KestrixApp, AboutBoxShowsTheAllocatorState) {
    std::vector<std::string> lines;
    responder.OnShowModal = [&](vcl::TCustomForm& f) {
        auto& box = dynamic_cast<kestrix::TAboutBox&>(f);
        EXPECT_EQ(box.Caption(), "Info");
        lines = box.MemoryList()->Items()->ToVector();
    };
    mainForm->FindAction("InfoAction")->Execute();
    ASSERT_EQ(lines.size(), 10u);
    const char* names[] = {"TotalAddrSpace", "TotalUncommitted", "TotalCommitted",
                           "TotalAllocated", "TotalFree",        "FreeSmall",
                           "FreeBig",        "Unused",           "Overhead"};
    // The amounts differ from run to run, so only the name with its equals sign at the start and
    // the unit at the end are compared. The tenth line has no unit and is checked separately.
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(lines[i].rfind(std::string(names[i]) + "=", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].size() - 3), " kB");
    }
    EXPECT_EQ(lines[9], "HeapErrorCode=0");
#ifndef __SANITIZE_ADDRESS__
    // Something is allocated by now (the sanitizer's allocator reports nothing
    // to the C library's statistics).
    EXPECT_NE(lines[3], "TotalAllocated=0 kB");
#endif
}

} // namespace

namespace {

TEST_F(KestrixTwoWindows, ViewPopupMenu) {
    vcl::TPopupMenu* popup = views[0]->PopupMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Captions(popup->Items()),
              (std::vector<std::string>{"&Ausschneiden", "&Kopieren", "&Einfügen", "-",
                                        "Lesezeichen umschalten", "Gehe zu Lesezeichen"}));
    vcl::TMenuItem* go = popup->Items()->Items(5);
    ASSERT_EQ(go->Count(), 10);
    // The submenu entry shares the action object with the main window, so handler and state are
    // the same in both places. The index equals the bookmark's digit.
    EXPECT_EQ(go->Items(3)->Action(), mainForm->FindAction("EditGotoBookmark3"));
    // Count includes hidden entries: the six captions listed above and two that Captions leaves
    // out.
    EXPECT_EQ(popup->Items()->Count(), 8) << "the hidden separator and Eigenschaften";
}

} // namespace

namespace {

TEST_F(KestrixApp, FileNewDialogListsTemplatesAndKeepsTheViewStyle) {
    std::vector<std::string> entries;
    int styleOnOpen = -1;
    responder.OnShowModal = [&](vcl::TCustomForm& f) {
        auto& dlg = dynamic_cast<kestrix::TFileNewForm&>(f);
        EXPECT_EQ(dlg.Caption(), "Neu");
        vcl::TListView* list = dlg.List();
        for (int i = 0; i < list->ItemCount(); ++i) {
            const vcl::TListItem& it = list->Items(i);
            entries.push_back(it.Caption + "|" + (it.SubItems.empty() ? "" : it.SubItems[0]));
            EXPECT_EQ(it.ImageIndex, i) << "each template brings its icon";
        }
        EXPECT_EQ(dlg.SmallImages()->Count(), list->ItemCount());
        EXPECT_EQ(dlg.LargeImages()->Width(), 32);
        EXPECT_EQ(list->Columns(1).Caption, "Beschreibung");
        // The style number is what is kept in the settings: 0 goes with the icon view and 3 with
        // the report view. It is read on opening, before the test changes it.
        styleOnOpen = dlg.ViewStyle();
        EXPECT_EQ(list->ViewStyle(), vcl::vsIcon);
        EXPECT_TRUE(dlg.StyleAction(0)->Checked());
        EXPECT_FALSE(dlg.OkButton()->Enabled()) << "nothing selected";
        dlg.StyleAction(3)->Execute();
        EXPECT_EQ(list->ViewStyle(), vcl::vsReport);
        EXPECT_TRUE(dlg.StyleAction(3)->Checked());
        EXPECT_FALSE(dlg.StyleAction(0)->Checked());
        // Unlike in the window list, no update call is needed here: the Ok button must follow the
        // selection by itself, in both directions.
        list->SetItemIndex(4);
        ASSERT_TRUE(dlg.OkButton()->Enabled());
        list->SetItemIndex(-1);
        EXPECT_FALSE(dlg.OkButton()->Enabled());
        // A double click on the selected entry presses Ok.
        list->SetItemIndex(4);
        list->DblClick();
    };
    mainForm->FindAction("FileNew")->Execute();
    EXPECT_EQ(styleOnOpen, 0) << "large icons on first use";
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries[0], "|Web Browser Dokument") << "the web template has no name";
    EXPECT_EQ(entries[4], "C Quelltext|Erstellt eine neue C Quelltextdatei");
    EXPECT_EQ(entries[14], "Textdatei|Erstellt eine neue Textdatei");
    ASSERT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
    EXPECT_EQ(dv::DocManager().GetActiveDocument()->Template()->Name(), "KXCDocTemplate");
    // The style changed inside the dialog is kept as 3, and the second opening below has to start
    // with it.
    EXPECT_EQ(Pref("FileNewDialog.ViewStyle").GetAsInteger(dv::viValue), 3);

    // The next time opens in the kept style; the web kind is refused.
    int style = -1;
    responder.OnShowModal = [&](vcl::TCustomForm& f) {
        auto& dlg = dynamic_cast<kestrix::TFileNewForm&>(f);
        style = dlg.ViewStyle();
        EXPECT_EQ(dlg.List()->ViewStyle(), vcl::vsReport);
        EXPECT_TRUE(dlg.StyleAction(3)->Checked());
        dlg.List()->SetItemIndex(0);
        // Entry 0 is the web kind. Ok on it gives one message and leaves the dialog without a
        // template, so the number of open documents stays at one.
        dlg.OkClick();
        EXPECT_EQ(dlg.Template(), nullptr);
    };
    mainForm->FindAction("FileNew")->Execute();
    EXPECT_EQ(style, 3);
    ASSERT_EQ(responder.Boxes.size(), 1u);
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
}

TEST_F(KestrixApp, StartWithoutAFileOffersTheFileNewDialogAndCancelKeepsRunning) {
    int shown = 0;
    responder.OnShowModal = [&](vcl::TCustomForm& f) {
        EXPECT_NE(dynamic_cast<kestrix::TFileNewForm*>(&f), nullptr);
        ++shown;
        // Setting the result ends the dialog as a cancel. No document is made, but the return
        // value stays true, which means the program goes on running.
        f.SetModalResult(vcl::mrCancel);
    };
    dv::TCommandLineInfo info; // no argument: a new document is offered
    EXPECT_TRUE(dv::DocManager().ProcessShellCommand(info)) << "Cancel does not end the program";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dv::DocManager().GetOpenDocumentCount(), 0);
    // Ok with a template opens a new document of it.
    responder.OnShowModal = [&](vcl::TCustomForm& f) {
        auto& dlg = dynamic_cast<kestrix::TFileNewForm&>(f);
        // The entries have the same order on each opening, and index 7 is the Python template. The
        // same command line object is used again, so it still stands for a start without a file.
        dlg.List()->SetItemIndex(7);
        dlg.OkButton()->Click();
    };
    EXPECT_TRUE(dv::DocManager().ProcessShellCommand(info));
    ASSERT_EQ(dv::DocManager().GetOpenDocumentCount(), 1);
    EXPECT_EQ(dv::DocManager().GetActiveDocument()->Template()->Name(), "KXPythonDocTemplate");
}

} // namespace

namespace {

TEST_F(KestrixTwoWindows, WindowMenuListsTheDocumentWindows) {
    mainForm->UpdateWindowList();
    // This refers to the form's own list, which UpdateWindowList fills anew. After each later
    // update the test asks for the list again instead of using the old entries.
    const std::vector<vcl::TMenuItem*>& items = mainForm->WindowMenuItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Caption(), "&1 one.c");
    EXPECT_EQ(items[1]->Caption(), "&2 two.c");
    EXPECT_FALSE(items[0]->Checked());
    EXPECT_TRUE(items[1]->Checked()) << "the active window";
    EXPECT_EQ(items[0]->Parent()->Caption(), "&Fenster");
    // The click activates the window, but the check mark is looked at only after the next update
    // of the list.
    items[0]->Click();
    EXPECT_EQ(dv::DocManager().GetActiveView(), views[0]);
    mainForm->UpdateWindowList();
    EXPECT_TRUE(mainForm->WindowMenuItems()[0]->Checked());
    dv::FrameOfView(views[1])->FreeFrame();
    mainForm->UpdateWindowList();
    EXPECT_EQ(mainForm->WindowMenuItems().size(), 1u);
}

} // namespace

namespace {

TEST_F(KestrixApp, ThemeFollowsStyleAndFallsBackToDefault) {
    EXPECT_EQ(vcl::CurrentTheme(), "Default");
    EXPECT_EQ(vcl::ThemeNames().size(), 7u);
    // The button colour of the default theme is remembered before the change, because it must come
    // back exactly when an unknown name leads to the default. That last step also leaves the
    // default theme active at the end of the test.
    const vcl::TColor classic = vcl::GetSysColor(vcl::COLOR_BTNFACE);
    Pref("MainForm.Style").SetAsString(dv::viValue, "Office2003");
    EXPECT_EQ(vcl::CurrentTheme(), "Office2003");
    EXPECT_EQ(vcl::GetSysColor(vcl::COLOR_BTNFACE), vcl::RGB(196, 218, 250));
    Pref("MainForm.Style").SetAsString(dv::viValue, "Keins");
    EXPECT_EQ(vcl::CurrentTheme(), "Default") << "an unknown name";
    EXPECT_EQ(vcl::GetSysColor(vcl::COLOR_BTNFACE), classic);
}

} // namespace

namespace {

// The end of one run and the start of the next with the same storage: the
// main window goes (its layout into the tree), the tree is stored and read
// back, and the windows are made again.
void Restart(kestrix::TMainForm*& mainForm) {
    // The pointer is passed by reference: it is freed here and set to the new window in the last
    // line. Panels, toolbars and actions that a caller fetched before belong to the old window and
    // have to be fetched again.
    vcl::Free(mainForm);
    {
        dv::TRegistryPrefWriter writer("kestrix", "brennow", "0.23");
        dv::DocManager().Preferences().Write(&writer, dv::psLocal, false);
    }
    {
        dv::TRegistryPrefReader reader("kestrix", "brennow", "0.23");
        dv::DocManager().Preferences().Read(&reader, dv::psLocal);
    }
    // The tree already holds what was read, so the stored copy and its cache are removed before
    // the new windows are made. Their layout can then come only from the tree.
    vcl::ResetRegistryCache();
    std::filesystem::remove(vcl::RegistryFileName(vcl::HKEY_CURRENT_USER));
    kestrix::CreateMainWindows(mainForm);
}

TEST_F(KestrixApp, ToolbarLayoutAndPanelsAreThereInTheNextRun) {
    mainForm->SetBounds(0, 0, 900, 600);
    mainForm->FindToolbar("Web")->SetVisible(true);
    mainForm->FindToolbar("Faltung")->SetVisible(false);
    // Text Editor into the bottom dock, Standard to the second row.
    ASSERT_TRUE(mainForm->BottomDock()->Place(mainForm->FindToolbar("Text Editor"), 3, 40));
    // The numbers are row and position within the dock. They differ from one another so that a
    // mix-up of the two on storing or loading would show.
    mainForm->TopDock()->Place(mainForm->FindToolbar("Standard"), 1, 12);
    mainForm->FindAction("ViewWorkspace")->Execute();
    mainForm->WorkspacePanel()->SetDockedWidth(210);
    Restart(mainForm);
    EXPECT_TRUE(mainForm->FindToolbar("Web")->Visible());
    EXPECT_FALSE(mainForm->FindToolbar("Faltung")->Visible());
    EXPECT_TRUE(mainForm->FindToolbar("Standard")->Visible());
    EXPECT_TRUE(mainForm->ToolbarsMenu()->Items(3)->Checked());
    EXPECT_FALSE(mainForm->ToolbarsMenu()->Items(1)->Checked());
    dv::TTBXToolbar* editor = mainForm->FindToolbar("Text Editor");
    EXPECT_EQ(editor->CurrentDock(), mainForm->BottomDock());
    EXPECT_EQ(editor->DockRow(), 3);
    EXPECT_EQ(editor->DockPos(), 40);
    EXPECT_EQ(mainForm->FindToolbar("Standard")->DockRow(), 1);
    EXPECT_EQ(mainForm->FindToolbar("Standard")->DockPos(), 12);
    EXPECT_TRUE(mainForm->WorkspacePanel()->Visible());
    EXPECT_TRUE(mainForm->FindAction("ViewWorkspace")->Checked());
    EXPECT_EQ(mainForm->WorkspacePanel()->DockedWidth(), 210);
    // The dock is as wide as the panel it holds, so the restored width must show in the dock too
    // and not just in the panel's property.
    EXPECT_EQ(mainForm->LeftDock()->Width(), 210);
    EXPECT_FALSE(mainForm->OutputPanel()->Visible());
    EXPECT_EQ(
        dv::ToolbarPrefReadString(Pref("MainForm.Toolbars"), "TextEditorToolbar", "DockedTo", ""),
        "BottomDock");
}

TEST_F(KestrixApp, StartMakesTheOutputAndWorkspaceWindowsInTheirPanels) {
    kestrix::TOutputForm* output = kestrix::OutputForm();
    kestrix::TWorkspaceForm* workspace = kestrix::WorkspaceForm();
    ASSERT_NE(output, nullptr);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(output->Caption(), "Ausgabe");
    EXPECT_EQ(workspace->Caption(), "Arbeitsbereich");
    EXPECT_EQ(workspace->BorderStyle(), vcl::bsNone);
    EXPECT_EQ(output->Parent(), mainForm->OutputPanel());
    EXPECT_EQ(workspace->Parent(), mainForm->WorkspacePanel());
    EXPECT_EQ(mainForm->OutputPanel()->CurrentDock(), mainForm->BottomDock());
    EXPECT_EQ(mainForm->WorkspacePanel()->CurrentDock(), mainForm->LeftDock());
    EXPECT_EQ(mainForm->WorkspacePanel()->Caption(), "Arbeitsbereich");
    EXPECT_EQ(mainForm->OutputPanel()->Caption(), "Ausgabe");
    // The output window's parts are there and empty until the tools come.
    EXPECT_EQ(output->BufferList()->Items()->Count(), 0);
    EXPECT_EQ(output->ViewPanel()->ControlCount(), 0);
    EXPECT_EQ(workspace->Tree()->Align(), vcl::alClient);
    EXPECT_EQ(workspace->Toolbar()->Align(), vcl::alTop);
    // Shown, each window fills its panel below the title bar.
    mainForm->SetBounds(0, 0, 749, 479);
    mainForm->FindAction("ViewWorkspace")->Execute();
    mainForm->FindAction("ViewOutput")->Execute();
    vcl::TRect inner = mainForm->WorkspacePanel()->ClientRect();
    // AdjustClientRect changes the rectangle it is given, taking off the part the title bar needs.
    // What remains is exactly the area the window inside must fill.
    mainForm->WorkspacePanel()->AdjustClientRect(inner);
    EXPECT_EQ(workspace->BoundsRect(), inner);
    inner = mainForm->OutputPanel()->ClientRect();
    mainForm->OutputPanel()->AdjustClientRect(inner);
    EXPECT_EQ(output->BoundsRect(), inner);
}

TEST_F(KestrixApp, ViewTogglesShowAndHideThePanelsAndAreCheckedWhileShown) {
    mainForm->SetBounds(0, 0, 749, 479);
    vcl::TMDIClient* client = mainForm->ClientHandle();
    dv::TDVAction* work = mainForm->FindAction("ViewWorkspace");
    dv::TDVAction* out = mainForm->FindAction("ViewOutput");
    vcl::UpdateActionLists();
    EXPECT_TRUE(work->Enabled());
    EXPECT_FALSE(work->Checked()) << "hidden on first start";
    EXPECT_FALSE(out->Checked());
    EXPECT_EQ(client->Left(), 0);
    // The lower edge of the document area is noted while both panels are hidden, as the reference
    // for the later checks.
    const int bottom = client->Top() + client->Height();

    EXPECT_TRUE(mainForm->IsShortCut('0', {vcl::ssAlt}));
    EXPECT_TRUE(mainForm->WorkspacePanel()->Visible());
    EXPECT_TRUE(work->Checked());
    EXPECT_EQ(mainForm->LeftDock()->Width(), 156) << "the designed docked width";
    // The document area starts where the left dock ends, so its left edge moves from 0 to the
    // dock's width of 156 and returns to 0 when the panel is hidden.
    EXPECT_EQ(client->Left(), 156);
    EXPECT_TRUE(mainForm->IsShortCut('2', {vcl::ssAlt}));
    EXPECT_TRUE(out->Checked());
    EXPECT_EQ(client->Top() + client->Height(), bottom - mainForm->OutputPanel()->Height());
    EXPECT_EQ(mainForm->BottomDock()->Top() + mainForm->BottomDock()->Height(),
              mainForm->StatusBar()->Top())
        << "the output panel sits above the status bar";

    // The panel's close button hides it, and the action follows.
    dv::TTBXDockablePanel* panel = mainForm->WorkspacePanel();
    // Press and release both fall inside the button, 2 pixels from its corner, to make a complete
    // click. The action is read afterwards without an update call, so its check mark must follow
    // the panel directly.
    vcl::TRect x = panel->CloseButtonRect();
    panel->MouseDown(vcl::mbLeft, {}, x.Left + 2, x.Top + 2);
    panel->MouseUp(vcl::mbLeft, {}, x.Left + 2, x.Top + 2);
    EXPECT_FALSE(panel->Visible());
    EXPECT_FALSE(work->Checked());
    EXPECT_EQ(client->Left(), 0);
    out->Execute();
    EXPECT_FALSE(out->Checked());
    EXPECT_EQ(client->Top() + client->Height(), bottom);
}

} // namespace
