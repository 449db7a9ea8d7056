// The icon of a document template: the desktop theme's icon of the file kind
// by its freedesktop name ("text-x-csrc", ...); where the theme has none, its
// generic text page ("text-x-generic") with the kind's short tag on it, and
// where the theme has not even that, a page drawn here with the tag.
#pragma once

#include "platform/core/Graphics.h"

#include <string_view>

namespace dv {
class TDocTemplate;
}

namespace kestrix {

enum TTemplateIconSource : uint8_t { tisTheme, tisGeneric, tisDrawn };

// Loads the icon of the template named TemplateName at Size x Size pixels;
// an unknown name gets the plain text page.
TTemplateIconSource LoadTemplateIcon(std::string_view TemplateName, int Size, vcl::TBitmap& Icon);
void TemplateIcon(const dv::TDocTemplate& Template, int Size, vcl::TBitmap& Icon);

// The drawn page (folded corner, outline) with Tag on it.
void DrawTemplatePage(int Size, std::string_view Tag, vcl::TColor Color, vcl::TBitmap& Icon);

} // namespace kestrix
