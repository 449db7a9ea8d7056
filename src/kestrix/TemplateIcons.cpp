/*
 * Finds or makes the icon for a document template. A table row, looked up by template name,
 * supplies theme icon names plus a tag and a colour. LoadTemplateIcon tries the theme's own icon,
 * then the tagged generic page, then a page drawn pixel by pixel, and reports which stage
 * succeeded. Tag and colour matter in the last two stages, which share vcl::DrawIconTag.
 */
#include "kestrix/TemplateIcons.h"

#include "dvvcl/DVDocTemplates.h"
#include "platform/gui/ThemeIcons.h"

#include <initializer_list>

namespace kestrix {

namespace {

struct TTemplateIconDef {
    const char* Template;
    std::initializer_list<const char*> Names; // the theme's names, best first
    const char* Tag;
    vcl::TColor Color;
};

// The last row doubles as the fallback for unknown template names, so new rows go above
// KXTextDocTemplate.
const TTemplateIconDef kTemplateIcons[] = {
    {"WebBrowserDocTemplate", {"text-html", "internet-web-browser"}, "Web", vcl::RGB(40, 110, 180)},
    {"KXPasDocTemplate", {"text-x-pascal"}, "Pas", vcl::RGB(150, 60, 40)},
    {"KXCppDocTemplate", {"text-x-c++src"}, "C++", vcl::RGB(30, 90, 170)},
    {"KXHppDocTemplate", {"text-x-c++hdr"}, "H++", vcl::RGB(100, 60, 160)},
    {"KXCDocTemplate", {"text-x-csrc"}, "C", vcl::RGB(30, 90, 170)},
    {"KXHDocTemplate", {"text-x-chdr"}, "H", vcl::RGB(100, 60, 160)},
    {"KXJavaDocTemplate", {"text-x-java"}, "Java", vcl::RGB(190, 90, 20)},
    {"KXPythonDocTemplate", {"text-x-python"}, "Py", vcl::RGB(50, 110, 160)},
    {"KXHtmlDocTemplate", {"text-html"}, "<>", vcl::RGB(200, 70, 30)},
    {"KXXmlDocTemplate", {"text-xml"}, "XML", vcl::RGB(20, 130, 90)},
    {"CSharpDocTemplate", {"text-x-csharp"}, "C#", vcl::RGB(100, 40, 140)},
    {"RTFDocTemplate", {"text-rtf", "x-office-document"}, "RTF", vcl::RGB(40, 80, 150)},
    {"EcmaScriptDocTemplate",
     {"application-javascript", "text-javascript"},
     "JS",
     vcl::RGB(170, 140, 0)},
    {"TfgmGuiDocTemplate", {"text-x-script"}, "TFG", vcl::RGB(90, 90, 90)},
    {"KXTextDocTemplate", {"text-plain", "text-x-generic"}, "", vcl::RGB(90, 90, 90)},
};

} // namespace

void DrawTemplatePage(int Size, std::string_view Tag, vcl::TColor Color, vcl::TBitmap& Icon) {
    Icon.SetSize(Size, Size);
    // With Size 16 the page spans x 2 to 13 and y 0 to 15, and the fold is 4 pixels wide.
    const int left = Size / 8, right = Size - Size / 8 - 1, top = 0, bottom = Size - 1;
    const int fold = Size / 4;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            vcl::TColor c = vcl::kIconTransparent;
            // The last condition cuts the top right corner: at Size 16 row 0 ends at x 9 and row 4
            // reaches the full x 13.
            const bool inside =
                x >= left && x <= right && y >= top && y <= bottom && x - (right - fold) <= y - top;
            if (inside) {
                const bool edge = x == left || x == right || y == top || y == bottom ||
                                  x - (right - fold) == y - top;
                const bool foldLine = (x == right - fold && y <= top + fold) ||
                                      (y == top + fold && x >= right - fold);
                c = edge || foldLine ? vcl::RGB(110, 110, 110) : vcl::clWhite;
            }
            Icon.SetPixel(x, y, c);
        }
    // Pixels outside the page were set to this key colour, which is what makes them see-through.
    Icon.SetTransparentColor(vcl::kIconTransparent);
    Icon.SetTransparent(true);
    vcl::DrawIconTag(Icon, Tag, Color);
}

TTemplateIconSource LoadTemplateIcon(std::string_view TemplateName, int Size, vcl::TBitmap& Icon) {
    const TTemplateIconDef* def = &kTemplateIcons[std::size(kTemplateIcons) - 1];
    for (const TTemplateIconDef& d : kTemplateIcons)
        if (TemplateName == d.Template) def = &d;
    for (const char* name : def->Names)
        if (vcl::LoadThemeIcon(name, Size, Icon)) return tisTheme;
    // The plain text row lists this name itself, so with such an icon in the theme it has returned
    // tisTheme above; the branch serves the other kinds.
    if (vcl::LoadThemeIcon("text-x-generic", Size, Icon)) {
        vcl::DrawIconTag(Icon, def->Tag, def->Color);
        return tisGeneric;
    }
    DrawTemplatePage(Size, def->Tag, def->Color, Icon);
    return tisDrawn;
}

void TemplateIcon(const dv::TDocTemplate& Template, int Size, vcl::TBitmap& Icon) {
    LoadTemplateIcon(Template.Name(), Size, Icon);
}

} // namespace kestrix
