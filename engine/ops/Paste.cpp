// TDoc::Paste (otPaste): content from outside the document's text, first loaded into a
// hidden scratch document by the ordinary readers (or the picture loader), then copied in by
// one of the paste modes. The table modes live in PasteTables.cpp.

#include "engine/ops/Paste.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/FieldUpdate.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/ListFormatting.h"
#include "engine/ops/Operation.h"
#include "engine/ops/PasteRun.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/Png.h"

#include <algorithm>
#include <utility>

namespace vel {

namespace {

// Brings a file, a character, memory data or clipboard content into a document. TPasteRun::Run
// opens the source and decides whether it counts as plain text, Load fills a scratch document and
// the Result record, ChooseMode picks a way to insert from the target and the kind of content, and
// RunMode carries it out. Afterwards Run merges pasted lists, repairs the table at the caret and
// updates fields. The order matters: loading needs the plain-text decision, and the mode depends
// on what was loaded. Whether anything was pasted is judged by the number of recorded steps.
THookSlot<TPasteClipboard*> installedClipboard("SetPasteClipboard");

// The private-use area, where symbol fonts keep their characters.
bool IsPrivateUse(int32_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

bool IsTextFormat(int32_t format) {
    return format == pfText || format == pfUnicodeText;
}

// Keeps the clipboard open for one paste and closes it on every way out.
struct TClipboardHold {
    // Set after Open has succeeded, so a clipboard that was not opened here is not closed here
    // either.
    TPasteClipboard* Clipboard = nullptr;
    ~TClipboardHold() {
        if (Clipboard) Clipboard->Close();
    }
};

} // namespace

// Can be null when none is installed; Run and LoadClipboard check for that.
TPasteClipboard* PasteClipboard() {
    return installedClipboard.Get();
}

void SetPasteClipboard(TPasteClipboard* clipboard) {
    installedClipboard = clipboard;
}

static THookSlot<TPasteEnvironment> pasteEnvironment("PasteEnvironment");

TPasteEnvironment& PasteEnvironment() {
    return pasteEnvironment.Get();
}

// ---- the scratch document ----

void TPasteRun::NewScratch(bool tablesAsText) {
    // Starts an empty scratch document and tells its reader, through flags, where the content will
    // land. The flags are not popped, because they last as long as this scratch document and the
    // next load makes a new one.
    Scratch = std::make_unique<TDoc>(true);
    TDoc& s = *Scratch;
    const int32_t story = Doc.GetStoryOfParagraph(Doc.Caret.Par);
    if (story != 0) s.PushFlagOn(flReadIntoNote);
    // Story 3 is not 0, so content for it gets the note flag above as well as this one.
    if (story == 3 || Doc.EditedHeaderFooter) s.PushFlagOn(flReadIntoHeader);
    const bool caretInTable = Doc.GetTableRow(Doc.Caret.Par) != nullptr;
    bool intoTable = false;
    // With bit 0 of the flags the selection is ignored and the caret alone decides. Otherwise an
    // existing selection decides, and one range starting in a table is enough.
    if (caretInTable && ((Request.Flags & 1) || !Doc.HasSelection())) {
        intoTable = true;
    } else if (Doc.HasSelection()) {
        for (int32_t i = 0; i < Doc.Selection->GetCount(); ++i)
            if (Doc.GetTableRow(Doc.Selection->GetItem(i).Start.Par)) intoTable = true;
    }
    if (intoTable) s.PushFlagOn(flReadNoBreaks);
    if (tablesAsText) s.PushFlagOn(flTablesAsText);
    // A value that none of the table cases in ChooseMode names. If the reader leaves it, the
    // content is treated as having no particular table kind.
    s.Settings.TableSelectionType = 255;
}

// The data is passed as a view, so the caller's bytes must stay alive until Load returns. The
// paragraph count is taken over even when loading fails.
bool TPasteRun::LoadScratchFromMemory(std::string_view bytes, int32_t format, bool utf16) {
    if (utf16) Scratch->PushFlagOn(flUtf16Input);
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = format;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const bool ok = Scratch->Load(options);
    Result.ParagraphCount = options.ParCount;
    return ok;
}

// A picture of the scratch document placed alone in its first paragraph, sized to the room
// at the target's caret.
void TPasteRun::PlacePicture(TDocPicture& picture) {
    // The picture is scaled to the area Run measured at the caret. The scratch paragraph then gets
    // the target's typing format, the object record and a paragraph mark, in that order.
    FitPictureToArea(Doc, picture, AreaWidth, AreaHeight);
    TPar* p = Scratch->GetParagraph(0);
    if (!p) p = Scratch->InsertParagraph(0);
    p->RunBuffer.Clear();
    AppendFormatRecords(p->RunBuffer, Doc.TypingFormat);
    AppendControlRecord(p->RunBuffer, ccObject, static_cast<int32_t>(picture.Handle()));
    AppendControlRecord(p->RunBuffer, ccSpecialChar, scParagraphMark);
    // The companion text is derived from the run buffer and has to be rebuilt before character
    // counts are read, as Load does next.
    p->RebuildCompanion();
    p->ContentChanged();
    // No paragraph mark is counted, so the picture goes into the line at the caret without
    // starting a new paragraph.
    Result.ParagraphCount = 0;
    // Has two effects later: MatchFormatting gives the inserted range the format found at its
    // start, and TypingFlags leaves smart spacing off.
    Result.TakeTargetFormat = true;
}

bool TPasteRun::LoadPictureData(int32_t format, const std::string& data) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    std::vector<uint8_t> image;
    uint8_t type = 255;
    switch (format) {
    case pfBitmap:
        image.assign(bytes.begin(), bytes.end());
        type = 5; // PNG on this desktop
        break;
    case pfDib: {
        // The packed bitmap is decoded and stored again as PNG, so both bitmap formats reach the
        // loader with the same type.
        std::unique_ptr<TBitmap> bitmap = DecodePackedDibBitmap(bytes);
        if (!bitmap) return false;
        TPNGImage png;
        // Assigns the bitmap base part alone, which gives the PNG object the decoded pixels to
        // save.
        static_cast<TBitmap&>(png) = *bitmap;
        std::string encoded;
        png.SaveToStream(encoded);
        image.assign(encoded.begin(), encoded.end());
        type = 5;
        break;
    }
    case pfEnhMetafile:
        image.assign(bytes.begin(), bytes.end());
        type = 1;
        break;
    case pfMetafile:
        image.assign(bytes.begin(), bytes.end());
        type = 2;
        break;
    // Formats without a picture form fail the load, and Run then reports that nothing was pasted.
    default:
        return false;
    }
    TDocPicture* picture = LoadPictureBytes(*Scratch, image, type);
    if (!picture) return false;
    PlacePicture(*picture);
    // Bitmaps are reported as pfDib, so later code meets one name for both formats.
    Result.DataFormat = format == pfBitmap ? pfDib : format;
    return true;
}

// Fills the load result from the request's source; a fresh scratch document each time.
void TPasteRun::Load(bool tablesAsText) {
    // Clears what an earlier load left before reading again. The result counts as failed when
    // reading fails or yields nothing but one empty paragraph.
    Result = TPasteLoadResult{};
    NewScratch(tablesAsText);
    bool ok = false;
    switch (Request.Kind) {
    case pkFile:
        ok = LoadFile();
        break;
    case pkCharacter:
        ok = LoadCharacter();
        break;
    case pkMemory: {
        if (!Request.Data) break;
        const std::string_view bytes = Request.Data->View();
        // Memory data counts as RTF when it begins with the five characters {\rtf; anything else,
        // shorter data included, is read as text.
        const bool rtf = bytes.substr(0, 5) == "{\\rtf";
        ok = LoadScratchFromMemory(bytes, rtf ? 0 : 6, false);
        Result.DataFormat = rtf ? pfRtf : pfText;
        break;
    }
    default:
        ok = LoadClipboard();
        break;
    }
    TDoc& s = *Scratch;
    // Plain text is typed as text.
    if (ok && s.FormatCode >= 6 && Request.Kind != pkCharacter) Plain = true;
    const TPar* first = s.GetParagraph(0);
    // Text that does not end with a line break keeps its last paragraph without a mark, so a
    // single character read alone is a paragraph of one character: empty is only a paragraph
    // that holds nothing or its mark alone.
    const bool empty =
        first && (first->CharCount() == 0 ||
                  (first->CharCount() == 1 && first->Companion.Bytes()[0] == scParagraphMark));
    Result.Failed = !ok || !first || (s.StoryCounts[0] <= 1 && empty);
    if (Result.Failed) return;
    // Text without a format of its own speaks the target's language.
    if (Result.TakeTargetFormat || Doc.Settings.DefaultLanguage != 0) {
        // The other attributes stay undefined, so the request changes the language and leaves the
        // rest of the scratch text alone.
        TCharFormat request = UndefinedCharFormat;
        request[cfLanguage] = Doc.Settings.DefaultLanguage != 0
                                  ? Doc.Settings.DefaultLanguage
                                  : Doc.GetLanguageAt(Doc.Caret.Par, Doc.Caret.Offset);
        const TDocRange all = s.GetMainTextRange();
        // FormatFont is a recorded command, so the scratch document gets an operation of its own
        // around it.
        s.BeginOperation(nullptr);
        s.FormatFont(nullptr, &all, request, 0);
        s.EndOperation();
    }
    Result.HasTables = Result.ParagraphCount > 1 && !s.Rows.empty();
    TDocRange table;
    if (Result.ParagraphCount > 1 && s.GetTableRow(0) && s.GetTableRange(0, table)) {
        const int32_t last = s.StoryCounts[0] - 1;
        const TPar* lastPar = s.GetParagraph(last);
        // A trailing paragraph with at most its mark does not count against a whole table. A table
        // in paragraphs 0 to 5 followed by an empty paragraph 6 still qualifies; text in paragraph
        // 6 rules it out.
        Result.WholeTable = table.Start.Par == 0 &&
                            (table.End.Par >= last ||
                             (table.End.Par == last - 1 && lastPar && lastPar->CharCount() <= 1));
    }
    if (Env.InsertingClip) CollectUpdatedFieldTypes();
}

// Pictures are recognised first and placed like a pasted image; other files go through the
// document reader. Text files switch the paste to plain, so they take the format at the caret.
bool TPasteRun::LoadFile() {
    const std::string& name = Request.FileName;
    if (GetPictureTypeOfFile(name) != 255) {
        TDocPicture* picture = Scratch->LoadPictureFile(name, 10, 0);
        if (!picture) return false;
        PlacePicture(*picture);
        Result.DataFormat = pfDib;
        if (Env.AddRecentPicture) Env.AddRecentPicture(name);
        return true;
    }
    TDocOpeningOptions options;
    options.FileName = name;
    options.Format = Request.FileFormat;
    const bool ok = Scratch->Load(options);
    Result.ParagraphCount = options.ParCount;
    if (!ok) return false;
    if (Scratch->FormatCode >= 6) {
        Plain = true;
        Result.DataFormat = pfUnicodeText;
    } else {
        Result.DataFormat = pfRtf;
    }
    // Inserting a clip does not put its file among the recent documents. The callback is optional
    // and is tested before the call.
    if (!Env.InsertingClip && Env.AddRecentDocument) Env.AddRecentDocument(name);
    return true;
}

// One character typed into the scratch document in the target's typing format.
bool TPasteRun::LoadCharacter() {
    // Builds one paragraph holding the character and a mark, and fails when the code cannot be
    // stored, for example 0 or a value above 0xFFFF.
    TPar* p = Scratch->GetParagraph(0);
    if (!p) p = Scratch->InsertParagraph(0);
    p->RunBuffer.Clear();
    AppendFormatRecords(p->RunBuffer, Doc.TypingFormat);
    const int32_t c = Request.Char;
    // Kind 1 takes the code as a single byte as it stands. Other kinds take it as a UTF-16 unit.
    if (Request.CharKind == 1) {
        if (c >= 32 && c <= 255) {
            const auto byte = static_cast<uint8_t>(c);
            p->RunBuffer.Append(&byte, 1);
        }
    } else if (c > 0 && c <= 0xFFFF) {
        bool lossy = false;
        const std::string ansi =
            WideToAnsi(1252, std::u16string(1, static_cast<char16_t>(c)), &lossy);
        // A character found in code page 1252 is stored as its byte: U+20AC becomes 0x80. U+4E2D
        // has no byte there and gets a wide-character record. Private-use codes go the same way,
        // so that a symbol keeps its code.
        if (!IsPrivateUse(c) && !lossy && ansi.size() == 1 && static_cast<uint8_t>(ansi[0]) >= 32)
            p->RunBuffer.Append(ansi.data(), 1);
        else
            AppendControlRecord(p->RunBuffer, ccWideChar, c);
    }
    AppendControlRecord(p->RunBuffer, ccSpecialChar, scParagraphMark);
    p->RebuildCompanion();
    p->ContentChanged();
    Result.ParagraphCount = 0;
    Result.DataFormat = pfUnicodeText;
    // The mark alone makes a count of 1, so more than that means a character was stored.
    return p->CharCount() > 1;
}

// Picks a format, fetches its data and passes it to the matching loader. Plain must be settled
// before this, because it steers the choice.
bool TPasteRun::LoadClipboard() {
    int32_t format = pfAuto;
    std::string data;
    std::string html, sourceUrl;
    if (Request.Kind == pkHistoryEntry) {
        if (!Clipboard || !Clipboard->CurrentHistoryEntry(format, data)) return false;
    } else {
        if (!Clipboard) return false;
        Clipboard->ReadHtmlSource(html, sourceUrl);
        // A requested format that the clipboard lacks does not fail the paste; the best available
        // one is used instead.
        if (Request.Format != pfAuto && Clipboard->HasFormat(Request.Format))
            format = Request.Format;
        else if (Plain)
            format = Clipboard->BestTextFormat();
        else
            format = Clipboard->BestFormat();
        if (format == pfAuto || !Clipboard->GetData(format, data)) return false;
    }
    Result.DataFormat = format;
    if (format == pfRtf) return LoadScratchFromMemory(data, 0, false);
    if (IsTextFormat(format)) {
        // The desktop's text is UTF-8; the reader takes it as UTF-16.
        const std::u16string wide = Utf8ToWide(data);
        // The view points into "wide", which has to outlive the load. Its length is in bytes: two
        // UTF-16 units give 4.
        const std::string_view bytes(reinterpret_cast<const char*>(wide.data()),
                                     wide.size() * sizeof(char16_t));
        return LoadScratchFromMemory(bytes, 6, true);
    }
    // A picture copied from a web page is the one the page names, where it can be had.
    if (Request.Format == pfAuto && format != pfFileGroup && LoadWebPicture(html, sourceUrl))
        return true;
    // Reached as well when the web picture could not be had, so the clipboard's own image is the
    // fallback.
    return LoadPictureData(format, data);
}

// Notes which automatically updated field types the clip contains, so that Run can refresh those
// types alone. Empty slots in the field list are skipped, and the type is checked against the size
// of the set before it is looked up.
void TPasteRun::CollectUpdatedFieldTypes() {
    const TFieldTypeSet updated = AutomaticFieldTypes();
    for (const auto& f : Scratch->Fields)
        if (f && f->Kind == fkField && f->Type < updated.size() && updated.test(f->Type))
            FieldTypes.set(f->Type);
}

// ---- entry ----

void TPasteRun::Run() {
    // Runs one paste from start to finish. The refusals and source checks come first, before the
    // scratch document is made or the target is changed.
    if (!(Request.Flags & 1) && Doc.SelectionIncludesNoteEnd()) {
        ShowInfoMessage("This operation is not possible when the selection includes the last "
                        "paragraph mark of a footnote/endnote.");
        return;
    }
    TClipboardHold hold;
    // A history entry needs the clipboard object too, but it is not opened, so the hold has
    // nothing to close.
    if (Request.Kind == pkClipboard || Request.Kind == pkHistoryEntry) Clipboard = PasteClipboard();
    if (Request.Kind == pkClipboard) {
        if (!Clipboard || !Clipboard->Open(10000)) {
            SayNothingPasted();
            return;
        }
        hold.Clipboard = Clipboard;
        // A list of files is handed over to the host, and this paste ends there without loading
        // anything.
        if (Clipboard->ContentKind() == pkFileList && !Request.Internal) {
            Env.DragDrop = false;
            if (Env.HandleDroppedFiles)
                Env.HandleDroppedFiles(Doc, Clipboard->FileList());
            else
                SayNothingPasted();
            return;
        }
    }
    if (Request.Kind == pkClipboard) {
        // Text counts as plain when the command is pmEnvironment and a text format exists, when a
        // text format was requested, or when no format was requested and the clipboard holds text.
        Plain = (Request.Command == pmEnvironment &&
                 (Clipboard->HasFormat(pfText) || Clipboard->HasFormat(pfUnicodeText))) ||
                IsTextFormat(Request.Format) ||
                (Request.Format == pfAuto && Clipboard->ContentKind() == pkText);
        if (Clipboard->ContentKind() == pkNothing) {
            SayNothingPasted();
            return;
        }
    } else if (Request.Kind == pkHistoryEntry && Clipboard) {
        int32_t format = pfAuto;
        std::string data;
        // The entry is read here to learn its format; LoadClipboard fetches it again for the
        // content.
        Plain = Clipboard->CurrentHistoryEntry(format, data) && IsTextFormat(format);
    }

    Doc.GetAvailablePictureArea(AreaWidth, AreaHeight);
    // Copied now because the selection may be cleared below, after the mode has been chosen from
    // it.
    if (Doc.Selection) SelectionCopy.Assign(*Doc.Selection);
    Load(false);
    if (Result.Failed) {
        SayNothingPasted();
        return;
    }
    if (Request.Kind == pkClipboard && Clipboard->HasFormat(pfTableSelectionType)) {
        std::string marker;
        // The marker may be a digit character or a raw byte: '2' and the byte 2 both give 2.
        if (Clipboard->GetData(pfTableSelectionType, marker) && !marker.empty())
            ClipTableKind = marker[0] >= '0' && marker[0] <= '9' ? marker[0] - '0'
                                                                 : static_cast<uint8_t>(marker[0]);
    } else {
        ClipTableKind = Scratch->Settings.TableSelectionType;
    }

    // Also sets NormalizeAfter, so the test that follows has to come after it.
    Mode = ChooseMode();
    // The table the caret stands in is put right after rows, columns or cells went into it.
    int32_t tableToNormalize = -1;
    if (NormalizeAfter || Mode == pmNewRows || Mode == pmNewColumns || Mode == pmCells) {
        TDocRange table;
        if (Doc.GetTableRange(Doc.Caret.Par, table)) tableToNormalize = table.Start.Par;
    }

    // The selection stays for the three modes named here unless bit 0 says to ignore it; for the
    // others it is cleared and SelectionCopy still holds the ranges. The caret is put back in case
    // clearing moves it.
    if (!Request.Internal && ((Request.Flags & 1) || (Mode != pmPaste && Mode != pmEnvironment &&
                                                      Mode != pmColumnBlock))) {
        const TDocPosition caret = Doc.Caret;
        if (Doc.Selection) Doc.Selection->Clear();
        Doc.Caret = caret;
        Doc.UpdateSelectionFormat();
    }

    // The number of steps before and after the mode shows whether it recorded a change.
    const size_t stepsBefore =
        Doc.GetCurrentOperation() ? Doc.GetCurrentOperation()->Steps.size() : 0;
    std::vector<TAutoList*> pastedLists;
    {
        // The lists the mode's imports create are noted here, and only while it runs.
        struct TNoteLists {
            TDoc& Doc;
            // The previous list pointer comes back when the block is left, by an exception too.
            // Otherwise the document would keep the address of a local vector.
            std::vector<TAutoList*>* Outer;
            ~TNoteLists() { Doc.PastedLists = Outer; }
        } noting{Doc, std::exchange(Doc.PastedLists, &pastedLists)};
        Doc.PushFlagOn(flPastingClipBank);
        RunMode();
        Doc.PopFlag();
    }
    const size_t stepsAfter =
        Doc.GetCurrentOperation() ? Doc.GetCurrentOperation()->Steps.size() : 0;
    // A copied list item pasted beside its list goes on with the list's numbering.
    MergePastedLists(Doc, pastedLists);
    // The paste may have shortened the document or replaced the table, so the remembered paragraph
    // is checked again before use.
    if (!Request.Internal && tableToNormalize >= 0 && tableToNormalize < Doc.ParagraphCount() &&
        Doc.GetParagraph(tableToNormalize)->Format[paInTable])
        Doc.NormalizeTable(tableToNormalize);
    // A clip's dates, times, page numbers and the like show this document's values.
    if (!Request.Internal && FieldTypes.any() && stepsAfter != stepsBefore && !Doc.Flag(flHidden)) {
        TDocRange story;
        Doc.GetCurrentStoryRange(story);
        UpdateFields(Doc, nullptr, &story, FieldTypes);
    }
    // The status message is held back after a refusal, which is not the same as having had nothing
    // to paste.
    if (stepsAfter == stepsBefore && !Refused) SayNothingPasted();
}

// The tests run from special to general and the first match wins. Without a match the command's
// own number serves as the mode, since commands and modes share the same values.
int32_t TPasteRun::ChooseMode() {
    const bool bit0 = (Request.Flags & 1) != 0;
    const bool selection = SelectionCopy.GetCount() > 0 && Doc.HasSelection();
    const bool caretInTable = Doc.GetTableRow(Doc.Caret.Par) != nullptr;
    if (Request.Kind == pkClipboard && !Doc.EditedHeaderFooter && !Request.Internal &&
        Clipboard->HasFormat(pfColumnBlock))
        return pmColumnBlock;
    // Rows, columns and cells are inserted at the caret for pmPaste with formatted content, and
    // when no selection is there to be replaced or bit 0 says to ignore it.
    if (Request.Command == pmPaste && !Plain &&
        ((!selection && caretInTable) || (selection && bit0 && caretInTable))) {
        switch (ClipTableKind) {
        case 0:
            return pmCells;
        case 1:
            // New columns are inserted from the row with ordinal 0; with the caret in another row
            // the content goes in as cells.
            return Doc.GetRowOrdinal(Doc.Caret.Par) != 0 ? pmCells : pmNewColumns;
        case 2:
        case 3:
            // At the paragraph that ends a row, row content is pasted as cells instead of new
            // rows.
            return Doc.IsRowEndParagraph(Doc.Caret.Par) ? pmCells : pmNewRows;
        default:
            return Result.WholeTable ? pmNewRows : pmCellContents;
        }
    }
    if (selection && !bit0 && Doc.IsSelectionInOneTable()) {
        if (Result.WholeTable) {
            const int32_t targetKind = Doc.GetTableSelectionKind();
            const bool rows =
                (ClipTableKind == 2 || ClipTableKind == 3) && (targetKind == 2 || targetKind == 3);
            // Whole rows over one range that ends at a row's end are replaced by the ordinary
            // command. That mode is not among those that trigger the table repair in Run, so
            // NormalizeAfter asks for it.
            if (rows && SelectionCopy.GetCount() == 1 &&
                Doc.IsRowEndParagraph(SelectionCopy.GetItem(0).End.Par)) {
                NormalizeAfter = true;
                return Request.Command;
            }
            return pmSelectedCells;
        }
        // Several ranges that cover different cells are filled as one block. If the first and last
        // range lie in the same cell, the content goes into each range instead.
        if (Doc.IsCellBlockFragment(SelectionCopy) && SelectionCopy.GetCount() > 1) {
            TDocRange a, b;
            const int32_t lastRange = SelectionCopy.GetCount() - 1;
            if (Doc.GetCellRange(SelectionCopy.GetItem(0).Start.Par, a) &&
                Doc.GetCellRange(SelectionCopy.GetItem(lastRange).Start.Par, b) &&
                a.Start.Par != b.Start.Par)
                return pmCellBlock;
        }
        return pmEachRange;
    }
    if (selection && !bit0 && SelectionCopy.GetCount() > 1) return pmEachRange;
    return Request.Command;
}

void TPasteRun::RunMode() {
    switch (Mode) {
    case pmNewRows:
        PasteNewRows();
        break;
    case pmNewColumns:
        PasteNewColumns();
        break;
    case pmCells:
        PasteCells();
        break;
    case pmCellContents:
        PasteCellContents();
        break;
    case pmSelectedCells:
        PasteSelectedCells();
        break;
    case pmCellBlock:
        PasteCellBlock();
        break;
    case pmEachRange:
        PasteEachRange();
        break;
    case pmColumnBlock:
        PasteColumnBlock();
        break;
    // Takes pmPaste and pmEnvironment, together with other commands that ChooseMode hands back
    // unchanged.
    default:
        PasteNormal();
        break;
    }
}

void TPasteRun::SayNothingPasted() {
    EditorHost().ShowStatusMessage(MsgNothingPasted);
}

// ---- the normal paste ----

int32_t TPasteRun::TypingFlags() const {
    // Works out the flags for typing the content. Smart spacing needs the user's option, one of
    // the two ordinary commands, content with its own format and a paste that is not internal.
    int32_t flags = 0;
    const bool smart = (Options().Edit.EditFlags & 0x20) != 0 &&
                       (Request.Command == pmPaste || Request.Command == pmEnvironment) &&
                       !Result.TakeTargetFormat && !Request.Internal;
    if (smart) {
        switch (Request.Kind) {
        case pkClipboard:
            // Content marked as not being whole words gets no added spaces, since it may be going
            // into the middle of a word.
            if (!Clipboard->HasFormat(pfNonWholeWords)) flags |= 0x0020;
            break;
        case pkMemory:
            if (!(Request.Flags & 2)) flags |= 0x0020;
            break;
        // A single character goes in exactly as it is, without spacing.
        case pkCharacter:
            break;
        default:
            flags |= 0x0020;
            break;
        }
    }
    if (Env.DragDrop && (Request.Command == pmPaste || Request.Command == pmEnvironment))
        flags |= 0x0002;
    return flags;
}

// The last text step of the operation: where the paste's text went.
bool TPasteRun::LastInsertedRange(TDocRange& out) const {
    // Searches the steps from the newest back and passes over other kinds, such as formatting
    // recorded after the text. With no operation or no matching step it returns false, and
    // PasteNormal falls back on caret positions.
    TOperation* op = Doc.GetCurrentOperation();
    if (!op) return false;
    for (auto it = op->Steps.rbegin(); it != op->Steps.rend(); ++it) {
        const auto* step = dynamic_cast<const TInsDelOperation*>(it->get());
        if (!step || step->State != 1) continue;
        out = {{step->StartPar, step->StartOffset, 0, 0}, {step->EndPar, step->EndOffset, 0, 0}};
        return true;
    }
    return false;
}

// Writes the scratch text to memory in the text format and reads it back as UTF-16. A failed save
// gives an empty string, which makes the plain paste stop without changes.
std::u16string TPasteRun::ScratchPlainText(TDoc& scratch) {
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = scratch.GetMainTextRange();
    options.Format = 6;
    options.Flags = sfUnicodeText;
    if (scratch.Save(options) != 0) return {};
    std::u16string text(reinterpret_cast<const char16_t*>(memory.Bytes()),
                        static_cast<size_t>(memory.Size) / 2);
    // A leading byte order mark belongs to the saved form and would otherwise be typed into the
    // document as a character.
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text;
}

// Plain content is typed as text and gets no format matching. Other content is imported as runs,
// typed at the caret or over the selection, and then matched to its surroundings.
void TPasteRun::PasteNormal() {
    const int32_t flags = TypingFlags();
    if (Plain) {
        const std::u16string text = ScratchPlainText(*Scratch);
        if (text.empty()) return;
        TMemory memory;
        memory.Append(text.data(), static_cast<int32_t>(text.size() * sizeof(char16_t)));
        if (Request.Kind == pkClipboard) Doc.PushFlagOn(flPastedTextLanguage);
        Doc.TypeText(memory, flags | 0x0800);
        // Popped under the same condition as the push above; the two must change together or the
        // flag stack gets out of step.
        if (Request.Kind == pkClipboard) Doc.PopFlag();
        return;
    }
    TMemory runs;
    THeldObjects held;
    int32_t parMarks = Result.ParagraphCount;
    // A table must start a paragraph of its own.
    if (Scratch->GetTableRow(0) && Doc.Caret.Offset > 0 && !Doc.HasSelection()) {
        AppendFormatRecords(runs, Doc.TypingFormat);
        AppendControlRecord(runs, ccSpecialChar, scParagraphMark);
        runs.AppendByte(HELD_PARAGRAPH_END);
        ++parMarks;
    }
    if (!Doc.ImportDocumentRuns(*Scratch, Result.ParagraphCount, runs, &held)) return;
    // Taken before typing, because the selection is replaced and the caret moves on. It is the
    // start of the range if no text step is found.
    const TDocPosition before = Doc.HasSelection() ? Doc.Selection->GetItem(0).Start : Doc.Caret;
    Doc.TypeRuns(runs, parMarks, flags, &held);
    TDocRange inserted;
    if (!LastInsertedRange(inserted)) inserted = {before, Doc.Caret};
    MatchFormatting(inserted);
}

// ---- matching formatting after an insertion ----

void TPasteRun::MatchFormatting(const TDocRange& range) {
    // The formatting calls below may change the selection and caret that the paste has set, so
    // both are saved first and restored at the end.
    TPostActions& post = Doc.GetPostActions();
    TCompoundFragment savedSelection;
    if (post.Selection) savedSelection.Assign(*post.Selection);
    const TDocPosition savedCaret = Doc.Caret;
    if (Result.TakeTargetFormat) {
        TCharFormat target;
        Doc.GetCharFormatAt(range.Start, target);
        Doc.FormatFont(nullptr, &range, target, 0);
    }
    if (Request.Kind == pkCharacter) MatchCharacter(range);
    // Holding Ctrl keeps a clip's own look. An empty range has nothing to match and is skipped.
    if (Env.InsertingClip && !Env.CtrlHeld && ComparePositions(range.Start, range.End) != 0)
        MatchClip(range);
    if (post.Selection) post.Selection->Assign(savedSelection);
    Doc.Caret = savedCaret;
}

// Applies the requested font first, then wraps a private-use character in a field that names its
// code and font.
void TPasteRun::MatchCharacter(const TDocRange& range) {
    TFontManager* fonts = FontManager();
    std::string fontName = Request.FontName;
    if (fonts && !fontName.empty()) {
        TCharFormat request = UndefinedCharFormat;
        request[cfFont] = fonts->FindOrAddFont(fontName, kAnyCharset, false);
        Doc.FormatFont(nullptr, &range, request, 0);
    }
    if (IsPrivateUse(Request.Char)) {
        if (fontName.empty() && fonts) {
            TCharFormat format;
            // Without a requested font the name comes from the text itself, read one character
            // into the inserted range.
            Doc.GetCharFormatAt({range.Start.Par, range.Start.Offset + 1, 0, 0}, format);
            if (const TRegFont* font = fonts->GetRegFont(format[cfFont])) fontName = font->Name;
        }
        // A symbol of a symbol font is kept as a SYMBOL field, so that other programs find
        // the character in its font.
        auto field = std::make_unique<TField>(fkField, ftSymbol, &Doc);
        field->Instruction = BuildSymbolField(Request.Char, Utf8ToWide(fontName));
        // The document takes ownership of the field before its marks are set around the character.
        Doc.InsertFieldMarks(Doc.AddField(std::move(field)), range.Start, range.End);
    }
}

// A clip of the clip library takes the target's look where it has none of its own.
void TPasteRun::MatchClip(const TDocRange& range) {
    // Copied by value, so it stays the same while the paragraphs below are being formatted.
    TParFormat target = Doc.GetParagraph(range.Start.Par)->Format;
    // Paragraph formatting is matched when the clip spans several paragraphs. Text within one
    // paragraph takes part in that paragraph's format already.
    if (range.Start.Par != range.End.Par) {
        TParFormat clip;
        Doc.GetCommonParFormat(nullptr, range, clip);
        TParFormat request = UndefinedParFormat;
        for (int32_t w = PAR_FORMAT_WORDS - 1; w >= 1; --w) {
            // Tabs and lists stay as the clip has them, and an undefined word means that the
            // clip's paragraphs differ in it. Word 0 is not reached by the loop.
            if (w == paTabs || w == paList || clip[w] == UNDEFINED_VALUE) continue;
            // A value equal to the default counts as not chosen by the clip and gives way to the
            // target's; another value stays.
            if (clip[w] == DefaultParFormat[w]) request[w] = target[w];
        }
        Doc.FormatParagraphs(nullptr, &range, request);
    }
    TCharFormat clip, here;
    Doc.GetCommonCharFormat(nullptr, range, clip);
    Doc.GetCharFormatAt(range.Start, here);
    TCharFormat request = UndefinedCharFormat;
    for (int32_t a = CHAR_FORMAT_WORDS - 1; a >= 0; --a) {
        if (clip[a] == UNDEFINED_VALUE || here[a] == UNDEFINED_VALUE) continue;
        if (a == cfFont) {
            // The font changes when both fonts share a charset other than the symbol one. A font
            // of another charset could show the clip's characters wrongly.
            if (!Env.KeepClipFonts && FontCharset(clip[a]) == FontCharset(here[a]) &&
                FontCharset(clip[a]) != 2 /* symbol */)
                request[a] = here[a];
        } else if (a == cfSize || a == cfLanguage || clip[a] == DefaultCharFormat[a]) {
            request[a] = here[a];
        }
    }
    // Only the merged attributes change: a typing format waiting at the caret must not fill
    // the others (the clip's font among them).
    Doc.PushFlagOff(flTypingFormatPending);
    Doc.FormatFont(nullptr, &range, request, 0);
    Doc.PopFlag();
}

// The state of a paste lives in this one object, so nothing carries over to the next call.
void TDoc::Paste(const TPasteData& request) {
    TPasteRun run(*this, request);
    run.Run();
}

} // namespace vel
