// The window layer with real widgets on Qt's offscreen platform.
#include "GuiFixture.h"
#include "platform/gui/Bridge_p.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <string>
#include <thread>
#include <vector>

using namespace vcl;

namespace {

// Drives forms and custom controls through real Qt widgets, in both directions: a test sends a Qt
// event and reads what the control recorded, or changes the control and looks at its widget.
// WinImpl leads from a control to its widgets, Outer for the whole window and Client for the inner
// area, and the tests use those only after Show. Probe controls write the calls they get into a
// log, so one comparison covers content and order. Posted messages, timers and repaints need the
// event loop, so those tests pump it or wait with a time limit, and modal calls are ended by a
// timer started beforehand.
class GuiWindows : public GuiFixture {};

// A control that records what reaches it as short texts. The key and timer methods replace the
// inherited ones and only log, while WndProc logs two messages and hands everything on.
class TProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string> Log;
    // The answer of WantKeys. A test sets it to claim keys such as Tab that would otherwise move
    // the focus.
    uint32_t Want = 0;
    void KeyDown(uint16_t& Key, TShiftState Shift) override {
        Log.push_back("down " + ShortCutToText(ShortCut(Key, Shift)));
    }
    void KeyPress(char& Key) override {
        // The detour over uint8_t keeps characters above 127 positive where char is signed: "ä" is
        // logged as 228, not as -28.
        Log.push_back("press " + std::to_string(int(uint8_t(Key))));
    }
    uint32_t WantKeys() const override { return Want; }
    void TimerEvent(unsigned Id) override { Log.push_back("timer " + std::to_string(Id)); }
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_VSCROLL)
            Log.push_back("vscroll " + std::to_string(ScrollCode(m.WParam)) + " " +
                          std::to_string(ScrollPos(m.WParam)));
        else if (m.Msg == WM_USER)
            Log.push_back("user " + std::to_string(m.WParam));
        // Every message goes on to the base class, logged or not, so the probe does not cut off
        // the normal handling.
        TCustomControl::WndProc(m);
    }
};

// Hands the key straight to the widget and returns when it has been handled, so the log can be
// read at once. Qt's own shortcut search is not involved, so a menu shortcut must be found by the
// control's key handling.
void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST_F(GuiWindows, ShowingAFormMakesWindowsForVisibleChildrenOnly) {
    auto* form = new TForm(&Root);
    form->SetBounds(10, 10, 300, 200);
    auto* shown = new TProbe(&Root);
    shown->SetBounds(5, 6, 50, 40);
    shown->SetParent(form);
    auto* hidden = new TProbe(&Root);
    hidden->SetVisible(false);
    hidden->SetParent(form);
    // Setting bounds, parents and visibility makes no window yet; the form's Show does.
    EXPECT_FALSE(form->HandleAllocated());
    form->Show();
    ASSERT_TRUE(form->HandleAllocated());
    ASSERT_TRUE(shown->HandleAllocated());
    EXPECT_FALSE(hidden->HandleAllocated());
    EXPECT_EQ(shown->WinImpl()->Outer->geometry(), QRect(5, 6, 50, 40));
    EXPECT_EQ(shown->WinImpl()->Outer->parentWidget(), form->WinImpl()->Client.data());
    // The parent already has a window, so showing the child now makes the child's window at once.
    hidden->Show();
    EXPECT_TRUE(hidden->HandleAllocated());
    // A resize of the window reaches the control and its aligned children.
    shown->SetAlign(alClient);
    // The size is changed on the Qt side, as if the user had dragged the border. The form has
    // neither menu nor scroll bars, so the aligned child gets the full 400 by 250.
    form->WinImpl()->Outer->resize(400, 250);
    EXPECT_EQ(form->Width(), 400);
    EXPECT_EQ(shown->BoundsRect(), Rect(0, 0, 400, 250));
}

