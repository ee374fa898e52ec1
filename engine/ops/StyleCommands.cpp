// The style commands. ApplyStyle gives paragraphs a paragraph style: with full, the style's
// character format goes over their text, except the attributes that vary inside a paragraph
// and that the style leaves open (so that bold words stay bold), the colour and underline
// of hyperlinks and the raised position of note references; the language never changes.
// FormatStyleList replaces the style sheet, UpdateStyleFromSelection redefines a style from
// the selection's formats, and ApplyFormatBrush applies what the format brush picked up,
// table row and cell formats included.

#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "engine/ops/AddedObjects.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <array>

namespace vel {

namespace {

bool SameFace(int32_t a, int32_t b) {
    const TFontManager* fonts = FontManager();
    const TRegFont* fa = fonts ? fonts->GetRegFont(a) : nullptr;
    const TRegFont* fb = fonts ? fonts->GetRegFont(b) : nullptr;
    return fa && fb ? fa->FontId == fb->FontId : a == b;
}

// Fields whose marks cut a paragraph into the spans that keep some words of their text.
bool IsHyperlink(const TField* f) {
    return f && f->Kind == fkField && f->Type == ftHyperlink;
}
bool IsNoteReference(const TField* f) {
    return f && (f->Kind == fkNoteReference || f->Kind == fkNoteNumberMark);
}

// Inside a table of contents, whose entries are hyperlinks that take the style's look.
bool InsideTableOfContents(const TDoc& doc, const TField* link) {
    auto before = [](const TDocPosition& a, const TDocPosition& b) {
        return a.Par < b.Par || (a.Par == b.Par && a.Offset <= b.Offset);
    };
    for (const TField* f : doc.FieldIndex.Fields)
        if (f->Kind == fkField && f->Type == ftTOC && before(f->Start, link->Start) &&
            before(link->End, f->End))
            return true;
    return false;
}

// How many hyperlinks and note references are open at a place of a paragraph.
struct TOpenSpans {
    int32_t Links = 0, Notes = 0;
};

TOpenSpans OpenAtStart(const TDoc& doc, int32_t paragraph) {
    TOpenSpans open;
    for (const TField* f : doc.FieldIndex.Fields) {
        if (f->Start.Par >= paragraph || f->End.Par < paragraph) continue;
        if (IsHyperlink(f) && !InsideTableOfContents(doc, f)) ++open.Links;
        if (IsNoteReference(f)) ++open.Notes;
    }
    return open;
}

// Follows a mark record; true when it starts or ends a hyperlink or a note reference.
bool FollowMark(const TDoc& doc, const uint8_t* record, TOpenSpans& open) {
    const uint8_t code = RecordCode(record);
    if (code != ccMarkStart && code != ccMarkEnd) return false;
    const TField* f = TField::ResolveFor(static_cast<THandle>(RecordValue(record)), &doc).Own();
    const int32_t step = code == ccMarkStart ? 1 : -1;
    if (IsHyperlink(f) && !InsideTableOfContents(doc, f)) {
        open.Links = std::max(0, open.Links + step);
        return true;
    }
    if (IsNoteReference(f)) {
        open.Notes = std::max(0, open.Notes + step);
        return true;
    }
    return false;
}

// The words a hyperlink's or a note reference's own look sets, which a style leaves alone.
bool KeptInside(int w, const TOpenSpans& open) {
    return (open.Links > 0 && (w == cfColor || w == cfUnderline)) ||
           (open.Notes > 0 && w == cfVertPos);
}

// The character attributes whose value changes inside the paragraph, sampled at the start
// of each run of text that does not begin with a space and at each wide character. The look
// of links and note references is no variation: it stays whatever the style says.
std::array<bool, CHAR_FORMAT_WORDS> VaryingAttributes(const TDoc& doc, int32_t paragraph) {
    std::array<bool, CHAR_FORMAT_WORDS> varies{}, seen{};
    TCharFormat running = DefaultCharFormat, sampled{};
    TOpenSpans open = OpenAtStart(doc, paragraph);
    auto sample = [&] {
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
            const auto k = static_cast<size_t>(w);
            if (KeptInside(w, open)) continue;
            if (seen[k] && running[w] != sampled[w] &&
                !(w == cfFont && SameFace(running[w], sampled[w])))
                varies[k] = true;
            sampled[w] = running[w];
            seen[k] = true;
        }
    };
    const TPar& p = *doc.GetParagraph(paragraph);
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            if (b[o] != ' ') sample();
            o += run;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        FollowMark(doc, b + o, open);
        if (IsAttributeCode(code)) running[code] = RecordValue(b + o);
        if (code == ccWideChar) sample();
        o += RECORD_SIZE;
    }
    return varies;
}

