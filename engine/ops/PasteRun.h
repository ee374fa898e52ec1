#pragma once
// One run of TDoc::Paste: the request, the scratch document and what loading found, and
// the paste modes. Internal to Paste.cpp and PasteTables.cpp.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/TableRow.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/PasteRequest.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDocPicture;
class TPasteClipboard;

struct TPasteLoadResult {
    bool Failed = true;
    int32_t ParagraphCount = 0;
    int32_t DataFormat = pfAuto;
    bool TakeTargetFormat = false;
    bool HasTables = false;
    bool WholeTable = false;
};

// The cells of a run of table rows: per row the first and last paragraph of each cell and
// the row-end paragraph.
struct TClipCell {
    int32_t First = 0, Last = 0;
};
struct TRowCells {
    std::vector<TClipCell> Cells;
    int32_t RowEnd = -1;
    TTableRow* Row = nullptr;
};
std::vector<TRowCells> ScanTableRows(const TDoc& doc, int32_t first, int32_t last);

class TPasteRun {
public:
    TPasteRun(TDoc& doc, const TPasteData& request)
        : Doc(doc), Request(request), Env(PasteEnvironment()) {}
    void Run();

private:
    // Loading.
    void NewScratch(bool tablesAsText);
    void Load(bool tablesAsText);
    bool LoadScratchFromMemory(std::string_view bytes, int32_t format, bool utf16);
    bool LoadFile();
    bool LoadCharacter();
    bool LoadClipboard();
    bool LoadPictureData(int32_t format, const std::string& data);
    void PlacePicture(TDocPicture& picture);
    // The picture that a pasted HTML fragment names, read from its file or fetched; false
    // when it names none or the picture cannot be had.
    bool LoadWebPicture(const std::string& html, const std::string& pageUrl);
    TDocPicture* FetchWebPicture(const std::string& address);
    void CollectUpdatedFieldTypes();

    int32_t ChooseMode();
    void RunMode();
    void SayNothingPasted();
    int32_t TypingFlags() const;
    bool LastInsertedRange(TDocRange& out) const;
    static std::u16string ScratchPlainText(TDoc& scratch);

    // Modes.
    void PasteNormal();
    void PasteNewRows();
    void PasteNewColumns();
    void PasteCells();
    void PasteCellContents();
    void PasteSelectedCells();
    void PasteCellBlock();
    void PasteEachRange();
    void PasteColumnBlock();

    // Table services of the modes.
    std::vector<TRowCells> ClipRows() const;
    // The clip's rows, the caret's table and its rows; false (after a normal paste) when
    // the clip or the caret is not in a table.
    bool TableTargets(std::vector<TRowCells>& clip, TDocRange& table,
                      std::vector<TRowCells>& target);
    // The first paragraph of each selected cell, in order.
    std::vector<int32_t> SelectedCells(bool skipMerged) const;
    bool AppendRows(TDocRange& table, int32_t count, std::vector<TRowCells>& target);
    bool AppendRowCopies(const TDocRange& table, int32_t count);
    // The clip's paragraphs [first, last] put in place of a cell's content; the last clip
    // paragraph's end mark is left out, the cell keeps its own.
    void ReplaceCellContent(int32_t cellFirst, int32_t cellLast, int32_t clipFirst,
                            int32_t clipLast);
    // The clip's paragraphs [first, first + count) and, with tail, the runs of the next,
    // inserted at a position; the end of the inserted text.
    TDocPosition InsertClip(TDoc& scratch, int32_t first, int32_t count, bool tail,
                            const TDocPosition& at);
    void ApplyRowFormats(const std::vector<TTableRow*>& rows,
                         const std::vector<TRowFormat>& formats, int32_t tablePar);

    // Matching formatting after an insertion.
    void MatchFormatting(const TDocRange& range);
    void MatchCharacter(const TDocRange& range);
    void MatchClip(const TDocRange& range);

    TDoc& Doc;
    TPasteData Request;
    TPasteEnvironment& Env;
    TPasteClipboard* Clipboard = nullptr;
    bool Plain = false;
    int32_t AreaWidth = 0, AreaHeight = 0;
    std::unique_ptr<TDoc> Scratch;
    TPasteLoadResult Result;
    TCompoundFragment SelectionCopy;
    TFieldTypeSet FieldTypes; // the clip's fields that take this document's values
    int32_t ClipTableKind = 255;
    int32_t Mode = pmPaste;
    bool NormalizeAfter = false;
    bool Refused = false; // the mode said why it did nothing
};

// A picture from the bytes of a picture file of a type (the types of LoadPictureFile), the
// other types tried when that fails; registered with the document. nullptr when no decoder
// reads the bytes.
TDocPicture* LoadPictureBytes(TDoc& doc, const std::vector<uint8_t>& data, uint8_t type);

} // namespace vel
