#pragma once
// Reading RTF onto the end of a document that already holds text: the program's own copies
// between documents (clip documents) land at the end of the main text, and the notes, headers
// and footers they bring join the document's stories.

#include "engine/readers/LoadState.h"

#include <string_view>

namespace vel {

class TDoc;

// The first paragraph read continues the document's last main-text paragraph when that one is
// still open (holds no paragraph end); otherwise a new paragraph follows it.
TLoadError AppendRtfFromMemory(TDoc& document, std::string_view rtf);

} // namespace vel