// A part of a paragraph and whether it lies inside a hyperlink and a note reference.
struct TStyleSpan {
    int32_t From, To;
    TOpenSpans Open;
};

std::vector<TStyleSpan> StyleSpans(const TDoc& doc, int32_t paragraph) {
    TOpenSpans open = OpenAtStart(doc, paragraph);
    std::vector<TStyleSpan> spans;
    const TPar& p = *doc.GetParagraph(paragraph);
    int32_t character = 0, spanStart = 0;
    auto cut = [&] {
        if (character > spanStart) spans.push_back({spanStart, character, open});
        spanStart = character;
    };
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            character += run;
            o += run;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        TOpenSpans next = open;
        if (FollowMark(doc, b + o, next)) {
            cut();
            open = next;
        }
        if (OccupiesPosition(code)) ++character;
        o += RECORD_SIZE;
    }
    cut();
    return spans;
}

} // namespace

void TDoc::ApplyStyle(const TCompoundFragment* fragment, const TDocRange* range, int32_t style,
                      bool full, const TCharFormat* charOverride, const TParFormat* parOverride) {
    const TStyle* definition = Styles ? Styles->Get(style) : nullptr;
    if (!definition) return;
    TCharFormat explicitChar = UndefinedCharFormat, completeChar = DefaultCharFormat;
    TParFormat completePar = DefaultParFormat;
    if (full) {
        definition->ResolveFormat(&explicitChar, nullptr, rfFromUndefined);
        definition->ResolveFormat(&completeChar, nullptr, 0);
        definition->ResolveFormat(nullptr, &completePar, rfListIndents);
        if (charOverride) completeChar = *charOverride;
        if (parOverride) completePar = *parOverride;
        completeChar[cfLanguage] = UNDEFINED_VALUE;
        // A style knows nothing of tables: a paragraph stays in its table or out of it.
        completePar[paInTable] = UNDEFINED_VALUE;
        SetFlag(flTypingFormatPending, false);
    }
    completePar[paStyle] = style;
    const std::vector<TDocRange> ranges = FormattingRanges(*this, fragment, range);
    if (full) {
        RebuildFieldIndex();
        for (const TDocRange& r : ranges) {
            const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
            for (int32_t i = std::max(0, r.Start.Par); i <= last; ++i) {
                TPar& p = *GetParagraph(i);
                if (IsRowEndParagraph(i) || p.CharCount() == 0) continue;
                p.NormalizeControls();
                TCharFormat request = completeChar;
                const auto varies = VaryingAttributes(*this, i);
                for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                    if (varies[static_cast<size_t>(w)] && explicitChar[w] == UNDEFINED_VALUE)
                        request[w] = UNDEFINED_VALUE;
                for (const TStyleSpan& span : StyleSpans(*this, i)) {
                    TCharFormat part = request;
                    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                        if (KeptInside(w, span.Open)) part[w] = UNDEFINED_VALUE;
                    const TDocRange text{{i, span.From, 0, 0}, {i, span.To, 0, 0}};
                    FormatFont(nullptr, &text, part, 0);
                }
            }
        }
    }
    TParFormat request = UndefinedParFormat;
    if (full)
        request = completePar;
    else
        request[paStyle] = style;
    for (const TDocRange& r : ranges)
        FormatParagraphs(nullptr, &r, request);
}

