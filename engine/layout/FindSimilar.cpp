// The formatting census of a scope, find similar formatting on top of it, and the found
// instances of a selected word as the selection.

#include "core/Settings.h"
#include "engine/layout/DocLayout.h"
#include "engine/layout/DocView.h"
#include "engine/layout/SelectionSupport.h"
#include "engine/model/DocObject.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <string>
#include <unordered_map>

namespace vel {

namespace {

// Inspector settings among the internal flags.
constexpr int32_t REVEAL_FOR_DOC = 0x20; // formats of the text, not the caret's
constexpr int32_t REVEAL_DIRECT = 0x40;  // formats relative to the paragraph's style

// The last two fields of the position are zero, so positions built here differ only by paragraph
// and offset.
TDocPosition Pos(int32_t par, int32_t offset) {
    return {par, offset, 0, 0};
}

// Walks the paragraphs of a scope and fills the census tables.
class TCensusBuilder {
public:
    // The two flags are read once, so a caller that wants other settings must change them before
    // it makes the builder, as FindSimilarFormatting does.
    TCensusBuilder(TDoc& doc, TFormattingCensus& census) : doc_(doc), census_(census) {
        const int32_t flags = Options().Internal.InternalFlags;
        revealForDoc_ = (flags & REVEAL_FOR_DOC) != 0;
        revealDirect_ = (flags & REVEAL_DIRECT) != 0;
    }

    // A part of paragraph p from offset s to offset e (-1: its length).
    void AddPart(int32_t p, int32_t s, int32_t e) {
        const TPar* par = doc_.GetParagraph(p);
        if (!par) return;
        const int32_t length = par->CharCount();
        if (e < 0 || e > length) e = length;
        // A row-end paragraph gets no entries of its own; it only lengthens those that reach it.
        // This comes before the test for an empty part, so it happens whatever offsets were asked
        // for.
        if (doc_.IsRowEndParagraph(p)) {
            ExtendOverRowEnd(p);
            return;
        }
        // Without characters between s and e there is nothing to file, so an empty paragraph, or a
        // scope that ends at offset 0 of a paragraph, adds no paragraph words either.
        if (doc_.IsInMergedCell(p) || s >= e) return;
        AddParagraphWords(p, s, e);
        AddCharacterRuns(*par, p, s, e);
    }

private:
    int32_t Style(int32_t p) const {
        const TPar* par = doc_.GetParagraph(p);
        return par ? par->Format[paStyle] : -1;
    }
    // The paragraph an entry ends in, a row-end paragraph standing for the one before it.
    int32_t LastParagraph(const TCensusEntry& entry) const {
        const TDocRange& last = entry.Fragment.GetItem(entry.Fragment.GetCount() - 1);
        return doc_.IsRowEndParagraph(last.End.Par) ? last.End.Par - 1 : last.End.Par;
    }

    // Every entry ending at the end of the paragraph before a row end runs over it.
    void ExtendOverRowEnd(int32_t p) {
        // With paragraph 4 of length 7 and a row end at 5, an entry ending at (4,7) ends at (5,1)
        // afterwards. The special characters are left out, since each of their ranges stands for
        // one character.
        if (p == 0) return;
        const TDocPosition before = Pos(p - 1, ParLength(doc_, p - 1));
        for (TCensusTable* table : {&census_.Tables[ctCharacter], &census_.Tables[ctParagraph]}) {
            for (int32_t i = 0; i < table->Count(); ++i) {
                TCompoundFragment& f = table->Entry(i).Fragment;
                TDocRange& last = f.GetItem(f.GetCount() - 1);
                if (ComparePositions(last.End, before) == 0) last.End = Pos(p, 1);
            }
        }
    }

