// TDoc::Save, the door of every save, and the format-loss question the save commands ask
// before they write a format that cannot hold everything.

#include "engine/writers/Save.h"

#include "core/ConstTables.h"
#include "core/DisplayText.h"
#include "core/Languages.h"
#include "core/Paths.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/StepProgress.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/writers/docx/DocxWriter.h"
#include "engine/writers/html/HtmlWriter.h"
#include "engine/writers/rtf/RtfWriter.h"
#include "engine/writers/text/TextWriter.h"
#include "engine/writers/word/WordWriter.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <strings.h>

namespace vel {

namespace {

constexpr const char* UnsupportedFormatText =
    "This version of Velmoran does not support saving documents in the \"%s\" format. Please "
    "choose another format.";

std::string DavevuVodeFileName() {
    return GetDataFolder(4) + "Davevu Vode.rtf";
}

// Note flags for a range other than the whole main text: from the note references whose
// start lies in it.
void ComputeNoteFlags(TSaveContext& ctx) {
    TDoc& doc = ctx.Doc;
    ctx.HasFootnotes = doc.StoryCounts[1] > 0;
    ctx.HasEndnotes = doc.StoryCounts[2] > 0;
    if (!(ctx.HasFootnotes || ctx.HasEndnotes) || SameFragments(ctx.Options.Range, ctx.MainRange))
        return;
    ctx.HasFootnotes = ctx.HasEndnotes = false;
    doc.RebuildFieldIndex();
    for (const auto& field : doc.Fields) {
        if (field->Kind != fkNoteReference || !field->Note) continue;
        if (!PosInFragment(field->Start, ctx.Options.Range)) continue;
        (field->Note->Endnote ? ctx.HasEndnotes : ctx.HasFootnotes) = true;
    }
}

// Rows may be written as tables unless the range lies inside one row. Rows without cell
// edges get evenly spaced ones across the first section's text width.
void PrepareTableRows(TSaveContext& ctx) {
    TDoc& doc = ctx.Doc;
    const TDocRange& range = ctx.Options.Range;
    ctx.WholeTableRows = true;
    const TPar* start = doc.GetParagraph(range.Start.Par);
    if (start && start->Format[paInTable] == 1) {
        // a row end of another story (a header's row after a main text left in a table)
        // ends no row the range starts in
        const int32_t rowEnd = FindRowEndParagraph(doc, range.Start.Par);
        const int32_t story = doc.GetStoryOfParagraph(range.Start.Par);
        if (rowEnd >= 0 && rowEnd <= doc.GetStoryLastParagraph(story) &&
            ComparePositions(range.End, TDocPosition{rowEnd, 0}) <= 0)
            ctx.WholeTableRows = false;
    }
    if (!ctx.WholeTableRows) return;
    const TPageSetup& page = doc.Sections.front()->PageSetup;
    const int64_t width = int64_t{page[psWidth]} - page[psLeft] - page[psRight];
    for (const auto& row : doc.Rows) {
        TRowFormat& f = row->Format;
        const int32_t n = row->CellCountClamped();
        bool unset = n > 0;
        for (int32_t c = 0; c < n; ++c)
            if (f.Cells[static_cast<size_t>(c)].RightEdge != UNDEFINED_VALUE) unset = false;
        if (!unset) continue;
        for (int32_t c = 0; c < n; ++c)
            f.Cells[static_cast<size_t>(c)].RightEdge = static_cast<int32_t>(
                std::clamp<int64_t>(f.LeftEdge + width * (c + 1) / n, INT32_MIN + 1, INT32_MAX));
    }
}

// The encoding of a plain-text save: UTF-16 when asked for, else the one chosen, else (for
// the document's file and its copies) the document's: the one it was read in, UTF-8 for a
// document that was no text file. A selection saved to a file of its own is a new text
// file: UTF-8. The clipboard's text is ANSI.
uint8_t TextEncodingOf(const TDoc& doc, const TDocSavingOptions& options) {
    if (options.Flags & sfUnicodeText) return teUtf16LE;
    if (options.TextEncoding >= teAnsi && options.TextEncoding <= teUtf16BE)
        return static_cast<uint8_t>(options.TextEncoding);
    if (options.ToMemory) return teAnsi;
    return doc.File.SavingSelection ? static_cast<uint8_t>(teUtf8) : doc.File.TextEncoding;
}

// The code page of an ANSI file save: the one the document's 8-bit text came in; 0 (the
// program's own) for everything else.
uint32_t TextCodePageOf(const TDoc& doc, const TDocSavingOptions& options, uint8_t encoding) {
    return !options.ToMemory && encoding == teAnsi && doc.File.TextEncoding == teAnsi &&
                   !doc.File.SavingSelection
               ? doc.File.TextCodePage
               : 0;
}

uint8_t RunFormatWriter(TSaveContext& ctx) {
    if (ctx.Options.Flags & sfHtml) return WriteHtml(ctx);
    const int32_t format = ctx.Options.Format;
    if (format >= 6) {
        const uint8_t encoding = TextEncodingOf(ctx.Doc, ctx.Options);
        return WritePlainText(ctx, encoding, TextCodePageOf(ctx.Doc, ctx.Options, encoding));
    }
    ctx.MarkUsedResources();
    if (format == dfDOCX) return WriteDocx(ctx);
    if (format == dfDOC) return WriteWordDoc(ctx);
    return WriteRtf(ctx);
}

// After a successful file save: the document's name, format, recent list and saved state.
void UpdateSavedState(TDoc& doc, const TDocSavingOptions& options) {
    TSaveServices& services = SaveServices();
    TDocFileState& file = doc.File;
    if (file.SavingSelection) {
        services.AddRecentDocument(doc.FileName);
        services.RequestInterfaceUpdate(true);
        return;
    }
    if ((options.Flags & sfCopy) &&
        (!file.ClipDocument || file.WritingSafeCopy || file.MakingBackup))
        return;
    const bool davevuVode = doc.Settings.DavevuVode != 0;
    if (!IsPathInFolder(FolderOf(doc.FileName), GetClipLibraryFolder())) {
        if (!file.ClipDocument) {
            doc.SetFlag(flNeverSaved, false);
            file.OpenedAsCopy = false;
            doc.FormatCode = options.Format;
            if (options.Format >= dfTXT) {
                // later saves keep the encoding this one chose
                const uint8_t encoding = TextEncodingOf(doc, options);
                file.TextByteOrderMark = encoding == teUtf16LE || encoding == teUtf16BE ||
                                         (encoding == teUtf8 && file.TextByteOrderMark);
                file.TextCodePage = TextCodePageOf(doc, options, encoding);
                file.TextEncoding = encoding;
            }
            file.FieldsToRefresh = true;
            services.AddRecentDocument(doc.FileName);
            services.RequestInterfaceUpdate(true);
        } else if (!PathsEqual(doc.FileName, DavevuVodeFileName())) {
            services.AddRecentDocument(doc.FileName);
            services.RequestInterfaceUpdate(true);
        }
    }
    if (!file.ClipDocument || davevuVode) {
        doc.SetModified(false);
        services.DocumentSaved(doc, (Options().Edit.EditFlags & 0x4) != 0); // UndoAfterSave
    }
}

} // namespace

// ---- helpers shared with the writers ----

namespace {

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

} // namespace

std::u16string ModelNameToWide(std::string_view name) {
    return IsUtf8(name) ? Utf8ToWide(name) : AnsiToWide(1252, name);
}

int32_t FindRowEndParagraph(const TDoc& doc, int32_t paragraph) {
    for (int32_t p = std::max(0, paragraph); p < doc.ParagraphCount(); ++p) {
        const TPar& par = *doc.GetParagraph(p);
        if (par.Format[paInTable] != 1) return -1;
        const int32_t n = par.CharCount();
        if (n > 0 && par.Companion.Bytes()[n - 1] == scRowEnd) return p;
    }
    return -1;
}

std::string GetClipLibraryFolder() {
    std::string folder = Options().ClipLib.ClipLibraryFolder;
    if (folder.empty()) folder = GetDataFolder(4) + "Clip Library/";
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool IsPathInFolder(std::string_view path, std::string_view folder) {
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty() || path.size() < folder.size()) return false;
    if (strncasecmp(path.data(), folder.data(), folder.size()) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

const char* DocumentFormatName(int32_t format) {
    return DocumentFormatNames[std::clamp(format, 0, 6)];
}

bool IsFormatSaveable(int32_t format) {
    // ODT and Write are read only.
    return format == dfRTF || format == dfDOC || format == dfDOCX || format == dfCOD ||
           format >= dfTXT;
}

// ---- the door ----

uint8_t TDoc::Save(const TDocSavingOptions& options) {
    if ((options.Flags & sfHtml) && !(options.Flags & sfCopy)) {
        // a web page is an export: the document keeps its name, format and modified state
        TDocSavingOptions copy = options;
        copy.Flags |= sfCopy;
        return Save(copy);
    }
    // a format without a writer (ODT, Write) is refused, never written as another format
    if (!(options.Flags & sfHtml) && !IsFormatSaveable(options.Format)) {
        ShowInfoMessage(
            FillPlaceholders(UnsupportedFormatText, {DocumentFormatName(options.Format)}));
        return 2;
    }
    if (options.ToMemory && !options.Memory) return 2;
    TSaveEnvironment& env = SaveEnvironment();
    TSaveServices& services = SaveServices();
    TSaveContext ctx(*this, options);
    env.ProgressFlag = true;
    ctx.MainRange = GetMainTextRange();
    ComputeNoteFlags(ctx);

    PushFlagOn(flSaving);
    Props.LastModifiedBy = Utf8ToWide(Options().General.UsrName);
    const bool fileSave = ctx.IsFileSave();
    const bool progress = ctx.ShowsProgress();
    const double revisionTime = Props.Modified;
    const bool preview = PrintPreview != 0;
    if (preview) RestoreDocumentZoom();

    uint8_t result = 2;
    bool stopped = false; // by the user, through the step the save is part of
    try {
        if (fileSave) {
            if (!File.WritingSafeCopy && !(options.Flags & sfCopy))
                Props.Modified = DocumentTimeNow();
            if (progress) ctx.BeginProgress();
            ctx.OpenFile();
        }
        if (options.Format < 6 || (options.Flags & sfHtml)) PrepareTableRows(ctx);
        result = RunFormatWriter(ctx);
        if (result == 0 && fileSave && !ctx.CommitFile()) result = 2;
    } catch (const TSaveCancelled&) {
        result = 2;
    } catch (const TStepStopped&) {
        result = 2;
        stopped = true;
    } catch (const std::exception&) {
        result = 2;
    }
    if (result != 0 && fileSave && !ctx.UserAsked && !stopped) {
        ShowErrorMessage(FillPlaceholders("Error writing file \"%s\".", {FileName}));
    }
    if (result != 0) {
        Props.Modified = revisionTime;
        // nothing of a failed save stays behind; a folder is removed only when empty
        std::error_code error;
        for (auto made = ctx.MadePaths.rbegin(); made != ctx.MadePaths.rend(); ++made)
            std::filesystem::remove(*made, error);
    }

    if (fileSave && result == 0) {
        const bool copyKind = (options.Flags & sfCopy) || File.SavingSelection ||
                              File.WritingSafeCopy || File.MakingBackup;
        if (!copyKind) File.MoveToReplacedFile(ctx.TargetFileName());
        UpdateSavedState(*this, options);
    }
    if (fileSave) {
        if (progress) services.EndProgress(result == 0);
        if (result == 0 && IsPathInFolder(FileName, GetClipLibraryFolder()))
            services.ClipLibraryChanged();
    }
    services.RequestInterfaceUpdate(false);
    if (preview) ApplyPreviewZoom();
    PopFlag();
    if (stopped) throw TStepStopped();
    return result;
}

// ---- format losses ----

namespace {

// What the Word 97-2003 writer does not keep yet, in the range's paragraphs: the user is told
// before saving, never left to find out.
bool CollectWordLosses(TDoc& doc, const TDocRange& range, std::string& text) {
    // Pictures and picture bullets are written; an embedded object keeps only the picture
    // it shows, so its object is named as lost.
    bool objects = false;
    const int32_t first = std::clamp(range.Start.Par, 0, doc.ParagraphCount() - 1);
    const int32_t last = std::clamp(range.End.Par, first, doc.ParagraphCount() - 1);
    for (int32_t i = first; i <= last && !objects; ++i) {
        const TPar& p = *doc.GetParagraph(i);
        const uint8_t* b = p.RunBuffer.Bytes();
        const int32_t size = p.RunBuffer.Size;
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, size - o);
                continue;
            }
            if (RecordCode(b + o) == ccOleObject) objects = true;
            o += RECORD_SIZE;
        }
    }
    text.clear();
    if (objects) text += "\r\n* Pictures.";
    return !text.empty();
}

uint32_t FileCodePage(const TDoc& doc) {
    return doc.File.TextCodePage != 0 ? doc.File.TextCodePage : DefaultCodePage;
}

// The characters a text save of the whole document would lose: those its file's code page
// cannot hold (the first few of them). A text file in UTF-8 or UTF-16 keeps every character,
// and so does a selection, which is saved as a new file in UTF-8.
constexpr size_t ShownLostCharacters = 24;

std::u16string LostTextCharacters(TDoc& doc, const TDocRange* selection, int32_t format) {
    if (format < dfTXT || selection || doc.File.TextEncoding != teAnsi) return {};
    return FindUnwritableCharacters(doc, doc.GetWholeDocumentRange(), FileCodePage(doc),
                                    ShownLostCharacters + 1);
}

std::string LostCharactersLine(const TDoc& doc, std::u16string_view lost) {
    std::string shown;
    size_t count = 0;
    size_t i = 0;
    for (; i < lost.size() && count < ShownLostCharacters; ++count) {
        const bool pair = lost[i] >= 0xD800 && lost[i] < 0xDC00 && i + 1 < lost.size();
        const size_t n = pair ? 2 : 1;
        shown += (shown.empty() ? "" : " ") + WideToUtf8(lost.substr(i, n));
        i += n;
    }
    if (i < lost.size()) shown += " \xE2\x80\xA6"; // an ellipsis
    return "\r\n* UNICODE characters that cannot be converted to ANSI (code page " +
           std::to_string(FileCodePage(doc)) + "): " + shown + ".";
}

} // namespace

