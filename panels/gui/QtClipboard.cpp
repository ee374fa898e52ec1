// QClipboard and QMimeData behind the clipboard manager.

#include "panels/gui/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vel {

namespace {

// A null pointer gives an empty list, so callers can pass the clipboard's mime data on unchecked.
std::vector<std::string> MimeFormats(const QMimeData* data) {
    std::vector<std::string> out;
    if (!data) return out;
    for (const QString& f : data->formats())
        out.push_back(f.toStdString());
    return out;
}

// The output is cleared before any test, so a false return leaves it empty. A format that is
// present but holds no bytes still returns true with an empty output.
bool MimeData(const QMimeData* data, std::string_view format, std::string& out) {
    out.clear();
    const QString name = QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
    if (!data || !data->hasFormat(name)) return false;
    const QByteArray bytes = data->data(name);
    // The explicit size keeps zero bytes inside binary data; going by the pointer alone would cut
    // it at the first one.
    out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

// QGuiApplication::clipboard() needs a GUI application, so without one, as in a console run, the
// result is null and each caller handles that.
QClipboard* Clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

std::vector<std::string> TQtClipboard::Formats() const {
    QClipboard* clipboard = Clipboard();
    return MimeFormats(clipboard ? clipboard->mimeData() : nullptr);
}

bool TQtClipboard::GetData(std::string_view format, std::string& out) const {
    QClipboard* clipboard = Clipboard();
    return MimeData(clipboard ? clipboard->mimeData() : nullptr, format, out);
}

// The items go into one QMimeData as alternative forms of the same content, replacing what the
// clipboard held. If two items share a format, the later one wins. An empty list clears the
// clipboard and counts as success.
bool TQtClipboard::SetData(const std::vector<TClipItem>& items) {
    QClipboard* clipboard = Clipboard();
    if (!clipboard) return false;
    if (items.empty()) {
        clipboard->clear();
        lastSet_ = nullptr;
        return true;
    }
    auto* data = new QMimeData;
    for (const TClipItem& item : items)
        data->setData(QString::fromStdString(item.Format),
                      QByteArray(item.Data.data(), static_cast<qsizetype>(item.Data.size())));
    clipboard->setMimeData(data); // the clipboard takes it over
    lastSet_ = data;
    return true;
}

bool TQtClipboard::OwnedByProgram() const {
    QClipboard* clipboard = Clipboard();
    if (!clipboard) return false;
    // Platforms without ownership reports (the offscreen one) still give back the very data
    // we set while nobody replaced it; the pointer is compared, never followed.
    return clipboard->ownsClipboard() || (lastSet_ && clipboard->mimeData() == lastSet_);
}

std::vector<std::string> TQtDraggedData::Formats() const {
    return MimeFormats(&data_);
}

bool TQtDraggedData::GetData(std::string_view format, std::string& out) const {
    return MimeData(&data_, format, out);
}

} // namespace vel
