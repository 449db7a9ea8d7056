// The window layer without windows: everything here must run without the
// toolkit ever starting (checked at the end of each test).
#include "platform/gui/ActnList.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;

namespace {

class GuiModel : public ::testing::Test {
protected:
    TComponent Root; // owns the controls of one test
    void TearDown() override {
        // Done here and not left to the fixture's destructor, so the check below also covers the
        // destruction of the controls.
        Root.DestroyComponents();
        // The application object outlives the test and must not keep a form from it.
        Application()->SetMainForm(nullptr);
        EXPECT_FALSE(Application()->Initialized()) << "the toolkit was started without need";
    }
};

// Records the typed handlers in order.
class TProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string> Log;
    void KeyDown(uint16_t& Key, TShiftState Shift) override {
        // The key is logged but not changed, so a key that only reaches this probe counts as not
        // consumed and DispatchKey returns false for it.
        Log.push_back("down " + ShortCutToText(ShortCut(Key, Shift)));
    }
    void KeyPress(char& Key) override {
        // Going through uint8_t keeps characters above 127 positive, and a number also makes
        // control characters such as 19 readable.
        Log.push_back("press " + std::to_string(int(uint8_t(Key))));
    }
    void TimerEvent(unsigned Id) override { Log.push_back("timer " + std::to_string(Id)); }
};

} // namespace

