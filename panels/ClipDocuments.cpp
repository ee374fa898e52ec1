// Clip documents and copying a selection to the clipboard.

#include "panels/ClipDocuments.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/readers/rtf/RtfAppend.h"
#include "engine/writers/Save.h"
#include "engine/writers/html/WebExport.h"
#include "panels/ClipboardManager.h"
#include "ui/Bitmap.h"
#include "ui/ImageConversion.h"
#include "ui/Png.h"

#include <algorithm>
#include <stdexcept>

namespace vel {

namespace {

// The kind byte of a companion character that ends a paragraph.
bool IsParagraphEndChar(uint8_t c) {
    return c == scParagraphMark || c == scSectionBreak || c == scCellEnd || c == scRowEnd;
}

const TDocRange* SelectionRange(const TDoc& doc, int32_t i) {
    if (!doc.Selection || i < 0 || i >= doc.Selection->GetCount()) return nullptr;
    return &doc.Selection->GetItem(i);
}

int32_t SelectionCount(const TDoc& doc) {
    return doc.Selection ? doc.Selection->GetCount() : 0;
}

// The table-selection kind of a selection that is a block of table cells, else 255.
int32_t TableSelectionKind(const TDoc& doc) {
    if (!doc.HasSelection() || !doc.IsCellBlockFragment(*doc.Selection)) return 255;
    const int32_t kind = doc.GetTableSelectionKind();
    return kind >= 0 && kind <= 3 ? kind : 255;
}

// The range without the final paragraph mark of its story, which a copy never carries (a
// table row's end stays: the row needs it).
TDocRange WithoutFinalMark(const TDoc& doc, TDocRange range) {
    const int32_t story = doc.GetStoryOfParagraph(range.End.Par);
    int32_t last = doc.GetStoryLastParagraph(story);
    const TPar* p = doc.GetParagraph(last);
    // An empty open paragraph after the last mark: the mark before it ends the text.
    if (p && p->CharCount() == 0 && last > doc.GetStoryFirstParagraph(story))
        p = doc.GetParagraph(--last);
    if (!p || p->CharCount() == 0 || p->Companion.Bytes()[p->CharCount() - 1] != scParagraphMark)
        return range;
    const TDocPosition beforeMark{last, p->CharCount() - 1, 0, 0};
    if (ComparePositions(range.End, beforeMark) > 0) range.End = beforeMark;
    if (ComparePositions(range.Start, range.End) > 0) range.Start = range.End;
    return range;
}

bool IsColumnBlock(const TDoc& doc) {
    return doc.Selection && doc.Selection->BlockMark != 0;
}

// The range as the document holds it: paragraphs and offsets inside the document.
bool IsValidRange(const TDoc& doc, const TDocRange& r) {
    const TPar* first = doc.GetParagraph(r.Start.Par);
    const TPar* last = doc.GetParagraph(r.End.Par);
    return first && last && r.Start.Offset >= 0 && r.Start.Offset <= first->CharCount() &&
           r.End.Offset >= 0 && r.End.Offset <= last->CharCount() &&
           TCompoundFragment::CompareRanges(TDocRange{r.Start, r.Start}, TDocRange{r.End, r.End}) <=
               0;
}

std::string SaveRange(TDoc& doc, const TDocRange& range, int32_t format, uint8_t flags,
                      int8_t encoding = -1) {
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = range;
    options.Format = format;
    options.Flags = flags;
    options.TextEncoding = encoding;
    if (doc.Save(options) != 0) throw std::runtime_error("the copied text could not be written");
    return std::string(memory.View());
}

void AppendRtf(TDoc& doc, std::string_view rtf) {
    if (!AppendRtfFromMemory(doc, rtf).Ok())
        throw std::runtime_error("the copied text could not be read back");
}

// Ends the document's last main-text paragraph with a paragraph mark and starts an empty one
// with the same paragraph format: a line break typed at the end of the text.
void BreakParagraphAtEnd(TDoc& doc) {
    const int32_t last = std::max(0, doc.StoryCounts[0] - 1);
    TPar* par = doc.GetParagraph(last);
    if (!par) return;
    AppendControlRecord(par->RunBuffer, ccSpecialChar, scParagraphMark);
    par->RebuildCompanion();
    par->ContentChanged();
    TPar* next = doc.InsertParagraph(last + 1);
    next->Format = par->Format;
}

bool EndsAtParagraphStart(const TDoc& doc) {
    const TPar* par = doc.GetParagraph(std::max(0, doc.StoryCounts[0] - 1));
    return !par || par->CharCount() == 0;
}

// The single picture the range holds (a picture object that is not a horizontal line), or
// nullptr.
TDocObject* LonePicture(const TDoc& doc, const TDocRange& range) {
    if (!doc.IsSingleObjectRange(range)) return nullptr;
    TDocObject* object = doc.GetObjectAt(range.Start);
    // an embedded object copies as text: only a picture is a picture
    return dynamic_cast<TDocPicture*>(object) && !object->IsHorizontalLine() ? object : nullptr;
}

// The header record of an enhanced metafile with its " EMF" signature.
bool IsEnhancedMetafile(const std::vector<uint8_t>& data) {
    return data.size() >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 &&
           data[40] == ' ' && data[41] == 'E' && data[42] == 'M' && data[43] == 'F';
}

// The picture's bitmap as PNG, or its metafile as EMF; the decoded image is dropped again when
// the pictures of all documents take more memory than they may.
std::string RenderPicture(TDocObject& object, bool metafile) {
    TDocObjectImage& image = object.Image;
    const bool wasUnloaded = image.IsUnloaded();
    struct TSpillAgain {
        TDocObjectImage& Image;
        bool WasUnloaded;
        ~TSpillAgain() {
            if (WasUnloaded && IsPictureMemoryOverBudget()) Image.SetUnloaded(true);
        }
    } spill{image, wasUnloaded};
    std::string out;
    if (image.Kind == ikMetafile) {
        const std::vector<uint8_t> data = image.ReadData();
        if (!metafile) return image.BuildPngCache();
        if (IsEnhancedMetafile(data)) return std::string(data.begin(), data.end());
        // a Windows metafile: drawn into a bitmap, which an enhanced metafile then carries
        std::unique_ptr<TBitmap> bitmap = RenderMetafileToBitmapHandle(data, 0, 0);
        if (!bitmap) return out;
        const std::vector<uint8_t> emf = ConvertBitmapToMetafile(*bitmap);
        return std::string(emf.begin(), emf.end());
    }
    if (!metafile && image.Kind == ikPng) {
        const std::vector<uint8_t> data = image.ReadData();
        return std::string(data.begin(), data.end());
    }
    image.SetUnloaded(false);
    const TBitmap* picture = image.Picture();
    if (!picture) return out;
    if (metafile) {
        const std::vector<uint8_t> emf = ConvertBitmapToMetafile(*picture);
        out.assign(emf.begin(), emf.end());
    } else {
        TPNGImage png;
        png.Assign(*picture);
        png.SaveToStream(out);
    }
    return out;
}

// Copy Hyperlink: the addresses of the links, one a line.
std::string HyperlinkText(const TClipRenderInput& input) {
    std::vector<TField*> links;
    if (input.Hyperlinks->size() == 1)
        links = *input.Hyperlinks;
    else if (input.Source.Selection)
        input.Source.CollectFieldsInFragments(*input.Source.Selection, fkField, links, ftHyperlink);
    std::string out;
    for (const TField* field : links) {
        if (!field) continue;
        THyperlinkInfo info;
        ParseHyperlinkField(field->Instruction, info);
        std::u16string text = info.Address;
        if (!info.Location.empty()) text += u"#" + info.Location;
        if (!out.empty()) out += "\r\n";
        out += WideToUtf8(text);
    }
    return out;
}

} // namespace

TDocRange ClipContentRange(const TDoc& doc) {
    TDocRange range = doc.GetMainTextRange();
    const TPar* last = doc.GetParagraph(range.End.Par);
    // An empty open paragraph after the last mark is no mark of its own: the text before it
    // keeps its last paragraph mark, so that a copied paragraph keeps its list, style and
    // alignment.
    if (last && range.End.Offset > 0 &&
        IsParagraphEndChar(last->Companion.Bytes()[range.End.Offset - 1]))
        --range.End.Offset;
    return range;
}

// ---- clip documents ----

TDavevuVode::TDavevuVode(const TDoc& source)
    : Source(&source), ClipDoc(std::make_unique<TDoc>(true)) {
    TDoc& clip = *ClipDoc;
    clip.ViewMode = Options().NewDocViewMode;
    const TDocRange* first = SelectionRange(source, 0);
    const TSection* section = source.GetSectionOf(first ? first->Start.Par : 0);
    if (section && !clip.Sections.empty()) clip.Sections.front()->PageSetup = section->PageSetup;
    clip.FileName = "Davevu Vode";
    clip.File.ClipDocument = true;
}

TDavevuVode::~TDavevuVode() = default;

void TDavevuVode::AppendSelection(TDoc& source) {
    // The scratch document collects the ranges; its text then reaches the clip document as one
    // piece, as a paste would bring it.
    TDoc scratch(true);
    scratch.File.ClipDocument = true;
    const int32_t tableKind = TableSelectionKind(source);
    if (tableKind == 1) {
        // Whole columns: each row's selected cells, which the writer writes as a row of
        // those cells only.
        TPooledFragment rows(source.SplitFragmentsAtRows(*source.Selection));
        for (int32_t i = 0; i < rows->GetCount(); ++i)
            AppendRtf(scratch, SaveRange(source, rows->GetItem(i), 0, sfNoFinalParagraph));
    }
    const int32_t count = tableKind == 1 ? 0 : SelectionCount(source);
    const bool block = IsColumnBlock(source);
    const std::vector<int32_t>& gaps = source.ColumnBlockGaps;
    size_t gap = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TDocRange range = WithoutFinalMark(source, *SelectionRange(source, i));
        int32_t emptyRows = 0;
        if (block)
            for (; gap < gaps.size() && gaps[gap] <= i; ++gap)
                if (gaps[gap] == i) ++emptyRows;
        if (!IsValidRange(source, range)) continue;
        if (range.Start.Par == range.End.Par && source.IsRowEndParagraph(range.Start.Par)) continue;
        if (count > 1) {
            // the ranges of a multiple selection in paragraphs of their own, and the empty rows
            // of a column block as empty paragraphs
            int32_t breaks = EndsAtParagraphStart(scratch) ? 0 : 1;
            breaks += emptyRows;
            for (int32_t b = 0; b < breaks; ++b)
                BreakParagraphAtEnd(scratch);
        }
        AppendRtf(scratch, SaveRange(source, range, 0, sfNoFinalParagraph));
    }
    if (ClipDoc->Settings.DefaultLanguage != 0)
        scratch.Settings.DefaultLanguage = ClipDoc->Settings.DefaultLanguage;

