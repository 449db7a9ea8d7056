/*
 * Provides the styles a text editor paints with, scans lines into styled tokens and picks a parser
 * for a file name. A parser fills its format collection from a table and notes each format's
 * position in an index field; the scanner's actions return these fields, and painting turns a
 * format byte back into font and colours. Parsing a line resumes from the state and level the line
 * before ended with and stores its own end state, so lines have to be parsed in order. Fonts and
 * bitmaps are made on first use, and a colour change discards the bitmap. One registry creates
 * parsers on demand, shares them between documents and counts their uses, so that an unregistered
 * parser lives until its last user releases it.
 */
#include "kxtextedit/KXParsers.h"

#include "platform/core/Debug.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

namespace kx {

using namespace vcl;

// ---- TKXFormat

VCL_IMPLEMENT_CLASS(TKXFormat, vcl::TCollectionItem)
VCL_IMPLEMENT_CLASS(TKXFontFormat, TKXFormat)
VCL_IMPLEMENT_CLASS(TKXLineFormat, TKXFormat)
VCL_IMPLEMENT_CLASS(TKXBitmapFormat, TKXFormat)

// Every format class hands nullptr to its base and joins the collection at the
// end of its own constructor, so the collection only ever sees finished items.
TKXFormat::TKXFormat(TCollection* Collection) {
    if (Collection) SetCollection(Collection);
}

TKXFormat::~TKXFormat() = default;

// Copies the look, not the options: a font or bitmap arrives only where this format's own options
// allow one. The colours are read through the getters and written with the explicit setters, so a
// source that follows its automatic colours leaves this format with the same colours fixed as
// explicit ones.
void TKXFormat::Assign(const TPersistent* Source) {
    if (auto* f = dynamic_cast<const TKXFormat*>(Source)) {
        if (f == this) return;
        FName = f->FName;
        if (f->FOptions.Contains(tkxfHasFont) && f->FFont) SetFont(f->FFont.get());
        // Follows SetFont, which has already put this format's old style on the copied font; the
        // setter then replaces it with the source's style.
        SetFontStyle(f->FFontStyle);
        SetBGColor(f->BGColor());
        SetFGColor(f->FGColor());
        FLineStyle = f->FLineStyle;
        FLineWidth = f->FLineWidth;
        // Has to come after the colours, because the colour setters call FreeBitmap and would
        // discard the copied picture.
        if (f->FBitmap) SetBitmap(f->FBitmap.get());
        return;
    }
    TCollectionItem::Assign(Source);
}

TColor TKXFormat::FGColor() const {
    return FOptions.Contains(tkxfFGAuto) ? FAutoFGColor : FFGColor;
}

TColor TKXFormat::BGColor() const {
    return FOptions.Contains(tkxfBGAuto) ? FAutoBGColor : FBGColor;
}

// The bitmap is drawn from the colours, so it is dropped here and drawn again when Bitmap() next
// asks for it. The setter also ends the automatic foreground: from now on FGColor() gives this
// value and UpdateFont may write it to the font.
void TKXFormat::SetFGColor(TColor Value) {
    FreeBitmap();
    FFGColor = Value;
    FOptions.Exclude(tkxfFGAuto).Include(tkxfFGColor);
    UpdateFont();
}

void TKXFormat::SetBGColor(TColor Value) {
    FreeBitmap();
    FBGColor = Value;
    FOptions.Exclude(tkxfBGAuto).Include(tkxfBGColor);
    UpdateFont();
}

// Changes only the fallback value and leaves the options alone. FGColor() shows it while
// tkxfFGAuto is set; after SetFGColor it is stored without visible effect.
void TKXFormat::SetAutoFGColor(TColor Value) {
    FreeBitmap();
    FAutoFGColor = Value;
    UpdateFont();
}

void TKXFormat::SetAutoBGColor(TColor Value) {
    FreeBitmap();
    FAutoBGColor = Value;
    UpdateFont();
}

void TKXFormat::SetFontStyle(TFontStyles Value) {
    if (Value == FFontStyle) return;
    FFontStyle = Value;
    UpdateFont();
}

TFont* TKXFormat::Font() {
    NeedFont();
    return FFont.get();
}

// Takes over the typeface and size of Value, then UpdateFont puts the format's own style back, and
// its foreground if that is explicit. A format without tkxfHasFont ignores the call, which lets
// TKXParser::SetFont pass one font to every format.
void TKXFormat::SetFont(const TFont* Value) {
    if (!FOptions.Contains(tkxfHasFont) || !Value) return;
    NeedFont();
    FFont->Assign(Value);
    UpdateFont();
}

// Returns nullptr for a format without tkxfIsBitmap. The pointer is valid until the next colour
// change, which frees the bitmap.
TBitmap* TKXFormat::Bitmap() {
    NeedBitmap();
    return FBitmap.get();
}

// NeedBitmap first draws the format's own picture, which Value then replaces. The replacement
// lasts until a colour setter frees it; after that Bitmap() draws the format's own picture again.
void TKXFormat::SetBitmap(const TBitmap* Value) {
    if (!FOptions.Contains(tkxfIsBitmap) || !Value) return;
    NeedBitmap();
    FBitmap->Assign(Value);
}

void TKXFormat::NeedBitmap() {
    if (!FOptions.Contains(tkxfIsBitmap) || FBitmap) return;
    // The bitmap is created before DrawBitmap runs, since the drawing code configures an existing
    // bitmap and does not make one. While FBitmap is set it counts as drawn and is not drawn
    // again.
    FBitmap = std::make_unique<TBitmap>();
    DrawBitmap();
}

void TKXFormat::FreeBitmap() {
    FBitmap.reset();
}

// A new font takes the format's style and explicit colour at once, so that a
// format's font is right even before the view hands out its font.
void TKXFormat::NeedFont() {
    if (!FOptions.Contains(tkxfHasFont) || FFont) return;
    FFont = std::make_unique<TFont>();
    UpdateFont();
}

void TKXFormat::FreeFont() {
    FFont.reset();
}

// Writes to the font only what the format itself decides: the style in each case, the colour only
// when it was set explicitly. With an automatic foreground the font keeps the colour it has.
void TKXFormat::UpdateFont() {
    if (!FOptions.Contains(tkxfHasFont) || !FFont) return;
    if (FOptions.Contains(tkxfFGColor)) FFont->SetColor(FGColor());
    FFont->SetStyle(FFontStyle);
}

TKXFontFormat::TKXFontFormat(TCollection* Collection) {
    // The option is set before the format joins the collection, so the collection sees an item
    // that already knows it has a font.
    IncludeOption(tkxfHasFont);
    if (Collection) SetCollection(Collection);
}

TKXLineFormat::TKXLineFormat(TCollection* Collection) {
    IncludeOption(tkxfIsLine);
    if (Collection) SetCollection(Collection);
}

TKXBitmapFormat::TKXBitmapFormat(TCollection* Collection) {
    IncludeOption(tkxfIsBitmap);
    if (Collection) SetCollection(Collection);
}

// ---- TKXFormatCollection

VCL_IMPLEMENT_ABSTRACT_CLASS(TKXFormatCollection, vcl::TCollection)

TKXFormatCollection::TKXFormatCollection(TKXParser* Parser)
    : TCollection(TKXFormat::StaticClass()), FParser(Parser) {}

// Index comes from a format byte and may lie past the end of the collection; the caller then gets
// nullptr and has to choose a substitute, as SetFormatToCanvas does.
TKXFormat* TKXFormatCollection::GetFormat(uint8_t Index) const {
    if (Index >= Count()) return nullptr;
    return static_cast<TKXFormat*>(Items(Index));
}

// Creates an item of the requested class itself when it descends from the item class, so that
// derived formats keep their type and their DrawBitmap. An object that turns out not to be a
// collection item is freed, and the base class decides instead.
TCollectionItem* TKXFormatCollection::CreateItem(TClass C) {
    if (C && C->InheritsFrom(ItemClass())) {
        TObject* obj = C->Create(nullptr);
        if (auto* item = dynamic_cast<TCollectionItem*>(obj)) return item;
        Free(obj);
    }
    return TCollection::CreateItem(C);
}

// ---- Blend

TColor Blend(TColor A, TColor B, int Percent) {
    // Percent is the share of A: 100 gives A and 0 gives B. Values outside 0..100 are clamped,
    // which also keeps each mixed channel within a byte.
    Percent = std::clamp(Percent, 0, 100);
    // System colours such as clWindow are references rather than channel values, so they are
    // resolved before the channels are taken apart.
    const TColor a = ColorToRGB(A), b = ColorToRGB(B);
    auto mix = [Percent](int x, int y) {
        // Adding 55 before the division rounds fractions from .45 upwards. With 15 percent of 0
        // over 255 the sum is 0 + 21675 + 55 = 21730, which gives 217; the largest possible sum,
        // 25555, still gives 255.
        return uint8_t((Percent * x + (100 - Percent) * y + 55) / 100);
    };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
               mix(GetBValue(a), GetBValue(b)));
}

