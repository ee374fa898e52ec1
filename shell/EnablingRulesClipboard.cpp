// The paste family's view of the clipboard manager.

#include "panels/ClipboardManager.h"
#include "shell/EnablingRules.h"

namespace vel {

namespace {

class TManagerPasteProbe final : public TPasteProbe {
public:
    bool Probe(bool& hasData, uint8_t& tableKind) override {
        hasData = false;
        tableKind = 255;
        TClipboardManager* manager = ClipboardManager();
        // A program without a clipboard manager has nothing to paste, for good: answering
        // "could not open" would ask for the probe again at every interface update.
        if (!manager) return true;
        if (!manager->Open(0)) return false;
        hasData = manager->HasContent();
        std::string kind;
        if (manager->GetData(CF_TABLE_SELECTION_TYPE, kind) && !kind.empty())
            tableKind = static_cast<uint8_t>(kind[0]);
        manager->Close();
        return true;
    }
    bool PastingOtherData() const override {
        const TClipboardManager* manager = ClipboardManager();
        return manager && manager->DraggedData != nullptr;
    }
};

} // namespace

std::unique_ptr<TPasteProbe> MakeManagerPasteProbe() {
    return std::make_unique<TManagerPasteProbe>();
}

} // namespace vel
