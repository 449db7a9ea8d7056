// The editor's text document: lines of single-byte characters with per-line
// display data, change broadcast to the views, lazy parsing through the parser
// chosen by file name, loading and saving, and the undo/redo history.
//
// Every text change goes through InsertText/DeleteText (or their internal
// forms, which undo and redo use); each sends one update hint with a context
// that tells the views how to move their positions.
#pragma once

#include "dvvcl/DVDocuments.h"
#include "kxtextedit/KXLineRec.h"
#include "kxtextedit/KXLineStore.h"
#include "platform/core/Types.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct re_pattern_buffer;

namespace kx {

using vcl::TPoint;
class TKXParser;
class TKXTextDocument;

struct TKXTextRange {
    TPoint Start;
    TPoint End;
    friend bool operator==(const TKXTextRange&, const TKXTextRange&) = default;
};

enum TKXCRLFStyle : uint8_t { crlfDos, crlfUnix, crlfMac };
enum TKXDefaultCRLFStyle : uint8_t { crlfdAutomatic, crlfdDos, crlfdUnix, crlfdMac };

// Update hint bits.
enum : uint32_t {
    uhTextLength = 0x0001,
    uhLineCount = 0x0002,
    uhSingleLine = 0x0004,
    uhReset = 0x0010,
    uhFlushUndoGroup = 0x0020,
    uhTextChanged = 0x0040,
    uhReparseAll = 0x0080,
    uhBookmark = 0x0100,
    uhBreakpoint = 0x0200,
    uhLinesInserted = 0x0400,
    uhLinesDeleted = 0x0800,
    uhFileEvent = 0x1000,
    // Lines re-parsed after the change that was notified (in idle time or on
    // demand): the text context's FirstValidated..LastValidated; the text and
    // the line count are unchanged.
    uhReparsed = 0x2000,

