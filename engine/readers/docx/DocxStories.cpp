// The DOCX reader's stories and objects: notes at their references, headers and footers
// into their slots, text boxes spliced in at their anchor, pictures and horizontal rules,
// and documents embedded as chunks.

#include "core/Languages.h"
#include "core/TempFiles.h"
#include "core/Zip.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/ShapeProperties.h"
#include "engine/readers/LoadServices.h"
#include "engine/readers/docx/DocxReaderImpl.h"
#include "engine/readers/docx/DocxVocabulary.h"
#include "engine/readers/rtf/RtfReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace vel {

// What a story swaps out while it is read, and puts back at its end, also when reading
// stops inside it: the paragraph list, the open marks of the text around it, its table.
class TStoryScope {
public:
    // The stacks st_.OpenFields and fields_ stay in place; only their bases are raised to the
    // present sizes. With three marks open in the text around it, a story gets the base 3, and
    // CloseStoryMarks leaves the lower three alone.
    explicit TStoryScope(TDocxReader& reader) : r_(reader) {
        saved_ = r_.BeginStory();
        openBase_ = std::exchange(r_.openBase_, r_.st_.OpenFields.size());
        fieldBase_ = std::exchange(r_.fieldBase_, r_.fields_.size());
        skipped_ = std::exchange(r_.skippedFieldDepth_, 0);
        pending_ = std::exchange(r_.pendingNote_, nullptr);
        inParagraph_ = std::exchange(r_.inParagraph_, false);
        table_ = std::exchange(r_.table_, TDocxReader::TTableState{});
        cnf_ = std::exchange(r_.cnf_, std::string());
        // The part is noted here but not changed. A caller that reads from another part sets
        // currentPart_ after building the scope; a text box goes on in the part it stands in.
        part_ = r_.currentPart_;
    }
    // Does its work when Leave was not reached, as when an exception passes through. The end marks
    // are left out, since the story's paragraphs are recycled right after.
    ~TStoryScope() {
        if (!active_) return;
        std::vector<TPar*> story = Leave(false);
        Free(story);
    }
    TStoryScope(const TStoryScope&) = delete;
    TStoryScope& operator=(const TStoryScope&) = delete;

    // Closes what the story left open and hands its paragraphs back.
    std::vector<TPar*> Leave(bool closeMarks = true) {
        active_ = false;
        // This has to come before the bases are put back: CloseStoryMarks compares the stacks with
        // the story's own openBase_ and fieldBase_. With the outer bases it would close marks of
        // the surrounding text.
        if (closeMarks) r_.CloseStoryMarks();
        std::vector<TPar*> story = r_.EndStory(std::move(saved_));
        r_.openBase_ = openBase_;
        r_.fieldBase_ = fieldBase_;
        r_.skippedFieldDepth_ = skipped_;
        r_.pendingNote_ = pending_;
        r_.inParagraph_ = inParagraph_;
        r_.table_ = std::move(table_);
        r_.cnf_ = std::move(cnf_);
        r_.currentPart_ = part_;
        return story;
    }
    // For a story that no list has taken over. The vector is emptied too, so that no pointer to a
    // recycled paragraph stays in it.
    static void Free(std::vector<TPar*>& pars) {
        for (TPar* p : pars)
            TPar::Recycle(p);
        pars.clear();
    }

private:
    TDocxReader& r_;
    bool active_ = true;
    std::vector<TPar*> saved_;
    size_t openBase_, fieldBase_;
    int32_t skipped_;
    TField* pending_;
    bool inParagraph_;
    TDocxReader::TTableState table_;
    std::string cnf_;
    TXML* part_;
};