TEST_F(GuiWindows, PostedMessagesArriveLaterAndDieWithTheirControl) {
    auto* a = new TProbe(&Root);
    auto* b = new TProbe(&Root);
    std::vector<std::string>* alive = &a->Log;
    // Neither probe has a parent or a window, so posting must work without one.
    ASSERT_TRUE(a->PostMessage(WM_USER, 1));
    ASSERT_TRUE(b->PostMessage(WM_USER, 2));
    EXPECT_TRUE(alive->empty()) << "posting does not deliver";
    // The message to b is still waiting here. It has to be dropped with b, or the loop would
    // deliver it to a freed object.
    Free(b);
    Application()->ProcessMessages();
    EXPECT_EQ(a->Log, (std::vector<std::string>{"user 1"}));
}

TEST_F(GuiWindows, MessagesPostedFromAWorkerArriveOnTheGuiThread) {
    auto* a = new TProbe(&Root);
    std::thread::id seen;
    TWndMethod old = a->WindowProc();
    // The replaced procedure is called in turn, so the message still reaches WndProc and the log.
    a->SetWindowProc([&seen, old](TMessage& m) {
        if (m.Msg == WM_USER) seen = std::this_thread::get_id();
        old(m);
    });
    std::thread worker([a] { a->PostMessage(WM_USER, 9); });
    // The worker has finished before the wait begins. The log is filled while the main thread
    // pumps messages, so it needs no lock.
    worker.join();
    EXPECT_TRUE(WaitFor([&] { return !a->Log.empty(); }));
    EXPECT_EQ(a->Log, (std::vector<std::string>{"user 9"}));
    EXPECT_EQ(seen, std::this_thread::get_id());
}

TEST_F(GuiWindows, ReleaseFreesTheFormFromTheEventLoop) {
    auto* f = new TForm(&Root);
    bool destroyed = false;
    f->OnDestroy = [&](TObject*) { destroyed = true; };
    f->Show();
    // caFree does not free the form on the spot, as its widget is still busy with the close event.
    // Right after the event destroyed is therefore false, and the event loop does the rest.
    f->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    // The window's close button goes through WM_CLOSE, CloseQuery and OnClose.
    QCloseEvent ev;
    QApplication::sendEvent(f->WinImpl()->Outer, &ev);
    EXPECT_FALSE(ev.isAccepted()) << "the widget never closes by itself";
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(WaitFor([&] { return destroyed; }));
    EXPECT_EQ(Root.ComponentCount(), 0);
}

TEST_F(GuiWindows, KeysFromQtGoThroughThePipeline) {
    auto* form = new TForm(&Root);
    auto* menu = new TMainMenu(&Root);
    auto* file = new TMenuItem(&Root);
    file->SetCaption("&Datei");
    auto* open = new TMenuItem(&Root);
    open->SetCaption("Ö&ffnen...");
    open->SetShortCut(TShortCut('O' | scCtrl));
    int opens = 0;
    open->OnClick = [&](TObject*) { ++opens; };
    file->Add(open);
    menu->Items()->Add(file);
    form->SetMenu(menu);
    auto* view = new TProbe(&Root);
    view->SetAlign(alClient);
    view->SetParent(form);
    form->Show();
    QWidget* w = view->WinImpl()->Client;

    SendKey(w, Qt::Key_A, Qt::NoModifier, "a");
    // Character 15 is what Ctrl+O types, O being the 15th letter. The menu item takes the key, so
    // the view logs neither a "down" nor a "press" for it.
    SendKey(w, Qt::Key_O, Qt::ControlModifier, QString(QChar(15)));
    // No menu item claims Ctrl+A, so it reaches the view both as a key and as character 1.
    SendKey(w, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    SendKey(w, Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("ä"));
    // A key without text gives a KeyDown but no KeyPress, so Shift+F5 leaves a single entry.
    SendKey(w, Qt::Key_F5, Qt::ShiftModifier, "");
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(view->Log, (std::vector<std::string>{"down A", "press 97", "down Ctrl+A", "press 1",
                                                   "down '", "press 228", "down Shift+F5"}));
    // The menu bar shows the item with its shortcut text.
    QMenuBar* bar = form->WinImpl()->MenuBar;
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), QString::fromUtf8("&Datei"));
    // Qt shows what follows the tab character in the shortcut column of the menu. It is text only.
    EXPECT_EQ(bar->actions()[0]->menu()->actions()[0]->text(),
              QString::fromUtf8("Ö&ffnen...\tCtrl+O"));

    // Tab reaches a control that wants it instead of moving the focus.
    view->Log.clear();
    view->Want = DLGC_WANTTAB;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(w, &tab);
    EXPECT_EQ(view->Log, (std::vector<std::string>{"down Tab", "press 9"}));
}

