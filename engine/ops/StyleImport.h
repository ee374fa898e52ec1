#pragma once
// Importing styles from another document into a style-sheet change request, so that the
// import is part of one undoable style operation. The source document is only read: which
// list each copied list came from is remembered by the import itself, never written into
// the source, which may be open in a window of its own.

#include <cstdint>
#include <functional>
#include <memory>

namespace vel {

class TDoc;
class TFormatStyleListInfo;
class TStyleList;
struct TImportStylesInfo;

// The document the styles come from. A document opened only for the import is owned here and
// closed when the import is over, on every path; an open document is only borrowed.
struct TStyleImportSource {
    TDoc* Document = nullptr;
    std::unique_ptr<TDoc> Opened;
    TStyleImportSource();
    TStyleImportSource(TStyleImportSource&&) noexcept;
    TStyleImportSource& operator=(TStyleImportSource&&) noexcept;
    ~TStyleImportSource();
};

// Lets the user pick a source and its styles: sets the info's source sheet and selected
// indexes and hands over the source document; false when cancelled.
using TStyleImportChooser = std::function<bool(
    const TStyleList& destination, TImportStylesInfo& info, TStyleImportSource& source)>;

// Merges the chosen styles into the request's sheet copy (name clashes asked about). Added
// styles get tag -1; replaced styles that were in the document go into the re-apply list,
// each once; every style's position is stored and `current` becomes the first added style,
// else the first replaced one. A style whose list is not the document's gets a copy of it,
// appended to the document's list definitions once per source list, with its picture bullets
// cloned into the document. False when cancelled (the request is then as it was).
bool ImportStylesIntoRequest(TDoc& doc, TFormatStyleListInfo& request, int32_t& current,
                             const TStyleImportChooser& choose);

} // namespace vel