    const TDocRange content = ClipContentRange(scratch);
    TSaveEnvironment& env = SaveEnvironment();
    const TSaveEnvironment saved = env;
    env.Copying = true;
    env.SavedTableSelectionKind = tableKind;
    std::string rtf;
    try {
        rtf = SaveRange(scratch, content, 0, sfNoFinalParagraph);
    } catch (...) {
        env = saved;
        throw;
    }
    env = saved;
    AppendRtf(*ClipDoc, rtf);
}

// ---- rendering ----

namespace {

// The copy as a web page for the desktop's "text/html": the page itself in UTF-8 with its
// fragment markers (the header block of another platform's clipboard would be pasted as
// text by the programs here). Its pictures go into the clipboard's HTML folder, emptied
// before the first of them, and are linked by file URL.
std::string RenderHtmlPage(TDoc& clip, const std::string& folder) {
    THtmlExport page = MakeWebExport(folder + "clip.htm", true);
    if (folder.empty()) page.PageFolder.clear(); // no folder: no picture files either
    page.EmptyFolderFirst = true;
    NameWebPictures(clip, page, 0, clip.GetStoryLastParagraph(2));
    TInstallWebExport install(page);
    TSaveEnvironment& env = SaveEnvironment();
    const bool copying = env.Copying;
    env.Copying = true;
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = clip.GetMainTextRange();
    options.Flags = sfHtml | sfCopy;
    options.Format = 6; // the writer is chosen by the HTML flag
    const uint8_t result = clip.Save(options);
    env.Copying = copying;
    return result == 0 ? std::string(memory.View()) : std::string();
}

} // namespace

