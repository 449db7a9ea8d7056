// Standard dialog controls over the toolkit's own widgets: TLabel (a caption
// whose "&" letter focuses its FocusControl), TButton (Default, Cancel and a
// ModalResult it hands to its form on click) and TListBox (Items, single or
// multiple selection, ItemIndex).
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

} // namespace vcl