// ---- the default formats

#define KX_IMPLEMENT_DEFAULT_FORMAT(Name, Base, Body)                                              \
    VCL_IMPLEMENT_CLASS(Name, Base)                                                                \
    Name::Name(TCollection* Collection) {                                                          \
        Body;                                                                                      \
        if (Collection) SetCollection(Collection);                                                 \
    }

// The names are the user-visible texts of the format list.
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefNormalTextFormat, TKXFontFormat, SetName("Nur Text"))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefWhiteSpaceFormat, TKXFontFormat, SetName("WhiteSpace");
                            SetFGColor(clGrayText))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefSelTextFormat, TKXFormat, SetName("Markierter Text");
                            SetAutoFGColor(clHighlightText); SetAutoBGColor(clHighlight))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefHotLinkFormat, TKXFontFormat, SetName("Hot Link");
                            SetAutoFGColor(ColorToRGB(clHotLight)); SetFontStyle({fsUnderline}))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefGutterFormat, TKXFormat, SetName("Linker Rand");
                            SetAutoFGColor(clBtnShadow); SetAutoBGColor(clBtnFace))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefLineNumbersFormat, TKXFontFormat, SetName("Zeilennummern");
                            SetAutoFGColor(clWindowText); SetAutoBGColor(clBtnFace))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefNormalBreakpointFormat, TKXFormat, SetName("Haltepunkt");
                            SetFGColor(clWhite); SetBGColor(clRed))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefActiveBreakpointFormat, TKXFormat, SetName("Aktiver Haltepunkt");
                            SetFGColor(clWhite); SetBGColor(clRed))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefInactiveBreakpointFormat, TKXFormat,
                            SetName("Inaktiver Haltepunkt");
                            SetFGColor(clRed); SetBGColor(clLime))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefInvalidBreakpointFormat, TKXFormat,
                            SetName("Ungültiger Haltepunkt");
                            SetFGColor(clLime); SetBGColor(clTeal))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefErrorFormat, TKXFormat, SetName("Fehlerzeile");
                            SetFGColor(clWhite); SetBGColor(clMaroon))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefExecLineFormat, TKXFormat, SetName("Ausführungsposition");
                            SetFGColor(clWhite); SetBGColor(clBlue))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefIdentiferFormat, TKXDefNormalTextFormat, SetName("Bezeichner"))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefKeywordFormat, TKXDefNormalTextFormat,
                            SetName("Reserviertes Wort");
                            SetFontStyle({fsBold}))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefNumberFormat, TKXDefNormalTextFormat, SetName("Zahl");
                            SetFGColor(clPurple))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefStringFormat, TKXDefNormalTextFormat, SetName("String");
                            SetFGColor(clBlue))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefStringEolFormat, TKXDefNormalTextFormat,
                            SetName("Ungültiger String");
                            SetFGColor(clBlue); SetBGColor(RGB(255, 153, 153)))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefSymbolFormat, TKXDefNormalTextFormat, SetName("Symbol");
                            SetFGColor(clMaroon))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefInvalidFormat, TKXDefNormalTextFormat,
                            SetName("Ungültiges Zeichen");
                            SetFGColor(clRed))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefCommentFormat, TKXDefNormalTextFormat, SetName("Kommentar");
                            SetFGColor(clNavy); SetFontStyle({fsItalic}))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefFindTextFormat, TKXFormat, SetName("Suchtext");
                            SetFGColor(ColorToRGB(clWindow)); SetBGColor(ColorToRGB(clWindowText)))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefBraceHighLightFormat, TKXFormat,
                            SetName("Zusammengehörige Klammern");
                            SetFGColor(ColorToRGB(clWindowText)); SetBGColor(clYellow))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefBadBraceHighLightFormat, TKXFormat,
                            SetName("Fehlende zusammengehörige Klammer");
                            SetFGColor(clYellow); SetBGColor(clRed))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefRightMarginFormat, TKXLineFormat, SetName("Rechter Rand");
                            SetAutoFGColor(clBtnFace); SetLineStyle(psSolid); SetLineWidth(1))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefFoldersFormat, TKXFormat, SetName("Block"))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefFoldersOpenFormat, TKXBitmapFormat, SetName("Block Expanded");
                            SetAutoFGColor(clBtnFace))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefFoldersCloseFormat, TKXDefFoldersOpenFormat,
                            SetName("Blockmarker Collapsed"))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefInactiveSelTextFormat, TKXFormat,
                            SetName("Inaktiver Markierter Text");
                            SetAutoFGColor(clInactiveCaptionText);
                            SetAutoBGColor(clInactiveCaption))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefFoldersHLineFormat, TKXBitmapFormat,
                            SetName("Block horizontale Linie");
                            SetAutoFGColor(clBtnFace))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefFoldersVLineFormat, TKXBitmapFormat,
                            SetName("Block vertikale Linie");
                            SetAutoFGColor(clBtnFace))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefFolderClosedLineFormat, TKXBitmapFormat,
                            SetName("Block geschlossen Linie");
                            SetAutoFGColor(clBtnFace); SetFGColor(clSkyBlue))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefSyntaxErrorLineFormat, TKXBitmapFormat, SetName("Syntax Fehler");
                            SetFGColor(clRed))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefCurrentLineFormat, TKXFormat, SetName("Aktuelle Zeile");
                            SetBGColor(Blend(clHighlight, clWindow, 15)))