TEST_F(GuiWindows, OwnScrollBarsTakeTheirStripAndReportActions) {
    auto* form = new TForm(&Root);
    form->SetBounds(0, 0, 300, 200);
    auto* view = new TProbe(&Root);
    view->SetAlign(alClient);
    view->SetParent(form);
    form->Show();
    TScrollInfo i;
    // The mask names the fields that count. With nMax 99 and a page of 10 the last position is 99
    // - 10 + 1 = 90, which is the maximum the Qt bar gets.
    i.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    i.nMax = 99;
    i.nPage = 10;
    i.nPos = 20;
    view->SetScrollInfo(SB_VERT, i);
    QScrollBar* bar = view->WinImpl()->Bars[SB_VERT];
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisibleTo(form->WinImpl()->Outer));
    EXPECT_EQ(bar->maximum(), 90) << "Qt's maximum is nMax - nPage + 1";
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_EQ(bar->value(), 20);
    // The bar lies beside the client area and not over it, so widget and control must both report
    // the narrower width.
    EXPECT_EQ(view->WinImpl()->Client->width(), 300 - ScrollBarSize());
    EXPECT_EQ(view->ClientWidth(), 300 - ScrollBarSize());

    // One step makes two messages: the first carries the wanted position 20 + 1 = 21, the second
    // carries 0.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->Log, (std::vector<std::string>{"vscroll 1 21", "vscroll 8 0"}));
    EXPECT_EQ(bar->value(), 20) << "the control decides the position; it did not move it";

    // Only the range changes and the page of 10 stays in force. A range of 0 to 5 fits into one
    // page, so the bar hides and the client is 300 wide again.
    i.fMask = SIF_RANGE;
    i.nMax = 5;
    int resizes = 0;
    view->OnResize = [&](TObject*) { ++resizes; };
    view->SetScrollInfo(SB_VERT, i);
    EXPECT_FALSE(bar->isVisibleTo(form->WinImpl()->Outer)) << "nothing to scroll: the bar goes";
    EXPECT_EQ(view->ClientWidth(), 300);
    EXPECT_EQ(resizes, 1) << "the client area grew: the control hears of it";

    // A bar set up before the window exists comes up as it was set.
    auto* later = new TProbe(&Root);
    later->SetVisible(false);
    later->SetParent(form);
    TScrollInfo d;
    // The range again fits into the page, but SIF_DISABLENOSCROLL asks for a greyed bar instead of
    // a hidden one.
    d.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    d.nMax = 5;
    d.nPage = 10;
    // The control has no window yet, so the settings must be kept until Show creates the bar.
    later->SetScrollInfo(SB_HORZ, d);
    later->Show();
    QScrollBar* h = later->WinImpl()->Bars[SB_HORZ];
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->isVisibleTo(later->WinImpl()->Outer));
    EXPECT_FALSE(h->isEnabled());
}

TEST_F(GuiWindows, WindowTimersTick) {
    auto* c = new TProbe(&Root);
    ASSERT_TRUE(c->SetTimer(7, 5));
    EXPECT_TRUE(WaitFor([&] { return !c->Log.empty(); }));
    EXPECT_EQ(c->Log.front(), "timer 7");
    EXPECT_TRUE(c->KillTimer(7));
    // The timer is already gone, and a second KillTimer says so with false instead of claiming
    // success.
    EXPECT_FALSE(c->KillTimer(7));
    EXPECT_FALSE(c->HandleAllocated()) << "timers need no window";
}

