// Docks, toolbars and dockable panels: the rows a dock lays out, what each
// dock takes, and the layout written and read through the library's
// callbacks.
#include "dvtoolbars/TBXDockablePanel.h"
#include "dvtoolbars/TBXToolbar.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace dv;

namespace {

class TBXDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new vcl::TForm(&root);
        form->SetName("Form");
        form->SetBounds(0, 0, 300, 300);
        top = MakeDock("TopDock", dpTop);
        bottom = MakeDock("BottomDock", dpBottom);
        left = MakeDock("LeftDock", dpLeft);
        for (const char* n : {"A", "B", "C"}) {
            auto* t = new TTBXToolbar(form);
            t->SetName(n);
            // Three separators: the grip, 3 x 8 and the end make 34 pixels.
            for (int i = 0; i < 3; ++i) t->AddSeparator();
            bars[n] = t;
        }
        panel = new TTBXDockablePanel(form);
        panel->SetName("Panel");
        panel->SetDockedWidth(156);
    }
    TTBXDock* MakeDock(const char* name, TTBXDockPosition p) {
        auto* d = new TTBXDock(form, p);
        d->SetName(name);
        d->SetParent(form);
        return d;
    }
    vcl::TComponent root;
    vcl::TForm* form = nullptr;
    TTBXDock *top = nullptr, *bottom = nullptr, *left = nullptr;
    std::map<std::string, TTBXToolbar*> bars;
    TTBXDockablePanel* panel = nullptr;
};

TEST_F(TBXDockTest, RowsWrapWithoutLosingTheirPlaces) {
    const int w = bars["A"]->RequiredWidth();
    ASSERT_EQ(w, 34);
    top->Add(bars["A"]);
    top->Add(bars["B"]);
    ASSERT_TRUE(top->Place(bars["C"], 1, 50));
    EXPECT_EQ(top->Height(), 2 * (TTBXToolbar::kButtonSize + 2));
    EXPECT_EQ(bars["B"]->Left(), w + 2) << "after A in row 0";
    EXPECT_EQ(bars["C"]->Left(), 50);
    EXPECT_EQ(bars["C"]->Top(), TTBXToolbar::kButtonSize + 2);
    // Too narrow for A and B side by side: B wraps, its row stays 0.
    form->SetBounds(0, 0, 60, 300);
    EXPECT_EQ(bars["B"]->Top(), TTBXToolbar::kButtonSize + 2);
    EXPECT_EQ(bars["B"]->DockRow(), 0);
    EXPECT_EQ(top->Height(), 3 * (TTBXToolbar::kButtonSize + 2));
    form->SetBounds(0, 0, 300, 300);
    EXPECT_EQ(bars["B"]->Top(), 0);
    // A drop below the last row makes a new row; an empty dock takes no room.
    EXPECT_EQ(top->RowAt(1000), 2);
    EXPECT_EQ(bottom->Height(), 0);
    bottom->Place(bars["A"], 0, 0);
    EXPECT_EQ(bars["A"]->CurrentDock(), bottom);
    EXPECT_EQ(bottom->Height(), TTBXToolbar::kButtonSize + 2);
    bars["A"]->SetVisible(false);
    EXPECT_EQ(bottom->Height(), 0);
}

TEST_F(TBXDockTest, TheGripDragsAToolbarIntoAnotherDockOrRow) {
    top->Add(bars["A"]);
    top->Add(bars["B"]);
    form->Show();
    vcl::Application()->ProcessMessages();
    TTBXToolbar* b = bars["B"];
    // Dropped just above the empty bottom dock: it takes the toolbar.
    vcl::TPoint drop = bottom->ClientToScreen({30, -4});
    vcl::TPoint at = b->ScreenToClient(drop);
    b->MouseDown(vcl::mbLeft, {}, 2, 5);
    b->MouseUp(vcl::mbLeft, {}, at.X, at.Y);
    EXPECT_EQ(b->CurrentDock(), bottom);
    EXPECT_EQ(b->DockPos(), 30 - TTBXToolbar::kGripWidth / 2);
    EXPECT_EQ(bottom->Height(), TTBXToolbar::kButtonSize + 2);
    // Below the top dock's row: a row of its own there.
    drop = top->ClientToScreen({0, top->Height() + 2});
    at = b->ScreenToClient(drop);
    b->MouseDown(vcl::mbLeft, {}, 2, 5);
    b->MouseUp(vcl::mbLeft, {}, at.X, at.Y);
    EXPECT_EQ(b->CurrentDock(), top);
    EXPECT_EQ(b->DockRow(), 1);
    EXPECT_EQ(bottom->Height(), 0);
    // A press beside the grip is a button press, no drag.
    b->MouseDown(vcl::mbLeft, {}, TTBXToolbar::kGripWidth + 3, 5);
    b->MouseUp(vcl::mbLeft, {}, at.X, at.Y);
    EXPECT_EQ(b->CurrentDock(), top);
    EXPECT_EQ(b->DockRow(), 1);
}

