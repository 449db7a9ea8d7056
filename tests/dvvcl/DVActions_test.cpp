/*
 * Tests key lists, the actions that own them, the action lists that resolve one- and two-stroke
 * shortcuts, the status text for a waiting first stroke, and the standard document actions. Key
 * tests send keys through the main form or a control on it; recording actions and the pending
 * callback append to one log, so the order of events is compared as a whole. The standard actions
 * work on the document manager's active document, so their tests open a file and make its frame
 * active before calling Update.
 */
#include "DVFixture.h"
#include "dvvcl/DVActions.h"
#include "dvvcl/DVKeyLst.h"
#include "dvvcl/DVPreferences.h"
#include "platform/gui/Forms.h"

namespace dvtest {
namespace {

using namespace vcl;
using dv::KeyEntry;
using dv::TDVAction;
using dv::TDVActionList;

constexpr TShortCut CtrlK = scCtrl | 'K';
constexpr TShortCut Ctrl0 = scCtrl | '0';

// ---- key lists

TEST(DVKeyLst, AddDropsZeroAndDuplicateEntriesAndStoresPairs) {
    dv::TKeyList l;
    int changes = 0;
    l.OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(0, l.Add(CtrlK, Ctrl0));
    EXPECT_EQ(-1, l.Add(CtrlK, Ctrl0));
    // A zero first stroke is refused even when a second one is given. Like the duplicate it
    // returns -1 and raises no OnChange, so the count below stays at two.
    EXPECT_EQ(-1, l.Add(0, 5));
    EXPECT_EQ(1, l.Add(scCtrl | scShift | '0', 0));
    EXPECT_EQ(2, changes);
    // Each entry is stored as two numbers, first and second stroke, with 0 for no second one.
    // Ctrl+K is 16384 + 75 = 16459, Ctrl+0 is 16384 + 48 = 16432, and Shift adds 8192, which gives
    // 24624.
    EXPECT_EQ((std::vector<int32_t>{16459, 16432, 24624, 0}), l.WriteItems());
    EXPECT_TRUE(l.ShouldWriteItems());

    dv::TKeyList stored;
    // Reading keeps the rules of Add: the pair 0, 5 falls away for its zero first stroke and the
    // repeated 16459, 0 counts once, which leaves one entry.
    stored.ReadItems({0, 5, 16459, 0, 16459, 0});
    ASSERT_EQ(1, stored.Count());
    EXPECT_EQ(KeyEntry(CtrlK), stored.GetKey(0));
    dv::TKeyList empty, ancestor;
    EXPECT_FALSE(empty.ShouldWriteItems());
    ancestor.Add(CtrlK, 0);
    // An empty list must be written when its ancestor has entries, or the removal of the inherited
    // Ctrl+K would be lost.
    EXPECT_TRUE(empty.ShouldWriteItems(&ancestor));

    stored.Assign(&l);
    EXPECT_EQ(l.WriteItems(), stored.WriteItems());
    // A source of another class is refused with an exception. The temporary list lives until the
    // end of the full expression, so the pointer is valid during the call.
    EXPECT_THROW(stored.Assign(&*std::make_unique<TStringList>()), EConvertError);
    EXPECT_EQ("Ctrl+K, Ctrl+0", dv::KeyEntryToText(KeyEntry(CtrlK, Ctrl0)));
    EXPECT_EQ("Shift+Left", dv::KeyEntryToText(KeyEntry(scShift | VK_LEFT)));
    EXPECT_EQ("", dv::KeyEntryToText(KeyEntry(0, 'X')));
}

TEST(DVActions, ThePlatformShortCutFollowsTheFirstOneStrokeEntry) {
    TDVAction a;
    a.ExtShortCuts().Add(scCtrl | 'T', scCtrl | 'C');
    EXPECT_EQ(0, a.PlatformShortCut()) << "only two-stroke entries";
    EXPECT_EQ(TShortCut(scCtrl | 'T'), a.ShortCut());
    EXPECT_EQ("Ctrl+T, Ctrl+C", a.ShortCutText());
    a.SetHint("Kontrollzeichen|Zeigt Leerzeichen und Zeilenenden");
    // The part of the hint before the bar is used, followed by the key text in parentheses, both
    // strokes included.
    EXPECT_EQ("Kontrollzeichen (Ctrl+T, Ctrl+C)", a.ShortCutHint());
    a.ExtShortCuts().Add(scCtrl | scShift | '0', 0);
    // The two-stroke entry keeps its place at the front; the platform shortcut passes over it and
    // takes entry 1.
    EXPECT_EQ(TShortCut(scCtrl | scShift | '0'), a.PlatformShortCut());
    a.SetShortCut(VK_F3); // entry 0 becomes F3 alone
    EXPECT_EQ(KeyEntry(VK_F3), a.ExtShortCuts().GetKey(0));
    EXPECT_EQ(TShortCut(VK_F3), a.PlatformShortCut());
    TDVAction b;
    b.SetShortCut(VK_F4);
    // With no entry to replace, SetShortCut adds one.
    EXPECT_EQ(1, b.ExtShortCuts().Count());

    TMenuItem item;
    TDVAction menuAction;
    menuAction.SetCaption("&Zeilennummern anzeigen");
    menuAction.ExtShortCuts().Add(scCtrl | 'T', scCtrl | 'N');
    int runs = 0;
    menuAction.OnExecute = [&](TObject*) { ++runs; };
    item.SetAction(&menuAction);
    EXPECT_EQ("Ctrl+T, Ctrl+N", item.ShortCutText());
    EXPECT_EQ("&Zeilennummern anzeigen", item.Caption());
    item.Click();
    EXPECT_EQ(1, runs);
    // The item stays linked to its action, so the change reaches it without another SetAction.
    menuAction.SetEnabled(false);
    EXPECT_FALSE(item.Enabled());
}

// ---- resolving keys

// Records how an action was run.
class TRecordingAction : public TDVAction {
public:
    using TDVAction::TDVAction;
    std::vector<std::string>* Log = nullptr;
    // Logs before the base class runs the action, with a suffix when Shift was passed on. Log is
    // used without a test, so Add sets it before the action joins a list.
    bool ExecuteWithShiftState(TShiftState Shift) override {
        Log->push_back(Name() + (Shift.Contains(ssShift) ? "+shift" : ""));
        return TDVAction::ExecuteWithShiftState(Shift);
    }
};

class DVActionLists : public DVFixture {
protected:
    std::vector<std::string> log;
    TDVActionList* list = nullptr;
    void SetUp() override {
        DVFixture::SetUp();
        list = new TDVActionList(mainForm);
        // The key is 0 when the second stroke matched and the stroke itself when it did not, so
        // the log reads "done " or, for example, "done X".
        list->OnMultiPendingChanged = [this](TObject*, bool pending, TShortCut key) {
            log.push_back(std::string(pending ? "pending " : "done ") + ShortCutToText(key));
        };
        Add(list, "Bookmark0", {{CtrlK, Ctrl0}, {scCtrl | scShift | '0', 0}});
        Add(list, "Left", {{VK_LEFT, 0}})->SetIgnoredShiftStates({ssShift});
        Add(list, "ScrollUp", {{scCtrl | VK_UP, 0}});
        Add(list, "Expand", {{CtrlK, 'E'}});
    }
    TRecordingAction* Add(dv::TDVCustomActionList* l, std::string_view name,
                          std::vector<std::pair<TShortCut, TShortCut>> keys) {
        auto* a = new TRecordingAction(mainForm);
        a->SetName(name);
        a->Log = &log;
        a->OnExecute = [](TObject*) {};
        for (auto [f, s] : keys) a->ExtShortCuts().Add(f, s);
        l->AddAction(a);
        return a;
    }
    // One key through the frame's shortcut test, as the window layer offers it.
    bool Key(uint16_t key, TShiftState shift = {}) { return mainForm->IsShortCut(key, shift); }
};

TEST_F(DVActionLists, TwoStrokesRunTheActionAndReportThePendingStateBetween) {
    const TShiftState ctrl{ssCtrl};
    EXPECT_TRUE(Key('K', ctrl));
    EXPECT_TRUE(list->Pending());
    EXPECT_EQ(CtrlK, list->PendingKey());
    EXPECT_FALSE(Key(VK_CONTROL, ctrl)) << "a lone Ctrl press is no keystroke";
    EXPECT_TRUE(list->Pending());
    EXPECT_TRUE(Key('0', ctrl));
    EXPECT_FALSE(list->Pending());
    // The end of the pending state is reported before the action runs.
    EXPECT_EQ((std::vector<std::string>{"pending Ctrl+K", "done ", "Bookmark0"}), log);

    log.clear();
    EXPECT_TRUE(Key('K', ctrl));
    EXPECT_TRUE(Key('X')) << "the unknown second stroke is swallowed";
    EXPECT_EQ((std::vector<std::string>{"pending Ctrl+K", "done X"}), log);

    log.clear();
    EXPECT_TRUE(Key('K', ctrl));
    EXPECT_TRUE(Key('E'));
    // This is the second entry of Bookmark0, a single stroke, so it runs with no pending report in
    // between. Shift belongs to the shortcut here and is still passed on in the state.
    EXPECT_TRUE(Key('0', TShiftState{ssCtrl, ssShift}));
    EXPECT_EQ((std::vector<std::string>{"pending Ctrl+K", "done ", "Expand", "Bookmark0+shift"}),
              log);
}

TEST_F(DVActionLists, IgnoredShiftMatchesAndIsPassedOn) {
    EXPECT_TRUE(Key(VK_LEFT, {ssShift}));
    EXPECT_TRUE(Key(VK_LEFT));
    EXPECT_FALSE(Key(VK_UP, TShiftState{ssCtrl, ssShift})) << "ScrollUp does not ignore Shift";
    // Ctrl is not among the ignored states of Left, so this matches nothing and leaves no log
    // entry.
    EXPECT_FALSE(Key(VK_LEFT, {ssCtrl}));
    EXPECT_EQ((std::vector<std::string>{"Left+shift", "Left"}), log);
}

TEST_F(DVActionLists, APendingListKeepsTheOthersFromTheSecondStroke) {
    auto* second = new TDVActionList(mainForm);
    // Both keys are chosen to show who gets them: X reaches this list while the first one is idle,
    // Ctrl+K goes to the first list, and the X after it is swallowed there although Other has it.
    Add(second, "Other", {{'X', 0}, {CtrlK, 0}});
    EXPECT_TRUE(Key('X'));
    EXPECT_TRUE(Key('K', {ssCtrl})); // the first list comes first
    EXPECT_TRUE(Key('X'));           // only the pending list sees it
    EXPECT_EQ((std::vector<std::string>{"Other", "pending Ctrl+K", "done X"}), log);
    // With shortcuts switched off at the manager, even the X that Other holds is not taken. The
    // switch is set back at the end because it lies outside this test's own objects.
    dv::DocManager().SetShortCutsEnabled(false);
    EXPECT_FALSE(Key('X'));
    dv::DocManager().SetShortCutsEnabled(true);
}

TEST_F(DVActionLists, AKeyPressReachesTheListsBeforeTheControl) {
    struct TKeys : public TWinControl {
        using TWinControl::TWinControl;
        std::vector<uint16_t> Down;
        void KeyDown(uint16_t& Key, TShiftState) override { Down.push_back(Key); }
    };
    auto* c = new TKeys(mainForm);
    c->SetParent(mainForm);
    EXPECT_TRUE(c->DispatchKey('K', {ssCtrl}, 0));
    c->DispatchKey(VK_CONTROL, {ssCtrl}, 0);
    EXPECT_TRUE(c->DispatchKey('0', {ssCtrl}, 0));
    EXPECT_FALSE(c->DispatchKey('A', {}, 'a'));
    // K and 0 were used up as the two strokes of Bookmark0. The control sees the lone Ctrl press
    // between them, which left the list waiting, and the A that no action has.
    EXPECT_EQ((std::vector<uint16_t>{VK_CONTROL, 'A'}), c->Down);
    EXPECT_EQ("Bookmark0", log.back());
}

TEST(DVPendingKeyStatus, ShowsTheFirstStrokeThenTheUnknownCombinationOrTheHint) {
    dv::TDVPendingKeyStatus s;
    auto p = s.Changed(true, CtrlK, "");
    EXPECT_EQ(dv::TDVPendingKeyStatus::skPending, p.Kind);
    EXPECT_EQ("(Ctrl+K) wurde gedrückt. Warte auf die zweite Eingabe der Kombination", p.Text);
    // The object remembers the first stroke: this call passes just X, yet the text names Ctrl+K as
    // well.
    auto e = s.Changed(false, 'X', "");
    EXPECT_EQ(dv::TDVPendingKeyStatus::skError, e.Kind);
    EXPECT_EQ("Die Tastenkombination (Ctrl+K, X) ist kein Kommando.", e.Text);
    EXPECT_EQ("Bereit", s.Changed(false, 0, "").Text);
    // With no key to report, the text is the part of the hint after the bar, the whole hint when
    // it has no bar, or the ready text when there is no hint.
    EXPECT_EQ("Speichert die Datei", s.Changed(false, 0, "Speichern|Speichert die Datei").Text);
    EXPECT_EQ("Nur kurz", s.Changed(false, 0, "Nur kurz").Text);
}

// ---- standard actions

class DVStdActions : public DVFixture {
protected:
    template <typename A> A* Make() {
        auto* a = new A(mainForm);
        // Plain new takes no step after the constructor, so this is called by hand.
        a->AfterConstruction();
        return a;
    }
};

TEST_F(DVStdActions, SaveFollowsTheActiveDocumentAndAHandlerGoesFirst) {
    AddTemplate("C", "c");
    auto* save = Make<dv::TDVSaveAction>();
    save->SetDisableIfNotModified(true);
    save->Update();
    EXPECT_FALSE(save->Enabled()) << "no document";
    dv::TCustomDocument* d = dv::DocManager().OpenDocumentFile(WriteFile("a.c", "x"), false);
    ASSERT_NE(d, nullptr);
    dv::DocManager().SetActiveForm(FrameOf(d));
    save->Update();
    EXPECT_FALSE(save->Enabled()) << "not modified";
    static_cast<TTestDoc*>(d)->Contents = "changed";
    d->SetModified(true);
    save->Update();
    EXPECT_TRUE(save->Enabled());
    int handled = 0;
    save->OnExecute = [&](TObject*) { ++handled; };
    EXPECT_TRUE(save->Execute());
    EXPECT_EQ(1, handled);
    EXPECT_TRUE(d->Modified()) << "the handler took it";
    save->OnExecute = nullptr;
    // With the handler gone the action saves the document itself, which clears Modified.
    EXPECT_TRUE(save->Execute());
    EXPECT_FALSE(d->Modified());
    d->SetReadOnly(true);
    // The document is made modified again so that read-only is the one remaining reason for the
    // action to be disabled.
    d->SetModified(true);
    save->Update();
    EXPECT_FALSE(save->Enabled()) << "read-only";
    save->OnUpdate = [&](TObject*) { save->SetEnabled(true); };
    save->Update();
    EXPECT_TRUE(save->Enabled()) << "OnUpdate has the last word";

    auto* all = Make<dv::TDVCloseAllAction>();
    all->Update();
    EXPECT_TRUE(all->Enabled());
    auto* win = Make<dv::TDVWindowCloseAll>();
    win->Update();
    EXPECT_TRUE(win->Enabled()) << "the frame is an MDI child";
    // Cleared first so that closing has no unsaved changes to ask about.
    d->SetModified(false);
    EXPECT_TRUE(win->Execute());
    EXPECT_EQ(0, dv::DocManager().GetOpenDocumentCount());
    win->Update();
    EXPECT_FALSE(win->Enabled());
    EXPECT_FALSE(win->Execute()) << "a disabled action does nothing";
}

TEST(DVStdActionRules, AnIdleUpdateNeverCreatesTheManager) {
    dv::FreeDocManager();
    dv::TDVSaveAllAction saveAll;
    dv::TDVCloseAllAction closeAll;
    saveAll.Update();
    closeAll.Update();
    // The check goes through DocManagerInstance because DocManager() could itself bring a manager
    // into being.
    EXPECT_EQ(nullptr, dv::DocManagerInstance());
    EXPECT_FALSE(saveAll.Enabled());
    EXPECT_FALSE(closeAll.Enabled());
}

TEST_F(DVStdActions, ViewActionsNeedTheViewsFormActive) {
    AddTemplate("C", "c");
    dv::TCustomDocument* d = dv::DocManager().OpenDocumentFile(WriteFile("a.c", "x"), false);
    ASSERT_NE(d, nullptr);
    dv::DocManager().SetActiveForm(FrameOf(d));
    auto* selectAll = Make<dv::TDVSelectAllAction>();
    auto* cut = Make<dv::TDVCutAction>();
    // The document stays the manager's active one throughout; what changes is whether the form
    // holding its view is active, and Select All follows that.
    static_cast<TCustomForm*>(mainForm)->Deactivate();
    selectAll->Update();
    EXPECT_FALSE(selectAll->Enabled());
    static_cast<TCustomForm*>(mainForm)->Activate();
    selectAll->Update();
    cut->Update();
    EXPECT_TRUE(selectAll->Enabled());
    EXPECT_FALSE(cut->Enabled()) << "the view cannot cut";
    auto* prefs = Make<dv::TDVExtrasPreferences>();
    dv::RegisterPreferencesDialog(nullptr);
    // With no dialog registered the action throws instead of silently doing nothing.
    EXPECT_THROW(prefs->Execute(), dv::EDVPreferencesException);
}

} // namespace
} // namespace dvtest