    void AddParagraphWords(int32_t p, int32_t s, int32_t e) {
        // A copy, because direct mode subtracts the style's words from it.
        TParFormat f = doc_.GetParagraph(p)->Format;
        if (revealDirect_) {
            TCharFormat styleChar;
            TParFormat stylePar;
            if (ResolveStyle(p, styleChar, stylePar)) {
                const int32_t style = f[paStyle];
                SubtractParFormat(f, stylePar);
                // The subtraction runs over the whole format, so the paragraph's own style is put
                // back afterwards.
                f[paStyle] = style;
            }
        }
        for (int w = paLeftIndent; w <= paTabs; ++w) {
            // The multiple has no entry of its own: it goes along as the partner of paLineSpacing,
            // as the first indent goes with the left indent. Two paragraphs with the same left
            // indent but different first indents therefore land in two entries.
            if (w == paLineSpacingMultiple || f[w] == UNDEFINED_VALUE) continue;
            const int32_t partner = w == paLeftIndent    ? f[paFirstIndent]
                                    : w == paLineSpacing ? f[paLineSpacingMultiple]
                                                         : 0;
            Add(ctParagraph, w, f[w], partner, p, s, e);
        }
    }

    // False without a style sheet or a style for the paragraph; the callers then leave the format
    // unsubtracted.
    bool ResolveStyle(int32_t p, TCharFormat& charFormat, TParFormat& parFormat) const {
        const TStyle* style = doc_.Styles ? doc_.Styles->Get(Style(p)) : nullptr;
        if (!style) return false;
        style->ResolveFormat(&charFormat, &parFormat, rfListIndents);
        return true;
    }

    // The runs of one character format between s and e, and the special characters.
    void AddCharacterRuns(const TPar& par, int32_t p, int32_t s, int32_t e) {
        // The buffer mixes text, whose bytes are not zero, with records of RECORD_SIZE bytes that
        // begin with a zero byte. Here o counts bytes and counter counts character positions; they
        // part at every record.
        const uint8_t* bytes = par.RunBuffer.Bytes();
        const int32_t size = par.RunBuffer.Size;
        // A part that reaches the paragraph's end is read to the end of the buffer, not just until
        // counter arrives at e.
        const bool toEnd = e >= par.CharCount();
        TCharFormat current = DefaultCharFormat;
        int32_t o = 0;
        if (s > 0) {
            doc_.GetParagraphCharFormat(p, s, current);
            // Reading starts right behind character s - 1, which is one byte of text or a whole
            // record. Attribute records standing between it and character s are thus read too;
            // they close no run, because none has begun yet.
            o = par.BufferOffset(s - 1);
            o += bytes[o] != 0 ? 1 : RECORD_SIZE;
        }
        int32_t counter = s, runStart = s;
        while (o < size && (toEnd || counter < e)) {
            if (bytes[o] != 0) {
                const int32_t run = TextRunLength(bytes + o, size - o);
                // With s = 2, e = 5 and ten text bytes ahead, min(10, 3) takes three, and counter
                // reaches 5, which ends the loop.
                const int32_t take = toEnd ? run : std::min(run, e - counter);
                counter += take;
                o += take;
                continue;
            }
            const uint8_t code = RecordCode(bytes + o);
            const int32_t value = RecordValue(bytes + o);
            o += RECORD_SIZE;
            if (IsAttributeCode(code)) {
                // The run is closed before the word changes, so it is filed under the format it
                // was written in. For "ab", an attribute record, "cd", this files [0, 2) with the
                // old value, and the call after the loop files [2, 4) with the new one.
                CloseRun(p, runStart, counter, current);
                current[code] = value;
            } else if (OccupiesPosition(code)) {
                AddSpecial(p, counter, code, value);
                // Only records that occupy a position move the counter; others are stepped over. A
                // special character does not close the character run, which goes on across it.
                ++counter;
            }
        }
        // No record closes the last run, so it is filed here.
        CloseRun(p, runStart, counter, current);
    }

    void AddSpecial(int32_t p, int32_t at, uint8_t code, int32_t value) {
        // A ccSpecialChar record takes its kind from its companion byte. Wide characters get -1,
        // which is in none of the ranges below, and codes not named here count as objects.
        int32_t kind = code == ccSpecialChar    ? CompanionByteOf(code, value)
                       : code == ccSectionBreak ? scSectionBreak
                       : code == ccCellEnd      ? scCellEnd
                       : code == ccRowEnd       ? scRowEnd
                       : code == ccWideChar     ? -1
                                                : scObject;
        const bool counted = kind == scSectionBreak ||
                             (kind >= scColumnBreak && kind <= scObject) ||
                             (kind >= scNonBreakingSpace && kind <= scOptionalHyphen) ||
                             (kind >= scEnSpace && kind <= scQuarterEmSpace);
        if (!counted) return;
        if (code == ccObject || code == ccOleObject) {
            const TDocObject* object = TDocObject::FromHandle(value);
            // Horizontal lines are objects too, but are filed under a kind of their own. The kind
            // changes only after the test above, which has to see scObject.
            if (object && object->IsHorizontalLine()) kind = CENSUS_HORIZONTAL_LINE;
        }
        Add(ctSpecial, kind, 0, 0, p, at, at + 1);
    }

