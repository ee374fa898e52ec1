#pragma once
// The index commands that need no dialog: AutoMark from a concordance document, the order of
// the index-entry list, and updating, selecting, copying, deactivating and deleting the
// selected index. New and edited entries and the index dialog are not among them.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TCommandManager;
class TDoc;

void RegisterIndexCommands(TCommandManager& manager);

// The entries of a concordance document: of the first table of its main text and notes whose
// first row has exactly two cells, every row of two one-paragraph cells gives a text to find
// (the first cell, trimmed) and its XE instruction (the second cell, trimmed). Rows with an
// empty cell or a text already taken are left out. False when there is no such table.
bool ReadConcordance(TDoc& concordance, std::vector<std::u16string>& texts,
                     std::vector<std::u16string>& instructions);

} // namespace vel
