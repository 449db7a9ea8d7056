/*
 * Runs a GUI program on top of the toolkit: command line, application object, screen, menus, forms
 * and the MDI client area. Initialize creates or adopts the toolkit's application and hooks its
 * signals; Run shows the main form and enters the event loop until Terminate. Menu items form
 * their own tree, from which toolkit menus are built; later changes go to the built actions or
 * cause a rebuild. Forms, menus and the MDI client hold plain pointers to one another, which their
 * destructors clear. MDI commands travel as messages through Perform, so a chained WindowProc can
 * step in.
 */
#include "Forms.h"

#include "ActnList.h"
#include "Bridge_p.h"
#include "Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QScreen>
#include <QTranslator>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vcl {

// ---- command line

namespace {
// Keeps the arguments as strings together with the argv-style pointer array the toolkit wants.
// Ptrs points into Strings, so every change to Strings has to be followed by Rebuild.
struct TArgs {
    std::vector<std::string> Strings{"kestrix"};
    std::vector<char*> Ptrs;
    int Argc = 1;
    void Rebuild() {
        Ptrs.clear();
        for (auto& s : Strings) Ptrs.push_back(s.data());
        // An argv array ends in a null pointer that Argc does not count: one string gives two
        // entries in Ptrs and an Argc of 1.
        Ptrs.push_back(nullptr);
        Argc = int(Strings.size());
    }
};
TArgs& Args() {
    // Handing the finished object out of the lambda moves the vector's buffer at most, so the
    // strings keep their addresses and Ptrs stays valid. A copy would leave the pointers aimed at
    // the old strings.
    static TArgs a = [] {
        TArgs x;
        x.Rebuild();
        return x;
    }();
    return a;
}
} // namespace

// Has an effect only before the toolkit's application object exists, because that object keeps
// referring to the argument array it was given. An empty argv is replaced by the default name, so
// index 0 exists at all times.
void SetCommandLineArgs(int argc, char** argv) {
    TArgs& a = Args();
    if (QCoreApplication::instance()) return; // the toolkit holds the old vector
    a.Strings.assign(argv, argv + argc);
    if (a.Strings.empty()) a.Strings.push_back("kestrix");
    a.Rebuild();
}

int ParamCount() {
    return Args().Argc - 1;
}

// Index 0 is the program itself, so the last valid index equals ParamCount(). Anything outside
// that range gives an empty string.
std::string ParamStr(int i) {
    if (i < 0 || i >= Args().Argc) return {};
    return Args().Strings[size_t(i)];
}

// One variable that is set and not empty is enough. No connection is attempted, so true means that
// a display is configured, not that it answers.
bool DisplayAvailable() {
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* s = std::getenv(v);
        if (s && *s) return true;
    }
    return false;
}

// ---- TApplication

struct TApplication::TAppImpl {
    // Set only when Initialize created the toolkit's application. One that existed before is
    // hooked but never freed here.
    std::unique_ptr<QApplication> OwnApp;
    bool Connected = false;
};

VCL_IMPLEMENT_CLASS(TApplication, TComponent)

TApplication::TApplication() : FApp(std::make_unique<TAppImpl>()) {
    FTitle = ExtractFileName(ParamStr(0));
}

TApplication::~TApplication() {
    // At static destruction the toolkit's own globals may be gone already:
    // whatever Finalize did not free stays for the system to reclaim.
    if (FApp->OwnApp) {
        (void)FApp->OwnApp.release();
        // Counting down keeps the remaining indexes valid while entries leave the list.
        for (int i = ComponentCount() - 1; i >= 0; --i) RemoveComponent(Components(i));
    }
}

void TApplication::Finalize() {
    // Forms before the toolkit: their widgets belong to it.
    DestroyComponents();
    FMainForm = nullptr;
    // With the application gone and Connected cleared, a later Initialize creates a new one and
    // hooks its signals again.
    FApp->OwnApp.reset();
    FApp->Connected = false;
}

TApplication* Application() {
    static TApplication app;
    return &app;
}

bool TApplication::Initialized() const {
    return QCoreApplication::instance() != nullptr;
}

// May be called any number of times: Popup, Run and the timer do so before they need the toolkit.
// Creating the application and hooking it are separate steps, so an application made elsewhere
// gets the same hooks, once.
void TApplication::Initialize() {
    if (!QCoreApplication::instance()) {
        TArgs& a = Args();
        FApp->OwnApp = std::make_unique<QApplication>(a.Argc, a.Ptrs.data());
    }
    if (FApp->Connected) return;
    auto* qapp = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!qapp) return; // a bare QCoreApplication: no windows, nothing to hook
    FApp->Connected = true;
    // Hiding the last window must not end the program. That is decided by Close on the main form,
    // which calls Terminate.
    qapp->setQuitOnLastWindowClosed(false);
    // The user interface is German whatever the locale: the toolkit's own
    // dialogs (file dialogs, standard buttons) too.
    auto* tr = new QTranslator(qapp);
    if (tr->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(tr);
    else
        delete tr;
    // The dispatcher emits this signal just before it would sleep, which is the moment when all
    // pending events are done and idle work may run.
    if (auto* d = QAbstractEventDispatcher::instance())
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, qapp, [this] { DoIdle(); });
    QObject::connect(qapp, &QGuiApplication::applicationStateChanged, qapp,
                     [this](Qt::ApplicationState s) { DoActivate(s == Qt::ApplicationActive); });
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(qapp, &QGuiApplication::commitDataRequest, qapp, [this](QSessionManager& m) {
        // The result starts at 1, meaning consent. The session end is cancelled only if a hook
        // both handles the message and sets the result to 0; with no hook, or with one that leaves
        // the 1, it goes on.
        TMessage msg{WM_QUERYENDSESSION, 0, 0, 1};
        if (SendToHooks(msg) && msg.Result == 0) m.cancel();
    });
