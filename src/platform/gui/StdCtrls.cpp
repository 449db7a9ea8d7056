/*
 * Puts labels, buttons, lists, edit fields, groups and tabs on Qt widgets while the controls keep
 * the state themselves. A changed property is stored in the control and then copied to the widget
 * by an update method, which returns at once while there is no widget; CreateWnd ends with the
 * same update, so properties may be set before or after the window exists. Signal handlers that
 * call into a control first check that its outer widget is alive and then run under the
 * application's Guard. FSyncing and signal blockers keep a control's own updates from coming back
 * as user input.
 */
#include "StdCtrls.h"

#include "Bridge_p.h"
#include "Clipboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>

namespace vcl {

namespace {

// "&Datei" shown without a partner to focus: the marker goes, "&&" is one "&".
QString WithoutAccel(std::string_view s) {
    std::string out;
    // A marker is skipped and the character after it copied as it is, so "A && B" gives "A & B". A
    // single "&" at the very end has nothing to mark and is dropped.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size())
            ++i;
        else if (s[i] == '&')
            continue;
        out += s[i];
    }
    return ToQString(out);
}

} // namespace

// ---- TLabel

VCL_IMPLEMENT_CLASS(TLabel, TWinControl)

TLabel::TLabel(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetFocusControl(TWinControl* c) {
    if (c == FFocusControl) return;
    // The free notification makes the partner report its destruction to Notification, which clears
    // FFocusControl before it can dangle. The old partner's notification is withdrawn first, as
    // the label no longer refers to it.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = c;
    if (c) c->FreeNotification(this);
    UpdateWidget();
}

void TLabel::Notification(TComponent* c, TOperation op) {
    TWinControl::Notification(c, op);
    if (op == opRemove && c == FFocusControl) {
        FFocusControl = nullptr;
        UpdateWidget();
    }
}

void TLabel::SetText(std::string_view s) {
    TWinControl::SetText(s);
    UpdateWidget();
}

void TLabel::CreateWnd() {
    TWinControl::CreateWnd();
    HostNative(this, new QLabel(WinImpl()->Client), false);
    UpdateWidget();
}

void TLabel::UpdateWidget() {
    auto* l = NativeOf<QLabel>(this);
    if (!l) return;
    QWidget* buddy = nullptr;
    // A buddy must be a widget, so the partner's window is created here if need be, but only once
    // the partner's parent has one. Until then the label has no buddy and a later UpdateWidget can
    // set it.
    if (FFocusControl && FFocusControl->Parent() && FFocusControl->Parent()->HandleAllocated()) {
        FFocusControl->HandleNeeded();
        buddy = FFocusControl->WinImpl()->Client;
    }
    l->setBuddy(buddy);
    // QLabel reads "&" as a marker only while it has a buddy; without one it would show the
    // character itself, so it is taken out beforehand.
    l->setText(buddy ? ToQString(Caption()) : WithoutAccel(Caption()));
}

// ---- TButton

VCL_IMPLEMENT_CLASS(TButton, TWinControl)

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::SetDefault(bool v) {
    if (v == FDefault) return;
    FDefault = v;
    // The Enter and Escape shortcuts are made in CreateWnd and nowhere else, so a changed flag
    // needs a new widget; UpdateWidget alone would leave the old shortcuts in place.
    RecreateWnd();
}

void TButton::SetCancel(bool v) {
    if (v == FCancel) return;
    FCancel = v;
    RecreateWnd();
}

void TButton::Click() {
    // The form gets the modal result before the inherited Click runs, so code run from there
    // already sees it and can still set another. With mrNone the form is left alone.
    if (FModalResult != mrNone)
        if (TCustomForm* f = GetParentForm()) f->SetModalResult(FModalResult);
    TWinControl::Click();
}

void TButton::SetText(std::string_view s) {
    TWinControl::SetText(s);
    UpdateWidget();
}

void TButton::CreateWnd() {
    TWinControl::CreateWnd();
    auto* b = HostNative(this, new QPushButton(WinImpl()->Client), true);
    // Qt turns auto-default on for buttons inside a QDialog, which would let a focused button take
    // over as the default one. With it off, FDefault alone decides.
    b->setAutoDefault(false);
    // Qt clears a QPointer when its object is destroyed. The handlers hold this one beside the
    // bare this pointer and test it before they touch the control.
    QPointer<TOuterWidget> outer = WinImpl()->Outer.data();
    QObject::connect(b, &QPushButton::clicked, b, [this, outer] {
        if (Alive(outer)) Application()->Guard(this, [this] { Click(); });
    });
    // Enter and Escape anywhere in the window, as dialog keys.
    auto addKey = [&](int key, bool isDefault) {
        auto* sc = new QShortcut(QKeySequence(key), b, nullptr, nullptr, Qt::WindowShortcut);
        QObject::connect(sc, &QShortcut::activated, b, [b, outer, isDefault] {
            if (!Alive(outer)) return;
            // Enter on another button presses that one.
            auto* focused = qobject_cast<QPushButton*>(b->window()->focusWidget());
            // With the focus in an edit field or a list the cast gives null and Enter falls to
            // this button. For Escape isDefault is false, so the focus plays no part. Both ways go
            // through click(), which emits clicked and so ends in the guarded handler above.
            if (isDefault && focused && focused != b)
                focused->click();
            else if (b->isVisible() && b->isEnabled())
                b->click();
        });
    };
    if (FDefault) {
        // Qt has two codes here: Key_Return is the main key and Key_Enter the one on the number
        // pad, so the default button needs both.
        addKey(Qt::Key_Return, true);
        addKey(Qt::Key_Enter, true);
    }
    if (FCancel) addKey(Qt::Key_Escape, false);
    UpdateWidget();
}

void TButton::UpdateWidget() {
    auto* b = NativeOf<QPushButton>(this);
    if (!b) return;
    b->setText(ToQString(Caption())); // "&" marks the Alt letter
    b->setDefault(FDefault);
}

// ---- TListBoxStrings

VCL_IMPLEMENT_CLASS(TListBoxStrings, TStrings)

void TListBoxStrings::CheckIndex(int i) const {
    if (i < 0 || i >= Count())
        throw EListError(Format("Listenindex überschreitet das Maximum (%d)", i));
}

std::string TListBoxStrings::Get(int i) const {
    CheckIndex(i);
    return FItems[size_t(i)].S;
}

void TListBoxStrings::Put(int i, std::string_view s) {
    CheckIndex(i);
    FItems[size_t(i)].S = s;
    // Only the text is replaced: the item's object and selected flag stay, and the refill puts the
    // selection back into the widget.
    if (FListBox) FListBox->ItemsChanged();
}

TObject* TListBoxStrings::GetObject(int i) const {
    CheckIndex(i);
    return FItems[size_t(i)].O;
}

void TListBoxStrings::PutObject(int i, TObject* o) {
    CheckIndex(i);
    // The widget does not show the objects, so nothing has to be updated. The pointer is just
    // stored; the list does not free it on Delete or Clear.
    FItems[size_t(i)].O = o;
}

void TListBoxStrings::Insert(int i, std::string_view s) {
    // Unlike CheckIndex this allows i == Count(), which appends: a list of 3 items takes the
    // positions 0 to 3.
    if (i < 0 || i > Count())
        throw EListError(Format("Listenindex überschreitet das Maximum (%d)", i));
    FItems.insert(FItems.begin() + i, TItem{std::string(s)});
    if (FListBox) {
        // Keeps the focus on the same item: with FItemIndex 2, an insert at 2 moves it to 3, while
        // one at 3 leaves it. This comes before ItemsChanged, which copies the index to the
        // widget.
        if (FListBox->FItemIndex >= i) ++FListBox->FItemIndex;
        FListBox->ItemsChanged();
    }
}

void TListBoxStrings::Delete(int i) {
    CheckIndex(i);
    FItems.erase(FItems.begin() + i);
    if (FListBox) {
        // Deleting the focused item leaves none focused; deleting one before it moves the index
        // down, so index 4 becomes 3 after Delete(1). The index must be right before ItemsChanged
        // refills the widget from it.
        int& index = FListBox->FItemIndex;
        if (index == i)
            index = -1;
        else if (index > i)
            --index;
        FListBox->ItemsChanged();
    }
}

void TListBoxStrings::Clear() {
    FItems.clear();
    if (FListBox) {
        FListBox->FItemIndex = -1;
        FListBox->ItemsChanged();
    }
}

// ---- TListBox

VCL_IMPLEMENT_CLASS(TListBox, TWinControl)

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
}

