/*
 * Implements an image list and two controls that keep their contents in vectors of their own and
 * treat the Qt widget as a disposable view. Changes to items, columns, images or nodes go through
 * RecreateWnd, and CreateWnd fills a new widget from the vectors. List selection travels both
 * ways: user clicks arrive through WidgetChanged, while program changes are pushed out by
 * UpdateWidgetSelection, with FSyncing keeping the two from echoing each other.
 */
#include "ComCtrls.h"

#include "Bridge_p.h"
#include "Forms.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TImageList, TComponent)
VCL_IMPLEMENT_CLASS(TListView, TWinControl)
VCL_IMPLEMENT_CLASS(TTreeView, TWinControl)

// ---- TImageList

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() = default;

// A real change of size empties the list, because the stored bitmaps were scaled to the old size;
// callers have to add their images again. Sizes below 1 become 1, so Add always has a pixel to
// fill.
void TImageList::SetSize(int W, int H) {
    if (W == FWidth && H == FHeight) return;
    FWidth = std::max(W, 1);
    FHeight = std::max(H, 1);
    FImages.clear();
}

// Stores a scaled copy and returns its index. Each target pixel picks one source pixel by integer
// division: a 32 pixel wide image in a 16 pixel list takes column 10 for x = 5. An empty image
// becomes a tile filled with its transparent colour.
int TImageList::Add(const TBitmap& Image) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(FWidth, FHeight);
    // Nearest-pixel scaling keeps the transparent colour exact.
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            b->SetPixel(x, y,
                        Image.Empty() ? Image.TransparentColor()
                                      : Image.Pixel(x * Image.Width() / FWidth,
                                                    y * Image.Height() / FHeight));
    b->SetTransparentColor(Image.TransparentColor());
    b->SetTransparent(Image.Transparent());
    FImages.push_back(std::move(b));
    return Count() - 1;
}

// ---- TListView

namespace {

// A missing list or an index out of range, such as -1, gives an empty icon, so callers need no
// check of their own.
QIcon ImageOf(const TImageList* l, int i) {
    return l && i >= 0 && i < l->Count() ? ToQIcon(l->Images(i)) : QIcon();
}

} // namespace

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
    SetColor(clWindow);
}

TListView::~TListView() {
    // Done here because the list's own fields are already gone when the base destructor runs.
    DestroyWnd();
}

// Clears the pointer to an image list that is being removed, so later rebuilds do not use it. The
// setters register for this message through FreeNotification.
void TListView::Notification(TComponent* c, TOperation op) {
    TWinControl::Notification(c, op);
    if (op != opRemove) return;
    if (c == FLargeImages) FLargeImages = nullptr;
    if (c == FSmallImages) FSmallImages = nullptr;
}

void TListView::SetViewStyle(TViewStyle s) {
    if (s == FViewStyle) return;
    FViewStyle = s;
    // Report lines and icon fields are two widgets of the toolkit.
    RecreateWnd();
}

void TListView::SetLargeImages(TImageList* l) {
    if (FLargeImages) FLargeImages->RemoveFreeNotification(this);
    FLargeImages = l;
    if (l) l->FreeNotification(this);
    Changed();
}

void TListView::SetSmallImages(TImageList* l) {
    if (FSmallImages) FSmallImages->RemoveFreeNotification(this);
    FSmallImages = l;
    if (l) l->FreeNotification(this);
    Changed();
}

void TListView::AddColumn(std::string_view Caption, int Width) {
    FColumns.push_back({std::string(Caption), Width});
    Changed();
}

int TListView::AddItem(std::string_view Caption, std::vector<std::string> SubItems, int ImageIndex,
                       TObject* Data) {
    // New items start unselected, and the returned index holds only until an earlier item is
    // deleted.
    FItems.push_back({std::string(Caption), std::move(SubItems), ImageIndex, Data, false});
    Changed();
    return ItemCount() - 1;
}

void TListView::DeleteItem(int i) {
    // A bad index, negative ones included, throws from at() before anything changes. The flag is
    // read now because the erase destroys the item; the event fires last, when the list is already
    // in its new state.
    const bool selected = FItems.at(size_t(i)).Selected;
    FItems.erase(FItems.begin() + i);
    Changed();
    if (selected && OnSelectItem) OnSelectItem(this);
}

void TListView::ClearItems() {
    FItems.clear();
    Changed();
    if (OnSelectItem) OnSelectItem(this);
}

