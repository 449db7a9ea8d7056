/*
 * Checks the parser base class by its visible results: the default format table with its colours,
 * fonts and bitmaps, what reaches a canvas, how a line is split into formatted runs, and which
 * parser a file name selects. Scanner tests wrap a text in a Line, run ParseLine on its record and
 * read back format runs, flags, level and end state; a second line gets the first one's record as
 * predecessor, which is how state crosses line ends. Small parser subclasses supply scanners and
 * registry classes of their own. System colours, screen metrics and the parser list are global, so
 * ClassicDisplay and the registry fixture set them up and put them back around a test.
 */
#include "kxtextedit/KXParsers.h"
#include "kxtextedit/StallParser.h"
#include "kxtextedit/TextDocFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kx;
using namespace vcl;

namespace {

// A line record over its own storage, as the document hands them out.
struct Line {
    // Rec points into Text and Formats, so a Line has to stay where it was built and neither
    // buffer may be resized while the record is in use.
    std::string Text;
    std::vector<uint8_t> Formats;
    TKXLineRec Rec;
    // The fill byte marks what a parser has not written: 0xEE is 238, far above the 34 default
    // format indexes, so an untouched byte shows up in Runs as a run of 238.
    explicit Line(std::string text, uint8_t fill = 0xEE) : Text(std::move(text)) {
        Formats.assign(Text.size(), fill);
        Rec.Text = Text.data();
        Rec.Length = int32_t(Text.size());
        // An empty line has no format bytes and gets a null pointer, so a parser must look at
        // Length before it writes to Formats.
        Rec.Formats = Text.empty() ? nullptr : Formats.data();
    }
    // The format runs as "index:length" pairs.
    std::string Runs() const {
        std::string out;
        // i stands at the start of a run and j moves to the first byte that differs, so formats 0
        // 0 1 1 0 0 give "0:2 1:2 0:2". An empty line gives an empty string.
        for (size_t i = 0; i < Formats.size();) {
            size_t j = i;
            while (j < Formats.size() && Formats[j] == Formats[i]) ++j;
            if (!out.empty()) out += ' ';
            out += std::to_string(Formats[i]) + ":" + std::to_string(j - i);
            i = j;
        }
        return out;
    }
};

std::unique_ptr<TKXParser> NewParser() {
    return std::make_unique<TKXParser>();
}

TKXFormat* Fmt(TKXParser& p, int i) {
    return p.FormatCollection()->GetFormat(uint8_t(i));
}

// Puts the classic colours and a small screen in place for one test.
struct ClassicDisplay {
    // Member initialisers run before the constructor body, so w and h hold the metrics from before
    // the change and the destructor can put them back. The colours are not saved: they return to
    // the classic table, whatever was set before.
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // The line bitmaps take their length from the screen size, twice the width or height, so a 10
    // by 6 screen gives dotted lines of 20 and 12 pixels that can be checked one by one.
    ClassicDisplay(int sw = 10, int sh = 6) {
        SetSysColors(ClassicSysColors());
        SetSystemMetric(SM_CXSCREEN, sw);
        SetSystemMetric(SM_CYSCREEN, sh);
    }
    ~ClassicDisplay() {
        SetSysColors(ClassicSysColors());
        SetSystemMetric(SM_CXSCREEN, w);
        SetSystemMetric(SM_CYSCREEN, h);
    }
};

} // namespace

// ---- the default formats

