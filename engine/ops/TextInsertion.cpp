// The write path for new text: a prepared run buffer (InsertRunBuffer) or plain ANSI or
// UTF-16 text (InsertPlainText) goes in as one text step, with the field marks at the
// insertion point carried behind it, smart spacing at its junctions, font fallback for
// characters the font cannot show and the note texts kept in the order of their references.

#include "core/CharTables.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/SpacingRules.h"
#include "engine/ops/UndoSteps.h"
#include "platform/gdi/Font.h"
#include "platform/text/Locale.h"
#include "ui/FontFiles.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <set>

namespace vel {

namespace {

// ---- hyperlinks whose text is their address ----

std::u16string RangeText(TDoc& doc, const TDocRange& range) {
    TPar* p = doc.GetParagraph(range.Start.Par);
    if (!p) return {};
    p->BuildWideText();
    const auto* w = reinterpret_cast<const char16_t*>(p->WideText.Bytes());
    // A range that ends in another paragraph is read to the end of its first paragraph. The clamps
    // keep both offsets inside the text and the end at or behind the start.
    const int32_t end = range.End.Par == range.Start.Par ? range.End.Offset : p->CharCount();
    const int32_t start = std::clamp(range.Start.Offset, 0, p->CharCount());
    return std::u16string(w + start, w + std::clamp(end, start, p->CharCount()));
}

std::u16string DisplayedAddress(const THyperlinkInfo& link) {
    // Address "a.htm" with location "x" reads "a.htm#x"; this is the form the link's text is
    // compared with.
    return link.Location.empty() ? link.Address : link.Address + u"#" + link.Location;
}

} // namespace

// Call this before the edit, while the text of a link can still equal its address, and hand the
// result to FollowHyperlinkTexts after the edit. A field whose range is exactly the given one is
// left out, as is one that spans paragraphs.
std::vector<TField*> CollectFollowingHyperlinks(TDoc& doc, const TDocRange& range) {
    std::vector<TField*> candidates, out;
    doc.CollectFieldsInRange(range, candidates);
    for (TField* f : candidates) {
        if (f->Kind != fkField || f->Type != ftHyperlink) continue;
        TDocRange r;
        if (!doc.GetFieldRange(f, r) || r.Start.Par != r.End.Par || SameFragments(r, range))
            continue;
        // A link that does not overlap the range still counts when the range starts inside it or
        // at its edge, as when text is typed at the end of an address.
        if (!IntersectFragments(nullptr, r, range) && !PosInFragmentInclusive(range.Start, r))
            continue;
        THyperlinkInfo link;
        ParseHyperlinkField(f->Instruction, link);
        if (RangeText(doc, r) == DisplayedAddress(link)) out.push_back(f);
    }
    return out;
}

void FollowHyperlinkTexts(TDoc& doc, const std::vector<TField*>& links) {
    for (TField* f : links) {
        TDocRange r;
        // The edit may have removed a collected field, so the pointer is looked up among the
        // document's own fields before anything is read through it.
        if (std::none_of(doc.Fields.begin(), doc.Fields.end(),
                         [&](const auto& own) { return own.get() == f; }) ||
            !doc.GetFieldRange(f, r))
            continue;
        THyperlinkInfo link;
        ParseHyperlinkField(f->Instruction, link);
        const std::u16string text = RangeText(doc, r);
        if (text == DisplayedAddress(link)) continue;
        // The address follows the text: what stands before "#" is the address, the rest
        // the bookmark; a tip that repeated the old text repeats the new one.
        const size_t hash = text.find(u'#');
        // Text without "#" gives npos, and substr then takes the whole text as the address.
        // "a.htm#b" splits at 5 into "a.htm" and "b".
        const std::u16string address = text.substr(0, hash);
        const std::u16string location = hash == std::u16string::npos ? u"" : text.substr(hash + 1);
        const std::u16string tip = link.Tooltip == DisplayedAddress(link) ? text : link.Tooltip;
        auto step = std::make_unique<TChangeFieldPropsOperation>(
            &doc, f, f->Type, BuildHyperlinkField(address, location, tip));
        step->Redo();
        doc.AddSubOperation(std::move(step));
    }
}

// The order matters: links are collected and field marks detached before the text step, marks go
// back before spacing is fixed, and links and notes follow last, when the text is final. Flag
// 0x0001 leaves out the closing FormatAfter records, 0x0002 selects the inserted text, 0x0004 sets
// Structure to 0 and 0x0020 turns on smart spacing.
void TDoc::InsertRunBuffer(const TMemory& runs, const TDocPosition& position, int32_t parMarks,
                           uint8_t story, int32_t flags, THeldObjects* newObjects) {
    std::vector<TField*> links;
    if (parMarks == 0)
        links = CollectFollowingHyperlinks(*this,
                                           {position, {position.Par, position.Offset + 1, 0, 0}});
    // A caller that detached the marks itself also puts them back, so this call must do neither.
    const bool callerHoldsMarks = Flag(flInsertionKeepsMarks);
    if (!callerHoldsMarks) DetachFieldMarks(position, position, true);

    auto step = std::make_unique<TInsDelOperation>(this, 0);
    step->Held = runs;
    if (!(flags & 0x0001)) AppendFormatRecords(step->Held, FormatAfter);
    step->StartPar = position.Par;
    step->StartOffset = position.Offset;
    step->Story = story;
    step->ParCount = parMarks;
    step->Structure = (flags & 0x0004) ? 0 : 1;
    if (newObjects) step->Adopt(std::move(*newObjects));
    step->Redo();
    // Read now, because the step is moved into the undo record two lines below and the local
    // pointer is then empty.
    const TDocPosition end = step->PositionAfter();
    GetPostActions().Selection->Clear();
    AddSubOperation(std::move(step));

    TDocPosition caret = end;
    if (!(flags & 0x0020)) {
        if (!callerHoldsMarks) ReattachFieldMarks(end, end);
        if (flags & 0x0002)
            GetPostActions().Selection->SetSingle(position.Par, position.Offset, end.Par,
                                                  end.Offset);
    } else {
        if (!callerHoldsMarks) ReattachFieldMarks(end, end);
        // The end junction comes first: a space added or removed at the start would shift the end
        // offset before it was used.
        TSpacingFix atEnd, atStart;
        FixSpacingAtJunction(end, atEnd);
        const bool samePar = position.Par == end.Par;
        // When the spaces removed at the end reach back to the insertion point, both junctions are
        // the same place. One space typed at 5 ends at 6; with one removed, 5 >= 5 skips the
        // second fix.
        const bool skipStart = samePar && position.Offset >= end.Offset - atEnd.RemovedBefore;
        if (!skipStart) FixSpacingAtJunction(position, atStart);
        // Four characters inserted at 5 end at 9. With a space added at both junctions the caret
        // becomes 10 and then 11, and the selection runs from 6 to 10, without the added spaces.
        caret = {end.Par, end.Offset + atEnd.Inserted - atEnd.RemovedBefore, 0, 0};
        if (samePar)
            caret.Offset -= atStart.RemovedBefore + atStart.RemovedAfter - atStart.Inserted;
        if (flags & 0x0002) {
            const int32_t from = position.Offset + atStart.Inserted - atStart.RemovedBefore;
            GetPostActions().Selection->SetSingle(position.Par, from, caret.Par,
                                                  caret.Offset - atEnd.Inserted);
        }
    }
    // Set here again because the spacing fixes may have run nested insertions that placed the
    // caret themselves.
    Caret.Par = caret.Par;
    Caret.Offset = caret.Offset;
    GetPostActions().Caret = caret;
    FollowHyperlinkTexts(*this, links);
    ReorderNotes();
}

// ---- plain text ----

namespace {

// The registered font shows the character (its list is built once and kept).
bool FontHasCharacter(TFontManager& fonts, int32_t index, char16_t character) {
    TRegFont* font = fonts.GetRegFont(index);
    if (!font) return false;
    // An engaged but empty list counts as built: a font that could not be created is not tried
    // again and shows no character.
    if (!font->SupportedCharacters) {
        TFormatWords format{};
        std::copy(DefaultCharFormat.W.begin(), DefaultCharFormat.W.end(), format.begin());
        format[cfFont] = index;
        format[cfSize] = -16; // the em in pixels; any size lists the same characters
        std::vector<int32_t> list;
        bool hasCmap = false;
        if (auto gdiFont = gdi::TGdiFont::Create(fonts.MakeLogFont(format)))
            ListFontCharacters(*gdiFont, list, hasCmap);
        // binary_search below needs the list in ascending order.
        std::sort(list.begin(), list.end());
        font->SupportedCharacters = std::move(list);
    }
    return std::binary_search(font->SupportedCharacters->begin(), font->SupportedCharacters->end(),
                              static_cast<int32_t>(character));
}

} // namespace

// Tries the format's own font first, then the fonts used in the document from the last paragraph
// to the first, four common names, the font history and at last every family. The first that shows
// the character wins; an empty string means that none does.
std::string TDoc::FindFontForCharacter(char16_t character, const TCharFormat& format) {
    TFontManager* fonts = FontManager();
    if (!fonts) return {};
    std::set<std::string> tried;
    std::string found;
    // A name counts once, resolved to the installed family that stands for it.
    auto tryName = [&](std::string name) {
        if (!found.empty() || name.empty()) return;
        int32_t index = fonts->FindOrAddFont(name, ANSI_CHARSET, false);
        const TRegFont* font = fonts->GetRegFont(index);
        if (!font) return;
        // A font that is only named in the document cannot be drawn with, so the test goes to its
        // substitute, and the substitute's name is what gets returned.
        if (!font->Installed) {
            name = fonts->FindSubstituteFont(name, true);
            if (name.empty()) return;
            index = fonts->FindOrAddFont(name, ANSI_CHARSET, false);
        }
        // The key is in lower case, so "arial" and "Arial" cost one test between them.
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(), [](char c) {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
        if (!tried.insert(key).second) return;
        if (FontHasCharacter(*fonts, index, character)) found = name;
    };
    auto tryIndex = [&](int32_t index) {
        if (const TRegFont* font = fonts->GetRegFont(index)) tryName(font->GetName());
    };
    tryIndex(format[cfFont]);
    for (int32_t i = ParagraphCount() - 1; i >= 0 && found.empty(); --i) {
        const TPar& p = *Paragraphs[static_cast<size_t>(i)];
        const uint8_t* b = p.RunBuffer.Bytes();
        for (int32_t o = 0; o < p.RunBuffer.Size && found.empty();) {
            // A zero byte starts a record of fixed size; anything else starts a text run, which is
            // skipped by its own length so that its characters are not read as records.
            if (b[o] != 0) {
                o += TextRunLength(b + o, p.RunBuffer.Size - o);
                continue;
            }
            if (RecordCode(b + o) == cfFont) tryIndex(RecordValue(b + o));
            o += RECORD_SIZE;
        }
    }
    for (const char* name : {"Arial", "Times New Roman", "Arial Unicode MS", "Symbol"})
        tryName(name);
    for (const std::string& name : fonts->FontHistory)
        tryName(name);
    for (int32_t i = 0; i < fonts->FamilyCount() && found.empty(); ++i)
        tryName(fonts->Family(i).Name);
    return found;
}

// Translates the text into a run buffer that opens with TypingFormat and closes with the change to
// FormatAfter. That is why InsertRunBuffer gets 0x0001, which stops it from adding the closing
// records again. Flag 0x0800 marks the text as UTF-16, and 0x4000 drops the special treatment of
// breaks inside a table.
void TDoc::InsertPlainText(const TMemory& text, const TDocPosition& position, int32_t flags) {
    TMemory out;
    AppendFormatRecords(out, TypingFormat);
    TCharFormat running = TypingFormat;
    const bool wide = (flags & 0x0800) != 0;
    std::u16string units;
    std::string bytes;
    std::vector<int32_t> runEnds;
    std::vector<uint32_t> codePages;
    if (wide) {
        units.assign(reinterpret_cast<const char16_t*>(text.Bytes()),
                     static_cast<size_t>(text.Size / 2));
        // The loop reads units[i] beside bytes[i], so it relies on one byte for each UTF-16 unit,
        // also where a unit has no code page.
        bytes = WideToAnsiRuns(units, runEnds, codePages);
    } else {
        bytes.assign(text.View());
    }
    const TPar* target = GetParagraph(position.Par);
    const bool inTable = target && target->Format[paInTable] && !(flags & 0x4000);
    auto setFont = [&](int32_t font) {
        if (font == running[cfFont]) return;
        running[cfFont] = font;
        AppendControlRecord(out, cfFont, font);
    };
    auto afterParagraphEnd = [&] {
        out.AppendByte(HELD_PARAGRAPH_END);
        // Each paragraph of a run buffer starts from the default format.
        AppendFormatChange(out, DefaultCharFormat, running);
    };
    // Owns the new sections until InsertRunBuffer hands them to the step; the buffer itself
    // carries only their handles.
    THeldObjects newSections;
    bool firstBreak = true;
    bool endsWithBreak = false; // the text ends in a page, column or section break
    int32_t parMarks = 0, produced = 0;
    size_t run = 0;
    const int32_t baseFont = running[cfFont];
    const int32_t n = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < n; ++i) {
        // With run ends 3 and 5, run becomes 1 at i = 3 and 2 at i = 5. The >= catches an end that
        // was jumped over when a line-break pair took two characters.
        if (wide && (i == 0 || (run < runEnds.size() && i >= runEnds[run]))) {
            if (i > 0) ++run;
            // The variant is derived from the starting font, not from the running one, so charset
            // changes do not build on each other.
            if (run < codePages.size() && codePages[run] != NoCodePage)
                setFont(FontVariant(baseFont, CodePageToCharset(codePages[run])));
        }
        const uint8_t b = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        const char16_t unit = wide ? units[static_cast<size_t>(i)] : b;
        if (b == 13 || b == 10) {
            const uint8_t next =
                i + 1 < n ? static_cast<uint8_t>(bytes[static_cast<size_t>(i + 1)]) : 0;
            // CR LF and LF CR make one paragraph end, while two equal codes in a row make two.
            if ((b == 13 && next == 10) || (b == 10 && next == 13)) ++i;
            AppendControlRecord(out, ccSpecialChar, scParagraphMark);
            endsWithBreak = false;
            afterParagraphEnd();
            ++parMarks;
            ++produced;
            continue;
        }
        // Takes three characters: 12, a zero and the break type, which is clamped, so a type of 7
        // becomes 3. In a table, or with fewer characters left, the 12 goes on to the special
        // codes below.
        if (b == 12 && i + 2 < n && bytes[static_cast<size_t>(i + 1)] == 0 && !inTable) {
            // A section break of the type that follows: the new section ends at the break.
            const TSection* own = GetSectionOf(position.Par);
            auto section = std::make_unique<TSection>(this);
            section->SetDefaults();
            if (own) section->AssignFormat(*own);
            section->Format[sfBreakType] =
                std::clamp<int32_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(i + 2)]), 0, 3);
            // Only the first break does this. Emptying every slot of the old section keeps the two
            // sections from holding the same header and footer fields.
            if (firstBreak && own) {
                // It takes the headers and footers of the section it is cut from, which then
                // shows them as the previous section's.
                section->HeaderFooter = own->HeaderFooter;
                TSection* mutableOwn = GetSectionOfParagraph(position.Par);
                auto step = std::make_unique<TChangeSectHeadersOperation>(
                    this, mutableOwn, std::array<TField*, HEADER_FOOTER_SLOTS>{});
                step->Redo();
                AddSubOperation(std::move(step));
            }
            firstBreak = false;
            endsWithBreak = true;
            // The handle has to be read before the section is moved into the list on the next
            // line.
            AppendControlRecord(out, ccSectionBreak, static_cast<int32_t>(section->Handle()));
            newSections.Sections.emplace_back(-1, std::move(section));
            afterParagraphEnd();
            ++parMarks;
            ++produced;
            i += 2;
            continue;
        }
        // ANSI bytes and control codes are looked up in InputToSpecialCode, other wide characters
        // by CharToSpecialCode, where 255 means an ordinary character.
        uint8_t special = 0;
        if (wide && b >= 32) {
            const uint8_t code = CharToSpecialCode(unit);
            if (code != 255 && unit != 9) special = code;
        } else if (!wide || b < 32) {
            special = InputToSpecialCode[b];
        }
        if (special) {
            // A page or column break inside a table becomes a line break, so it does not set
            // endsWithBreak either.
            if (inTable && (special == scPageBreak || special == scColumnBreak))
                special = scLineBreak;
            AppendControlRecord(out, ccSpecialChar, special);
            endsWithBreak = special == scPageBreak || special == scColumnBreak;
            ++produced;
            continue;
        }
        // Control codes without a special meaning are dropped and not counted, so text made of
        // nothing else ends at the produced == 0 test and leaves no undo step.
        if (b < 32) continue;
        endsWithBreak = false;
        if (!wide) {
            out.AppendByte(b);
            ++produced;
            continue;
        }
        // A character the font lacks keeps the font: painting draws it with a face that has
        // it, and the text typed after it stays in the user's font.
        const bool noPage = run >= codePages.size() || codePages[run] == NoCodePage;
        // A character outside the code pages is stored as a record with its UTF-16 unit; the
        // others are one byte, read in the charset of the running font.
        if (noPage)
            AppendControlRecord(out, ccWideChar, unit);
        else
            out.AppendByte(b);
        ++produced;
    }
    AppendFormatChange(out, running, FormatAfter);
    if (produced == 0) {
        GetPostActions().Caret = position;
        return;
    }
    // A break typed where a bookmark starts goes before it: the bookmarked text moves to the
    // new page or column with its mark, as a heading that a reference points at must.
    if (endsWithBreak) PushFlagOn(flDetachBookmarks);
    InsertRunBuffer(out, position, parMarks,
                    static_cast<uint8_t>(GetStoryOfParagraph(position.Par)), flags | 0x0001,
                    &newSections);
    if (endsWithBreak) PopFlag();
}