TEST(KeyCodes, ShortCutTextsRoundTrip) {
    struct Row {
        TShortCut Sc;
        const char* Text;
    };
    // Each row is checked in both directions. The text puts Shift before Ctrl before Alt, whatever
    // the order of the flags in the code.
    const Row rows[] = {
        {TShortCut('S' | scCtrl), "Ctrl+S"},
        {TShortCut('Z' | scCtrl | scShift), "Shift+Ctrl+Z"},
        {TShortCut(VK_F3 | scAlt), "Alt+F3"},
        {TShortCut(VK_PRIOR | scCtrl), "Ctrl+PgUp"},
        {TShortCut(VK_BACK | scShift | scAlt), "Shift+Alt+BkSp"},
        {TShortCut(VK_INSERT | scShift), "Shift+Ins"},
        {TShortCut(VK_DELETE), "Del"},
        {TShortCut('0' | scCtrl | scShift), "Shift+Ctrl+0"},
        {TShortCut(VK_OEM_6 | scCtrl), "Ctrl+]"},
        {TShortCut(VK_F12 | scCtrl | scAlt | scShift), "Shift+Ctrl+Alt+F12"},
        {TShortCut(VK_RETURN), "Enter"},
        {TShortCut(VK_ESCAPE), "Esc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Text);
        EXPECT_EQ(ShortCutToText(r.Sc), r.Text);
        EXPECT_EQ(TextToShortCut(r.Text), r.Sc);
    }
    EXPECT_EQ(ShortCutToText(0), "");
    EXPECT_EQ(ShortCutToText(TShortCut(0xFF | scCtrl)), "") << "a key without a name has no text";
    // Reading is more lenient than writing: letter case and the order of the modifiers do not
    // matter. An unknown modifier such as Strg or a missing key gives 0, the value for no
    // shortcut.
    EXPECT_EQ(TextToShortCut("ctrl+alt+del"), TShortCut(VK_DELETE | scCtrl | scAlt));
    EXPECT_EQ(TextToShortCut("Alt+Shift+Z"), TShortCut('Z' | scShift | scAlt));
    EXPECT_EQ(TextToShortCut("Strg+S"), 0);
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
}

TEST(KeyCodes, ShortCutPacksKeyAndShift) {
    // Ctrl is the bit 0x4000 and K is 0x4B, which add up to 0x404B.
    EXPECT_EQ(ShortCut('K', {ssCtrl}), 0x404B);
    // ssLeft is a mouse button and leaves no trace in the result; Shift is 0x2000, Alt 0x8000 and
    // F2 0x71.
    EXPECT_EQ(ShortCut(VK_F2, {ssShift, ssAlt, ssLeft}), 0x2000 | 0x8000 | 0x71);
    uint16_t key = 0;
    TShiftState shift;
    ShortCutToKey(TShortCut('T' | scCtrl | scAlt), key, shift);
    EXPECT_EQ(key, 'T');
    EXPECT_EQ(shift, (TShiftState{ssCtrl, ssAlt}));
}

TEST(ScrollModel, SetScrollInfoMergesClampsAndDecidesVisibility) {
    TScrollBarState st;
    TScrollInfo i;
    i.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    i.nMin = 0;
    i.nMax = 99;
    i.nPage = 10;
    i.nPos = 500;
    // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, so 500 is cut down to 90.
    EXPECT_EQ(ApplyScrollInfo(st, i), 90) << "the last position shows the last page";
    EXPECT_TRUE(st.Visible);
    // Only the position: range and page stay.
    TScrollInfo p;
    // Only fields named in the mask are merged. Range and page of p are ignored, and -3 is raised
    // to the minimum 0.
    p.fMask = SIF_POS;
    p.nPos = -3;
    EXPECT_EQ(ApplyScrollInfo(st, p), 0);
    EXPECT_EQ(st.Info.nMax, 99);
    EXPECT_EQ(st.Info.nPage, 10u);
    // Everything fits: the bar goes, unless it is asked to stay disabled.
    TScrollInfo fit;
    // Positions 0 to 9 are ten in number and one page shows ten, so nothing is left to scroll.
    fit.fMask = SIF_RANGE | SIF_PAGE;
    fit.nMax = 9;
    fit.nPage = 10;
    ApplyScrollInfo(st, fit);
    EXPECT_FALSE(st.Visible);
    // With this flag a bar that has nothing to scroll is kept visible but disabled.
    fit.fMask |= SIF_DISABLENOSCROLL;
    ApplyScrollInfo(st, fit);
    EXPECT_TRUE(st.Visible);
    EXPECT_FALSE(st.Enabled);
}

TEST_F(GuiModel, ControlsLiveWithoutWindows) {
    auto* form = new TForm(&Root);
    auto* child = new TProbe(&Root);
    child->SetParent(form);
    child->SetAlign(alClient);
    TScrollInfo i;
    i.fMask = SIF_ALL;
    i.nMax = 1000;
    i.nPage = 50;
    // A page of 50 in a range up to 1000 does not fit, so the vertical bar shows and narrows the
    // client area checked below.
    child->SetScrollInfo(SB_VERT, i);
    child->SetText("x");
    child->Invalidate();
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_FALSE(child->HandleAllocated());
    EXPECT_EQ(child->BoundsRect(), form->ClientRect());
    EXPECT_EQ(child->ClientWidth(), form->ClientWidth() - ScrollBarSize())
        << "the own vertical bar takes its strip from the client area";
}

TEST_F(GuiModel, AlignLaysOutChildrenInOrder) {
    auto* host = new TWinControl(&Root);
    host->SetBounds(0, 0, 200, 100);
    auto make = [&](TAlign a, int w, int h) {
        auto* c = new TWinControl(&Root);
        // Size and alignment are set before the parent, so a control already has both when it
        // joins the host's layout.
        c->SetBounds(0, 0, w, h);
        c->SetAlign(a);
        c->SetParent(host);
        return c;
    };
    // Created first on purpose: a client control gets what the others leave, even if they come
    // later.
    TWinControl* client = make(alClient, 1, 1);
    TWinControl* top = make(alTop, 0, 20);
    TWinControl* left = make(alLeft, 30, 0);
    TWinControl* bottom = make(alBottom, 0, 10);
    // Top and bottom take the full width first, 20 and 10 of the 100 rows. Left then gets rows 20
    // to 90, although it was made before bottom, and the client keeps the columns from 30 on.
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 20));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 90, 200, 100));
    EXPECT_EQ(left->BoundsRect(), Rect(0, 20, 30, 90));
    EXPECT_EQ(client->BoundsRect(), Rect(30, 20, 200, 90));
    host->SetBounds(0, 0, 300, 120);
    EXPECT_EQ(client->BoundsRect(), Rect(30, 20, 300, 110)) << "a resize re-aligns";
    bottom->SetVisible(false);
    EXPECT_EQ(client->BoundsRect(), Rect(30, 20, 300, 120)) << "hidden controls take no room";
}