TEST(KXParsers, DefaultFormatTable) {
    ClassicDisplay display;
    auto p = NewParser();
    // These are the raw option bits. A colour is either automatic or explicit, so each row has 1
    // or FG for the foreground and 2 or BG for the background: 2 | FG is an explicit foreground
    // over an automatic background. F marks a format that has a font.
    enum : unsigned { A = 1 | 2, FG = 4, BG = 8, F = 0x10, L = 0x20, B = 0x40 };
    struct Row {
        const char* cls;
        const char* name;
        unsigned options;
        TColor fg, bg; // effective colours, unresolved
        TFontStyles style;
    };
    const TColor pink = RGB(255, 153, 153);
    // Resolved through the current system colours, so the classic table must already be in place
    // when this line runs. The other system colours in the rows stay symbolic, because FGColor and
    // BGColor hand them back unresolved.
    const TColor hot = ColorToRGB(clHotLight);
    const Row rows[] = {
        {"TKXDefNormalTextFormat", "Nur Text", A | F, clWindowText, clWindow, {}},
        {"TKXDefWhiteSpaceFormat", "WhiteSpace", 2 | FG | F, clGrayText, clWindow, {}},
        {"TKXDefSelTextFormat", "Markierter Text", A, clHighlightText, clHighlight, {}},
        {"TKXDefHotLinkFormat", "Hot Link", A | F, hot, clWindow, {fsUnderline}},
        {"TKXDefGutterFormat", "Linker Rand", A, clBtnShadow, clBtnFace, {}},
        {"TKXDefLineNumbersFormat", "Zeilennummern", A | F, clWindowText, clBtnFace, {}},
        {"TKXDefNormalBreakpointFormat", "Haltepunkt", FG | BG, clWhite, clRed, {}},
        {"TKXDefActiveBreakpointFormat", "Aktiver Haltepunkt", FG | BG, clWhite, clRed, {}},
        {"TKXDefInactiveBreakpointFormat", "Inaktiver Haltepunkt", FG | BG, clRed, clLime, {}},
        {"TKXDefInvalidBreakpointFormat", "Ungültiger Haltepunkt", FG | BG, clLime, clTeal, {}},
        {"TKXDefErrorFormat", "Fehlerzeile", FG | BG, clWhite, clMaroon, {}},
        {"TKXDefExecLineFormat", "Ausführungsposition", FG | BG, clWhite, clBlue, {}},
        {"TKXDefIdentiferFormat", "Bezeichner", A | F, clWindowText, clWindow, {}},
        {"TKXDefKeywordFormat", "Reserviertes Wort", A | F, clWindowText, clWindow, {fsBold}},
        {"TKXDefNumberFormat", "Zahl", 2 | FG | F, clPurple, clWindow, {}},
        {"TKXDefStringFormat", "String", 2 | FG | F, clBlue, clWindow, {}},
        {"TKXDefStringEolFormat", "Ungültiger String", FG | BG | F, clBlue, pink, {}},
        {"TKXDefSymbolFormat", "Symbol", 2 | FG | F, clMaroon, clWindow, {}},
        {"TKXDefInvalidFormat", "Ungültiges Zeichen", 2 | FG | F, clRed, clWindow, {}},
        {"TKXDefCommentFormat", "Kommentar", 2 | FG | F, clNavy, clWindow, {fsItalic}},
        {"TKXDefFindTextFormat", "Suchtext", FG | BG, clWhite, clBlack, {}},
        {"TKXDefBraceHighLightFormat", "Zusammengehörige Klammern", FG | BG, clBlack, clYellow, {}},
        {"TKXDefBadBraceHighLightFormat",
         "Fehlende zusammengehörige Klammer",
         FG | BG,
         clYellow,
         clRed,
         {}},
        {"TKXDefRightMarginFormat", "Rechter Rand", A | L, clBtnFace, clWindow, {}},
        {"TKXDefFoldersFormat", "Block", A, clWindowText, clWindow, {}},
        {"TKXDefFoldersOpenFormat", "Block Expanded", A | B, clBtnFace, clWindow, {}},
        {"TKXDefFoldersCloseFormat", "Blockmarker Collapsed", A | B, clBtnFace, clWindow, {}},
        {"TKXDefInactiveSelTextFormat",
         "Inaktiver Markierter Text",
         A,
         clInactiveCaptionText,
         clInactiveCaption,
         {}},
        {"TKXDefFoldersHLineFormat", "Block horizontale Linie", A | B, clBtnFace, clWindow, {}},
        {"TKXDefFoldersVLineFormat", "Block vertikale Linie", A | B, clBtnFace, clWindow, {}},
        {"TKXDefFolderClosedLineFormat",
         "Block geschlossen Linie",
         2 | FG | B,
         clSkyBlue,
         clWindow,
         {}},
        {"TKXDefSyntaxErrorLineFormat", "Syntax Fehler", 2 | FG | B, clRed, clWindow, {}},
        {"TKXDefCurrentLineFormat", "Aktuelle Zeile", 1 | BG, clWindowText, RGB(218, 222, 233), {}},
        {"TKXDefReadOnlyLineFormat", "Nur lesen", 1 | BG | B, clWindowText, RGB(242, 242, 242), {}},
    };
    // The loop below reads 34 rows and 34 formats by the same index, so a wrong count has to end
    // the test here. A new default format needs a row above, and this number and the loop bound
    // changed with it.
    ASSERT_EQ(p->FormatCollection()->Count(), 34);
    for (int i = 0; i < 34; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "format " << i << " " << r.cls);
        TKXFormat* f = Fmt(*p, i);
        EXPECT_EQ(f->ClassName(), r.cls);
        EXPECT_EQ(f->Name(), r.name);
        EXPECT_EQ(f->Options().Bits(), r.options);
        EXPECT_EQ(f->FGColor(), r.fg);
        EXPECT_EQ(f->BGColor(), r.bg);
        EXPECT_EQ(f->FontStyle(), r.style);
        EXPECT_EQ(f->Index(), i);
    }
    // Kinds: the normal-text rows derive from normal text, 26 from 25.
    EXPECT_TRUE(Fmt(*p, 19)->InheritsFrom(TKXDefNormalTextFormat::StaticClass()));
    EXPECT_TRUE(Fmt(*p, 26)->InheritsFrom(TKXDefFoldersOpenFormat::StaticClass()));
    EXPECT_TRUE(Fmt(*p, 1)->InheritsFrom(TKXFontFormat::StaticClass()));
    EXPECT_TRUE(Fmt(*p, 23)->InheritsFrom(TKXLineFormat::StaticClass()));
    EXPECT_EQ(Fmt(*p, 23)->LineStyle(), psSolid);
    EXPECT_EQ(Fmt(*p, 23)->LineWidth(), 1);
    EXPECT_EQ(Fmt(*p, 20)->Font(), nullptr) << "plain formats have no font";
    EXPECT_EQ(p->LanguageName(), "Default (No Language)");
}

TEST(KXParsers, IndexFieldsNameTheirRows) {
    auto p = NewParser();
    // The fields hold positions in the collection, so moving or inserting a default format shifts
    // the fields after it. Order by meaning does not help: the inactive selection is row 27, while
    // the active one is row 2.
    const std::pair<uint8_t, int> fields[] = {
        {p->NORMALTEXT_FORMAT, 0},        {p->WHITESPACE_FORMAT, 1},
        {p->SELTEXT_FORMAT, 2},           {p->INACTIVESELTEXT_FORMAT, 27},
        {p->HOTLINK_FORMAT, 3},           {p->GUTTER_FORMAT, 4},
        {p->LINENUMBERS_FORMAT, 5},       {p->NORMALBREAKPOINT_FORMAT, 6},
        {p->ACTIVEBREAKPOINT_FORMAT, 7},  {p->INACTIVEBREAKPOINT_FORMAT, 8},
        {p->INVALIDBREAKPOINT_FORMAT, 9}, {p->ERROR_FORMAT, 10},
        {p->EXECLINE_FORMAT, 11},         {p->IDENTIFIER_FORMAT, 12},
        {p->KEYWORD_FORMAT, 13},          {p->NUMBER_FORMAT, 14},
        {p->STRING_FORMAT, 15},           {p->STRINGEOL_FORMAT, 16},
        {p->SYMBOL_FORMAT, 17},           {p->INVALID_FORMAT, 18},
        {p->COMMENT_FORMAT, 19},          {p->FINDTEXT_FORMAT, 20},
        {p->BRACEHIGHLIGHT_FORMAT, 21},   {p->BADBRACEHIGHLIGHT_FORMAT, 22},
        {p->RIGHTMARGIN_FORMAT, 23},      {p->FOLDERS_FORMAT, 24},
        {p->FOLDERSOPEN_FORMAT, 25},      {p->FOLDERSCLOSE_FORMAT, 26},
        {p->FOLDERSHLINE_FORMAT, 28},     {p->FOLDERSVLINE_FORMAT, 29},
        {p->FOLDERCLOSEDLINE_FORMAT, 30}, {p->SYNTAXERRORLINE_FORMAT, 31},
        {p->CURRENTLINE_FORMAT, 32},      {p->READONLYLINE_FORMAT, 33},
    };
    for (auto [field, row] : fields) EXPECT_EQ(field, row);
}