TListBox::~TListBox() {
    // The widget reports into the items; it goes before them.
    DestroyWnd();
}

void TListBox::SetMultiSelect(bool v) {
    if (v == FMultiSelect) return;
    FMultiSelect = v;
    if (!v) {
        // One selected item at most: the focused one.
        for (int i = 0; i < Count(); ++i) FItems.FItems[size_t(i)].Selected = i == FItemIndex;
    }
    UpdateWidget();
}

bool TListBox::Selected(int i) const {
    FItems.CheckIndex(i);
    // With single selection FItemIndex is what counts and the items' own flags are not read; with
    // multiple selection the flags count and FItemIndex is just the focused row.
    return FMultiSelect ? FItems.FItems[size_t(i)].Selected : i == FItemIndex;
}

void TListBox::SetSelected(int i, bool v) {
    FItems.CheckIndex(i);
    // With single selection this becomes a move of the index: selecting i goes there, unselecting
    // the selected item leaves none, and unselecting another one changes nothing and reports
    // nothing.
    if (!FMultiSelect) {
        if (v)
            SetItemIndex(i);
        else if (i == FItemIndex)
            SetItemIndex(-1);
        return;
    }
    if (FItems.FItems[size_t(i)].Selected == v) return;
    FItems.FItems[size_t(i)].Selected = v;
    SelectionChanged();
}

