// The undo/redo history of the text document.
#include "kxtextedit/KXTextDoc.h"

#include <cassert>

namespace kx {

namespace {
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
} // namespace

const char* UndoReasonText(uint8_t reason) {
    return reason < kUndoReasonCount ? kReasonTexts[reason] : kReasonTexts[0];
}

TUndoRedoList::TUndoRedoList(TKXTextDocument* Document) : FDocument(Document) {}

void TUndoRedoList::Clear() {
    FEntries.clear();
    FIndex = 0;
    FSavedIndex = 0;
    FSavedValid = false;
    FGroupOpen = false;
    FNewGroup = false;
}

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
        FNewGroup = true;
        if (FSavedIndex > FIndex) FSavedValid = false;
    }
    if (Count() >= kLimit) {
        size_t drop = 0;
        do {
            ++drop;
        } while (drop < FEntries.size() && !FEntries[drop].GroupStart());
        FEntries.erase(FEntries.begin(), FEntries.begin() + long(drop));
        FIndex -= int(drop);
        FNewGroup = true;
        FSavedValid = false;
    }
}

void TUndoRedoList::AddUndoEntry(dv::TView* View, int Kind, uint8_t Reason, std::string Text,
                                 const TKXTextRange& Range, const TKXTextRange& OldSel) {
    FreeUnusedEntries();
    uint8_t bits = Kind == 0 ? ukInsert : Kind == 1 ? ukDelete : ukSelection;
    bool opened = false;
    if (!FGroupOpen) {
        BeginUndoGroup(Reason, false);
        opened = true;
    }
    if (FNewGroup) {
        bits |= ukGroupStart;
        FNewGroup = false;
    }
    FEntries.push_back(TUndoRedoEntry{bits, FGroupReason, std::move(Text), Range, OldSel});
    FIndex = Count();
    if (opened) FlushUndoGroup(View);
}

void TUndoRedoList::BeginUndoGroup(uint8_t Reason, bool Merge) {
    assert(!FGroupOpen && "undo groups do not nest");
    FGroupOpen = true;
    FNewGroup = !(Merge && FIndex > 0);
    FGroupReason = Reason;
}

void TUndoRedoList::FlushUndoGroup(dv::TView* View) {
    assert(FGroupOpen && "FlushUndoGroup without an open group");
    if (View && FIndex > 0) {
        FNewGroup = true;
        const TUndoRedoEntry& last = FEntries[size_t(FIndex) - 1];
        TKXFlushUndoGroupContext ctx;
        ctx.Text = last.Text;
        ctx.Reason = last.Reason;
        ctx.Range = last.OldSel;
        View->UpdateView(View, &ctx, uhFlushUndoGroup);
    }
    FGroupOpen = false;
}

void TUndoRedoList::UpdateModified(bool changedText) {
    if (FDocument->Modified() && FSavedValid && FIndex == FSavedIndex) {
        FDocument->SetModified(false);
    } else if (changedText && !FDocument->Modified() && (!FSavedValid || FIndex != FSavedIndex)) {
        FDocument->SetModified(true);
    }
}

bool TUndoRedoList::Undo(TPoint& SelStart, TPoint& SelEnd) {
    if (!FDocument || !CanUndo() || !FEntries[0].GroupStart()) return false;
    dv::TWaitCursor wait;
    if (FIndex == Count()) FTopSel = TKXTextRange{SelStart, SelEnd};
    bool changed = false;
    for (;;) {
        --FIndex;
        const TUndoRedoEntry& e = FEntries[size_t(FIndex)];
        if (e.Kind & ukInsert) {
#ifndef NDEBUG
            std::string now;
            FDocument->GetText(e.Range, false, now);
            assert(now == e.Text && "the inserted text is still in place");
#endif
            FDocument->InternalDeleteText(nullptr, e.Range.Start, e.Range.End);
            changed = true;
        } else if (e.Kind & ukDelete) {
            TPoint p = e.Range.Start;
            FDocument->InternalInsertText(nullptr, p, std::string_view(e.Text));
            assert(p == e.Range.End && "re-insertion ends where the deleted text ended");
            changed = true;
        }
        SelStart = e.OldSel.Start;
        SelEnd = e.OldSel.End;
        if (e.GroupStart() || FIndex == 0) break;
    }
    UpdateModified(changed);
    return true;
}

bool TUndoRedoList::Redo(TPoint& SelStart, TPoint& SelEnd) {
    if (!FDocument || !CanRedo() || !FEntries[size_t(FIndex)].GroupStart()) return false;
    dv::TWaitCursor wait;
    bool changed = false;
    for (;;) {
        const TUndoRedoEntry& e = FEntries[size_t(FIndex)];
        if (e.Kind & ukInsert) {
            TPoint p = e.Range.Start;
            FDocument->InternalInsertText(nullptr, p, std::string_view(e.Text));
            assert(p == e.Range.End && "re-insertion ends where the text ended");
            changed = true;
        } else if (e.Kind & ukDelete) {
#ifndef NDEBUG
            std::string now;
            FDocument->GetText(e.Range, false, now);
            assert(now == e.Text && "the deleted text is in place again");
#endif
            FDocument->InternalDeleteText(nullptr, e.Range.Start, e.Range.End);
            changed = true;
        }
        ++FIndex;
        if (FIndex == Count()) {
            SelStart = FTopSel.Start;
            SelEnd = FTopSel.End;
            break;
        }
        SelStart = FEntries[size_t(FIndex)].OldSel.Start;
        SelEnd = FEntries[size_t(FIndex)].OldSel.End;
        if (FEntries[size_t(FIndex)].GroupStart()) break;
    }
    UpdateModified(changed);
    return true;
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

std::string TUndoRedoList::UndoName(int i) const {
    for (int k = 0; k < FIndex; ++k)
        if (FEntries[size_t(k)].GroupStart() && i-- == 0)
            return UndoReasonText(FEntries[size_t(k)].Reason);
    return {};
}

std::string TUndoRedoList::RedoName(int i) const {
    for (int k = FIndex; k < Count(); ++k)
        if (FEntries[size_t(k)].GroupStart() && i-- == 0)
            return UndoReasonText(FEntries[size_t(k)].Reason);
    return {};
}

// ---- the document's side

bool TKXTextDocument::Undo(TPoint& SelStart, TPoint& SelEnd) {
    return FUndoList.Undo(SelStart, SelEnd);
}

bool TKXTextDocument::Redo(TPoint& SelStart, TPoint& SelEnd) {
    return FUndoList.Redo(SelStart, SelEnd);
}

void TKXTextDocument::EmptyUndoBuffer() {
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

} // namespace kx