    // The hints of the two edit primitives (the re-parse after the edit may
    // still clear uhSingleLine).
    uhTextEdit = uhTextChanged | uhTextLength,
    // 0x443: an insertion that created lines.
    uhInsertLines = uhLinesInserted | uhTextEdit | uhLineCount,
    // 0x445: an insertion within one line.
    uhInsertInLine = uhLinesInserted | uhTextEdit | uhSingleLine,
    // 0x843: a deletion that spanned lines.
    uhDeleteLines = uhLinesDeleted | uhTextEdit | uhLineCount,
    // 0x845: a deletion within one line.
    uhDeleteInLine = uhLinesDeleted | uhTextEdit | uhSingleLine,
};
static_assert(uhInsertLines == 0x443 && uhInsertInLine == 0x445 && uhDeleteLines == 0x843 &&
              uhDeleteInLine == 0x845);

// Undo reasons; the display texts are in UndoReasonText.
enum TKXUndoReason : uint8_t {
    urUnknown,
    urPaste,
    urDeleteSelection,
    urCut,
    urTyping,
    urBackspace,
    urIndent,
    urDragDrop,
    urReplace,
    urReplaceAll,
    urDelete,
    urAutoIndent,
    urAutoComplete,
    urLowerCase,
    urUpperCase,
    urFillSpaces,
    urInsertLine,
    urDeleteLine,
    urDeleteWord,
    urSelection,
    urReplaceSelection,
    urFind,
    urDeleteToEol,
    urAppend,
};
constexpr int kUndoReasonCount = 24;
const char* UndoReasonText(uint8_t reason);

VCL_DECLARE_EXCEPTION(EKXTextDocumentException, vcl::Exception);

class TKXTextUpdateContext : public dv::TUpdateContext {
    VCL_DECLARE_CLASS(TKXTextUpdateContext, dv::TUpdateContext)
public:
    int StartLine = 0;
    TPoint StartPos;
    TPoint EndPos;
    int FirstValidated = -1;
    int LastValidated = -1;
    virtual void RecalcPoint(TPoint& P) const {}
    void RecalcRange(TKXTextRange& R) const {
        RecalcPoint(R.Start);
        RecalcPoint(R.End);
    }
};

class TKXDeleteContext : public TKXTextUpdateContext {
    VCL_DECLARE_CLASS(TKXDeleteContext, TKXTextUpdateContext)
public:
    int LineCount = 0; // lines removed
    void RecalcPoint(TPoint& P) const override;
};

class TKXInsertContext : public TKXDeleteContext {
    VCL_DECLARE_CLASS(TKXInsertContext, TKXDeleteContext)
public:
    // LineCount: lines created.
    void RecalcPoint(TPoint& P) const override;
};

class TKXFlushUndoGroupContext : public dv::TUpdateContext {
    VCL_DECLARE_CLASS(TKXFlushUndoGroupContext, dv::TUpdateContext)
public:
    std::string Text;
    uint8_t Reason = 0;
    TKXTextRange Range;
};

class TKXUpdateBookmarkContext : public dv::TUpdateContext {
    VCL_DECLARE_CLASS(TKXUpdateBookmarkContext, dv::TUpdateContext)
public:
    int Line = -1;      // got the bookmark
    int OtherLine = -1; // lost it; -1 none
};

class TKXUpdateLineContex : public dv::TUpdateContext {
    VCL_DECLARE_CLASS(TKXUpdateLineContex, dv::TUpdateContext)
public:
    int Line = -1;
};

class TKXUpdateBreakpointContext : public TKXUpdateLineContex {
    VCL_DECLARE_CLASS(TKXUpdateBreakpointContext, TKXUpdateLineContex)
};

// A view that shows rows of a text document. The re-parse after an edit runs
// only as far as the last document line such a view shows; the rest is
// re-parsed in idle slices or when a line is read.
class IKXLinesShown {
public:
    virtual ~IKXLinesShown() = default;
    // The first and last document lines shown, as the document was before
    // the change being notified; false when none are shown.
    virtual bool LinesShown(int& First, int& Last) = 0;
};

// ---- undo and redo

// The kind bits of an entry. AddUndoEntry takes the kind as a number
// (0 insert, 1 delete, 2 selection record) or as one of the first three bits.
enum TKXUndoKind : uint8_t { ukInsert = 1, ukDelete = 2, ukSelection = 4, ukGroupStart = 8 };

struct TUndoRedoEntry {
    uint8_t Kind = 0; // TKXUndoKind bits
    uint8_t Reason = 0;
    std::string Text;    // lines joined by LF
    TKXTextRange Range;  // inserted range / deleted range before deletion / given range
    TKXTextRange OldSel; // the selection before the change
    bool GroupStart() const { return Kind & ukGroupStart; }
};

// The consistency checks of Undo and Redo (group starts where a group must
// start, the recorded text in place) run in every build. When one fails,
// the history is emptied, the document is left modified and the document's
// error is raised; the text may have been changed by the steps before.
class TUndoRedoList {
public:
    static constexpr int kLimit = 65535;
    explicit TUndoRedoList(TKXTextDocument* Document);