#endif
    QObject::connect(qapp, &QCoreApplication::aboutToQuit, qapp, [this] {
        // Our own Terminate already closed the documents; only a quit from
        // outside (the session ending) is an end of session.
        if (FTerminated) return;
        TMessage msg{WM_ENDSESSION, 1, 0, 0};
        SendToHooks(msg);
    });
}

void TApplication::SetTitle(std::string_view t) {
    FTitle = t;
}

std::string TApplication::ExeName() const {
    char buf[4096];
    // readlink does not terminate its output, so the string is built from the returned length. If
    // the link can't be read, the name from the command line has to do.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ParamStr(0);
    return std::string(buf, size_t(n));
}

void TApplication::CreateForm(TClass FormClass, TComponent*& Reference) {
    TObject* o = FormClass ? FormClass->Create(this) : nullptr;
    auto* f = dynamic_cast<TCustomForm*>(o);
    // A missing class and a class that is no form both arrive here with a null f. The object is
    // freed before the throw, since nobody else would hold it.
    if (!f) {
        Free(o);
        Reference = nullptr;
        throw EInvalidOperation(
            Format("Klasse %s ist kein Formular", FormClass ? FormClass->Name : "nil"));
    }
    // Assigned before AfterConstruction, which fires OnCreate, so that the handler can already
    // reach the form through the caller's variable.
    Reference = f;
    f->AfterConstruction();
    FormCreated(f);
}

// The first form to get here becomes the main form; later ones leave it alone until the pointer is
// cleared again.
void TApplication::FormCreated(TCustomForm* f) {
    if (!FMainForm) FMainForm = f;
}

// The terminated flag is tested twice because showing the main form may itself call Terminate. At
// that point no event loop is running that exit could end, so entering exec would leave the
// program waiting.
void TApplication::Run() {
    Initialize();
    FRunning = true;
    if (FMainForm && !FTerminated) Guard(this, [&] { FMainForm->Show(); });
    if (!FTerminated) QCoreApplication::exec();
    FRunning = false;
}

void TApplication::Terminate() {
    FTerminated = true;
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TApplication::Active() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return FActive || QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// The toolkit can report states that map to the same value, such as inactive followed by hidden.
// Only real changes reach the hooks and the events, hooks first.
void TApplication::DoActivate(bool a) {
    if (a == FActive) return;
    FActive = a;
    TMessage m{WM_ACTIVATEAPP, a ? 1 : 0, 0, 0};
    SendToHooks(m);
    if (a && OnActivate) OnActivate(this);
    if (!a && OnDeactivate) OnDeactivate(this);
}

void TApplication::BringToFront() {
    if (FMainForm) FMainForm->BringToFront();
}

void TApplication::Restore() {
    if (FMainForm && FMainForm->WindowState() == wsMinimized) FMainForm->SetWindowState(wsNormal);
}

void TApplication::Minimize() {
    if (FMainForm) FMainForm->SetWindowState(wsMinimized);
}

int TApplication::MessageBox(std::string_view Text, std::string_view Caption, uint32_t Flags) {
    return ShowMessageBox(Text, Caption.empty() ? std::string_view(FTitle) : Caption, Flags);
}

// An assigned OnException replaces the default report completely. Otherwise the text goes to
// stderr as well as to the message box, with the class name for the library's own exceptions and
// plain "Exception" for others.
void TApplication::HandleException(TObject* Sender, const std::exception& E) {
    if (OnException) {
        OnException(Sender, E);
        return;
    }
    const char* cls = "Exception";
    if (auto* v = dynamic_cast<const Exception*>(&E)) cls = v->ClassName();
    std::fprintf(stderr, "%s: %s\n", cls, E.what());
    ShowMessageBox(Format("%s: %s", cls, E.what()), FTitle, MB_OK | MB_ICONERROR);
}

// Runs code called from toolkit signals, where an exception must not travel back through the
// toolkit's event delivery. Whatever fn throws ends in HandleException, and the caller carries on
// as if fn had returned.
void TApplication::Guard(TObject* Sender, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        HandleException(Sender, e);
    } catch (...) {
        HandleException(Sender, Exception("Unbekannte Exception"));
    }
}

int TApplication::HookMainWindow(TWindowHook Hook) {
    int id = FNextHookId++;
    FHooks.emplace_back(id, std::move(Hook));
    return id;
}

void TApplication::UnhookMainWindow(int Id) {
    std::erase_if(FHooks, [Id](const auto& h) { return h.first == Id; });
}