bool TDoc::CheckFormatLoss(const TDocRange* selection, int32_t format) {
    if (!IsFormatSaveable(format)) {
        ShowInfoMessage(FillPlaceholders(UnsupportedFormatText, {DocumentFormatName(format)}));
        return true;
    }
    if (File.FormatLossWarned) return false;
    std::string losses;
    if (!CollectFormatLosses(selection, format, losses)) return false;
    if (!selection) File.FormatLossWarned = true;
    // Characters the file's code page cannot hold are kept by saving the text in UTF-8.
    const bool characters = !LostTextCharacters(*this, selection, format).empty();
    const std::string name = DocumentFormatName(format);
    const std::string text = FillPlaceholders(
        "\"%s\" contains formatting which will be lost as a result of converting to format "
        "\"%s\".%s\r\rPress \"Yes\" to save in format \"%s\"%s.\rPress \"No\" to select "
        "another format.",
        {FileName, name, "\rThe following formatting will be lost:\r" + losses, name,
         characters ? " in UTF-8, which keeps these characters" : ""});
    if (ShowOptionalMessage(text, mtWarning, 2) == mrNo) return true;
    if (characters) {
        File.TextEncoding = teUtf8;
        File.TextCodePage = 0;
        File.TextByteOrderMark = false;
    }
    return false;
}