void TListView::SetMultiSelect(bool v) {
    if (v == FMultiSelect) return;
    FMultiSelect = v;
    if (!v) {
        // Leaving multi-select keeps just the first selected item: with 1 and 3 selected, 1 stays.
        // With none selected, keep is -1 and matches nothing. OnSelectItem is not raised here.
        const int keep = SelectedIndex();
        for (int i = 0; i < ItemCount(); ++i) FItems[size_t(i)].Selected = i == keep;
    }
    Changed();
}

void TListView::SetSelected(int i, bool v) {
    TListItem& it = FItems.at(size_t(i));
    if (it.Selected == v) return;
    // In single-select mode the previous choice is dropped first, so at most one item stays
    // selected.
    if (v && !FMultiSelect)
        for (TListItem& o : FItems) o.Selected = false;
    it.Selected = v;
    SelectionChanged();
}

int TListView::SelCount() const {
    return int(std::count_if(FItems.begin(), FItems.end(), [](auto& it) { return it.Selected; }));
}

int TListView::SelectedIndex() const {
    for (int i = 0; i < ItemCount(); ++i)
        if (FItems[size_t(i)].Selected) return i;
    return -1;
}

void TListView::SetItemIndex(int i) {
    // Selects item i alone; -1 or any index out of range clears the whole selection. The event is
    // raised even when nothing changed.
    for (int k = 0; k < ItemCount(); ++k) FItems[size_t(k)].Selected = k == i;
    SelectionChanged();
}

// Takes over a selection made in the widget. It does not write back, since the widget already
// shows it, and the double bound guards against lists of different length.
void TListView::WidgetChanged(const std::vector<bool>& Selection) {
    if (FSyncing) return;
    for (size_t i = 0; i < FItems.size() && i < Selection.size(); ++i)
        FItems[i].Selected = Selection[i];
    if (OnSelectItem) OnSelectItem(this);
}

void TListView::SelectionChanged() {
    UpdateWidgetSelection();
    if (OnSelectItem) OnSelectItem(this);
}

void TListView::Changed() {
    // Items, columns and pictures are rebuilt whole: the lists are short.
    RecreateWnd();
}

void TListView::CreateWnd() {
    // The base class goes first, as the Client widget used below as parent comes from the window
    // it creates.
    TWinControl::CreateWnd();
    QWidget* client = WinImpl()->Client;
    // The handlers below check this pointer before touching the control; a QPointer turns null
    // once its widget is destroyed.
    QPointer<TOuterWidget> outer = WinImpl()->Outer.data();
    const auto mode =
        FMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    const int small = FSmallImages ? FSmallImages->Width() : 16;
    const int large = FLargeImages ? FLargeImages->Width() : 32;
    auto dblClick = [this, outer] {
        if (Alive(outer)) Application()->Guard(this, [this] { DblClick(); });
    };
    if (FViewStyle == vsReport) {
        auto* w = HostNative(this, new QTreeWidget(client), true);
        w->setRootIsDecorated(false);
        w->setSelectionMode(mode);
        w->setSelectionBehavior(QAbstractItemView::SelectRows);
        w->setIconSize(QSize(small, small));
        // One column remains even when none were added, so captions have a place to appear; the
        // header is then hidden.
        w->setColumnCount(std::max(ColumnCount(), 1));
        QStringList labels;
        for (const TListColumn& c : FColumns) labels << ToQString(c.Caption);
        w->setHeaderLabels(labels);
        w->header()->setVisible(!FColumns.empty());
        for (int i = 0; i < ColumnCount(); ++i) w->setColumnWidth(i, FColumns[size_t(i)].Width);
        for (const TListItem& it : FItems) {
            auto* row = new QTreeWidgetItem(w);
            row->setText(0, ToQString(it.Caption));
            row->setIcon(0, ImageOf(FSmallImages, it.ImageIndex));
            // Column 0 holds the caption, so sub-item 0 goes to column 1.
            for (size_t c = 0; c < it.SubItems.size(); ++c)
                row->setText(int(c + 1), ToQString(it.SubItems[c]));
        }
        // Passing w as context ends the connection together with the widget. The handler sends the
        // full selection, row by row in FItems order, not just the difference.
        QObject::connect(w, &QTreeWidget::itemSelectionChanged, w, [this, w, outer] {
            if (!Alive(outer) || FSyncing) return;
            std::vector<bool> sel(size_t(w->topLevelItemCount()));
            for (int i = 0; i < w->topLevelItemCount(); ++i)
                sel[size_t(i)] = w->topLevelItem(i)->isSelected();
            Application()->Guard(this, [&] { WidgetChanged(sel); });
        });
        QObject::connect(w, &QTreeWidget::itemDoubleClicked, w, dblClick);
    } else {
        auto* w = HostNative(this, new QListWidget(client), true);
        w->setSelectionMode(mode);
        w->setMovement(QListView::Static);
        w->setResizeMode(QListView::Adjust);
        w->setWrapping(true);
        if (FViewStyle == vsIcon) {
            w->setViewMode(QListView::IconMode);
            w->setIconSize(QSize(large, large));
            w->setWordWrap(true);
            const int line = QFontMetrics(w->font()).height();
            // Each cell has room for the icon and two caption lines. With 32 pixel icons and a 15
            // pixel line it is 96 by 72; with 16 pixel icons the width is held at 84.
            w->setGridSize(QSize(std::max(large * 3, 84), large + 2 * line + 10));
        } else {
            w->setViewMode(QListView::ListMode);
            w->setIconSize(QSize(small, small));
            w->setFlow(FViewStyle == vsList ? QListView::TopToBottom : QListView::LeftToRight);
            w->setSpacing(2);
        }
        const TImageList* images = FViewStyle == vsIcon ? FLargeImages : FSmallImages;
        // Constructing an item with w as parent appends it and gives w ownership, so rows match
        // FItems by index.
        for (const TListItem& it : FItems)
            new QListWidgetItem(ImageOf(images, it.ImageIndex), ToQString(it.Caption), w);
        QObject::connect(w, &QListWidget::itemSelectionChanged, w, [this, w, outer] {
            if (!Alive(outer) || FSyncing) return;
            std::vector<bool> sel(size_t(w->count()));
            for (int i = 0; i < w->count(); ++i) sel[size_t(i)] = w->item(i)->isSelected();
            Application()->Guard(this, [&] { WidgetChanged(sel); });
        });
        QObject::connect(w, &QListWidget::itemDoubleClicked, w, dblClick);
    }
    // A new widget starts with nothing selected, so the flags in FItems are applied again; this is
    // how the selection outlasts a rebuild.
    UpdateWidgetSelection();
}

