#pragma once
// "Apply Document Template" on the command document: the chosen template (or open
// document) is read, and its page settings and styles replace the document's as one
// undoable step, which a preview of another candidate or Cancel takes back again. An open
// document of the template's name is used as it stands.

#include "dialogs/DocumentDialogs.h"
#include "shell/Templates.h"

#include <cstdint>

namespace vel {

class TDoc;

class TDocumentTemplateApplier : public TTemplateApplier {
public:
    bool Apply(const TTemplateCandidate& candidate, bool replacePrevious) override;
    void TakeBack() override;

private:
    // The document the last application changed, when its newest step still is that one.
    bool LastApplicationIsNewest(TDoc& doc) const;

    TDoc* target_ = nullptr;
    uint32_t appliedSerial_ = 0;
};

} // namespace vel