KX_IMPLEMENT_DEFAULT_FORMAT(TKXDefReadOnlyLineFormat, TKXFormat, SetName("Nur lesen");
                            SetBGColor(Blend(clWindowText, clWindow, 5));
                            IncludeOption(tkxfIsBitmap))

#undef KX_IMPLEMENT_DEFAULT_FORMAT

// Boxed minus: the whole 9 x 9 box filled with BG and outlined with FG, the
// bar in window-text colour.
void TKXDefFoldersOpenFormat::DrawBitmap() {
    TBitmap* b = DrawTarget();
    b->SetPixelFormat(pf32bit);
    b->SetSize(9, 9);
    b->SetTransparent(false);
    TCanvas* c = b->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(BGColor());
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(FGColor());
    // The right and bottom edges are exclusive, so the outline lies on pixels 0 and 8 and fills
    // the 9 x 9 bitmap exactly.
    c->Rectangle(0, 0, 9, 9);
    c->Pen()->SetColor(clWindowText);
    // LineTo leaves out its end point: the bar covers x = 2..6 on row 4, five pixels centred in
    // the box.
    c->MoveTo(2, 4);
    c->LineTo(7, 4);
}

// Boxed plus: the minus box and a vertical bar.
void TKXDefFoldersCloseFormat::DrawBitmap() {
    // Draws the complete minus box first, which also sets the bitmap's size and leaves the pen
    // solid and one pixel wide for the second bar. That bar covers rows 2..6 of column 4 and so
    // crosses the first one in the middle.
    TKXDefFoldersOpenFormat::DrawBitmap();
    TCanvas* c = DrawTarget()->Canvas();
    c->Pen()->SetColor(clWindowText);
    c->MoveTo(4, 2);
    c->LineTo(4, 7);
}

namespace {
// A 1-bit dotted line, twice the screen long so that any run of the view is
// covered; BG is transparent.
void DrawDottedLine(TBitmap* b, bool horizontal, TColor entry0, TColor entry1, TColor bg) {
    // With one bit per pixel the dots are a choice between two palette entries. The entry that
    // equals bg becomes the transparent gaps, so swapping the two entries moves the dots by one
    // pixel.
    b->SetPixelFormat(pf1bit);
    b->SetPaletteEntry(0, entry0);
    b->SetPaletteEntry(1, entry1);
    if (horizontal) {
        b->SetSize(2 * GetSystemMetrics(SM_CXSCREEN), 1);
        // 0xAA is the bit pattern 10101010 and the high bit is the leftmost pixel, so even columns
        // show entry 1 and odd columns entry 0. The height is checked because ScanLine(0) needs a
        // row to exist.
        if (b->Height() > 0) std::memset(b->ScanLine(0), 0xAA, size_t(b->RowBytes()));
    } else {
        b->SetSize(1, 2 * GetSystemMetrics(SM_CYSCREEN));
        // A row is one pixel wide, so only the top bit of its first byte counts: odd rows show
        // entry 1, even rows entry 0.
        for (int y = 0; y < b->Height(); ++y) b->ScanLine(y)[0] = (y & 1) ? 0x80 : 0x00;
    }
    b->SetTransparentColor(bg);
    b->SetTransparent(true);
}
} // namespace

void TKXDefFoldersHLineFormat::DrawBitmap() {
    // The foreground is entry 1, so the dots stand on the even columns and the odd ones are
    // transparent.
    DrawDottedLine(DrawTarget(), true, BGColor(), FGColor(), BGColor());
}

void TKXDefFoldersVLineFormat::DrawBitmap() {
    DrawDottedLine(DrawTarget(), false, BGColor(), FGColor(), BGColor());
}

void TKXDefFolderClosedLineFormat::DrawBitmap() {
    // The entries are the other way round than in TKXDefFoldersHLineFormat: here the dots stand on
    // the odd columns.
    DrawDottedLine(DrawTarget(), true, FGColor(), BGColor(), BGColor());
}

