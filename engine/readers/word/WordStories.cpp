// The Word reader's stories beside the main text: footnotes and endnotes, headers and
// footers, text boxes; the position events that place them while the text is read, and the
// special characters the text hands over (WordReaderImpl.h).

#include "core/CharTables.h"
#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/readers/word/WordReaderImpl.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"

#include <algorithm>

namespace vel {

namespace {

// Where the position tables lie in the FIB of each layout; 0: the layout has none we read.
struct TPlcPlace {
    size_t Older, Word97;
};
constexpr TPlcPlace kFootnoteRefs{0x68, 0xAA}, kFootnoteTexts{0x70, 0xB2};
constexpr TPlcPlace kEndnoteRefs{0x1D2, 0x20A}, kEndnoteTexts{0x1DA, 0x212};
constexpr TPlcPlace kHeaders{0xB0, 0xF2};
constexpr TPlcPlace kTextBoxes{0x222, 0x25A}, kHeaderTextBoxes{0x232, 0x26A};
// The field tables of the stories, by story number (annotations: none read).
constexpr TPlcPlace kFieldTables[7] = {{0xD8, 0x11A},  {0xE8, 0x12A},  {0xE0, 0x122}, {0, 0},
                                       {0x1E2, 0x21A}, {0x22A, 0x262}, {0x23A, 0x272}};

bool EndsWithMark(const TPar& p) {
    return p.CharCount() > 0 && p.Companion.Bytes()[p.CharCount() - 1] == scParagraphMark;
}

// A paragraph that holds nothing but its paragraph mark (and formatting).
bool OnlyMark(const TPar& p) {
    return p.CharCount() == 1 && EndsWithMark(p);
}

// Moves the mark records of an empty last paragraph to the end of the one before and drops
// it: a story's text ends with its last paragraph mark.
void DropEmptyLast(std::vector<TPar*>& pars) {
    if (pars.size() < 2 || pars.back()->CharCount() > 0) return;
    TPar* last = pars.back();
    TPar& previous = *pars[pars.size() - 2];
    const uint8_t* b = last->RunBuffer.Bytes();
    for (int32_t o = 0; o + RECORD_SIZE <= last->RunBuffer.Size; o += RECORD_SIZE)
        if (b[o] == 0 && IsMarkCode(RecordCode(b + o)))
            AppendControlRecord(previous.RunBuffer, RecordCode(b + o), RecordValue(b + o));
    TPar::Recycle(last);
    pars.pop_back();
}

void Recycle(std::vector<TPar*>& pars) {
    for (TPar* p : pars)
        TPar::Recycle(p);
    pars.clear();
}

} // namespace

TWordReader::~TWordReader() {
    for (auto& boxes : textBoxes_)
        for (auto& box : boxes)
            Recycle(box);
}

std::vector<uint32_t> TWordReader::Plc(size_t fcOlder, size_t fcWord97, size_t dataSize,
                                       std::vector<uint32_t>* data16, int64_t limit) const {
    if ((word97_ ? fcWord97 : fcOlder) == 0) return {};
    const auto b = TableBytes(fcOlder, fcWord97);
    if (b.size() < 4) return {};
    const size_t n = (b.size() - 4) / (4 + dataSize);
    std::vector<uint32_t> cps;
    cps.reserve(n + 1);
    for (size_t i = 0; i <= n; ++i) {
        uint32_t cp = WordGet32(b, static_cast<int64_t>(4 * i));
        if (limit >= 0)
            cp =
                static_cast<uint32_t>(std::clamp<int64_t>(cp, cps.empty() ? 0 : cps.back(), limit));
        // positions that go backwards or past what a CP holds end the read
        if ((!cps.empty() && cp < cps.back()) || cp > INT32_MAX)
            throw EWordError{static_cast<int64_t>(4 * i)};
        cps.push_back(cp);
    }
    if (data16)
        for (size_t i = 0; i < n; ++i)
            data16->push_back(WordGet16(b, static_cast<int64_t>(4 * (n + 1) + dataSize * i)));
    return cps;
}

int64_t TWordReader::StoryStart(int32_t story) const {
    int64_t start = 0;
    for (int32_t s = 0; s < story; ++s)
        start += storyLength_[static_cast<size_t>(s)];
    return start;
}

void TWordReader::ReadStoryTables() {
    noteRefCps_[0] = Plc(kFootnoteRefs.Older, kFootnoteRefs.Word97, 2, &noteRefFrd_[0]);
    noteRefCps_[1] = Plc(kEndnoteRefs.Older, kEndnoteRefs.Word97, 2, &noteRefFrd_[1]);
    noteTextCps_[0] = Plc(kFootnoteTexts.Older, kFootnoteTexts.Word97, 0);
    noteTextCps_[1] = Plc(kEndnoteTexts.Older, kEndnoteTexts.Word97, 0);
    for (int k = 0; k < 2; ++k)
        noteRefs_[k].assign(noteRefFrd_[k].size(), nullptr);
    textBoxCps_[0] = Plc(kTextBoxes.Older, kTextBoxes.Word97, 22);
    textBoxCps_[1] = Plc(kHeaderTextBoxes.Older, kHeaderTextBoxes.Word97, 22);
    // Headers: six note separators, then six slots per section. The older layout leaves out
    // the slots its flags say are empty: they come back as empty entries.
    // Word leaves positions of slots it no longer uses standing (beyond the story, or
    // all ones): they are brought within the story, which empties those slots.
    std::vector<uint32_t> cps = Plc(kHeaders.Older, kHeaders.Word97, 0, nullptr, storyLength_[2]);
    if (!word97_ && !cps.empty()) {
        std::vector<uint32_t> full;
        size_t at = 0;
        auto expand = [&](uint32_t mask) {
            for (int k = 0; k < 6; ++k) {
                const uint32_t here = cps[std::min(at, cps.size() - 1)];
                full.push_back(here);
                if ((mask >> k) & 1) at = std::min(at + 1, cps.size() - 1);
            }
        };
        const auto dop = TableBytes(0x150, 0x192);
        expand(dop.size() > 1 ? dop[1] & 0xE0 : 0);
        for (size_t s = 0; s + 1 < sectionCps_.size() && full.size() < (1u << 20); ++s)
            expand(
                static_cast<uint32_t>(std::max(SectionProps(sectionCps_[s]).V[wsHeaderFlags], 0)));
        full.push_back(cps.back());
        cps = std::move(full);
    }
    // The note separators: one of two characters (its paragraph mark and the story's own
    // closing mark) is empty, and no line is drawn.
    for (size_t k = 0; k < 2 && cps.size() >= 6 && k + 1 < cps.size(); ++k)
        if (cps[k + 1] - cps[k] == 2)
            doc_.NoteSeparators = static_cast<uint8_t>(doc_.NoteSeparators & ~(1u << k));
    if (cps.size() >= 6) headerCps_.assign(cps.begin() + 6, cps.end());
}

void TWordReader::BuildStoryEvents(int32_t story) {
    events_.clear();
    nextEvent_ = 0;
    auto add = [&](int64_t cp, TWordEventKind kind, int32_t index, int32_t note) {
        events_.push_back({cp, kind, index, note});
    };
    const int64_t start = StoryStart(story);
    fieldCps_.clear();
    fieldTypes_.clear();
    const TPlcPlace fields = kFieldTables[std::clamp(story, 0, 6)];
    fieldCps_ = Plc(fields.Older, fields.Word97, 2, &fieldTypes_);
    if (story == 1 || story == 4) {
        const int32_t note = story == 4 ? 1 : 0;
        const auto& cps = noteTextCps_[note];
        for (size_t j = 0; j < cps.size(); ++j)
            add(start + cps[j], weNoteText, static_cast<int32_t>(j), note);
    } else if (story == 2) {
        for (size_t k = 0; k < headerCps_.size(); ++k)
            add(start + headerCps_[k], weHeader, static_cast<int32_t>(k), 0);
    } else if (story == 5 || story == 6) {
        const auto& cps = textBoxCps_[story - 5];
        // the table's last entry is no text box
        for (size_t j = 1; j + 1 < cps.size(); ++j)
            add(start + cps[j], weTextBoxEnd, static_cast<int32_t>(j - 1), 0);
    }
    // note references stand in the main text
    if (story == 0 && !doc_.Flag(flReadIntoNote))
        for (int note = 0; note < 2; ++note)
            for (size_t j = 0; j + 1 < noteRefCps_[note].size() && j < noteRefs_[note].size(); ++j)
                add(noteRefCps_[note][j], weNoteRef, static_cast<int32_t>(j), note);
    std::stable_sort(events_.begin(), events_.end(),
                     [](const TWordEvent& a, const TWordEvent& b) { return a.Cp < b.Cp; });
    // bookmarks from the story's start on
    nextBookmark_ = static_cast<size_t>(
        std::lower_bound(bookmarkEvents_.begin(), bookmarkEvents_.end(), start,
                         [](const TBookmarkEvent& e, int64_t cp) { return e.Cp < cp; }) -
        bookmarkEvents_.begin());
}

void TWordReader::ProcessEvents(int64_t cp) {
    if (pendingRef_ && cp >= pendingRefEnd_) {
        FlushText();
        AppendControlRecord(st_.CurPar->RunBuffer, ccMarkEnd,
                            static_cast<int32_t>(pendingRef_->Handle()));
        std::erase(st_.OpenFields, pendingRef_);
        pendingRef_ = nullptr;
    }
    while (nextEvent_ < events_.size() && events_[nextEvent_].Cp <= cp) {
        const TWordEvent e = events_[nextEvent_++];
        FlushText();
        switch (e.Kind) {
        case weNoteText:
            NoteText(e.Note, e.Index);
            break;
        case weHeader:
            HeaderSlot(e.Index);
            break;
        case weTextBoxEnd:
            TextBoxEnd();
            break;
        case weNoteRef:
            NoteReference(e.Note, e.Index, e.Cp);
            break;
        }
    }
    // bookmarks in the header story are not kept
    if (story_ != 2 && nextBookmark_ < bookmarkEvents_.size()) BookmarkEvents(cp);
}

TPar* TWordReader::ParagraphBefore() {
    auto& pars = doc_.Paragraphs;
    if (st_.CurPar->CharCount() > 0 || pars.size() < 2) return st_.CurPar;
    return pars[pars.size() - 2];
}

// ---- notes ----

void TWordReader::NoteReference(int32_t kind, int32_t index, int64_t cp) {
    // A reference deleted as a revision keeps its place in the list, empty.
    if (chp_.V[wcDeleted] == 1 || pendingRef_) return;
    auto reference = std::make_unique<TField>(fkNoteReference);
    if (noteRefFrd_[kind][static_cast<size_t>(index)] != 0) reference->Flags |= FIELD_AUTO_NUMBERED;
    if (charDirty_) WriteCharChanges();
    TField* ref = doc_.AddField(std::move(reference));
    charged_ += static_cast<int64_t>(sizeof(TField));
    AppendControlRecord(st_.CurPar->RunBuffer, ccMarkStart, static_cast<int32_t>(ref->Handle()));
    noteRefs_[kind][static_cast<size_t>(index)] = ref;
    // the reference spans its one-character mark
    pendingRef_ = ref;
    pendingRefEnd_ = cp + 1;
}

void TWordReader::NoteText(int32_t kind, int32_t index) {
    // The text of note index - 1 ends where the next begins: after the paragraph mark that
    // ended it.
    if (index > 0 && static_cast<size_t>(index - 1) < notes_[kind].size()) {
        if (TField* note = notes_[kind][static_cast<size_t>(index - 1)]) {
            // an empty note still has its paragraph
            EndOpenParagraph(st_.CurPar->CharCount() == 0 && st_.IsFieldOpenAtParStart(note));
            AppendControlRecord(ParagraphBefore()->RunBuffer, ccMarkEnd,
                                static_cast<int32_t>(note->Handle()));
            std::erase(st_.OpenFields, note);
        }
    }
    if (static_cast<size_t>(index) + 2 >= noteTextCps_[kind].size()) return;
    if (static_cast<size_t>(index) >= noteRefs_[kind].size())
        throw EWordError{static_cast<int64_t>(index)}; // a note text without reference
    TField* ref = noteRefs_[kind][static_cast<size_t>(index)];
    auto holder = std::make_unique<TField>(fkNote);
    holder->Endnote = kind;
    holder->Reference = ref;
    TField* note = doc_.AddField(std::move(holder));
    if (ref) ref->Note = note;
    charged_ += static_cast<int64_t>(sizeof(TField));
    AppendControlRecord(st_.CurPar->RunBuffer, ccMarkStart, static_cast<int32_t>(note->Handle()));
    notes_[kind].resize(std::max(notes_[kind].size(), static_cast<size_t>(index) + 1), nullptr);
    notes_[kind][static_cast<size_t>(index)] = note;
}

// ---- headers and footers ----

void TWordReader::CloseHeader() {
    if (!openHeader_) return;
    auto& pars = doc_.Paragraphs;
    // Each header's text ends with a paragraph mark of its own, which no text follows.
    if (st_.CurPar->CharCount() == 0 && pars.size() >= headerBegin_ + 3 &&
        OnlyMark(*pars[pars.size() - 2])) {
        TPar::Recycle(pars[pars.size() - 2]);
        pars.erase(pars.end() - 2);
    }
    // A header ends with a paragraph mark, also one whose text stops without one or that
    // has no text at all.
    EndOpenParagraph(st_.CurPar->CharCount() == 0 && pars.size() - 1 == headerBegin_);
    TPar* target = ParagraphBefore();
    AppendControlRecord(target->RunBuffer, ccMarkEnd, static_cast<int32_t>(openHeader_->Handle()));
    openHeader_ = nullptr;
}

void TWordReader::HeaderSlot(int32_t slot) {
    CloseHeader();
    const size_t k = static_cast<size_t>(slot);
    const size_t section = k / HEADER_FOOTER_SLOTS;
    // an empty slot takes the header or footer of the section before
    if (k + 1 >= headerCps_.size() || headerCps_[k + 1] <= headerCps_[k] ||
        section >= doc_.Sections.size())
        return;
    auto holder = std::make_unique<TField>(fkHeaderFooter);
    TField* field = doc_.AddField(std::move(holder));
    charged_ += static_cast<int64_t>(sizeof(TField));
    doc_.Sections[section]->HeaderFooter[k % HEADER_FOOTER_SLOTS] = field;
    if (charDirty_) WriteCharChanges();
    AppendControlRecord(st_.CurPar->RunBuffer, ccMarkStart, static_cast<int32_t>(field->Handle()));
    openHeader_ = field;
    headerBegin_ = doc_.Paragraphs.size() - 1;
}

// ---- text boxes ----

void TWordReader::TextBoxEnd() {
    auto& pars = doc_.Paragraphs;
    auto& boxes = textBoxes_[story_ - 5];
    boxes.emplace_back();
    if (pars.size() < 2) return;
    boxes.back().assign(pars.begin(), pars.end() - 1);
    pars.erase(pars.begin(), pars.end() - 1);
    // Each box's text ends with a paragraph mark of its own, which no text follows.
    auto& box = boxes.back();
    if (box.size() >= 2 && OnlyMark(*box.back())) {
        TPar::Recycle(box.back());
        box.pop_back();
    }
}

// ---- reading a story ----

void TWordReader::EndOpenParagraph(bool evenEmpty) {
    FlushText();
    const TPar& p = *st_.CurPar;
    if ((p.CharCount() > 0 && !EndsWithMark(p)) || evenEmpty)
        EndParagraph(ccSpecialChar, scParagraphMark, scParagraphMark);
}

void TWordReader::CloseStoryFields(size_t openBase) {
    FlushText();
    if (pendingRef_) ProcessEvents(pendingRefEnd_);
    while (!fieldStack_.empty()) {
        if (TField* field = fieldStack_.back().Field) {
            AppendControlRecord(st_.CurPar->RunBuffer, ccMarkEnd,
                                static_cast<int32_t>(field->Handle()));
            std::erase(st_.OpenFields, field);
        }
        fieldStack_.pop_back();
    }
    skippedFields_ = 0;
    auto& open = st_.OpenFields;
    while (open.size() > openBase) {
        AppendControlRecord(ParagraphBefore()->RunBuffer, ccMarkEnd,
                            static_cast<int32_t>(open.back()->Handle()));
        open.pop_back();
    }
}

void TWordReader::ReadSideStory(int32_t story) {
    if (storyLength_[static_cast<size_t>(story)] == 0) return;
    // The story's paragraphs are made in a list of their own.
    std::vector<TPar*> saved = std::move(doc_.Paragraphs);
    doc_.Paragraphs.clear();
    TPar* first = TPar::Allocate(&doc_);
    first->Format = DefaultParFormat;
    doc_.Paragraphs.push_back(first);
    st_.CurPar = first;
    const size_t openBase = st_.OpenFields.size();
    const bool textBoxes = story == 5 || story == 6;
    if (textBoxes)
        doc_.PushFlagOn(flTablesAsText);
    else
        doc_.PushFlagOff(flTablesAsText);
    sprms_.TablesWanted = !textBoxes;
    story_ = story;
    written_ = DefaultCharFormat;
    charDirty_ = parStart_ = charStale_ = true;
    std::vector<TPar*> pars;
    try {
        BuildStoryEvents(story); // a damaged field table ends the read here
        ReadStory(story);
        const int64_t end =
            StoryStart(story) + storyLength_[static_cast<size_t>(story)] - (textBoxes ? 0 : 1);
        ProcessEvents(end);
        if (story == 2) CloseHeader();
        EndOpenParagraph(false);
        CloseStoryFields(openBase);
    } catch (...) {
        doc_.PopFlag();
        pars = std::move(doc_.Paragraphs);
        Recycle(pars);
        doc_.Paragraphs = std::move(saved);
        st_.CurPar = doc_.Paragraphs.back();
        throw;
    }
    doc_.PopFlag();
    sprms_.TablesWanted = !doc_.Flag(flTablesAsText);
    pars = std::move(doc_.Paragraphs);
    doc_.Paragraphs = std::move(saved);
    st_.CurPar = doc_.Paragraphs.back();
    written_ = DefaultCharFormat;
    charDirty_ = parStart_ = charStale_ = true;
    story_ = 0;
    if (textBoxes) {
        Recycle(pars); // what no text box holds
        return;
    }
    DropEmptyLast(pars);
    if (pars.size() == 1 && pars.front()->RunBuffer.Size == 0) {
        Recycle(pars);
        return;
    }
    // Marks without text still stand in a paragraph that ends.
    TPar& last = *pars.back();
    if (last.CharCount() == 0) {
        AppendControlRecord(last.RunBuffer, ccSpecialChar, scParagraphMark);
        last.Companion.AppendByte(scParagraphMark);
    }
    for (TPar* p : pars)
        if (p->Format[paInTable] == 1 && p == pars.back()) p->Format[paInTable] = 0;
    auto& target = st_.StoryPars[story == 1 ? 0 : story == 4 ? 1 : 2];
    target.insert(target.end(), pars.begin(), pars.end());
}

// ---- special characters ----

void TWordReader::HandleSpecialChar(char16_t unit, bool wide) {
    if (unit == 19 || unit == 20 || unit == 21) {
        PutUnit(unit, 0);
        return;
    }
    if (InFieldInstruction()) return;
    switch (unit) {
    case 1:
        if (chp_.V[wcOle] != 1) ReadPicture();
        return;
    case 2:
        if (!doc_.Flag(flReadIntoNote)) Special(scNoteNumber);
        return;
    case 8:
        return; // drawn objects: by their anchor, from the text loop
    default:
        break;
    }
    const int32_t symbol = chp_.V[wcSymbol];
    if (symbol == UNDEFINED_VALUE) {
        if (word97_ && wide) {
            const uint8_t special = CharToSpecialCode(unit);
            if (special != 255) Special(special);
        }
        return;
    }
    const int32_t code = symbol == 0 ? unit : (symbol >> 16) & 0xFFFF;
    if (code < 32) return;
    SymbolField(code, symbol & 0xFFFF);
}

void TWordReader::SymbolField(int32_t code, int32_t font) {
    const TFontManager* fonts = FontManager();
    int32_t index = charFormat_[cfFont];
    if (font >= 0 && static_cast<size_t>(font) < fontMap_.size())
        index = fontMap_[static_cast<size_t>(font)];
    const TRegFont* reg = fonts ? fonts->GetRegFont(index) : nullptr;
    const std::u16string name = reg ? Utf8ToWide(reg->GetName()) : std::u16string();
    auto symbol = std::make_unique<TField>(fkField, ftSymbol);
    symbol->Instruction = BuildSymbolField(code, name);
    FlushText();
    if (charDirty_) WriteCharChanges();
    TField* field = doc_.AddField(std::move(symbol));
    charged_ += static_cast<int64_t>(sizeof(TField));
    TPar& p = *st_.CurPar;
    AppendControlRecord(p.RunBuffer, ccMarkStart, static_cast<int32_t>(field->Handle()));
    AppendSymbolInFont(code, reg ? index : -1);
    AppendControlRecord(p.RunBuffer, ccMarkEnd, static_cast<int32_t>(field->Handle()));
    CheckBudget();
}

} // namespace vel