TEST_F(TBXDockTest, PanelsTakeTheirDockedSizeAndToolbarsStayOutOfSideDocks) {
    EXPECT_FALSE(left->Place(bars["A"], 0, 0));
    EXPECT_EQ(bars["A"]->CurrentDock(), nullptr);
    left->Add(panel);
    EXPECT_EQ(left->Width(), 156);
    EXPECT_EQ(panel->Height(), left->Height());
    // The inner edge drags the width; the window inside keeps clear of it.
    vcl::TRect edge = panel->SizingEdgeRect();
    EXPECT_EQ(edge.Right, panel->Width());
    vcl::TRect r = panel->ClientRect();
    panel->AdjustClientRect(r);
    EXPECT_EQ(r.Right, edge.Left);
    EXPECT_EQ(r.Top, TTBXDockablePanel::kTitleHeight);
    panel->SetDockedWidth(10);
    EXPECT_EQ(panel->DockedWidth(), TTBXDockablePanel::kMinSize);
    int changes = 0;
    panel->OnVisibleChanged = [&](vcl::TObject*) { ++changes; };
    panel->SetVisible(false);
    panel->SetVisible(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(left->Width(), 0);
    // In a bottom dock a panel takes a row of its own, full length.
    top->Add(bars["A"]);
    top->Add(panel);
    panel->SetVisible(true);
    EXPECT_EQ(panel->Width(), top->Width());
    EXPECT_EQ(panel->Top(), TTBXToolbar::kButtonSize + 2);
}

TEST_F(TBXDockTest, LayoutGoesThroughTheCallbacksAndComesBack) {
    top->Add(bars["A"]);
    top->Add(bars["B"]);
    top->Add(bars["C"]);
    left->Add(panel);
    bottom->Place(bars["B"], 2, 17);
    bars["C"]->SetVisible(false);
    panel->SetDockedWidth(200);
    std::map<std::string, std::string> store;
    SaveToolbarPositions(
        *form,
        [&](std::string_view t, std::string_view v, int32_t d) {
            store[std::string(t) + "." + std::string(v)] = std::to_string(d);
        },
        [&](std::string_view t, std::string_view v, std::string_view d) {
            store[std::string(t) + "." + std::string(v)] = d;
        });
    EXPECT_EQ(store["B.DockedTo"], "BottomDock");
    EXPECT_EQ(store["B.LastDock"], "BottomDock");
    EXPECT_EQ(store["B.DockRow"], "2");
    EXPECT_EQ(store["B.DockPos"], "17");
    EXPECT_EQ(store["C.Visible"], "0");
    EXPECT_EQ(store["Panel.DockedWidth"], "200");
    EXPECT_EQ(store["A.Rev"], std::to_string(kToolbarLayoutRev));
    EXPECT_EQ(store["A.FloatLeft"], "0");

    // Back to the start; A keeps nothing stored but its revision.
    for (auto& [n, t] : bars) top->Place(t, 0, 0), t->SetVisible(true);
    panel->SetDockedWidth(156);
    store.erase("A.DockRow");
    store["A.DockedTo"] = "NoSuchDock";
    auto readInt = [&](std::string_view t, std::string_view v, int32_t d) {
        auto it = store.find(std::string(t) + "." + std::string(v));
        return it == store.end() ? d : std::stoi(it->second);
    };
    auto readStr = [&](std::string_view t, std::string_view v, std::string_view d) {
        auto it = store.find(std::string(t) + "." + std::string(v));
        return it == store.end() ? std::string(d) : it->second;
    };
    store["C.Rev"] = "1"; // another revision: C's values are not taken
    LoadToolbarPositions(*form, readInt, readStr);
    EXPECT_EQ(bars["B"]->CurrentDock(), bottom);
    EXPECT_EQ(bars["B"]->DockRow(), 2);
    EXPECT_EQ(bars["B"]->DockPos(), 17);
    EXPECT_EQ(bars["A"]->CurrentDock(), top) << "an unknown dock leaves it where it is";
    EXPECT_TRUE(bars["C"]->Visible());
    EXPECT_EQ(panel->DockedWidth(), 200);
    EXPECT_EQ(left->Width(), 200);
}

} // namespace