// The newest hook is asked first, and the first one to return true ends the round. The message is
// passed by reference, so changes made by a hook that returns false are seen by the next.
bool TApplication::SendToHooks(TMessage& Message) {
    auto hooks = FHooks; // a hook may unhook itself
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if (it->second && it->second(Message)) return true;
    return false;
}

// An Id has at most one hook. Adding again under the same Id replaces the old one and moves it to
// the end of the order.
void TApplication::AddKeyHook(const void* Id, TKeyHook Hook) {
    RemoveKeyHook(Id);
    FKeyHooks.emplace_back(Id, std::move(Hook));
}

void TApplication::RemoveKeyHook(const void* Id) {
    std::erase_if(FKeyHooks, [Id](const auto& h) { return h.first == Id; });
}

// Unlike the message hooks, key hooks run oldest first. The list is copied because a hook may add
// or remove hooks while it runs, which would invalidate the iteration.
bool TApplication::RunKeyHooks(uint16_t Key, TShiftState Shift) {
    auto hooks = FKeyHooks;
    for (auto& [id, h] : hooks)
        if (h && h(Key, Shift)) return true;
    return false;
}

void TApplication::DoIdle() {
    // Idle handlers may pump messages (a message box); no second idle inside.
    if (FInIdle) return;
    FInIdle = true;
    // The handler gets this by reference and sets it to false to ask for another round. Without a
    // handler it stays true and the loop may sleep.
    bool done = true;
    if (OnIdle) Guard(this, [&] { OnIdle(this, done); });
    Guard(this, [] { UpdateActionLists(); });
    FInIdle = false;
    // An idle handler that is not done runs again as soon as the events
    // that arrived meanwhile are handled: the loop does not wait.
    if (!done)
        if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

// ---- TScreen

VCL_IMPLEMENT_CLASS(TScreen, TComponent)

TScreen::TScreen() = default;

TScreen* Screen() {
    static TScreen s;
    return &s;
}

// The toolkit keeps a stack of override cursors, of which this uses one entry. Going from
// crDefault to crHourGlass pushes it, a further change to another shape replaces it, and going
// back to crDefault pops it. Pushing on every change would leave entries behind after the return
// to the default.
void TScreen::SetCursor(TCursor c) {
    if (c == FCursor) return;
    TCursor old = FCursor;
    FCursor = c;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QCursor qc = CursorFor(c);
    if (old == crDefault)
        QGuiApplication::setOverrideCursor(qc);
    else if (c == crDefault)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::changeOverrideCursor(qc);
}

// An MDI child can be active at the same time as the form around it, so children are skipped and
// the surrounding form is the answer.
TCustomForm* TScreen::ActiveForm() const {
    for (TCustomForm* f : FForms)
        if (f->Active() && f->FormStyle() != fsMDIChild) return f;
    return nullptr;
}

int TScreen::Width() const {
    if (auto* g = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        g && g->primaryScreen())
        return g->primaryScreen()->geometry().width();
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const {
    if (auto* g = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        g && g->primaryScreen())
        return g->primaryScreen()->geometry().height();
    return GetSystemMetrics(SM_CYSCREEN);
}

// Nesting works because each object restores what it found. An inner one saves crHourGlass and
// puts it back, and only the outermost returns to the cursor from before.
THourGlass::THourGlass() : FSaved(Screen()->Cursor()) {
    Screen()->SetCursor(crHourGlass);
}
THourGlass::~THourGlass() {
    Screen()->SetCursor(FSaved);
}

// ---- menus

struct TMenuItem::TItemImpl {
    // Becomes null by itself when the toolkit deletes the action, for example together with a
    // closed popup menu, so Changed never writes to a dead action.
    QPointer<QAction> Action;
};

VCL_IMPLEMENT_CLASS(TMenuItem, TComponent)

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner), FItem(std::make_unique<TItemImpl>()) {}

TMenuItem::~TMenuItem() {
    // Detaching from the action first ends its change callbacks, which capture this item. Then the
    // children go, and last the entry in the parent's list.
    SetAction(nullptr);
    while (!FItems.empty()) Free(FItems.back()); // each removes itself
    if (FParent) FParent->Remove(this);
}

void TMenuItem::SetBitmap(const TBitmap& b) {
    if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(&b);
    // The icon is set directly because Changed does not carry pictures over to the action.
    if (FItem->Action) FItem->Action->setIcon(ToQIcon(*FBitmap));
}

void TMenuItem::SetCaption(std::string_view c) {
    FCaption = c;
    Changed();
}
void TMenuItem::SetShortCut(TShortCut s) {
    FShortCut = s;
    Changed();
}
void TMenuItem::SetEnabled(bool v) {
    FEnabled = v;
    Changed();
}
void TMenuItem::SetChecked(bool v) {
    FChecked = v;
    Changed();
}
void TMenuItem::SetVisible(bool v) {
    FVisible = v;
    Changed();
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

// An item sits in one parent at most and must be removed before it can go elsewhere. The index is
// forced into range: 9 in a list of 3 appends at 3, and -1 inserts at the front.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item->FParent) throw EInvalidOperation("Menüeintrag ist bereits eingefügt");
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
    Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    item->FParent = nullptr;
    // While this item is being destroyed, its children remove themselves one by one; a rebuild for
    // each would read a half-dismantled tree.
    if (!ComponentState().Contains(csDestroying)) Changed();
}

// The item's own handler takes precedence, and the action runs only when there is none. Mouse and
// shortcut both end here, so a disabled item ignores either.
void TMenuItem::Click() {
    if (!FEnabled) return;
    if (OnClick)
        OnClick(this);
    else if (FAction)
        FAction->Execute();
}

// Keeps two links to the action: a change callback that copies its properties, and a free
// notification that clears the pointer when the action dies. Both must be undone on the old action
// before the pointer changes. Detaching with null keeps the values copied last.
void TMenuItem::SetAction(TCustomAction* a) {
    if (a == FAction) return;
    if (FAction) {
        FAction->UnRegisterChanges(FActionClient);
        FAction->RemoveFreeNotification(this);
    }
    FAction = a;
    if (a) {
        FActionClient = a->RegisterChanges([this](TObject*) { ActionChanged(); });
        a->FreeNotification(this);
        ActionChanged();
    }
}

void TMenuItem::ActionChanged() {
    FCaption = FAction->Caption();
    FShortCut = FAction->ShortCut();
    FEnabled = FAction->Enabled();
    FChecked = FAction->Checked();
    FVisible = FAction->Visible();
    Changed();
}

void TMenuItem::Notification(TComponent* c, TOperation op) {
    TComponent::Notification(c, op);
    // The action is going away by itself, so there is nothing to unregister. The caption and other
    // copied values stay as they are.
    if (op == opRemove && c == FAction) FAction = nullptr;
}

std::string TMenuItem::Hint() const {
    return !FHint.empty() || !FAction ? FHint : FAction->Hint();
}

std::string TMenuItem::ShortCutText() const {
    // A caption with a tab shows the text after it.
    if (size_t tab = FCaption.find('\t'); tab != std::string::npos) return FCaption.substr(tab + 1);
    return FAction ? FAction->ShortCutText() : ShortCutToText(FShortCut);
}

namespace {
// Joins caption and shortcut with a tab, which the toolkit shows as a right-hand column. For
// "Save\tCtrl+S" the first part is cut to "Save" and ShortCutText supplies "Ctrl+S". No toolkit
// shortcut is registered; the keys come in through IsShortCut.
QString ItemText(const TMenuItem& i) {
    std::string_view caption = i.Caption();
    caption = caption.substr(0, caption.find('\t'));
    std::string sc = i.ShortCutText();
    return sc.empty() ? ToQString(caption) : ToQString(caption) + QLatin1Char('\t') + ToQString(sc);
}
} // namespace

// Searches depth first, in menu order. A hidden or disabled item is skipped with everything below
// it, and an item with children never matches itself. Zero means no shortcut, so it must not match
// the many items that have none. Text after a tab in the caption plays no part.
TMenuItem* TMenuItem::FindShortCut(TShortCut sc) {
    if (!sc) return nullptr;
    for (TMenuItem* i : FItems) {
        if (!i->FVisible || !i->FEnabled) continue;
        if (i->FShortCut == sc && i->FItems.empty()) return i;
        if (TMenuItem* d = i->FindShortCut(sc)) return d;
    }
    return nullptr;
}

void TMenuItem::Changed() {
    if (QAction* a = FItem->Action) {
        a->setText(ItemText(*this));
        a->setEnabled(FEnabled);
        // Only a checked item is checkable, so an unchecked one shows no empty box. This has to
        // come before setChecked, which has no effect on an action that is not checkable.
        a->setCheckable(FChecked);
        a->setChecked(FChecked);
        a->setVisible(FVisible);
    }
    const TMenuItem* root = this;
    while (root->FParent) root = root->FParent;
    // Items without an action of their own (submenus, or not built yet) need
    // the bar rebuilt; an action's properties were updated above.
    if (auto* mm = dynamic_cast<TMainMenu*>(root->Owner());
        mm && mm->Items() == root && !FItem->Action)
        mm->Rebuild();
}

VCL_IMPLEMENT_CLASS(TMainMenu, TComponent)

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(this)) {}