// ---- smart spacing ----

namespace {

bool IsSpaceKind(uint8_t c) {
    return c == 32 || c == scNonBreakingSpace || (c >= scEnSpace && c <= scQuarterEmSpace);
}

char TimeSeparator() {
    // Looked up once, at the first call. A locale whose separator is longer than one character, or
    // cannot be read, gets a colon.
    static const char separator = [] {
        TLocaleDateData data;
        if (GetLocaleDateData(LOCALE_USER_DEFAULT, data) && data.TimeSeparator.size() == 1)
            return data.TimeSeparator[0];
        return ':';
    }();
    return separator;
}

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// A field or bookmark mark stands right before the character at the offset.
bool MarkAt(const TPar& p, int32_t offset) {
    // Walks the records that take up no position, from behind the previous character up to the one
    // at the offset, and stops at text or at a record that occupies a position.
    const uint8_t* b = p.RunBuffer.Bytes();
    for (int32_t o = ByteAfterCharBefore(p, offset);
         o + RECORD_SIZE <= p.RunBuffer.Size && b[o] == 0 && !OccupiesPosition(RecordCode(b + o));
         o += RECORD_SIZE)
        if (IsMarkCode(RecordCode(b + o))) return true;
    return false;
}

// Operator signs take no space after them when typed against text, but a space the user
// already put after one ("x = ") belongs to the text and is kept.
bool IsOperatorSign(uint8_t c) {
    return c == '*' || c == '+' || c == '-' || c == '/' || c == '=' || c == '^' || c == '~';
}

bool SpaceWanted(uint8_t before, uint8_t after) {
    // The classes are 0 space, 1 opening, 2 closing and 3 other. Two plain characters (3, 3) want
    // a space between them; a plain one before a closing one (3, 2) does not, nor does an opening
    // one before a plain one (1, 3).
    return (before == 2 || before == 3) && (after == 1 || after == 3);
}

} // namespace

