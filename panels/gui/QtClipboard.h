#pragma once
// The system clipboard and dragged data as the clipboard manager sees them, over QClipboard and
// QMimeData.

#include "panels/ClipboardManager.h"

class QMimeData;

namespace vel {

// The application's clipboard (QGuiApplication::clipboard()). Qt never leaves it locked, so
// every attempt to take it succeeds.
class TQtClipboard : public TSystemClipboard {
public:
    std::vector<std::string> Formats() const override;
    bool GetData(std::string_view format, std::string& out) const override;
    bool SetData(const std::vector<TClipItem>& items) override;
    bool OwnedByProgram() const override;

private:
    const QMimeData* lastSet_ = nullptr; // what this program put on the clipboard last
};

// The data of a drag while a drop target examines it; the QMimeData is the drag's.
class TQtDraggedData : public TClipboardSource {
public:
    explicit TQtDraggedData(const QMimeData& data) : data_(data) {}
    std::vector<std::string> Formats() const override;
    bool GetData(std::string_view format, std::string& out) const override;

private:
    const QMimeData& data_;
};

} // namespace vel
