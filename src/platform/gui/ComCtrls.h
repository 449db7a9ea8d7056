// Common controls over the toolkit's item views: TImageList (pictures of one
// size, by index), TListView (items with a caption, further columns, a
// picture and data, shown in one of four view styles) and TTreeView (a tree
// of captions).
//
// As with the standard controls, the state lives in the control: items,
// columns, selection and style are kept without a window, and the widget,
// once made, mirrors them and reports the user's changes back.
#pragma once

#include "Controls.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// Pictures of Width x Height pixels; Add copies (and scales) a bitmap.
class TImageList : public TComponent {
    VCL_DECLARE_CLASS(TImageList, TComponent)
public:
    explicit TImageList(TComponent* AOwner = nullptr);
    ~TImageList() override;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changing the size clears the list.
    void SetSize(int W, int H);
    int Count() const { return int(FImages.size()); }
    // Returns the index of the new picture.
    int Add(const TBitmap& Image);
    const TBitmap& Images(int Index) const { return *FImages.at(size_t(Index)); }
    void Clear() { FImages.clear(); }

private:
    int FWidth = 16, FHeight = 16;
    std::vector<std::unique_ptr<TBitmap>> FImages;
};

// vsIcon: large pictures with the caption below, in rows; vsSmallIcon: small
// pictures with the caption beside, in rows; vsList: the same in columns;
// vsReport: one line per item with every column and a header.
enum TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };

struct TListColumn {
    std::string Caption;
    int Width = 50;
};

struct TListItem {
    std::string Caption;
    std::vector<std::string> SubItems; // the columns after the first
    int ImageIndex = -1;
    TObject* Data = nullptr;
    bool Selected = false;
};

class TListView : public TWinControl {
    VCL_DECLARE_CLASS(TListView, TWinControl)
public:
    explicit TListView(TComponent* AOwner = nullptr);
    ~TListView() override;

    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle s);
    // Pictures of vsIcon (large) and of the other styles (small).
    TImageList* LargeImages() const { return FLargeImages; }
    void SetLargeImages(TImageList* l);
    TImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(TImageList* l);

    int ColumnCount() const { return int(FColumns.size()); }
    const TListColumn& Columns(int i) const { return FColumns.at(size_t(i)); }
    void AddColumn(std::string_view Caption, int Width);

    int ItemCount() const { return int(FItems.size()); }
    const TListItem& Items(int i) const { return FItems.at(size_t(i)); }
    // Appends an item; returns its index.
    int AddItem(std::string_view Caption, std::vector<std::string> SubItems = {},
                int ImageIndex = -1, TObject* Data = nullptr);
    void DeleteItem(int i);
    void ClearItems();

    // Several items may be selected at once (click, Shift+click, Ctrl+click).
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    bool Selected(int i) const { return FItems.at(size_t(i)).Selected; }
    void SetSelected(int i, bool v);
    int SelCount() const;
    // The first selected item, or -1.
    int SelectedIndex() const;
    // Selects item i alone (-1: none).
    void SetItemIndex(int i);

    // The selection changed (by the user or the program).
    TNotifyEvent OnSelectItem;

    void CreateWnd() override;
    // Called by the widget when the user changed the selection.
    void WidgetChanged(const std::vector<bool>& Selection);

private:
    void Changed();
    void SelectionChanged();
    void UpdateWidgetSelection();
    void Notification(TComponent* c, TOperation op) override;
    TViewStyle FViewStyle = vsIcon;
    TImageList* FLargeImages = nullptr;
    TImageList* FSmallImages = nullptr;
    std::vector<TListColumn> FColumns;
    std::vector<TListItem> FItems;
    bool FMultiSelect = false;
    bool FSyncing = false;
};

// A tree of captions. Nodes are numbered in the order they were added.
class TTreeView : public TWinControl {
    VCL_DECLARE_CLASS(TTreeView, TWinControl)
public:
    explicit TTreeView(TComponent* AOwner = nullptr);
    ~TTreeView() override;
    // Adds a node below Parent (-1: at the top level); returns its number.
    int AddNode(int Parent, std::string_view Caption);
    int NodeCount() const { return int(FNodes.size()); }
    const std::string& NodeCaption(int i) const { return FNodes.at(size_t(i)).Caption; }
    int NodeParent(int i) const { return FNodes.at(size_t(i)).Parent; }
    void Clear();
    void CreateWnd() override;

private:
    struct TNode {
        std::string Caption;
        int Parent = -1;
    };
    std::vector<TNode> FNodes;
};

} // namespace vcl