TMainMenu::~TMainMenu() {
    // The form's pointer is cleared only if it still refers to this menu, since another may have
    // been assigned since.
    if (FForm && FForm->Menu() == this) FForm->FMenu = nullptr;
}

// A match counts as handled whatever the click does, so the key is not offered to anyone else.
bool TMainMenu::IsShortCut(TShortCut sc) {
    TMenuItem* i = FItems->FindShortCut(sc);
    if (!i) return false;
    i->Click();
    return true;
}

namespace {
// Turns one level of the item tree into toolkit actions and calls itself for submenus. Only leaf
// items get their Action pointer set here. Separators and submenus have none, which is how Changed
// recognises that the bar must be rebuilt for them.
void AddItems(QMenu* menu, TMenuItem* parent) {
    // The status bar shows the hint of the item under the mouse while a menu is open.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [] { Application()->SetHint(""); });
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* it = parent->Items(i);
        if (it->Caption() == "-") {
            menu->addSeparator();
            continue;
        }
        if (it->Count() > 0) {
            QMenu* sub = menu->addMenu(ToQString(it->Caption()));
            sub->menuAction()->setVisible(it->Visible());
            AddItems(sub, it);
            continue;
        }
        QAction* a = menu->addAction(ItemText(*it));
        a->setEnabled(it->Enabled());
        a->setCheckable(it->Checked());
        a->setChecked(it->Checked());
        a->setVisible(it->Visible());
        if (it->Bitmap() && !it->Bitmap()->Empty()) a->setIcon(ToQIcon(*it->Bitmap()));
        it->ItemImpl()->Action = a;
        // The action is also the context object, so the connection ends with it. The click goes
        // through Guard because it is started by a toolkit signal.
        QObject::connect(a, &QAction::triggered, a,
                         [it] { Application()->Guard(it, [it] { it->Click(); }); });
        QObject::connect(a, &QAction::hovered, a, [it] { Application()->SetHint(it->Hint()); });
    }
}
} // namespace

