#pragma once
// The undo steps other than the text step (InsDelOperation.h). Each holds the state that is
// not in the document; Undo exchanges it with the document's, and Redo is the same exchange
// unless the class says otherwise. A command creates the step with the new state, calls
// Redo once and hands it to TDoc::AddSubOperation.
//
// Steps refer to paragraphs by index and trust them: the operation undoes later steps first,
// so the document is in the state the step left it in.

#include "core/Memory.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TAutoList;
class TDocObject;
class TDocObjectImage;
class TDocObjFormatParams;
class TField;
class TStyleList;
class TTableRow;
struct TRowFormat;

// Page and relayout requests only: the post actions paginate from the page and repaint all.
class TNullOperation : public TSubOperation {
public:
    TNullOperation(TDoc* document, int32_t page) : TSubOperation(document), Page(page) {}
    void Undo() override;
    int32_t Page;
};

// Typing over every fragment of a multiple selection ends, on undo and redo alike.
class TDeactivate_OvertypeMulSelection_Operation : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    void Undo() override;
};

class TChangeDocPropsOperation : public TSubOperation {
public:
    TChangeDocPropsOperation(TDoc* document, const TDocProps& props)
        : TSubOperation(document), Props(props) {}
    void Undo() override;
    TDocProps Props;
};

// Kinds: 0..5 one of the margin and header/footer words (page setup words 4..9), 6 the
// orientation, 7 the whole page setup.
class TChangePageParamsOperation : public TSubOperation {
public:
    // One held page setup per section of the range, in section order, each the request with
    // the section's own words where the request keeps them.
    TChangePageParamsOperation(TDoc* document, const TDocRange& range, int32_t kind,
                               const TPageSetup& request);
    void Undo() override;
    std::vector<TPageSetup> Setups;
    TDocRange Range;
    int32_t Kind;
};

// Log: per paragraph its index, the pair count and (word, value) pairs, 32 bits each.
class TFormatParsOperation : public TSubOperation {
public:
    using TSubOperation::TSubOperation;
    // Logs the words of the new format that differ from the paragraph's (undefined words
    // keep the paragraph's); false when nothing differs.
    bool AddParagraph(int32_t paragraph, const TParFormat& format);
    void Undo() override;
    TMemory Log;
};

class TFormatListLevelOperation : public TSubOperation {
public:
    TFormatListLevelOperation(TDoc* document, TAutoList* list, int32_t level,
                              const TCharFormat& format)
        : TSubOperation(document), List(list), Level(level), Format(format) {}
    void Undo() override;
    TAutoList* List;
    int32_t Level;
    TCharFormat Format;
};

class TFormatAutoListOperation : public TSubOperation {
public:
    TFormatAutoListOperation(TDoc* document, TAutoList* list, std::unique_ptr<TAutoList> other);
    ~TFormatAutoListOperation() override;
    void Undo() override;
    TAutoList* List;
    std::unique_ptr<TAutoList> Other;
};

// The request of otFormatStyleList, built by the style dialogs.
class TFormatStyleListInfo {
public:
    TFormatStyleListInfo();
    ~TFormatStyleListInfo();
    std::unique_ptr<TStyleList> NewStyles; // nullptr: nothing changed
    std::vector<int32_t> ReplacedStyles;   // old indexes
    std::vector<int32_t> ChangedStyles;
    int32_t UpdateStyle = -1;
    uint8_t UpdateThatStyle = 0;
    uint8_t NoReapply = 0;
    std::vector<std::unique_ptr<TAutoList>> ChangedLists;
};

class TFormatStyleListOperation : public TSubOperation {
public:
    TFormatStyleListOperation(TDoc* document, std::unique_ptr<TFormatStyleListInfo> request);
    ~TFormatStyleListOperation() override;
    void Undo() override;
    void Redo() override;
    std::unique_ptr<TOperation> Inner;
    uint8_t CarriedOut = 0;
    std::unique_ptr<TFormatStyleListInfo> Request;
};

// Log: per paragraph its index and the byte length of the rest of the block, then groups of
// a character offset (32 bits), an entry count (8 bits) and entries of attribute code (8 bits)
// and value (32 bits).
class TFormatFontOperation : public TSubOperation {
public:
    TFormatFontOperation(TDoc* document, const TDocRange& range, const TCharFormat& request);
    void Undo() override;
    void Redo() override;
    TMemory Log;
    TDocRange Range;
    TCharFormat Request;
    TCharFormat AtEnd; // in effect at the range's end before the change

private:
    void Prepare();
};