int TListBox::SelCount() const {
    if (!FMultiSelect) return FItemIndex >= 0 ? 1 : 0;
    return int(std::count_if(FItems.FItems.begin(), FItems.FItems.end(),
                             [](auto& it) { return it.Selected; }));
}

void TListBox::SelectAll() {
    if (!FMultiSelect) return;
    for (auto& it : FItems.FItems) it.Selected = true;
    SelectionChanged();
}

void TListBox::ClearSelection() {
    for (auto& it : FItems.FItems) it.Selected = false;
    // A multiple selection keeps its focused row, which is separate from the selected ones. In a
    // single selection the index is the selection, so it has to go too.
    if (!FMultiSelect) FItemIndex = -1;
    SelectionChanged();
}

void TListBox::SetItemIndex(int i) {
    // An index outside the list means no item. With multiple selection the items' flags stay as
    // they are and only the focused row moves. There is no comparison with the old index, so
    // OnSelectionChange runs even when it is the same.
    if (i < -1 || i >= Count()) i = -1;
    FItemIndex = i;
    if (!FMultiSelect)
        for (int k = 0; k < Count(); ++k) FItems.FItems[size_t(k)].Selected = k == i;
    SelectionChanged();
}

// Takes over what the widget reports without writing it back. With single selection the selected
// row wins over Current: a Selection of false, true, false with Current 0 gives FItemIndex 1, and
// no selected row gives -1.
void TListBox::WidgetChanged(const std::vector<bool>& Selection, int Current) {
    if (FSyncing) return;
    for (size_t i = 0; i < FItems.FItems.size() && i < Selection.size(); ++i)
        FItems.FItems[i].Selected = Selection[i];
    FItemIndex = Current >= 0 && Current < Count() ? Current : -1;
    if (!FMultiSelect) {
        // A single-selection list reports its selected row as the focused one.
        auto it = std::find(Selection.begin(), Selection.end(), true);
        FItemIndex = it == Selection.end() ? -1 : int(it - Selection.begin());
    }
    if (OnSelectionChange) OnSelectionChange(this);
}

void TListBox::ItemsChanged() {
    UpdateWidget();
}

void TListBox::SelectionChanged() {
    UpdateWidgetSelection();
    if (OnSelectionChange) OnSelectionChange(this);
}

void TListBox::CreateWnd() {
    TWinControl::CreateWnd();
    auto* w = HostNative(this, new QListWidget(WinImpl()->Client), true);
    QPointer<TOuterWidget> outer = WinImpl()->Outer.data();
    auto report = [this, w, outer] {
        if (!Alive(outer) || FSyncing) return;
        std::vector<bool> sel(size_t(w->count()));
        for (int i = 0; i < w->count(); ++i) sel[size_t(i)] = w->item(i)->isSelected();
        int current = w->currentIndex().isValid() ? w->currentRow() : -1;
        Application()->Guard(this, [&] { WidgetChanged(sel, current); });
    };
    // Either signal sends the complete state, so their order does not matter. A click that changes
    // both the selection and the current row can run OnSelectionChange twice.
    QObject::connect(w, &QListWidget::itemSelectionChanged, w, report);
    QObject::connect(w, &QListWidget::currentRowChanged, w, report);
    UpdateWidget();
}

