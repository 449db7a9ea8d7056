/*
 * Applies a named colour theme in two places: the system colour table that self-drawn controls
 * read, and the style and palette of the toolkit's widgets. The table of definitions drives both,
 * and its first entry is the fallback for names it does not hold. The name in force is kept in one
 * static string.
 */
#include "platform/gui/Themes.h"

#include "Bridge_p.h"
#include "platform/core/Graphics.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace vcl {

namespace {

// A Face of clNone marks a theme without colours of its own; only Face is tested, so a theme that
// sets it must set the other three too.
struct TThemeDef {
    const char* Name;
    TColor Face, Shadow, Highlight, Workspace;
};

// Default keeps the classic colours and the toolkit's own style; the others
// use one portable style with their colours.
const TThemeDef kThemes[] = {
    {"Default", clNone, clNone, clNone, clNone},
    {"OfficeXP", RGB(239, 237, 222), RGB(172, 168, 153), RGB(182, 189, 210), RGB(128, 128, 128)},
    {"Office11XP", RGB(236, 233, 216), RGB(157, 157, 161), RGB(193, 210, 238), RGB(144, 153, 174)},
    {"Office2003", RGB(196, 218, 250), RGB(106, 140, 203), RGB(255, 238, 194), RGB(144, 153, 174)},
    {"Stripes", RGB(230, 230, 230), RGB(150, 150, 150), RGB(200, 200, 220), RGB(120, 120, 120)},
    {"MonaiXP", RGB(224, 232, 216), RGB(140, 160, 120), RGB(190, 214, 160), RGB(110, 130, 100)},
    {"Acro", RGB(212, 212, 204), RGB(128, 128, 120), RGB(170, 190, 220), RGB(96, 96, 96)},
};

std::string& Current() {
    static std::string name = "Default";
    return name;
}

QColor Q(TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

const std::vector<std::string>& ThemeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> r;
        for (const TThemeDef& t : kThemes) r.push_back(t.Name);
        return r;
    }();
    return names;
}

const std::string& CurrentTheme() {
    return Current();
}

std::string SetCurrentTheme(std::string_view Name) {
    const TThemeDef* theme = &kThemes[0];
    for (const TThemeDef& t : kThemes)
        if (Name == t.Name) theme = &t;
    Current() = theme->Name;
    // Starts from the classic table each time, so no colour of the previous theme survives a
    // switch.
    TSysColorTable colors = ClassicSysColors();
    if (theme->Face != clNone) {
        colors[COLOR_BTNFACE] = theme->Face;
        colors[COLOR_BTNSHADOW] = theme->Shadow;
        colors[COLOR_HIGHLIGHT] = theme->Highlight;
        colors[COLOR_APPWORKSPACE] = theme->Workspace;
    }
    SetSysColors(colors);
    // Without an application only the system colours and the name change; style and palette need
    // another call once it exists.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Read once, before the first setStyle below, so that Default can return to the style the
        // application started with.
        static const QString initialStyle = app->style()->name();
        QStyle* style =
            QStyleFactory::create(theme->Face == clNone ? initialStyle : QStringLiteral("Fusion"));
        if (style) app->setStyle(style);
        QPalette p = app->style()->standardPalette();
        if (theme->Face != clNone) {
            p.setColor(QPalette::Window, Q(theme->Face));
            p.setColor(QPalette::Button, Q(theme->Face));
            p.setColor(QPalette::Mid, Q(theme->Shadow));
            p.setColor(QPalette::Highlight, Q(theme->Highlight));
            p.setColor(QPalette::HighlightedText, Qt::black);
        }
        app->setPalette(p);
        // Windows already on screen repaint, since a change of the system colours alone does not
        // reach them.
        for (QWidget* w : QApplication::allWidgets()) w->update();
    }
    return Current();
}

} // namespace vcl
