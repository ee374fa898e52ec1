#pragma once
// Generating, updating and removing a table of contents.

#include "engine/model/FieldCodes.h"
#include "engine/model/OpParams.h"

#include <cstdint>

namespace vel {

class TDoc;
class TField;

// Inside the open operation: the table at the caret is replaced (its instruction kept when
// updateExisting) or a new one made there; the number of entries (0: no heading found,
// nothing changed).
int32_t GenerateTableOfContents(TDoc& doc, const TTocOptions& options, bool updateExisting);
// The TOC field and the PAGEREF and HYPERLINK fields inside it go; their text stays.
void RemoveTableOfContents(TDoc& doc, TField* toc);

void GenerateTableOfContentsCommand(TDoc& doc, const TOpParams& p); // options; out count; update
void RemoveTableOfContentsCommand(TDoc& doc, const TOpParams& p);

// One undo step: the table and its page numbers. Says so when there is no heading.
int32_t PerformTableOfContents(TDoc& doc, const TTocOptions& options, bool updateExisting);

} // namespace vel