    // A run with no text in it adds nothing: its format is only passed through on the way
    // to the next record.
    void CloseRun(int32_t p, int32_t& runStart, int32_t end, const TCharFormat& current) {
        if (end <= runStart) return;
        TCharFormat f = current;
        // Without a selection, and unless the text's own formats are asked for, the caret's format
        // stands in for that of the run.
        if (!revealForDoc_ && !doc_.HasSelection()) f = doc_.SelectionCharFormat;
        if (revealDirect_) {
            TCharFormat styleChar;
            TParFormat stylePar;
            if (ResolveStyle(p, styleChar, stylePar)) SubtractCharFormat(f, styleChar);
        }
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w) {
            if (w == cfCharStyle || f[w] == UNDEFINED_VALUE) continue;
            // Fonts of one family share an entry, so a search for such an entry must map its font
            // to the family as well.
            const int32_t value = w == cfFont ? FirstOfFamily(f[w]) : f[w];
            Add(ctCharacter, w, value, 0, p, runStart, end);
        }
        // runStart belongs to the caller: the next run begins where this one ended.
        runStart = end;
    }

    int32_t FirstOfFamily(int32_t font) {
        // The font is first entered as its own answer, so a font without a registration or a
        // family is also looked up only once. If fonts 3 and 7 share a family and 3 is its lowest
        // index, both give 3.
        auto [it, added] = families_.try_emplace(font, font);
        if (!added) return it->second;
        const TFontManager* fonts = FontManager();
        const TRegFont* reg = fonts ? fonts->GetRegFont(font) : nullptr;
        if (!reg || reg->Family < 0) return font;
        for (int32_t i = 0; i < fonts->RegFontCount(); ++i) {
            const TRegFont* other = fonts->GetRegFont(i);
            if (other && other->Family == reg->Family) return it->second = i;
        }
        return font;
    }

    // Adds [s, e) of paragraph p to the entry of the word and value.
    void Add(TCensusTableKind kind, int32_t word, int32_t value, int32_t partner, int32_t p,
             int32_t s, int32_t e) {
        TCensusTable& table = census_.Tables[kind];
        // In direct mode the values are relative to a style, so equal values under different
        // styles stay apart. Language and special characters are exempt.
        const bool sameStyle =
            revealDirect_ && kind != ctSpecial && !(kind == ctCharacter && word == cfLanguage);
        const int32_t style = Style(p);
        TCensusEntry* entry = table.First(word, value, [&](const TCensusEntry& candidate) {
            // For these two words the value alone does not describe the format, so the partner has
            // to agree as well.
            if (kind == ctParagraph && (word == paLeftIndent || word == paLineSpacing) &&
                candidate.Partner != partner)
                return false;
            return !sameStyle || Style(LastParagraph(candidate)) == style;
        });
        const TDocRange range{Pos(p, s), Pos(p, e)};
        if (!entry) {
            table.Add(word, value, partner, range);
            return;
        }
        TCompoundFragment& f = entry->Fragment;
        TDocRange& last = f.GetItem(f.GetCount() - 1);
        // Runs that touch become one range: with paragraph 3 of length 9, a range ending at (3,9)
        // followed by a run [0, 5) of paragraph 4 ends at (4,5). Special characters are never
        // joined, so each keeps its own range. Looking at the last range is enough because the
        // parts arrive in document order.
        if (kind != ctSpecial && Continues(last.End, p, s))
            last.End = range.End;
        else
            f.Insert(f.GetCount(), range);
    }