TEST(KXParsers, ColourSettersSwitchBetweenAutomaticAndExplicit) {
    TKXDefNormalTextFormat f;
    // The automatic colour is only the value in use while tkxfFGAuto is set. Setting it changes
    // what FGColor returns but no option bit, whereas SetFGColor below trades the automatic bit
    // for the explicit one and also colours the font.
    f.SetAutoFGColor(clRed);
    EXPECT_EQ(f.FGColor(), clRed);
    EXPECT_TRUE(f.Options().Contains(tkxfFGAuto)) << "the auto colour leaves the options alone";
    f.SetFGColor(clGreen);
    EXPECT_EQ(f.FGColor(), clGreen);
    EXPECT_FALSE(f.Options().Contains(tkxfFGAuto));
    EXPECT_TRUE(f.Options().Contains(tkxfFGColor));
    EXPECT_EQ(f.Font()->Color(), clGreen) << "an explicit FG colours the font";
    f.SetBGColor(clYellow);
    EXPECT_EQ(f.Options().Bits(), (TKXFormatOptions{tkxfFGColor, tkxfBGColor, tkxfHasFont}).Bits());
}

TEST(KXParsers, BlendMixesResolvedColours) {
    ClassicDisplay display;
    // The percentage is the share of the first colour: 0 returns the second one unchanged, and 50
    // between (10, 20, 30) and (30, 40, 50) gives the midpoint (20, 30, 40). The first two results
    // are also the backgrounds of the current line and the read-only line in the default table.
    struct Case {
        TColor a, b;
        int percent;
        TColor result;
    } cases[] = {
        {clHighlight, clWindow, 15, RGB(218, 222, 233)},
        {clWindowText, clWindow, 5, RGB(242, 242, 242)},
        {clBlack, RGB(100, 200, 255), 0, RGB(100, 200, 255)},
        {clWhite, clBlack, 99, RGB(253, 253, 253)},
        {RGB(10, 20, 30), RGB(30, 40, 50), 50, RGB(20, 30, 40)},
        {clWhite, clBlack, 150, clWhite}, // clamped to 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.a << " " << c.b << " " << std::dec << c.percent);
        EXPECT_EQ(Blend(c.a, c.b, c.percent), c.result);
    }
    // Only the window colour changes. Window text is black already, so an even mix of the two can
    // be black only if Blend looks the system colours up at the time of the call.
    TSysColorTable t = ClassicSysColors();
    t[COLOR_WINDOW] = clBlack;
    SetSysColors(t);
    EXPECT_EQ(Blend(clWindowText, clWindow, 50), RGB(0, 0, 0));
}

// ---- bitmaps

TEST(KXParsers, FolderBoxBitmaps) {
    ClassicDisplay display;
    auto p = NewParser();
    const TColor face = ColorToRGB(clBtnFace);
    TBitmap* open = Fmt(*p, p->FOLDERSOPEN_FORMAT)->Bitmap();
    ASSERT_EQ(open->Width(), 9);
    ASSERT_EQ(open->Height(), 9);
    EXPECT_FALSE(open->Transparent());
    TBitmap* close = Fmt(*p, p->FOLDERSCLOSE_FORMAT)->Bitmap();
    // Rows 2, 4 and 6 as text: F frame, . background, # window text.
    auto row = [&](TBitmap* b, int y) {
        std::string s;
        for (int x = 0; x < 9; ++x) {
            TColor c = b->Pixel(x, y);
            s += c == face ? 'F' : c == clWhite ? '.' : c == clBlack ? '#' : '?';
        }
        return s;
    };
    EXPECT_EQ(row(open, 0), "FFFFFFFFF");
    EXPECT_EQ(row(open, 2), "F.......F");
    EXPECT_EQ(row(open, 4), "F.#####.F");
    EXPECT_EQ(row(open, 8), "FFFFFFFFF");
    // The collapsed box has the same bar in row 4 and adds an upright stroke: column 4 is set in
    // rows 2 and 6 too, which makes the minus a plus. Row 7 is the gap between that stroke and the
    // frame.
    EXPECT_EQ(row(close, 2), "F...#...F");
    EXPECT_EQ(row(close, 4), "F.#####.F");
    EXPECT_EQ(row(close, 6), "F...#...F");
    EXPECT_EQ(row(close, 7), "F.......F");
}

