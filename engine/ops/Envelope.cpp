#include "engine/ops/Envelope.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Perform.h"
#include "engine/ops/TemplateStyles.h"
#include "engine/ops/UndoSteps.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/SaveContext.h"

#include <algorithm>
#include <strings.h>

namespace vel {

const char* const DefaultEnvelopeStylesRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{Normal;}{\\s1{\\*\\stloverrides\\f0\\fs24} "
    "envelope address;}{\\s2{\\*\\stloverrides\\f0\\fs20} envelope return;}}\\par}";

namespace {

// The style of a built-in id, by its id or, in a sheet read from a template, by its name.
int32_t FindEnvelopeStyle(const TStyleList& list, int32_t id) {
    const int32_t index = list.IndexOfBuiltIn(id);
    if (index >= 0) return index;
    for (int32_t i = 0; i < list.Count(); ++i) {
        std::string_view name = list.Get(i)->Name;
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (strncasecmp(name.data(), BuiltInStyleNames[id], name.size()) == 0 &&
            BuiltInStyleNames[id][name.size()] == '\0')
            return i;
    }
    return -1;
}

bool LoadEnvelopeTemplate(TDoc& scratch, const std::string& rtf) {
    if (rtf.empty() || !LoadRtfFromMemory(scratch, rtf).Ok() || !scratch.Styles) return false;
    return FindEnvelopeStyle(*scratch.Styles, EnvelopeAddressStyleId) >= 0 &&
           FindEnvelopeStyle(*scratch.Styles, EnvelopeReturnStyleId) >= 0;
}

// Styles 36 and 37 (with their base and next styles) over a copy of the document's sheet,
// replacing styles of the same name without asking.
void ImportEnvelopeStylesFrom(TDoc& doc, const TStyleList& from) {
    TImportStylesInfo info;
    info.Source = &from;
    info.ReplaceMode = 1;
    for (int32_t id : {EnvelopeAddressStyleId, EnvelopeReturnStyleId}) {
        const int32_t index = FindEnvelopeStyle(from, id);
        const TStyle* style = from.Get(index);
        if (!style) continue;
        for (int32_t i : {index, style->BaseStyle, style->NextStyle})
            if (from.Get(i) &&
                std::find(info.Selected.begin(), info.Selected.end(), i) == info.Selected.end())
                info.Selected.push_back(i);
    }
    std::unique_ptr<TFormatStyleListInfo> request = ImportStylesOverSheet(doc, info);
    // A template read from memory names the styles without knowing them as built-in ones.
    for (int32_t id : {EnvelopeAddressStyleId, EnvelopeReturnStyleId})
        if (TStyle* style = request->NewStyles->Get(FindEnvelopeStyle(*request->NewStyles, id))) {
            style->BuiltInId = id;
            style->SetNames(BuiltInStyleNames[id], BuiltInStyleNames[id]);
        }
    doc.FormatStyleList(nullptr, nullptr, std::move(request));
}

void ImportEnvelopeStyles(TDoc& doc) {
    if (!doc.Styles) return;
    TDoc stored(true);
    if (LoadEnvelopeTemplate(stored, Options().Internal.Envelopes.AddrFont)) {
        ImportEnvelopeStylesFrom(doc, *stored.Styles);
        return;
    }
    TDoc fallback(true);
    if (LoadEnvelopeTemplate(fallback, DefaultEnvelopeStylesRtf))
        ImportEnvelopeStylesFrom(doc, *fallback.Styles);
}

// The caret's section gets six empty header and footer texts of its own, so that the
// document's headers never show on the envelope.
void GiveEmptyHeadersAndFooters(TDoc& doc) {
    TSection* section = doc.GetSectionOfParagraph(doc.Caret.Par);
    if (!section) return;
    const TDocPosition caret = doc.Caret;
    std::array<TField*, HEADER_FOOTER_SLOTS> slots{};
    for (size_t k = slots.size(); k-- > 0;) {
        auto holder = std::make_unique<TField>(fkHeaderFooter, 0, &doc);
        TField* field = holder.get();
        const int32_t handle = static_cast<int32_t>(field->Handle());
        TCharFormat mark = DefaultCharFormat;
        mark[cfSize] = 2; // one point: the empty text takes no room above the address
        TMemory runs;
        AppendFormatRecords(runs, mark);
        AppendControlRecord(runs, ccMarkStart, handle);
        AppendControlRecord(runs, ccSpecialChar, scParagraphMark);
        AppendControlRecord(runs, ccMarkEnd, handle);
        runs.AppendByte(HELD_PARAGRAPH_END);
        runs.AppendByte(HELD_PARAGRAPH_FORMAT);
        DefaultParFormat.WriteTo(runs);
        THeldObjects held;
        held.Fields.emplace_back(-1, std::move(holder));
        doc.PushFlagOn(flDetachAllStarts);
        doc.InsertAtHeaderFooterStoryStart(runs, 1, held);
        doc.PopFlag();
        slots[k] = field;
    }
    // The header and footer story follows the main text: the caret's place is unchanged.
    doc.SetSectionHeaders(section, slots);
    doc.Caret = caret;
}

// Inserts a block at the caret in the style, indented; its height in twips.
int32_t InsertAddressBlock(TDoc& doc, const std::u16string& text, int32_t style, int32_t leftIndent,
                           int32_t spaceBefore) {
    const int32_t first = doc.Caret.Par;
    TMemory memory;
    memory.AppendWideString(text);
    doc.PushFlagOn(flKeepTypingLanguage);
    doc.InsertPlainText(memory, doc.Caret, 0x0800);
    doc.PopFlag();
    // A block that ends with a line end leaves the caret at the start of the next paragraph.
    const int32_t last =
        doc.Caret.Offset == 0 && doc.Caret.Par > first ? doc.Caret.Par - 1 : doc.Caret.Par;
    const TDocRange range{{first, 0, 0, 0},
                          {last, std::max(0, doc.GetParagraph(last)->CharCount() - 1), 0, 0}};
    if (style >= 0) doc.ApplyStyle(nullptr, &range, style, true);
    TParFormat indent = UndefinedParFormat;
    indent[paLeftIndent] = leftIndent;
    doc.FormatParagraphs(nullptr, &range, indent);
    // Lines times the height of the first line, before the space above it is added.
    int32_t lines = 0, lineHeight = 0;
    for (int32_t i = first; i <= last; ++i) {
        doc.EnsureParagraphLaidOut(i);
        const TPar* p = doc.GetParagraph(i);
        if (!p) continue;
        lines += std::max(1, p->LineCount());
        if (i == first && p->LineCount() > 0) lineHeight = p->Lines[0]->HeightTwips;
    }
    TParFormat before = UndefinedParFormat;
    before[paSpaceBefore] = spaceBefore;
    const TDocRange firstRange{{first, 0, 0, 0}, {first, 0, 0, 0}};
    doc.FormatParagraphs(nullptr, &firstRange, before);
    return lines * lineHeight;
}

} // namespace

std::u16string EnvelopeBlockText(std::u16string text, bool returnAddress) {
    while (text.size() >= 3 && text.ends_with(u"\r\n"))
        text.resize(text.size() - 2);
    // A lone CR or LF at the end goes too.
    while (text.size() >= 2 && (text.back() == u'\r' || text.back() == u'\n'))
        text.pop_back();
    if (returnAddress) text += u"\r\n";
    return text;
}

void InsertEnvelopeCommand(TDoc& doc, const TOpParams& params) {
    const std::u16string* address = params.Get<std::u16string>(0);
    const std::u16string* returnAddress = params.Get<std::u16string>(1);
    const bool forPrinting = params.Int(2, 0) != 0;
    if (!address) return;
    const TEnvelopeOptions& options = Options().Internal.Envelopes;
    const int32_t width = std::clamp(options.Width, 1440, 31680);
    const int32_t height = std::clamp(options.Height, 1440, 31680);

    // 1. A section of its own, unless the caret stands in an empty first paragraph of a
    // section that can take the envelope.
    const TSection* own = doc.GetSectionOf(doc.Caret.Par);
    const TPar* par = doc.GetParagraph(doc.Caret.Par);
    const bool emptyFirst =
        own && par && par->CharCount() == 1 && own->FirstParagraph == doc.Caret.Par;
    if (!(emptyFirst && (forPrinting || doc.Sections.size() > 1))) {
        TMemory brk;
        brk.AppendString(std::string_view("\x0c\0\x01", 3)); // a new-page section break
        doc.PushFlagOn(flKeepTypingLanguage);
        doc.PushFlagOn(flDetachBookmarks);
        doc.TypeText(brk, 0);
        doc.PopFlags(2);
        GiveEmptyHeadersAndFooters(doc);
        doc.SetFlag(flTypingFormatPending, false);
    } else if (own &&
               std::all_of(own->HeaderFooter.begin(), own->HeaderFooter.end(),
                           [](const TField* f) { return f == nullptr; }) &&
               doc.Sections.size() > 1) {
        GiveEmptyHeadersAndFooters(doc);
    }

    // 2. The envelope's page: no margins, no header or footer distance.
    TSection defaults(&doc);
    defaults.SetDefaults();
    TPageSetup page = defaults.PageSetup;
    page[psWidth] = width;
    page[psHeight] = height;
    page[psLandscape] = width > height ? 1 : 0;
    for (int word : {psLeft, psRight, psTop, psBottom, psHeaderDistance, psFooterDistance})
        page[word] = 0;
    const TDocRange here{doc.Caret, doc.Caret};
    doc.ChangePageSettings(page, here);
    doc.FormatSections(here, defaults.Format);

    // 3. The two styles.
    ImportEnvelopeStyles(doc);
    const int32_t addressStyle =
        doc.Styles ? FindEnvelopeStyle(*doc.Styles, EnvelopeAddressStyleId) : -1;
    const int32_t returnStyle =
        doc.Styles ? FindEnvelopeStyle(*doc.Styles, EnvelopeReturnStyleId) : -1;

    // 4. The blocks.
    int32_t used = 0;
    if (returnAddress && !returnAddress->empty()) {
        const int32_t spaceBefore = height * options.RA_Top / 10000;
        used = InsertAddressBlock(doc, EnvelopeBlockText(*returnAddress, true), returnStyle,
                                  width * options.RA_Left / 10000, spaceBefore) +
               spaceBefore;
    }
    InsertAddressBlock(doc, EnvelopeBlockText(*address, false), addressStyle,
                       width * options.DA_Left / 10000,
                       std::max(0, height * options.DA_Top / 10000 - used));
}

TPerformResult InsertEnvelope(TDoc& doc, std::string_view address, std::string_view returnAddress,
                              bool forPrinting) {
    std::u16string wideAddress = Utf8ToWide(address), wideReturn = Utf8ToWide(returnAddress);
    uint8_t flag = forPrinting ? 1 : 0;
    return doc.Perform(otInsertEnvelope, {&wideAddress, &wideReturn, &flag});
}

namespace {

void CaretToEndOfMainText(TDoc& doc) {
    const int32_t last = doc.StoryCounts[0] - 1;
    const TPar* p = doc.GetParagraph(last);
    if (!p) return;
    // The document's last paragraph may end without a mark of its own (as read from a file):
    // the end is then after its last character.
    const std::string_view text = p->Companion.View();
    const bool marked = !text.empty() && static_cast<uint8_t>(text.back()) == scParagraphMark;
    doc.Selection->Clear();
    doc.Caret = {last, std::max(0, p->CharCount() - (marked ? 1 : 0)), 0, 0};
}

} // namespace

TPerformResult InsertEnvelopes(TDoc& doc, const std::vector<std::string>& addresses,
                               std::string_view returnAddress, bool forPrinting) {
    TPerformResult result = TPerformResult::Nothing;
    const std::u16string wideReturn = Utf8ToWide(returnAddress);
    uint8_t flag = forPrinting ? 1 : 0;
    for (size_t i = 0; i < addresses.size(); ++i) {
        CaretToEndOfMainText(doc);
        const std::u16string wideAddress = Utf8ToWide(addresses[i]);
        const TOpParams params{&wideAddress, &wideReturn, &flag};
        if (i == 0 || result != TPerformResult::Done) {
            result = doc.Perform(otInsertEnvelope, params);
        } else {
            constexpr uint8_t EnvelopeUndoName = 54;
            PerformJoined(doc, otInsertEnvelope, params, EnvelopeUndoName);
        }
    }
    return result;
}

bool EditEnvelopeStyleFont(int32_t styleId, const std::function<bool(TCharFormat& format)>& edit) {
    std::string& stored = Options().Internal.Envelopes.AddrFont;
    auto holder = std::make_unique<TDoc>(true);
    if (!LoadEnvelopeTemplate(*holder, stored)) {
        holder = std::make_unique<TDoc>(true);
        if (!LoadEnvelopeTemplate(*holder, DefaultEnvelopeStylesRtf)) return false;
    }
    TDoc& scratch = *holder;
    TStyle* style = scratch.Styles->Get(FindEnvelopeStyle(*scratch.Styles, styleId));
    if (!style) return false;
    TCharFormat format = style->CharFormat;
    if (!edit(format)) return false;
    for (int32_t word = 0; word < CHAR_FORMAT_WORDS; ++word)
        if (format[word] != UNDEFINED_VALUE) style->CharFormat[word] = format[word];
    TMemory rtf;
    TDocSavingOptions save;
    save.ToMemory = true;
    save.Memory = &rtf;
    save.Range = scratch.GetMainTextRange();
    save.Format = 0;
    // The template is kept whole: the compact form would drop what it needs.
    constexpr uint16_t SuperCompactSave = 0x0001;
    uint16_t& flags = Options().LoadSave.LoadSaveFlags;
    const uint16_t savedFlags = flags;
    flags = static_cast<uint16_t>(flags & ~SuperCompactSave);
    const uint8_t failed = scratch.Save(save);
    flags = savedFlags;
    if (failed != 0) return false;
    std::string text;
    for (char c : rtf.View())
        if (c != '\r' && c != '\n') text += c;
    stored = text;
    return true;
}

} // namespace vel
