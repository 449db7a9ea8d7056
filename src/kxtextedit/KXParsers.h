// The parser framework: TKXParser turns one line into one format byte per
// character and carries the state-range from line to line; TKXFormat and its
// kinds describe how a format paints; the registry maps file extensions to
// parser classes with one shared instance per entry.
//
// Format bytes are indices into the parser's format collection, optionally
// OR 0x40 (the character is erroneous); indices 0..33 are the default formats
// every language starts from, languages append theirs from 34 on.
//
// The plain TKXParser is itself a language: whitespace runs and runs of other
// characters. Language parsers derive from it, add formats in InitFormats and
// replace yylex.
#pragma once

#include "kxtextedit/KXLexers.h"
#include "kxtextedit/KXLineRec.h"
#include "platform/core/Collections.h"
#include "platform/core/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kx {

// ---- display formats

enum TKXFormatOption : uint8_t {
    tkxfFGAuto,     // 1: the effective foreground is the automatic one
    tkxfBGAuto,     // 2: the effective background is the automatic one
    tkxfFGColor,    // 4: an explicit foreground is set and painted
    tkxfBGColor,    // 8: an explicit background is set and painted
    tkxfHasFont,    // 0x10: the format owns a font
    tkxfIsLine,     // 0x20: the format describes a pen
    tkxfIsBitmap,   // 0x40: the format owns a bitmap it draws itself
    tkxfIsReadOnly, // 0x80
};
using TKXFormatOptions = vcl::TSet<TKXFormatOption>;

// Bit of a format byte that marks a character as erroneous; mask it off
// before looking the format up.
constexpr uint8_t kxfErrorBit = 0x40;
constexpr uint8_t FormatIndexOf(uint8_t FormatByte) {
    return uint8_t(FormatByte & ~kxfErrorBit);
}

// One display format. Fonts and bitmaps are created on first use; every colour
// change drops the bitmap, which is drawn again on the next use.
class TKXFormat : public vcl::TCollectionItem {
    VCL_DECLARE_CLASS(TKXFormat, vcl::TCollectionItem)
public:
    explicit TKXFormat(vcl::TCollection* Collection = nullptr);
    ~TKXFormat() override;
    void Assign(const vcl::TPersistent* Source) override;

    TKXFormatOptions Options() const { return FOptions; }
    // Effective colours: the automatic one while the auto option is set.
    vcl::TColor FGColor() const;
    void SetFGColor(vcl::TColor Value);
    vcl::TColor BGColor() const;
    void SetBGColor(vcl::TColor Value);
    vcl::TColor AutoFGColor() const { return FAutoFGColor; }
    void SetAutoFGColor(vcl::TColor Value);
    vcl::TColor AutoBGColor() const { return FAutoBGColor; }
    void SetAutoBGColor(vcl::TColor Value);
    // The explicit colours as stored (whatever the options say).
    vcl::TColor ExplicitFGColor() const { return FFGColor; }
    vcl::TColor ExplicitBGColor() const { return FBGColor; }
    vcl::TPenStyle LineStyle() const { return FLineStyle; }
    void SetLineStyle(vcl::TPenStyle Value) { FLineStyle = Value; }
    int LineWidth() const { return FLineWidth; }
    void SetLineWidth(int Value) { FLineWidth = Value; }
    const std::string& Name() const { return FName; }
    void SetName(std::string_view Value) { FName = Value; }
    std::string DisplayName() const override { return FName; }
    vcl::TFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(vcl::TFontStyles Value);
    // nullptr for formats without tkxfHasFont.
    vcl::TFont* Font();
    // Only with tkxfHasFont: copies Value, then re-applies style and explicit FG.
    void SetFont(const vcl::TFont* Value);
    // nullptr for formats without tkxfIsBitmap.
    vcl::TBitmap* Bitmap();
    // Only with tkxfIsBitmap: copies Value.
    void SetBitmap(const vcl::TBitmap* Value);

protected:
    virtual void NeedBitmap();
    // Draws the format's picture into FBitmap (nothing for the plain kinds).
    virtual void DrawBitmap() {}
    virtual void FreeBitmap();
    virtual void NeedFont();
    virtual void FreeFont();
    virtual void UpdateFont();