namespace {

// The empty paragraph after a story's last paragraph mark goes; marks it holds move in
// front of that mark.
void DropTrailingParagraph(std::vector<TPar*>& pars) {
    // A lone paragraph stays even when it is empty, so callers can take back() of the list
    // afterwards. At most one paragraph is dropped in a call.
    if (pars.size() < 2 || pars.back()->CharCount() > 0) return;
    TPar* last = pars.back();
    TPar& previous = *pars[pars.size() - 2];
    // After a table's last row the paragraph stays: it ends the story.
    if (previous.CharCount() == 0 ||
        previous.Companion.Bytes()[previous.CharCount() - 1] != scParagraphMark)
        return;
    // The insert position is that of the closing paragraph mark. It moves on by one record after
    // each insert, so the moved marks keep their order and the paragraph mark stays behind them.
    int32_t at = previous.BufferOffset(previous.CharCount() - 1);
    const uint8_t* bytes = last->RunBuffer.Bytes();
    for (int32_t o = 0; o + RECORD_SIZE <= last->RunBuffer.Size; o += RECORD_SIZE) {
        if (bytes[o] != 0 || !IsMarkCode(RecordCode(bytes + o))) continue;
        InsertControlRecord(previous.RunBuffer, at, RecordCode(bytes + o), RecordValue(bytes + o));
        at += RECORD_SIZE;
    }
    // Callers must set st_.CurPar again afterwards if they go on writing, because it may still
    // point to the paragraph recycled here.
    TPar::Recycle(last);
    pars.pop_back();
}

// Accepts plain digits only: a sign, a point or a unit anywhere makes the whole value 0, and so
// does an empty text. "914400" gives 914400, "-5" gives 0. The cap of 2^40 is applied at each
// digit, so the multiplication by ten cannot overflow however long the text is.
int64_t EmuNumber(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
    }
    return value;
}

// A VML length ("72pt", "1.5in") in EMU; 0 when it is none.
int64_t VmlLength(std::string_view value) {
    // Two characters are taken as the unit, so a shorter text has no number in front of it. "72pt"
    // gives 72 * 12700 = 914400, and "1.5in" gives 1.5 * 12700 * 72 = 1371600.
    if (value.size() <= 2) return 0;
    const std::string_view unit = value.substr(value.size() - 2);
    const std::string number(value.substr(0, value.size() - 2));
    char* end = nullptr;
    const double amount = std::strtod(number.c_str(), &end);
    // The upper bound also keeps the cast below in range: a million inches is about 9.1e11 EMU,
    // far inside 64 bits. NaN and infinity, which strtod accepts as text, are turned away as well.
    if (end == number.c_str() || !std::isfinite(amount) || amount <= 0 || amount > 1e6) return 0;
    return static_cast<int64_t>(amount * 12700 * (unit == "in" ? 72 : 1));
}

// The size a picture is shown at from an extent in EMU: a percent of its own size where
// one of 1..1000 says it (the own size taking up what the whole percent lost), else the extent
// itself as its size at 100 % (a small picture shown large, a placeholder of a few pixels, would
// otherwise shrink to ten times its own size).
void ShowAt(int64_t extent, int32_t& twips, int32_t& scale) {
    // An unknown extent or a picture without a size of its own leaves both values as they were.
    // Adding 317 before dividing by 635 rounds EMU to the nearest twip: 1000 EMU is 1317 / 635 = 2
    // twips.
    if (extent <= 0 || twips <= 0) return;
    if (ScaleToShownSize((extent + 317) / 635, twips, scale)) return;
    twips = static_cast<int32_t>(std::clamp<int64_t>((extent + 317) / 635, 1, 31680));
    scale = 100;
}

} // namespace

// Hands the present list to the caller, who must give it back through EndStory. The new list
// starts with one empty paragraph in the default format, so st_.CurPar has a place to write to
// from the start.
std::vector<TPar*> TDocxReader::BeginStory() {
    std::vector<TPar*> saved = std::move(doc_.Paragraphs);
    // A vector that was moved from may hold anything, so it is cleared before the story's first
    // paragraph goes in.
    doc_.Paragraphs.clear();
    TPar* first = TPar::Allocate(&doc_);
    first->Format = DefaultParFormat;
    doc_.Paragraphs.push_back(first);
    st_.CurPar = first;
    return saved;
}

// The saved list must not be empty, since its last paragraph becomes the current one again.
// Writing then goes on where the surrounding text was left, and the caller owns the story's
// paragraphs.
std::vector<TPar*> TDocxReader::EndStory(std::vector<TPar*> saved) {
    std::vector<TPar*> story = std::move(doc_.Paragraphs);
    doc_.Paragraphs = std::move(saved);
    st_.CurPar = doc_.Paragraphs.back();
    return story;
}

// Leaves both stacks at the story's bases. Notes, headers and text boxes call it before
// TStoryScope::Leave does so again; the second run then finds no field above the bases.
void TDocxReader::CloseStoryMarks() {
    ClosePendingNote();
    auto& open = st_.OpenFields;
    // The newest field is ended first, so that nested fields close from the inside out.
    while (open.size() > openBase_) {
        WriteFieldEnd(open.back(), false);
        open.pop_back();
    }
    // An entry without a field has nothing to end in the text and is just taken off the stack.
    while (fields_.size() > fieldBase_) {
        if (TField* field = fields_.back().Field) {
            WriteFieldEnd(field, false);
            CloseField(field);
        }
        fields_.pop_back();
    }
    skippedFieldDepth_ = 0;
}