VCL_IMPLEMENT_CLASS(TPopupMenu, TComponent)

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() = default;

bool TPopupMenu::IsShortCut(TShortCut sc) {
    TMenuItem* i = FItems->FindShortCut(sc);
    if (!i) return false;
    i->Click();
    return true;
}

void TPopupMenu::Popup(int X, int Y) {
    Application()->Initialize();
    // Fired before the menu is built, so the handler can still enable, hide or add items for this
    // showing.
    if (OnPopup) OnPopup(this);
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddItems(menu, FItems);
    // Returns at once without waiting for a choice. The toolkit menu is made anew for each call
    // and deletes itself on closing, so the item tree is the only lasting state.
    menu->popup(QPoint(X, Y));
}

// Starts from an emptied bar, so it serves for the first build and for rebuilds. A form without a
// menu ends up with an empty bar. Each top-level item becomes a menu, even one without children.
void BuildMenuBar(TCustomForm* form, QMenuBar* bar) {
    bar->clear();
    TMainMenu* m = form->Menu();
    if (!m) return;
    TMenuItem* root = m->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* top = root->Items(i);
        QMenu* menu = bar->addMenu(ToQString(top->Caption()));
        menu->menuAction()->setVisible(top->Visible());
        AddItems(menu, top);
    }
}

void TMainMenu::Rebuild() {
    // Before the window exists there is nothing to update: CreateWnd builds the bar from the
    // current items later.
    if (!FForm || !FForm->HandleAllocated()) return;
    if (QMenuBar* bar = FForm->WinImpl()->MenuBar) BuildMenuBar(FForm, bar);
}

// ---- TCustomForm

VCL_IMPLEMENT_CLASS(TCustomForm, TWinControl)
VCL_IMPLEMENT_CLASS(TForm, TCustomForm)

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    FVisible = false;
    SetBounds(0, 0, 640, 480);
    Screen()->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
    // Sent first, while the client still lists this form, so that it drops the form and can
    // activate the next child. The remaining steps take the form out of the other places that keep
    // a pointer to it.
    if (FMDIParentClient) FMDIParentClient->Perform(WM_MDIDESTROY, intptr_t(this));
    // The client outlives this part of the form (the window frees it).
    if (FClient) FClient->FForm = nullptr;
    auto& forms = Screen()->FForms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
    if (FMenu) FMenu->FForm = nullptr;
}

void TCustomForm::AfterConstruction() {
    TWinControl::AfterConstruction();
    if (OnCreate) OnCreate(this);
}

