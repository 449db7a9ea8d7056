/*
 * Formats HTML by checking the words of a tag against fixed word lists while range bits record how
 * far the tag has been read. ParseLine runs the generated scanner over one line. For a name inside
 * a tag, NameInTag reads the bits to decide whether it stands as tag name, attribute or value,
 * looks it up and leaves the result in FNameFormat. The lookups use tables built on first use from
 * the constexpr lists. The format indices are unit variables that InitFormats fills, so the
 * formats must be built before a line is parsed.
 */
#include "highlighters/HtmlParser.h"

#include "highlighters/Highlighters.h"
#include "highlighters/WordTable.h"

#include <array>

namespace kx {

VCL_IMPLEMENT_CLASS(THtmlParser, TKXParser)

uint8_t HTML_SPECIALCHAR_FORMAT = 34;
// Second of the four formats that AddMarkupFormats appends (special character, tag, attribute,
// value), hence 35 after 34. The start values of all four are replaced by the indices InitFormats
// gets back.
uint8_t HTML_TAG_FORMAT = 35;
uint8_t HTML_ATTRIBUTE_FORMAT = 36;
uint8_t HTML_VALUE_FORMAT = 37;

// ---- the word lists

namespace {

using std::string_view_literals::operator""sv;

// Holds elements with and without an end tag alike; kEmptyTags below singles out the latter.
// Lookups ignore case, so lower case is enough here.
constexpr std::array kTags = {
    "a"sv,      "abbr"sv,     "acronym"sv,  "address"sv, "applet"sv,     "area"sv,     "b"sv,
    "base"sv,   "basefont"sv, "bdo"sv,      "big"sv,     "blockquote"sv, "body"sv,     "br"sv,
    "button"sv, "caption"sv,  "center"sv,   "cite"sv,    "code"sv,       "col"sv,      "colgroup"sv,
    "dd"sv,     "del"sv,      "dfn"sv,      "dir"sv,     "div"sv,        "dl"sv,       "dt"sv,
    "em"sv,     "fieldset"sv, "font"sv,     "form"sv,    "frame"sv,      "frameset"sv, "h1"sv,
    "h2"sv,     "h3"sv,       "h4"sv,       "h5"sv,      "h6"sv,         "head"sv,     "hr"sv,
    "html"sv,   "i"sv,        "iframe"sv,   "img"sv,     "input"sv,      "ins"sv,      "isindex"sv,
    "kbd"sv,    "label"sv,    "legend"sv,   "li"sv,      "link"sv,       "map"sv,      "menu"sv,
    "meta"sv,   "noframes"sv, "noscript"sv, "object"sv,  "ol"sv,         "optgroup"sv, "option"sv,
    "p"sv,      "param"sv,    "pre"sv,      "q"sv,       "s"sv,          "samp"sv,     "script"sv,
    "select"sv, "small"sv,    "span"sv,     "strike"sv,  "strong"sv,     "style"sv,    "sub"sv,
    "sup"sv,    "table"sv,    "tbody"sv,    "td"sv,      "textarea"sv,   "tfoot"sv,    "th"sv,
    "thead"sv,  "title"sv,    "tr"sv,       "tt"sv,      "u"sv,          "ul"sv,       "var"sv,
};
// The array takes its size from the list, so an accidentally dropped or doubled word would compile
// silently without this check. A deliberate change has to update the number here and in the
// header.
static_assert(kTags.size() == 91);

// The elements without an end tag.
constexpr std::array kEmptyTags = {
    "area"sv, "base"sv,  "basefont"sv, "br"sv,   "col"sv,  "frame"sv, "hr"sv,
    "img"sv,  "input"sv, "isindex"sv,  "link"sv, "meta"sv, "param"sv,
};
// 91 names less 13 empty ones leaves the 78 that isHtmlEndTag can accept. This holds only while
// each empty tag is also in kTags; the check compares sizes, not membership.
static_assert(kTags.size() - kEmptyTags.size() == 78);

// Also holds names often written without a value, such as checked, disabled and selected. They get
// the attribute format either way, since NameInTag does not insist on an equals sign.
constexpr std::array kAttributes = {
    "abbr"sv,        "accept"sv,      "accept-charset"sv,
    "accesskey"sv,   "action"sv,      "align"sv,
    "alink"sv,       "alt"sv,         "archive"sv,
    "axis"sv,        "background"sv,  "bgcolor"sv,
    "border"sv,      "cellpadding"sv, "cellspacing"sv,
    "char"sv,        "charoff"sv,     "charset"sv,
    "checked"sv,     "cite"sv,        "class"sv,
    "classid"sv,     "clear"sv,       "code"sv,
    "codebase"sv,    "codetype"sv,    "color"sv,
    "cols"sv,        "colspan"sv,     "compact"sv,
    "content"sv,     "coords"sv,      "data"sv,
    "datetime"sv,    "declare"sv,     "defer"sv,
    "dir"sv,         "disabled"sv,    "enctype"sv,
    "face"sv,        "for"sv,         "frame"sv,
    "frameborder"sv, "headers"sv,     "height"sv,
    "href"sv,        "hreflang"sv,    "hspace"sv,
    "http-equiv"sv,  "id"sv,          "ismap"sv,
    "label"sv,       "lang"sv,        "language"sv,
    "link"sv,        "longdesc"sv,    "marginheight"sv,
    "marginwidth"sv, "maxlength"sv,   "media"sv,
    "method"sv,      "multiple"sv,    "name"sv,
    "object"sv,      "onblur"sv,      "onchange"sv,
    "onclick"sv,     "ondblclick"sv,  "onfocus"sv,
    "onkeydown"sv,   "onkeypress"sv,  "onkeyup"sv,
    "onload"sv,      "onmousedown"sv, "onmousemove"sv,
    "onmouseout"sv,  "onmouseover"sv, "onmouseup"sv,
    "onreset"sv,     "onselect"sv,    "onsubmit"sv,
    "onunload"sv,    "profile"sv,     "prompt"sv,
    "readonly"sv,    "rel"sv,         "rev"sv,
    "rows"sv,        "rowspan"sv,     "rules"sv,
    "scheme"sv,      "scope"sv,       "scrolling"sv,
    "selected"sv,    "shape"sv,       "size"sv,
    "span"sv,        "src"sv,         "standby"sv,
    "start"sv,       "style"sv,       "summary"sv,
    "tabindex"sv,    "target"sv,      "text"sv,
    "title"sv,       "type"sv,        "usemap"sv,
    "valign"sv,      "value"sv,       "valuetype"sv,
    "version"sv,     "vlink"sv,       "vspace"sv,
    "width"sv,
};
static_assert(kAttributes.size() == 115);

// These must not appear in kAttributes as well: both lists go into one table, where a name can
// have only one kind.
constexpr std::array kSingleAttributes = {"nohref"sv, "noresize"sv, "noshade"sv, "nowrap"sv};

// Consulted only for an unquoted name after an equals sign, so overlaps with the other lists do no
// harm: "cols" is an attribute in one place and a value in another.
constexpr std::array kValues = {
    "a"sv,          "above"sv,    "absbottom"sv, "absmiddle"sv, "all"sv,        "auto"sv,
    "background"sv, "baseline"sv, "below"sv,     "bottom"sv,    "box"sv,        "center"sv,
    "circle"sv,     "cols"sv,     "disc"sv,      "false"sv,     "fileopen"sv,   "follow"sv,
    "foreground"sv, "get"sv,      "groups"sv,    "hide"sv,      "horizontal"sv, "hsides"sv,
    "i"sv,          "index"sv,    "infinite"sv,  "inherit"sv,   "justify"sv,    "left"sv,
    "lhs"sv,        "middle"sv,   "mouseover"sv, "no"sv,        "nofollow"sv,   "noindex"sv,
    "none"sv,       "physical"sv, "polygon"sv,   "post"sv,      "rect"sv,       "rhs"sv,
    "right"sv,      "rows"sv,     "show"sv,      "square"sv,    "texttop"sv,    "top"sv,
    "true"sv,       "vertical"sv, "virtual"sv,   "void"sv,      "vsides"sv,     "yes"sv,
};
static_assert(kValues.size() == 54);

// The character entity references of HTML 4.01: Latin-1, symbols and Greek
// letters, markup-significant and internationalisation characters.
constexpr std::array kEntities = {
    // Latin-1 (160..255)
    "nbsp"sv,
    "iexcl"sv,
    "cent"sv,
    "pound"sv,
    "curren"sv,
    "yen"sv,
    "brvbar"sv,
    "sect"sv,
    "uml"sv,
    "copy"sv,
    "ordf"sv,
    "laquo"sv,
    "not"sv,
    "shy"sv,
    "reg"sv,
    "macr"sv,
    "deg"sv,
    "plusmn"sv,
    "sup2"sv,
    "sup3"sv,
    "acute"sv,
    "micro"sv,
    "para"sv,
    "middot"sv,
    "cedil"sv,
    "sup1"sv,
    "ordm"sv,
    "raquo"sv,
    "frac14"sv,
    "frac12"sv,
    "frac34"sv,
    "iquest"sv,
    "Agrave"sv,
    "Aacute"sv,
    "Acirc"sv,
    "Atilde"sv,
    "Auml"sv,
    "Aring"sv,
    "AElig"sv,
    "Ccedil"sv,
    "Egrave"sv,
    "Eacute"sv,
    "Ecirc"sv,
    "Euml"sv,
    "Igrave"sv,
    "Iacute"sv,
    "Icirc"sv,
    "Iuml"sv,
    "ETH"sv,
    "Ntilde"sv,
    "Ograve"sv,
    "Oacute"sv,
    "Ocirc"sv,
    "Otilde"sv,
    "Ouml"sv,
    "times"sv,
    "Oslash"sv,
    "Ugrave"sv,
    "Uacute"sv,
    "Ucirc"sv,
    "Uuml"sv,
    "Yacute"sv,
    "THORN"sv,
    "szlig"sv,
    "agrave"sv,
    "aacute"sv,
    "acirc"sv,
    "atilde"sv,
    "auml"sv,
    "aring"sv,
    "aelig"sv,
    "ccedil"sv,
    "egrave"sv,
    "eacute"sv,
    "ecirc"sv,
    "euml"sv,
    "igrave"sv,
    "iacute"sv,
    "icirc"sv,
    "iuml"sv,
    "eth"sv,
    "ntilde"sv,
    "ograve"sv,
    "oacute"sv,
    "ocirc"sv,
    "otilde"sv,
    "ouml"sv,
    "divide"sv,
    "oslash"sv,
    "ugrave"sv,
    "uacute"sv,
    "ucirc"sv,
    "uuml"sv,
    "yacute"sv,
    "thorn"sv,
    "yuml"sv,
    // Symbols, mathematical symbols and Greek letters
    "fnof"sv,
    "Alpha"sv,
    "Beta"sv,
    "Gamma"sv,
    "Delta"sv,
    "Epsilon"sv,
    "Zeta"sv,
    "Eta"sv,
    "Theta"sv,
    "Iota"sv,
    "Kappa"sv,
    "Lambda"sv,
    "Mu"sv,
    "Nu"sv,
    "Xi"sv,
    "Omicron"sv,
    "Pi"sv,
    "Rho"sv,
    "Sigma"sv,
    "Tau"sv,
    "Upsilon"sv,
    "Phi"sv,
    "Chi"sv,
    "Psi"sv,
    "Omega"sv,
    "alpha"sv,
    "beta"sv,
    "gamma"sv,
    "delta"sv,
    "epsilon"sv,
    "zeta"sv,
    "eta"sv,
    "theta"sv,
    "iota"sv,
    "kappa"sv,
    "lambda"sv,
    "mu"sv,
    "nu"sv,
    "xi"sv,
    "omicron"sv,
    "pi"sv,
    "rho"sv,
    "sigmaf"sv,
    "sigma"sv,
    "tau"sv,
    "upsilon"sv,
    "phi"sv,
    "chi"sv,
    "psi"sv,
    "omega"sv,
    "thetasym"sv,
    "upsih"sv,
    "piv"sv,
    "bull"sv,
    "hellip"sv,
    "prime"sv,
    "Prime"sv,
    "oline"sv,
    "frasl"sv,
    "weierp"sv,
    "image"sv,
    "real"sv,
    "trade"sv,
    "alefsym"sv,
    "larr"sv,
    "uarr"sv,
    "rarr"sv,
    "darr"sv,
    "harr"sv,
    "crarr"sv,
    "lArr"sv,
    "uArr"sv,
    "rArr"sv,
    "dArr"sv,
    "hArr"sv,
    "forall"sv,
    "part"sv,
    "exist"sv,
    "empty"sv,
    "nabla"sv,
    "isin"sv,
    "notin"sv,
    "ni"sv,
    "prod"sv,
    "sum"sv,
    "minus"sv,
    "lowast"sv,
    "radic"sv,
    "prop"sv,
    "infin"sv,
    "ang"sv,
    "and"sv,
    "or"sv,
    "cap"sv,
    "cup"sv,
    "int"sv,
    "there4"sv,
    "sim"sv,
    "cong"sv,
    "asymp"sv,
    "ne"sv,
    "equiv"sv,
    "le"sv,
    "ge"sv,
    "sub"sv,
    "sup"sv,
    "nsub"sv,
    "sube"sv,
    "supe"sv,
    "oplus"sv,
    "otimes"sv,
    "perp"sv,
    "sdot"sv,
    "lceil"sv,
    "rceil"sv,
    "lfloor"sv,
    "rfloor"sv,
    "lang"sv,
    "rang"sv,
    "loz"sv,
    "spades"sv,
    "clubs"sv,
    "hearts"sv,
    "diams"sv,
    // Markup-significant and internationalisation characters
    "quot"sv,
    "amp"sv,
    "lt"sv,
    "gt"sv,
    "OElig"sv,
    "oelig"sv,
    "Scaron"sv,
    "scaron"sv,
    "Yuml"sv,
    "circ"sv,
    "tilde"sv,
    "ensp"sv,
    "emsp"sv,
    "thinsp"sv,
    "zwnj"sv,
    "zwj"sv,
    "lrm"sv,
    "rlm"sv,
    "ndash"sv,
    "mdash"sv,
    "lsquo"sv,
    "rsquo"sv,
    "sbquo"sv,
    "ldquo"sv,
    "rdquo"sv,
    "bdquo"sv,
    "dagger"sv,
    "Dagger"sv,
    "permil"sv,
    "lsaquo"sv,
    "rsaquo"sv,
    "euro"sv,
};
// 96 Latin-1 names, 124 symbols and Greek letters and 32 others make 252. Names that differ only
// in case, such as "dagger" and "Dagger", count separately.
static_assert(kEntities.size() == 252);

// The sets are made on first use (no order of static initialisation to
// depend on).
#define KX_WORD_SET(Name, List, NoCase)                                                            \
    const scan::TWordTable<List.size(), NoCase>& Name() {                                          \
        static const scan::TWordTable<List.size(), NoCase> set(List);                              \
        return set;                                                                                \
    }
// The last argument is NoCase. It is true for the element and value names but false for the
// entities, where "Agrave" and "agrave" are different characters and folding case would merge
// them.
KX_WORD_SET(TagSet, kTags, true)
KX_WORD_SET(EmptyTagSet, kEmptyTags, true)
KX_WORD_SET(ValueSet, kValues, true)
KX_WORD_SET(EntitySet, kEntities, false)
#undef KX_WORD_SET

// Both attribute lists in one table, so that a name inside a tag is looked
// up once: kAttributeWithValue or kAttributeWithout.
enum : uint8_t { kAttributeWithValue, kAttributeWithout };
// Holds 115 + 4 = 119 entries. Since kAttributeWithValue is 0, a result must be compared with the
// enumerators and not tested as true or false.
const scan::TWordTable<kAttributes.size() + kSingleAttributes.size(), true>& AttributeTable() {
    // The lambda runs once, on the first call, because a static local is initialized a single
    // time; later calls return the same table.
    static const auto table = [] {
        std::array<scan::TWordEntry, kAttributes.size() + kSingleAttributes.size()> entries;
        // The index runs on through both loops: names with a value fill entries 0 to 114, those
        // without fill 115 to 118. The array has exactly that size, so a further list would need
        // its size added above.
        size_t i = 0;
        for (std::string_view w : kAttributes) entries[i++] = {w, kAttributeWithValue};
        for (std::string_view w : kSingleAttributes) entries[i++] = {w, kAttributeWithout};
        return scan::TWordTable<entries.size(), true>(entries);
    }();
    // Returning a reference is sound because the table is static and outlives the call.
    return table;
}

} // namespace

// Expects the bare name without the angle bracket. Empty elements count too: "br" is accepted
// here, while "/br" is not, as no entry has a slash.
bool isHtmlBeginTag(std::string_view Text) {
    return TagSet().Contains(Text);
}

bool isHtmlEndTag(std::string_view Text) {
    // The length is tested first, so Text[0] is not read from an empty view; a lone "/" is turned
    // down as well.
    if (Text.size() < 2 || Text[0] != '/') return false;
    Text.remove_prefix(1);
    // For "/p" the rest "p" is an element and not an empty one, so the result is true. For "/br"
    // the second test fails, as br has no end tag.
    return TagSet().Contains(Text) && !EmptyTagSet().Contains(Text);
}

bool isHtmlAttribute(std::string_view Text) {
    // Compares with one kind, so a name from the other list gives false: "nowrap" is no attribute
    // here but is one for isHtmlSingleAttribute.
    return AttributeTable().Find(Text) == kAttributeWithValue;
}

bool isHtmlSingleAttribute(std::string_view Text) {
    return AttributeTable().Find(Text) == kAttributeWithout;
}

bool isHtmlValue(std::string_view Text) {
    return ValueSet().Contains(Text);
}

bool isSpecialChar(std::string_view Text) {
    return EntitySet().Contains(Text);
}

// ---- the parser

THtmlParser::THtmlParser(vcl::TComponent* AOwner) : TKXMarkupParser(AOwner) {
    SetLanguageName("HTML");
    FInitialState = 2;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's formats.
    ReInitFormats();
}

void THtmlParser::InitFormats() {
    // The base formats have to come first: AddMarkupFormats appends to the collection, and its
    // indices 34 to 37 presuppose that the default set is already there.
    TKXParser::InitFormats();
    const TMarkupFormats f =
        AddMarkupFormats("HTML Special Character", "HTML Tag", "HTML Attribut", "HTML Value");
    HTML_SPECIALCHAR_FORMAT = f.SpecialChar;
    HTML_TAG_FORMAT = f.Tag;
    HTML_ATTRIBUTE_FORMAT = f.Attribute;
    HTML_VALUE_FORMAT = f.Value;
}

void THtmlParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    // The lambda hands the shared line handling the scanner generated for this class.
    ParseLineWith(Prev, Line, [this] { yylexline(); });
    ClearInput(); // the line's text is only valid during the call
}

