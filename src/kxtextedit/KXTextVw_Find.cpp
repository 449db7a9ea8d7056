// The text view: searching with the global find options, the go-to
// dialog, and the editor commands a view without editing runs.
//
// A search that finds nothing asks OnFindEnd whether to wrap around; it wraps
// at most once, so a handler that always says yes ends when nothing matches
// anywhere. A regular expression that does not compile finds nothing, and the
// library's message goes to OnFindError (a message box when unassigned), so
// a typo does not look like "not found".
#include "kxtextedit/KXFindOpts.h"
#include "kxtextedit/KXGotoDlg.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

#include <algorithm>
#include <memory>

namespace kx {

using vcl::TPoint;

namespace {
// The view whose handlers the find options hold, so that a view going away
// leaves no handler of its own behind.
TCustomKXTextView* gFindView = nullptr;
} // namespace

// Loads the shared find options from this view and takes over their handlers. The options outlive
// the call and the handlers capture this view, so ForgetFindOptions has to run before the view
// goes away.
void TCustomKXTextView::InitFindOptions() {
    TKXFindOptions& o = FindOptions();
    // Column selection is off while searching. The old mode has to be saved before
    // SetColumnSelection changes it, and KXHideFindDialog puts it back.
    FFindColumnMode = FColumnMode;
    if (FColumnMode) SetColumnSelection(false);
    if (FFindWordUnderCursor && Document()) {
        const TPoint c = GetCursorPos();
        const TPoint a = WordToLeft(c), b = WordToRight(c);
        // An empty span means no word at the caret, so the previous search text stays.
        if (a.X < b.X) GetText({a, b}, false, o.FindText);
    }
    o.Range = HasSelection() ? 1 : 0;
    o.OnFind = [this](vcl::TObject*) { KXFindEvent(); };
    o.OnHideDialog = [this](vcl::TObject*) { KXHideFindDialog(); };
    gFindView = this;
}

// Does nothing when another view has called InitFindOptions since, because the handlers then
// belong to that view.
void TCustomKXTextView::ForgetFindOptions() {
    if (gFindView != this) return;
    TKXFindOptions& o = FindOptions();
    o.OnFind = o.OnHideDialog = o.OnReplace = o.OnReplaceAll = o.OnShowDialog = nullptr;
    gFindView = nullptr;
}

void TCustomKXTextView::KXHideFindDialog() {
    if (FFindColumnMode) SetColumnSelection(true);
    FFindColumnMode = false;
}

void TCustomKXTextView::EditFind() {
    InitFindOptions();
    FindOptions().ExecuteFind();
}

// Repeats the search with the text and options already set. It skips InitFindOptions, so the word
// under the cursor does not replace the search text.
void TCustomKXTextView::EditFindNext() {
    FindOptions().Range = HasSelection() ? 1 : 0;
    KXFindEvent();
}

// Starts a fresh search. The wrap flag is cleared here and not in DoFind, because FindHelper calls
// DoFind again for the wrapped pass and relies on the flag still being set.
void TCustomKXTextView::KXFindEvent() {
    vcl::THourGlass busy;
    FFindWrapped = false;
    DoFind();
}

// Works out the range to search and hands it to FindHelper. Range 0 means the whole document and 1
// the selection; Start 0 means from the caret and 1 the full range; Direction 1 means backwards.
void TCustomKXTextView::DoFind() {
    TKXTextDocument* d = Document();
    if (!d || d->Count() == 0) return;
    TKXFindOptions& o = FindOptions();
    // With foSelect a hit becomes the selection, so searching inside the selection would confine
    // the next search to the previous hit.
    if (!HasSelection() || (o.Options & foSelect)) o.Range = 0;
    const TPoint caret = GetCursorPos();
    TKXTextRange r;
    if (o.Range == 0) {
        const int last = d->Count() - 1;
        r = {{0, 0}, {d->GetLength(last), last}};
        if (o.Start == 0) {
            if (o.Direction == 1)
                r.End = {caret.X - 1, caret.Y};
            else
                r.Start = caret;
        }
    } else {
        r = GetSelection();
        // A start of -1 means there is no previous hit, so the whole selection is searched; after
        // a hit the search goes on from the caret.
        if (FFindRange.Start.X != -1 && o.Start == 0) {
            if (o.Direction == 1)
                r.End = {caret.X - 1, caret.Y};
            else
                r.Start = caret;
        }
    }
    FindHelper(r);
}

void TCustomKXTextView::FindHelper(TKXTextRange Range) {
    TKXTextDocument* d = Document();
    if (!d) return;
    TKXFindOptions& o = FindOptions();
    // Find takes the range to search in m and leaves the hit there.
    TKXTextRange m = Range;
    if (d->Find(m, o.FindText, o.Direction, o.Options)) {
        // Recorded before the caret moves, so the entry holds the position the search started
        // from.
        if (FRecordFindSteps)
            d->AddUndoEntry(this, 2, urFind, {}, {GetCursorPos(), GetCursorPos()},
                            GetCursorSelection());
        EnsureVisibleLine(m.Start.Y, false);
        EnsureVisibleLine(m.End.Y, false);
        // With foSelect the anchor goes to the start of the hit and the caret to its end, which
        // selects it. Otherwise both sit at the end and the selection is empty.
        const TPoint anchor = (o.Options & foSelect) ? m.Start : m.End;
        SetAnchor(anchor);
        EnsureVisiblePoint(PointFromDoc(m.Start), false);
        EnsureVisiblePoint(PointFromDoc(m.End), false);
        SetCursorPos(m.End, true);
        SetInternalSelection(FAnchor, FCaret, false);
        UpdateCaret();
        SetFindRange(m);
    } else {
        SetCursorPos(GetCursorPos(), true);
        if (!d->FindError().empty()) {
            // The pattern did not compile: say why instead of "not found".
            const std::string msg = d->FindError();
            if (OnFindError)
                OnFindError(this, msg);
            else
                vcl::Application()->MessageBox(msg, vcl::Application()->Title(),
                                               vcl::MB_OK | vcl::MB_ICONERROR);
            SetFindRange({{-1, -1}, {-1, -1}});
            // This return skips the reset at the end of the method, so Start is reset here too.
            o.Start = 0;
            return;
        }
        bool again = false;
        if (OnFindEnd && !FFindWrapped) OnFindEnd(this, again);
        // Makes the nested DoFind ignore the caret and take the full range. If that pass misses as
        // well, FFindWrapped keeps OnFindEnd from being asked again and the stored range is
        // cleared.
        o.Start = 1;
        if (again) {
            // Wrap around once; a second miss ends the search.
            FFindWrapped = true;
            DoFind();
        } else {
            SetFindRange({{-1, -1}, {-1, -1}});
        }
    }
    o.Start = 0;
}

// Converts the stored hit to display positions, with its ends in order. It works on a copy, so
// FFindRange keeps its document positions.
void TCustomKXTextView::PrepareFindBounds() {
    TKXTextRange f = FFindRange;
    if (vcl::PointLess(f.End, f.Start)) std::swap(f.Start, f.End);
    // Ends on a negative line mark "no hit" and are passed through, since they are no document
    // position to convert.
    FFindDisplay = {f.Start.Y < 0 ? f.Start : PointFromDoc(f.Start),
                    f.End.Y < 0 ? f.End : PointFromDoc(f.End)};
}

// Recomputes the display range on each call, so it follows changes in the layout since the hit was
// found.
bool TCustomKXTextView::IsInsideFindBlock(TPoint P) {
    PrepareFindBounds();
    const TKXTextRange& f = FFindDisplay;
    if (f.Start.X < 0 || f.Start == f.End) return false;
    // The start counts as inside and the end does not: for a hit shown from {3,2} to {7,2},
    // columns 3 to 6 are inside.
    return !vcl::PointLess(P, f.Start) && vcl::PointLess(P, f.End);
}

void TCustomKXTextView::EditGotoLine() {
    if (!Document()) return;
    int line = 0;
    if (ExecuteGotoDialog(GetLineCount(), GetCursorPos().Y, line)) GotoLine(line);
}

// ---- editor commands

TKXCommandList& TCustomKXTextView::Commands() {
    // The list is created with the default commands on first use; the view owns it and callers get
    // a reference.
    if (!FCommands) {
        FCommands = std::make_unique<TKXCommandList>();
        LoadDefaultCommands(FCommands.get());
    }
    return *FCommands;
}

// Commands without a case here count as active, including those ExecCommand ignores.
bool TCustomKXTextView::CommandActive(TKXCommand Command) {
    switch (Command) {
    case kxcCopy:
        return CanCopy();
    case kxcFindNext:
        return !FindOptions().FindText.empty();
    default:
        return true;
    }
}

void TCustomKXTextView::ExecCommand(TKXCommand Command, bool Extend) {
    // In selection mode every movement extends the selection, whatever the caller passed.
    Extend = Extend || FSelectionMode;
    // Bookmarks are numbered from 1, so kxcToggleBookmark0 toggles bookmark 1 and
    // kxcToggleBookmark9 bookmark 10. This needs the ten command values to stay consecutive.
    if (Command >= kxcToggleBookmark0 && Command <= kxcToggleBookmark9) {
        ToggleBookmark(Command - kxcToggleBookmark0 + 1);
        return;
    }
    if (Command >= kxcGotoBookmark0 && Command <= kxcGotoBookmark9) {
        GotoBookMark(Command - kxcGotoBookmark0 + 1);
        return;
    }
    using TMove = void (TCustomKXTextView::*)(bool);
    // Movements share one signature and take Extend, so a new one needs only a row here. The
    // commands in the switch below do not use Extend.
    static constexpr struct {
        TKXCommand Command;
        TMove Move;
    } kMoves[] = {
        {kxcUp, &TCustomKXTextView::MoveUp},
        {kxcDown, &TCustomKXTextView::MoveDown},
        {kxcRight, &TCustomKXTextView::MoveRight},
        {kxcLeft, &TCustomKXTextView::MoveLeft},
        {kxcHome, &TCustomKXTextView::MoveHome},
        {kxcEnd, &TCustomKXTextView::MoveEnd},
        {kxcPageUp, &TCustomKXTextView::MovePageUp},
        {kxcPageDown, &TCustomKXTextView::MovePageDown},
        {kxcViewHome, &TCustomKXTextView::MoveViewHome},
        {kxcViewEnd, &TCustomKXTextView::MoveViewEnd},
        {kxcWordLeft, &TCustomKXTextView::MoveWordLeft},
        {kxcWordRight, &TCustomKXTextView::MoveWordRight},
        {kxcDocumentStart, &TCustomKXTextView::MoveDocumentStart},
        {kxcDocumentEnd, &TCustomKXTextView::MoveDocumentEnd},
        {kxcGotoMatchBrace, &TCustomKXTextView::GotoMatchBrace},
    };
    for (const auto& m : kMoves)
        if (m.Command == Command) {
            (this->*m.Move)(Extend);
            return;
        }
    switch (Command) {
    case kxcCopy: EditCopy(); break;
    case kxcScrollUp: ScrollUp(); break;
    case kxcScrollDown: ScrollDown(); break;
    case kxcGoto: EditGotoLine(); break;
    case kxcFind: EditFind(); break;
    case kxcFindNext: EditFindNext(); break;
    case kxcSelectAll: EditSelectAll(); break;
    case kxcSelectChar: EditSelectChar(); break;
    case kxcSelectCharInclusive: EditSelectCharInclusive(); break;
    case kxcSelectHighLight: EditSelectHighLight(); break;
    case kxcSelectColumn: EditSelectColumn(); break;
    case kxcSelectLine: EditSelectLine(); break;
    case kxcSelectSwapAnchor: EditSelectSwapAnchor(); break;
    case kxcSelectPara: EditSelectPara(); break;
    case kxcToggleViewControlChars:
        SetViewWhiteSpace(!FViewWhiteSpace);
        // Reads the field after the setter above has run, so line ends follow the white space
        // setting instead of toggling on their own.
        SetViewLineEnds(FViewWhiteSpace);
        break;
    case kxcToggleViewLineNumbers: SetViewLineNumbers(!FViewLineNumbers); break;
    case kxcToggleContraction: EditToggleContraction(); break;
    case kxcExpand: EditExpand(); break;
    case kxcCollapse: EditCollapse(); break;
    case kxcExpandAll: EditExpandAll(); break;
    case kxcCollapseAll: EditCollapseAll(); break;
    default: break; // the editing commands and those without an effect
    }
}

} // namespace kx
