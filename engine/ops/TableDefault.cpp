// The user's default table: the first table of "Default Table.rtf" gives new tables their
// row records and cell formats. The document is used as it stands when it is open (the user
// may be editing it); otherwise the file is read into a hidden document. A missing, damaged
// or table-less file means the built-in default, without a word to the user: creating a
// table must never fail because of it.

#include "core/ConstTables.h"
#include "core/HookSlots.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/TableEdit.h"
#include "engine/readers/Load.h"
#include "platform/system/Files.h"

#include <exception>

namespace vel {

namespace {

THookSlot<TFindOpenDocumentFunc> findOpenDocument("SetFindOpenDocumentFunc");

// A default table document is a few rows of formatting; anything larger is not one.
constexpr size_t kMaxDefaultTableFileSize = 16 * 1024 * 1024;

std::unique_ptr<TDoc> ReadHidden(const std::string& fileName) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(fileName, kMaxDefaultTableFileSize);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (bytes.empty()) return nullptr;
    auto doc = std::make_unique<TDoc>(true);
    // From memory, so that a damaged file is not reported: the built-in default serves.
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = dfRTF;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!doc->Load(options)) return nullptr;
    return doc;
}

void CopyFirstTable(const TDoc& source, std::vector<std::unique_ptr<TTableRow>>& rows,
                    std::vector<TDefaultCellFormat>* cellFormats) {
    const int32_t last = source.StoryCounts[0] - 1;
    for (int32_t p = 0; p <= last; ++p) {
        if (!source.GetParagraph(p)->Format[paInTable]) continue;
        TTableMap map;
        if (!MapTable(source, p, map)) return;
        for (const TRowMap& row : map.Rows) {
            auto copy = std::make_unique<TTableRow>();
            copy->Format = row.Row->Format;
            copy->Format.CellCount = row.Row->CellCountClamped();
            if (cellFormats)
                for (int32_t c = 0; c < copy->Format.CellCount; ++c) {
                    const size_t k = static_cast<size_t>(c);
                    const int32_t first = k < row.Cells.size() ? row.Cells[k].First : row.End;
                    cellFormats->push_back(
                        {source.GetParagraph(first)->Format, FormatAtStart(source, first)});
                }
            rows.push_back(std::move(copy));
        }
        return;
    }
}

} // namespace

void SetFindOpenDocumentFunc(TFindOpenDocumentFunc func) {
    findOpenDocument = func;
}

std::vector<std::unique_ptr<TTableRow>>
LoadDefaultTableFormat(std::vector<TDefaultCellFormat>* cellFormats) {
    std::vector<std::unique_ptr<TTableRow>> rows;
    if (cellFormats) cellFormats->clear();
    const std::string fileName = GetDefaultTableFileName();
    if (TDoc* open = findOpenDocument ? findOpenDocument(fileName) : nullptr) {
        CopyFirstTable(*open, rows, cellFormats);
        return rows;
    }
    if (std::unique_ptr<TDoc> hidden = ReadHidden(fileName))
        CopyFirstTable(*hidden, rows, cellFormats);
    return rows;
}

} // namespace vel