    // A range ending at `end` goes on with a run of paragraph p from s.
    bool Continues(const TDocPosition& end, int32_t p, int32_t s) const {
        if (doc_.GetStoryOfParagraph(end.Par) != doc_.GetStoryOfParagraph(p)) return false;
        // Within a paragraph the run continues the range when it starts at or before its end; a
        // gap between them starts a new range.
        if (end.Par == p) return end.Offset >= s;
        // Across paragraphs only a run from the very start of its paragraph can continue a range.
        if (s != 0 || p == 0) return false;
        int32_t before = p - 1;
        const bool overRowEnd = doc_.IsRowEndParagraph(before) && before > 0;
        // The range may end at the end of the paragraph just before, or, when that one is a row
        // end, at the end of the paragraph before the row end.
        const bool atEnd =
            (end.Par == before && end.Offset == ParLength(doc_, before)) ||
            (overRowEnd && end.Par == before - 1 && end.Offset == ParLength(doc_, before - 1));
        if (!atEnd) return false;
        // The style to compare is that of the text paragraph, not of the row end after it.
        if (overRowEnd) --before;
        return !revealDirect_ || Style(before) == Style(p);
    }

    TDoc& doc_;
    TFormattingCensus& census_;
    bool revealForDoc_ = true, revealDirect_ = false;
    // Font to first font of its family, kept for one run of the builder.
    std::unordered_map<int32_t, int32_t> families_;
};

// The ranges both fragments cover; each is in document order without overlaps.
void Intersect(TCompoundFragment& result, const TCompoundFragment& other) {
    // The ranges are gathered apart because result is still being read. [0, 10) and [20, 30)
    // against [5, 25) give [5, 10) and [20, 25).
    std::vector<TDocRange> out;
    int32_t i = 0, j = 0;
    while (i < result.GetCount() && j < other.GetCount()) {
        const TDocRange& a = result.GetItem(i);
        const TDocRange& b = other.GetItem(j);
        TDocRange in;
        in.Start = ComparePositions(a.Start, b.Start) >= 0 ? a.Start : b.Start;
        in.End = ComparePositions(a.End, b.End) <= 0 ? a.End : b.End;
        if (ComparePositions(in.Start, in.End) < 0) out.push_back(in);
        // The range that ends first can meet nothing further on the other side, so that side moves
        // on.
        if (ComparePositions(a.End, b.End) <= 0)
            ++i;
        else
            ++j;
    }
    result.Clear();
    for (size_t k = 0; k < out.size(); ++k) {
        // A cleared fragment still has its item 0, which takes the first range; the others are
        // inserted behind it.
        if (k == 0)
            result.GetItem(0) = out[0];
        else
            result.Insert(result.GetCount(), out[k]);
    }
}

// A fragment always has an item to look at, so emptiness means that no range covers a character,
// not that the count is zero.
bool IsEmptyResult(const TCompoundFragment& f) {
    for (int32_t i = 0; i < f.GetCount(); ++i)
        if (ComparePositions(f.GetItem(i).Start, f.GetItem(i).End) < 0) return false;
    return true;
}

// Narrows the result by one entry; false when nothing is left.
bool Narrow(TCompoundFragment& result, bool& started, const TCensusEntry* entry) {
    if (!entry) return started; // a later word without an entry is passed over
    if (!started) {
        // The first entry is taken whole, since intersecting with the still empty result would
        // leave nothing.
        result = entry->Fragment;
        started = true;
    } else {
        Intersect(result, entry->Fragment);
    }
    return !IsEmptyResult(result);
}

// Equal fonts match even without a font manager. A negative family means none, so two such fonts
// do not match each other.
bool SameFontFamily(int32_t a, int32_t b) {
    if (a == b) return true;
    const TFontManager* fonts = FontManager();
    const TRegFont* fa = fonts ? fonts->GetRegFont(a) : nullptr;
    const TRegFont* fb = fonts ? fonts->GetRegFont(b) : nullptr;
    return fa && fb && fa->Family >= 0 && fa->Family == fb->Family;
}

// A null found means that the search failed. In that case, and when only the current text was
// found, the selection and caret stay as they are and a message says so.
void ShowSimilarFragments(TDoc& doc, TCompoundFragment* found, bool character, bool paragraph) {
    if (found) {
        // Tidy: ends at offset 0 go back to the previous paragraph's end, starts at a
        // paragraph's end go on to the next paragraph, and empty ranges go.
        for (int32_t i = found->GetCount() - 1; i >= 0; --i) {
            // Going backwards keeps the indexes still to come valid when an item is deleted. With
            // paragraph 4 of length 12, an end at (5,0) becomes (4,12).
            TDocRange& r = found->GetItem(i);
            if (r.End.Offset == 0 && r.End.Par > r.Start.Par)
                r.End = Pos(r.End.Par - 1, ParLength(doc, r.End.Par - 1));
            if (r.Start.Offset >= ParLength(doc, r.Start.Par) && r.Start.Par < r.End.Par)
                r.Start = Pos(r.Start.Par + 1, 0);
            // The last remaining range stays even when empty, so that item 0 exists; the test for
            // an empty result below catches it.
            if (ComparePositions(r.Start, r.End) >= 0 && found->GetCount() > 1) found->Delete(i);
        }
        // Normalized here because the comparison with the current text expects it, and the count
        // in the message is taken from this form.
        doc.NormalizeFragment(*found);
    }
    // What the user already has: the selection, the caret's whole paragraph when only paragraph
    // formats are sought, or else the bare caret position.
    TCompoundFragment current;
    if (doc.HasSelection())
        current = *doc.Selection;
    else if (paragraph && !character)
        current.SetSingle(doc.Caret.Par, 0, doc.Caret.Par, ParLength(doc, doc.Caret.Par));
    else
        current.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    if (!found || IsEmptyResult(*found) || doc.SameNormalizedFragments(*found, current)) {
        ShowInfoMessage("The document contains no fragments formatted similarly to the current "
                        "selection.");
        return;
    }
    *doc.Selection = *found;
    doc.UpdateSelectionFormat();
    const TDocPosition first = found->GetItem(0).Start;
    // Setting the caret is kept apart from scrolling, which follows below only when the new
    // selection is off screen.
    doc.PushFlagOn(flKeepView);
    doc.SetCaret(first.Par, first.Offset, 0, 0);
    doc.PopFlag();
    if (doc.IsSelectionOffScreen()) {
        doc.PushFlagOn(flStoreScrollOnly);
        doc.ScrollToCaret(4);
        doc.PopFlag();
    }
    doc.Repaint();
    ShowInfoMessage(std::to_string(found->GetCount()) + " similarly formatted fragment(s) found.");
}

} // namespace