    void Clear();
    void AddUndoEntry(dv::TView* View, TKXUndoKind Kind, uint8_t Reason, std::string Text,
                      const TKXTextRange& Range, const TKXTextRange& OldSel);
    // Kind: 0 insert, 1 delete, 2 selection record.
    void AddUndoEntry(dv::TView* View, int Kind, uint8_t Reason, std::string Text,
                      const TKXTextRange& Range, const TKXTextRange& OldSel);
    // Opening a group while one is open raises the document's error.
    void BeginUndoGroup(uint8_t Reason, bool Merge);
    // Closes the open group; without one it does nothing.
    void FlushUndoGroup(dv::TView* View);
    bool Undo(TPoint& SelStart, TPoint& SelEnd);
    bool Redo(TPoint& SelStart, TPoint& SelEnd);
    bool CanUndo() const { return FIndex > 0; }
    bool CanRedo() const { return FIndex < Count(); }
    void Sync() {
        FSavedIndex = FIndex;
        FSavedValid = true;
    }
    int Count() const { return int(FEntries.size()); }
    const TUndoRedoEntry& Entries(int i) const { return FEntries.at(size_t(i)); }
    int Index() const { return FIndex; }
    bool GroupOpen() const { return FGroupOpen; }
    void FreeUnusedEntries();
    int UndoGroupCount() const;
    int RedoGroupCount() const;
    std::string UndoName(int i) const;
    std::string RedoName(int i) const;
    // The most entries kept (kLimit); smaller in tests.
    int Limit() const { return FLimit; }
    void SetLimit(int n) { FLimit = n < 1 ? 1 : n; }

private:
    // A deque: at the limit the oldest entries leave from the front in O(1).
    std::deque<TUndoRedoEntry> FEntries;
    int FIndex = 0;
    int FSavedIndex = 0;
    bool FSavedValid = false;
    TKXTextDocument* FDocument;
    bool FGroupOpen = false;
    bool FNewGroup = false;
    bool FGroupOverflow = false; // the open group outgrew the limit: not recorded
    uint8_t FGroupReason = 0;
    TKXTextRange FTopSel;
    int FLimit = kLimit;
    void UpdateModified(bool changedText);
    // Applies (undo) or re-applies entry i; false when the text does not
    // match the entry.
    bool Apply(int i, bool undo);
    [[noreturn]] void Mismatch(int i);
};

// Opens an undo group and closes it on every way out of the scope. The
// normal way out (or Flush) sends the flush notification to the view; a way
// out by an exception closes the group without one.
class TKXUndoGroup {
public:
    TKXUndoGroup(TKXTextDocument& Document, dv::TView* View, uint8_t Reason, bool Merge);
    ~TKXUndoGroup() noexcept(false);
    TKXUndoGroup(const TKXUndoGroup&) = delete;
    TKXUndoGroup& operator=(const TKXUndoGroup&) = delete;
    // Closes the group now.
    void Flush();

private:
    TKXTextDocument& FDocument;
    dv::TView* FView;
    int FExceptions;
    bool FOpen = true;
};

// ---- the document

class TKXTextDocument : public dv::TCustomDocument {
    VCL_DECLARE_CLASS(TKXTextDocument, dv::TCustomDocument)
public:
    static constexpr int kMaxCapacity = 134217727; // 2^27 - 1 lines
    static constexpr size_t kReadBlock = 65356;

    explicit TKXTextDocument(vcl::TComponent* AOwner = nullptr);
    ~TKXTextDocument() override;

    // Overrides of the document.
    void SetFilename(std::string_view name, bool addToRecentFiles) override;
    void Serialize(dv::TArchive& archive) override;
    void DoFileEvent() override;
    bool DoNewDocument() override;
    bool DoSaveDocument(std::string_view name) override;
    void UpdateAllViews(dv::TView* Source, dv::TUpdateContext* Context, uint32_t Flags) override;
    void DeleteContents() override;
    // The bytes a save writes, trailing white space counted.
    int64_t SaveSizeHint() override;
    // The whole text with the line ends in use and trailing white space kept
    // (KXTextDoc_Recovery.cpp).
    bool GetRecoveryText(std::string& text) override;
    // Pos counts lines.
    bool GetRecoveryPiece(int64_t& Pos, std::string& Out, size_t MaxBytes) override;
    int64_t RecoverySize() override { return SaveSizeHint(); }

    // Parsing and errors.
    virtual void ParseLine(int Index);
    [[noreturn]] virtual void Error(std::string_view Fmt, int64_t Arg);

    // Reading text.
    virtual void GetText(TPoint Start, TPoint End, std::string& S, bool WithLineEnds);
    void GetText(const TKXTextRange& R, bool WithLineEnds, std::string& S) {
        GetText(R.Start, R.End, S, WithLineEnds);
    }
    virtual int64_t GetTextLen(TPoint Start, TPoint End, bool WithLineEnds);
    int64_t GetTextLen(const TKXTextRange& R, bool WithLineEnds) {
        return GetTextLen(R.Start, R.End, WithLineEnds);
    }
    int64_t GetTextLen();