// Slot 0 gets the class of the character before the position and slot 1 that of the character at
// it. Slots 2 to 4 are flags: opening, closing or paragraph end, and neither. All stay 0 when
// there is no paragraph.
void TDoc::GetSpacingContext(int32_t paragraph, int32_t offset, uint8_t context[5]) const {
    const TPar* p = GetParagraph(paragraph);
    std::fill(context, context + 5, 0);
    if (!p) return;
    const int32_t length = p->CharCount();
    const uint8_t* c = p->Companion.Bytes();
    // A position at the paragraph's end stands before its paragraph mark.
    const int32_t last = length > 0 ? length - 1 : 0;
    // In a paragraph of six characters the mark is at 5, so offset 6 is read as 5. That place has
    // the closing class, which keeps a space from being put before the mark.
    offset = std::clamp(offset, 0, last);
    const TSpacingRules rules = SpacingRulesFor(GetLanguageAt(*p, offset));
    std::array<uint8_t, 256> opening = rules.Opening, closing = rules.Closing;
    // The language decides which way quotes face, so the class tables are copied and adjusted;
    // style 3 makes 171 and 187 trade places.
    if (rules.QuoteStyle == 2) opening[147] = closing[148];
    if (rules.QuoteStyle == 3) {
        std::swap(opening[171], opening[187]);
        std::swap(closing[171], closing[187]);
    }
    auto isOpeningQuote = [&](uint8_t ch) {
        return ch == 132 || (ch == 147 && rules.QuoteStyle != 2) || ch == 171 ||
               (ch == 187 && rules.QuoteStyle == 3);
    };
    // Straight and single quotes read as the double quote they stand for.
    auto resolve = [&](int32_t i) -> uint8_t {
        const uint8_t ch = c[i];
        if (ch == 145) return 147;
        if (ch == 146) return 148;
        if (ch != 34 && ch != 39) return ch;
        // A straight quote opens at the start of the paragraph, after a space or after an opening
        // character that is not itself a quote. Anywhere else it closes.
        if (i > 0) {
            const uint8_t before = c[i - 1];
            if (!IsSpaceKind(before) && (!opening[before] || before == 34 || before == 39 ||
                                         before == 145 || isOpeningQuote(before)))
                return 148;
        }
        return 147;
    };
    // A separator between digits takes no space on either side: in "12:30" the colon counts as
    // closing at offset 2 and as opening when seen from offset 3.
    auto timeSeparator = [&](int32_t i) {
        return c[i] == static_cast<uint8_t>(TimeSeparator()) && i > 0 && i + 1 < length &&
               IsDigit(c[i - 1]) && IsDigit(c[i + 1]);
    };
    // The character before the position.
    if (offset == 0) {
        // The start of a paragraph acts like an opening character, so no space is wanted behind
        // it.
        context[0] = 1;
    } else {
        const int32_t i = offset - 1;
        const uint8_t ch = resolve(i);
        if (IsSpaceKind(c[i]))
            context[0] = 0;
        else if (timeSeparator(i) || opening[ch])
            context[0] = 1;
        else
            context[0] = closing[ch] ? 2 : 3;
        // An opening character inside a web address or path that began earlier counts as plain
        // text, so what follows may still be set off by a space.
        if (context[0] == 1) {
            const TSpan address = GetUrlOrFilePathAt({paragraph, offset, 0, 0});
            if (address.Length > 0 && address.Position.Offset < offset) context[0] = 3;
        }
    }
    // The character at the position.
    const bool atEnd = offset >= last;
    if (atEnd) {
        context[1] = 2;
    } else {
        const uint8_t ch = resolve(offset);
        if (timeSeparator(offset))
            context[1] = 2;
        else if (IsSpaceKind(c[offset]))
            context[1] = 0;
        else
            context[1] = closing[ch] ? 2 : opening[ch] ? 1 : 3;
    }
    const uint8_t at = atEnd ? 0 : resolve(offset);
    context[2] = !atEnd && opening[at] ? 1 : 0;
    context[3] = atEnd || closing[at] ? 1 : 0;
    context[4] = !context[2] && !context[3] ? 1 : 0;
}

