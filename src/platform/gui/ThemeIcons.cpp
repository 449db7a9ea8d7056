#include "platform/gui/ThemeIcons.h"

#include "Bridge_p.h"

#include <QIcon>
#include <QImage>

namespace vcl {

namespace {

void ChooseTheme() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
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
            const QRgb p = x < img.width() && y < img.height() ? img.pixel(x, y) : 0;
            Bitmap.SetPixel(x, y,
                            qAlpha(p) < 128 ? kIconTransparent : RGB(qRed(p), qGreen(p), qBlue(p)));
        }
    Bitmap.SetTransparentColor(kIconTransparent);
    Bitmap.SetTransparent(true);
    return true;
}

} // namespace vcl