TEST_F(GuiModel, WindowProcChainsInFrontOfWndProc) {
    auto* c = new TProbe(&Root);
    std::vector<uint32_t> seen;
    // Fetched before the replacement is installed and captured by value. Asking for WindowProc
    // inside the handler would return the handler itself and recurse.
    TWndMethod old = c->WindowProc();
    c->SetWindowProc([&, old](TMessage& m) {
        seen.push_back(m.Msg);
        if (m.Msg == WM_USER + 5) {
            // Result becomes the return value of Perform. Returning without calling old ends the
            // message here, so WndProc does not see it.
            m.Result = 42;
            return;
        }
        old(m);
    });
    EXPECT_EQ(c->Perform(WM_USER + 5, 1, 2), 42);
    c->Perform(WM_TIMER, 7);
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_USER + 5, WM_TIMER}));
    EXPECT_EQ(c->Log, (std::vector<std::string>{"timer 7"})) << "passed on to WndProc";
    // Drives the timer handler directly, so the test needs no clock and no event loop.
    c->FireTimerNow(3);
    EXPECT_EQ(c->Log.back(), "timer 3");
}

TEST_F(GuiModel, KeyPipelineOffersShortcutsFirst) {
    auto* form = new TForm(&Root);
    auto* menu = new TMainMenu(&Root);
    auto* file = new TMenuItem(&Root);
    file->SetCaption("&Datei");
    auto* save = new TMenuItem(&Root);
    save->SetCaption("&Speichern");
    save->SetShortCut(TShortCut('S' | scCtrl));
    int saves = 0;
    save->OnClick = [&](TObject*) { ++saves; };
    // The item sits one level down in the menu, so the search for its shortcut has to enter
    // submenus.
    file->Add(save);
    menu->Items()->Add(file);
    form->SetMenu(menu);
    auto* view = new TProbe(&Root);
    view->SetParent(form);

    // The arguments are the key, the shift state and the character; Ctrl+S produces character 19,
    // as S is the 19th letter.
    EXPECT_TRUE(view->DispatchKey('S', {ssCtrl}, 19));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(view->Log.empty()) << "a consumed shortcut reaches neither KeyDown nor KeyPress";

    // A key that nobody claims reaches KeyDown first and then KeyPress, where 65 is the code of A.
    EXPECT_FALSE(view->DispatchKey('A', {ssShift}, 'A'));
    EXPECT_EQ(view->Log, (std::vector<std::string>{"down Shift+A", "press 65"}));

    save->SetEnabled(false);
    view->Log.clear();
    // With the item disabled the same key is ordinary input and goes on to the control.
    EXPECT_FALSE(view->DispatchKey('S', {ssCtrl}, 19));
    EXPECT_EQ(saves, 1) << "a disabled item takes no shortcut";
    EXPECT_EQ(view->Log, (std::vector<std::string>{"down Ctrl+S", "press 19"}));

    // Application key hooks come before the form.
    int hooked = 0;
    // The hook is registered under this, and the same pointer removes it later. Its result is true
    // only for F6, since the counter is incremented before it is tested.
    Application()->AddKeyHook(this,
                              [&](uint16_t k, TShiftState) { return k == VK_F6 && ++hooked; });
    EXPECT_TRUE(view->DispatchKey(VK_F6, {}, 0));
    Application()->RemoveKeyHook(this);
    EXPECT_FALSE(view->DispatchKey(VK_F6, {}, 0));
    EXPECT_EQ(hooked, 1);
}