void TCustomForm::BeforeDestruction() {
    TWinControl::BeforeDestruction();
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::SetFormStyle(TFormStyle s) {
    if (s == FFormStyle) return;
    // Checked before anything is touched, so a failed call leaves the form in its old style with
    // its window intact.
    if (s == fsMDIChild) {
        TCustomForm* main = Application()->MainForm();
        if (!main || main == this || main->FFormStyle != fsMDIForm)
            throw EInvalidOperation(
                "Formular kann nicht erzeugt werden. Zur Zeit sind keine MDI-Formulare aktiv");
    }
    // The style is turned into window flags only in CreateWnd, so an existing window has to go and
    // be made again when next needed.
    if (HandleAllocated()) DestroyWnd();
    FFormStyle = s;
    if (s == fsMDIForm && !FClient) {
        FClient = new TMDIClient(this);
    }
}

namespace {
// Shows a top-level window in a window state; `restore` brings a minimised or
// maximised window back to normal, otherwise a normal window is only shown.
void ShowInState(QWidget* w, TWindowState s, bool restore) {
    switch (s) {
    case wsNormal:
        if (restore)
            w->showNormal();
        else
            w->show();
        break;
    case wsMinimized:
        w->showMinimized();
        break;
    case wsMaximized:
        w->showMaximized();
        break;
    }
}
} // namespace

void TCustomForm::SetWindowState(TWindowState s) {
    // Remembered even when it can't be applied yet; SetVisible passes it to ShowInState when the
    // form is shown.
    FWindowState = s;
    if (!HandleAllocated() || !IsTopLevel() || !Visible()) return;
    ShowInState(WinImpl()->Outer, s, true);
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    QWidget* outer = WinImpl()->Outer;
    if (IsTopLevel()) {
        if (FBorderStyle == bsDialog) outer->setWindowFlag(Qt::Dialog);
        if (FFormStyle == fsStayOnTop) outer->setWindowFlag(Qt::WindowStaysOnTopHint);
        if (FBorderStyle == bsNone) outer->setWindowFlag(Qt::FramelessWindowHint);
        if (FPosition == poScreenCenter || FPosition == poMainFormCenter) {
            // A 640 by 480 form on a 1920 by 1080 screen goes to 640, 300. For a form larger than
            // the screen the result would be negative, so it is held at 0 to keep the top left
            // corner reachable.
            int x = (Screen()->Width() - Width()) / 2, y = (Screen()->Height() - Height()) / 2;
            SetBounds(std::max(x, 0), std::max(y, 0), Width(), Height());
        }
        // poDefault and poDefaultPosOnly leave the place to the window manager.
        if (FPosition != poDefault && FPosition != poDefaultPosOnly) outer->move(Left(), Top());
    }
    if (IsTopLevel()) outer->setWindowTitle(ToQString(WindowTitle()));
    if (FMenu) {
        auto* bar = new QMenuBar(outer);
        WinImpl()->MenuBar = bar;
        BuildMenuBar(this, bar);
        bar->show();
        // The new bar takes height from the client area, so the outer widget is laid out first and
        // the controls are aligned to what is left.
        static_cast<TOuterWidget*>(outer)->Relayout();
        AlignControls();
    }
}

void TCustomForm::SetMenu(TMainMenu* m) {
    if (FMenu == m) return;
    if (FMenu) FMenu->FForm = nullptr;
    FMenu = m;
    if (m) m->FForm = this;
    if (!HandleAllocated()) return;
    if (!WinImpl()->MenuBar && m) {
        WinImpl()->MenuBar = new QMenuBar(WinImpl()->Outer);
        WinImpl()->MenuBar->show();
    }
    if (QMenuBar* bar = WinImpl()->MenuBar) {
        BuildMenuBar(this, bar);
        // Removing the menu empties and hides the bar but keeps it, and a menu assigned later uses
        // it again.
        bar->setVisible(m != nullptr);
    }
    static_cast<TOuterWidget*>(WinImpl()->Outer.data())->Relayout();
    AlignControls();
}

void TCustomForm::SetVisible(bool v) {
    if (FFormStyle == fsMDIChild) {
        // An MDI child joins the client when it is first shown. The message leads to DoCreate,
        // which sets FMDIParentClient, so later calls skip this step.
        if (v && !FMDIParentClient) {
            TCustomForm* main = Application()->MainForm();
            if (!main || !main->FClient)
                throw EInvalidOperation(
                    "Formular kann nicht erzeugt werden. Zur Zeit sind keine MDI-Formulare aktiv");
            main->FClient->Perform(WM_MDICREATE, 0, intptr_t(this));
        }
        bool was = Visible();
        TWinControl::SetVisible(v);
        // The events fire only on a real change, so showing a visible form again does not repeat
        // OnShow.
        if (v && !was && OnShow) OnShow(this);
        if (!v && was && OnHide) OnHide(this);
        return;
    }
    bool was = Visible();
    TWinControl::SetVisible(v);
    if (FParent) {
        // A parented form shows and hides as a control.
    } else if (v) {
        HandleNeeded();
        ShowInState(WinImpl()->Outer, FWindowState, false);
    } else if (HandleAllocated()) {
        WinImpl()->Outer->hide();
    }
    if (v && !was && OnShow) OnShow(this);
    if (!v && was && OnHide) OnHide(this);
}

void TCustomForm::SetParent(TWinControl* p) {
    // Between a window of its own and a child window the widget is made anew.
    if (FFormStyle != fsMDIChild && (p == nullptr) != (FParent == nullptr)) DestroyWnd();
    TWinControl::SetParent(p);
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront() {
    if (FFormStyle == fsMDIChild) {
        if (FMDIParentClient) FMDIParentClient->Perform(WM_MDIACTIVATE, intptr_t(this));
        return;
    }
    if (HandleAllocated() && Visible()) {
        WinImpl()->Outer->raise();
        WinImpl()->Outer->activateWindow();
    }
}

int TCustomForm::ShowModal() {
    if (Visible() || FModal)
        throw EInvalidOperation("Ein sichtbares Fenster kann nicht modal gemacht werden");
    // Cleared before the form is shown, because a result left from the previous run would end the
    // new one at once.
    FModalResult = mrNone;
    FModal = true;
    // Resets the flag on every way out, including the early return for a responder and an
    // exception. A flag left set would make the next ShowModal throw.
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{FModal};
    // A responder answers in place of the user: its result is returned without a window or an
    // event loop.
    if (TDialogResponder* r = DialogResponder()) {
        FModalResult = r->ShowModal(*this);
        return FModalResult;
    }
    HandleNeeded();
    WinImpl()->Outer->setWindowModality(Qt::ApplicationModal);
    Show();
    // The result is tested before the loop is entered, since OnShow may already have set one while
    // ModalLoop was still null. An exec that returns without a result is simply started again,
    // unless the program is ending or the window is gone.
    QEventLoop loop;
    WinImpl()->ModalLoop = &loop;
    while (FModalResult == mrNone && !Application()->Terminated() && HandleAllocated()) loop.exec();
    if (HandleAllocated()) WinImpl()->ModalLoop = nullptr;
    SetVisible(false);
    return FModalResult;
}

void TCustomForm::SetModalResult(int r) {
    FModalResult = r;
    // Setting mrNone stores the value but leaves the dialog running.
    if (FModal && r != mrNone && HandleAllocated() && WinImpl()->ModalLoop)
        WinImpl()->ModalLoop->quit();
}

// An MDI main form asks its children first, and the first refusal stops the round before the
// form's own handler is asked.
bool TCustomForm::CloseQuery() {
    if (FFormStyle == fsMDIForm) {
        for (int i = 0; i < MDIChildCount(); ++i)
            if (!MDIChildren(i)->CloseQuery()) return false;
    }
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

// For a modal form this only sets mrCancel; ShowModal then hides it, without CloseQuery or
// DoClose. Otherwise CloseQuery may refuse, and DoClose may change the proposed action. On the
// main form anything but caNone ends the program, so the switch below serves the other forms.
void TCustomForm::Close() {
    if (FModal) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = FFormStyle == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application()->MainForm() == this) {
        Application()->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Release();
        break;
    case caNone:
        break;
    }
}

// Freeing is left to a posted message, so a form can release itself from one of its own handlers
// and that handler still finishes on a live object. The flag keeps a second call from posting
// twice.
void TCustomForm::Release() {
    if (FReleasing) return;
    FReleasing = true;
    // Without an event loop there is nobody to deliver the release; the
    // owner frees the form then.
    if (!PostMessage(CM_RELEASE)) FReleasing = false;
}

// The menu comes first, then the action lists owned by the form in component order. The first
// taker consumes the key.
bool TCustomForm::IsShortCut(uint16_t Key, TShiftState Shift) {
    if (FMenu && FMenu->IsShortCut(ShortCut(Key, Shift))) return true;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* l = dynamic_cast<TCustomActionList*>(Components(i));
            l && l->IsShortCut(Key, Shift))
            return true;
    return false;
}

void TCustomForm::Activate() {
    FActive = true;
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    FActive = false;
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::SetActiveControl(TWinControl* c) {
    FActiveControl = c;
}

void TCustomForm::SetText(std::string_view s) {
    TWinControl::SetText(s);
    // An active child's caption is part of the main window's title, so the change is passed to the
    // client instead of a window title of its own.
    if (FMDIParentClient)
        FMDIParentClient->TitleChanged();
    else if (HandleAllocated() && IsTopLevel())
        WinImpl()->Outer->setWindowTitle(ToQString(WindowTitle()));
}

// With the captions "App" and "Doc" the result is "App - [Doc]". Without an active child, or with
// an untitled one, the plain caption is used.
std::string TCustomForm::WindowTitle() const {
    if (FFormStyle == fsMDIForm && FClient && FClient->ActiveChild() &&
        !FClient->ActiveChild()->Caption().empty())
        return Caption() + " - [" + FClient->ActiveChild()->Caption() + "]";
    return Caption();
}

int TCustomForm::MDIChildCount() const {
    return FClient ? FClient->ChildCount() : 0;
}

TCustomForm* TCustomForm::MDIChildren(int i) const {
    if (!FClient || i < 0 || i >= FClient->ChildCount()) return nullptr;
    return FClient->Children(i);
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
    if (FFormStyle != fsMDIForm || !FClient) return nullptr;
    // Asked by message and not read from the client directly, so a WindowProc chained in front can
    // give its own answer.
    return reinterpret_cast<TCustomForm*>(FClient->Perform(WM_MDIGETACTIVE));
}

void TCustomForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_CLOSE:
        Close();
        break;
    default:
        TWinControl::WndProc(m);
    }
}