    // The bitmap DrawBitmap draws into (exists while DrawBitmap runs).
    vcl::TBitmap* DrawTarget() { return FBitmap.get(); }
    void IncludeOption(TKXFormatOption o) { FOptions.Include(o); }

private:
    vcl::TColor FBGColor = vcl::clWindow;
    vcl::TColor FFGColor = vcl::clWindowText;
    std::string FName;
    vcl::TFontStyles FFontStyle;
    std::unique_ptr<vcl::TFont> FFont;
    vcl::TPenStyle FLineStyle = vcl::psSolid;
    int FLineWidth = 1;
    std::unique_ptr<vcl::TBitmap> FBitmap;
    vcl::TColor FAutoFGColor = vcl::clWindowText;
    vcl::TColor FAutoBGColor = vcl::clWindow;
    TKXFormatOptions FOptions{tkxfFGAuto, tkxfBGAuto};
};

// A format with a font of its own (style and explicit colour applied to it).
class TKXFontFormat : public TKXFormat {
    VCL_DECLARE_CLASS(TKXFontFormat, TKXFormat)
public:
    explicit TKXFontFormat(vcl::TCollection* Collection = nullptr);
};

// A format describing a pen (line style and width).
class TKXLineFormat : public TKXFormat {
    VCL_DECLARE_CLASS(TKXLineFormat, TKXFormat)
public:
    explicit TKXLineFormat(vcl::TCollection* Collection = nullptr);
};

// A format owning a bitmap that it draws itself.
class TKXBitmapFormat : public TKXFormat {
    VCL_DECLARE_CLASS(TKXBitmapFormat, TKXFormat)
public:
    explicit TKXBitmapFormat(vcl::TCollection* Collection = nullptr);
};

class TKXParser;

class TKXFormatCollection : public vcl::TCollection {
    VCL_DECLARE_CLASS(TKXFormatCollection, vcl::TCollection)
public:
    explicit TKXFormatCollection(TKXParser* Parser);
    TKXParser* Parser() const { return FParser; }
    // Item Index (a format index, without the error bit).
    TKXFormat* GetFormat(uint8_t Index) const;

protected:
    // Copies keep the class (and so the kind) of each source format.
    vcl::TCollectionItem* CreateItem(vcl::TClass C) override;

private:
    TKXParser* FParser;
};

// Colour mix of A and B, Percent (0..100) of A: system colour references are
// resolved first; each channel is (Percent*a + (100-Percent)*b + 55) div 100.
vcl::TColor Blend(vcl::TColor A, vcl::TColor B, int Percent);

// ---- the default formats, one class each (rows 0..33 of the default set)

#define KX_DECLARE_DEFAULT_FORMAT(Name, Base)                                                      \
    class Name : public Base {                                                                     \
        VCL_DECLARE_CLASS(Name, Base)                                                              \
    public:                                                                                        \
        explicit Name(vcl::TCollection* Collection = nullptr);                                     \
    }

#define KX_DECLARE_DEFAULT_BITMAP_FORMAT(Name, Base)                                               \
    class Name : public Base {                                                                     \
        VCL_DECLARE_CLASS(Name, Base)                                                              \
    public:                                                                                        \
        explicit Name(vcl::TCollection* Collection = nullptr);                                     \
                                                                                                   \
    protected:                                                                                     \
        void DrawBitmap() override;                                                                \
    }

KX_DECLARE_DEFAULT_FORMAT(TKXDefNormalTextFormat, TKXFontFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefWhiteSpaceFormat, TKXFontFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefSelTextFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefHotLinkFormat, TKXFontFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefGutterFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefLineNumbersFormat, TKXFontFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefNormalBreakpointFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefActiveBreakpointFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefInactiveBreakpointFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefInvalidBreakpointFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefErrorFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefExecLineFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefIdentiferFormat, TKXDefNormalTextFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefKeywordFormat, TKXDefNormalTextFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefNumberFormat, TKXDefNormalTextFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefStringFormat, TKXDefNormalTextFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefStringEolFormat, TKXDefNormalTextFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefSymbolFormat, TKXDefNormalTextFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefInvalidFormat, TKXDefNormalTextFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefCommentFormat, TKXDefNormalTextFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefFindTextFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefBraceHighLightFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefBadBraceHighLightFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefRightMarginFormat, TKXLineFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefFoldersFormat, TKXFormat);
KX_DECLARE_DEFAULT_BITMAP_FORMAT(TKXDefFoldersOpenFormat, TKXBitmapFormat);
KX_DECLARE_DEFAULT_BITMAP_FORMAT(TKXDefFoldersCloseFormat, TKXDefFoldersOpenFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefInactiveSelTextFormat, TKXFormat);
KX_DECLARE_DEFAULT_BITMAP_FORMAT(TKXDefFoldersHLineFormat, TKXBitmapFormat);
KX_DECLARE_DEFAULT_BITMAP_FORMAT(TKXDefFoldersVLineFormat, TKXBitmapFormat);
KX_DECLARE_DEFAULT_BITMAP_FORMAT(TKXDefFolderClosedLineFormat, TKXBitmapFormat);
KX_DECLARE_DEFAULT_BITMAP_FORMAT(TKXDefSyntaxErrorLineFormat, TKXBitmapFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefCurrentLineFormat, TKXFormat);
KX_DECLARE_DEFAULT_FORMAT(TKXDefReadOnlyLineFormat, TKXFormat);