TEST_F(GuiWindows, MdiChildWindowsLiveInTheClient) {
    auto* main = new TForm(&Root);
    main->SetFormStyle(fsMDIForm);
    // The children get no parent from the test. They find their place through the main form, so it
    // is set and shown before them.
    Application()->SetMainForm(main);
    main->Show();
    auto* a = new TForm(&Root);
    a->SetFormStyle(fsMDIChild);
    auto* b = new TForm(&Root);
    b->SetFormStyle(fsMDIChild);
    a->Show();
    b->Show();
    ASSERT_TRUE(a->HandleAllocated());
    EXPECT_EQ(a->WinImpl()->Outer->parentWidget(), main->ClientHandle()->WinImpl()->Client.data());
    // A child form is an ordinary widget inside the MDI client and not a window of its own on the
    // desktop.
    EXPECT_FALSE(a->WinImpl()->Outer->isWindow());
    EXPECT_EQ(b->WinImpl()->Outer->geometry(), main->ClientHandle()->WinImpl()->Client->rect());
    // The child shown last is the active one.
    EXPECT_EQ(main->ActiveMDIChild(), b);
    main->SetCaption("kestrix");
    b->SetCaption("b.c");
    // The caption of the active child goes into brackets behind the main caption. The title must
    // therefore follow a new caption as well as a change of the active child.
    EXPECT_EQ(main->WinImpl()->Outer->windowTitle(), QString("kestrix - [b.c]"));
    a->BringToFront();
    EXPECT_EQ(main->WinImpl()->Outer->windowTitle(), QString("kestrix"))
        << "a child without a caption adds nothing";
}

TEST_F(GuiWindows, PaintRunsWithABoundCanvas) {
    auto* form = new TForm(&Root);
    form->SetBounds(0, 0, 120, 80);
    auto* view = new TProbe(&Root);
    view->SetAlign(alClient);
    view->SetParent(form);
    view->SetColor(clWhite);
    view->OnPaint = [view](TObject*) {
        TCanvas* c = view->Canvas();
        c->Brush()->SetColor(clRed);
        c->FillRect(Rect(10, 10, 20, 20));
    };
    form->Show();
    TBitmap bmp;
    // The bitmap starts without a size and PaintTo gives it that of the control, here 120 wide
    // from the form it fills. The canvas used in OnPaint draws into this bitmap.
    view->PaintTo(bmp);
    ASSERT_EQ(bmp.Width(), 120);
    EXPECT_EQ(bmp.Pixel(15, 15), clRed);
    EXPECT_EQ(bmp.Pixel(5, 5), clWhite) << "the background is the control's colour";
    EXPECT_EQ(bmp.Pixel(20, 20), clWhite) << "right and bottom are exclusive";
}

TEST_F(GuiWindows, ExceptionsInHandlersReachTheHook) {
    auto* view = new TProbe(&Root);
    std::string seen;
    Application()->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
    // The exception must be caught around the handler and passed to OnException. If it left
    // PaintTo, the test would end here; Qt does not support exceptions that escape through its
    // event handling.
    view->OnPaint = [](TObject*) { throw EInvalidOperation("kaputt"); };
    view->SetBounds(0, 0, 10, 10);
    TBitmap bmp;
    view->PaintTo(bmp);
    // The hook refers to the local string, so it must be taken out before the test returns.
    Application()->OnException = nullptr;
    EXPECT_EQ(seen, "kaputt");
}

