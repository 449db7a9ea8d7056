// The edit view: the text view that edits. Typing and overwriting, deleting
// and backspace, tab and indentation, line operations, case conversion, cut
// and paste (also of column blocks), undo and redo by named groups, automatic
// indentation after a line break, and replacing found text.
//
// Every change runs inside one undo group (TKXUndoGroup) that opens with a
// record of the caret and selection, so undoing the group brings them back;
// the group merges with the previous one when the last operation was of the
// same kind (LastEditKind), so a word typed in one go is one undo step.
//
// In a document shown as UTF-8 typed and pasted text goes in as UTF-8 bytes
// and backspace, delete and overwrite take whole characters; the clipboard
// then carries UTF-8, otherwise Windows-1252. A read-only view or document
// refuses every change and keeps caret and selection as they are.
#pragma once

#include "kxtextedit/KXTextVw.h"

#include <string>
#include <string_view>

namespace kx {

// The tags of LastEditKind (0 and 255 match none).
enum TKXEditKind : uint8_t {
    ekNone = 0,
    ekLineBreak,
    ekTab,
    ekBlank,
    ekWord,
    ekOther,
    ekBackspace,
    ekDelete,
    ekCut,
    ekPaste,
    ekIndent,
    ekUnIndent,
    ekInsertLine,
    ekDeleteLine,
    ekDeleteWord,
    ekDeleteToLineEnd,
    ekCase,
    ekReplace,
    ekReplaceAll,
    ekReset = 255,
};

class TCustomKXEditView : public TCustomKXTextView {
    VCL_DECLARE_CLASS(TCustomKXEditView, TCustomKXTextView)
public:
    explicit TCustomKXEditView(vcl::TComponent* AOwner = nullptr);
    ~TCustomKXEditView() override;

    // ---- properties
    bool AutoHideCursor() const { return FAutoHideCursor; }
    void SetAutoHideCursor(bool v) { FAutoHideCursor = v; }
    bool OvrMode() const { return FOvrMode; }
    void SetOvrMode(bool v);
    // The view's own flag or the document's read-only state.
    bool ReadOnly() const;
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool DisableBSAtSOL() const { return FDisableBSAtSOL; }
    void SetDisableBSAtSOL(bool v) { FDisableBSAtSOL = v; }
    bool InsertTabs() const { return FInsertTabs; }
    void SetInsertTabs(bool v) { FInsertTabs = v; }
    bool IndentWithTab() const { return FIndentWithTab; }
    void SetIndentWithTab(bool v) { FIndentWithTab = v; }
    unsigned IndentCount() const { return FIndentCount; }
    void SetIndentCount(unsigned v) { FIndentCount = v; }
    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool v) { FAutoIndent = v; }
    bool AutoTab() const { return FAutoTab; }
    void SetAutoTab(bool v) { FAutoTab = v; }
    bool SaveSpaces() const { return FSaveSpaces; }
    void SetSaveSpaces(bool v);
    bool PointerHidden() const { return FPointerHidden; }

    vcl::TNotifyEvent OnOvrModeChanged;

    // ---- operations, in slot order
    virtual void EditCut();
    virtual void EditDelete();
    virtual void EditPaste();
    virtual void EditUndo();
    virtual void EditRedo();
    virtual bool DeleteCurrentSelection();
    // Inserts Text at Pos (a document point) and moves Pos behind it; with
    // Fill a position beyond its line's end is reached by gap filling first.
    virtual void InsertText(const TKXTextRange& UndoRange, vcl::TPoint& Pos, bool Fill,
                            uint8_t Kind, std::string_view Text);
    virtual void ToggleOvrMode();
    virtual void EditDeleteBack();
    virtual void EditTab();
    virtual void EditUnTab();
    virtual void EditIndent(bool WithTab);
    virtual void EditUnIndent();
    virtual void EditDeleteLine();
    virtual void EditDeleteWord();
    virtual void EditInsertLine();
    virtual void EditDeleteToLineEnd();
    virtual void EditLowerCase() { EditUpperLowerCase(false); }
    virtual void EditUpperCase() { EditUpperLowerCase(true); }
    virtual void EditUpperLowerCase(bool Upper);
    virtual void EditReplace();
    virtual void EditInsertCodeTemplate() {}

