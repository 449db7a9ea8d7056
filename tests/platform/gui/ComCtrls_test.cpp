// List views, image lists and tree views: the model without a window, the
// toolkit widget behind each view style, and the user's selection and double
// click coming back; a form given a parent lives in it as a child window.
#include "GuiFixture.h"
#include "platform/gui/Bridge_p.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>
#include <string>

using namespace vcl;

namespace {

// 4 x 4: the left half red, the right half the transparent colour.
void HalfRed(TBitmap& b) {
    b.SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) b.SetPixel(x, y, x < 2 ? clRed : clFuchsia);
    b.SetTransparentColor(clFuchsia);
    b.SetTransparent(true);
}

// Gives each test a shown form holding a list view with two columns and three items that share
// image 0. Root owns the form, the images and the list, so the base fixture frees them, and
// selectEvents counts the selection events.
class ListViewTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        form = new TForm(&Root);
        form->SetBounds(0, 0, 400, 300);
        images = new TImageList(&Root);
        TBitmap red;
        HalfRed(red);
        images->Add(red);
        list = new TListView(&Root);
        list->AddColumn("Name", 120);
        list->AddColumn("Beschreibung", 200);
        list->SetSmallImages(images);
        list->SetLargeImages(images);
        // The items go in before the list has a parent, so the widget that appears later has to be
        // filled from the model.
        for (const char* n : {"eins", "zwei", "drei"})
            list->AddItem(n, {std::string("Text ") + n}, 0);
        list->OnSelectItem = [this](TObject*) { ++selectEvents; };
        list->SetBounds(0, 0, 300, 200);
        list->SetParent(form);
        form->Show();
    }
    // Fetched anew on each call, because a change of view style may put a different widget behind
    // the list. A pointer kept from before such a change must not be used.
    QWidget* Native() const { return list->WinImpl()->Native; }
    TForm* form = nullptr;
    TImageList* images = nullptr;
    TListView* list = nullptr;
    int selectEvents = 0;
};

TEST_F(ListViewTest, EachViewStyleShowsTheItemsInItsWidget) {
    // Small icons and list share the toolkit's list mode and differ only in their flow, which is
    // why both values are compared.
    struct Row {
        TViewStyle style;
        QListView::ViewMode mode;
        QListView::Flow flow;
    } rows[] = {{vsIcon, QListView::IconMode, QListView::LeftToRight},
                {vsSmallIcon, QListView::ListMode, QListView::LeftToRight},
                {vsList, QListView::ListMode, QListView::TopToBottom}};
    for (const Row& r : rows) {
        // Names the style in a failure message, since all rounds fail on the same lines.
        SCOPED_TRACE(int(r.style));
        list->SetViewStyle(r.style);
        auto* w = qobject_cast<QListWidget*>(Native());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->viewMode(), r.mode);
        EXPECT_EQ(w->flow(), r.flow);
        ASSERT_EQ(w->count(), 3);
        EXPECT_EQ(w->item(1)->text(), "zwei");
        EXPECT_FALSE(w->item(1)->icon().isNull());
    }
    list->SetViewStyle(vsReport);
    auto* t = qobject_cast<QTreeWidget*>(Native());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(t->headerItem()->text(1), "Beschreibung");
    EXPECT_EQ(t->columnWidth(0), 120);
    // The caption fills column 0, so the first additional text of an item shows in column 1.
    EXPECT_EQ(t->topLevelItem(2)->text(1), "Text drei");
}

TEST_F(ListViewTest, SelectionGoesBothWaysAndSurvivesAStyleChange) {
    list->SetItemIndex(1);
    // Exactly one event: the widget's own selection change must not report the same choice a
    // second time.
    EXPECT_EQ(selectEvents, 1);
    auto* w = qobject_cast<QListWidget*>(Native());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->item(1)->isSelected());
    list->SetViewStyle(vsReport);
    auto* t = qobject_cast<QTreeWidget*>(Native());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->topLevelItem(1)->isSelected());
    // The user picks another row.
    t->topLevelItem(2)->setSelected(true);
    // For a moment the widget has rows 1 and 2 selected; once row 1 is cleared the model must hold
    // row 2 alone. The two steps may report separately, so the event count below has only a lower
    // bound.
    t->topLevelItem(1)->setSelected(false);
    EXPECT_EQ(list->SelectedIndex(), 2);
    EXPECT_EQ(list->SelCount(), 1);
    EXPECT_GE(selectEvents, 2);
    int clicks = 0;
    list->OnDblClick = [&](TObject*) { ++clicks; };
    // Emitting the toolkit's signal stands in for a real double click.
    emit t->itemDoubleClicked(t->topLevelItem(2), 0);
    EXPECT_EQ(clicks, 1);
    // An index of -1 clears the selection in the model and in the widget.
    list->SetItemIndex(-1);
    EXPECT_EQ(list->SelectedIndex(), -1);
    EXPECT_FALSE(t->topLevelItem(2)->isSelected());
}