// A zig-zag three pixels high on a transparent BG.
void TKXDefSyntaxErrorLineFormat::DrawBitmap() {
    TBitmap* b = DrawTarget();
    b->SetPixelFormat(pf32bit);
    b->SetSize(2 * GetSystemMetrics(SM_CXSCREEN), 3);
    // Both colours are resolved once, so that the pixels written and the transparent colour set
    // below are the same plain RGB values.
    const TColor bg = ColorToRGB(BGColor()), fg = ColorToRGB(FGColor());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < b->Width(); ++x) {
            // The pattern repeats every four columns: x = 0 is on row 0, x = 1 on row 1, x = 2 on
            // row 2 and x = 3 on row 1 again, after which x = 4 starts at the top.
            const bool on = (y == 0 && x % 4 == 0) || (y == 1 && (x & 1)) || (y == 2 && x % 4 == 2);
            b->SetPixel(x, y, on ? fg : bg);
        }
    b->SetTransparentColor(bg);
    b->SetTransparent(true);
}

// ---- TKXParser

VCL_IMPLEMENT_CLASS(TKXParser, TKXLexer)

TKXCharSet MakeCharSet(std::string_view Chars) {
    TKXCharSet s{};
    for (char ch : Chars) {
        // A plain char may be negative for bytes above 0x7F, which would index in front of the
        // array. As an unsigned byte, c >> 3 picks one of 32 bytes and c & 7 the bit in it: '(' is
        // 40, hence byte 5, bit 0.
        const uint8_t c = uint8_t(ch);
        s.Bits[c >> 3] = uint8_t(s.Bits[c >> 3] | (1u << (c & 7)));
    }
    return s;
}

namespace {

// The default set in table order: the class of each row and the index field
// that records where it landed.
struct TKXDefaultFormatRow {
    TClass (*Class)();
    uint8_t TKXParser::*Index;
};

// The order decides the format numbers: InitFormats adds the rows one after another, so in an
// empty collection row n gets index n. Moving a row renumbers the formats after it.
constexpr TKXDefaultFormatRow DefaultFormatRows[] = {
    {&TKXDefNormalTextFormat::StaticClass, &TKXParser::NORMALTEXT_FORMAT},
    {&TKXDefWhiteSpaceFormat::StaticClass, &TKXParser::WHITESPACE_FORMAT},
    {&TKXDefSelTextFormat::StaticClass, &TKXParser::SELTEXT_FORMAT},
    {&TKXDefHotLinkFormat::StaticClass, &TKXParser::HOTLINK_FORMAT},
    {&TKXDefGutterFormat::StaticClass, &TKXParser::GUTTER_FORMAT},
    {&TKXDefLineNumbersFormat::StaticClass, &TKXParser::LINENUMBERS_FORMAT},
    {&TKXDefNormalBreakpointFormat::StaticClass, &TKXParser::NORMALBREAKPOINT_FORMAT},
    {&TKXDefActiveBreakpointFormat::StaticClass, &TKXParser::ACTIVEBREAKPOINT_FORMAT},
    {&TKXDefInactiveBreakpointFormat::StaticClass, &TKXParser::INACTIVEBREAKPOINT_FORMAT},
    {&TKXDefInvalidBreakpointFormat::StaticClass, &TKXParser::INVALIDBREAKPOINT_FORMAT},
    {&TKXDefErrorFormat::StaticClass, &TKXParser::ERROR_FORMAT},
    {&TKXDefExecLineFormat::StaticClass, &TKXParser::EXECLINE_FORMAT},
    {&TKXDefIdentiferFormat::StaticClass, &TKXParser::IDENTIFIER_FORMAT},
    {&TKXDefKeywordFormat::StaticClass, &TKXParser::KEYWORD_FORMAT},
    {&TKXDefNumberFormat::StaticClass, &TKXParser::NUMBER_FORMAT},
    {&TKXDefStringFormat::StaticClass, &TKXParser::STRING_FORMAT},
    {&TKXDefStringEolFormat::StaticClass, &TKXParser::STRINGEOL_FORMAT},
    {&TKXDefSymbolFormat::StaticClass, &TKXParser::SYMBOL_FORMAT},
    {&TKXDefInvalidFormat::StaticClass, &TKXParser::INVALID_FORMAT},
    {&TKXDefCommentFormat::StaticClass, &TKXParser::COMMENT_FORMAT},
    {&TKXDefFindTextFormat::StaticClass, &TKXParser::FINDTEXT_FORMAT},
    {&TKXDefBraceHighLightFormat::StaticClass, &TKXParser::BRACEHIGHLIGHT_FORMAT},
    {&TKXDefBadBraceHighLightFormat::StaticClass, &TKXParser::BADBRACEHIGHLIGHT_FORMAT},
    {&TKXDefRightMarginFormat::StaticClass, &TKXParser::RIGHTMARGIN_FORMAT},
    {&TKXDefFoldersFormat::StaticClass, &TKXParser::FOLDERS_FORMAT},
    {&TKXDefFoldersOpenFormat::StaticClass, &TKXParser::FOLDERSOPEN_FORMAT},
    {&TKXDefFoldersCloseFormat::StaticClass, &TKXParser::FOLDERSCLOSE_FORMAT},
    {&TKXDefInactiveSelTextFormat::StaticClass, &TKXParser::INACTIVESELTEXT_FORMAT},
    {&TKXDefFoldersHLineFormat::StaticClass, &TKXParser::FOLDERSHLINE_FORMAT},
    {&TKXDefFoldersVLineFormat::StaticClass, &TKXParser::FOLDERSVLINE_FORMAT},
    {&TKXDefFolderClosedLineFormat::StaticClass, &TKXParser::FOLDERCLOSEDLINE_FORMAT},
    {&TKXDefSyntaxErrorLineFormat::StaticClass, &TKXParser::SYNTAXERRORLINE_FORMAT},
    {&TKXDefCurrentLineFormat::StaticClass, &TKXParser::CURRENTLINE_FORMAT},
    {&TKXDefReadOnlyLineFormat::StaticClass, &TKXParser::READONLYLINE_FORMAT},
};
// A row added or removed without adjusting DefaultFormatCount stops the build here.
static_assert(std::size(DefaultFormatRows) == TKXParser::DefaultFormatCount);

// The plain scanner as tables for the shared driver. Rule 1: a space or TAB;
// rule 2: any character but NUL, the line end, space and TAB. States 0 and 1
// are the entries (middle and start of a line), 2 and 3 accept rules 1 and 2.
constexpr TKXCharSet PlainCharSet(bool whitespace) {
    TKXCharSet s{};
    for (int c = 0; c < 256; ++c) {
        const bool ws = c == ' ' || c == '\t';
        // NUL stays out because get_char returns it for the end of input, and the line end stays
        // out so that no run begins with it. Bytes from 0x80 up belong to the second set.
        const bool in = whitespace ? ws : (!ws && c != 0 && c != '\n');
        if (in) s.Bits[c >> 3] = uint8_t(s.Bits[c >> 3] | (1u << (c & 7)));
    }
    return s;
}
constexpr TKXCharSet PlainWhite = PlainCharSet(true);
constexpr TKXCharSet PlainOther = PlainCharSet(false);
constexpr int32_t PlainMarks[] = {0, 1, 2};
constexpr int32_t PlainMatches[] = {0, 1, 2};
// Entry 0 is a placeholder, as the ranges below count from 1. Whitespace leads to state 2, any
// other text character to state 3.
constexpr TKXTransition PlainTransitions[] = {{nullptr, 0}, {&PlainWhite, 2}, {&PlainOther, 3}};
// Lo and Hi give each state an inclusive range, and a range with Lo above Hi is empty. States 0
// and 1 have 1..0 and accept nothing; state 2 has 1..1 and state 3 has 2..2.
constexpr int32_t PlainRuleLo[] = {1, 1, 1, 2};
constexpr int32_t PlainRuleHi[] = {0, 0, 1, 2};
// The two entry states can take transitions 1..2, while states 2 and 3 have the empty range 1..0.
// The automaton therefore stops after one character and the action in yylex takes the rest of the
// run.
constexpr int32_t PlainTransLo[] = {1, 1, 1, 1};
constexpr int32_t PlainTransHi[] = {2, 2, 0, 0};
constexpr TKXScanTables PlainTables{
    4,           1,           PlainMarks,  PlainMatches, PlainTransitions, PlainRuleLo,
    PlainRuleHi, PlainRuleLo, PlainRuleHi, PlainTransLo, PlainTransHi};

} // namespace

