#pragma once
// How a document tells its layout what changed. The model knows nothing of pages: it names
// the paragraphs, sections or everything that changed, and the layout object
// (engine/layout/DocLayout.h), which implements this interface, decides what to lay out
// again. The document makes its layout with MakeDocLayout and owns it through this
// interface.

#include <cstdint>
#include <memory>

namespace vel {

class TDoc;
class TDocLayout;
struct TLayoutState;

class TLayoutListener {
public:
    virtual ~TLayoutListener() = default;
    // The lines of paragraphs first..last no longer suit their text or the view: they are
    // dropped, to be built again when the paragraphs are next laid out.
    virtual void ParagraphsChanged(int32_t first, int32_t last) = 0;
    // The sections' ranges or page sizes changed: the largest page is measured again.
    virtual void SectionsChanged() = 0;
    // Every line is to be built again (a new view mode).
    virtual void EverythingChanged() = 0;
    // The document is being discarded: every line and page goes while its paragraphs still
    // exist.
    virtual void DocumentDiscarded() = 0;
};

// A new document's layout: the owner to tell of changes, the layout object itself, and
// the state whose parts the document names for its callers. The three are one object.
struct TNewLayout {
    std::unique_ptr<TLayoutListener> Listener;
    TDocLayout* Layout = nullptr;
    TLayoutState* State = nullptr;
};

// Defined in engine/layout: the document is not read, only remembered, since it is still
// being made.
TNewLayout MakeDocLayout(TDoc& doc);

} // namespace vel
