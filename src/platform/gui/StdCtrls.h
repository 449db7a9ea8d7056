// Standard dialog controls over the toolkit's own widgets: TLabel (a caption
// whose "&" letter focuses its FocusControl), TButton (Default, Cancel and a
// ModalResult it hands to its form on click), TListBox (Items, single or
// multiple selection, ItemIndex), TEdit (one line; MaxLength, NumbersOnly),
// TComboBox (an edit with a drop-down list of Items), TCheckBox, TGroupBox,
// TRadioGroup (a group box with one radio button per item), TPanel (a plain
// container) and TTabControl (a row of tabs over a page of child controls).
//
// As with every window control, the state lives in the control: a list box
// keeps its items and their selection without a window, and the widget, once
// made, only mirrors that state and reports the user's changes back.
#pragma once

#include "Controls.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TLabel : public TWinControl {
    VCL_DECLARE_CLASS(TLabel, TWinControl)
public:
    explicit TLabel(TComponent* AOwner = nullptr);
    // Alt + the "&" letter of the caption focuses this control.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* c);
    void SetText(std::string_view s) override;
    void CreateWnd() override;

protected:
    void Notification(TComponent* c, TOperation op) override;

private:
    void UpdateWidget();
    TWinControl* FFocusControl = nullptr;
};

class TButton : public TWinControl {
    VCL_DECLARE_CLASS(TButton, TWinControl)
public:
    explicit TButton(TComponent* AOwner = nullptr);
    // Enter in the button's window clicks the default button (unless another
    // button has the focus); Escape clicks the cancel button.
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v);
    // Set on the parent form when the button is clicked (mrNone: nothing).
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int r) { FModalResult = r; }
    // A click: the form's modal result, then OnClick.
    void Click() override;
    void SetText(std::string_view s) override;
    void CreateWnd() override;

private:
    void UpdateWidget();
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};

class TListBox;

// The items of a list box: each string with its object and selection.
class TListBoxStrings : public TStrings {
    VCL_DECLARE_CLASS(TListBoxStrings, TStrings)
public:
    explicit TListBoxStrings(TListBox* Owner = nullptr) : FListBox(Owner) {}
    int Count() const override { return int(FItems.size()); }
    std::string Get(int i) const override;
    void Put(int i, std::string_view s) override;
    TObject* GetObject(int i) const override;
    void PutObject(int i, TObject* o) override;
    void Insert(int i, std::string_view s) override;
    void Delete(int i) override;
    void Clear() override;

private:
    friend class TListBox;
    struct TItem {
        std::string S;
        TObject* O = nullptr;
        bool Selected = false;
    };
    void CheckIndex(int i) const;
    TListBox* FListBox;
    std::vector<TItem> FItems;
};

class TListBox : public TWinControl {
    VCL_DECLARE_CLASS(TListBox, TWinControl)
public:
    explicit TListBox(TComponent* AOwner = nullptr);
    ~TListBox() override;
    TStrings* Items() { return &FItems; }
    const TStrings* Items() const { return &FItems; }
    int Count() const { return FItems.Count(); }
    // Several items may be selected at once (extended selection: click,
    // Shift+click and Ctrl+click).
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    bool Selected(int i) const;
    void SetSelected(int i, bool v);
    int SelCount() const;
    void SelectAll();
    void ClearSelection();
    // The focused item (-1: none). Without MultiSelect it is also the one
    // selected item, and setting it selects that item alone.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int i);
    void CreateWnd() override;
    TNotifyEvent OnSelectionChange;

    // Called by the widget when the user changed the selection or the focused item.
    void WidgetChanged(const std::vector<bool>& Selection, int Current);

private:
    friend class TListBoxStrings;
    void ItemsChanged();
    void SelectionChanged();
    void UpdateWidget();
    void UpdateWidgetSelection();
    TListBoxStrings FItems{this};
    bool FMultiSelect = false;
    int FItemIndex = -1;
    bool FSyncing = false;
};

// Document bytes (Windows-1252) shown in an edit or combo box, whose texts are
// UTF-8 like every control text; characters without a cp1252 byte become '?'.
std::string Cp1252ToUtf8(std::string_view Bytes);
std::string Utf8ToCp1252(std::string_view Utf8);