    // Typing one character (what a key press does): a line break for '\r',
    // else a character of 32 and up. Ch is Unicode; in a document not shown
    // as UTF-8 a character without a Windows-1252 byte is dropped.
    void TypeChar(char32_t Ch);

    // ---- replace (on the global FindOptions)
    virtual void KXReplaceEvent();
    // Returns the number of replacements.
    virtual int KXReplaceAllEvent();
    virtual bool DoReplaceRange(TKXTextRange Range, std::string_view Text, uint8_t UndoKind);

    // ---- overrides
    void SetDocument(dv::TCustomDocument* Doc) override;
    void DoUpdateView(dv::TView* Source, dv::TUpdateContext* Context, uint32_t Flags) override;
    void Cut() override { EditCut(); }
    void Paste() override { EditPaste(); }
    void Delete() override { EditDelete(); }
    bool CanCut() override;
    bool CanPaste() override;
    bool CanDelete() override;
    bool CanUndo() override;
    bool CanRedo() override;
    void EmtyUndoBuffer() override;
    bool Undo() override;
    bool Redo() override;
    int GetUndoCount() override;
    int GetRedoCount() override;
    std::string GetUndoName(int Index) override;
    std::string GetRedoName(int Index) override;
    void ResetView() override;
    void InitFindOptions() override;
    void ExecCommand(TKXCommand Command, bool Extend) override;
    bool CommandActive(TKXCommand Command) override;
    vcl::TCursor GetCursorAt(int X, int Y) override;
    void KeyDown(uint16_t& Key, vcl::TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyPressW(char32_t& Ch) override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;

protected:
    // The view-level undo bracket: the document's group, opened with a record
    // of caret and selection; closed on every way out of its scope.
    class TEditGroup {
    public:
        TEditGroup(TCustomKXEditView& View, uint8_t Kind, bool Merge);
        void Flush() { FGroup.Flush(); }

    private:
        TKXUndoGroup FGroup;
    };
    // Whether a change may go ahead (a document, not read-only).
    bool CanEdit() const;
    // The anchor follows the caret at P, the selection collapses, the caret
    // is made visible.
    void PlaceCaret(vcl::TPoint P);
    // The selection as the undo range of an entry.
    TKXTextRange UndoSel() const { return GetCursorSelection(); }
    // A non-empty selection (stream) or a block wider than zero (column).
    bool SelectionToDelete();
    void DeleteRange(TKXTextRange R, uint8_t Kind);
    // Bytes of one typed character (UTF-8 or cp1252); false when none.
    bool CharBytes(char32_t Ch, std::string& Bytes) const;
    // The gap filler from visual column From to To.
    std::string Filler(int From, int To, bool BlanksOnly) const;
    void AutoIndentAfterBreak(int BreakLine, int BreakColumn);
    int AutoTabWidth(vcl::TPoint Caret, int C0);
    void ColumnPaste(const std::string& Text, bool OwnBlock);
    // Indent (Text) or unindent the selected lines, widened to whole lines
    // in stream mode.
    void IndentLines(bool Unindent, const std::string& Text);
    // Undo or redo; the range it returns becomes the selection.
    void UndoRedo(bool Redo);
    // One pass of replace-all over Range; see KXEditVw_Replace.cpp.
    int ReplacePass(TKXTextRange Range, bool Backward, int& First, int& Last);
    int ReplaceInLine(const TKXTextRange& Match, int WindowEnd);

private:
    bool FAutoHideCursor = true;
    bool FOvrMode = false;
    bool FReadOnly = false;
    bool FDisableBSAtSOL = false;
    bool FInsertTabs = false;
    bool FIndentWithTab = true;
    unsigned FIndentCount = 2;
    bool FAutoIndent = true;
    bool FAutoTab = false;
    bool FSaveSpaces = false;
    bool FPointerHidden = false;
    // The last key down was used, so its character is not typed.
    bool FKeyUsed = false;
    // Gap filling with blanks only (a character typed right after a blank).
    bool FFillBlanksOnly = false;
};

class TKXEditView : public TCustomKXEditView {
    VCL_DECLARE_CLASS(TKXEditView, TCustomKXEditView)
public:
    explicit TKXEditView(vcl::TComponent* AOwner = nullptr) : TCustomKXEditView(AOwner) {}
};

} // namespace kx
