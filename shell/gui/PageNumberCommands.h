#pragma once
// Page Numbering Format (15700) edits the numbering of the section at the caret; Page
// Numbers (15750) puts automatic page numbers into the headers or footers where the
// remembered placement says, after its dialog. Each is one undo step.

namespace vel {

class TCommandManager;

void RegisterPageNumberCommands(TCommandManager& manager);

} // namespace vel
