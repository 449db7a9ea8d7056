#include "StdCtrls.h"

#include "Bridge_p.h"

#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <algorithm>

namespace vcl {

namespace {

// Puts a toolkit widget into the control's (just made) window, filling the
// client, and returns it.
template <typename W> W* HostNative(TWinControl* c, W* w, bool takesFocus) {
    auto* impl = c->WinImpl();
    impl->Native = w;
    if (takesFocus)
        impl->Client->setFocusProxy(w);
    else
        w->setFocusPolicy(Qt::NoFocus);
    w->show();
    impl->Outer->Relayout();
    return w;
}

template <typename W> W* NativeOf(const TWinControl* c) {
    return c->HandleAllocated() ? qobject_cast<W*>(c->WinImpl()->Native.data()) : nullptr;
}

// Whether the control behind a widget is still there to hear from it (the
// window outlives the control by one turn of the event loop).
bool Alive(const QPointer<TOuterWidget>& outer) {
    return outer && outer->Control;
}

// "&Datei" shown without a partner to focus: the marker goes, "&&" is one "&".
QString WithoutAccel(std::string_view s) {
    std::string out;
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
    if (FFocusControl && FFocusControl->Parent() && FFocusControl->Parent()->HandleAllocated()) {
        FFocusControl->HandleNeeded();
        buddy = FFocusControl->WinImpl()->Client;
    }
    l->setBuddy(buddy);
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
    RecreateWnd();
}

void TButton::SetCancel(bool v) {
    if (v == FCancel) return;
    FCancel = v;
    RecreateWnd();
}

void TButton::Click() {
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
    b->setAutoDefault(false);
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
            if (isDefault && focused && focused != b)
                focused->click();
            else if (b->isVisible() && b->isEnabled())
                b->click();
        });
    };
    if (FDefault) {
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
    if (FListBox) FListBox->ItemsChanged();
}

TObject* TListBoxStrings::GetObject(int i) const {
    CheckIndex(i);
    return FItems[size_t(i)].O;
}

void TListBoxStrings::PutObject(int i, TObject* o) {
    CheckIndex(i);
    FItems[size_t(i)].O = o;
}

void TListBoxStrings::Insert(int i, std::string_view s) {
    if (i < 0 || i > Count())
        throw EListError(Format("Listenindex überschreitet das Maximum (%d)", i));
    FItems.insert(FItems.begin() + i, TItem{std::string(s)});
    if (FListBox) {
        if (FListBox->FItemIndex >= i) ++FListBox->FItemIndex;
        FListBox->ItemsChanged();
    }
}

void TListBoxStrings::Delete(int i) {
    CheckIndex(i);
    FItems.erase(FItems.begin() + i);
    if (FListBox) {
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
    return FMultiSelect ? FItems.FItems[size_t(i)].Selected : i == FItemIndex;
}

void TListBox::SetSelected(int i, bool v) {
    FItems.CheckIndex(i);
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
    if (!FMultiSelect) FItemIndex = -1;
    SelectionChanged();
}

void TListBox::SetItemIndex(int i) {
    if (i < -1 || i >= Count()) i = -1;
    FItemIndex = i;
    if (!FMultiSelect)
        for (int k = 0; k < Count(); ++k) FItems.FItems[size_t(k)].Selected = k == i;
    SelectionChanged();
}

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
    QObject::connect(w, &QListWidget::itemSelectionChanged, w, report);
    QObject::connect(w, &QListWidget::currentRowChanged, w, report);
    UpdateWidget();
}

void TListBox::UpdateWidget() {
    auto* w = NativeOf<QListWidget>(this);
    if (!w) return;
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
        w->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    FSyncing = false;
}

} // namespace vcl