TEST(KeyMapping, QtKeysBecomeDesktopVirtualKeys) {
    struct Row {
        int Qt;
        bool Keypad;
        uint16_t VK;
    };
    // Several Qt keys may share one virtual key: Tab and Backtab both give 9, Return and Enter
    // both 13. A shifted character goes back to the key it sits on, so the exclamation mark gives
    // '1' and the closing parenthesis '0'. The keypad flag tells the two sevens apart, and an
    // unknown key gives 0.
    const Row rows[] = {
        {Qt::Key_A, false, 'A'},
        {Qt::Key_Z, false, 'Z'},
        {Qt::Key_0, false, '0'},
        {Qt::Key_7, true, VK_NUMPAD0 + 7},
        {Qt::Key_F1, false, 112},
        {Qt::Key_F12, false, VK_F12},
        {Qt::Key_Left, false, 37},
        {Qt::Key_Up, false, 38},
        {Qt::Key_Right, false, 39},
        {Qt::Key_Down, false, 40},
        {Qt::Key_Home, false, 36},
        {Qt::Key_End, false, 35},
        {Qt::Key_PageUp, false, 33},
        {Qt::Key_PageDown, false, 34},
        {Qt::Key_Insert, false, 45},
        {Qt::Key_Delete, false, 46},
        {Qt::Key_Backspace, false, 8},
        {Qt::Key_Tab, false, 9},
        {Qt::Key_Backtab, false, 9},
        {Qt::Key_Return, false, 13},
        {Qt::Key_Enter, true, 13},
        {Qt::Key_Escape, false, 27},
        {Qt::Key_BracketRight, false, 221},
        {Qt::Key_LaunchMail, false, 180},
        {Qt::Key_ParenRight, false, '0'},
        {Qt::Key_Exclam, false, '1'},
        {Qt::Key_Plus, true, VK_ADD},
        {Qt::Key_Shift, false, VK_SHIFT},
        {Qt::Key_unknown, false, 0},
    };
    for (const Row& r : rows) {
        // The loop checks all rows in the same line, so the trace adds the Qt key code to a
        // failure message.
        SCOPED_TRACE(r.Qt);
        EXPECT_EQ(QtKeyToVK(r.Qt, r.Keypad), r.VK);
    }
}

namespace {
// Notes the clip rectangle of each paint. It always fills the whole client area, so only the clip
// shows how much was really asked for.
class TStripProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<TRect> Painted;
    void Paint() override {
        Painted.push_back(Canvas()->ClipRect());
        Canvas()->Brush()->SetColor(clBlue);
        Canvas()->FillRect(ClientRect());
    }
};
} // namespace

TEST_F(GuiWindows, ScrollWindowRepaintsOnlyTheUncoveredStrip) {
    auto* form = new TForm(&Root);
    form->SetBounds(0, 0, 200, 100);
    auto* view = new TStripProbe(&Root);
    view->SetAlign(alClient);
    // csOpaque says that the control covers its whole area itself, so nothing behind it has to be
    // painted first.
    view->SetControlStyle(view->ControlStyle() + csOpaque);
    view->SetParent(form);
    form->Show();
    // The first full paint has to come and be cleared away, or it would be counted with the strip.
    ASSERT_TRUE(WaitFor([&] { return !view->Painted.empty(); }));
    view->Painted.clear();
    // The content moves up by 10 in an area 100 high, so only the rows from 90 to 100 are
    // uncovered at the bottom.
    view->ScrollWindow(0, -10);
    ASSERT_TRUE(WaitFor([&] { return !view->Painted.empty(); }));
    // Pumps once more so that a second, needless repaint would still land in the list and fail the
    // comparison.
    Application()->ProcessMessages();
    EXPECT_EQ(view->Painted, (std::vector<TRect>{Rect(0, 90, 200, 100)}));
}

TEST_F(GuiWindows, ShowModalRunsALoopUntilAResult) {
    auto* dlg = new TForm(&Root);
    // Started before ShowModal because that call blocks; the timer then fires inside the modal
    // loop.
    QTimer::singleShot(10, [dlg] {
        EXPECT_TRUE(dlg->Modal());
        EXPECT_TRUE(dlg->Visible());
        dlg->SetModalResult(mrYes);
    });
    EXPECT_EQ(dlg->ShowModal(), mrYes);
    EXPECT_FALSE(dlg->Visible());
    // The form was only hidden by the first run and not freed, so it can be shown again.
    QTimer::singleShot(10, [dlg] { dlg->Close(); });
    EXPECT_EQ(dlg->ShowModal(), mrCancel) << "closing a modal form cancels it";
}