void TDoc::FormatStyleList(const TCompoundFragment* fragment, const TDocRange* range,
                           std::unique_ptr<TFormatStyleListInfo> info) {
    if (!info) return;
    for (size_t i = 0; i < info->ChangedLists.size() && i < Lists.size(); ++i) {
        const TAutoList* changed = info->ChangedLists[i].get();
        if (changed && !Lists[i]->SameAs(*changed, 0))
            ChangeListDefinition(Lists[i].get(), *changed);
    }
    // With update-that-style the step updates the style itself; otherwise the style named
    // is applied afterwards.
    const int32_t apply = info->UpdateThatStyle ? -1 : info->UpdateStyle;
    if (info->NewStyles) {
        auto step = std::make_unique<TFormatStyleListOperation>(this, std::move(info));
        step->Redo();
        AddSubOperation(std::move(step));
    }
    if (apply >= 0) ApplyStyle(fragment, range, apply, true);
    KeepCaretAndSelection(*this);
}

bool TDoc::UpdateStyleFromSelection(int32_t styleIndex) {
    if (!Styles) return false;
    if (styleIndex == -1) {
        styleIndex = SelectionParFormat[paStyle];
        if (styleIndex == UNDEFINED_VALUE) {
            ShowInfoMessage("The \"update style\" operation can only be applied to a selection "
                            "of paragraphs of the same style.");
            return false;
        }
    }
    const TStyle* style = Styles->Get(styleIndex);
    if (!style) return false;
    // The selection's formats, kept where they differ from what the style inherits.
    TCharFormat baseChar = DefaultCharFormat;
    TParFormat basePar = DefaultParFormat;
    if (const TStyle* base = Styles->Get(style->BaseStyle))
        base->ResolveFormat(&baseChar, &basePar, 0);
    TCharFormat newChar = UndefinedCharFormat;
    TParFormat newPar = UndefinedParFormat;
    for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (SelectionCharFormat[w] != UNDEFINED_VALUE && SelectionCharFormat[w] != baseChar[w])
            newChar[w] = SelectionCharFormat[w];
    for (int w = 0; w < PAR_FORMAT_WORDS; ++w)
        if (SelectionParFormat[w] != UNDEFINED_VALUE && SelectionParFormat[w] != basePar[w])
            newPar[w] = SelectionParFormat[w];
    newPar[paStyle] = styleIndex;
    if (style->IsHeading()) newPar[paOutlineLevel] = style->BuiltInId - 1;
    newChar[cfLanguage] = UNDEFINED_VALUE;
    newPar[paInTable] = UNDEFINED_VALUE;

    if (TAutoList* list = ListOfFormat(*this, SelectionParFormat)) {
        // The list level takes the selection's indents. While paragraphs of other styles
        // use the list as it is, the style gets a copy of its own instead.
        int32_t level = SelectionParFormat[paListLevel];
        if (list->IsSingleLevel() || level < 0 || level >= TAutoList::LEVEL_COUNT) level = 0;
        const TParFormat& levelFormat = list->Levels[static_cast<size_t>(level)].ParFormat;
        auto indent = [&](int word) {
            return SelectionParFormat[word] != UNDEFINED_VALUE ? SelectionParFormat[word]
                                                               : basePar[word];
        };
        const int32_t firstIndent = indent(paFirstIndent), leftIndent = indent(paLeftIndent);
        bool others = false;
        for (const TPar* p : Paragraphs) {
            if (ListOfFormat(*this, p->Format) != list || p->Format[paStyle] == styleIndex)
                continue;
            const TStyle* own = Styles->Get(p->Format[paStyle]);
            if (!own || !own->HasList()) {
                others = true;
                break;
            }
        }
        const bool differs =
            levelFormat[paFirstIndent] != firstIndent || levelFormat[paLeftIndent] != leftIndent;
        if (differs || others) {
            auto copy = std::make_unique<TAutoList>();
            copy->Assign(*list);
            copy->Levels[static_cast<size_t>(level)].ParFormat[paFirstIndent] = firstIndent;
            copy->Levels[static_cast<size_t>(level)].ParFormat[paLeftIndent] = leftIndent;
            if (others) {
                // The copy is the style's own from now on; undo takes it out again.
                auto added = std::make_unique<TAddedObjectsStep>(this);
                TAutoList* own = AddList(std::move(copy));
                added->Lists.push_back(own);
                AddSubOperation(std::move(added));
                newPar[paList] = static_cast<int32_t>(own->Handle());
            } else
                ChangeListDefinition(list, *copy);
        }
    }
    if (newChar == style->CharFormat && newPar == style->ParFormat) return false;

    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = std::make_unique<TStyleList>(this);
    info->NewStyles->Assign(*Styles);
    TStyle* changed = info->NewStyles->Get(styleIndex);
    changed->CharFormat = newChar;
    changed->ParFormat = newPar;
    info->ChangedStyles.push_back(styleIndex);
    Styles->GetDerivedStyles(styleIndex, info->ChangedStyles, true);
    FormatStyleList(nullptr, nullptr, std::move(info));
    return true;
}