TEST_F(GuiModel, ActionsTakeTheirShortcutsAndDriveTheirMenuItems) {
    auto* form = new TForm(&Root);
    auto* list = new TActionList(form); // the form's own list
    auto* save = new TAction(form);
    save->SetCaption("&Speichern");
    save->SetShortCut(TShortCut('S' | scCtrl));
    list->AddAction(save);
    int saves = 0, updates = 0;
    save->OnExecute = [&](TObject*) { ++saves; };
    save->OnUpdate = [&](TObject*) { ++updates; };
    auto* view = new TProbe(&Root);
    view->SetParent(form);
    EXPECT_TRUE(view->DispatchKey('S', {ssCtrl}, 19));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(updates, 1) << "updated before it runs";
    EXPECT_FALSE(view->DispatchKey(VK_CONTROL, {ssCtrl}, 0)) << "a lone modifier is no shortcut";

    auto* item = new TMenuItem(&Root);
    // The item takes caption and shortcut from the action and keeps following it, so disabling the
    // action below disables the item too.
    item->SetAction(save);
    EXPECT_EQ(item->Caption(), "&Speichern");
    EXPECT_EQ(item->ShortCutText(), "Ctrl+S");
    save->SetEnabled(false);
    EXPECT_FALSE(item->Enabled()) << "the item follows its action";
    EXPECT_FALSE(view->DispatchKey('S', {ssCtrl}, 19));
    EXPECT_EQ(saves, 1) << "a disabled action takes no shortcut";
    save->SetEnabled(true);
    item->Click();
    EXPECT_EQ(saves, 2);
    // The list's handler is asked before the action's own OnExecute. Setting handled ends the
    // execution there, so saves stays at 2.
    list->OnExecute = [](TBasicAction*, bool& handled) { handled = true; };
    item->Click();
    EXPECT_EQ(saves, 2) << "the list's handler took it";

    UpdateActionLists();
    EXPECT_EQ(updates, 3);
    // The item and the list both still refer to the action here, and each must drop its pointer
    // when the action goes.
    Free(save); // the item lets go of a freed action
    EXPECT_EQ(item->Action(), nullptr);
    EXPECT_EQ(list->ActionCount(), 0);
    auto* tabbed = new TMenuItem(&Root);
    // Text after a tab in the caption serves as the shortcut text as it stands, even where
    // TextToShortCut could not read it.
    tabbed->SetCaption("Suchen\tStrg+F");
    EXPECT_EQ(tabbed->ShortCutText(), "Strg+F");
}

