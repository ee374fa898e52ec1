#pragma once
// The clipboard as the engine's paste reads it (TPasteClipboard), over the program's clipboard
// manager: paste format numbers become the desktop's MIME types.

#include "engine/ops/Paste.h"

#include <string_view>

namespace vel {

class TClipboardManager;

class TManagerPasteClipboard : public TPasteClipboard {
public:
    // The manager is the caller's and must outlive the adapter.
    explicit TManagerPasteClipboard(TClipboardManager& manager) : manager_(manager) {}
    bool Open(int32_t timeoutMs) override;
    void Close() override;
    bool HasFormat(int32_t format) const override;
    bool GetData(int32_t format, std::string& out) const override;
    TPasteContentKind ContentKind() const override;
    int32_t BestFormat() const override;
    int32_t BestTextFormat() const override;
    void ReadHtmlSource(std::string& html, std::string& sourceUrl) override;
    std::vector<std::string> FileList() const override;
    bool SaveSelectionAsRtf(TDoc& source, TMemory& rtf) override;
    // The history entry being pasted (TClipboardManager::PasteHistoryItem).
    bool CurrentHistoryEntry(int32_t& format, std::string& data) override;

private:
    TClipboardManager& manager_;
};

// The MIME type of a paste format, empty for none; and back (pfAuto for an unknown type).
std::string_view PasteFormatMime(int32_t format);
int32_t PasteFormatOfMime(std::string_view mime);

// Installs an adapter over the running program's clipboard manager as the engine's paste
// clipboard (nullptr manager: none).
void InstallPasteClipboard(TClipboardManager* manager);

} // namespace vel