void TDoc::CollectFormatting(const TCompoundFragment& scope) {
    const int32_t flags = Options().Internal.InternalFlags & (REVEAL_FOR_DOC | REVEAL_DIRECT);
    // The census is reused while the scope, the change counter and both inspector flags are the
    // same; a difference in any of them means counting again.
    if (!Census.Scope.IsEmpty() && scope.SameAs(Census.Scope) && Census.Change == ChangeCounter &&
        Census.Flags == flags)
        return;
    for (TCensusTable& table : Census.Tables)
        table.Clear();
    Census.TableRanges.clear();
    Census.Fields.clear();
    // flRawFormats is on only for the paragraph walk; the matching PopFlag must be reached before
    // the tables and fields are gathered.
    PushFlagOn(flRawFormats);
    TCensusBuilder builder(*this, Census);
    for (int32_t i = 0; i < scope.GetCount(); ++i) {
        const TDocRange& r = scope.GetItem(i);
        if (r.Start.Par == r.End.Par) {
            builder.AddPart(r.Start.Par, r.Start.Offset, r.End.Offset);
            continue;
        }
        // A range from (2,5) to (4,3) gives paragraph 2 from offset 5, the whole of paragraph 3,
        // and the first three characters of paragraph 4.
        builder.AddPart(r.Start.Par, r.Start.Offset, -1);
        for (int32_t p = r.Start.Par + 1; p < r.End.Par; ++p)
            builder.AddPart(p, 0, -1);
        builder.AddPart(r.End.Par, 0, r.End.Offset);
    }
    PopFlag();
    if (!Rows.empty()) {
        for (int32_t i = 0; i < scope.GetCount(); ++i) {
            const TDocRange& r = scope.GetItem(i);
            for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
                TDocRange table;
                if (!GetTableRange(p, table)) continue;
                // Two ranges of the scope may lie in one table. They come in document order, so
                // comparing with the last table listed is enough.
                const bool known =
                    !Census.TableRanges.empty() &&
                    ComparePositions(Census.TableRanges.back().Start, table.Start) == 0;
                if (!known) Census.TableRanges.push_back(table);
                // Jumps to the table's last paragraph so that its other paragraphs are not asked
                // about; max keeps p from going back.
                p = std::max(p, table.End.Par);
            }
        }
    }
    CollectFieldsInFragments(scope, 255, Census.Fields, 255);
    // The key of the census is stored once everything is filled, for the reuse test at the top.
    Census.Scope = scope;
    Census.Change = ChangeCounter;
    Census.Flags = flags;
}