class TFormatTabsOperation : public TSubOperation {
public:
    TFormatTabsOperation(TDoc* document, int32_t defaultTab, int32_t tabs,
                         const TCompoundFragment& paragraphs);
    ~TFormatTabsOperation() override;
    void Undo() override;
    std::unique_ptr<TOperation> Inner;
    uint8_t CarriedOut = 0;
    int32_t DefaultTab;
    int32_t Tabs; // tab table index; UNDEFINED_VALUE: none
    TCompoundFragment* Paragraphs;
};

class TFastReplaceTextOperation : public TSubOperation {
public:
    TFastReplaceTextOperation(TDoc* document, int32_t paragraph, int32_t offset, std::string text)
        : TSubOperation(document), Paragraph(paragraph), Offset(offset), Text(std::move(text)) {}
    void Undo() override;
    int32_t Paragraph, Offset;
    std::string Text; // one byte per character
};

class TFastReplaceTextOperation2 : public TSubOperation {
public:
    TFastReplaceTextOperation2(TDoc* document, int32_t paragraph, int32_t offset, uint8_t code)
        : TSubOperation(document), Paragraph(paragraph), Offset(offset), Code(code) {}
    void Undo() override;
    int32_t Paragraph, Offset;
    uint8_t Code;
};

class TSortParsOperation : public TSubOperation {
public:
    TSortParsOperation(TDoc* document, int32_t first, int32_t last, bool descending)
        : TSubOperation(document), First(first), Last(last), Descending(descending ? 1 : 0) {}
    void Undo() override;
    uint8_t CarriedOut = 0;
    std::vector<std::pair<int32_t, int32_t>> Swaps;
    int32_t First, Last;
    uint8_t Descending;
};

class TMoveParsOperation : public TSubOperation {
public:
    TMoveParsOperation(TDoc* document, int32_t first, int32_t count, int32_t destination)
        : TSubOperation(document), First(first), Count(count), Destination(destination) {}
    void Undo() override;
    int32_t First, Count, Destination;
    uint8_t StoryMove = 0;
    uint8_t FieldMarks = 0;
    uint8_t SourceStory = 0, TargetStory = 0;
};

class TFormatObjOperation : public TSubOperation {
public:
    TFormatObjOperation(TDoc* document, TDocObject* picture, const TDocObjFormatParams& params,
                        int32_t paragraph);
    ~TFormatObjOperation() override;
    void Undo() override;
    TDocObject* Picture;
    std::unique_ptr<TDocObjFormatParams> Params;
    int32_t Paragraph;
};

class TChangeObjImageOperation : public TSubOperation {
public:
    TChangeObjImageOperation(TDoc* document, TDocObject* picture,
                             std::unique_ptr<TDocObjectImage> image, int32_t paragraph);
    ~TChangeObjImageOperation() override;
    void Undo() override;
    TDocObject* Picture;
    std::unique_ptr<TDocObjectImage> Image;
    int32_t Paragraph;
};

class TChangeDefLangOperation : public TSubOperation {
public:
    TChangeDefLangOperation(TDoc* document, int32_t language)
        : TSubOperation(document), Language(language) {}
    void Undo() override;
    int32_t Language;
};

class TFormatSectOperation : public TSubOperation {
public:
    TFormatSectOperation(TDoc* document, const TDocRange& range, const TSectionFormat& request);
    void Undo() override;
    std::vector<TSectionFormat> Formats;
    TDocRange Range;
};

class TExchangeSectFormattingOperation : public TSubOperation {
public:
    TExchangeSectFormattingOperation(TDoc* document, TSection* a, TSection* b)
        : TSubOperation(document), A(a), B(b) {}
    void Undo() override;
    TSection *A, *B;
};

class TFormatNotesOperation : public TSubOperation {
public:
    TFormatNotesOperation(TDoc* document, const TDocRange& range, const TNoteSettings& footnotes,
                          const TNoteSettings& endnotes, const TCharFormat referenceFormats[2]);
    void Undo() override;
    uint8_t Changed = 0;
    std::vector<TNoteSettings> Footnotes, Endnotes;
    TCharFormat ReferenceFormats[2];
    TDocRange Range;
};

class TConvertNotesOperation : public TSubOperation {
public:
    TConvertNotesOperation(TDoc* document, std::vector<TField*> notes)
        : TSubOperation(document), Notes(std::move(notes)) {}
    void Undo() override;
    std::vector<TField*> Notes; // note texts (kind 2)
};