void TDoc::ApplyFormatBrush() {
    const TFormatBrushState& brush = FormatBrushState();
    TPooledFragment ranges(CopySelectionOrCaretParagraph());
    if (!brush.StyleName.empty()) {
        const int32_t style = Styles ? Styles->IndexOfDisplayName(brush.StyleName) : -1;
        if (style >= 0) ApplyStyle(ranges.get(), nullptr, style, true);
        return;
    }
    FormatFont(nullptr, nullptr, brush.CharFormat, 0);
    if (brush.ParFormat != UndefinedParFormat)
        FormatParagraphs(ranges.get(), nullptr, brush.ParFormat);

    // Table formatting: the rows and cells of the selection take the brush's.
    const bool inOneTable = IsSelectionInOneTable();
    const bool wholeRowsOrColumns = brush.TableSelectionKind == 2 || brush.TableSelectionKind == 3;
    if (brush.Rows.empty() || !inOneTable || (!wholeRowsOrColumns && IsAtTableRowEnd())) return;
    TPooledFragment cells;
    cells->Assign(*ranges);
    SplitFragmentsAtCells(*cells);
    std::vector<TTableRow*> rows;
    std::vector<std::vector<int32_t>> rowCells;
    int32_t tableParagraph = -1;
    for (int32_t k = 0; k < cells->GetCount(); ++k) {
        const TDocRange& r = cells->GetItem(k);
        for (int32_t i = r.Start.Par; i <= r.End.Par; ++i) {
            TTableRow* row = GetTableRow(i);
            if (!row) continue;
            if (tableParagraph < 0) tableParagraph = i;
            const auto at = std::find(rows.begin(), rows.end(), row);
            const size_t index = static_cast<size_t>(at - rows.begin());
            if (at == rows.end()) {
                rows.push_back(row);
                rowCells.emplace_back();
            }
            const int32_t cell = GetCellIndex(i);
            std::vector<int32_t>& list = rowCells[index];
            if (cell >= 0 && cell < row->CellCountClamped() &&
                std::find(list.begin(), list.end(), cell) == list.end())
                list.push_back(cell);
        }
    }
    std::vector<TRowFormat> formats;
    for (size_t i = 0; i < rows.size(); ++i) {
        TRowFormat f = rows[i]->Format;
        const TRowFormat& b = brush.Rows[std::min(i, brush.Rows.size() - 1)];
        if (wholeRowsOrColumns) {
            f.CantSplit = b.CantSplit;
            f.HeadingRow = b.HeadingRow;
            f.Alignment = b.Alignment;
            f.LeftEdge = b.LeftEdge;
            f.CellPadding = b.CellPadding;
        }
        std::vector<int32_t>& list = rowCells[i];
        std::sort(list.begin(), list.end());
        // Brush cells are taken in order; the last one repeats over the remaining cells.
        const int32_t brushCells = std::clamp(b.CellCount, 0, MAX_ROW_CELLS);
        int32_t j = 0;
        for (int32_t cell : list) {
            if (brushCells == 0) break;
            const TCellRecord& from = b.Cells[static_cast<size_t>(j)];
            if (!(from.Merged && !from.MergeFirst)) {
                TCellRecord& to = f.Cells[static_cast<size_t>(cell)];
                to.Padding = from.Padding;
                to.VerticalAlignment = from.VerticalAlignment;
                to.Borders = from.Borders;
                to.Shading = from.Shading;
                to.Further[fwPatternColor] = from.Further[fwPatternColor];
                to.Further[fwShadingPercent] = from.Further[fwShadingPercent];
            }
            if (j < brushCells - 1) ++j;
        }
        formats.push_back(f);
    }
    FormatRows(rows, formats, tableParagraph);
}

} // namespace vel
