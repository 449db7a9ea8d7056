// The undo/redo history of the text document.
#include "kxtextedit/KXTextDoc.h"

#include <exception>
#include <optional>

namespace kx {

namespace {
// Keeps text edits and selection moves as one flat vector of entries and replays them through the
// document's internal insert and delete calls. FIndex splits the vector: entries below it can be
// undone, those from it on can be redone. A step is a run of entries whose first carries
// ukGroupStart, so undo walks back to such an entry and redo walks on to the next one. A step is
// opened with BeginUndoGroup, filled by AddUndoEntry and closed by FlushUndoGroup; TKXUndoGroup
// ties the pair to a scope. The document's own methods at the end forward to the list.
constexpr const char* kReasonTexts[kUndoReasonCount] = {
    "Unbekannt",
    "Einfügen",
    "Auswahl löschen",
    "Ausschneiden",
    "Eingabe",
    "Backspace",
    "Einzug",
    "Drag & Drop",
    "Ersetzen",
    "Alles ersetzen",
    "Löschen",
    "Automatischer Einzug",
    "Auto Vervollständigung",
    "Kleine Buchstaben",
    "Große Buchstaben",
    "Füllen mit Leerzeichen",
    "Zeile einfügen",
    "Zeile löschen",
    "Wort löschen",
    "Auswahl",
    "Auswahl ersetzen",
    "Suchen",
    "Löschen bis Zeilenende",
    "Hinzufügen",
};
constexpr const char* kNestedGroupError = "Eine Rückgängig-Gruppe ist schon geöffnet (Grund %d)";
constexpr const char* kMismatchError =
    "Der Rückgängig-Verlauf passt nicht zum Text (Eintrag %d); er wurde geleert";
} // namespace

// A reason past the table gets the text of entry 0 instead of reading beyond the array.
const char* UndoReasonText(uint8_t reason) {
    return reason < kUndoReasonCount ? kReasonTexts[reason] : kReasonTexts[0];
}

TUndoRedoList::TUndoRedoList(TKXTextDocument* Document) : FDocument(Document) {}

// The saved mark goes too, so UpdateModified cannot take the modified flag away until the mark is
// set again. A group still open is dropped with its entries; a later flush of it returns at once.
void TUndoRedoList::Clear() {
    FEntries.clear();
    FIndex = 0;
    FSavedIndex = 0;
    FSavedValid = false;
    FGroupOpen = false;
    FNewGroup = false;
}

// Runs before an entry is appended: first the redo part is cut off, then room is made under FLimit
// by dropping the oldest whole step.
void TUndoRedoList::FreeUnusedEntries() {
    if (FIndex < Count()) {
        FEntries.resize(size_t(FIndex));
        // A one-entry group directly below the undo position goes with the redo
        // part only when it holds a lone selection record (a find step): a
        // one-entry group that changed text must stay undoable.
        while (FIndex > 0 && FEntries[size_t(FIndex) - 1].GroupStart() &&
               (FEntries[size_t(FIndex) - 1].Kind & ukSelection)) {
            --FIndex;
            FEntries.pop_back();
        }
        // The next entry has to start a step, even in a group begun with Merge: the entries it
        // would have joined may be gone.
        FNewGroup = true;
        // A saved position in the part cut off can't be reached again. With FIndex 6, a mark at 8
        // is lost while one at 6 stays good.
        if (FSavedIndex > FIndex) FSavedValid = false;
    }
    if (Count() >= FLimit) {
        size_t drop = 0;
        // Counts the entries of the oldest step. With steps starting at 0, 3 and 5 it stops at 3,
        // so entry 3 becomes the new entry 0 and is again a group start, as Undo demands.
        do {
            ++drop;
        } while (drop < FEntries.size() && !FEntries[drop].GroupStart());
        if (FGroupOpen && !FNewGroup && drop == FEntries.size()) {
            // The open group alone outgrows the limit: keeping its tail would
            // let an undo restore only part of one step. The step cannot be
            // undone; nothing of it (or before it) is kept.
            FEntries.clear();
            FIndex = 0;
            FGroupOverflow = true;
            FSavedValid = false;
            return;
        }
        FEntries.erase(FEntries.begin(), FEntries.begin() + long(drop));
        FIndex -= int(drop);
        // An open group goes on as one step; the older ones left before it.
        if (!FGroupOpen) FNewGroup = true;
        // FSavedIndex is not moved with the entries, so it no longer names the saved state.
        FSavedValid = false;
    }
}

void TUndoRedoList::AddUndoEntry(dv::TView* View, int Kind, uint8_t Reason, std::string Text,
                                 const TKXTextRange& Range, const TKXTextRange& OldSel) {
    const TKXUndoKind k = Kind == 0 ? ukInsert : Kind == 1 ? ukDelete : ukSelection;
    AddUndoEntry(View, k, Reason, std::move(Text), Range, OldSel);
}

void TUndoRedoList::AddUndoEntry(dv::TView* View, TKXUndoKind Kind, uint8_t Reason,
                                 std::string Text, const TKXTextRange& Range,
                                 const TKXTextRange& OldSel) {
    FDocument->CheckNotNotifying();
    FreeUnusedEntries();
    if (FGroupOpen && FGroupOverflow) return; // the rest of a step too large to undo
    // A group start passed in by the caller is masked out; where a step starts is decided below.
    uint8_t bits = Kind & (ukInsert | ukDelete | ukSelection);
    if (!bits) bits = ukSelection;
    std::optional<TKXUndoGroup> group;
    // With no group open, the entry gets one of its own. It lives until this method returns, so
    // its flush finds the entry already stored and FIndex past it.
    if (!FGroupOpen) group.emplace(*FDocument, View, Reason, false);
    if (FNewGroup) {
        bits |= ukGroupStart;
        FNewGroup = false;
    }
    // The entry takes the reason the group was opened with, not the one passed in, so a step has
    // one name.
    FEntries.push_back(TUndoRedoEntry{bits, FGroupReason, std::move(Text), Range, OldSel});
    FIndex = Count();
}

// With Merge the next entry gets no start mark and is undone together with the step before it. On
// an empty history Merge is ignored, since entry 0 must start a step.
void TUndoRedoList::BeginUndoGroup(uint8_t Reason, bool Merge) {
    if (FGroupOpen) FDocument->Error(kNestedGroupError, Reason);
    FGroupOpen = true;
    FGroupOverflow = false;
    FNewGroup = !(Merge && FIndex > 0);
    FGroupReason = Reason;
}

void TUndoRedoList::FlushUndoGroup(dv::TView* View) {
    if (!FGroupOpen) return;
    // The view hears of the flush while the group is still open; the group
    // closes also when the view's handling throws.
    struct TClose {
        bool& Open;
        ~TClose() { Open = false; }
    } close{FGroupOpen};
    if (View && FIndex > 0) {
        // An entry added while the view handles the flush starts a step of its own.
        FNewGroup = true;
        const TUndoRedoEntry& last = FEntries[size_t(FIndex) - 1];
        TKXFlushUndoGroupContext ctx;
        ctx.Text = last.Text;
        ctx.Reason = last.Reason;
        ctx.Range = last.OldSel;
        View->UpdateView(View, &ctx, uhFlushUndoGroup);
    }
}

// Takes the modified flag away when the position is back at the saved one, and sets it only if
// text changed: undoing mere selection records leaves an unmodified document so. Saved at 4, undo
// from 6 to 4 clears the flag and one further text undo sets it.
void TUndoRedoList::UpdateModified(bool changedText) {
    if (FDocument->Modified() && FSavedValid && FIndex == FSavedIndex) {
        FDocument->SetModified(false);
    } else if (changedText && !FDocument->Modified() && (!FSavedValid || FIndex != FSavedIndex)) {
        FDocument->SetModified(true);
    }
}

// The history is emptied before the error is raised, so entries that don't fit can't be replayed.
// Undo and Redo rely on this not returning.
void TUndoRedoList::Mismatch(int i) {
    Clear();
    FDocument->SetModified(true);
    FDocument->Error(kMismatchError, i);
    // Error never returns; this holds if an override forgets to throw.
    throw EKXTextDocumentException(vcl::Format(kMismatchError, i));
}

bool TUndoRedoList::Apply(int i, bool undo) {
    // A copy: the edit's notification runs code outside the history.
    const TUndoRedoEntry e = FEntries[size_t(i)];
    // Undoing a deletion and redoing an insertion put text in; the other two cases take it out.
    const bool insertBack = (e.Kind & ukDelete) ? undo : !undo;
    if (insertBack) {
        if (!FDocument->ValidPoint(e.Range.Start)) return false;
        TPoint p = e.Range.Start;
        FDocument->InternalInsertText(nullptr, p, std::string_view(e.Text));
        return p == e.Range.End;
    }
    std::string now;
    if (!FDocument->ValidPoint(e.Range.Start) || !FDocument->ValidPoint(e.Range.End) ||
        e.Range.Start.Y == FDocument->Count() || e.Range.End.Y == FDocument->Count() ||
        vcl::PointLess(e.Range.End, e.Range.Start))
        return false;
    // The text is compared before anything is deleted, so a range that holds other text is left
    // alone.
    FDocument->GetText(e.Range, false, now);
    if (now != e.Text) return false;
    FDocument->InternalDeleteText(nullptr, e.Range.Start, e.Range.End);
    return true;
}

bool TUndoRedoList::Undo(TPoint& SelStart, TPoint& SelEnd) {
    if (!FDocument) return false;
    FDocument->CheckNotNotifying();
    if (!CanUndo()) return false;
    if (!FEntries[0].GroupStart()) Mismatch(0);
    dv::TWaitCursor wait;
    // The selection at the very top is in no entry's OldSel; Redo needs it when it gets back to
    // the end.
    if (FIndex == Count()) FTopSel = TKXTextRange{SelStart, SelEnd};
    bool changed = false;
    for (;;) {
        const int i = --FIndex;
        const uint8_t kind = FEntries[size_t(i)].Kind;
        if (kind & (ukInsert | ukDelete)) {
            if (!Apply(i, true)) Mismatch(i);
            changed = true;
        }
        // Overwritten for each entry, so the caller ends up with the selection from before the
        // step's first entry. With steps at 0 and 3 and FIndex 5, entries 4 and 3 are undone and
        // FIndex stays at 3.
        SelStart = FEntries[size_t(i)].OldSel.Start;
        SelEnd = FEntries[size_t(i)].OldSel.End;
        if ((kind & ukGroupStart) || i == 0) break;
    }
    UpdateModified(changed);
    return true;
}

bool TUndoRedoList::Redo(TPoint& SelStart, TPoint& SelEnd) {
    if (!FDocument) return false;
    FDocument->CheckNotNotifying();
    if (!CanRedo()) return false;
    if (!FEntries[size_t(FIndex)].GroupStart()) Mismatch(FIndex);
    dv::TWaitCursor wait;
    bool changed = false;
    for (;;) {
        const int i = FIndex;
        if (FEntries[size_t(i)].Kind & (ukInsert | ukDelete)) {
            if (!Apply(i, false)) Mismatch(i);
            changed = true;
        }
        FIndex = i + 1;
        if (FIndex == Count()) {
            SelStart = FTopSel.Start;
            SelEnd = FTopSel.End;
            break;
        }
        // The selection after a step is the one recorded before the next entry.
        SelStart = FEntries[size_t(FIndex)].OldSel.Start;
        SelEnd = FEntries[size_t(FIndex)].OldSel.End;
        if (FEntries[size_t(FIndex)].GroupStart()) break;
    }
    UpdateModified(changed);
    return true;
}

// ---- the guard

TKXUndoGroup::TKXUndoGroup(TKXTextDocument& Document, dv::TView* View, uint8_t Reason, bool Merge)
    : FDocument(Document), FView(View), FExceptions(std::uncaught_exceptions()) {
    FDocument.BeginUndoGroup(Reason, Merge);
}

TKXUndoGroup::~TKXUndoGroup() noexcept(false) {
    if (!FOpen) return;
    if (std::uncaught_exceptions() > FExceptions) {
        // Leaving by an exception: close without a notification, which could
        // throw again.
        FOpen = false;
        FDocument.FlushUndoGroup(nullptr);
        return;
    }
    Flush();
}

void TKXUndoGroup::Flush() {
    if (!FOpen) return;
    // Cleared before the call: if the view throws, the destructor does not flush a second time.
    FOpen = false;
    FDocument.FlushUndoGroup(FView);
}

int TUndoRedoList::UndoGroupCount() const {
    int n = 0;
    for (int i = 0; i < FIndex; ++i) n += FEntries[size_t(i)].GroupStart();
    return n;
}

int TUndoRedoList::RedoGroupCount() const {
    int n = 0;
    for (int i = FIndex; i < Count(); ++i) n += FEntries[size_t(i)].GroupStart();
    return n;
}

// Index 0 is the oldest step. The index counts down at group starts alone, so with starts at 0 and
// 3, index 1 names entry 3; one out of range gives an empty string.
std::string TUndoRedoList::UndoName(int i) const {
    for (int k = 0; k < FIndex; ++k)
        if (FEntries[size_t(k)].GroupStart() && i-- == 0)
            return UndoReasonText(FEntries[size_t(k)].Reason);
    return {};
}

// Index 0 is the step that Redo would take next.
std::string TUndoRedoList::RedoName(int i) const {
    for (int k = FIndex; k < Count(); ++k)
        if (FEntries[size_t(k)].GroupStart() && i-- == 0)
            return UndoReasonText(FEntries[size_t(k)].Reason);
    return {};
}

// ---- the document's side

bool TKXTextDocument::Undo(TPoint& SelStart, TPoint& SelEnd) {
    if (RefuseWhileSaving()) return false;
    return FUndoList.Undo(SelStart, SelEnd);
}

bool TKXTextDocument::Redo(TPoint& SelStart, TPoint& SelEnd) {
    if (RefuseWhileSaving()) return false;
    return FUndoList.Redo(SelStart, SelEnd);
}

void TKXTextDocument::EmptyUndoBuffer() {
    // Undo and Redo go on reading the entries after an edit's notification, so the list must not
    // be emptied from inside one.
    CheckNotNotifying();
    FUndoList.Clear();
}
int TKXTextDocument::GetUndoCount() const {
    return FUndoList.UndoGroupCount();
}
int TKXTextDocument::GetRedoCount() const {
    return FUndoList.RedoGroupCount();
}
std::string TKXTextDocument::GetUndoName(int Index) const {
    return FUndoList.UndoName(Index);
}
std::string TKXTextDocument::GetRedoName(int Index) const {
    return FUndoList.RedoName(Index);
}

void TKXTextDocument::BeginUndoGroup(uint8_t Reason, bool Merge) {
    FUndoList.BeginUndoGroup(Reason, Merge);
}

void TKXTextDocument::FlushUndoGroup(dv::TView* View) {
    FUndoList.FlushUndoGroup(View);
}

void TKXTextDocument::AddUndoEntry(dv::TView* View, int Kind, uint8_t Reason, std::string Text,
                                   const TKXTextRange& Range, const TKXTextRange& OldSel) {
    FUndoList.AddUndoEntry(View, Kind, Reason, std::move(Text), Range, OldSel);
}

void TKXTextDocument::AddUndoEntry(dv::TView* View, TKXUndoKind Kind, uint8_t Reason,
                                   std::string Text, const TKXTextRange& Range,
                                   const TKXTextRange& OldSel) {
    FUndoList.AddUndoEntry(View, Kind, Reason, std::move(Text), Range, OldSel);
}

} // namespace kx