// Either adds the one missing space or removes surplus ones around the position. The result tells
// the caller how far its offsets moved; it stays zero when nothing changes.
void TDoc::FixSpacingAtJunction(const TDocPosition& position, TSpacingFix& result) {
    result = {};
    TPar* p = GetParagraph(position.Par);
    if (!p) return;
    PushFlagOn(flKeepPostSelection);
    GetPostActions().Caret = position;
    const int32_t offset = std::clamp(position.Offset, 0, p->CharCount());
    uint8_t context[5];
    GetSpacingContext(position.Par, offset, context);
    if (SpaceWanted(context[0], context[1])) {
        // With a field or bookmark mark at the spot no space is added, and the result stays zero.
        if (!MarkAt(*p, offset)) {
            ComputeInsertionFormat({position.Par, offset, 0, 0}, true);
            TMemory space;
            space.AppendByte(' ');
            // Flags of 0 leave out 0x0020, so the insertion does not fix spacing in its turn and
            // come back here.
            InsertPlainText(space, {position.Par, offset, 0, 0}, 0);
            result.Inserted = 1;
        }
        PopFlag();
        return;
    }
    const uint8_t* c = p->Companion.Bytes();
    int32_t left = 0, right = 0;
    while (offset - left - 1 >= 0 && c[offset - left - 1] == 32)
        ++left;
    // Stops before the paragraph mark, which must not fall into the deleted span.
    while (offset + right < p->CharCount() - 1 && c[offset + right] == 32)
        ++right;
    // Outer describes what stands before the whole run of spaces and inner what stands after it,
    // as if the spaces were gone.
    uint8_t outer[5], inner[5];
    GetSpacingContext(position.Par, offset - left, outer);
    GetSpacingContext(position.Par, offset + right, inner);
    if (left > 0 && outer[0] == 1 && offset - left > 0 && IsOperatorSign(c[offset - left - 1]))
        outer[0] = 3;
    const bool twoSpaces = SpacingRulesFor(GetLanguageAt(*p, offset)).TwoSpacesAfterSentence;
    auto sentenceEnd = [&](int32_t i) {
        return i >= 0 && (c[i] == '.' || c[i] == '!' || c[i] == '?');
    };
    // Turns the counts of spaces into counts to delete. Where a space is wanted one remains: 1
    // left and 1 right become 0 and 1, 3 left becomes 2. Where none is wanted the counts stay, and
    // the whole run goes.
    if (SpaceWanted(outer[0], inner[1]) && left + right > 0) {
        if (left == 0) {
            if (right == 2 && twoSpaces && sentenceEnd(offset - 1))
                right = 0;
            else
                --right;
        } else if (left == 2) {
            // With two spaces before offset 10 the sentence mark would be at 7. After one, a
            // language that wants two spaces keeps both; otherwise one is deleted.
            left = twoSpaces && sentenceEnd(offset - 3) ? 0 : 1;
        } else {
            --left;
        }
    }
    // A mark at either end of the span leaves all the spaces in place.
    if (left + right > 0 && !MarkAt(*p, offset - left) && !MarkAt(*p, offset + right)) {
        DeleteText(nullptr, {position.Par, offset - left, 0, 0},
                   {position.Par, offset + right, 0, 0}, 0);
        result.RemovedBefore = left;
        result.RemovedAfter = right;
    }
    PopFlag();
}

