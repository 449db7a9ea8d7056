// Caret, clipboard and TTimer over the toolkit.
#include "platform/gui/Caret.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace vcl;

namespace {
// Runs the caret, the clipboard and TTimer against the running toolkit, and checks the filter
// texts of the file dialogs as plain strings. Fixture tests first initialize Application, then
// hang their components on Root, which TearDown empties. Caret and clipboard are reached through
// free functions, so what one call leaves behind is what the next one finds, and the order of the
// lines within a test matters. Timer ticks need a turning event loop, so the timer test pumps
// events itself under a deadline.
class Services : public ::testing::Test {
protected:
    TComponent Root;
    void SetUp() override { Application()->Initialize(); }
    void TearDown() override { Root.DestroyComponents(); }
};

// Fills the whole client area with white, so a black pixel in the picture can come only from the
// inverted caret.
class TPainted : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void Paint() override {
        Canvas()->Brush()->SetColor(clWhite);
        Canvas()->FillRect(ClientRect());
    }
};
} // namespace

TEST_F(Services, CaretIsCountedMovedAndPaintedInverted) {
    auto* form = new TForm(&Root);
    form->SetBounds(0, 0, 100, 60);
    auto* view = new TPainted(&Root);
    view->SetAlign(alClient);
    view->SetParent(form);
    form->Show();
    ASSERT_TRUE(CreateCaret(view, 2, 10));
    EXPECT_FALSE(GetCaretState().Visible()) << "a new caret starts hidden";
    EXPECT_TRUE(ShowCaret(view));
    EXPECT_TRUE(GetCaretState().Visible());
    EXPECT_TRUE(HideCaret(view));
    EXPECT_TRUE(HideCaret(view));
    // Returns true although the caret stays hidden: it takes back one of the two hides, and only
    // the next call shows the caret.
    EXPECT_TRUE(ShowCaret(view));
    EXPECT_FALSE(GetCaretState().Visible()) << "two hides need two shows";
    EXPECT_TRUE(ShowCaret(view));
    EXPECT_FALSE(ShowCaret(view)) << "showing a shown caret fails, as on the desktop";
    EXPECT_TRUE(SetCaretPos(20, 5));
    int x = 0, y = 0;
    EXPECT_TRUE(GetCaretPos(x, y));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 5);
    TBitmap bmp;
    view->PaintTo(bmp);
    // The caret is 2 wide and 10 high at (20, 5), so it covers x 20 to 21 and y 5 to 14. (21, 14)
    // is its last pixel; (22, 5) and (20, 15) lie just outside.
    EXPECT_EQ(bmp.Pixel(20, 5), clBlack) << "white inverted";
    EXPECT_EQ(bmp.Pixel(21, 14), clBlack);
    EXPECT_EQ(bmp.Pixel(22, 5), clWhite);
    EXPECT_EQ(bmp.Pixel(20, 15), clWhite);
    HideCaret(view);
    view->PaintTo(bmp);
    EXPECT_EQ(bmp.Pixel(20, 5), clWhite);
    Free(view);
    EXPECT_EQ(GetCaretState().Owner, nullptr) << "the caret goes with its control";
    EXPECT_FALSE(SetCaretPos(1, 1));
}

TEST_F(Services, ClipboardCarriesTextAndRegisteredFormatsTogether) {
    TClipboardFormat col = RegisterClipboardFormat("TextViewColumnSelect");
    TClipboardFormat msdev = RegisterClipboardFormat("MSDEVColumnSelect");
    EXPECT_GE(col, 0xC000u);
    EXPECT_NE(col, msdev);
    // The lookup ignores case, while the MIME name below keeps the spelling of the first
    // registration.
    EXPECT_EQ(RegisterClipboardFormat("textviewcolumnselect"), col);
    EXPECT_EQ(ClipboardFormatMime(col),
              "application/x-qt-windows-mime;value=\"TextViewColumnSelect\"");
    {
        // Holds the clipboard open for the block, so the text and the marker end up in it
        // together. An empty handle is enough to make the marker format present.
        TClipboardScope open;
        Clipboard()->SetAsText("ab\r\ncd \xE4\x80"); // ä and the euro sign in cp1252
        Clipboard()->SetAsHandle(col, {});
        EXPECT_EQ(Clipboard()->OpenCount(), 1);
    }
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_TRUE(Clipboard()->HasFormat(col));
    EXPECT_FALSE(Clipboard()->HasFormat(msdev));
    EXPECT_EQ(Clipboard()->AsText(), "ab\r\ncd \xE4\x80");
    Clipboard()->SetAsText("plain");
    EXPECT_FALSE(Clipboard()->HasFormat(col)) << "a new text alone replaces the column marker";
    Clipboard()->Clear();
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
}

TEST_F(Services, TimerRunsOnlyWhenEnabledAssignedAndTimed) {
    auto* t = new TTimer(&Root);
    t->SetInterval(5);
    EXPECT_FALSE(t->Running()) << "no handler, no timer";
    int ticks = 0;
    t->SetOnTimer([&](TObject*) { ++ticks; });
    EXPECT_TRUE(t->Running());
    QDeadlineTimer d(2000);
    while (ticks == 0 && !d.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GT(ticks, 0);
    t->SetEnabled(false);
    EXPECT_FALSE(t->Running());
    t->SetEnabled(true);
    t->SetInterval(0);
    EXPECT_FALSE(t->Running());
    // A handler may free its own timer (the splash timer does).
    auto* once = new TTimer(&Root);
    once->SetInterval(1);
    bool fired = false;
    // The flag is set before Free, because the timer goes away while its own handler is still
    // running.
    once->SetOnTimer([&](TObject*) {
        fired = true;
        Free(once);
    });
    QDeadlineTimer d2(2000);
    while (!fired && !d2.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(fired);
    // Only t is left, so the freed timer has also left its owner.
    EXPECT_EQ(Root.ComponentCount(), 1);
}

TEST(FileDialogFilters, EachPatternShowsOnce) {
    // A pattern already in the name is not added again, even if it is written with other
    // separators or without the blank before it. "Text" names none and gets "(*.txt)".
    EXPECT_EQ(
        vcl::FilterDisplayNames("C Quelltext (*.c)|*.c|Pascal Quelltext (*.pas;*.pp)|*.pas;*.pp|"
                                "Alle Dateien(*.*)|*.*|Text|*.txt"),
        (std::vector<std::string>{"C Quelltext (*.c)", "Pascal Quelltext (*.pas *.pp)",
                                  "Alle Dateien (*.*)", "Text (*.txt)"}));
}