TEST_F(GuiWindows, RealMessageBoxHasGermanButtons) {
    // The test needs the real box: a responder set by someone else could answer in its place, and
    // the timer would find nothing to click.
    ASSERT_EQ(DialogResponder(), nullptr);
    QStringList texts;
    QString title, body;
    QTimer::singleShot(10, [&] {
        // ShowMessageBox blocks and does not hand out its box, so the timer looks for it among the
        // top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                title = box->windowTitle();
                body = box->text();
                // All texts are collected before the second loop clicks, because the click ends
                // the box.
                for (QAbstractButton* b : box->buttons()) texts << b->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QString::fromUtf8("&Nein")) b->click();
            }
    });
    int r = ShowMessageBox("Datei\r\nüberschreiben?", "kestrix", MB_YESNOCANCEL | MB_ICONWARNING);
    EXPECT_EQ(r, IDNO);
    EXPECT_EQ(title, QString("kestrix"));
    // The line end \r\n reaches the box as a plain \n.
    EXPECT_EQ(body, QString::fromUtf8("Datei\nüberschreiben?"));
    // Qt arranges the buttons by the style of the platform, so only the set of texts is compared,
    // not their order.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"&Ja", "&Nein", "Abbrechen"}));
}

TEST_F(GuiWindows, RegisteredCursorsShowTheirImage) {
    TBitmap arrow;
    arrow.SetSize(16, 16);
    arrow.SetPixel(3, 3, clBlack);
    arrow.SetTransparent(true);
    arrow.SetTransparentColor(clBlack);
    // Needs an unused number: had 1000 been registered earlier in the same process, this line
    // would fail.
    EXPECT_FALSE(Screen()->HasCursor(1000));
    Screen()->SetCursorImage(1000, arrow, 12, 2);
    EXPECT_TRUE(Screen()->HasCursor(1000));
    EXPECT_TRUE(Screen()->HasCursor(crIBeam));
    auto* form = new TForm(&Root);
    auto* view = new TProbe(&Root);
    view->SetParent(form);
    form->Show();
    // The window already exists, so the new cursor must be passed on to the client widget at once.
    view->SetCursor(1000);
    QCursor c = view->WinImpl()->Client->cursor();
    EXPECT_EQ(c.shape(), Qt::BitmapCursor);
    EXPECT_EQ(c.hotSpot(), QPoint(12, 2));
    // The black pixel at (3, 3) matches the transparent colour, so the cursor image must have
    // alpha 0 there.
    EXPECT_EQ(c.pixmap().toImage().pixelColor(3, 3).alpha(), 0)
        << "the transparent colour is left out";
    view->SetCursor(crIBeam);
    EXPECT_EQ(view->WinImpl()->Client->cursor().shape(), Qt::IBeamCursor);
}

namespace {
// Keeps the file list of the last drop and counts the font messages, which still go on to the base
// class.
class TDropTarget : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string> Dropped;
    int FontChanges = 0;
    void DropFiles(const std::vector<std::string>& Files) override { Dropped = Files; }
    void WndProc(TMessage& m) override {
        if (m.Msg == CM_FONTCHANGED) ++FontChanges;
        TCustomControl::WndProc(m);
    }
};
} // namespace

TEST_F(GuiWindows, DroppedLocalFilesArriveInDropOrder) {
    auto* form = new TForm(&Root);
    auto* view = new TDropTarget(&Root);
    view->SetAlign(alClient);
    view->SetParent(form);
    view->SetAcceptDrops(true);
    form->Show();
    QMimeData data;
    // The web address sits between the two files, so the result shows both that it is left out and
    // that the files keep their order, which is not alphabetical.
    data.setUrls({QUrl::fromLocalFile("/tmp/b file.c"), QUrl("https://example.org/x"),
                  QUrl::fromLocalFile("/tmp/a.c")});
    QWidget* w = view->WinImpl()->Client;
    EXPECT_TRUE(w->acceptDrops());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    EXPECT_EQ(view->Dropped, (std::vector<std::string>{"/tmp/b file.c", "/tmp/a.c"}))
        << "local files only";

    view->Font()->SetName("Courier New");
    // The count starts with the control's construction, so it also shows that parenting and
    // showing sent no font message.
    EXPECT_EQ(view->FontChanges, 1);
}

TEST_F(GuiWindows, ToolkitDialogsSpeakGerman) {
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's German translations are not installed (qt6-translations-l10n)";
    // The contexts are those of Qt's own classes, so the texts must come from the German
    // translation loaded into the application.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QString("Datei&name:"));
}

