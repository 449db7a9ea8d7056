/*
 * Fetches icons from the desktop's theme and turns them into bitmaps whose see-through parts are a
 * key colour instead of an alpha channel. Both functions initialize the application first, because
 * pixmaps and fonts need it. DrawIconTag works on a bitmap that is already loaded and paints its
 * label over the lower part.
 */
#include "platform/gui/ThemeIcons.h"

#include "Bridge_p.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace vcl {

namespace {

void ChooseTheme() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    // A theme that names itself is kept; "hicolor" is only the fallback theme, so it counts as no
    // theme.
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor")) return;
    // Offscreen and bare X servers report no theme: take an installed one.
    for (const char* name : {"Adwaita", "breeze", "Tango", "oxygen"}) {
        QIcon::setThemeName(QString::fromLatin1(name));
        if (QIcon::hasThemeIcon(QStringLiteral("document-new"))) return;
    }
}

} // namespace

bool LoadThemeIcon(std::string_view Name, int Size, TBitmap& Bitmap) {
    Application()->Initialize();
    ChooseTheme();
    const QString name = ToQString(Name);
    if (!QIcon::hasThemeIcon(name)) return false;
    QImage img =
        QIcon::fromTheme(name).pixmap(Size, Size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (img.isNull()) return false;
    if (img.width() != Size || img.height() != Size)
        img = img.scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Bitmap.SetSize(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // A picture that is not square stays smaller than Size on one side after scaling; the
            // rest reads as 0, whose alpha of 0 makes it transparent.
            const QRgb p = x < img.width() && y < img.height() ? img.pixel(x, y) : 0;
            Bitmap.SetPixel(x, y,
                            qAlpha(p) < 128 ? kIconTransparent : RGB(qRed(p), qGreen(p), qBlue(p)));
        }
    Bitmap.SetTransparentColor(kIconTransparent);
    Bitmap.SetTransparent(true);
    return true;
}

void DrawIconTag(TBitmap& Bitmap, std::string_view Tag, TColor Back) {
    if (Bitmap.Empty() || Tag.empty()) return;
    Application()->Initialize();
    const int w = Bitmap.Width(), h = Bitmap.Height();
    QImage img = ToQImage(Bitmap);
    {
        QPainter p(&img);
        // No blending at the label's edge: the transparent colour stays exact.
        p.setRenderHint(QPainter::Antialiasing, false);
        // The label takes 7/16 of the height, at least 7 pixels: with h = 32 it is 14 high and
        // starts at 32 - 14 - 2 = 16, with h = 16 it is 7 high and starts at 8.
        const int lh = std::max(h * 7 / 16, 7);
        const QRect label(0, h - lh - std::max(h / 16, 1), w, lh);
        p.fillRect(label, ToQColor(Back));
        QFont f;
        f.setBold(true);
        f.setPixelSize(std::max(lh - 2, 6));
        const QString text = ToQString(Tag);
        // Shrinks the letters until the tag fits the label.
        while (f.pixelSize() > 5 && QFontMetrics(f).horizontalAdvance(text) > w - 2)
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(label, Qt::AlignCenter, text);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Bitmap.SetPixel(x, y, FromQColor(QColor(img.pixel(x, y))));
}

} // namespace vcl