    // Undo and redo.
    virtual bool Undo(TPoint& SelStart, TPoint& SelEnd);
    bool Undo(TKXTextRange& R) { return Undo(R.Start, R.End); }
    virtual bool Redo(TPoint& SelStart, TPoint& SelEnd);
    bool Redo(TKXTextRange& R) { return Redo(R.Start, R.End); }
    virtual void EmptyUndoBuffer();
    virtual int GetUndoCount() const;
    virtual int GetRedoCount() const;
    virtual std::string GetUndoName(int Index) const;
    virtual std::string GetRedoName(int Index) const;
    virtual void BeginUndoGroup(uint8_t Reason, bool Merge);
    virtual void FlushUndoGroup(dv::TView* View);
    bool CanUndo() const { return FUndoList.CanUndo(); }
    bool CanRedo() const { return FUndoList.CanRedo(); }
    void AddUndoEntry(dv::TView* View, int Kind, uint8_t Reason, std::string Text,
                      const TKXTextRange& Range, const TKXTextRange& OldSel);
    void AddUndoEntry(dv::TView* View, TKXUndoKind Kind, uint8_t Reason, std::string Text,
                      const TKXTextRange& Range, const TKXTextRange& OldSel);
    const TUndoRedoList& UndoList() const { return FUndoList; }
    // For tests: fewer entries than the default limit.
    void SetUndoLimit(int n) { FUndoList.SetLimit(n); }

    // Lines.
    int Count() const { return FLines.Count(); }
    // Raises the capacity error for N below the line count or above kMaxCapacity.
    void SetCapacity(int N);
    int GetLength(int i) const;
    const char* GetpLine(int i);
    std::string_view GetLine(int i);
    const uint8_t* GetpFormat(int i);
    uint16_t GetFlag(int i);
    int32_t GetLevel(int i);
    uint64_t GetCookies(int i);
    int ValidateLines(int Start, bool Reset);
    // The text in pieces of many lines, in order: every line's bytes followed
    // by a NUL byte. Stops when Fn returns false; returns whether it went
    // through. For whole-text checks that would cost a lookup per line.
    bool ForEachTextPiece(const std::function<bool(std::string_view)>& Fn) const;
    int AddLine(std::string_view Text);
    void InsertLine(std::string_view Text, int Index);
    void InsLine(const char* Text, int Len, int Index);
    void Appendline(int Index, const char* Text, int Len);
    void Clear();

    // Re-parse left after an edit: lines whose stored state may no longer
    // follow from the lines above them. Reading a line (formats, flags,
    // level, state) re-parses what is left above it first, so every line
    // read comes out as a parse of the whole text from the top would give.
    bool ParseWorkLeft() const {
        return !FStale.empty() || !FEditStale.empty() || FReparsedFirst >= 0 ||
               FirstLongPending() < Count() || FAheadFrom >= 0 || !FProvisional.empty();
    }
    // Lines are parsed when first read. After this call the idle slices also
    // parse the lines not read yet, top down, and report them with uhReparsed,
    // until every line has been parsed once (a view that folds every block on
    // open needs every line's fold data). Loading and Clear end the request.
    void ParseAllInIdle();
    // Re-parses for at most about MaxMs milliseconds, tells the views which
    // lines were re-parsed (uhReparsed) and returns ParseWorkLeft().
    bool ParseSlice(int MaxMs);
    // Re-parses what is left up to line Line (inclusive).
    void ReparseThrough(int Line);
    // Lines of at least kLongLine bytes are scanned in steps of about
    // kLongStep bytes when the parser can: a view that shows part of such a
    // line has that part parsed (and the line up to it), the rest follows in
    // idle slices. Until the whole line is scanned it stays dirty: reading
    // its formats, flags, level or state through the calls above finishes
    // the scan first, so they always give what a parse in one go gives.
    static constexpr int kLongLine = 256 * 1024;
    static constexpr int kLongStep = 64 * 1024;
    // Whether line i is a long line scanned in steps that is not scanned to
    // its end yet (its formats are right only as far as a part was asked for).
    bool LinePending(int i);
    // The format bytes of line i, right at least for the characters before
    // End; a long line is scanned only as far as that (and the lines above
    // it are parsed). Otherwise GetpFormat.
    const uint8_t* GetpFormatPart(int i, int End);
    // The flags of a pending line as far as they are known without scanning
    // it to the end: lfDirty, lfHasTab (exact) and lfReadOnly as far as it
    // is scanned. Otherwise GetFlag.
    uint16_t GetFlagPart(int i);
    // The level of a pending line as far as it is known without scanning it
    // to the end: the level it starts at. Otherwise GetLevel.
    int32_t GetLevelPart(int i);
    // For tests: smaller long lines and steps.
    void SetLongLineLimits(int LongLine, int Step) {
        FLongLine = LongLine;
        FLongStep = Step;
        FLong.clear();
    }