// ---- TMDIClient

VCL_IMPLEMENT_CLASS(TMDIClient, TWinControl)

TMDIClient::TMDIClient(TCustomForm* AForm) : TWinControl(AForm), FForm(AForm) {
    SetColor(clAppWorkSpace);
    SetAlign(alClient);
    if (AForm) SetParent(AForm);
    // The hook captures this object, so the destructor has to remove it; the object's address
    // serves as its Id.
    Application()->AddKeyHook(this, [this](uint16_t k, TShiftState s) { return MdiKey(k, s); });
}

// Ctrl+F6 goes to the next child, Ctrl+Shift+F6 to the previous one, and Ctrl+F4 closes the active
// one. Alt, another active window or the lack of a child returns false, which leaves the key to
// others.
bool TMDIClient::MdiKey(uint16_t Key, TShiftState Shift) {
    if (!Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || !FForm || !FForm->Active())
        return false;
    // Through Perform, so a WindowProc chained in front (the tab container) decides.
    auto* active = reinterpret_cast<TCustomForm*>(Perform(WM_MDIGETACTIVE));
    if (!active) return false;
    if (Key == VK_F6) {
        Perform(WM_MDINEXT, intptr_t(active), Shift.Contains(ssShift) ? 0 : 1);
        return true;
    }
    if (Key == VK_F4 && !Shift.Contains(ssShift)) {
        active->Perform(WM_CLOSE);
        return true;
    }
    return false;
}