#undef KX_DECLARE_DEFAULT_FORMAT
#undef KX_DECLARE_DEFAULT_BITMAP_FORMAT

// ---- the parser

using TKXParserClass = vcl::TClass;

class TKXParser : public TKXLexer {
    VCL_DECLARE_CLASS(TKXParser, TKXLexer)
public:
    static constexpr int DefaultFormatCount = 34;

    explicit TKXParser(vcl::TComponent* AOwner = nullptr);
    ~TKXParser() override;
    void Assign(const vcl::TPersistent* Source) override;

    // Parses Line starting from Prev's end state-range and fold level (Prev is
    // nullptr for the first line): writes Line's format bytes, Flags, end
    // state-range and Level. Allocates nothing.
    virtual void ParseLine(TKXLineRec* Prev, TKXLineRec* Line);
    // Prepares Canvas for painting with format FormatByte (error bit ignored):
    // font, pen style and width, and the explicit colours (swapped when
    // Inverse). Automatic colours are left to the view.
    virtual void SetFormatToCanvas(uint8_t FormatByte, vcl::TCanvas* Canvas, bool Inverse);
    // Creates the default formats and records their indices; languages call
    // the inherited one first, then append theirs. TKXParser's constructor can
    // only reach its own InitFormats (no virtual dispatch while an object is
    // constructed), so a language's constructor calls ReInitFormats.
    virtual void InitFormats();
    // Back to the formats InitFormats makes.
    virtual void ReInitFormats();
    // The matching brace of Ch, or NUL.
    virtual char BraceOpposite(char Ch);

    // Scanning a line in steps. A parser that can (its whole scanning state
    // is the lexer's, the parser's and ScanExtra's, and it sets no flag of
    // the line before) says so; the plain parser can, a language opts in.
    virtual bool ScansInSteps() const;
    // Scans Line, from its start after Prev (From nullptr: as ParseLine
    // does) or from From, until the first token that ends after StopAfter,
    // or to the line end. At the line end Line is as ParseLine leaves it
    // (Flags, EndState, Level) and the result is true. Otherwise At is where
    // the scan stopped; the formats before At.Pos are written, Line's Flags
    // and Level are left alone, and the result is false. HasTab 0 or 1 says
    // whether the line holds a tab, so that its end does not search it.
    bool ScanLineStep(TKXLineRec* Prev, TKXLineRec* Line, const TKXScanPoint* From, int StopAfter,
                      TKXScanPoint& At, int HasTab = -1);

    // Gives every format the face and size of Font (each keeps its style and
    // explicit foreground).
    void SetFont(const vcl::TFont* Font);
    // Remembers the records for the line input; Init and yyclear.
    void SetLine(TKXLineRec* Prev, TKXLineRec* Line);
    // True once the scan position is past the line end.
    bool eol() const { return FPos > FLength; }

    TKXFormatCollection* FormatCollection() const { return FFormatCollection.get(); }
    const std::string& LanguageName() const { return FLanguageName; }
    const TKXCharSet& Braces() const { return FBraces; }
    const TKXCharSet& OpenBraces() const { return FOpenBraces; }
    const TKXCharSet& CloseBraces() const { return FCloseBraces; }

    // Line input over the remembered line. A NUL byte inside the line is
    // handed on as 0x01 (a control character no rule names), so it cannot be
    // taken for the end of input.
    char get_char() override;
    void unget_char(char c) override;
    void put_char(char c) override {}
    char charatpos(int p) override;
    // The plain scanner: whitespace runs and runs of anything else.
    int yylex() override;