TEST_F(GuiWindows, ContextMenuAsksTheControlThenShowsItsPopup) {
    auto* form = new TForm(&Root);
    auto* view = new TProbe(&Root);
    view->SetAlign(alClient);
    view->SetParent(form);
    auto* popup = new TPopupMenu(&Root);
    auto* copy = new TMenuItem(&Root);
    copy->SetCaption("&Kopieren");
    copy->SetShortCut(TShortCut('C' | scCtrl));
    int copies = 0;
    copy->OnClick = [&](TObject*) { ++copies; };
    popup->Items()->Add(copy);
    view->SetPopupMenu(popup);
    form->Show();
    std::vector<TPoint> asked;
    // The handler reads this flag by reference. The first event finds true, so the request is done
    // with; the second finds false and the menu opens.
    bool handle = true;
    view->OnContextPopup = [&](TObject*, TPoint p, bool& handled) {
        asked.push_back(p);
        handled = handle;
    };
    QWidget* w = view->WinImpl()->Client;
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(7, 8), w->mapToGlobal(QPoint(7, 8)));
    QApplication::sendEvent(w, &mouse);
    // The event carries the position (0, 0), but the control is told (-1, -1), which marks a
    // request without a mouse position.
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(0, 0),
                               w->mapToGlobal(QPoint(0, 0)));
    handle = false;
    QApplication::sendEvent(w, &keyboard);
    EXPECT_EQ(asked, (std::vector<TPoint>{Point(7, 8), Point(-1, -1)}));
    EXPECT_EQ(popup->PopupComponent(), view);
    // The menu is open although sendEvent has returned, so showing it does not block, and it can
    // be found among the top-level widgets.
    QMenu* shown = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(t); m && m->isVisible()) shown = m;
    ASSERT_TRUE(shown) << "the handler let it through: the menu shows";
    ASSERT_EQ(shown->actions().size(), 1);
    EXPECT_EQ(shown->actions()[0]->text(), QString("&Kopieren\tCtrl+C"));
    shown->actions()[0]->trigger();
    EXPECT_EQ(copies, 1);
    shown->close();
    // IsShortCut does more than ask: on a match it runs the item, so copies goes from 1 to 2.
    EXPECT_TRUE(popup->IsShortCut(TShortCut('C' | scCtrl)));
    EXPECT_EQ(copies, 2);
    Free(popup);
    EXPECT_EQ(view->PopupMenu(), nullptr) << "a freed menu is forgotten";
}

TEST_F(GuiWindows, FirstClickOnAnUnfocusedControlAsksMouseActivate) {
    // Answers the activation question with what the test has set and logs it before the mouse
    // press itself, so the log shows whether the press came through.
    struct TClick : TCustomControl {
        using TCustomControl::TCustomControl;
        TMouseActivate Answer = maDefault;
        std::vector<std::string> Log;
        TMouseActivate MouseActivate(TMouseButton, TShiftState, int X, int Y) override {
            Log.push_back("activate " + std::to_string(X));
            return Answer;
        }
        void MouseDown(TMouseButton, TShiftState, int X, int) override {
            Log.push_back("down " + std::to_string(X));
        }
    };
    auto* form = new TForm(&Root);
    auto* view = new TClick(&Root);
    view->SetAlign(alClient);
    view->SetTabStop(true);
    view->SetParent(form);
    form->Show();
    QWidget* w = view->WinImpl()->Client;
    auto click = [&](int x) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 3), QPointF(x, 3), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    // This answer swallows the click: no MouseDown follows and the control does not take the
    // focus.
    view->Answer = maNoActivateAndEat;
    click(4);
    EXPECT_EQ(view->Log, (std::vector<std::string>{"activate 4"})) << "eaten, and no focus";
    EXPECT_FALSE(w->hasFocus());
    view->Answer = maDefault;
    view->Log.clear();
    // A widget gets the keyboard focus only in an active window. The eaten click left the control
    // without focus, so the next one asks again and this time goes on to MouseDown.
    form->WinImpl()->Outer->activateWindow();
    click(5);
    EXPECT_EQ(view->Log, (std::vector<std::string>{"activate 5", "down 5"}));
}