class TNoteSeparatorOperation : public TSubOperation {
public:
    TNoteSeparatorOperation(TDoc* document, uint8_t separators)
        : TSubOperation(document), Separators(separators) {}
    void Undo() override;
    uint8_t Separators;
};

// A section's whole state but its range and break record.
struct TSectionState {
    TSectionFormat Format;
    TPageSetup PageSetup;
    std::array<TField*, HEADER_FOOTER_SLOTS> HeaderFooter{};
    int32_t PageNumberFormat = 0, FirstPageNumber = 0;
    TNoteSettings Footnotes, Endnotes;
    void Take(const TSection& s);
    void Give(TSection& s) const;
};

class TAssignSectOperation : public TSubOperation {
public:
    TAssignSectOperation(TDoc* document, TSection* target, TSection* source)
        : TSubOperation(document), Target(target), Source(source) {}
    void Undo() override;
    void Redo() override;
    TSectionState Saved;
    TSection *Target, *Source;
};

class TChangeSectHeadersOperation : public TSubOperation {
public:
    TChangeSectHeadersOperation(TDoc* document, TSection* section,
                                const std::array<TField*, HEADER_FOOTER_SLOTS>& slots)
        : TSubOperation(document), Section(section), Slots(slots) {}
    void Undo() override;
    TSection* Section;
    std::array<TField*, HEADER_FOOTER_SLOTS> Slots;
};

class TFormatPageNumberOperation : public TSubOperation {
public:
    // One held (format, first number) pair per section of the range.
    TFormatPageNumberOperation(TDoc* document, const TDocRange& range,
                               std::vector<std::pair<int32_t, int32_t>> settings)
        : TSubOperation(document), Settings(std::move(settings)), Range(range) {}
    void Undo() override;
    std::vector<std::pair<int32_t, int32_t>> Settings;
    TDocRange Range;
};

class TChangeHyphOptionsOperation : public TSubOperation {
public:
    TChangeHyphOptionsOperation(TDoc* document, const THyphenationSettings& options)
        : TSubOperation(document), Options(options) {}
    void Undo() override;
    THyphenationSettings Options;
};

// Mark flags: 1 the start mark, 2 the end mark.
class TInsDelFieldOperation : public TSubOperation {
public:
    TInsDelFieldOperation(TDoc* document, bool present, TField* field);
    ~TInsDelFieldOperation() override;
    void Undo() override;
    // A new field that no document owns yet: the step keeps it until its marks go in.
    void Adopt(std::unique_ptr<TField> field);
    uint8_t Present;
    TField* Field;
    uint8_t Marks = 3;
    TDocPosition Start;
    int32_t StartSkip = 0;
    TDocPosition End;
    int32_t EndSkip = 0;

private:
    std::unique_ptr<TField> owned_; // the field while it is not in the document
    int32_t listIndex_ = -1;        // its place in the document's field list
};

class TEditFieldOperation : public TSubOperation {
public:
    TEditFieldOperation(TDoc* document, TField* field, std::u16string instruction)
        : TSubOperation(document), Field(field), Instruction(std::move(instruction)) {}
    void Undo() override;
    TField* Field;
    std::u16string Instruction;
};

class TChangeSectBreakOperation : public TSubOperation {
public:
    TChangeSectBreakOperation(TDoc* document, int32_t breakType, int32_t paragraph)
        : TSubOperation(document), Paragraph(paragraph),
          BreakType(static_cast<uint8_t>(breakType)) {}
    void Undo() override;
    int32_t Paragraph;
    uint8_t BreakType;
};

class TChangeFieldPropsOperation : public TSubOperation {
public:
    TChangeFieldPropsOperation(TDoc* document, TField* field, uint8_t type,
                               std::u16string instruction)
        : TSubOperation(document), Field(field), Type(type), Instruction(std::move(instruction)) {}
    void Undo() override;
    TField* Field;
    uint8_t Type;
    std::u16string Instruction;
};

// Log: for each row with differences, last row first, its words as (new value, byte offset)
// pairs, then the pair count and the row's index in the list.
class TFormatRowsOperation : public TSubOperation {
public:
    TFormatRowsOperation(TDoc* document, std::vector<TTableRow*> rows,
                         const std::vector<TRowFormat>& formats, int32_t tableParagraph);
    void Undo() override;
    std::vector<TTableRow*> Rows;
    int32_t TableParagraph;
    int32_t ScrollBefore[2] = {UNDEFINED_VALUE, 0};
    int32_t ScrollAfter[2] = {UNDEFINED_VALUE, 0};
    TDocPosition ScrollPosition;
    TMemory Log;
};

} // namespace vel