TEST_F(GuiModel, MdiChildrenActivateAndCycle) {
    auto* main = new TForm(&Root);
    main->SetFormStyle(fsMDIForm);
    // Must come before any MDI child is made: without a main form, setting that style throws, as
    // tested further down.
    Application()->SetMainForm(main);
    std::vector<std::string> log;
    auto child = [&](const char* name) {
        auto* f = new TForm(&Root);
        f->SetName(name);
        f->SetFormStyle(fsMDIChild);
        // f is captured by value because the local pointer is gone when the event fires; log is
        // shared by reference.
        f->OnActivate = [&log, f](TObject*) { log.push_back("+" + f->Name()); };
        f->OnDeactivate = [&log, f](TObject*) { log.push_back("-" + f->Name()); };
        return f;
    };
    TForm* a = child("a");
    TForm* b = child("b");
    TForm* c = child("c");
    EXPECT_EQ(main->MDIChildCount(), 0) << "an MDI child stays unregistered until shown";
    a->Show();
    b->Show();
    c->Show();
    EXPECT_EQ(main->MDIChildCount(), 3);
    EXPECT_EQ(main->ActiveMDIChild(), c);
    EXPECT_EQ(c->BoundsRect(), main->ClientHandle()->ClientRect()) << "children fill the client";
    log.clear();
    // Starting from c, the last child, a step with 1 wraps to a. A null child in the next call
    // stands for the active one, and 0 steps back, from a to c.
    main->ClientHandle()->Perform(WM_MDINEXT, intptr_t(c), 1);
    EXPECT_EQ(main->ActiveMDIChild(), a) << "forward wraps to the first";
    main->ClientHandle()->Perform(WM_MDINEXT, 0, 0);
    EXPECT_EQ(main->ActiveMDIChild(), c) << "backward from the active one";
    // In each switch the old child is deactivated before the new one is activated.
    EXPECT_EQ(log, (std::vector<std::string>{"-c", "+a", "-a", "+c"}));
    // This makes c the child that was active before b, so c takes over once b is freed.
    b->BringToFront();
    EXPECT_EQ(main->ActiveMDIChild(), b);
    Free(b);
    EXPECT_EQ(main->MDIChildCount(), 2);
    EXPECT_EQ(main->ActiveMDIChild(), c) << "the previously active child comes back";
    EXPECT_THROW(
        {
            Application()->SetMainForm(nullptr);
            TForm bad(nullptr);
            bad.SetFormStyle(fsMDIChild);
        },
        EInvalidOperation);
    // The main window goes with its children: no activation storm on the way.
    log.clear();
    // Root owns the children as well. Freed along with the main form, they must leave Root's list,
    // or the tear-down would delete them a second time.
    Free(main);
    EXPECT_TRUE(log.empty()) << "no child is activated or deactivated while they all go";
    EXPECT_EQ(Root.ComponentCount(), 0) << "the children went with their parent window";
}

TEST_F(GuiModel, CloseQueryAndCloseActions) {
    auto* main = new TForm(&Root);
    main->SetFormStyle(fsMDIForm);
    Application()->SetMainForm(main);
    auto* dlg = new TForm(&Root);
    bool allow = false;
    std::vector<std::string> log;
    dlg->OnCloseQuery = [&](TObject*, bool& can) {
        can = allow;
        log.push_back("query");
    };
    dlg->OnClose = [&](TObject*, TCloseAction& a) { log.push_back("close " + std::to_string(a)); };
    // The handler refuses, so OnClose is not called and only the query is logged. WM_CLOSE below
    // takes the same route with consent.
    dlg->Close();
    allow = true;
    dlg->Perform(WM_CLOSE);
    EXPECT_EQ(log, (std::vector<std::string>{"query", "query", "close 1"}))
        << "refused once; then closed with caHide, the default of a normal form";

    // An MDI parent asks its children first; the first refusal refuses.
    auto* child = new TForm(&Root);
    child->SetFormStyle(fsMDIChild);
    child->Show();
    child->OnCloseQuery = [](TObject*, bool& can) { can = false; };
    bool asked = false;
    main->OnCloseQuery = [&](TObject*, bool&) { asked = true; };
    // The child refuses, so the main form's own handler is not reached and asked stays false.
    EXPECT_FALSE(main->CloseQuery());
    EXPECT_FALSE(asked);
    TCloseAction childAction = caNone;
    // Without the query handler nothing refuses any more, and Close gets as far as OnClose.
    child->OnCloseQuery = nullptr;
    child->OnClose = [&](TObject*, TCloseAction& a) {
        childAction = a;
        // The default action is noted first; caNone then keeps the child from being minimised
        // after all.
        a = caNone;
    };
    child->Close();
    EXPECT_EQ(childAction, caMinimize) << "an MDI child minimises by default";
    EXPECT_FALSE(Application()->Terminated());
}