// ---- notes ----

void TDocxReader::ReadDocxNoteReference(TXML* node, int32_t kind) {
    // Notes are read from the main part alone, not from inside another note or from a field's
    // instruction. The kind is 1 for footnotes and 2 for endnotes; kind - 1 is the index into the
    // arrays kept for each kind.
    if (currentPart_ != main_ || doc_.Flag(flReadIntoNote) || InFieldInstruction()) return;
    // A reference may stand in a text box, where tables are read as plain paragraphs. The note's
    // own tables are read as tables, and the PopFlag at the end brings the outer setting back.
    doc_.PushFlagOff(flTablesAsText);
    bool custom = false;
    ReadDocxOnOffAttribute(node, "w:customMarkFollows", custom);
    auto reference = std::make_unique<TField>(fkNoteReference);
    if (!custom) reference->Flags |= FIELD_AUTO_NUMBERED;
    TField* ref = doc_.AddField(std::move(reference));
    AppendRecord(ccMarkStart, static_cast<int32_t>(ref->Handle()));
    ClosePendingNote();
    // With a custom mark the text that follows is the mark, so the reference stays open until
    // ClosePendingNote. TStoryScope sets pendingNote_ aside while the body is read, so the body's
    // text cannot end it. Otherwise the number character is put between the start and end marks at
    // once.
    if (custom) {
        pendingNote_ = ref;
    } else {
        AppendSpecial(scNoteNumber);
        AppendRecord(ccMarkEnd, static_cast<int32_t>(ref->Handle()));
    }
    std::u16string id;
    node->GetAttribute("w:id", id);
    TXML* notes = kind == 1 ? footnotes_ : endnotes_;
    // An id that is unknown or was read before keeps this empty node. The body then comes out as a
    // single space and a paragraph mark, so the reference still has a note to point to.
    TXML* note = XmlEmptyNode();
    // A note is read at its first reference; later ones get an empty note of their own.
    if (notesRead_[kind - 1].insert(id).second) {
        // The notes of a kind are indexed once, at the first reference that needs them, instead of
        // searching the whole part for each reference. Where two notes share an id, emplace keeps
        // the first.
        auto& byId = notesById_[kind - 1];
        if (!notesIndexed_[kind - 1]) {
            notesIndexed_[kind - 1] = true;
            const std::string_view tag = kind == 1 ? "w:footnote" : "w:endnote";
            for (TXML* child : notes->Children()) {
                if (child->Tag != tag) continue;
                for (int32_t i = 0; i < child->AttributeCount(); ++i)
                    if (child->AttributeName(i) == "w:id")
                        byId.emplace(child->AttributeValue(i), child);
            }
        }
        if (const auto found = byId.find(id); found != byId.end()) note = found->second;
    }
    // A fixed charge for each reference, so that a great many references to empty notes count
    // against the work limit too.
    ChargeWork(256);

    std::vector<TPar*> story;
    TField* body = nullptr;
    {
        TStoryScope scope(*this);
        // Relationships are looked up in the current part, so pictures in the note resolve against
        // the notes part. It also makes references to further notes or headers inside the body
        // return early.
        currentPart_ = notes;
        auto holder = std::make_unique<TField>(fkNote);
        holder->Reference = ref;
        // The reference and the note body point at each other. The raw pointer is taken before the
        // holder moves into the document, which owns it from then on.
        ref->Note = holder.get();
        holder->Endnote = kind == 2 ? 1 : 0;
        body = doc_.AddField(std::move(holder));
        AppendRecord(ccMarkStart, static_cast<int32_t>(body->Handle()));
        ReadDocxContainer(note, false);
        // The order matters: end marks still missing are written first, possibly into the empty
        // last paragraph, and DropTrailingParagraph then moves them in front of the last paragraph
        // mark. The note's own end mark follows after that and encloses them.
        CloseStoryMarks();
        DropTrailingParagraph(doc_.Paragraphs);
        st_.CurPar = doc_.Paragraphs.back();
        if (st_.CurPar->CharCount() == 0) {
            AppendBytes(" ", true);
            AppendSpecial(scParagraphMark);
        }
        AppendRecord(ccMarkEnd, static_cast<int32_t>(body->Handle()));
        story = scope.Leave();
    }
    // The finished paragraphs are collected by kind, footnotes at 0 and endnotes at 1, in the
    // order of their references. Headers and footers use index 2.
    auto& target = st_.StoryPars[kind - 1];
    target.insert(target.end(), story.begin(), story.end());
    doc_.PopFlag();
}

