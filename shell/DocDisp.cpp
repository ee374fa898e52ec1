#include "shell/DocDisp.h"

#include "core/CommandLine.h"
#include "engine/model/Document.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vel {

namespace {
std::unique_ptr<TDocDispatcher> dispatcher;
}

const char* const NotOpenedYetMessage = "This version of Velmoran cannot open documents yet:\r";

TDocDispatcher::TDocDispatcher() = default;

TDocDispatcher::~TDocDispatcher() {
    // The last opened goes first, as closing all does.
    while (!Documents_.empty())
        Documents_.pop_back();
}

TDoc* TDocDispatcher::GetDocument(int32_t index) const {
    if (index < 0 || index >= DocumentCount()) return nullptr;
    return Documents_[static_cast<size_t>(index)].get();
}

bool TDocDispatcher::HasDocument(const TDoc* document) const {
    return std::any_of(Documents_.begin(), Documents_.end(),
                       [document](const std::unique_ptr<TDoc>& d) { return d.get() == document; });
}

TDoc* TDocDispatcher::AddDocument(std::unique_ptr<TDoc> document) {
    Documents_.push_back(std::move(document));
    return Documents_.back().get();
}

bool TDocDispatcher::CloseDocument(TDoc* document, bool) {
    auto it =
        std::find_if(Documents_.begin(), Documents_.end(),
                     [document](const std::unique_ptr<TDoc>& d) { return d.get() == document; });
    if (it == Documents_.end()) return false;
    // Taken out of the list before it is freed, so that nothing its destruction calls finds
    // it still open.
    std::unique_ptr<TDoc> closing = std::move(*it);
    Documents_.erase(it);
    closing.reset();
    return true;
}

bool TDocDispatcher::OpenPath(const std::string& path) {
    // Shown later: a second start waits for the answer, not for the user.
    QueueDeferredMessage(NotOpenedYetMessage + path, mtInformation, ButtonBit(mbOK), 255);
    return false;
}

bool TDocDispatcher::FindSafeCopies() {
    return false;
}

void TDocDispatcher::OpenAtStartup() {
    if (CmdLineFiles.empty()) return;
    std::string list;
    for (const std::string& file : CmdLineFiles)
        list += "\r" + file;
    ShowInfoMessage(NotOpenedYetMessage + list.substr(1));
}

void TDocDispatcher::HandleDroppedFiles(const std::vector<std::string>&, int32_t) {}

bool TDocDispatcher::ActiveDocumentAllowsOpening() {
    return true;
}

TDocDispatcher* GetDocDispatcher() {
    return dispatcher.get();
}

void SetDocDispatcher(std::unique_ptr<TDocDispatcher> replacement) {
    // The old one is freed after the new one is in place: its documents never see a
    // dispatcher that is half gone.
    std::swap(dispatcher, replacement);
}

} // namespace vel