void TListBox::UpdateWidget() {
    auto* w = NativeOf<QListWidget>(this);
    if (!w) return;
    // Clearing the list drops its selection and current row. If that were reported, WidgetChanged
    // would overwrite the flags in the items, which are needed right afterwards:
    // UpdateWidgetSelection restores the selection from them.
    FSyncing = true;
    {
        QSignalBlocker block(w);
        w->setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
        w->clear();
        for (const auto& it : FItems.FItems) w->addItem(ToQString(it.S));
    }
    FSyncing = false;
    UpdateWidgetSelection();
}

void TListBox::UpdateWidgetSelection() {
    auto* w = NativeOf<QListWidget>(this);
    if (!w) return;
    FSyncing = true;
    {
        QSignalBlocker block(w);
        for (int i = 0; i < w->count() && i < Count(); ++i) w->item(i)->setSelected(Selected(i));
        QModelIndex current = FItemIndex >= 0 ? w->model()->index(FItemIndex, 0) : QModelIndex();
        // NoUpdate moves the current row and leaves the selection set by the loop above alone;
        // setCurrentRow could select the row as well, which is wrong for a multiple selection.
        w->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    FSyncing = false;
}

// ---- edit fields, check boxes, groups, panels and tabs

std::string Cp1252ToUtf8(std::string_view Bytes) {
    return FromQString(Cp1252ToQString(Bytes));
}

std::string Utf8ToCp1252(std::string_view Utf8) {
    std::string out;
    // Going through UTF-32 makes each code point one element. A character without a place in code
    // page 1252 thus becomes a single "?", even when it takes four bytes in UTF-8 or a surrogate
    // pair in UTF-16.
    const std::u32string u = ToQString(Utf8).toStdU32String();
    out.reserve(u.size());
    for (char32_t c : u) {
        char b;
        out += UnicodeToCp1252(c, b) ? b : '?';
    }
    return out;
}

namespace {

// Typed characters of a toolkit edit field go through the control's KeyPress
// (OnKeyPress) first, with the parent form's KeyPress before it when the form
// previews keys; a character set to 0 there is not inserted.
class TNativeKeyFilter : public QObject {
public:
    TNativeKeyFilter(TWinControl* c, QObject* parent)
        : QObject(parent), FControl(c), FOuter(c->WinImpl()->Outer.data()) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !Alive(FOuter)) return QObject::eventFilter(o, e);
        const QString t = static_cast<QKeyEvent*>(e)->text();
        char ch = 0;
        // Keys without text, such as the arrows, and characters that code page 1252 lacks go
        // straight to the widget without a KeyPress. Only the first character of the event's text
        // is looked at.
        if (t.isEmpty() || !UnicodeToCp1252(t.at(0).unicode(), ch) || ch == 0)
            return QObject::eventFilter(o, e);
        bool eaten = false;
        TWinControl* c = FControl;
        Application()->Guard(c, [&] {
            TCustomForm* f = c->GetParentForm();
            if (f && f != c && f->KeyPreview()) f->KeyPress(ch);
            // Both handlers get ch by reference: when the form has set it to 0 the control is not
            // asked any more. If a handler throws, Guard reports it and eaten stays false, so the
            // widget still receives the key.
            if (ch) c->KeyPress(ch);
            eaten = ch == 0;
        });
        return eaten;
    }

private:
    TWinControl* FControl;
    QPointer<TOuterWidget> FOuter;
};

} // namespace

// ---- TEdit

VCL_IMPLEMENT_CLASS(TEdit, TWinControl)

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

void TEdit::SetMaxLength(int n) {
    FMaxLength = std::max(n, 0);
    UpdateWidget();
}

void TEdit::SetNumbersOnly(bool v) {
    FNumbersOnly = v;
    UpdateWidget();
}