// ---- headers and footers ----

void TDocxReader::ReadDocxHeaderFooter(int32_t slot, std::u16string_view id) {
    if (doc_.Flag(flReadIntoNote) || doc_.Flag(flReadNoBreaks) || currentPart_ != main_) return;
    TSection& section = *doc_.Sections.back();
    if (section.HeaderFooter[static_cast<size_t>(slot)]) return; // the first reference holds
    TXML* root = LoadDocxPartByRelId(main_, id, true);
    if (root == XmlEmptyNode()) return;
    // A part shared by many sections is read for each: each reading counts.
    ChargeWork(sizes_.count(root) ? sizes_[root] : 0);
    doc_.PushFlagOff(flTablesAsText);
    inHeaderFooter_ = true;
    // The holder's handle already stands in the start mark, but the field joins the document only
    // once the story proves to have content. For an empty header it is simply destroyed on return.
    auto holder = std::make_unique<TField>(fkHeaderFooter);
    std::vector<TPar*> story;
    try {
        TStoryScope scope(*this);
        currentPart_ = root;
        AppendRecord(ccMarkStart, static_cast<int32_t>(holder->Handle()));
        ReadDocxContainer(root, false);
        CloseStoryMarks();
        DropTrailingParagraph(doc_.Paragraphs);
        st_.CurPar = doc_.Paragraphs.back();
        // DropTrailingParagraph keeps an empty last paragraph when the one before it does not end
        // with a paragraph mark, as after a table's last row. That paragraph gets a mark of its
        // own here.
        if (doc_.Paragraphs.size() > 1 && st_.CurPar->CharCount() == 0) {
            // a story that ends with a table ends with a paragraph after it
            st_.CurPar->Format[paInTable] = 0;
            AppendSpecial(scParagraphMark);
        }
        story = scope.Leave();
    } catch (...) {
        inHeaderFooter_ = false;
        doc_.PopFlag();
        throw;
    }
    inHeaderFooter_ = false;
    doc_.PopFlag();
    // The test looks at characters and not at the buffer size, because the buffer already holds
    // the start mark. An empty header leaves its slot free, so a later reference to the same slot
    // can still fill it.
    if (story.size() == 1 && story.front()->CharCount() == 0) {
        TStoryScope::Free(story);
        return;
    }
    // The scope has ended and st_.CurPar is back in the main text, so the end mark is written
    // straight into the story's last paragraph.
    AppendControlRecord(story.back()->RunBuffer, ccMarkEnd, static_cast<int32_t>(holder->Handle()));
    section.HeaderFooter[static_cast<size_t>(slot)] = doc_.AddField(std::move(holder));
    st_.StoryPars[2].insert(st_.StoryPars[2].end(), story.begin(), story.end());
}

// ---- text boxes ----

void TDocxReader::ReadDocxTextBox(TXML* content) {
    // The story is spliced into the list at the anchor. With "A" before the anchor, a box of two
    // paragraphs "x" and "y", and "B" after it, the result is "Ax", "y" and a new paragraph that
    // takes "B".
    if (InFieldInstruction()) return;
    doc_.PushFlagOn(flTablesAsText);
    TPar* holder = st_.CurPar;
    // A copy is needed because the holding paragraph takes over the format of the box's first
    // paragraph below, while the text after the anchor goes on in the old format.
    const TParFormat holderFormat = holder->Format;
    std::vector<TPar*> story;
    try {
        TStoryScope scope(*this);
        // The run state is not among the things TStoryScope saves. Without this copy, formatting
        // set inside the box would run on into the text after it.
        const TContainerState outer = cs_;
        ReadDocxContainer(content, false);
        cs_ = outer;
        CloseStoryMarks();
        DropTrailingParagraph(doc_.Paragraphs);
        story = scope.Leave();
    } catch (...) {
        doc_.PopFlag();
        throw;
    }
    doc_.PopFlag();
    // Here the buffer size counts: a paragraph without characters that still holds records, such
    // as marks, is spliced in so that they are not lost.
    if (story.empty() || (story.size() == 1 && story.front()->RunBuffer.Size == 0)) {
        TStoryScope::Free(story);
        return;
    }
    for (TPar* p : story)
        p->Format[paInTable] = holderFormat[paInTable];
    // The first paragraph of the text box ends the holding one: its buffer assumes the
    // default format at its start.
    for (int w = CHAR_FORMAT_WORDS - 1; w >= 0; --w)
        AppendRecord(static_cast<uint8_t>(w), DefaultCharFormat[w]);
    // The run buffer and the companion are extended together, since the companion has to keep one
    // entry for each character of the buffer.
    TPar* first = story.front();
    holder->RunBuffer.Append(first->RunBuffer.Bytes(), first->RunBuffer.Size);
    holder->Companion.Append(first->Companion.Bytes(), first->Companion.Size);
    holder->Format = first->Format;
    TPar::Recycle(first);
    // The first paragraph was merged into the holder and recycled, so the insert begins with the
    // second one.
    doc_.Paragraphs.insert(doc_.Paragraphs.end(), story.begin() + 1, story.end());
    st_.CurPar = doc_.Paragraphs.back();
    // A text box that ended without a paragraph mark leaves its last paragraph open.
    const TPar& last = *st_.CurPar;
    if (last.CharCount() == 0 || last.Companion.Bytes()[last.CharCount() - 1] != scParagraphMark)
        AppendSpecial(scParagraphMark);
    st_.AppendParagraph();
    st_.CurPar->Format = holderFormat;
    // The new paragraph's buffer starts from the default format, so the record of what was last
    // written is reset to it. Otherwise EmitRunFormat would compare with a format this paragraph
    // has not been given.
    cs_.Emitted = DefaultCharFormat;
    EmitRunFormat();
}

