#pragma once
// The envelope and address-book commands with their dialogs: 1200 runs the Envelopes dialog
// and carries out its Print or Add to Document; 5100 and 5105 reach the address books.

namespace vel {

class TCommandManager;
class TMainForm;

void InstallEnvelopeDialogs(TCommandManager& manager, TMainForm* main);
// The Envelopes dialog for the command document (or none).
void ShowEnvelopesDialog(TMainForm* main);

} // namespace vel