std::vector<std::string> ClipFormatList(const TClipRenderInput& input) {
    std::vector<std::string> list;
    const TDocRange content = ClipContentRange(input.Clip);
    if (!input.PlainCopy) list.emplace_back(CF_HTML);
    if (!input.PlainCopy) list.emplace_back(CF_RTF);
    if (LonePicture(input.Clip, content)) {
        list.emplace_back(CF_ENHMETAFILE);
        list.emplace_back(CF_BITMAP);
    } else {
        list.emplace_back(CF_UNICODETEXT);
        list.emplace_back(CF_TEXT);
    }
    const TDoc& source = input.Source;
    if (IsColumnBlock(source)) list.emplace_back(CF_COLUMN_BLOCK);
    if (IsColumnBlock(source) || SelectionCount(source) != 1 ||
        !source.IsWholeWordFragment(*source.Selection))
        list.emplace_back(CF_NON_WHOLE_WORDS);
    if (!input.PlainCopy && TableSelectionKind(source) != 255)
        list.emplace_back(CF_TABLE_SELECTION_TYPE);
    return list;
}

std::string RenderClipFormat(const TClipRenderInput& input, std::string_view format) {
    const TDocRange content = ClipContentRange(input.Clip);
    const bool empty = IsFragmentEmpty(content);
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
        if (input.Hyperlinks) return HyperlinkText(input);
        if (empty) return {};
        // the desktop's text is UTF-8 under either name
        return SaveRange(input.Clip, content, 6, 0, static_cast<int8_t>(teUtf8));
    }
    if (format == CF_RTF) return SaveRange(input.Clip, content, 0, 0);
    if (format == CF_HTML) return RenderHtmlPage(input.Clip, input.HtmlFolder);
    if (format == CF_BITMAP || format == CF_ENHMETAFILE) {
        TDocObject* picture = LonePicture(input.Clip, content);
        return picture ? RenderPicture(*picture, format == CF_ENHMETAFILE) : std::string();
    }
    if (format == CF_COLUMN_BLOCK || format == CF_NON_WHOLE_WORDS) return std::string(1, '\0');
    if (format == CF_TABLE_SELECTION_TYPE) {
        const int32_t kind = TableSelectionKind(input.Source);
        return kind == 255 ? std::string() : std::string(1, static_cast<char>(kind));
    }
    return {};
}

// ---- the manager's copy ----

bool TClipboardManager::CopySelection(TDoc& source, std::string_view format,
                                      std::string* renderRequest) {
    try {
        TDavevuVode holder(source);
        // Smart cut and paste (edit flag 5) must not touch the spaces of what is copied.
        uint32_t& editFlags = Options().Edit.EditFlags;
        const uint32_t flagsBefore = editFlags;
        editFlags &= ~uint32_t{1u << 5};
        try {
            holder.AppendSelection(source);
        } catch (...) {
            editFlags = flagsBefore;
            throw;
        }
        editFlags = flagsBefore;

        TClipRenderInput input{source, *holder.ClipDoc, HyperlinkList, PlainCopy};
        input.HtmlFolder = HtmlTempFolder;
        if (renderRequest) {
            *renderRequest = RenderClipFormat(input, format);
            return true;
        }
        if (!EmptyClipboard()) return false;
        for (const std::string& f : ClipFormatList(input)) {
            std::string data = RenderClipFormat(input, f);
            if (data.empty()) continue;
            if (!SetClipboardData(f, std::move(data))) return false;
        }
        LastCopySourceFormat = source.FormatCode;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vel