TEST(KXParsers, DottedLineBitmaps) {
    ClassicDisplay display(10, 6);
    auto p = NewParser();
    const TColor face = ColorToRGB(clBtnFace);
    TBitmap* h = Fmt(*p, p->FOLDERSHLINE_FORMAT)->Bitmap();
    EXPECT_EQ(h->PixelFormat(), pf1bit);
    ASSERT_EQ(h->Width(), 20);
    ASSERT_EQ(h->Height(), 1);
    // 0xAA is 10101010 in binary and the highest bit is the leftmost pixel, so even columns use
    // palette entry 1 and odd ones entry 0. That is why pixel 0 below has the face colour and
    // pixel 1 is white.
    for (int i = 0; i < h->RowBytes(); ++i) EXPECT_EQ(h->ScanLine(0)[i], 0xAA);
    EXPECT_EQ(h->PaletteEntry(0), clWhite);
    EXPECT_EQ(h->PaletteEntry(1), face);
    EXPECT_EQ(h->Pixel(0, 0), face);
    EXPECT_EQ(h->Pixel(1, 0), clWhite);
    EXPECT_EQ(h->TransparentColor(), clWhite);

    TBitmap* v = Fmt(*p, p->FOLDERSVLINE_FORMAT)->Bitmap();
    ASSERT_EQ(v->Width(), 1);
    ASSERT_EQ(v->Height(), 12);
    // The upright line starts with the background: even rows are white and odd rows have the face
    // colour, the reverse of the horizontal line, whose pixel 0 is coloured.
    EXPECT_EQ(v->Pixel(0, 0), clWhite);
    EXPECT_EQ(v->Pixel(0, 1), face);
    EXPECT_EQ(v->Pixel(0, 11), face);
    EXPECT_EQ(v->TransparentColor(), clWhite);

    // The bits are the same 0xAA as in the horizontal line, but here entry 0 holds the line colour
    // and entry 1 the background. The pattern therefore moves by one pixel: column 0 is white and
    // column 1 is sky blue.
    TBitmap* closed = Fmt(*p, p->FOLDERCLOSEDLINE_FORMAT)->Bitmap();
    EXPECT_EQ(closed->PaletteEntry(0), clSkyBlue) << "entries swapped";
    EXPECT_EQ(closed->PaletteEntry(1), clWhite);
    EXPECT_EQ(closed->ScanLine(0)[0], 0xAA);
    EXPECT_EQ(closed->Pixel(0, 0), clWhite);
    EXPECT_EQ(closed->Pixel(1, 0), clSkyBlue);
}

TEST(KXParsers, SyntaxErrorBitmapIsAZigZag) {
    ClassicDisplay display(4, 6);
    auto p = NewParser();
    TBitmap* b = Fmt(*p, p->SYNTAXERRORLINE_FORMAT)->Bitmap();
    ASSERT_EQ(b->Width(), 8);
    ASSERT_EQ(b->Height(), 3);
    std::string rows;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 8; ++x)
            rows += b->Pixel(x, y) == clRed ? 'x' : b->Pixel(x, y) == clWhite ? '.' : '?';
        rows += '|';
    }
    // The wave repeats after four columns: top, middle, bottom, middle. The width of 8 is twice
    // the screen width of 4 set above and holds two full waves, so the pattern joins up when it is
    // repeated.
    EXPECT_EQ(rows, "x...x...|.x.x.x.x|..x...x.|");
    EXPECT_EQ(b->TransparentColor(), clWhite);
    EXPECT_TRUE(b->Transparent());
}

TEST(KXParsers, ColourChangeRedrawsTheBitmapOnNextUse) {
    ClassicDisplay display;
    auto p = NewParser();
    TKXFormat* f = Fmt(*p, p->FOLDERSOPEN_FORMAT);
    // Reading the bitmap once before the colour changes matters: it is then already drawn, so the
    // red corner after SetFGColor shows that the setter made the old drawing invalid. The bitmap
    // is fetched again each time, since the redraw happens on that call.
    EXPECT_EQ(f->Bitmap()->Pixel(0, 0), ColorToRGB(clBtnFace));
    f->SetFGColor(clRed);
    EXPECT_EQ(f->Bitmap()->Pixel(0, 0), clRed);
    f->SetAutoBGColor(clLime);
    EXPECT_EQ(f->Bitmap()->Pixel(1, 1), clLime);
    // A system colour change reaches a bitmap drawn after it.
    TSysColorTable t = ClassicSysColors();
    t[COLOR_WINDOW] = clYellow;
    SetSysColors(t);
    TKXFormat* h = Fmt(*p, p->FOLDERSHLINE_FORMAT);
    EXPECT_EQ(h->Bitmap()->PaletteEntry(0), clYellow);
    // The read-only line owns an empty bitmap; plain formats none.
    EXPECT_TRUE(Fmt(*p, p->READONLYLINE_FORMAT)->Bitmap()->Empty());
    EXPECT_EQ(Fmt(*p, p->GUTTER_FORMAT)->Bitmap(), nullptr);
}

// ---- fonts and canvas

