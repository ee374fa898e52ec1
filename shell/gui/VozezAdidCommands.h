#pragma once
// Command 863 "Vozez Adid": the list of words and phrases that word completion offers, for
// the language of the selection, edited with the completion options beside it; and 864
// "Add to Vozez Adid": the selected texts go into that list.

#include <cstdint>
#include <string>

namespace vel {

class TCommandManager;
class TStrLstEditForm;
class TVozezAdidOptionsControls;

inline constexpr int32_t EditVozezAdidListCommand = 863;
inline constexpr int32_t AddToVozezAdidCommand = 864;

void RegisterVozezAdidCommands(TCommandManager& manager);

void EditVozezAdidList();
void AddToVozezAdid();
// The list editor's callbacks: the set-up adds the completion options to the editor (their
// values from the options and the checker being edited), the OK check refuses an invalid
// number. The controls live while the editor is open.
TVozezAdidOptionsControls* AddVozezAdidOptions(TStrLstEditForm& form);
bool ValidateVozezAdidOptions();
// The controls of the list editor that is open (tests); nullptr when none is.
TVozezAdidOptionsControls* OpenVozezAdidOptions();

} // namespace vel