TKXParser::TKXParser(TComponent* AOwner)
    : TKXLexer(AOwner), FFormatCollection(std::make_unique<TKXFormatCollection>(this)),
      FLanguageName("Default (No Language)"), FBraces(MakeCharSet("()[]{}")),
      FOpenBraces(MakeCharSet("([{")), FCloseBraces(MakeCharSet(")]}")) {
    InitFormats();
}

TKXParser::~TKXParser() = default;

// Takes over the formats and the language name. The format index fields, the brace sets and the
// scan state stay this parser's own.
void TKXParser::Assign(const TPersistent* Source) {
    if (auto* p = dynamic_cast<const TKXParser*>(Source)) {
        if (p == this) return;
        FFormatCollection->Assign(p->FFormatCollection.get());
        FLanguageName = p->FLanguageName;
        return;
    }
    TKXLexer::Assign(Source);
}

void TKXParser::InitFormats() {
    for (const TKXDefaultFormatRow& row : DefaultFormatRows) {
        TObject* obj = row.Class()->Create(nullptr);
        // The class of a row is known only at run time, so the object is checked before use and
        // freed when it is no format, since nothing owns it yet.
        auto* f = dynamic_cast<TKXFormat*>(obj);
        if (!f) {
            Free(obj);
            throw EConvertError("Ungültige Formatklasse");
        }
        f->SetCollection(FFormatCollection.get());
        // Format numbers are kept in one byte, matching the format bytes of a line. The number
        // exists only once the format has joined the collection.
        this->*row.Index = uint8_t(f->Index());
    }
}

// The collection is emptied first so that the defaults start at 0 again. This drops formats added
// beyond the defaults and ends the life of format pointers obtained earlier. The constructors run
// anew, so colours they compute from system colours are taken from the current ones.
void TKXParser::ReInitFormats() {
    FFormatCollection->Clear();
    InitFormats();
}

// Knows the three fixed pairs only, whatever sets SetBraces has installed. 0 means that Ch has no
// counterpart.
char TKXParser::BraceOpposite(char Ch) {
    switch (Ch) {
    case '(':
        return ')';
    case ')':
        return '(';
    case '[':
        return ']';
    case ']':
        return '[';
    case '{':
        return '}';
    case '}':
        return '{';
    default:
        return 0;
    }
}

void TKXParser::SetFont(const TFont* Font) {
    for (int i = 0; i < FFormatCollection->Count(); ++i)
        static_cast<TKXFormat*>(FFormatCollection->Items(i))->SetFont(Font);
}

// Applies only what the format defines and leaves the rest of the canvas as the caller prepared
// it. Inverse swaps the roles: with only an explicit foreground, that colour goes to the brush and
// text background, and the text colour stays unchanged.
void TKXParser::SetFormatToCanvas(uint8_t FormatByte, TCanvas* Canvas, bool Inverse) {
    TKXFormat* f = FFormatCollection->GetFormat(FormatIndexOf(FormatByte));
    if (!f) f = FFormatCollection->GetFormat(NORMALTEXT_FORMAT); // a stray byte paints as text
    if (!f || !Canvas) return;
    const TKXFormatOptions o = f->Options();
    // The font goes first, so that an explicit colour set further down has the last word on the
    // text colour.
    if (o.Contains(tkxfHasFont)) Canvas->SetFont(f->Font());
    if (o.Contains(tkxfIsLine)) {
        Canvas->Pen()->SetStyle(f->LineStyle());
        Canvas->Pen()->SetWidth(f->LineWidth());
    }
    const bool fg = o.Contains(tkxfFGColor), bg = o.Contains(tkxfBGColor);
    const TColor back = Inverse ? f->ExplicitFGColor() : f->ExplicitBGColor();
    const TColor fore = Inverse ? f->ExplicitBGColor() : f->ExplicitFGColor();
    if (Inverse ? fg : bg) {
        Canvas->Brush()->SetColor(back);
        Canvas->SetBkColor(back);
    }
    if (Inverse ? bg : fg) {
        Canvas->Pen()->SetColor(fore);
        Canvas->SetTextColor(fore);
    }
}