    // Reads for the screen. A line whose parse would first have to parse
    // more than kFarLines never-parsed lines above it (a jump far into a
    // file just opened) is parsed provisionally instead: from kSyncLines
    // above it, as though the text began there, together with the next
    // kAheadLines. Such lines stay dirty, so every other read still gets the
    // exact parse; idle slices parse down to them and report them with
    // uhReparsed, and the views paint them again.
    // Otherwise (and for a long line being scanned in steps) as
    // GetpFormatPart, GetFlagPart and GetLevelPart.
    const uint8_t* GetpFormatShown(int i, int End = INT_MAX);
    uint16_t GetFlagShown(int i);
    int32_t GetLevelShown(int i);
    static constexpr int kFarLines = 100000;
    static constexpr int kSyncLines = 200;
    static constexpr int kAheadLines = 256;
    // Smaller in tests.
    void SetShownParseLines(int Far, int Sync, int Ahead) {
        FFarLines = Far;
        FSyncLines = Sync;
        FAheadLines = Ahead;
    }
    // Whether reading line i exactly would parse more than kFarLines lines.
    bool FarFromParsed(int i) const;
    // The lines parsed provisionally and not yet exactly (for tests).
    const std::vector<std::pair<int, int>>& Provisional() const { return FProvisional; }
    // Lines an insertion may create and still be parsed whole before its hint.
    static constexpr int kSmallChange = 256;
    // Milliseconds of one idle slice.
    static constexpr int kIdleSliceMs = 4;
    void Idle() override;
    bool IdleWorkLeft() const override { return ParseWorkLeft(); }

    // Editing.
    bool InsertText(dv::TView* View, const TKXTextRange& OldSel, bool RecordUndo, uint8_t Reason,
                    const char* Text, TPoint& P);
    bool DeleteText(dv::TView* View, const TKXTextRange& OldSel, bool RecordUndo, uint8_t Reason,
                    TKXTextRange& R);
    bool InternalInsertText(dv::TView* View, TPoint& P, const char* Text);
    bool InternalInsertText(dv::TView* View, TPoint& P, std::string_view Text);
    bool InternalDeleteText(dv::TView* View, TPoint Start, TPoint End);

    // Parser.
    TKXParser* GetParser();
    void FindParser();
    void DeleteParser();
    // Uses the given parser (not owned) instead of looking one up.
    void SetParser(TKXParser* Parser);

    // Marks.
    void ToggleBookmark(int Line, uint8_t Number);
    uint8_t GetBookmarks(int Line) const;
    int FindBookmark(uint8_t Number) const;
    void SetBreakpoints(int Line, uint8_t Value);
    uint8_t GetBreakpoints(int Line) const;
    void ToggleBreakPoint(int Line);
    uint8_t GetValidCodes(int Line) const;

    // Folding.
    int GetLastChild(int Line, int Level);
    int GetFoldParent(int Line, int Level);

    // Search (KXTextDoc_Find.cpp). Direction 0 forward, 1 backward; Options
    // the fo... bits of KXFindOpts. A found match is left in Range: forward
    // Start is the match start and End its end, backward the other way round.
    virtual bool Find(TKXTextRange& Range, std::string_view Text, uint8_t Direction,
                      uint8_t Options);
    // The line walk: plain SearchText, or Pattern when SearchText is nullptr.
    bool FindStr(TKXTextRange& Range, const char* SearchText, uint8_t Direction, bool WholeWord,
                 bool MatchCase, re_pattern_buffer* Pattern);
    // One line: the column of a match in the window StartColumn to
    // StartColumn + Count (Count > 0 forward, <= 0 backward), or -1.
    static int FindInStr(re_pattern_buffer* Pattern, const char* SearchText, const char* LineText,
                         int LineLength, int StartColumn, int Count, bool WholeWord, bool MatchCase,
                         int& MatchLength);
    // Plain-text candidates in that window, compared through the case table.
    static int strlrpos(const char* SearchText, const char* LineText, int LineLength,
                        int StartColumn, int Count, bool MatchCase);
    static bool compa(const char* SearchText, int Length, const char* LineText,
                      const unsigned char* Table);
    // Whether Range (either order, on one line) is exactly a match of Text
    // with these Options: a match begins at its earlier point and ends at the
    // other (what a replace may take as the current match).
    bool IsFindMatch(const TKXTextRange& Range, std::string_view Text, uint8_t Options);
    // The regular-expression library's message when the last Find's pattern
    // did not compile; empty after any other Find or IsFindMatch.
    const std::string& FindError() const { return FFindError; }