bool TEdit::Accepts(std::string_view s) const {
    return !FNumbersOnly ||
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void TEdit::SetText(std::string_view s) {
    // The same text again causes neither an update nor a Change. For a new one the text is stored
    // before the widget is written, and the widget's own report is ignored, so Change runs once,
    // from here.
    if (s == Text()) return;
    TWinControl::SetText(s);
    UpdateWidget();
    Change();
}

bool TEdit::PasteFromClipboard() {
    const std::string t = Cp1252ToUtf8(Clipboard()->AsText());
    // The paste is all or nothing: for a numbers-only field "12a" inserts nothing and returns
    // false. An accepted text goes in at the widget's cursor, or at the end of the stored text
    // while there is no widget.
    if (!Accepts(t)) return false;
    if (auto* e = NativeOf<QLineEdit>(this)) {
        e->insert(ToQString(t)); // the widget keeps to MaxLength and reports the change
        return true;
    }
    std::string s = Text() + t;
    // The length is counted in QString units, as setMaxLength counts it, not in UTF-8 bytes:
    // "Müll" has 4 of them but 5 bytes.
    if (FMaxLength > 0 && ToQString(s).size() > FMaxLength)
        s = FromQString(ToQString(s).left(FMaxLength));
    SetText(s);
    return true;
}

void TEdit::WidgetTextChanged(std::string_view s) {
    if (FSyncing || s == Text()) return;
    // The call goes past TEdit::SetText on purpose: the text comes from the widget, so it is only
    // stored and not written back while the user types.
    TControl::SetText(s);
    Change();
}

void TEdit::CreateWnd() {
    TWinControl::CreateWnd();
    auto* e = HostNative(this, new QLineEdit(WinImpl()->Client), true);
    e->installEventFilter(new TNativeKeyFilter(this, e));
    QPointer<TOuterWidget> outer = WinImpl()->Outer.data();
    QObject::connect(e, &QLineEdit::textChanged, e, [this, outer](const QString& t) {
        if (Alive(outer)) Application()->Guard(this, [&] { WidgetTextChanged(FromQString(t)); });
    });
    UpdateWidget();
}

void TEdit::UpdateWidget() {
    auto* e = NativeOf<QLineEdit>(this);
    if (!e) return;
    FSyncing = true;
    // 0 means no limit of its own; 32767 is QLineEdit's default, so taking a limit away restores
    // the usual length.
    e->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
    // This method also runs for changes of text and length, so a validator is made only when there
    // is none. It belongs to the edit field and goes with it.
    if (FNumbersOnly && !e->validator())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    else if (!FNumbersOnly && e->validator())
        e->setValidator(nullptr);
    // setText moves the cursor to the end and clears the undo history, so an unchanged text is not
    // written again.
    if (FromQString(e->text()) != Text()) e->setText(ToQString(Text()));
    FSyncing = false;
}

// ---- TComboBox

VCL_IMPLEMENT_CLASS(TComboBox, TWinControl)

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
    // The items have no link to the widget, so each change refills it. The text is kept apart from
    // the list and survives the refill, whether or not it is an entry.
    FItems.OnChange = [this](TObject*) { UpdateWidget(); };
}

TComboBox::~TComboBox() {
    // The widget reports into the items; it goes before them.
    DestroyWnd();
}

void TComboBox::SetText(std::string_view s) {
    TWinControl::SetText(s);
    // Unlike TEdit::SetText this makes no call to Change; a text typed or chosen in the widget
    // reaches Change through WidgetTextChanged.
    UpdateWidget();
}

void TComboBox::WidgetTextChanged(std::string_view s) {
    if (FSyncing || s == Text()) return;
    TControl::SetText(s);
    Change();
}

void TComboBox::CreateWnd() {
    TWinControl::CreateWnd();
    auto* b = HostNative(this, new QComboBox(WinImpl()->Client), true);
    b->setEditable(true);
    b->setInsertPolicy(QComboBox::NoInsert); // the owner keeps the list
    QPointer<TOuterWidget> outer = WinImpl()->Outer.data();
    QObject::connect(b, &QComboBox::editTextChanged, b, [this, outer](const QString& t) {
        if (Alive(outer)) Application()->Guard(this, [&] { WidgetTextChanged(FromQString(t)); });
    });
    // Qt sends activated only for a choice made by the user, also when the same entry is chosen
    // again, so refilling the list does not run Select.
    QObject::connect(b, &QComboBox::activated, b, [this, outer](int) {
        if (Alive(outer)) Application()->Guard(this, [&] { Select(); });
    });
    // Enter on a text that is no entry of the list: the box itself reports
    // only the entries (as activated).
    QObject::connect(b->lineEdit(), &QLineEdit::returnPressed, b, [this, outer, b] {
        if (Alive(outer) && b->findText(b->currentText()) < 0)
            Application()->Guard(this, [&] { Select(); });
    });
    UpdateWidget();
}