// ---- notes ----

void TDoc::ReorderNotes() {
    // While field marks are detached the references have no dependable order, so the sorting waits
    // for a later call.
    if (!DetachedMarks.empty() || Flag(flNoNoteReorder)) return;
    if (std::none_of(Fields.begin(), Fields.end(), [](const auto& f) { return f->Kind == fkNote; }))
        return;
    for (int32_t story = 1; story <= 2; ++story) {
        // Rebuilt for each story, because moves made for the first one shift paragraphs and
        // positions.
        RebuildFieldIndex();
        std::vector<TField*> notes;
        for (TField* f : FieldIndex.Fields)
            if (f->Kind == fkNote && GetStoryOfParagraph(f->Start.Par) == story && f->Reference)
                notes.push_back(f);
        // Notes whose references compare equal keep the order they had.
        std::stable_sort(notes.begin(), notes.end(), [](const TField* a, const TField* b) {
            return ComparePositions(a->Reference->Start, b->Reference->Start) < 0;
        });
        // Where the next note should begin. If the story starts at paragraph 40 and its first note
        // has two paragraphs, the second belongs at 42. Each range is read afresh in the loop,
        // since earlier moves displace the later notes.
        int32_t expected = GetStoryFirstParagraph(story);
        for (TField* note : notes) {
            TDocRange range;
            if (!GetFieldRange(note, range)) continue;
            const int32_t count = range.End.Par - range.Start.Par + 1;
            if (range.Start.Par != expected) {
                auto step =
                    std::make_unique<TMoveParsOperation>(this, range.Start.Par, count, expected);
                step->Redo();
                AddSubOperation(std::move(step));
            }
            expected += count;
        }
    }
}

} // namespace vel