    // Properties.
    TKXCRLFStyle NewDocCRLFStyle() const { return FNewDocCRLFStyle; }
    void SetNewDocCRLFStyle(TKXCRLFStyle s) { FNewDocCRLFStyle = s; }
    TKXDefaultCRLFStyle DefaultCRLFStyle() const { return FDefaultCRLFStyle; }
    void SetDefaultCRLFStyle(TKXDefaultCRLFStyle s) { FDefaultCRLFStyle = s; }
    bool UndoAfterSave() const { return FUndoAfterSave; }
    void SetUndoAfterSave(bool v) { FUndoAfterSave = v; }
    bool SaveSpaces() const { return FSaveSpaces; }
    void SetSaveSpaces(bool v) { FSaveSpaces = v; }
    TKXCRLFStyle CRLFStyle() const { return FCRLFStyle; }
    void SetCRLFStyle(TKXCRLFStyle s) { FCRLFStyle = s; }
    std::string_view LineEnd() const { return FCRLFStyle == crlfDos ? "\r\n" : "\n"; }

    // While the document tells its views about a change: an edit of the
    // text or the history from inside that notification raises the
    // document's error.
    bool Notifying() const { return FNotifying > 0; }

    // For tests and benchmarks.
    std::string CheckInvariants() const { return FLines.CheckInvariants(); }
    // Whether no character is above 0x7F (a pass over the bytes, not the lines).
    // Known from the load (the read buffers are looked at while in the cache)
    // until a character above 0x7F is inserted.
    bool TextIsAscii() const { return FAscii || FLines.AllAscii(); }
    size_t MemoryUsed() const { return FLines.MemoryUsed(); }
    // Smaller line-store blocks, so tests exercise splits and merges.
    explicit TKXTextDocument(vcl::TComponent* AOwner, uint32_t blockBytes);

private:
    TKXLineStore FLines;
    TKXParser* FParser = nullptr; // held in the registry's use count
    bool FParserSteps = false;    // FParser scans long lines in steps
    bool FParserLookedUp = false;
    int FNotifying = 0;
    TUndoRedoList FUndoList{this};
    TKXCRLFStyle FNewDocCRLFStyle = crlfDos;
    TKXDefaultCRLFStyle FDefaultCRLFStyle = crlfdAutomatic;
    bool FUndoAfterSave = true;
    bool FSaveSpaces = false;
    TKXCRLFStyle FCRLFStyle = crlfDos;
    std::string FFindError;
    bool FAscii = false; // known: no character above 0x7F
    // Sorted line numbers where the re-parse left off: FStale because the
    // end state of the line above changed since the line was parsed,
    // FEditStale because the line above was edited since (cleared when that
    // line's parse gives what it gave before).
    std::vector<int> FStale;
    std::vector<int> FEditStale;
    // Line ranges parsed provisionally, sorted, apart.
    std::vector<std::pair<int, int>> FProvisional;
    int FShownRun = -1; // the first dirty line the idle parse towards them is at
    int FFarLines = kFarLines, FSyncLines = kSyncLines, FAheadLines = kAheadLines;
    // Parses provisionally around line i when it is far from the parsed
    // lines and not done yet.
    void ParseShown(int i);
    // Parses lines first..last as though the text began at first; they stay dirty.
    void ParseProvisional(TKXParser* parser, int first, int last);
    // Idle work: parses exactly towards the provisional ranges; false when
    // the time ran out first.
    bool ParseTowardsShown(std::chrono::steady_clock::time_point end);
    // Lines re-parsed that the views have not been told of yet.
    int FReparsedFirst = -1;
    int FReparsedLast = -1;
    // ParseAllInIdle: the lines above this one have been parsed once; -1 when
    // nobody asked (or every line has been).
    int FAheadFrom = -1;