    // Indices of the default formats (views look their formats up by these).
    uint8_t NORMALTEXT_FORMAT = 0;
    uint8_t WHITESPACE_FORMAT = 0;
    uint8_t SELTEXT_FORMAT = 0;
    uint8_t INACTIVESELTEXT_FORMAT = 0;
    uint8_t HOTLINK_FORMAT = 0;
    uint8_t GUTTER_FORMAT = 0;
    uint8_t LINENUMBERS_FORMAT = 0;
    uint8_t NORMALBREAKPOINT_FORMAT = 0;
    uint8_t ACTIVEBREAKPOINT_FORMAT = 0;
    uint8_t INACTIVEBREAKPOINT_FORMAT = 0;
    uint8_t INVALIDBREAKPOINT_FORMAT = 0;
    uint8_t ERROR_FORMAT = 0;
    uint8_t EXECLINE_FORMAT = 0;
    uint8_t IDENTIFIER_FORMAT = 0;
    uint8_t KEYWORD_FORMAT = 0;
    uint8_t NUMBER_FORMAT = 0;
    uint8_t STRING_FORMAT = 0;
    uint8_t STRINGEOL_FORMAT = 0;
    uint8_t SYMBOL_FORMAT = 0;
    uint8_t INVALID_FORMAT = 0;
    uint8_t COMMENT_FORMAT = 0;
    uint8_t FINDTEXT_FORMAT = 0;
    uint8_t BRACEHIGHLIGHT_FORMAT = 0;
    uint8_t BADBRACEHIGHLIGHT_FORMAT = 0;
    uint8_t RIGHTMARGIN_FORMAT = 0;
    uint8_t FOLDERS_FORMAT = 0;
    uint8_t FOLDERSOPEN_FORMAT = 0;
    uint8_t FOLDERSCLOSE_FORMAT = 0;
    uint8_t FOLDERSHLINE_FORMAT = 0;
    uint8_t FOLDERSVLINE_FORMAT = 0;
    uint8_t FOLDERCLOSEDLINE_FORMAT = 0;
    uint8_t SYNTAXERRORLINE_FORMAT = 0;
    uint8_t CURRENTLINE_FORMAT = 0;
    uint8_t READONLYLINE_FORMAT = 0;

protected:
    // The token loop of ParseLine for ScanLineStep: hands tokens to yyput
    // until it returns false.
    virtual void ScanTokens() { yyput(yylex()); }
    // A language's own state while it scans a line (at most two words).
    virtual void SaveScanExtra(int32_t* Extra) const {}
    virtual void RestoreScanExtra(const int32_t* Extra) {}
    // ParseLine with the token loop given: Scan() is called while the line is
    // not consumed and hands every token to yyput (a scanner's line scan).
    template <typename ScanFn>
    void ParseLineWith(TKXLineRec* Prev, TKXLineRec* Line, ScanFn&& Scan);
    // One token of value b from FTokenStart to FPos: fills its format bytes,
    // steps over a character after too many tokens that did not move;
    // false once the line is consumed.
    bool yyput(int b) {
        FillFormats(FTokenStart, FPos, b);
        if (FPos > FBefore)
            FStalled = 0;
        else if (++FStalled > MaxStalledTokens) {
            get_char();
            FStalled = 0;
        }
        FBefore = FPos;
        return FPos <= FScanEnd;
    }
    // yyput for a token start..end (end > start) that a generated line scan
    // finished itself: its action was a plain Return(b) and left the scan
    // position at end.
    [[gnu::always_inline]] bool yyputrun(int start, int end, int b) {
        if (end <= FScanEnd) {
            FillRun(FLine->Formats + start, end - start, b);
            return true;
        }
        FillFormats(start, end, b);
        return false;
    }
    // A generated line scan ran tokens itself up to pos, each of which moved
    // the scan position: what yyput would have recorded.
    void yyprogress(int pos) {
        FStalled = 0;
        FBefore = pos;
    }
    void SetLanguageName(std::string_view Name) { FLanguageName = Name; }
    void SetBraces(const TKXCharSet& All, const TKXCharSet& Open, const TKXCharSet& Close);
    // The records being parsed (valid only inside ParseLine).
    TKXLineRec* Line() const { return FLine; }
    TKXLineRec* PrevLine() const { return FPrevLine; }

private:
    // Consecutive tokens that may leave the scan position unmoved (actions
    // that switch the start state and rescan) before the line parser steps
    // over one character to guarantee progress.
    static constexpr int MaxStalledTokens = 64;
    // Format b for the characters start..end of the line (end clipped to it).
    void FillFormats(int start, int end, int b) {
        const int e = std::min(end, FLength);
        if (start >= 0 && start < e) FillRun(FLine->Formats + start, e - start, b);
    }
    // Format b for the n >= 1 bytes at f. Most tokens are a few bytes: two
    // overlapping stores cover them exactly, without a loop whose length the
    // branch predictor cannot know.
    [[gnu::always_inline]] static void FillRun(uint8_t* f, int n, int b) {
        if (n < 4) {
            f[0] = uint8_t(b);
            f[unsigned(n) >> 1] = uint8_t(b);
            f[n - 1] = uint8_t(b);
            return;
        }
        const uint64_t v = uint8_t(b) * 0x0101010101010101u;
        if (n <= 8) {
            std::memcpy(f, &v, 4);
            std::memcpy(f + n - 4, &v, 4);
        } else if (n <= 16) {
            std::memcpy(f, &v, 8);
            std::memcpy(f + n - 8, &v, 8);
        } else {
            std::memset(f, uint8_t(b), size_t(n));
        }
    }
    void BeginParseLine(TKXLineRec* Prev, TKXLineRec* Line);
    void ScanFault(const char* Message);
    void EndParseLine();

