#pragma once
// A document that records undo (a window's document, without the window), the pinned test
// fonts, the options' editing flags at their defaults and a recording editor host; and the
// model dump that undo tests compare.
//
// ModelDump brings each paragraph into its canonical form first: control records normalised
// and the attribute records between two characters in word order. Two buffers that give
// every character the same format then dump alike, whatever order an edit left their
// attribute records in; everything else (text, marks and their order, formats, sections,
// rows, fields, objects, lists, styles, settings) is compared as it stands.

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/LayoutFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vel::test {

inline constexpr uint32_t kDefaultEditFlags = 0x95BF;

inline std::string ModelDump(TDoc& doc) {
    for (TPar* p : doc.Paragraphs)
        CanonicalizeParagraph(*p);
    return DumpDocument(doc);
}

class EditTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        savedEditFlags_ = Options().Edit.EditFlags;
        Options().Edit.EditFlags = kDefaultEditFlags;
        // A document with a window keeps undo; the window itself is not needed here.
        doc.SetFlag(flHidden, false);
    }
    void TearDown() override { Options().Edit.EditFlags = savedEditFlags_; }

    // A paragraph of 12-point Times New Roman text.
    TPar* Para(std::string_view text, const TParFormat& format = DefaultParFormat) {
        return Add(In(Times()).Text(text).ParMark(), format);
    }
    TPar* Para(const RunBuilder& run, const TParFormat& format = DefaultParFormat) {
        return Add(run, format);
    }
    // The text of a paragraph, specials as their kind codes.
    std::string Text(int32_t paragraph) const {
        const TPar* p = doc.GetParagraph(paragraph);
        return p ? std::string(p->Companion.View()) : std::string("<none>");
    }
    // The main story's text, paragraphs joined by '|', paragraph marks left out.
    std::string Story() const {
        std::string out;
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            if (i) out += '|';
            for (uint8_t c : doc.GetParagraph(i)->Companion.View())
                if (c != scParagraphMark) out += c >= 32 ? static_cast<char>(c) : '^';
        }
        return out;
    }

    TPerformResult Type(std::string_view text, int32_t flags = 0) {
        TMemory memory;
        memory.AppendString(text);
        return doc.Perform(otTypeText, {&memory, &flags});
    }
    // One character typed as the document window types it: the committed operation gets
    // the space-typing or word-typing mark.
    void TypeChar(char c) {
        const uint32_t serial = doc.GetLastOperationSerial();
        Type(std::string(1, c));
        if (doc.GetLastOperationSerial() == serial) return;
        TOperation* op = doc.GetNewestOperation();
        (c == ' ' ? op->SpaceTyping : op->WordTyping) = 1;
    }
    // Backspace as the delete command does it: the deletion mark and, by the character
    // deleted, the space-typing or word-typing mark.
    void Backspace() {
        const TDocPosition end = doc.Caret;
        const TDocPosition start{end.Par, end.Offset - 1, 0, 0};
        const uint8_t deleted = doc.GetParagraph(end.Par)->Companion.Bytes()[start.Offset];
        uint16_t flags = 0;
        const uint32_t serial = doc.GetLastOperationSerial();
        doc.Perform(otDeleteText, {nullptr, &start, &end, &flags});
        if (doc.GetLastOperationSerial() == serial) return;
        TOperation* op = doc.GetNewestOperation();
        op->Deletion = 1;
        (deleted == 32 || deleted == 12 ? op->SpaceTyping : op->WordTyping) = 1;
    }
    TPerformResult Delete(TDocPosition start, TDocPosition end, uint16_t flags = 0) {
        return doc.Perform(otDeleteText, {nullptr, &start, &end, &flags});
    }
    void Select(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
        doc.Selection->SetSingle(startPar, startOffset, endPar, endOffset);
        doc.Caret = {endPar, endOffset, 0, 0};
        doc.UpdateSelectionFormat();
    }

    // ---- content as the readers make it ----

    // A paragraph ending the current last section with a break of the kind; the section
    // after it takes the paragraphs that follow.
    TSection* SectionBreakPara(std::string_view text, int32_t kind = 1) {
        TSection* ended = doc.Sections.back().get();
        ended->Format[sfBreakType] = kind;
        Add(In(Times()).Text(text).Rec(ccSectionBreak, static_cast<int32_t>(ended->Handle())));
        TSection* next = doc.AddSection();
        next->PageSetup = ended->PageSetup;
        doc.SetFlag(flSectionRangesStale, true);
        return ended;
    }
    // A table row: one paragraph per cell text, then the row-end paragraph.
    TTableRow* Row(std::initializer_list<std::string_view> cells) {
        doc.Rows.push_back(std::make_unique<TTableRow>(&doc));
        TTableRow* row = doc.Rows.back().get();
        row->Format.CellCount = static_cast<int32_t>(cells.size());
        int32_t c = 0;
        for (std::string_view text : cells) {
            row->Format.Cells[static_cast<size_t>(c)].RightEdge = 1440 * (c + 1);
            ++c;
            Add(In(Times()).Text(text).Rec(ccCellEnd, 0), DefaultCellParFormat);
        }
        Add(In(Times()).Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), DefaultCellParFormat);
        return row;
    }
    // A bookmark around [from, to) of a paragraph's plain text.
    TField* Bookmark(int32_t paragraph, int32_t from, int32_t to, std::u16string name) {
        TField* mark = doc.AddField(std::make_unique<TField>(fkBookmark, 0, &doc));
        mark->Instruction = std::move(name);
        InsertMarks(paragraph, from, to, mark);
        return mark;
    }
    TField* Hyperlink(int32_t paragraph, int32_t from, int32_t to, std::u16string instruction) {
        TField* link = doc.AddField(std::make_unique<TField>(fkField, ftHyperlink, &doc));
        link->Instruction = std::move(instruction);
        InsertMarks(paragraph, from, to, link);
        return link;
    }
    // Marks put straight into a paragraph of plain text (no undo).
    void InsertMarks(int32_t paragraph, int32_t from, int32_t to, const TField* field) {
        TPar& p = *doc.GetParagraph(paragraph);
        p.NormalizeControls();
        InsertControlRecord(p.RunBuffer, p.BufferOffset(to), ccMarkEnd,
                            static_cast<int32_t>(field->Handle()));
        InsertControlRecord(p.RunBuffer, p.BufferOffset(from), ccMarkStart,
                            static_cast<int32_t>(field->Handle()));
        p.Flags &= static_cast<uint16_t>(~pfNormalized);
        doc.FieldIndex.Dirty = true;
    }
    // A main-text paragraph "text" + a footnote reference mark, its note text in story 1.
    // Call after the main text is complete.
    TField* FootnotePara(std::string_view text, std::string_view note) {
        TField* holder = doc.AddField(std::make_unique<TField>(fkNote, 0, &doc));
        TField* reference = doc.AddField(std::make_unique<TField>(fkNoteReference, 0, &doc));
        reference->Note = holder;
        reference->Flags = FIELD_AUTO_NUMBERED;
        holder->Reference = reference;
        const int32_t at = doc.StoryCounts[0];
        TPar* p = TPar::Allocate(&doc);
        p->Format = DefaultParFormat;
        p->RunBuffer = In(Times())
                           .Text(text)
                           .Start(reference->Handle())
                           .Special(scNoteNumber)
                           .End(reference->Handle())
                           .ParMark()
                           .Memory();
        p->RebuildCompanion();
        doc.Paragraphs.insert(doc.Paragraphs.begin() + at, p);
        ++doc.StoryCounts[0];
        TPar* n = TPar::Allocate(&doc);
        n->Format = DefaultParFormat;
        n->RunBuffer =
            In(Times()).Start(holder->Handle()).Text(note).ParMark().End(holder->Handle()).Memory();
        n->RebuildCompanion();
        doc.Paragraphs.insert(
            doc.Paragraphs.begin() + doc.GetStoryFirstParagraph(1) + doc.StoryCounts[1], n);
        ++doc.StoryCounts[1];
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
            doc.GetParagraph(i)->Index = i;
        doc.FieldIndex.Dirty = true;
        doc.SetFlag(flSectionRangesStale, true);
        return reference;
    }
    TDocPicture* Picture(int32_t goalWidth) {
        auto picture = std::make_unique<TDocPicture>(&doc);
        picture->Params.GoalWidth = goalWidth;
        picture->Params.GoalHeight = 720;
        const uint8_t data[] = {1, 2, 3, 4};
        picture->Image.StoreToTempFile(std::span<const uint8_t>(data));
        TDocPicture* raw = picture.get();
        doc.AddObject(std::move(picture));
        return raw;
    }

    // Runs a command as one operation of a stand-in type, then checks that undo gives back
    // the model dumped before and redo the one dumped after.
    void ExpectExactUndo(const std::function<void(TDoc&)>& command) {
        static std::function<void(TDoc&)> current;
        current = command;
        const TOperationCommand previous =
            SetOperationCommand(kStandInType, [](TDoc& d, const TOpParams&) { current(d); });
        const std::string before = ModelDump(doc);
        const TPerformResult result = doc.Perform(kStandInType);
        SetOperationCommand(kStandInType, previous);
        ASSERT_EQ(result, TPerformResult::Done);
        const std::string after = ModelDump(doc);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "undo";
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after) << "redo";
    }
    // A type whose command is not built: tests lend it their commands.
    static constexpr uint8_t kStandInType = 19;

    TRecordingEditorHost host;

private:
    uint32_t savedEditFlags_ = 0;
};

} // namespace vel::test
