// Forms and the application object: TApplication (message loop, idle, title,
// activity, exception hook, window hook), TScreen (cursor stack), TCustomForm/
// TForm (top level, MDI parent with its TMDIClient, MDI child, modal show,
// close query and close actions, release), main and popup menus and THourGlass.
//
// MDI: an fsMDIForm owns a TMDIClient whose requests (WM_MDICREATE,
// WM_MDIDESTROY, WM_MDIACTIVATE, WM_MDINEXT, WM_MDIGETACTIVE, ...) arrive as
// TMessage through its hookable WindowProc. The default handler stacks the
// children maximised inside the client; the MDI tab container replaces it.
#pragma once

#include "Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TCustomForm;
class TForm;
class TMainMenu;
class TCustomAction;

// Modal results.
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle : uint8_t {
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};
enum TPosition : uint8_t {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poMainFormCenter
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
// A hook on the application's window: true when it handled the message.
using TWindowHook = std::function<bool(TMessage& Message)>;
// Application-wide key hook, asked before any form: true consumes the key.
using TKeyHook = std::function<bool(uint16_t Key, TShiftState Shift)>;

// Program arguments as the application was started with them.
void SetCommandLineArgs(int argc, char** argv);
int ParamCount();
std::string ParamStr(int i); // 0 = the program; "" beyond the last

// Whether a window system is reachable (a display, or QT_QPA_PLATFORM set).
bool DisplayAvailable();

class TApplication : public TComponent {
    VCL_DECLARE_CLASS(TApplication, TComponent)
public:
    TApplication();
    ~TApplication() override;

    // Makes sure the toolkit runs (created on first need with the arguments
    // given to SetCommandLineArgs).
    void Initialize();
    bool Initialized() const;
    // Frees the forms and then the toolkit; main() calls it after Run. (At
    // static destruction neither can be freed safely any more.)
    void Finalize();

    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string_view t);
    std::string ExeName() const;
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* f) { FMainForm = f; }
    // Creates a form owned by the application; the first becomes the main form.
    template <typename T> void CreateForm(T*& Reference) {
        Reference = new T(this);
        Reference->AfterConstruction();
        FormCreated(Reference);
    }
    void CreateForm(TClass FormClass, TComponent*& Reference);

    // Shows the main form and runs the message loop until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles the events that are waiting, then returns.
    void ProcessMessages();
    // Whether one of the application's windows is active.
    bool Active() const;
    void BringToFront();
    void Restore();
    void Minimize();

    // Shows a message box through the dialog hook; caption "" = Title.
    int MessageBox(std::string_view Text, std::string_view Caption, uint32_t Flags);
    // Reports an exception that nothing caught: OnException, or a message box
    // with the exception's class and text (and the same on stderr).
    void HandleException(TObject* Sender, const std::exception& E);
    // Runs fn and reports any exception through HandleException.
    void Guard(TObject* Sender, const std::function<void()>& fn);

    // Installs a hook and returns its id for UnhookMainWindow.
    int HookMainWindow(TWindowHook Hook);
    void UnhookMainWindow(int Id);
    // Offers a message to the window hooks (last installed first); true when one handled it.
    bool SendToHooks(TMessage& Message);
    void AddKeyHook(const void* Id, TKeyHook Hook);
    void RemoveKeyHook(const void* Id);
    bool RunKeyHooks(uint16_t Key, TShiftState Shift);

    // Runs OnIdle (the bridge calls it when the event loop is about to wait).
    void DoIdle();

    // The hint of what the mouse is over ("short|long"); setting it runs OnHint.
    const std::string& Hint() const { return FHint; }
    void SetHint(std::string_view h) {
        if (FHint == h) return;
        FHint = h;
        if (OnHint) OnHint(this);
    }
    TNotifyEvent OnHint;

    TIdleEvent OnIdle;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TExceptionEvent OnException;

    // Called by the bridge.
    void DoActivate(bool Active);

private:
    void FormCreated(TCustomForm* f);
    std::string FTitle;
    std::string FHint;
    TCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FRunning = false;
    bool FInIdle = false;
    bool FActive = false;
    std::vector<std::pair<int, TWindowHook>> FHooks;
    int FNextHookId = 1;
    std::vector<std::pair<const void*, TKeyHook>> FKeyHooks;
    struct TAppImpl;
    std::unique_ptr<TAppImpl> FApp;
};

