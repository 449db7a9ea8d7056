/*
 * Collects text and format data in members while the clipboard is open and passes them to Qt as
 * one QMimeData when the outermost Close runs. Reads go straight to the system clipboard, so
 * contents still being collected are not visible to them. Each setter opens its own scope, so it
 * works alone or nested in a caller's Open.
 */
#include "Clipboard.h"

#include "Bridge_p.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <map>

namespace vcl {

namespace {
std::map<TClipboardFormat, std::string>& Formats() {
    static std::map<TClipboardFormat, std::string> f;
    return f;
}

QClipboard* System() {
    // Qt's clipboard needs an application object, so that is set up first.
    Application()->Initialize();
    return QGuiApplication::clipboard();
}

std::string ToCp1252(const QString& s) {
    std::string r;
    r.reserve(size_t(s.size()));
    // Walking whole code points makes a character outside the 16-bit range yield one '?' rather
    // than two.
    for (uint u : s.toUcs4()) {
        char c;
        r += UnicodeToCp1252(char32_t(u), c) ? c : '?';
    }
    return r;
}
} // namespace

TClipboardFormat RegisterClipboardFormat(std::string_view Name) {
    for (auto& [id, n] : Formats())
        if (SameText(n, Name)) return id;
    // Entries are never removed, so the size gives a free id: 0xC000, then 0xC001.
    TClipboardFormat id = TClipboardFormat(0xC000 + Formats().size());
    Formats()[id] = std::string(Name);
    return id;
}

std::string ClipboardFormatMime(TClipboardFormat f) {
    if (f == CF_TEXT) return "text/plain";
    auto it = Formats().find(f);
    // An unknown id gives an empty string, which HasFormat and GetAsHandle treat as absent.
    if (it == Formats().end()) return {};
    return "application/x-qt-windows-mime;value=\"" + it->second + "\"";
}

TClipboard* Clipboard() {
    static TClipboard c;
    return &c;
}

void TClipboard::Open() {
    // Only the outermost Open discards what an earlier round collected.
    if (FOpen++ == 0) {
        FPending = false;
        FHasText = false;
        FText.clear();
        FData.clear();
    }
}

void TClipboard::Close() {
    if (FOpen == 0) return;
    // Without a change FPending stays false and the system clipboard keeps its contents.
    if (--FOpen == 0 && FPending) Commit();
}

void TClipboard::Commit() {
    FPending = false;
    auto* m = new QMimeData;
    if (FHasText) m->setText(FTextUtf8 ? QString::fromUtf8(FText.data(), qsizetype(FText.size()))
                                       : Cp1252ToQString(FText));
    for (auto& [f, d] : FData)
        m->setData(QString::fromStdString(ClipboardFormatMime(f)),
                   QByteArray(reinterpret_cast<const char*>(d.data()), qsizetype(d.size())));
    System()->setMimeData(m); // takes ownership
}

void TClipboard::Clear() {
    FHasText = false;
    FText.clear();
    FData.clear();
    if (FOpen)
        FPending = true;
    else
        System()->clear();
}

bool TClipboard::HasFormat(TClipboardFormat f) const {
    const QMimeData* m = System()->mimeData();
    if (!m) return false;
    if (f == CF_TEXT) return m->hasText();
    std::string mime = ClipboardFormatMime(f);
    return !mime.empty() && m->hasFormat(QString::fromStdString(mime));
}

std::string TClipboard::AsText() const {
    const QMimeData* m = System()->mimeData();
    return m && m->hasText() ? ToCp1252(m->text()) : std::string();
}

void TClipboard::SetAsText(std::string_view t) {
    TClipboardScope scope; // one commit, with whatever else the caller adds
    FHasText = true;
    FTextUtf8 = false;
    FText = t;
    // Set before the scope ends, because its destructor may be the Close that commits.
    FPending = true;
}

std::string TClipboard::AsUtf8Text() const {
    const QMimeData* m = System()->mimeData();
    return m && m->hasText() ? m->text().toStdString() : std::string();
}

void TClipboard::SetAsUtf8Text(std::string_view t) {
    TClipboardScope scope;
    FHasText = true;
    FTextUtf8 = true;
    FText = t;
    FPending = true;
}

std::vector<uint8_t> TClipboard::GetAsHandle(TClipboardFormat f) const {
    const QMimeData* m = System()->mimeData();
    std::string mime = ClipboardFormatMime(f);
    if (!m || mime.empty()) return {};
    QByteArray b = m->data(QString::fromStdString(mime));
    return std::vector<uint8_t>(b.begin(), b.end());
}

void TClipboard::SetAsHandle(TClipboardFormat f, const std::vector<uint8_t>& d) {
    TClipboardScope scope;
    if (f == CF_TEXT) {
        FHasText = true;
        FTextUtf8 = false;
        FText.assign(d.begin(), d.end());
    } else {
        // If a format is added twice in one round, the later data wins in Commit.
        FData.emplace_back(f, d);
    }
    FPending = true;
}

} // namespace vcl