class TEdit : public TWinControl {
    VCL_DECLARE_CLASS(TEdit, TWinControl)
public:
    explicit TEdit(TComponent* AOwner = nullptr);
    // At most this many characters can be typed or pasted (0: no limit).
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int n);
    // Only the digits 0-9 can be typed or pasted; other input is refused
    // whole, and the text stays as it was.
    bool NumbersOnly() const { return FNumbersOnly; }
    void SetNumbersOnly(bool v);
    // Sets the text; OnChange runs when it differs.
    void SetText(std::string_view s) override;
    // Pastes the clipboard's text as Ctrl+V does (at the cursor of the
    // window, at the end without one); false when the field refused it.
    bool PasteFromClipboard();
    // Typed characters reach KeyPress (OnKeyPress) first; one set to 0 is not
    // inserted.
    TNotifyEvent OnChange;
    virtual void Change() {
        if (OnChange) OnChange(this);
    }
    // The user accepted the text (Enter) or picked an entry of the list.
    TNotifyEvent OnSelect;
    virtual void Select() {
        if (OnSelect) OnSelect(this);
    }
    void CreateWnd() override;
    // Called by the widget when the user changed the text.
    void WidgetTextChanged(std::string_view s);

private:
    bool Accepts(std::string_view s) const;
    void UpdateWidget();
    int FMaxLength = 0;
    bool FNumbersOnly = false;
    bool FSyncing = false;
};

// An editable combo box: Text is the edit field, Items the drop-down list.
// Setting Text or Items from the program does not run OnChange; the user's
// typing and choosing an item do.
class TComboBox : public TWinControl {
    VCL_DECLARE_CLASS(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent* AOwner = nullptr);
    ~TComboBox() override;
    TStrings* Items() { return &FItems; }
    void SetText(std::string_view s) override;
    TNotifyEvent OnChange;
    virtual void Change() {
        if (OnChange) OnChange(this);
    }
    // The user accepted the text (Enter) or picked an entry of the list.
    TNotifyEvent OnSelect;
    virtual void Select() {
        if (OnSelect) OnSelect(this);
    }
    void CreateWnd() override;
    // Called by the widget when the user changed the text.
    void WidgetTextChanged(std::string_view s);

private:
    void UpdateWidget();
    TStringList FItems;
    bool FSyncing = false;
};

// A check box; setting Checked runs OnClick when it changes, as a click does.
class TCheckBox : public TWinControl {
    VCL_DECLARE_CLASS(TCheckBox, TWinControl)
public:
    explicit TCheckBox(TComponent* AOwner = nullptr);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    void SetText(std::string_view s) override;
    void CreateWnd() override;

private:
    void UpdateWidget();
    bool FChecked = false;
    bool FSyncing = false;
};

// A framed group with its caption; child controls sit inside.
class TGroupBox : public TWinControl {
    VCL_DECLARE_CLASS(TGroupBox, TWinControl)
public:
    explicit TGroupBox(TComponent* AOwner = nullptr);
    void SetText(std::string_view s) override;
    void CreateWnd() override;

protected:
    void UpdateGroupWidget();
};

// A group box with one radio button per item; ItemIndex is the checked one
// (-1: none). The user's choice sets ItemIndex and runs OnClick; setting
// ItemIndex from the program does not.
class TRadioGroup : public TGroupBox {
    VCL_DECLARE_CLASS(TRadioGroup, TGroupBox)
public:
    explicit TRadioGroup(TComponent* AOwner = nullptr);
    ~TRadioGroup() override;
    TStrings* Items() { return &FItems; }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int i);
    void CreateWnd() override;
    // Called by the widget when the user checked button i.
    void WidgetChose(int i);

private:
    void UpdateButtons();
    void UpdateChecks();
    TStringList FItems;
    int FItemIndex = -1;
};

// A plain container of child controls, in the button face colour.
class TPanel : public TCustomControl {
    VCL_DECLARE_CLASS(TPanel, TCustomControl)
public:
    explicit TPanel(TComponent* AOwner = nullptr);
};

// A row of tabs (Tabs) above an area for child controls; the tab control
// does not switch children itself, its OnChange handler does. The user's
// choice of a tab sets TabIndex and runs OnChange; setting TabIndex from the
// program does not.
class TTabControl : public TWinControl {
    VCL_DECLARE_CLASS(TTabControl, TWinControl)
public:
    explicit TTabControl(TComponent* AOwner = nullptr);
    ~TTabControl() override;
    TStrings* Tabs() { return &FTabs; }
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int i);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool v) { FHotTrack = v; }
    // Height of the row of tabs: children start below it.
    static constexpr int kTabHeight = 24;
    TNotifyEvent OnChange;
    virtual void Change() {
        if (OnChange) OnChange(this);
    }
    void CreateWnd() override;
    // Called by the widget when the user chose tab i.
    void WidgetChose(int i);

protected:
    void BoundsChanged() override;

private:
    void UpdateWidget();
    TStringList FTabs;
    int FTabIndex = -1;
    bool FHotTrack = false;
    bool FSyncing = false;
};

} // namespace vcl