// The one application object.
TApplication* Application();

class TScreen : public TComponent {
    VCL_DECLARE_CLASS(TScreen, TComponent)
public:
    TScreen();
    // The override cursor (crDefault = none): each control's own cursor shows.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor c);
    TCustomForm* ActiveForm() const;
    int FormCount() const { return int(FForms.size()); }
    TCustomForm* Forms(int i) const { return FForms.at(size_t(i)); }
    int Width() const;
    int Height() const;
    // Registers an application cursor (ids from 1000, as the views' line
    // selection arrow) from an image; a Transparent image leaves its
    // TransparentColor out.
    void SetCursorImage(TCursor Id, const TBitmap& Image, int HotX, int HotY);
    // Whether an id names a cursor (the built-in ones, or one registered).
    bool HasCursor(TCursor Id) const;

private:
    friend class TCustomForm;
    TCursor FCursor = crDefault;
    std::vector<TCustomForm*> FForms;
};

TScreen* Screen();

// A scoped wait cursor: remembers the screen cursor, shows the hourglass, and
// restores what it found when it goes (so nesting works).
class THourGlass {
public:
    THourGlass();
    ~THourGlass();
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    TCursor FSaved;
};

// A menu item: caption with "&", shortcut, checked/enabled/visible state and
// sub-items (owned). "-" as caption is a separator.
class TMenuItem : public TComponent {
    VCL_DECLARE_CLASS(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* AOwner = nullptr);
    ~TMenuItem() override;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string_view c);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut s);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int i) const { return FItems.at(size_t(i)); }
    TMenuItem* Parent() const { return FParent; }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    // Runs OnClick (also what a click on the widget does).
    virtual void Click();
    // The item whose shortcut is sc, searching sub-items; enabled and visible ones only.
    TMenuItem* FindShortCut(TShortCut sc);
    TNotifyEvent OnClick;

    // Binds the item to an action: caption, shortcut (and its text), enabled,
    // checked and visible follow the action; a click executes it.
    TCustomAction* Action() const { return FAction; }
    void SetAction(TCustomAction* a);
    // The shortcut as the menu shows it.
    std::string ShortCutText() const;
    // The item's own hint, else its action's ("short|long").
    std::string Hint() const;
    void SetHint(std::string_view h) { FHint = h; }
    // The picture left of the caption (none when empty); its transparent
    // colour shows the menu through.
    const TBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(const TBitmap& b);

    struct TItemImpl;
    TItemImpl* ItemImpl() const { return FItem.get(); }

protected:
    void Notification(TComponent* c, TOperation op) override;

private:
    void Changed();
    void ActionChanged();
    std::string FCaption;
    std::string FHint;
    TShortCut FShortCut = 0;
    TCustomAction* FAction = nullptr;
    int FActionClient = 0;
    bool FEnabled = true;
    bool FChecked = false;
    bool FVisible = true;
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TItemImpl> FItem;
};

class TMainMenu : public TComponent {
    VCL_DECLARE_CLASS(TMainMenu, TComponent)
public:
    explicit TMainMenu(TComponent* AOwner = nullptr);
    ~TMainMenu() override;
    TMenuItem* Items() { return FItems; }
    // Clicks the item with this shortcut; false when there is none.
    bool IsShortCut(TShortCut sc);
    // Rebuilds the form's menu bar after the items changed.
    void Rebuild();

private:
    friend class TCustomForm;
    TMenuItem* FItems;
    TCustomForm* FForm = nullptr;
};

// A context menu: items as in the main menu, shown at a screen position.
class TPopupMenu : public TComponent {
    VCL_DECLARE_CLASS(TPopupMenu, TComponent)
public:
    explicit TPopupMenu(TComponent* AOwner = nullptr);
    ~TPopupMenu() override;
    TMenuItem* Items() { return FItems; }
    // Clicks the item with this shortcut; false when there is none.
    bool IsShortCut(TShortCut sc);
    // Shows the menu at screen position (X, Y) and returns at once; a chosen
    // item's OnClick runs from the event loop.
    void Popup(int X, int Y);
    // The control the menu was last shown for.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* c) { FPopupComponent = c; }
    TNotifyEvent OnPopup;

private:
    TMenuItem* FItems;
    TComponent* FPopupComponent = nullptr;
};

class TMDIClient;