// ---- pictures ----

void TDocxReader::AppendObject(TDocObject* object) {
    // A null object writes nothing, so callers can pass on the result of a picture that could not
    // be read. The record holds the handle; the object itself stays with the document.
    if (object) AppendCharacterRecord(ccObject, static_cast<int32_t>(object->Handle()), scObject);
}

// Returns a picture that the document already owns and that the caller has to place in the text.
// For a linked picture it writes a field itself and returns null, so the caller adds nothing.
TDocPicture* TDocxReader::ReadDocxImage(TXML* blip) {
    std::u16string id;
    if (!blip->GetAttribute("r:embed", id) && !blip->GetAttribute("r:link", id))
        blip->GetAttribute("r:id", id);
    std::string path;
    std::u16string target;
    bool external = false;
    if (!FindRelationship(currentPart_, id, path, target, external)) return nullptr;
    if (external) {
        // Linked, never fetched here: the fix-ups after loading decide what may be.
        if (currentPart_ == numbering_ || InFieldInstruction()) return nullptr;
        std::u16string address;
        // "%20" becomes a space, and the two extra steps skip its digits: "a%20b.png" gives "a
        // b.png". Quotes are dropped, because the address is put between quotes in the field's
        // instruction and one inside it would end it early.
        for (size_t i = 0; i < target.size(); ++i) {
            if (target.compare(i, 3, u"%20") == 0) {
                address += u' ';
                i += 2;
            } else if (target[i] != u'"') {
                address += target[i];
            }
        }
        auto field = std::make_unique<TField>(fkField, ftIncludePicture);
        field->Instruction = u"INCLUDEPICTURE \"" + address + u"\"";
        field->Start = {st_.CurParIndex(), st_.CurPar->CharCount()};
        TField* added = doc_.AddField(std::move(field));
        AppendRecord(ccMarkStart, static_cast<int32_t>(added->Handle()));
        AppendBytes(" ", true);
        AppendRecord(ccMarkEnd, static_cast<int32_t>(added->Handle()));
        return nullptr;
    }
    const std::string bytes = MemberBytes(path);
    if (bytes.empty()) return nullptr;
    std::string extension = ".tmp";
    // The member's own extension is kept when it is at most four letters or digits after the dot,
    // as ".jpeg" is. Anything longer, or holding another character such as a slash, falls back to
    // ".tmp".
    if (const size_t dot = path.rfind('.');
        dot != std::string::npos && path.size() - dot <= 5 &&
        std::all_of(path.begin() + static_cast<std::ptrdiff_t>(dot) + 1, path.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        extension = path.substr(dot);
    const std::string file = MakeTempFileName(extension);
    if (file.empty()) return nullptr;
    TDocPicture* picture = nullptr;
    {
        // The block ends the stream's life, so the data is flushed and the file closed before
        // LoadPictureFile opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    picture = doc_.LoadPictureFile(file, 10, 1);
    // The file goes whether or not the picture could be loaded; the code below works from the
    // bytes in memory.
    unlink(file.c_str());
    if (picture) return picture;
    // JPEG or PNG data the loader cannot read stays as the file gave it, at the size the
    // text gives it, as the other readers keep it: a save gives it back.
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    const bool jpeg = data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8;
    const bool png = data.size() > 8 && std::string_view(bytes).starts_with("\x89PNG\r\n\x1A\n");
    // ReadDrawing sets both extents before the call and clears them after it. Without them there
    // is no size to give to data that could not be decoded, so the picture is left out.
    if ((!jpeg && !png) || extentX_ <= 0 || extentY_ <= 0) return nullptr;
    auto kept = std::make_unique<TDocPicture>(&doc_);
    kept->Image.Kind = jpeg ? ikJpeg : ikPng;
    if (!kept->Image.StoreToTempFile(data)) return nullptr;
    TDocObjFormatParams& params = kept->Params;
    params.GoalWidth = static_cast<int32_t>(std::clamp<int64_t>((extentX_ + 317) / 635, 1, 31680));
    params.GoalHeight = static_cast<int32_t>(std::clamp<int64_t>((extentY_ + 317) / 635, 1, 31680));
    params.ScaleX = params.ScaleY = 100;
    picture = kept.get();
    doc_.AddObject(std::move(kept));
    return picture;
}

// The inline frame is preferred over the anchored one. The extents are members because
// ReadDocxImage needs them for pictures it cannot decode; they are set to 0 at the end so they do
// not carry over to another picture.
void TDocxReader::ReadDrawing(TXML* drawing) {
    TXML* frame = drawing->FindChild("wp:inline");
    if (frame == XmlEmptyNode()) frame = drawing->FindChild("wp:anchor");
    if (frame == XmlEmptyNode()) return;
    TXML* extent = frame->FindChild("wp:extent");
    extentX_ = EmuNumber(Attr(extent, "cx"));
    extentY_ = EmuNumber(Attr(extent, "cy"));
    TDocPicture* picture = ReadDocxImage(
        Path(frame, {"a:graphic", "a:graphicData", "pic:pic", "pic:blipFill", "a:blip"}));
    if (picture) {
        TDocObjFormatParams& params = picture->Params;
        // A picture of 2880 twips with an extent of 914400 EMU, which is 1440 twips, is shown at
        // 50 %. Width and height are scaled on their own, so the two percentages may differ.
        ShowAt(extentX_, params.GoalWidth, params.ScaleX);
        ShowAt(extentY_, params.GoalHeight, params.ScaleY);
        if (frame->FindChild("vlm:zoomToFitPage") != XmlEmptyNode()) params.FitToPage = 1;
        if (TXML* type = frame->FindChild("vlm:shapeType"); type != XmlEmptyNode())
            params.SetProperty(spShapeType, DocxNumber(DocxText(type->Text), 0));
        const std::string aspect = Attr(Path(frame, {"a:graphic", "a:graphicData", "pic:pic",
                                                     "pic:nvPicPr", "pic:cNvPicPr", "a:picLocks"}),
                                        "noChangeAspect");
        if (aspect == "0" || aspect == "false") params.SetProperty(spFLockAspectRatio, 0);
        AppendObject(picture);
    }
    extentX_ = extentY_ = 0;
}

// Tries a picture first, then a horizontal rule, then a text box. The first two come back as an
// object for the caller to place; a text box is read straight into the text, and null is returned.
TDocObject* TDocxReader::ReadDocxVmlPicture(TXML* pict) {
    TXML* shape = pict->FindChild("v:shape");
    if (shape == XmlEmptyNode()) shape = pict->FindChild("v:rect");
    if (shape == XmlEmptyNode()) return nullptr;
    int64_t width = 0, height = 0;
    const std::string style = Attr(shape, "style");
    // Walks the style item by item: "width:72pt;height:36pt" gives 914400 and 457200 EMU. At the
    // last item end is the size of the text, so start passes it and the loop stops.
    for (size_t start = 0; start <= style.size();) {
        size_t end = style.find(';', start);
        if (end == std::string::npos) end = style.size();
        const std::string item = style.substr(start, end - start);
        start = end + 1;
        const size_t colon = item.find(':');
        if (colon == std::string::npos || item.find(':', colon + 1) != std::string::npos) continue;
        const std::string name = item.substr(0, colon);
        if (name == "width") width = VmlLength(item.substr(colon + 1));
        if (name == "height") height = VmlLength(item.substr(colon + 1));
    }
    TXML* data = shape->FindChild("v:imagedata");
    TDocPicture* picture = data != XmlEmptyNode() ? ReadDocxImage(data) : nullptr;
    if (picture) {
        TDocObjFormatParams& params = picture->Params;
        ShowAt(width, params.GoalWidth, params.ScaleX);
        ShowAt(height, params.GoalHeight, params.ScaleY);
        // The lock is written in both cases: it is on for the value "t" and off for any other
        // value or a missing element.
        params.SetProperty(spFLockAspectRatio,
                           Attr(shape->FindChild("o:lock"), "aspectratio") == "t" ? 1 : 0);
        return picture;
    }
    if (Attr(shape, "o:hr") == "t") return MakeHorizontalRule(shape, width, height);
    TXML* content = Path(shape, {"v:textbox", "w:txbxContent"});
    if (content != XmlEmptyNode() && currentPart_ != numbering_) ReadDocxTextBox(content);
    return nullptr;
}

TDocObject* TDocxReader::MakeHorizontalRule(TXML* shape, int64_t width, int64_t height) {
    if (currentPart_ == numbering_) return nullptr;
    auto rule = std::make_unique<TDocPicture>(&doc_);
    TDocObjFormatParams& params = rule->Params;
    constexpr int64_t kMaxRule = 31680;
    // EMU become twips by 20 / 12700, so 914400 gives 1440, capped at kMaxRule. A size that was
    // not given leaves its property unset before SetHorizontalRuleDefaults runs.
    if (width > 0)
        params.SetProperty(spDxWidthHR,
                           static_cast<int32_t>(std::min(width * 20 / 12700, kMaxRule)));
    if (height > 0)
        params.SetProperty(spDxHeightHR,
                           static_cast<int32_t>(std::min(height * 20 / 12700, kMaxRule)));
    params.SetProperty(
        spPctHR, HasAttr(shape, "o:hrpct") ? NumAttr(shape, "o:hrpct", UNDEFINED_VALUE) : 1000);
    const std::string align = Attr(shape, "o:hralign");
    params.SetProperty(spAlignHR, align == "center" ? 1 : align == "right" ? 2 : 0);
    const std::string fill = Attr(shape, "fillcolor");
    // A name is looked up, a value with "#" is read as hex. Just the six characters after the "#"
    // count, so "#4472c4 [3204]" gives 4472c4, while a shorter one such as "#fff" sets no colour.
    if (!fill.empty() && fill[0] != '#') {
        const int32_t color = NamedWebColor(fill);
        if (color != static_cast<int32_t>(0x80000000u)) params.SetProperty(spFillColor, color);
    } else if (fill.size() > 6) {
        const int32_t rgb = ParseDocxColor(fill.substr(1, 6));
        if (rgb != AUTOMATIC_COLOR) params.SetProperty(spFillColor, rgb);
    }
    SetHorizontalRuleDefaults(params);
    rule->MakeHorizLineImage();
    TDocPicture* added = rule.get();
    doc_.AddObject(std::move(rule));
    return added;
}

// ---- embedded documents ----

void TDocxReader::ReadAltChunk(TXML* node) {
    // The kind of chunk is decided by its first bytes where they tell, and by the extension of its
    // path otherwise. External targets are skipped.
    std::u16string id, target;
    node->GetAttribute("r:id", id);
    std::string path;
    bool external = false;
    if (!FindRelationship(currentPart_, id, path, target, external) || external) return;
    std::string bytes = MemberBytes(path);
    if (bytes.empty()) return;
    std::string lower = path;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (bytes.compare(0, 2, "PK") == 0 && chunkDepth_ + 1 < DOCX_MAX_CHUNK_DEPTH) {
        // The inner reader works on the same load state, so its text lands in this document. The
        // work done so far is handed in and taken back, which makes nested chunks share one limit
        // instead of starting afresh at each level.
        TUnpackedZip zip(std::move(bytes), "");
        TDocxReader inner(st_, zip, chunkDepth_ + 1);
        inner.work_ = work_;
        inner.workLimit_ = workLimit_;
        inner.RunEmbedded(*this);
        work_ = inner.work_;
        return;
    }
    if (bytes.compare(0, 5, "{\\rtf") == 0 || lower.ends_with(".rtf")) {
        if (chunkDepth_ + 1 < DOCX_MAX_CHUNK_DEPTH) ReadRtfChunk(bytes);
        return;
    }
    if (lower.ends_with(".txt")) {
        // Plain text as UTF-8, one paragraph per line.
        const std::u16string text = Utf8ToWide(bytes);
        size_t start = 0;
        while (start < text.size()) {
            // With "a\r\nb" the first line ends at 1 and the next starts at 3, as the pair counts
            // as one break. A break at the very end adds no further empty paragraph, while an
            // empty line between two others does.
            size_t end = text.find_first_of(u"\r\n", start);
            if (end == std::u16string::npos) end = text.size();
            ReadText(std::u16string_view(text).substr(start, end - start));
            AppendSpecial(scParagraphMark);
            st_.AppendParagraph();
            start = text.compare(end, 2, u"\r\n") == 0 ? end + 2 : end + 1;
        }
        return;
    }
    LoadServices().SetStatusMessage("An embedded part of the document in a format that cannot "
                                    "be read here was left out.");
}

namespace {

// What an embedded RTF paragraph brings of its layout: the rest (its style, list, table and
// tab stops) belongs to a document that is not kept.
constexpr int kChunkParWords[] = {
    paFirstIndent, paLeftIndent,   paLineSpacing,  paRightIndent, paLineSpacingMultiple,
    paAlignment,   paKeepWithNext, paKeepTogether, paSpaceBefore, paSpaceAfter};

} // namespace

// The chunk is read into a document of its own and comes over with its formatting made
// direct: the surrounding document's styles stay as they are, and the chunk keeps its look
// even where its style names match ones of the surrounding document.
void TDocxReader::ReadRtfChunk(std::string_view rtf) {
    TDoc chunk(true);
    ChargeWork(static_cast<int64_t>(rtf.size()));
    if (!LoadRtfFromMemory(chunk, rtf).Ok()) {
        LoadServices().SetStatusMessage("An embedded part of the document that could not be "
                                        "read was left out.");
        return;
    }
    const TDocRange main = chunk.GetMainTextRange();
    // The range's end is held to paragraphs that exist. A last paragraph with nothing but its end
    // mark is left out, unless it is the only one.
    int32_t last = std::min(main.End.Par, chunk.ParagraphCount() - 1);
    if (last > main.Start.Par && chunk.GetParagraph(last)->CharCount() <= 1) --last; // the end
    for (int32_t p = main.Start.Par; p <= last; ++p) {
        TParFormat own;
        // An empty range at the paragraph's start asks for that paragraph's format alone. Words
        // that come back undefined leave the current paragraph's value as it is.
        chunk.GetCommonParFormat(nullptr, {{p, 0}, {p, 0}}, own);
        for (const int w : kChunkParWords)
            if (own[w] != UNDEFINED_VALUE) st_.CurPar->Format[w] = own[w];
        ReadRtfChunkParagraph(chunk, p);
        // The runs of the chunk left their format in cs_.Run. It goes back to the base before the
        // paragraph mark, so neither the mark nor the text after the chunk takes on the chunk's
        // look.
        cs_.Run = cs_.Base;
        EmitRunFormat();
        AppendSpecial(scParagraphMark);
        ChargeWork(64);
        st_.AppendParagraph();
    }
}

void TDocxReader::ReadRtfChunkParagraph(const TDoc& chunk, int32_t p) {
    // For a paragraph with just its end mark the count is 0; the loop is skipped and the last
    // flush has nothing to add.
    const int32_t count = chunk.GetParagraph(p)->CharCount() - 1; // without the end mark
    const TCharFormat saved = cs_.Base;
    std::u16string pending;
    auto flush = [&] {
        ReadText(pending);
        pending.clear();
    };
    for (int32_t i = 0; i < count; ++i) {
        TCharFormat format;
        chunk.GetCharFormatAt({p, i + 1}, format);
        // A character style is known by its number in the chunk's own document, which is dropped
        // after reading. The style of the surrounding text stands in for it.
        format[cfCharStyle] = saved[cfCharStyle];
        if (format != cs_.Run) {
            // Text gathered so far belongs to the old format and must be written before cs_.Run
            // changes.
            flush();
            cs_.Run = format;
            EmitRunFormat();
        }
        const std::u16string unit = chunk.GetSpanTextW({{p, i}, 1}, tmUnicodeNbsp);
        // Tabs and breaks are special characters in the model, so the text before them is written
        // first to keep the order. Everything else is gathered and written in one piece.
        if (unit == u"\t" || unit == u"\r\n" || unit == u"\f") {
            flush();
            AppendSpecial(unit == u"\t" ? scTab : scLineBreak);
        } else {
            pending += unit;
        }
    }
    flush();
}

} // namespace vel