TEST(KXParsers, SetFontSharesFaceAndSizeButKeepsStyleAndExplicitColour) {
    auto p = NewParser();
    TFont font;
    font.SetName("Courier New");
    font.SetSize(10);
    font.SetColor(clGreen);
    p->SetFont(&font);
    for (int i : {int(p->NORMALTEXT_FORMAT), int(p->KEYWORD_FORMAT), int(p->COMMENT_FORMAT),
                  int(p->HOTLINK_FORMAT)}) {
        SCOPED_TRACE(i);
        ASSERT_NE(Fmt(*p, i)->Font(), nullptr);
        EXPECT_EQ(Fmt(*p, i)->Font()->Name(), "Courier New");
        EXPECT_EQ(Fmt(*p, i)->Font()->Size(), 10);
    }
    // Normal text has an automatic foreground and so takes the green of the new font. The comment
    // format has an explicit navy, which stays, and each format keeps its own style whatever the
    // style of the font passed in.
    EXPECT_EQ(Fmt(*p, p->NORMALTEXT_FORMAT)->Font()->Color(), clGreen);
    EXPECT_EQ(Fmt(*p, p->NORMALTEXT_FORMAT)->Font()->Style(), TFontStyles{});
    EXPECT_EQ(Fmt(*p, p->KEYWORD_FORMAT)->Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(Fmt(*p, p->COMMENT_FORMAT)->Font()->Color(), clNavy);
    EXPECT_EQ(Fmt(*p, p->COMMENT_FORMAT)->Font()->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(Fmt(*p, p->HOTLINK_FORMAT)->Font()->Style(), TFontStyles{fsUnderline});
}

TEST(KXParsers, FontOfAFormatCarriesItsStyleBeforeAnySetFont) {
    auto p = NewParser();
    EXPECT_EQ(Fmt(*p, p->KEYWORD_FORMAT)->Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(Fmt(*p, p->STRING_FORMAT)->Font()->Color(), clBlue);
}

TEST(KXParsers, SetFormatToCanvasAppliesExplicitColoursOnly) {
    auto p = NewParser();
    struct Case {
        const char* name;
        uint8_t format;
        bool inverse;
        TColor brush, bk, pen, text;
    };
    // Fuchsia is not a colour the tested formats use, so finding it after the call means that the
    // canvas value was left alone.
    const TColor none = clFuchsia; // the canvas colours before the call
    const TColor pink = RGB(255, 153, 153);
    // An inverse call swaps the targets of the two colours but still applies only explicit ones.
    // The comment format has just an explicit foreground, so navy goes to brush and background
    // while the pen keeps its old colour; the text is navy as well, because it follows the font.
    // For the error bit, 16 | 0x40 is 80, which lies outside the table and has to come down to 16
    // before the lookup.
    const Case cases[] = {
        {"normal text leaves colours", p->NORMALTEXT_FORMAT, false, none, none, none, clWindowText},
        {"explicit fg and bg", p->STRINGEOL_FORMAT, false, pink, pink, clBlue, clBlue},
        {"inverse swaps the roles", p->STRINGEOL_FORMAT, true, clBlue, clBlue, pink, pink},
        {"error bit is masked", uint8_t(p->STRINGEOL_FORMAT | 0x40), false, pink, pink, clBlue,
         clBlue},
        {"explicit fg only", p->COMMENT_FORMAT, false, none, none, clNavy, clNavy},
        {"explicit fg only, inverse", p->COMMENT_FORMAT, true, clNavy, clNavy, none, clNavy},
        {"explicit bg only (no font)", p->CURRENTLINE_FORMAT, false, Fmt(*p, 32)->BGColor(),
         Fmt(*p, 32)->BGColor(), none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingCanvas canvas;
        canvas.Brush()->SetColor(none);
        canvas.SetBkColor(none);
        canvas.Pen()->SetColor(none);
        canvas.SetTextColor(none);
        p->SetFormatToCanvas(c.format, &canvas, c.inverse);
        EXPECT_EQ(canvas.Brush()->Color(), c.brush);
        EXPECT_EQ(canvas.BkColor(), c.bk);
        EXPECT_EQ(canvas.Pen()->Color(), c.pen);
        // With a font the text colour first follows the format's font.
        EXPECT_EQ(canvas.TextColor(), c.text);
    }
    // The pen starts with a style and width unlike those of the margin line. A font format must
    // leave both as they are, while the line format sets psSolid and 1. The pen colour stays black
    // because both colours of the margin format are automatic.
    TRecordingCanvas canvas;
    canvas.Pen()->SetStyle(psDot);
    canvas.Pen()->SetWidth(3);
    p->SetFormatToCanvas(p->KEYWORD_FORMAT, &canvas, false);
    EXPECT_EQ(canvas.Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(canvas.Pen()->Style(), psDot) << "not a line format";
    p->SetFormatToCanvas(p->RIGHTMARGIN_FORMAT, &canvas, false);
    EXPECT_EQ(canvas.Pen()->Style(), psSolid);
    EXPECT_EQ(canvas.Pen()->Width(), 1);
    EXPECT_EQ(canvas.Pen()->Color(), clBlack) << "automatic colours are the view's business";
}

TEST(KXParsers, BraceOppositeAndBraceSets) {
    auto p = NewParser();
    const char* pairs[][2] = {{"(", ")"}, {")", "("}, {"[", "]"},
                              {"]", "["}, {"{", "}"}, {"}", "{"}};
    for (auto& pr : pairs) EXPECT_EQ(p->BraceOpposite(pr[0][0]), pr[1][0]);
    // A result of 0 means that the character has no partner. Angle brackets belong here too, so
    // they count neither as a pair nor as members of the brace sets.
    for (char c : std::string("<>a\"")) EXPECT_EQ(p->BraceOpposite(c), 0) << c;
    for (char c : std::string("()[]{}")) EXPECT_TRUE(p->Braces().Contains(uint8_t(c))) << c;
    EXPECT_FALSE(p->Braces().Contains('<'));
    EXPECT_TRUE(p->OpenBraces().Contains('['));
    EXPECT_FALSE(p->OpenBraces().Contains(']'));
    EXPECT_TRUE(p->CloseBraces().Contains('}'));
    EXPECT_FALSE(p->CloseBraces().Contains('('));
}

TEST(KXParsers, ReInitFormatsAndAssign) {
    auto p = NewParser();
    Fmt(*p, p->STRING_FORMAT)->SetFGColor(clLime);
    // The format adds itself to the collection passed to its constructor, so no pointer is kept
    // here. It becomes row 34, after the defaults, and ReInitFormats below drops it again along
    // with the changed string colour.
    new TKXDefStringFormat(p->FormatCollection());
    ASSERT_EQ(p->FormatCollection()->Count(), 35);

    auto q = NewParser();
    q->Assign(p.get());
    ASSERT_EQ(q->FormatCollection()->Count(), 35);
    EXPECT_EQ(Fmt(*q, 15)->FGColor(), clLime);
    EXPECT_EQ(Fmt(*q, 34)->ClassName(), "TKXDefStringFormat") << "copies keep their kind";
    EXPECT_EQ(Fmt(*q, 13)->Font()->Style(), TFontStyles{fsBold});

    p->ReInitFormats();
    EXPECT_EQ(p->FormatCollection()->Count(), 34);
    EXPECT_EQ(Fmt(*p, 15)->FGColor(), clBlue);
}

// ---- the plain scanner

TEST(KXParsers, PlainScannerRuns) {
    // This scanner knows only white space, format 1, and everything else, format 0. Punctuation
    // therefore does not split a run: "a.b,c;(d)" is one run of 9, while " \t x" gives three bytes
    // of white space and one of text.
    auto p = NewParser();
    struct Case {
        const char* text;
        const char* runs;
    } cases[] = {
        {"ab  cd", "0:2 1:2 0:2"},
        {"x", "0:1"},
        {"   ", "1:3"},
        {" \t x", "1:3 0:1"},
        {"word\t", "0:4 1:1"},
        {"a.b,c;(d)", "0:9"},
        {"a b c", "0:1 1:1 0:1 1:1 0:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Line l(c.text);
        p->ParseLine(nullptr, &l.Rec);
        EXPECT_EQ(l.Runs(), c.runs);
        EXPECT_EQ(l.Rec.EndState, (TKXStateRange{0, 0}));
    }
}

TEST(KXParsers, ParseLineFlagsLevelAndEmptyLine) {
    auto p = NewParser();
    // The level comes from the predecessor and not from the line's old record: the empty line gets
    // 3 from this one, while the tab line below has no predecessor and its stale 9 becomes 0. Old
    // flags are replaced as well, including lfDirty.
    Line prev("a");
    prev.Rec.Level = 3;
    prev.Rec.EndState = {0, 0};
    Line empty("");
    empty.Rec.Flags = lfDirty | lfFoldStart;
    p->ParseLine(&prev.Rec, &empty.Rec);
    EXPECT_EQ(empty.Rec.Flags, 0);
    EXPECT_EQ(empty.Rec.Level, 3) << "the level carries over";
    EXPECT_EQ(empty.Rec.EndState, (TKXStateRange{0, 0}));

    Line tab("a\tb");
    tab.Rec.Level = 9;
    p->ParseLine(nullptr, &tab.Rec);
    EXPECT_EQ(tab.Rec.Flags, lfHasTab);
    EXPECT_EQ(tab.Rec.Level, 0) << "the first line starts at level 0";
}

TEST(KXParsers, LineInputEndsWithLineFeedThenNul) {
    auto p = NewParser();
    // The explicit length keeps the NUL and the b; built from the literal alone, the string would
    // end after the a.
    Line l(std::string("a\0b", 3));
    p->SetLine(nullptr, &l.Rec);
    std::string got;
    for (int i = 0; i < 6; ++i) got += p->get_char();
    // A NUL inside the line is read as \x01, so that \0 can stand for the end of input alone. The
    // six reads give a, \x01, b, the line feed and two NULs, since reading past the end goes on
    // returning NUL. The literal is split after \x01 because a hex escape takes in all hex digits
    // that follow, and b is one.
    EXPECT_EQ(got, std::string("a\x01"
                               "b\n\0\0",
                               6));
    EXPECT_TRUE(p->eol());
    for (int i = 0; i < 10; ++i) p->unget_char(0);
    EXPECT_EQ(p->Pos(), 0) << "never below 0";
    // Positions count from 1 here: 1 to 3 are the bytes of the line, 4 is the line feed, and 0 and
    // 5 on either side give NUL.
    EXPECT_EQ(p->charatpos(1), 'a');
    EXPECT_EQ(p->charatpos(2), '\x01');
    EXPECT_EQ(p->charatpos(4), '\n');
    EXPECT_EQ(p->charatpos(5), '\0');
    EXPECT_EQ(p->charatpos(0), '\0');
}

TEST(KXParsers, NulInsideALineIsTextForThePlainScanner) {
    auto p = NewParser();
    Line l(std::string("ab\0cd \0", 7));
    p->ParseLine(nullptr, &l.Rec);
    // Bytes 0 to 4 are "ab", the NUL and "cd", read as one run of text; then come the blank and a
    // last NUL, which is text again even though nothing follows it.
    EXPECT_EQ(l.Runs(), "0:5 1:1 0:1");
    EXPECT_EQ(l.Rec.EndState, (TKXStateRange{0, 0}));
}

namespace {

// A one-character-per-token scanner with a string state: '"' opens a string
// (start state 2, range bit 1) that runs on across line ends until the next
// '"'. It shows that a NUL byte inside a line neither ends the scan nor resets
// the state-range. '#' delivers no token.
constexpr TKXCharSet AnyButNul = [] {
    TKXCharSet s{};
    // Bit c & 7 of byte c >> 3 stands for character c: the quote, 34, is bit 2 of byte 4. The loop
    // starts at 1 to leave out NUL, which marks the end of input; a NUL within the line still
    // matches, as it is read as \x01.
    for (int c = 1; c < 256; ++c) s.Bits[c >> 3] = uint8_t(s.Bits[c >> 3] | (1u << (c & 7)));
    return s;
}();
constexpr int32_t QMarks[] = {0, 1};
constexpr TKXTransition QTransitions[] = {{nullptr, 0}, {&AnyButNul, 4}};
// Ranges are inclusive, and a high bound below the low one means an empty range. States 0 to 3
// have no mark and one transition, number 1, which leads to state 4 on a byte other than NUL.
// State 4 has mark 1 and no transition, so a match ends after one byte. Entry 0 of the marks and
// transitions is filler.
constexpr int32_t QLo[] = {1, 1, 1, 1, 1};
constexpr int32_t QHi[] = {0, 0, 0, 0, 1};
constexpr int32_t QTransHi[] = {1, 1, 1, 1, 0};
constexpr TKXScanTables QTables{5,   2,   QMarks, QMarks, QTransitions, QLo,
                                QHi, QLo, QHi,    QLo,    QTransHi};

class TQuoteParser : public TKXParser {
public:
    int yylex() override {
        return yyexecute(QTables, [this](int) {
            // charatpos counts from 1 and FPos is the number of bytes read so far, so this is the
            // byte just matched.
            const char c = charatpos(FPos);
            // Read before Start changes the state: a closing quote has to leave state 2 and remove
            // the range bit as well. Both quotes get the string format, whichever state they leave
            // behind.
            const bool inString = FStartState == 2;
            if (c == '#') return; // no token: the byte keeps its format
            if (c == '"') {
                Start(inString ? 0 : 2);
                if (inString)
                    RemoveRange(1);
                else
                    AddRange(1);
                Return(STRING_FORMAT);
            } else {
                Return(inString ? STRING_FORMAT : NORMALTEXT_FORMAT);
            }
        });
    }
};

} // namespace

TEST(KXParsers, NulInsideAStringKeepsTheStringOpenAcrossLines) {
    TQuoteParser p;
    Line first(std::string("x\"a\0b", 5));
    p.ParseLine(nullptr, &first.Rec);
    EXPECT_EQ(first.Runs(), "0:1 15:4");
    // The end state is the pair of start state and range bits, here 2 and 1. ParseLine takes it
    // over from the predecessor, so the next line begins inside the string: its NUL, q and closing
    // quote are string, and the z is normal text with both values back at 0.
    EXPECT_EQ(first.Rec.EndState, (TKXStateRange{2, 1}));
    Line second(std::string("\0q\"z", 4));
    p.ParseLine(&first.Rec, &second.Rec);
    EXPECT_EQ(second.Runs(), "15:3 0:1");
    EXPECT_EQ(second.Rec.EndState, (TKXStateRange{0, 0}));
    Line third("k");
    p.ParseLine(&second.Rec, &third.Rec);
    EXPECT_EQ(third.Runs(), "0:1");
}

TEST(KXParsers, BytesOfNoTokenKeepTheirFormat) {
    // Skipped bytes at the line's start, inside and at its end, next to
    // tokens of one byte and of many.
    const std::pair<const char*, const char*> cases[] = {
        {"a##b", "0:1 7:2 0:1"},
        {"#abcdefgh##ijklmnopqrstu##v#", "7:1 0:8 7:2 0:13 7:2 0:1 7:1"},
        {"abcdefghijklmno#", "0:15 7:1"},
        {"#\"bcdefghijklmno\"#", "7:1 15:16 7:1"},
    };
    for (const auto& [text, runs] : cases) {
        SCOPED_TRACE(text);
        TQuoteParser p;
        // The fill of 7 is a format this scanner does not return, so each run of 7 is exactly the
        // '#' bytes it passed over.
        Line l(text, 7);
        p.ParseLine(nullptr, &l.Rec);
        EXPECT_EQ(l.Runs(), runs);
    }
}

TEST(KXParsers, TokensWithoutProgressAreSteppedOver) {
    // "!" never moves the scan position: after 65 such tokens in a row the
    // parser steps over the character, which keeps its format. Tokens before
    // it that the line scan ran itself count as progress, as on the driver.
    // i: identifier, w: white space, k: kept.
    const std::pair<const char*, const char*> cases[] = {
        {"!", "k"},
        {"ab !c", "iiwki"},
        {"ab!!", "iikk"},
        {"x ! y!", "iwkwik"},
    };
    for (const bool lineScan : {false, true}) {
        for (const auto& [text, want] : cases) {
            SCOPED_TRACE(std::string(text) + (lineScan ? " (line scan)" : " (driver)"));
            TStallParser p;
            p.LineScan = lineScan;
            Line l(text);
            p.ParseLine(nullptr, &l.Rec);
            std::string got;
            // 0xEE is the default fill of Line, so 'k' stands for a byte that no token wrote; '?'
            // would show a format this scanner should not produce.
            for (const uint8_t f : l.Formats)
                got += f == p.IDENTIFIER_FORMAT   ? 'i'
                       : f == p.WHITESPACE_FORMAT ? 'w'
                       : f == 0xEE                ? 'k'
                                                  : '?';
            EXPECT_EQ(got, want);
            // The count of fruitless tokens starts afresh after each character stepped over:
            // "ab!!" keeps two characters and so takes 130 calls, not 65 for the pair.
            EXPECT_EQ(p.Calls, 65 * int(std::count(want, want + std::strlen(want), 'k')));
        }
    }
}

TEST(KXParsers, PredecessorWithoutStateStartsAfresh) {
    TQuoteParser p;
    Line prev("?");
    // The pair -1, -1 stands for a line without a known state. The scan then starts as on a first
    // line, but the level of 2 is still carried over.
    prev.Rec.EndState = {-1, -1};
    prev.Rec.Level = 2;
    Line l("ab");
    p.ParseLine(&prev.Rec, &l.Rec);
    EXPECT_EQ(l.Runs(), "0:2");
    EXPECT_EQ(l.Rec.Level, 2);
}

// ---- the registry

namespace {

class TFakeCppParser : public TKXParser {
    VCL_DECLARE_CLASS(TFakeCppParser, TKXParser)
public:
    using TKXParser::TKXParser;
};
VCL_IMPLEMENT_CLASS(TFakeCppParser, TKXParser)

class TFakeCParser : public TFakeCppParser {
    // Because this class descends from TFakeCppParser, unregistering that one removes its entry
    // too. TearDown depends on this, as it does not name this class.
    VCL_DECLARE_CLASS(TFakeCParser, TFakeCppParser)
public:
    using TFakeCppParser::TFakeCppParser;
};
VCL_IMPLEMENT_CLASS(TFakeCParser, TFakeCppParser)

class TFakeJavaParser : public TKXParser {
    VCL_DECLARE_CLASS(TFakeJavaParser, TKXParser)
public:
    using TKXParser::TKXParser;
};
VCL_IMPLEMENT_CLASS(TFakeJavaParser, TKXParser)

// Registers the C family as the language units do, and takes it out again.
class KXParserRegistry : public testing::Test {
protected:
    void SetUp() override {
        // Entries are appended in the order of registration, so base is also the index of the
        // first one added here: base + 0 is C++, + 1 its headers, + 2 C, + 3 C headers and + 4
        // Java. The tests use these offsets, so a new registration belongs at the end.
        base = ParserList()->Count();
        RegisterParser("cc|c++|cpp|cxx|inl", "C++", TFakeCppParser::StaticClass());
        RegisterParser("hh|h++|hpp|hxx", "C++ Header", TFakeCppParser::StaticClass());
        RegisterParser("c", "C", TFakeCParser::StaticClass());
        RegisterParser("h", "C Header", TFakeCppParser::StaticClass());
        RegisterParser("java", "Java", TFakeJavaParser::StaticClass());
    }
    void TearDown() override {
        UnregisterParser(TFakeCppParser::StaticClass());
        UnregisterParser(TFakeJavaParser::StaticClass());
        // The list outlives the test, so an entry that a test adds and does not remove would
        // change the results of later ones. The count catches it in the test that left it.
        EXPECT_EQ(ParserList()->Count(), base);
    }
    int base = 0;
};

} // namespace

TEST_F(KXParserRegistry, ListStartsWithTheDefaultEntry) {
    TParserListEntry* e = ParserList()->Entries(0);
    EXPECT_EQ(e->Extensions, "");
    EXPECT_EQ(e->Description, "Default");
    EXPECT_EQ(e->ParserClass, TKXParser::StaticClass());
    EXPECT_EQ(ParserList()->Entries(base)->Description, "C++");
}

TEST_F(KXParserRegistry, FindParserByExtensionIgnoringCase) {
    struct Case {
        const char* file;
        TClass cls;
        // The class alone cannot tell two entries apart: "main.cpp" and "a.hpp" both give
        // TFakeCppParser but come from entries 0 and 1, so the instance is compared too. The cases
        // for -1 show what does not count as a match: a dot in a directory name, an empty
        // extension, and "cp", which is only the start of "cpp".
        int entry; // offset from the first registered entry, -1: default
    } cases[] = {
        {"main.cpp", TFakeCppParser::StaticClass(), 0},
        {"/src/MAIN.CPP", TFakeCppParser::StaticClass(), 0},
        {"x.C++", TFakeCppParser::StaticClass(), 0},
        {"a.inl", TFakeCppParser::StaticClass(), 0},
        {"a.hpp", TFakeCppParser::StaticClass(), 1},
        {"a.c", TFakeCParser::StaticClass(), 2},
        {"a.h", TFakeCppParser::StaticClass(), 3},
        {"A.H", TFakeCppParser::StaticClass(), 3},
        {"Foo.Java", TFakeJavaParser::StaticClass(), 4},
        {"Makefile", TKXParser::StaticClass(), -1},
        {"notes.txt", TKXParser::StaticClass(), -1},
        {"dir.cpp/README", TKXParser::StaticClass(), -1},
        {"trailing.", TKXParser::StaticClass(), -1},
        {"", TKXParser::StaticClass(), -1},
        {"x.cp", TKXParser::StaticClass(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TKXParser* p = FindParser(c.file);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ClassType(), c.cls);
        if (c.entry >= 0)
            EXPECT_EQ(p, ParserList()->Entries(base + c.entry)->Parser);
        else
            EXPECT_EQ(p, ParserList()->DefaultParser());
    }
}

TEST_F(KXParserRegistry, OneSharedInstancePerEntry) {
    EXPECT_EQ(FindParser("a.cpp"), FindParser("b.cxx"));
    EXPECT_NE(FindParser("a.cpp"), FindParser("a.hpp")) << "two entries, two instances";
    EXPECT_EQ(FindParser("a.cpp")->ClassType(), FindParser("a.hpp")->ClassType());
    EXPECT_EQ(FindParser("README"), FindParser("x.unknown"));
    EXPECT_EQ(FindParser("README"), ParserList()->EntryParser(0)) << "the default entry's instance";
    EXPECT_EQ(FindParser("a.c")->Owner(), nullptr);
}

TEST_F(KXParserRegistry, UnregisterRemovesTheClassAndItsDescendants) {
    TKXParser* java = FindParser("a.java");
    UnregisterParser(TFakeCppParser::StaticClass());
    EXPECT_EQ(ParserList()->Count(), base + 1) << "C++ entries and the derived C entry went";
    EXPECT_EQ(FindParser("a.c")->ClassType(), TKXParser::StaticClass());
    EXPECT_EQ(FindParser("a.h")->ClassType(), TKXParser::StaticClass());
    EXPECT_EQ(FindParser("a.java"), java);

    // The second half removes the derived class by itself. Only its own entry may go, so the count
    // is back at base + 1, the Java entry left over from above.
    RegisterParser("c", "C", TFakeCParser::StaticClass());
    UnregisterParser(TFakeCParser::StaticClass());
    EXPECT_EQ(ParserList()->Count(), base + 1);
}

namespace {
// Counts its live instances, so a test sees when the registry frees one.
class TCountedParser : public TKXParser {
    VCL_DECLARE_CLASS(TCountedParser, TKXParser)
public:
    // Shared by the whole program and not reset by a test, so the exact counts below hold only if
    // earlier instances have all been freed.
    static inline int Live = 0;
    explicit TCountedParser(TComponent* AOwner = nullptr) : TKXParser(AOwner) { ++Live; }
    ~TCountedParser() override { --Live; }
};
VCL_IMPLEMENT_CLASS(TCountedParser, TKXParser)
} // namespace

// Language units unregister at program end, while documents may still hold
// their parser.
TEST_F(KXParserRegistry, RegressionUnregisteredParserLivesWhileDocumentsUseIt) {
    RegisterParser("cnt", "Counted", TCountedParser::StaticClass());
    kxtest::DocPtr a = kxtest::DocFrom("one\ntwo");
    kxtest::DocPtr b = kxtest::DocFrom("three");
    a->SetFilename("a.cnt", false);
    b->SetFilename("b.cnt", false);
    TKXParser* p = a->GetParser();
    ASSERT_EQ(p, b->GetParser()) << "one instance per entry";
    ASSERT_EQ(TCountedParser::Live, 1);
    a->GetpFormat(1);

    UnregisterParser(TCountedParser::StaticClass());
    EXPECT_EQ(FindParser("c.cnt"), ParserList()->DefaultParser());
    EXPECT_EQ(TCountedParser::Live, 1) << "freed while two documents hold it";
    TPoint at(0, 1);
    a->InsertText(nullptr, {at, at}, true, urTyping, "x", at);
    EXPECT_EQ(a->GetpFormat(1)[0], 0) << "parsed by the kept instance";
    EXPECT_EQ(a->GetParser(), p);
    a.reset();
    EXPECT_EQ(TCountedParser::Live, 1);
    // The parser goes with this last document, so p must not be used from here on; the static
    // counter can still be read.
    b.reset();
    EXPECT_EQ(TCountedParser::Live, 0) << "the last document let go";
}

TEST_F(KXParserRegistry, RejectsClassesThatAreNoParsers) {
    // A refused class must not leave an entry behind. TearDown would notice, since it unregisters
    // neither of these and compares the count with base.
    EXPECT_THROW(RegisterParser("x", "X", TFont::StaticClass()), EConvertError);
    EXPECT_THROW(RegisterParser("x", "X", nullptr), EConvertError);
}