TEST_F(GuiModel, ModalFormsAndBoxesGoThroughTheResponder) {
    TQueuedResponder r;
    // Puts the responder in charge for the life of the scope. It is declared after r and therefore
    // ends before r is destroyed.
    TResponderScope scope(&r);
    // The answers are queued: each modal form or box takes the next one, and an empty queue
    // answers with cancel.
    r.ModalAnswers = {mrOk};
    r.BoxAnswers = {IDNO};
    auto* dlg = new TForm(&Root);
    // Called with the form while it would be on screen, so a test can look at it or change it
    // before the answer is given.
    r.OnShowModal = [](TCustomForm& f) { f.SetCaption("gesehen"); };
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(dlg->Caption(), "gesehen");
    EXPECT_FALSE(dlg->Modal());
    EXPECT_EQ(dlg->ShowModal(), mrCancel) << "an empty queue cancels";
    Application()->SetTitle("kestrix");
    EXPECT_EQ(Application()->MessageBox("Datei überschreiben?", "", MB_YESNO | MB_ICONWARNING),
              IDNO);
    EXPECT_EQ(Application()->MessageBox("Fertig", "", MB_OKCANCEL), IDCANCEL) << "Escape's answer";
    ASSERT_EQ(r.Boxes.size(), 2u);
    // The empty caption passed to MessageBox was replaced by the application's title.
    EXPECT_EQ(r.Boxes[0].Caption, "kestrix");
    EXPECT_EQ(r.Boxes[0].Flags, MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL),
              (std::vector<std::string>{"&Ja", "&Nein", "Abbrechen"}));
}

TEST_F(GuiModel, SaveDialogAsksAgainWhileCanCloseRefuses) {
    TQueuedResponder r;
    TResponderScope scope(&r);
    // One Execute uses up both answers: the handler rejects a.c, so the dialog is put again and
    // gets b.c.
    r.FileAnswers = {{true, {"/tmp/a.c"}}, {true, {"/tmp/b.c"}}};
    TSaveDialog dlg(nullptr);
    std::vector<std::string> asked;
    dlg.OnCanClose = [&](TObject*, bool& can) {
        // FileName already holds the new choice when the handler is asked, so the handler can
        // judge it.
        asked.push_back(dlg.FileName);
        can = dlg.FileName != "/tmp/a.c";
    };
    dlg.Title = "Speichern unter";
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, "/tmp/b.c");
    EXPECT_EQ(asked, (std::vector<std::string>{"/tmp/a.c", "/tmp/b.c"}));
    ASSERT_EQ(r.FileDialogs.size(), 2u);
    EXPECT_TRUE(r.FileDialogs[0].Save);
    EXPECT_EQ(r.FileDialogs[0].Title, "Speichern unter");
    EXPECT_FALSE(dlg.Execute()) << "no answer left: Cancel";

    TOpenDialog open(nullptr);
    open.Options.Include(ofAllowMultiSelect);
    r.FileAnswers = {{true, {"/x/1", "/x/2"}}};
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.Files()->Count(), 2);
    // With several files chosen, FileName is the first and Files holds them all.
    EXPECT_EQ(open.FileName, "/x/1");
}

TEST_F(GuiModel, HourGlassNestsAndRestores) {
    EXPECT_EQ(Screen()->Cursor(), crDefault);
    {
        THourGlass outer;
        // The inner object in the next line ends at once and must put back the hourglass it found,
        // not the default cursor.
        EXPECT_EQ(Screen()->Cursor(), crHourGlass);
        { THourGlass inner; }
        EXPECT_EQ(Screen()->Cursor(), crHourGlass) << "the inner one restores what it found";
    }
    EXPECT_EQ(Screen()->Cursor(), crDefault);
}