void TKXParser::SetBraces(const TKXCharSet& All, const TKXCharSet& Open, const TKXCharSet& Close) {
    FBraces = All;
    FOpenBraces = Open;
    FCloseBraces = Close;
}

// Points the scanner at a line whose text it borrows and does not copy. Without a line the length
// is -1, so get_char reports the end of input at once instead of a line end. Init and yyclear
// reset the scanner, so a caller sets its start state afterwards.
void TKXParser::SetLine(TKXLineRec* Prev, TKXLineRec* Line) {
    FPrevLine = Prev;
    FLine = Line;
    FText = Line ? Line->Text : nullptr;
    FLength = Line ? Line->Length : -1;
    FScanEnd = FLength;
    Init();
    yyclear();
}

// Delivers the characters, then one line end, then 0 for the end of input. For "ab" positions 0 to
// 3 give 'a', 'b', '\n' and 0. The position moves on even past the end, which unget_char relies on
// to step back evenly.
char TKXParser::get_char() {
    const int p = FPos++;
    if (p < FLength) {
        const char c = FText[p];
        // A NUL inside the text would look like the end of input, so it is passed on as character
        // 1, which the plain scanner treats as ordinary text.
        return c != 0 ? c : '\x01';
    }
    return p == FLength ? '\n' : 0;
}

// The text can be read again, so stepping back is enough and the character itself is not needed.
void TKXParser::unget_char(char) {
    if (FPos > 0) --FPos;
}

// Counts from 1, unlike FPos: with length 2, positions 1 and 2 are the characters, 3 is the line
// end, and 0 or 4 give 0. An embedded NUL is replaced as in get_char.
char TKXParser::charatpos(int p) {
    if (p < 1) return 0;
    if (p <= FLength) {
        const char c = FText[p - 1];
        return c != 0 ? c : '\x01';
    }
    return p == FLength + 1 ? '\n' : 0;
}

// The actions swallow their runs by reading the line in place (the automaton
// only sees the first character of each run).
int TKXParser::yylex() {
    // For "ab  c" the first run ends at FPos 2, the spaces at 4, and the last run sets FPos to 6,
    // one past the line end.
    return yyexecute(PlainTables, [this](int rule) {
        auto white = [](char c) { return c == ' ' || c == '\t'; };
        if (rule == 1) { // whitespace run
            while (FPos < FLength && white(FText[FPos])) ++FPos;
            // The action has moved FPos itself, so the scanner's current character has to be
            // brought in line with it. A whitespace run that reaches the end of the text stops in
            // front of the line end.
            FCurChar = FPos < FLength ? FText[FPos] : '\n';
            Return(WHITESPACE_FORMAT);
        } else { // run up to the next space or TAB, or through the line end
            while (FPos < FLength && !white(FText[FPos])) ++FPos;
            // Text that reaches the end takes the line end along. FPos = FLength + 1 is the value
            // that satisfies the test for a finished line in ScanLineStep.
            if (FPos >= FLength) {
                FPos = FLength + 1;
                FCurChar = '\n';
            } else {
                FCurChar = FText[FPos];
            }
            Return(NORMALTEXT_FORMAT);
        }
    });
}

// Prepares a line for scanning. SetLine has to come first because it resets the scanner, which
// would wipe out the state chosen below.
void TKXParser::BeginParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    SetLine(Prev, Line);
    if (Prev && Prev->EndState.Known()) {
        // Continues in the state and range the line before ended with, so that a construct
        // spanning several lines goes on here.
        StartStateRange(Prev->EndState.Cookies());
        Line->Level = Prev->Level;
    } else {
        // First line, or a predecessor that was never parsed: start afresh.
        Start(FInitialState);
        FRange = 0;
        // The level is carried over even when the end state of the line before is unknown; only a
        // missing line gives 0.
        Line->Level = Prev ? Prev->Level : 0;
    }
    // Flags of an earlier parse are dropped; the scan and EndParseLine add what holds for the
    // current text.
    Line->Flags = 0;
    FBefore = FPos;
    FStalled = 0;
}

// A scanner fault (its tables name a rule the runtime cannot hold): the rest
// of the line paints as text and the state stays as it was, so painting and
// the following lines go on.
void TKXParser::ScanFault(const char* Message) {
    OutputDebugString(
        Format("FEHLER: %s (%s), Zeile ab Spalte %d als Text", Message, ClassName(), FTokenStart));
    const int len = FLine->Length;
    // The token start is limited to the line so that the fill stays inside the format buffer. With
    // length 10 and a token start of 4, bytes 4..9 become plain text and 0..3 keep what was
    // scanned; when nothing is left, the buffer is not touched.
    const int s = std::clamp(FTokenStart, 0, len);
    if (s < len) std::memset(FLine->Formats + s, NORMALTEXT_FORMAT, size_t(len - s));
}

void TKXParser::EndParseLine() {
    TKXLineRec* Line = FLine;
    const int len = Line->Length;
    // This is what BeginParseLine of the following line continues from.
    Line->EndState = TKXStateRange::FromCookies(GetyyStateRange());
    // A value of FKnownTab from 0 up is the answer the caller already has and saves the search; a
    // negative one means unknown, and the text is searched.
    if (FKnownTab >= 0 ? FKnownTab > 0 : len > 0 && std::memchr(Line->Text, '\t', size_t(len)))
        Line->Flags |= lfHasTab;
    // The record and its text belong to the caller, so no pointer to them is kept. A length of -1
    // makes a stray read return the end of input.
    FLine = nullptr;
    FPrevLine = nullptr;
    FText = nullptr;
    FLength = -1;
}

void TKXParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    ParseLineWith(Prev, Line, [this] { yyput(yylex()); });
}

// Only the plain parser itself: a derived class may keep state of its own.
bool TKXParser::ScansInSteps() const {
    // Compares the exact run-time type, where a cast or InheritsFrom would accept derived classes
    // as well.
    return typeid(*this) == typeid(TKXParser);
}

// Scans a line in portions. With From null it starts the line, otherwise it continues from that
// point. It returns true when the line is finished; otherwise At holds everything needed to go on,
// and the caller passes it as From together with the same line. At is not written when the line is
// finished.
bool TKXParser::ScanLineStep(TKXLineRec* Prev, TKXLineRec* Line, const TKXScanPoint* From,
                             int StopAfter, TKXScanPoint& At, int HasTab) {
    if (!From) {
        BeginParseLine(Prev, Line);
    } else {
        // Has to precede the assignments below, because it resets the scanner fields they restore.
        SetLine(Prev, Line);
        const TKXScanPoint& p = *From;
        FPos = p.Pos;
        FState = p.State;
        FRule = p.Rule;
        FRetVal = p.RetVal;
        FMatchCount = p.MatchCount;
        FScannedLen = p.ScannedLen;
        FTokenStart = p.TokenStart;
        FRange = p.Range;
        FStartState = p.StartState;
        FAtLineStart = p.AtLineStart;
        FCurChar = p.CurChar;
        FLastChar = p.LastChar;
        FRejected = p.Rejected;
        FDone = p.Done;
        FBefore = p.Before;
        FStalled = p.Stalled;
        Line->Flags = p.Flags;
        Line->Level = p.Level;
        RestoreScanExtra(p.Extra);
    }
    // Taken after the start or the resumption, so these are the values this step began with. On a
    // pause the line gets them back, and the advanced ones travel in At.
    const uint16_t flags = Line->Flags;
    const int32_t level = Line->Level;
    // StopAfter is a position after which no further scan begins, not a hard limit: a run is read
    // to its end. With length 100, StopAfter 40 and a run from 38 to 45, the step pauses at 45. A
    // value of -1 scans nothing; FLength goes through the line end.
    FScanEnd = std::clamp(StopAfter, -1, FLength);
    bool done = false;
    try {
        while (FPos <= FScanEnd) ScanTokens();
        done = FPos > FLength;
    } catch (const EKXLexerError& e) {
        ScanFault(e.Message().c_str());
        // A fault finishes the line although FPos may still lie inside it: ScanFault has painted
        // the rest, and resuming would only meet the fault again.
        done = true;
    }
    if (done) {
        // HasTab is handed over just for this one call. Back at -1, EndParseLine searches the text
        // again for lines parsed in other ways.
        FKnownTab = HasTab;
        EndParseLine();
        FKnownTab = -1;
    } else {
        // The fields saved here have to match those restored above. A scan field added to only one
        // of the two lists would make a line scanned in steps differ from one scanned in one go.
        At = TKXScanPoint{};
        At.Pos = FPos;
        At.State = FState;
        At.Rule = FRule;
        At.RetVal = FRetVal;
        At.MatchCount = FMatchCount;
        At.ScannedLen = FScannedLen;
        At.TokenStart = FTokenStart;
        At.Range = FRange;
        At.StartState = FStartState;
        At.AtLineStart = FAtLineStart;
        At.CurChar = FCurChar;
        At.LastChar = FLastChar;
        At.Rejected = FRejected;
        At.Done = FDone;
        At.Before = FBefore;
        At.Stalled = FStalled;
        At.Flags = Line->Flags;
        At.Level = Line->Level;
        SaveScanExtra(At.Extra);
        Line->Flags = flags;
        Line->Level = level;
        // A paused line is let go like a finished one, so another line can be parsed in between;
        // the next step passes the record again.
        FLine = nullptr;
        FPrevLine = nullptr;
        FText = nullptr;
        FLength = -1;
    }
    FScanEnd = FLength;
    ClearInput(); // the line's text is only valid during the call
    return done;
}

// ---- the registry

VCL_IMPLEMENT_CLASS(TKXParserList, vcl::TList)

TKXParserClass DefaultParserClass = TKXParser::StaticClass();

namespace {
// Read at each call, so a changed DefaultParserClass counts from then on; null falls back to the
// plain parser.
TKXParserClass DefaultClass() {
    return DefaultParserClass ? DefaultParserClass : TKXParser::StaticClass();
}

// Returns a new parser that the caller owns. It throws for a null class and for one that is no
// parser, and frees the object in the latter case before throwing.
TKXParser* CreateParser(TKXParserClass C) {
    TObject* obj = C ? C->Create(nullptr) : nullptr;
    auto* p = dynamic_cast<TKXParser*>(obj);
    if (!p) {
        Free(obj);
        throw EConvertError(Format("%s ist keine Parser-Klasse", C ? C->Name : "nil"));
    }
    return p;
}

// The list is separated by '|' and compared without regard to case. For "pas|dpr" and "DPR", "pas"
// fails, four characters are removed, and the remaining "dpr" matches. An empty list matches
// nothing, so the default entry is not found this way.
bool ListsExtension(std::string_view list, std::string_view ext) {
    while (!list.empty()) {
        const size_t bar = list.find('|');
        if (SameText(list.substr(0, bar), ext)) return true;
        if (bar == std::string_view::npos) break;
        list.remove_prefix(bar + 1);
    }
    return false;
}
} // namespace

namespace {
// Set when the registry is destroyed at program end; a document destroyed
// after that has nothing left to tell.
bool gParserListGone = false;
} // namespace

// The list holds bare pointers, so entries and their parsers are deleted by hand. Retired parsers
// are freed here too, even if their use count has not reached zero.
TKXParserList::~TKXParserList() {
    for (int i = Count() - 1; i >= 0; --i) {
        TParserListEntry* e = Entries(i);
        Free(e->Parser);
        delete e;
    }
    Clear();
    Free(FDefaultParser);
    for (TKXParser* p : FRetired) Free(p);
}