void TListView::UpdateWidgetSelection() {
    if (!HandleAllocated()) return;
    // Both the flag and the signal blocker keep these calls from coming back as user changes,
    // which would raise OnSelectItem for half-applied states.
    FSyncing = true;
    if (auto* t = NativeOf<QTreeWidget>(this)) {
        QSignalBlocker block(t);
        for (int i = 0; i < t->topLevelItemCount() && i < ItemCount(); ++i)
            t->topLevelItem(i)->setSelected(Selected(i));
        // NoUpdate moves only the current row. A plain call would also alter the selection just
        // set, dropping other rows in multi-select mode.
        if (int s = SelectedIndex(); s >= 0)
            t->setCurrentItem(t->topLevelItem(s), 0, QItemSelectionModel::NoUpdate);
    } else if (auto* l = NativeOf<QListWidget>(this)) {
        QSignalBlocker block(l);
        for (int i = 0; i < l->count() && i < ItemCount(); ++i)
            l->item(i)->setSelected(Selected(i));
        if (int s = SelectedIndex(); s >= 0) l->setCurrentRow(s, QItemSelectionModel::NoUpdate);
    }
    FSyncing = false;
}

// ---- TTreeView

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
}

TTreeView::~TTreeView() {
    DestroyWnd();
}

int TTreeView::AddNode(int Parent, std::string_view Caption) {
    // An unknown parent makes the node a root. A valid one is always an earlier index, so parents
    // come before their children in FNodes, which CreateWnd relies on.
    if (Parent < -1 || Parent >= NodeCount()) Parent = -1;
    FNodes.push_back({std::string(Caption), Parent});
    RecreateWnd();
    return NodeCount() - 1;
}

void TTreeView::Clear() {
    FNodes.clear();
    RecreateWnd();
}

void TTreeView::CreateWnd() {
    TWinControl::CreateWnd();
    auto* w = HostNative(this, new QTreeWidget(WinImpl()->Client), true);
    w->setHeaderHidden(true);
    // Runs parallel to FNodes: made[i] is the item for node i, so one forward pass finds every
    // parent already built.
    std::vector<QTreeWidgetItem*> made;
    for (const TNode& n : FNodes) {
        auto* item =
            n.Parent >= 0 ? new QTreeWidgetItem(made[size_t(n.Parent)]) : new QTreeWidgetItem(w);
        item->setText(0, ToQString(n.Caption));
        made.push_back(item);
    }
    // Every rebuild opens the whole tree, so branches collapsed by the user do not stay closed
    // after a later AddNode.
    w->expandAll();
}

} // namespace vcl