    // A long line scanned in steps: where the steps stopped, so that the
    // scan goes on from there and an edit re-scans from the point before it.
    struct TLongLine {
        int Line = -1;
        // The end state and level of the line above that the points follow from.
        TKXParseResult Start;
        bool StartKnown = false;
        // Rising; the formats before the last one's Pos are right.
        std::vector<TKXScanPoint> Points;
        // From before the last edit, moved with the text after it: when the
        // scan stops at one of them in the same state, what the scan gave
        // from there before still holds (the formats up to OldScanned, and
        // with OldDone the line's flags and end as they were).
        std::vector<TKXScanPoint> Old;
        int OldScanned = 0;
        bool OldDone = false;
        uint16_t OldFlags = 0;
        TKXParseResult OldResult;
        int8_t HasTab = -1; // -1 not known yet
        bool Edited = false; // the edit being made was told (LongEdited)
        int Scanned() const { return Points.empty() ? 0 : Points.back().Pos; }
    };
    std::vector<TLongLine> FLong; // by line
    int FLongLine = kLongLine;
    int FLongStep = kLongStep;

    void CheckLine(int i) const;
    // Raises the error for an edit from inside a change notification.
    void CheckNotNotifying();
    // P is a place where text can be inserted.
    bool ValidPoint(TPoint P) const;
    void HoldParser(TKXParser* Parser);
    void NotifyEdit(dv::TView* View, TKXDeleteContext& Ctx, TPoint Start, TPoint End, int Lines,
                    uint32_t LinesHint, uint32_t InLineHint);
    void LoadArchive(vcl::TStream& stream);
    void SaveArchive(vcl::TStream& stream);
    int TrimmedLength(int i);
    // Parses lines first..last in order; the format bytes of line last.
    const uint8_t* ParseRun(int first, int last);
    int FirstStale() const;
    // After line `at` changed: the line after it is stale.
    void MarkEdited(int at);
    // Lines from `at` on moved by delta (lines removed: the marks inside them go).
    void ShiftStale(int at, int delta);
    void ClearStale();
    // ParseAllInIdle's part of an idle slice, until the clock reaches End.
    void ParseAhead(std::chrono::steady_clock::time_point End);
    // The last line the views show, after the change in Ctx: the last line
    // of the document when a view does not tell (IKXLinesShown).
    int LinesShownExtent(const TKXTextUpdateContext& Ctx) const;
    // Takes the range of lines re-parsed but not yet reported.
    bool TakeReparsed(int& First, int& Last);
    // Long lines (KXTextDoc_Long.cpp).
    bool IsLongStepLine(int i);
    TLongLine* FindLong(int i);
    TLongLine& LongFor(int i);
    using TDeadline = std::chrono::steady_clock::time_point;
    static constexpr TDeadline kNoDeadline = TDeadline::max();
    // Scans line i (records Prev and Line, which ParseLine would get) on
    // from where its steps stopped, until the formats before End are right
    // or Deadline passed. True when the line is done: Line holds its flags,
    // end state and level.
    bool ScanLong(int i, TKXLineRec* Prev, TKXLineRec& Line, int End, TDeadline Deadline);
    // ReparseThrough until Deadline; false when it stopped there.
    bool ReparseThrough(int Line, TDeadline Deadline);
    // GetpFormatPart's work, with a deadline; true when line i is parsed to
    // its end.
    bool ParseLongPart(int i, int End, TDeadline Deadline);
    // Before the text of line i changes at X: Del bytes replaced by Ins.
    void LongEdited(int i, int X, int Del, std::string_view Ins);
    void DropLong(int i);
    // Whether line i is long and not parsed to its end (dirty or stale).
    bool LongPending(int i) const;
    // The first line with a pending scan in steps, or INT_MAX.
    int FirstLongPending() const;
    // After lines first..last were parsed: the stale marks they settle, and
    // the mark of the line after when line last now ends differently from Old.
    void Settle(int first, int last, const TKXParseResult& Old, uint16_t OldFlags);
    friend class TUndoRedoList;
};

} // namespace kx
