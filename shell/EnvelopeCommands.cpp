/*
 * Finds the envelope pages a user has selected, types chosen addresses into a document and
 * connects the envelope and address-book commands to their handlers. Detection recognises
 * envelopes by paragraph style and then asks the layout for page numbers; when the first look
 * fails it may move the caret and look again. Inserting runs from the address-book check through
 * the chooser to one typing operation. The insert handler fetches the command document when it
 * runs, not when it is registered.
 */
#include "shell/EnvelopeCommands.h"

#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Envelope.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <climits>

namespace vel {

namespace {

constexpr int32_t WideTextInput = 0x0800; // the text is UTF-16

bool HasEnvelopeStyle(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    const TStyle* style = p && doc.Styles ? doc.Styles->Get(p->Format[paStyle]) : nullptr;
    return style && (style->BuiltInId == EnvelopeAddressStyleId ||
                     style->BuiltInId == EnvelopeReturnStyleId);
}

TSelectedEnvelopes LookForEnvelopes(TDoc& doc) {
    TSelectedEnvelopes found;
    // Envelopes are looked for in the main text (story 0) only, so a caret in another story or an
    // open header or footer ends the search.
    if (doc.GetStoryOfParagraph(doc.Caret.Par) != 0 || doc.EditedHeaderFooter) return found;
    int32_t first = doc.Caret.Par, last = doc.Caret.Par;
    if (doc.HasSelection()) {
        if (doc.Selection->GetCount() != 1) return found;
        const TDocRange range = doc.Selection->GetItem(0);
        first = range.Start.Par;
        last = range.End.Par;
    } else {
        TDocPosition caret = doc.Caret;
        if (!doc.LocatePosition(caret, false) || caret.Page < 0 ||
            caret.Page >= static_cast<int32_t>(doc.Pages.size()))
            return found;
        // Starting values for the minimum and maximum below. If the page holds no main-text line,
        // last stays -1 and the search ends without a result.
        first = INT32_MAX;
        last = -1;
        for (const TLine* line : doc.Pages[static_cast<size_t>(caret.Page)]->CollectLines(0xFF)) {
            if (!line->Paragraph || doc.GetStoryOfParagraph(line->Paragraph->Index) != 0) continue;
            first = std::min(first, line->Paragraph->Index);
            last = std::max(last, line->Paragraph->Index);
        }
        if (last < 0) return found;
    }
    // One paragraph with an envelope style is enough, but the pages reported below still run from
    // the first paragraph to the last, styled or not.
    for (int32_t i = first; i <= last && !found.Found; ++i)
        found.Found = HasEnvelopeStyle(doc, i);
    if (!found.Found) return found;
    TDocPosition start{first, 0, 0, 0};
    const TPar* end = doc.GetParagraph(last);
    // The finish is the last character of the last paragraph: 12 characters give offset 11. An
    // empty or absent paragraph gives 0 rather than -1.
    TDocPosition finish{last, end ? std::max(0, end->CharCount() - 1) : 0, 0, 0};
    doc.LocatePosition(start, false);
    doc.LocatePosition(finish, false);
    found.FirstPage = start.Page;
    // Keeps LastPage from falling before FirstPage, so the range holds at least one page.
    found.LastPage = std::max(start.Page, finish.Page);
    return found;
}

} // namespace

TSelectedEnvelopes DetectSelectedEnvelopes(TDoc& doc) {
    TSelectedEnvelopes found = LookForEnvelopes(doc);
    // The second look is only for a plain caret in a document that has envelope pages. It moves
    // the real caret, which stays at the end of the main text even if nothing is found there.
    if (found.Found || doc.HasSelection() || doc.CountEnvelopePages() == 0) return found;
    const TDocRange main = doc.GetMainTextRange();
    doc.SetCaret(main.End.Par, std::max(0, main.End.Offset - 1));
    return LookForEnvelopes(doc);
}

std::u16string AddressesAsText(const TEnvAddressList& addresses) {
    std::u16string text;
    // Addresses A and B become A, CR LF, CR LF, B, CR LF: an empty paragraph separates them, and
    // none follows the last.
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0) text += u"\r\n";
        text += Utf8ToWide(addresses[i].Address);
        text += u"\r\n";
    }
    return text;
}

void InsertAddresses(TDoc& doc, const TEnvAddressList& addresses) {
    if (addresses.empty()) return;
    TMemory text;
    text.AppendWideString(AddressesAsText(addresses));
    int32_t flags = WideTextInput;
    // The flag is on only while the text is typed, and each push needs its PopFlag. Perform
    // receives pointers to the local text and flags, so both must live until it returns.
    doc.PushFlagOn(flKeepTypingLanguage);
    doc.Perform(otTypeText, {&text, &flags});
    doc.PopFlag();
    RequestInterfaceUpdate();
}

void InsertAddressesCommand(TDoc& doc) {
    if (!EnsureAddressBooksExist()) return;
    TEnvAddressList chosen;
    // When the chooser returns false the document is left untouched.
    if (!ChooseAddresses({}, chosen, true)) return;
    InsertAddresses(doc, chosen);
}

void RegisterEnvelopeCommands(TCommandManager& manager, std::function<void()> envelopesDialog) {
    manager.RegisterHandler({EnvelopesCommandId,
                             EnvelopesCommandId,
                             [dialog = std::move(envelopesDialog)](int32_t) {
                                 // An empty std::function would throw if called, so a program that
                                 // supplies no dialog gets the message instead.
                                 if (dialog)
                                     dialog();
                                 else
                                     ShowInfoMessage(
                                         "The Envelopes dialog is not available in this program.");
                             },
                             {}});
    manager.RegisterHandler({InsertAddressesCommandId,
                             InsertAddressesCommandId,
                             [](int32_t) {
                                 if (TDoc* doc = GetCommandDocument()) InsertAddressesCommand(*doc);
                             },
                             {}});
    manager.RegisterHandler({AddressBooksCommandId,
                             AddressBooksCommandId,
                             [](int32_t) { ShowAddressBooksDialog(); },
                             {}});
}

} // namespace vel