void TDoc::FindSimilarFormatting(bool character, bool paragraph) {
    // A reference to the shared options: the change below is visible everywhere until savedFlags
    // is put back, which must follow the census.
    int32_t& flags = Options().Internal.InternalFlags;
    const int32_t savedFlags = flags;
    flags = (flags | REVEAL_FOR_DOC) & ~REVEAL_DIRECT;
    // An earlier census must not be reused: the whole text is counted afresh, with its own formats
    // and not relative to styles.
    Census.ForgetScope();
    TCompoundFragment text;
    GetTextStoriesFragment(text);
    CollectFormatting(text);
    flags = savedFlags;

    TCompoundFragment found;
    bool started = false, ok = true;
    if (character) {
        // Each word with a value narrows the result; once nothing is left, ok ends this loop and
        // skips the paragraph words.
        for (int w = cfKerning; w >= 0 && ok; --w) {
            int32_t value = SelectionCharFormat[w];
            // A word without a value in the selection sets no condition.
            if (value == UNDEFINED_VALUE) continue;
            if (w == cfFont) {
                // The census keeps the first font of each family.
                const TCensusEntry* any = nullptr;
                // The selection's font may be another member of the family than the one the census
                // filed, so the filed value is looked up and used instead.
                for (int32_t i = 0; i < Census.Tables[ctCharacter].Count() && !any; ++i) {
                    const TCensusEntry& e = Census.Tables[ctCharacter].Entry(i);
                    if (e.Word == cfFont && SameFontFamily(e.Value, value)) any = &e;
                }
                if (any) value = any->Value;
            }
            ok = Narrow(found, started, Census.Tables[ctCharacter].Last(w, value));
        }
    }
    if (paragraph && ok) {
        const TParFormat& want = SelectionParFormat;
        for (int w = paInTable; w >= 0 && ok; --w) {
            // The first indent and the line spacing multiple are checked as partners below; style,
            // list, list level and table membership are no criteria.
            if (w == paFirstIndent || w == paLineSpacingMultiple || w == paStyle || w == paList ||
                w == paListLevel || w == paInTable || want[w] == UNDEFINED_VALUE)
                continue;
            auto partnerMatches = [&](const TCensusEntry& e) {
                // The partner is read from the paragraph in which the entry ends. Entries with
                // different partners are kept apart by the census, so one paragraph speaks for the
                // whole entry. A row end gives way to the paragraph before it.
                const int32_t par = e.Fragment.GetItem(e.Fragment.GetCount() - 1).End.Par;
                const TPar* p = GetParagraph(IsRowEndParagraph(par) && par > 0 ? par - 1 : par);
                if (!p) return false;
                if (w == paLeftIndent) return p->Format[paFirstIndent] == want[paFirstIndent];
                if (w == paLineSpacing)
                    return p->Format[paLineSpacingMultiple] == want[paLineSpacingMultiple];
                return true;
            };
            ok =
                Narrow(found, started, Census.Tables[ctParagraph].Last(w, want[w], partnerMatches));
        }
    }
    // When no word had a value, started is still false, and the search counts as finding nothing.
    ShowSimilarFragments(*this, ok && started ? &found : nullptr, character, paragraph);
    // The whole-text census is dropped, so that the next CollectFormatting counts for its own
    // scope.
    Census.ForgetScope();
    if (View) View->RequestUIUpdate();
}

void TDoc::SelectHighlightedInstances() {
    if (!Instances || Instances->IsEmpty()) return;
    AcceptTemporaryHighlight(false);
    // The flag covers only the change of the selection and its format; it is off again before the
    // repaint.
    PushFlagOn(flHighlightChanging);
    *Selection = *Instances;
    UpdateSelectionFormat();
    PopFlag();
    InstanceState = -1;
    Repaint();
    if (View) View->RequestUIUpdate();
}

} // namespace vel
