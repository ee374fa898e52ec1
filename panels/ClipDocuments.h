#pragma once
// Clip documents: copying never writes the source's selection to the clipboard directly. Each
// selected range goes through RTF into a scratch document, which becomes one clip document;
// every clipboard format is then rendered from the clip document's text with the ordinary
// writers. Clip documents are hidden documents: a copy costs no window.

#include "engine/model/Formats.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TField;

// The holder of one clip document. The same holder keeps the Davevu Vode, the long-lived
// clip document the user collects copies in (panels/DavevuVode.cpp).
class TDavevuVode {
public:
    // A clip document for a copy of the source's selection: the page setup of the source's
    // section that holds the selection's first paragraph, no text yet.
    explicit TDavevuVode(const TDoc& source);
    // The Davevu Vode over its document (a visible one, which keeps its undo).
    explicit TDavevuVode(std::unique_ptr<TDoc> document);
    ~TDavevuVode();
    TDavevuVode(const TDavevuVode&) = delete;
    TDavevuVode& operator=(const TDavevuVode&) = delete;

    // Appends the source's selection at the end of the clip document: the ranges of a multiple
    // selection in paragraphs of their own, the empty rows of a column block as empty
    // paragraphs. Throws when a range cannot be transferred.
    void AppendSelection(TDoc& source);

    // ---- the Davevu Vode (DavevuVode.cpp) ----
    // One paragraph holding only its mark.
    bool IsEmpty() const;
    // Something to clear: text, or an empty paragraph that is still a list item.
    bool CanClear() const;
    // Empties the document as one undoable "delete text": one empty paragraph in the
    // template's first paragraph and character formats (templ may be nullptr), no headers,
    // footers, fields or bookmarks, the properties reset. False when there was nothing to do.
    bool Clear(const TDoc* templ);
    // Pastes the whole content into the target's selection, into every range of a multiple
    // selection, as one undoable "paste". All or nothing: when a range cannot take it, the
    // ranges already pasted are taken back and the result is false. Runs inside the target's
    // operation (operation 15).
    bool PasteInto(TDoc& target);

    const TDoc* Source = nullptr;
    std::unique_ptr<TDoc> ClipDoc;
};

// The document's main text without its final paragraph mark (empty when that mark is all).
TDocRange ClipContentRange(const TDoc& doc);

// What the clipboard gets from a copy of the source's selection made into the clip document.
struct TClipRenderInput {
    TDoc& Source;
    TDoc& Clip;
    // Copy Hyperlink: the text formats carry link addresses instead of the text.
    const std::vector<TField*>* Hyperlinks = nullptr;
    bool PlainCopy = false; // no RTF (nor HTML): a plain-text or picture clip is copied
    // The clipboard's folder for the pictures of the HTML copy ("" none).
    std::string HtmlFolder;
};

// The formats of the copy, in the order they go on the clipboard.
std::vector<std::string> ClipFormatList(const TClipRenderInput& input);
// One format rendered; empty when that format has nothing to place.
std::string RenderClipFormat(const TClipRenderInput& input, std::string_view format);

} // namespace vel