void TMDIClient::TitleChanged() {
    if (FForm && FForm->HandleAllocated() && FForm->IsTopLevel())
        FForm->WinImpl()->Outer->setWindowTitle(ToQString(FForm->WindowTitle()));
}

TMDIClient::~TMDIClient() {
    Application()->RemoveKeyHook(this);
    // The children may live on after the client. Without this, their destructors would send
    // WM_MDIDESTROY to a freed object.
    for (TCustomForm* c : FChildren) c->FMDIParentClient = nullptr;
    if (FForm && FForm->FClient == this) FForm->FClient = nullptr;
}

void TMDIClient::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_MDICREATE:
        DoCreate(reinterpret_cast<TCustomForm*>(m.LParam));
        m.Result = m.LParam;
        break;
    case WM_MDIDESTROY:
        DoDestroy(reinterpret_cast<TCustomForm*>(m.WParam));
        break;
    case WM_MDIACTIVATE:
        DoActivate(reinterpret_cast<TCustomForm*>(m.WParam));
        break;
    case WM_MDINEXT:
        DoNext(reinterpret_cast<TCustomForm*>(m.WParam), m.LParam != 0);
        break;
    case WM_MDIGETACTIVE:
        m.Result = reinterpret_cast<intptr_t>(FActive);
        break;
    case WM_MDITILE:
    case WM_MDICASCADE:
    case WM_MDIICONARRANGE:
    case WM_MDIRESTORE:
    case WM_MDIMAXIMIZE:
        break; // children always fill the client here
    default:
        TWinControl::WndProc(m);
    }
}

// Two lists are kept: FChildren in order of creation, used for stepping, and FZOrder with the most
// recently active child first, used to find a successor. A child that is already listed is
// ignored.
void TMDIClient::DoCreate(TCustomForm* child) {
    if (!child || std::find(FChildren.begin(), FChildren.end(), child) != FChildren.end()) return;
    FChildren.push_back(child);
    FZOrder.insert(FZOrder.begin(), child);
    child->FMDIParentClient = this;
    child->SetParent(this);
    child->SetBounds(0, 0, ClientWidth(), ClientHeight());
    TCustomForm* old = FActive;
    // Cleared before the old child is deactivated, so that DoActivate finds no active child and
    // does not deactivate it a second time.
    FActive = nullptr;
    if (old && old != child) old->Deactivate();
    DoActivate(child);
}

void TMDIClient::DoDestroy(TCustomForm* child) {
    auto it = std::find(FChildren.begin(), FChildren.end(), child);
    if (it == FChildren.end()) return;
    FChildren.erase(it);
    // Both lists are cleaned before any handler runs, so a handler can't find the leaving child in
    // them.
    FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), child), FZOrder.end());
    child->FMDIParentClient = nullptr;
    if (child->Parent() == this) RemoveControl(child);
    if (FActive == child) {
        FActive = nullptr;
        if (!child->Destroying()) child->Deactivate();
        // While the whole window goes, the remaining children are not woken up one by one.
        bool closing = Destroying() || !FForm || FForm->Destroying();
        // The front of the z-order is the child used last: with C, A, B and C leaving, A becomes
        // active.
        if (!FZOrder.empty() && !closing) DoActivate(FZOrder.front());
        if (!closing) TitleChanged();
    }
}

void TMDIClient::DoActivate(TCustomForm* child) {
    if (!child || child == FActive) return;
    if (std::find(FChildren.begin(), FChildren.end(), child) == FChildren.end()) return;
    TCustomForm* old = FActive;
    // Set before the events fire, so handlers that ask for the active child get the new one. The
    // old child is deactivated before the new one is activated.
    FActive = child;
    FZOrder.erase(std::remove(FZOrder.begin(), FZOrder.end(), child), FZOrder.end());
    FZOrder.insert(FZOrder.begin(), child);
    if (child->HandleAllocated()) child->WinImpl()->Outer->raise();
    if (old) old->Deactivate();
    child->Activate();
    TitleChanged();
}

void TMDIClient::DoNext(TCustomForm* from, bool forward) {
    if (FChildren.empty()) return;
    if (!from) from = FActive;
    auto it = std::find(FChildren.begin(), FChildren.end(), from);
    if (it == FChildren.end()) return;
    long n = long(FChildren.size());
    // Steps in creation order and wraps around. Of three children, going back from index 0 gives
    // (0 + 2) % 3 = 2; adding n - 1 avoids a negative remainder. A single child leads back to
    // itself, which DoActivate ignores.
    long i = (long(it - FChildren.begin()) + (forward ? 1 : n - 1)) % n;
    DoActivate(FChildren[size_t(i)]);
}

// Each child covers the whole client area, so bringing one to the front hides the others.
void TMDIClient::FitChildren() {
    for (TCustomForm* c : FChildren) c->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

void TMDIClient::BoundsChanged() {
    TWinControl::BoundsChanged();
    FitChildren();
}

} // namespace vcl
