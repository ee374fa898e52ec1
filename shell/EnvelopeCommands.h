#pragma once
// The envelope and address-book commands: 1200 "Envelopes" runs the Envelopes dialog, 5100
// "Insert addresses" types addresses chosen from a book at the caret, 5105 "Address books"
// runs the Address Books manager. The dialogs are the GUI's; without them each command says
// so and changes nothing.

#include "output/AddressBook.h"

#include <cstdint>
#include <functional>

namespace vel {

class TCommandManager;
class TDoc;

inline constexpr int32_t EnvelopesCommandId = 1200;
inline constexpr int32_t InsertAddressesCommandId = 5100;
inline constexpr int32_t AddressBooksCommandId = 5105;

// The addresses as typed: each ends with a paragraph mark, and one more stands between two.
std::u16string AddressesAsText(const TEnvAddressList& addresses);
// Types the addresses at the caret as one operation (Unicode text).
void InsertAddresses(TDoc& doc, const TEnvAddressList& addresses);
void InsertAddressesCommand(TDoc& doc);

// Envelopes selected in the document: the paragraphs of the selection (a single range) or of
// the caret's page hold the envelope styles. When none are and the document ends with
// envelope pages and has no selection, the caret goes to the end of the main text and they
// are looked for there. The pages to print (0-based) when found.
struct TSelectedEnvelopes {
    bool Found = false;
    int32_t FirstPage = 0, LastPage = 0;
};
TSelectedEnvelopes DetectSelectedEnvelopes(TDoc& doc);

void RegisterEnvelopeCommands(TCommandManager& manager, std::function<void()> envelopesDialog);

} // namespace vel
