#pragma once
// Word completion while typing: the document window's popup asks the spelling checkers.

namespace vel {

void InstallVozezAdidCompletion();

} // namespace vel