TEST_F(GuiModel, WindowHooksAndIdleRunInOrder) {
    std::vector<std::string> log;
    int a = Application()->HookMainWindow([&](TMessage& m) {
        log.push_back("a " + std::to_string(m.Msg));
        return false;
    });
    int b = Application()->HookMainWindow([&](TMessage& m) {
        log.push_back("b " + std::to_string(m.Msg));
        return m.Msg == WM_QUERYENDSESSION;
    });
    TMessage q{WM_QUERYENDSESSION, 0, 0, 0};
    // Message 17 is handled by b, so a does not see it. The activation message 28 is declined by b
    // and reaches both hooks.
    EXPECT_TRUE(Application()->SendToHooks(q));
    Application()->DoActivate(true);
    Application()->DoActivate(true); // no change, no message
    Application()->DoActivate(false);
    EXPECT_EQ(log, (std::vector<std::string>{"b 17", "b 28", "a 28", "b 28", "a 28"}))
        << "the last hook first; one that handles the message stops it";
    // A hook is removed by the number it was given when added; with b gone, 17 reaches a.
    Application()->UnhookMainWindow(b);
    log.clear();
    EXPECT_FALSE(Application()->SendToHooks(q));
    EXPECT_EQ(log, (std::vector<std::string>{"a 17"}));
    Application()->UnhookMainWindow(a);

    int idles = 0;
    Application()->OnIdle = [&](TObject*, bool&) {
        ++idles;
        // A nested call returns without running the handler; otherwise this would recurse without
        // end and idles would pass 1.
        Application()->DoIdle(); // a handler that pumps must not re-enter
    };
    Application()->DoIdle();
    // The handler refers to a local counter, while the application object lives on after the test.
    Application()->OnIdle = nullptr;
    EXPECT_EQ(idles, 1);
}

TEST_F(GuiModel, MdiKeysCycleAndCloseChildren) {
    auto* main = new TForm(&Root);
    main->SetFormStyle(fsMDIForm);
    main->SetCaption("kestrix");
    Application()->SetMainForm(main);
    auto* a = new TForm(&Root);
    a->SetFormStyle(fsMDIChild);
    a->SetCaption("a.c");
    auto* b = new TForm(&Root);
    b->SetFormStyle(fsMDIChild);
    b->SetCaption("b.c");
    a->Show();
    b->Show();
    EXPECT_EQ(main->WindowTitle(), "kestrix - [b.c]");
    auto* view = new TWinControl(&Root);
    // The keys start at a control inside b, yet they act on the active child of the main window,
    // whichever that is.
    view->SetParent(b);
    EXPECT_FALSE(view->DispatchKey(VK_F6, {ssCtrl}, 0)) << "only while the main window is active";
    main->Activate();
    // From b, the last of two children, the step forward wraps to a; with Shift the next one goes
    // back to b.
    EXPECT_TRUE(view->DispatchKey(VK_F6, {ssCtrl}, 0));
    EXPECT_EQ(main->ActiveMDIChild(), a);
    EXPECT_EQ(main->WindowTitle(), "kestrix - [a.c]");
    EXPECT_TRUE(view->DispatchKey(VK_F6, {ssCtrl, ssShift}, 0));
    EXPECT_EQ(main->ActiveMDIChild(), b);
    bool closed = false;
    b->OnClose = [&](TObject*, TCloseAction& act) {
        closed = true;
        // Refusing the action keeps b open, so the title can still follow its caption below.
        act = caNone;
    };
    EXPECT_TRUE(view->DispatchKey(VK_F4, {ssCtrl}, 0));
    EXPECT_TRUE(closed);
    b->SetCaption("b.c*");
    EXPECT_EQ(main->WindowTitle(), "kestrix - [b.c*]");
    main->Deactivate();
}

TEST_F(GuiModel, CaptureMovesAndTheLoserIsTold) {
    struct TCap : TWinControl {
        using TWinControl::TWinControl;
        int Lost = 0;
        void CaptureLost() override { ++Lost; }
    };
    auto* a = new TCap(&Root);
    auto* b = new TCap(&Root);
    a->SetCapture();
    EXPECT_EQ(GetCaptureControl(), a);
    // a has not released the capture, so taking it away must tell a exactly once.
    b->SetCapture();
    EXPECT_EQ(GetCaptureControl(), b);
    EXPECT_EQ(a->Lost, 1);
    b->ReleaseCapture();
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(b->Lost, 0) << "releasing it oneself is no loss";
    b->SetCapture();
    // Freed while it holds the capture, b must clear it, or GetCaptureControl would return a
    // dangling pointer.
    Free(b);
    EXPECT_EQ(GetCaptureControl(), nullptr) << "a freed control holds no capture";
}