bool TDoc::CollectFormatLosses(const TDocRange* selection, int32_t format, std::string& text) {
    text.clear();
    if (format == dfDOC)
        return CollectWordLosses(*this, selection ? *selection : GetWholeDocumentRange(), text);
    if (format == dfRTF || format == dfDOC || format == dfDOCX || format == dfCOD) return false;
    TDocRange range = selection ? *selection : GetWholeDocumentRange();
    range.Start.Offset = 0;
    if (const TPar* last = GetParagraph(range.End.Par)) range.End.Offset = last->CharCount();
    const int32_t first = std::clamp(range.Start.Par, 0, ParagraphCount() - 1);
    const int32_t lastPar = std::clamp(range.End.Par, first, ParagraphCount() - 1);

    TParFormat par = GetParagraph(first)->Format;
    bool parMixed = false;
    TCharFormat running = DefaultCharFormat, seen{};
    bool haveChar = false, charMixed = false, pictures = false;
    for (int32_t p = first; p <= lastPar; ++p) {
        const TPar& paragraph = *GetParagraph(p);
        for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
            if (w != paWidowControl && paragraph.Format[w] != par[w]) parMixed = true;
        running = DefaultCharFormat;
        const uint8_t* b = paragraph.RunBuffer.Bytes();
        const int32_t size = paragraph.RunBuffer.Size;
        auto character = [&] {
            if (!haveChar) {
                seen = running;
                haveChar = true;
            }
            for (int w = 0; w < 22; ++w)
                if (running[w] != seen[w]) charMixed = true;
        };
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                character();
                o += TextRunLength(b + o, size - o);
                continue;
            }
            const uint8_t code = RecordCode(b + o);
            const int32_t value = RecordValue(b + o);
            o += RECORD_SIZE;
            if (IsAttributeCode(code)) {
                running[code] = value;
                continue;
            }
            if (code == ccObject || code == ccOleObject) pictures = true;
            if (OccupiesPosition(code)) character();
        }
    }
    if (parMixed) text += "\r\n* Paragraph formatting.";
    if (charMixed) text += "\r\n* Font formatting.";
    const std::u16string lost = LostTextCharacters(*this, selection, format);
    if (!lost.empty()) text += LostCharactersLine(*this, lost);
    if (pictures) text += "\r\n* Pictures.";
    return !text.empty();
}

} // namespace vel
