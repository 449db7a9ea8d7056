// Icons of the desktop's icon theme by their freedesktop names
// ("document-new", "edit-undo", ...). Without a theme of the desktop the
// first installed one of a short list is used. Transparent pixels become the
// bitmap's transparent colour (kIconTransparent).
#pragma once

#include "platform/core/Graphics.h"

#include <string_view>

namespace vcl {

constexpr TColor kIconTransparent = RGB(255, 0, 255);

// Loads the icon at Size x Size pixels into Bitmap; false when the theme has
// no icon of that name (Bitmap is left alone).
bool LoadThemeIcon(std::string_view Name, int Size, TBitmap& Bitmap);

// Writes Tag ("C++") in white on a Back coloured label across the lower part
// of the icon, so that icons of one picture tell their kinds apart.
void DrawIconTag(TBitmap& Bitmap, std::string_view Tag, TColor Back);

} // namespace vcl