TEST_F(ListViewTest, SingleSelectionKeepsOneItem) {
    list->SetSelected(0, true);
    // Without multiple selection, choosing item 2 drops item 0.
    list->SetSelected(2, true);
    EXPECT_EQ(list->SelCount(), 1);
    EXPECT_EQ(list->SelectedIndex(), 2);
    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    EXPECT_EQ(list->SelCount(), 2);
    list->SetMultiSelect(false);
    // First means the lowest index, not the earliest choice: item 2 was selected before item 0
    // here, and item 0 stays.
    EXPECT_EQ(list->SelCount(), 1) << "the first selected stays";
    EXPECT_EQ(list->SelectedIndex(), 0);
}

TEST(ImageList, ScalesToItsSizeAndKeepsTheTransparentColour) {
    TImageList l;
    l.SetSize(8, 8);
    TBitmap b;
    HalfRed(b);
    EXPECT_EQ(l.Add(b), 0);
    const TBitmap& s = l.Images(0);
    EXPECT_EQ(s.Width(), 8);
    // Doubling the size turns the two red columns into columns 0 to 3. The colours must stay exact
    // at the border, as a blend of red and fuchsia would no longer match the transparent colour.
    EXPECT_EQ(s.Pixel(3, 7), ColorToRGB(clRed));
    EXPECT_EQ(s.Pixel(4, 0), ColorToRGB(clFuchsia));
    EXPECT_TRUE(s.Transparent());
    l.SetSize(16, 16);
    // The size therefore has to be set before images are added.
    EXPECT_EQ(l.Count(), 0) << "a new size clears the list";
}

TEST_F(ListViewTest, AFormWithAParentIsAChildWindowThere) {
    auto* panel = new TPanel(&Root);
    panel->SetAlign(alClient);
    panel->SetParent(form);
    auto* inner = new TForm(&Root);
    inner->SetBorderStyle(bsNone);
    inner->SetParent(panel);
    inner->SetAlign(alClient);
    inner->SetVisible(true);
    ASSERT_TRUE(inner->HandleAllocated());
    QWidget* outer = inner->WinImpl()->Outer;
    EXPECT_FALSE(outer->isWindow());
    EXPECT_EQ(outer->parentWidget(), ChildParentWidget(panel));
    // The inner form fills the panel, so its bounds in the panel's coordinates equal the client
    // rectangle.
    EXPECT_EQ(inner->BoundsRect(), panel->ClientRect());
    inner->SetVisible(false);
    EXPECT_TRUE(outer->isHidden());
    EXPECT_TRUE(form->Visible()) << "hiding the child leaves its form alone";
    // Taken out again, it is a window of its own.
    inner->SetParent(nullptr);
    inner->Show();
    ASSERT_TRUE(inner->HandleAllocated());
    // Outer is read again and not taken from the earlier pointer, because a change of parent may
    // replace the widget.
    EXPECT_TRUE(inner->WinImpl()->Outer->isWindow());
}

TEST_F(ListViewTest, TreeViewShowsItsNodesUnderTheirParents) {
    auto* tree = new TTreeView(&Root);
    // A parent of -1 makes a top node. AddNode returns the node's index, counted in order of
    // adding, so a.c is 1 and b.c is 2.
    const int root = tree->AddNode(-1, "Projekt");
    tree->AddNode(root, "a.c");
    tree->AddNode(root, "b.c");
    tree->SetParent(form);
    // The form is already shown, so joining it is enough to create the tree's window.
    ASSERT_TRUE(tree->HandleAllocated());
    auto* w = qobject_cast<QTreeWidget*>(tree->WinImpl()->Native.data());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->topLevelItemCount(), 1);
    EXPECT_EQ(w->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w->topLevelItem(0)->child(1)->text(0), "b.c");
    EXPECT_EQ(tree->NodeParent(2), root);
}

} // namespace