class TCustomForm : public TWinControl {
    VCL_DECLARE_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* AOwner = nullptr);
    ~TCustomForm() override;
    void BeforeDestruction() override;

    TFormStyle FormStyle() const { return FFormStyle; }
    // fsMDIChild needs the main form to be an MDI parent.
    void SetFormStyle(TFormStyle s);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState s);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle b) { FBorderStyle = b; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition p) { FPosition = p; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool v) { FKeyPreview = v; }

    void SetVisible(bool v) override;
    // A form given a parent (not an MDI child) is no window of its own: it
    // sits in the parent like any control (a panel's content).
    void SetParent(TWinControl* p) override;
    // Shows the form and brings it to the front.
    void Show();
    void BringToFront();
    // Shows the form modally (through the dialog hook when one is installed);
    // returns the modal result.
    virtual int ShowModal();
    bool Modal() const { return FModal; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int r);

    // Closes the form: a modal form ends with mrCancel; otherwise CloseQuery
    // decides, OnClose may change the action (fsMDIChild: caMinimize, others:
    // caHide), and the main form terminates the application.
    virtual void Close();
    virtual bool CloseQuery();
    // Frees the form from the event loop once the current message is done.
    void Release();

    // Shortcut handling before the focused control sees the key: the main
    // menu's items, then the form's own action lists.
    virtual bool IsShortCut(uint16_t Key, TShiftState Shift);

    bool Active() const { return FActive; }
    virtual void Activate();
    virtual void Deactivate();
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* c);

    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* m);

    // MDI parent side.
    TMDIClient* ClientHandle() const { return FClient; }
    int MDIChildCount() const;
    TCustomForm* MDIChildren(int i) const;
    TCustomForm* ActiveMDIChild() const;

    void WndProc(TMessage& Message) override;
    void SetText(std::string_view s) override;
    // The title the window shows: the caption, and for an MDI parent with an
    // active child "Caption - [Child caption]", as a maximised child shows it.
    std::string WindowTitle() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void AfterConstruction() override;

protected:
    bool IsTopLevel() const override { return FFormStyle != fsMDIChild && !FParent; }
    virtual void DoClose(TCloseAction& Action) {
        if (OnClose) OnClose(this, Action);
    }
    void CreateWnd() override;

private:
    friend class TMDIClient;
    friend class TMainMenu;
    TFormStyle FFormStyle = fsNormal;
    TWindowState FWindowState = wsNormal;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDefault;
    bool FKeyPreview = false;
    bool FModal = false;
    int FModalResult = mrNone;
    bool FActive = false;
    bool FReleasing = false;
    TWinControl* FActiveControl = nullptr;
    TMainMenu* FMenu = nullptr;
    TMDIClient* FClient = nullptr;
    TMDIClient* FMDIParentClient = nullptr; // an MDI child's client, once registered
};

class TForm : public TCustomForm {
    VCL_DECLARE_CLASS(TForm, TCustomForm)
public:
    using TCustomForm::TCustomForm;
};

// The client area of an MDI parent; its WindowProc can be chained (the MDI
// tab container does) to take over the children. It also gives the keys of
// the desktop's MDI client: Ctrl+F6 / Ctrl+Shift+F6 activate the next /
// previous child (WM_MDINEXT), Ctrl+F4 closes the active one.
class TMDIClient : public TWinControl {
    VCL_DECLARE_CLASS(TMDIClient, TWinControl)
public:
    explicit TMDIClient(TCustomForm* AForm = nullptr);
    ~TMDIClient() override;
    TCustomForm* Form() const { return FForm; }
    // Children in creation order; the active one is shown on top.
    int ChildCount() const { return int(FChildren.size()); }
    TCustomForm* Children(int i) const { return FChildren.at(size_t(i)); }
    TCustomForm* ActiveChild() const { return FActive; }
    void WndProc(TMessage& Message) override;

protected:
    void BoundsChanged() override;

private:
    friend class TCustomForm;
    void DoCreate(TCustomForm* child);
    void DoDestroy(TCustomForm* child);
    void DoActivate(TCustomForm* child);
    void DoNext(TCustomForm* from, bool forward);
    void FitChildren();
    void TitleChanged();
    bool MdiKey(uint16_t Key, TShiftState Shift);
    TCustomForm* FForm;
    std::vector<TCustomForm*> FChildren; // creation order
    std::vector<TCustomForm*> FZOrder;   // front first
    TCustomForm* FActive = nullptr;
};

} // namespace vcl
