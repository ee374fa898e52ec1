// Settings applied to the sections of an Apply-to scope: the page setup, column and note
// dialogs and the orientation command all go through ApplySectionSettingsToScope, which
// records the section breaks it needs and the settings in one operation.
//
// A break that would have to stand inside a table (a table split) is not made: a scope that
// needs one leaves that range unchanged.

#include "engine/ops/SectionScope.h"
#include "engine/model/DocHelpers.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"

#include <optional>
#include <vector>

namespace vel {

namespace {

// Everything the settings can touch, to tell afterwards whether anything changed.
struct TSectionSnapshot {
    struct TEntry {
        const TSection* Section;
        TSectionFormat Format;
        TPageSetup PageSetup;
        TNoteSettings Footnotes, Endnotes;
        bool operator==(const TEntry&) const = default;
    };
    std::vector<TEntry> Entries;
    int32_t Paragraphs = 0;
    TCharFormat References[2];
    bool operator==(const TSectionSnapshot&) const = default;
};

TSectionSnapshot TakeSnapshot(const TDoc& doc) {
    TSectionSnapshot s;
    for (const auto& section : doc.Sections)
        s.Entries.push_back({section.get(), section->Format, section->PageSetup, section->Footnotes,
                             section->Endnotes});
    s.Paragraphs = doc.ParagraphCount();
    s.References[0] = doc.NoteReferenceFormats[0];
    s.References[1] = doc.NoteReferenceFormats[1];
    return s;
}

int32_t CharCount(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p ? p->CharCount() : 0;
}

bool AtSectionStart(TDoc& doc, const TDocPosition& at) {
    const TSection* s = doc.GetSectionOfParagraph(at.Par);
    return at.Offset == 0 && s && s->FirstParagraph == at.Par;
}

// The end of a range is at its section's end from the last character of the section's last
// paragraph on.
bool AtSectionEnd(TDoc& doc, const TDocPosition& at) {
    const TSection* s = doc.GetSectionOfParagraph(at.Par);
    return !s || at.Par > s->LastParagraph ||
           (at.Par == s->LastParagraph && at.Offset >= CharCount(doc, at.Par) - 1);
}

// "This point forward": from the caret (or the start of its row) to the end of the main
// text, after a break at the caret unless it stands at its section's start.
std::optional<TDocRange> PointForwardRange(TDoc& doc) {
    TDocPosition at = doc.Caret;
    at.Page = at.Line = 0;
    if (InTable(doc, at.Par)) {
        TDocRange row, table;
        if (!doc.GetRowRange(at.Par, row) || !doc.GetTableRange(at.Par, table)) return std::nullopt;
        if (table.Start.Par < row.Start.Par) return std::nullopt; // would split the table
        at = {row.Start.Par, 0, 0, 0};
    }
    if (at.Offset >= CharCount(doc, at.Par) && at.Par + 1 < doc.StoryCounts[0])
        at = {at.Par + 1, 0, 0, 0};
    if (!AtSectionStart(doc, at)) {
        if (at.Offset > 0 && InTable(doc, at.Par)) return std::nullopt;
        doc.InsertSectionBreakAt(at);
        if (at.Offset > 0) at = {at.Par + 1, 0, 0, 0};
    }
    TDocRange range = doc.GetMainTextRange();
    range.Start = at;
    return range;
}

// "Selected text": one selected range made into sections of its own by breaks before and
// after it.
std::optional<TDocRange> SelectedTextRange(TDoc& doc, TDocRange r) {
    r.Start.Page = r.Start.Line = r.End.Page = r.End.Line = 0;
    if (r.Start.Offset >= CharCount(doc, r.Start.Par) && r.Start.Par < r.End.Par)
        r.Start = {r.Start.Par + 1, 0, 0, 0};
    // An end at the start of a paragraph ends the paragraph before.
    if (r.End.Offset == 0 && r.End.Par > r.Start.Par)
        r.End = {r.End.Par - 1, CharCount(doc, r.End.Par - 1), 0, 0};
    const bool breakBefore = !AtSectionStart(doc, r.Start);
    const bool breakAfter = !AtSectionEnd(doc, r.End);
    if ((breakBefore && InTable(doc, r.Start.Par)) || (breakAfter && InTable(doc, r.End.Par)))
        return std::nullopt; // would split a table
    if (breakBefore) {
        const int32_t count = CharCount(doc, r.Start.Par);
        doc.InsertSectionBreakAt(r.Start);
        if (r.Start.Offset > 0) {
            if (r.Start.Offset < count - 1) {
                if (r.End.Par == r.Start.Par) r.End.Offset -= r.Start.Offset;
                ++r.End.Par;
            } else if (r.End.Par == r.Start.Par) {
                r.End = {r.Start.Par + 1, 0, 0, 0};
            }
            r.Start = {r.Start.Par + 1, 0, 0, 0};
        }
    }
    if (breakAfter && !AtSectionEnd(doc, r.End)) {
        doc.InsertSectionBreakAt(r.End);
        // The break ends the paragraph the range ends in; a break at offset 0 joined it to
        // the paragraph before.
        if (r.End.Offset == 0 && r.End.Par > r.Start.Par) --r.End.Par;
        r.End.Offset = CharCount(doc, r.End.Par);
    }
    doc.Caret = r.Start;
    return r;
}

void ApplyToRange(TDoc& doc, const TDocRange& range, const TSectionSettings& settings) {
    switch (settings.Kind) {
    case TSectionSettings::SectionFormatKind:
        doc.FormatSections(range, settings.Format);
        return;
    case TSectionSettings::NoteSettingsKind:
        doc.ChangeNoteSettings(range, settings.Footnotes, settings.Endnotes,
                               settings.ReferenceFormats);
        return;
    default:
        break;
    }
    doc.ChangePageSettings(settings.PageSetup, range);
    // The new page setup starts and ends on a page boundary.
    const std::vector<TSection*> sections = doc.GetSectionsOfRange(range.Start.Par, range.End.Par);
    if (sections.empty()) return;
    TSection* first = sections.front();
    if (first->FirstParagraph > 0) {
        TSection* before = doc.GetSectionOfParagraph(first->FirstParagraph - 1);
        if (before && before != first && before->BreakType() == 0)
            doc.SetSectionBreakKind(before, 1);
    }
    TSection* last = sections.back();
    if (last->LastParagraph < doc.StoryCounts[0] - 1 && last->BreakType() == 0)
        doc.SetSectionBreakKind(last, 1);
}

} // namespace

void ApplySectionScopeCommand(TDoc& doc, const TOpParams& params) {
    const int32_t* scope = params.Get<int32_t>(0);
    const TDocRange* explicitRange = params.Get<TDocRange>(1);
    const TSectionSettings* settings = params.Get<TSectionSettings>(2);
    TOperation* operation = doc.GetCurrentOperation();
    if (!scope || !settings || !operation) return;
    switch (settings->Kind) {
    case TSectionSettings::PageSetupKind:
        operation->NameCode = 1;
        break;
    case TSectionSettings::NoteSettingsKind:
        operation->NameCode = 60;
        break;
    default:
        break;
    }
    const TSectionSnapshot before = TakeSnapshot(doc);

    TCompoundFragment copy(*doc.Selection);
    copy.Normalize();
    std::vector<TDocRange> selected;
    for (int32_t i = 0; i < copy.GetCount(); ++i)
        selected.push_back(copy.GetItem(i));
    if (!explicitRange && *scope == asSelectedText) doc.ClearSelection(0);

    auto apply = [&](const std::optional<TDocRange>& range) {
        if (range) ApplyToRange(doc, *range, *settings);
    };
    if (explicitRange) {
        apply(*explicitRange);
    } else {
        switch (*scope) {
        case asWholeDocument:
            apply(doc.GetMainTextRange());
            break;
        case asThisPointForward:
            apply(PointForwardRange(doc));
            break;
        case asSelectedText:
            for (auto it = selected.rbegin(); it != selected.rend(); ++it)
                apply(SelectedTextRange(doc, *it));
            break;
        case asThisSection:
            if (const TSection* s = doc.GetSectionOfParagraph(doc.Caret.Par))
                apply(TDocRange{{s->FirstParagraph, 0, 0, 0}, {s->FirstParagraph, 1, 0, 0}});
            break;
        case asSelectedSections:
            for (auto it = selected.rbegin(); it != selected.rend(); ++it)
                apply(*it);
            break;
        default:
            break;
        }
    }
    // Settings equal to those the sections had leave nothing to undo.
    if (TakeSnapshot(doc) == before) operation->Steps.clear();
}

bool TDoc::ApplySectionSettingsToScope(int32_t scope, const TDocRange* range,
                                       const TSectionSettings& settings) {
    const TPerformResult result = Perform(otApplySectionSettings, {&scope, range, &settings});
    return result == TPerformResult::Done || result == TPerformResult::NotRecorded;
}

void TDoc::InsertSectionBreakAt(TDocPosition position) {
    if (position.Offset >= CharCount(*this, position.Par)) position = {position.Par + 1, 0, 0, 0};
    position.Page = position.Line = 0;
    const int32_t count = CharCount(*this, position.Par);
    TMemory text;
    text.AppendString(std::string_view("\x0c\0\0", 3)); // a continuous break
    // The break takes the format of the text it stands in, as typing there would.
    ComputeInsertionFormat(position, false);
    PushFlagOn(flKeepTypingLanguage);
    InsertPlainText(text, position, 0);
    PopFlag();
    auto endsWithBreak = [&](int32_t paragraph) {
        const TPar* p = GetParagraph(paragraph);
        return p && p->GetSectionBreak() != nullptr;
    };
    auto startsWithBreak = [&](int32_t paragraph) {
        const TPar* p = GetParagraph(paragraph);
        return p && p->CharCount() == 1 && p->GetSectionBreak() != nullptr;
    };
    // The insertion leaves an empty paragraph behind at either end of a paragraph.
    if (position.Offset == 0) {
        if (position.Par > 0 && !endsWithBreak(position.Par - 1)) {
            const int32_t previous = position.Par - 1;
            DeleteText(nullptr, {previous, CharCount(*this, previous) - 1, 0, 0},
                       {position.Par, 0, 0, 0}, 0);
        }
    } else if (position.Offset == count - 1) {
        // The text keeps its last paragraph mark.
        if (position.Par + 2 < StoryCounts[0] && !startsWithBreak(position.Par + 2))
            DeleteText(nullptr, {position.Par + 1, 0, 0, 0}, {position.Par + 2, 0, 0, 0}, 0);
    }
}

} // namespace vel