void TComboBox::UpdateWidget() {
    auto* b = NativeOf<QComboBox>(this);
    if (!b) return;
    FSyncing = true;
    {
        QSignalBlocker block(b);
        b->clear();
        for (int i = 0; i < FItems.Count(); ++i) b->addItem(ToQString(FItems.Get(i)));
        // The text comes last because clear() empties the edit field and the first entry added
        // becomes the current one, which would otherwise show in its place.
        b->setEditText(ToQString(Text()));
    }
    FSyncing = false;
}

// ---- TCheckBox

VCL_IMPLEMENT_CLASS(TCheckBox, TWinControl)

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

void TCheckBox::SetChecked(bool v) {
    // Serves both code and the user, whose click arrives here from toggled. The comparison stops
    // repeats, and Click runs for each real change, whichever side it came from.
    if (v == FChecked) return;
    FChecked = v;
    UpdateWidget();
    Click();
}

void TCheckBox::SetText(std::string_view s) {
    TWinControl::SetText(s);
    UpdateWidget();
}

void TCheckBox::CreateWnd() {
    TWinControl::CreateWnd();
    auto* b = HostNative(this, new QCheckBox(WinImpl()->Client), true);
    QPointer<TOuterWidget> outer = WinImpl()->Outer.data();
    QObject::connect(b, &QCheckBox::toggled, b, [this, outer](bool on) {
        if (Alive(outer) && !FSyncing) Application()->Guard(this, [&] { SetChecked(on); });
    });
    UpdateWidget();
}

void TCheckBox::UpdateWidget() {
    auto* b = NativeOf<QCheckBox>(this);
    if (!b) return;
    // setChecked emits toggled. No blocker is used here, so FSyncing is what keeps that signal
    // from calling SetChecked again.
    FSyncing = true;
    b->setText(ToQString(Caption()));
    b->setChecked(FChecked);
    FSyncing = false;
}

// ---- TGroupBox, TRadioGroup

VCL_IMPLEMENT_CLASS(TGroupBox, TWinControl)

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::SetText(std::string_view s) {
    TWinControl::SetText(s);
    UpdateGroupWidget();
}

void TGroupBox::CreateWnd() {
    TWinControl::CreateWnd();
    HostNative(this, new QGroupBox(WinImpl()->Client), false);
    UpdateGroupWidget();
}

void TGroupBox::UpdateGroupWidget() {
    if (auto* g = NativeOf<QGroupBox>(this)) g->setTitle(ToQString(Caption()));
}

VCL_IMPLEMENT_CLASS(TRadioGroup, TGroupBox)

TRadioGroup::TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner) {
    SetTabStop(true);
    FItems.OnChange = [this](TObject*) {
        // A shorter list may leave the index past its end. It is cleared before the buttons are
        // rebuilt, as UpdateButtons finishes by checking the one at FItemIndex.
        if (FItemIndex >= FItems.Count()) FItemIndex = -1;
        UpdateButtons();
    };
}

TRadioGroup::~TRadioGroup() {
    // The widget is taken down while the items and the index used by its handlers still exist.
    DestroyWnd();
}

void TRadioGroup::SetItemIndex(int i) {
    FItemIndex = i >= 0 && i < FItems.Count() ? i : -1;
    // A choice set from code only moves the check mark; Click is left to WidgetChose, that is, to
    // the user.
    UpdateChecks();
}

void TRadioGroup::WidgetChose(int i) {
    if (i == FItemIndex) return;
    FItemIndex = i;
    Click();
}

void TRadioGroup::CreateWnd() {
    TGroupBox::CreateWnd();
    UpdateButtons();
}