// Only records the class; the parser itself is created by EntryParser on first demand. A null
// class or one that is no parser throws before anything is added. Extensions may repeat those of
// an earlier entry, which then keeps precedence.
int TKXParserList::AddEntry(std::string_view Extensions, std::string_view Description,
                            TKXParserClass ParserClass) {
    if (!ParserClass || !ParserClass->InheritsFrom(TKXParser::StaticClass()))
        throw EConvertError(
            Format("%s ist keine Parser-Klasse", ParserClass ? ParserClass->Name : "nil"));
    auto e = std::make_unique<TParserListEntry>();
    e->Extensions = Extensions;
    e->Description = Description;
    e->ParserClass = ParserClass;
    return Add(e.release());
}

// Also removes entries whose class descends from ParserClass, so passing TKXParser's class empties
// the whole list.
void TKXParserList::RemoveClass(TKXParserClass ParserClass) {
    if (!ParserClass) return;
    // Runs backwards because Delete moves the later entries down; going forwards would skip the
    // one after each removal.
    for (int i = Count() - 1; i >= 0; --i) {
        TParserListEntry* e = Entries(i);
        if (!e->ParserClass->InheritsFrom(ParserClass)) continue;
        Delete(i);
        Retire(e->Parser);
        delete e;
    }
    // The separate default instance follows the same rule and is cleared, so that DefaultParser
    // creates a new one when next asked.
    if (FDefaultParser && FDefaultParser->InheritsFrom(ParserClass)) {
        Retire(FDefaultParser);
        FDefaultParser = nullptr;
    }
}

void TKXParserList::Retire(TKXParser* Parser) {
    if (!Parser) return;
    // A parser that documents still hold must outlive its entry. It waits in FRetired until
    // ReleaseParser counts its last use down; an unused one goes at once.
    if (ParserUses(Parser) > 0)
        FRetired.push_back(Parser);
    else
        Free(Parser);
}

void TKXParserList::AcquireParser(TKXParser* Parser) {
    if (Parser) ++FUses[Parser];
}

// Calls for a parser without recorded uses are ignored. Reaching zero frees only a retired parser;
// a registered one stays for the next document. With two uses and RemoveClass in between, the
// first release leaves the count at 1 and the second frees the parser.
void TKXParserList::ReleaseParser(TKXParser* Parser) {
    auto it = FUses.find(Parser);
    if (it == FUses.end() || --it->second > 0) return;
    FUses.erase(it);
    auto r = std::find(FRetired.begin(), FRetired.end(), Parser);
    if (r == FRetired.end()) return;
    FRetired.erase(r);
    Free(Parser);
}

int TKXParserList::ParserUses(const TKXParser* Parser) const {
    // Looked up with find, because operator[] would add an entry for each parser asked about.
    auto it = FUses.find(Parser);
    return it == FUses.end() ? 0 : it->second;
}

int TKXParserList::IndexOfExtension(std::string_view Ext) const {
    // A file without an extension is left to the default parser. Otherwise the entry registered
    // first wins.
    if (Ext.empty()) return -1;
    for (int i = 0; i < Count(); ++i)
        if (ListsExtension(Entries(i)->Extensions, Ext)) return i;
    return -1;
}

TKXParser* TKXParserList::EntryParser(int i) {
    TParserListEntry* e = Entries(i);
    // Created once per entry and then shared by its users. If the creation throws, the entry stays
    // without a parser and the next call tries again.
    if (!e->Parser) e->Parser = CreateParser(e->ParserClass);
    return e->Parser;
}

// The default entry's instance while that entry is registered, so that the
// default parser is one instance like every other entry's.
TKXParser* TKXParserList::DefaultParser() {
    const TKXParserClass c = DefaultClass();
    for (int i = 0; i < Count(); ++i) {
        TParserListEntry* e = Entries(i);
        if (e->Extensions.empty() && e->ParserClass == c) return EntryParser(i);
    }
    // Reached when no such entry is listed, for instance after UnregisterParser. This instance
    // belongs to the registry itself, not to an entry.
    if (!FDefaultParser) FDefaultParser = CreateParser(c);
    return FDefaultParser;
}

TKXParser* TKXParserList::FindParser(std::string_view FileName) {
    std::string ext = ExtractFileExt(FileName);
    // The extension comes with its dot, while the lists hold it without: "unit1.pas" gives ".pas"
    // and is looked up as "pas".
    if (!ext.empty()) ext.erase(0, 1);
    const int i = IndexOfExtension(ext);
    return i >= 0 ? EntryParser(i) : DefaultParser();
}

TKXParserList* ParserList() {
    struct TGone {
        void operator()(TKXParserList* l) const {
            // Set before the deletion, so that a ReleaseParser call made while the registry is
            // being destroyed already leaves it alone.
            gParserListGone = true;
            delete l;
        }
    };
    // Created on the first call, so that registrations from static initialisers work in whatever
    // order they run.
    static const std::unique_ptr<TKXParserList, TGone> list = [] {
        std::unique_ptr<TKXParserList, TGone> l(new TKXParserList);
        // Added directly on the new list, because RegisterParser would call ParserList() again
        // while this static is still being initialised.
        l->AddEntry("", "Default", DefaultClass());
        return l;
    }();
    return list.get();
}

void RegisterParser(std::string_view Extensions, std::string_view Description,
                    TKXParserClass ParserClass) {
    ParserList()->AddEntry(Extensions, Description, ParserClass);
}

void UnregisterParser(TKXParserClass ParserClass) {
    ParserList()->RemoveClass(ParserClass);
}

// The parser stays the registry's property. A caller that keeps it has to pair AcquireParser with
// ReleaseParser, or an unregistration may free it while it is in use.
TKXParser* FindParser(std::string_view FileName) {
    return ParserList()->FindParser(FileName);
}

void AcquireParser(TKXParser* Parser) {
    // After the registry's destruction ParserList() no longer has a live list to return, so the
    // call does nothing.
    if (!gParserListGone) ParserList()->AcquireParser(Parser);
}

void ReleaseParser(TKXParser* Parser) {
    if (!gParserListGone) ParserList()->ReleaseParser(Parser);
}

} // namespace kx