// A name inside a tag: the tag name first, then attribute names and the
// unquoted values after their equals sign. A name that no list of its place
// holds shows all its characters as invalid.
void THtmlParser::NameInTag() {
    // A view into the line's own text, not a copy, so it must not be kept beyond the ParseLine
    // call.
    const std::string_view name = Token();
    // The first name of a tag is its element name. The bit is set even when the name is unknown,
    // so in a tag such as <foo align=left> only foo is invalid and align is still checked as an
    // attribute.
    if (!(FRange & rbTagName)) {
        AddRange(rbTagName);
        FNameFormat = isHtmlBeginTag(name) ? HTML_TAG_FORMAT : INVALID_FORMAT;
    } else if (HasRange(rbAttribute | rbEquals)) {
        // Both bits are cleared so that the next name is an attribute again. In "align=center
        // width", center is looked up as a value and width as an attribute; with the bits left
        // set, width would be sought among the values and come out invalid.
        RemoveRange(rbAttribute | rbEquals);
        // Only listed words pass: "center" gets the value format, while an unquoted word such as
        // "red" is invalid.
        FNameFormat = isHtmlValue(name) ? HTML_VALUE_FORMAT : INVALID_FORMAT;
    } else if (const int kind = AttributeTable().Find(name); kind == kAttributeWithout) {
        // A name after an attribute that took no value starts the next
        // attribute (<option selected value="1">).
        RemoveRange(rbAttribute);
        // With the bit cleared, an attribute like nowrap is not left waiting for a value.
        FNameFormat = HTML_ATTRIBUTE_FORMAT;
    } else {
        // Set for an unknown name too, so that in "foo=center" foo is invalid but center is still
        // judged as a value.
        AddRange(rbAttribute);
        // A name the table lacks must yield neither kind, and so ends up with the invalid format.
        FNameFormat = kind == kAttributeWithValue ? HTML_ATTRIBUTE_FORMAT : INVALID_FORMAT;
    }
}

void RegisterHtmlParser() {
    RegisterParserOnce("html|htm|shtml", "HTML", THtmlParser::StaticClass());
}

void UnregisterHtmlParser() {
    // Names the same class as the registration, so the two functions must change together if the
    // class does.
    UnregisterParser(THtmlParser::StaticClass());
}

} // namespace kx