void TRadioGroup::UpdateButtons() {
    auto* g = NativeOf<QGroupBox>(this);
    if (!g) return;
    // The old buttons are deleted at once, not later, because UpdateChecks counts the group's
    // direct button children and must find just the new ones, in item order.
    for (QRadioButton* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) delete r;
    QPointer<TOuterWidget> outer = WinImpl()->Outer.data();
    // The height less 20 pixels is shared among the items, with at least 16 for each: a height of
    // 105 and 3 items give a step of 28 and buttons at 16, 44 and 72. With 10 items the share of 8
    // is raised to 16. An empty list avoids the division.
    const int step = FItems.Count() ? std::max(16, (Height() - 20) / FItems.Count()) : 0;
    for (int i = 0; i < FItems.Count(); ++i) {
        auto* r = new QRadioButton(ToQString(FItems.Get(i)), g);
        r->setGeometry(8, 16 + i * step, std::max(Width() - 16, 0), 17);
        r->show();
        // clicked is sent for a user's click and not for setChecked, so UpdateChecks can set the
        // marks without a guard flag.
        QObject::connect(r, &QRadioButton::clicked, r, [this, outer, i] {
            if (Alive(outer)) Application()->Guard(this, [&] { WidgetChose(i); });
        });
    }
    UpdateChecks();
}

void TRadioGroup::UpdateChecks() {
    auto* g = NativeOf<QGroupBox>(this);
    if (!g) return;
    const auto buttons = g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < int(buttons.size()); ++i) {
        // Exclusive buttons cannot all be unchecked; for a moment they are not.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(i == FItemIndex);
        buttons[i]->setAutoExclusive(true);
    }
}

// ---- TPanel

VCL_IMPLEMENT_CLASS(TPanel, TCustomControl)

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 185, 41);
}

// ---- TTabControl

VCL_IMPLEMENT_CLASS(TTabControl, TWinControl)

TTabControl::TTabControl(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    FTabs.OnChange = [this](TObject*) {
        // Keeps a tab chosen as long as there is one: index 3 becomes 1 when two tabs remain, an
        // empty list gives -1, and the first tab added after that is chosen. Change does not run
        // for these moves.
        if (FTabIndex >= FTabs.Count()) FTabIndex = FTabs.Count() - 1;
        if (FTabIndex < 0 && FTabs.Count() > 0) FTabIndex = 0;
        UpdateWidget();
    };
}

TTabControl::~TTabControl() {
    DestroyWnd();
}

void TTabControl::SetTabIndex(int i) {
    FTabIndex = i >= 0 && i < FTabs.Count() ? i : -1;
    UpdateWidget();
}

void TTabControl::WidgetChose(int i) {
    if (FSyncing || i == FTabIndex) return;
    FTabIndex = i;
    Change();
}

void TTabControl::CreateWnd() {
    TWinControl::CreateWnd();
    // The bar takes the top strip; children sit below it.
    QWidget* client = WinImpl()->Client;
    auto* bar = new QTabBar(client);
    // UpdateWidget finds the bar by this name among the client's direct children, so the two
    // places must use the same one. The bar fills just a strip of the client and is not hosted
    // through HostNative like the other widgets.
    bar->setObjectName("kxtabbar");
    bar->setDrawBase(true);
    bar->setExpanding(false);
    // Focus given to the control's client goes on to the bar, so the arrow keys switch tabs.
    client->setFocusProxy(bar);
    bar->show();
    QPointer<TOuterWidget> outer = WinImpl()->Outer.data();
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this, outer](int i) {
        if (Alive(outer)) Application()->Guard(this, [&] { WidgetChose(i); });
    });
    UpdateWidget();
}

void TTabControl::BoundsChanged() {
    TWinControl::BoundsChanged();
    // No layout holds the bar, so its width follows the control only because the geometry is set
    // again here.
    UpdateWidget();
}

void TTabControl::UpdateWidget() {
    if (!HandleAllocated()) return;
    auto* bar = WinImpl()->Client->findChild<QTabBar*>("kxtabbar", Qt::FindDirectChildrenOnly);
    // The window can exist before the bar does, for instance if the bounds change while the
    // inherited CreateWnd runs; CreateWnd's own call at its end then fills the bar.
    if (!bar) return;
    // Removing and adding tabs moves the bar's current index. Reported, that would look like a
    // choice by the user and replace FTabIndex before setCurrentIndex has used it.
    FSyncing = true;
    {
        QSignalBlocker block(bar);
        while (bar->count() > 0) bar->removeTab(bar->count() - 1);
        for (int i = 0; i < FTabs.Count(); ++i) bar->addTab(ToQString(FTabs.Get(i)));
        bar->setCurrentIndex(FTabIndex);
        bar->setGeometry(0, 0, ClientWidth(), kTabHeight);
    }
    FSyncing = false;
}

} // namespace vcl