    // A scan stops after the first token that ends past this position: the
    // line's length, or where a step of a long line ends.
    int FScanEnd = -1;
    int FKnownTab = -1; // whether the line holds a tab, when the caller knows
    int FBefore = 0;  // scan position after the previous token
    int FStalled = 0; // tokens in a row that did not move it
    std::unique_ptr<TKXFormatCollection> FFormatCollection;
    std::string FLanguageName;
    TKXLineRec* FLine = nullptr;
    TKXLineRec* FPrevLine = nullptr;
    const char* FText = nullptr; // FLine's text and length, for the line input
    int FLength = -1;
    TKXCharSet FBraces{};
    TKXCharSet FOpenBraces{};
    TKXCharSet FCloseBraces{};
};

template <typename ScanFn>
void TKXParser::ParseLineWith(TKXLineRec* Prev, TKXLineRec* Line, ScanFn&& Scan) {
    BeginParseLine(Prev, Line);
    try {
        while (FPos <= FScanEnd) Scan();
    } catch (const EKXLexerError& e) {
        ScanFault(e.Message().c_str());
    }
    EndParseLine();
}

// A character set from the characters of Chars.
TKXCharSet MakeCharSet(std::string_view Chars);

// ---- the parser registry

struct TParserListEntry {
    std::string Extensions; // without dots, separated by "|"
    std::string Description;
    TKXParserClass ParserClass = nullptr;
    TKXParser* Parser = nullptr; // created on first use, owned by the list
};

// The registered parsers, in registration order, plus the default parser.
class TKXParserList : public vcl::TList {
    VCL_DECLARE_CLASS(TKXParserList, vcl::TList)
public:
    TKXParserList() = default;
    ~TKXParserList() override;

    TParserListEntry* Entries(int i) const { return static_cast<TParserListEntry*>(Items(i)); }
    // Appends an entry; ParserClass must be TKXParser or derive from it.
    int AddEntry(std::string_view Extensions, std::string_view Description,
                 TKXParserClass ParserClass);
    // From the last entry to the first, removes every entry whose class is
    // ParserClass or derives from it and frees its instance; an instance that
    // documents still use is freed when the last of them lets it go.
    void RemoveClass(TKXParserClass ParserClass);
    // Index of the first entry listing Ext (no dot, any case), or -1.
    int IndexOfExtension(std::string_view Ext) const;
    // The shared instance of entry i, created on first request.
    TKXParser* EntryParser(int i);
    // The shared instance of the default parser class.
    TKXParser* DefaultParser();
    // The parser for FileName's extension, else the default parser.
    TKXParser* FindParser(std::string_view FileName);

    // A document holds its parser between these two calls. A parser that is
    // not the list's own is only counted.
    void AcquireParser(TKXParser* Parser);
    void ReleaseParser(TKXParser* Parser);
    // Users of an instance (documents holding it).
    int ParserUses(const TKXParser* Parser) const;

private:
    TKXParser* FDefaultParser = nullptr;
    std::unordered_map<const TKXParser*, int> FUses;
    // Instances whose entry was removed while documents still used them.
    std::vector<TKXParser*> FRetired;
    // Frees an instance the list owned, or keeps it while it is in use.
    void Retire(TKXParser* Parser);
};

// The default parser class (initially TKXParser); set before the first lookup.
extern TKXParserClass DefaultParserClass;

// The one registry, created on first call with the entry ("", "Default",
// DefaultParserClass); destroyed at program end with all parser instances.
TKXParserList* ParserList();
void RegisterParser(std::string_view Extensions, std::string_view Description,
                    TKXParserClass ParserClass);
void UnregisterParser(TKXParserClass ParserClass);
// The shared parser for FileName (the default parser when no entry matches).
TKXParser* FindParser(std::string_view FileName);
// The registry's use count of a document's parser; both do nothing once the
// registry is gone at program end.
void AcquireParser(TKXParser* Parser);
void ReleaseParser(TKXParser* Parser);

} // namespace kx
