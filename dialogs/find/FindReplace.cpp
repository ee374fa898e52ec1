// The find and replace commands: Find Next, Find & Select All, Replace, Replace All, the
// repeat commands, the scope and the wrap-around question.

#include "dialogs/find/FindReplace.h"

#include "core/Languages.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFile.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/PasteRequest.h"
#include "engine/ops/UndoGrouping.h"
#include "engine/writers/SaveContext.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vel {

namespace {

constexpr const char* NOT_FOUND = "No (other) instance of the search item could be found.";
constexpr int32_t INSERT_WIDE = 0x0800; // the text is UTF-16
// ReplaceAllPass compares the fragment's item count with this value plus one, so a Find & Select
// All run stops once it holds exactly MAX_SELECTED_FINDS matches.
constexpr int32_t SELECT_ADD_MAX = MAX_SELECTED_FINDS - 1;

TDocPosition Pos(int32_t par, int32_t off) {
    return {par, off, 0, 0};
}

// The count includes the paragraph mark, so the mark sits at count - 1 and an offset equal to the
// count lies just past it. A paragraph that does not exist counts as 0 units.
int32_t ParLength(const TDoc& doc, int32_t par) {
    const TPar* p = doc.GetParagraph(par);
    return p ? p->CharCount() : 0;
}

// One character before a position (the previous paragraph's last when at offset 0).
TDocPosition Before(const TDoc& doc, TDocPosition p) {
    // With 10 units in paragraph 4, the position before (5,0) is (4,9). At the very start of the
    // document the result is (0,-1), which lies in front of the first character, so callers must
    // not use it as an index.
    if (p.Offset > 0) return Pos(p.Par, p.Offset - 1);
    if (p.Par == 0) return Pos(0, -1);
    return Pos(p.Par - 1, ParLength(doc, p.Par - 1) - 1);
}

// Where a position goes after an edit that removed [ds, de) and put text ending at ie in
// its place. A position at the edit moves past the new text when `after` is set.
TDocPosition Shift(TDocPosition p, const TDocPosition& ds, const TDocPosition& de,
                   const TDocPosition& ie, bool after) {
    // Say [(3,4),(5,2)) gives way to text ending at (3,6). Then (3,2) stays, (4,1) was inside and
    // lands on (3,6), (5,8) keeps its distance to the end and becomes (3,12), and (7,1) loses the
    // two removed paragraphs and becomes (5,1).
    const int c = ComparePositions(p, ds);
    // For an insertion ds equals de, so `after` alone decides whether a position exactly at the
    // caret stays in front of the new text or is pushed behind it.
    if (c < 0 || (c == 0 && !after)) return p;
    if (ComparePositions(p, de) < 0) return ie;
    if (p.Par == de.Par) return Pos(ie.Par, ie.Offset + (p.Offset - de.Offset));
    return Pos(p.Par - (de.Par - ds.Par) + (ie.Par - ds.Par), p.Offset);
}

// The end of plain text (UTF-16, paragraph breaks as 13) inserted at a position.
TDocPosition EndOfInserted(const TDocPosition& at, std::u16string_view text) {
    // Just code 13 opens a paragraph here; the other units, line and page breaks included, advance
    // the offset by one. "ab", 13, "c" put at (2,5) ends at (3,1). The result is worked out from
    // the text, so it holds as long as the insertion adds exactly these units.
    TDocPosition end = at;
    for (char16_t c : text) {
        if (c == 13) {
            ++end.Par;
            end.Offset = 0;
        } else {
            ++end.Offset;
        }
    }
    return end;
}

// A pattern code as the plain-text insertion takes it.
char16_t InsertedUnit(char16_t code) {
    // Paragraph marks must come out as 13, because EndOfInserted and the format end in Literal
    // look for that unit. Codes 19, 20 and 21 become the Unicode en space, em space and
    // four-per-em space. A code without a case goes in unchanged.
    switch (code) {
    case pcParagraphMark:
        return 13;
    case pcColumnBreak:
        return 15;
    case pcLineBreak:
        return 11;
    case pcPageBreak:
        return 12;
    case pcNonBreakingSpace:
        return 160;
    case pcNonBreakingHyphen:
        return 16;
    case pcLongDash:
        return 0x97;
    case pcShortDash:
        return 0x96;
    case pcOptionalHyphen:
        return 31;
    case 19:
        return 0x2002;
    case 20:
        return 0x2003;
    case 21:
        return 0x2005;
    default:
        return code;
    }
}

// A find token whose text the replacement may keep, move or copy.
struct TPiece {
    // Borrowed from the find pattern, which owns the token, so the pattern must not be compiled
    // again while pieces exist.
    TToken* Token = nullptr;
    // Current document position, not the one at match time: Follow rewrites it after each edit.
    TDocRange Range{};
    // Set once the piece's text stands where the replacement wants it. From then on a further
    // reference copies the text, and neither Literal nor DeleteLeftOver consumes it.
    bool Placed = false;
};

// The replacement's items: literal characters, the clipboard and references, in order.
void FlattenReplacement(const TToken& level, std::vector<const TToken*>& out) {
    // Groups are opened recursively and their repetition counts are not looked at, so each
    // character comes out once. Sets and boundaries produce no text and are dropped. The pointers
    // stay owned by the replacement root.
    for (const auto& t : level.Tokens) {
        if (t->Kind == ptGroup)
            FlattenReplacement(*t, out);
        else if (t->Kind == ptChar || t->Kind == ptRef)
            out.push_back(t.get());
    }
}

// The editing of one replacement: the caret, the pieces and how they follow the edits.
class TReplacement {
public:
    // Builds the new text by editing the match from left to right instead of deleting it first, so
    // referenced text can keep its formatting and objects. Pieces lie in document order; literals
    // overwrite unreferenced ones, references leave a piece in place, move it or copy it, and what
    // remains at the end is deleted. The object keeps references to the document, engine and
    // result, and Run is meant to be called once.
    TReplacement(TDoc& doc, TFindEngine& engine, const TFindResult& found)
        : doc_(doc), engine_(engine), found_(found) {}

    void Run() {
        TToken& find = engine_.Patterns.FindRoot;
        // The format common to the match has to be read before the first edit, since afterwards
        // the range no longer covers the matched text. Literal applies it to what it inserts.
        doc_.GetCommonCharFormat(nullptr, doc_.Find.LastWholeMatch, common_);
        BuildPieces(find);
        caret_ = found_.Start;
        std::vector<const TToken*> items;
        FlattenReplacement(engine_.Patterns.ReplaceRoot, items);
        for (size_t i = 0; i < items.size();) {
            const TToken& t = *items[i];
            if (t.Kind == ptRef) {
                Reference(t);
                ++i;
            } else if (t.Code == pcClipboard) {
                Clipboard();
                ++i;
            } else {
                std::u16string text;
                // Neighbouring characters are gathered into one insertion; a reference or the
                // clipboard ends the run. Items char, char, reference, char therefore give two
                // Literal calls, the first with two units.
                while (i < items.size() && items[i]->Kind == ptChar &&
                       items[i]->Code != pcClipboard)
                    text += InsertedUnit(items[i++]->Code);
                Literal(text);
            }
        }
        // With an empty replacement the loop above does nothing and this call alone removes the
        // match.
        DeleteLeftOver();
    }

    TDocPosition NewEnd() const { return caret_; }

private:
    void BuildPieces(TToken& find) {
        find.Used = false;
        // A reference to the whole match makes the match one single piece. Splitting it into token
        // pieces as well would give overlapping ranges, which the left-to-right editing can't
        // handle.
        if (find.Referenced) {
            pieces_.push_back({&find, {found_.Start, found_.End}, false});
            return;
        }
        // Tokens outside the bars are context: they get no piece, so their text is neither
        // overwritten nor deleted. With four tokens, FirstBar 1 and SecondBar 3, just tokens 1 and
        // 2 become pieces.
        for (size_t k = 0; k < find.Tokens.size() && k < found_.TokenRanges.size(); ++k) {
            const auto i = static_cast<int32_t>(k);
            if ((find.FirstBar != NO_BAR && i < find.FirstBar) ||
                (find.SecondBar != NO_BAR && i >= find.SecondBar))
                continue;
            const TDocRange& r = found_.TokenRanges[k];
            find.Tokens[k]->Used = false;
            // A token that matched nothing gets no piece, and PieceOf then returns null for a
            // reference to it.
            if (ComparePositions(r.Start, r.End) < 0)
                pieces_.push_back({find.Tokens[k].get(), r, false});
        }
    }

    // Every unplaced piece follows an edit at the caret; placed ones keep an end there.
    void Follow(const TDocPosition& ds, const TDocPosition& de, const TDocPosition& ie) {
        for (TPiece& p : pieces_) {
            // Insert two units at (0,5): an unplaced piece at 5 to 8 moves to 7 to 10, while a
            // placed piece at 3 to 5 stays as it is. If placed ones moved too, their end would
            // swallow the new text and a later copy would repeat it.
            p.Range.Start = Shift(p.Range.Start, ds, de, ie, !p.Placed);
            p.Range.End = Shift(p.Range.End, ds, de, ie, !p.Placed);
        }
    }

    void Literal(const std::u16string& text) {
        // The target runs over the following unreferenced pieces, up to the first
        // referenced one not placed yet.
        TDocPosition targetEnd = caret_;
        // With pieces A and B unreferenced and C referenced, the literal replaces A and B together
        // and next_ ends at C. When C comes first, the target is empty and the text is simply
        // inserted before it.
        size_t k = next_;
        for (; k < pieces_.size(); ++k) {
            if (pieces_[k].Placed) continue;
            if (pieces_[k].Token->Referenced) break;
            targetEnd = std::max(targetEnd, pieces_[k].Range.End,
                                 [](auto& a, auto& b) { return ComparePositions(a, b) < 0; });
        }
        // The pieces passed over are gone from the document once the edit below is made, so moving
        // next_ keeps DeleteLeftOver and later literals away from them.
        next_ = k;
        TMemory buffer;
        // The size is in bytes, two for each UTF-16 unit, to match INSERT_WIDE.
        buffer.SetSize(static_cast<int32_t>(text.size() * 2));
        std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(buffer.Bytes()));
        const TDocPosition start = caret_;
        const bool replacedText = ComparePositions(start, targetEnd) != 0;
        if (!replacedText) {
            doc_.ComputeInsertionFormat(start, false);
            doc_.InsertPlainText(buffer, start, INSERT_WIDE);
        } else {
            doc_.ReplaceRangeWithText(start, targetEnd, buffer, INSERT_WIDE);
        }
        const TDocPosition end = EndOfInserted(start, text);
        // The pieces must follow the edit while the old start and target end are still at hand;
        // the caret moves to the end of the new text afterwards.
        Follow(start, targetEnd, end);
        caret_ = end;
        TDocPosition formatEnd = end;
        // A final 13 puts the end at offset 0 of the next paragraph. Stepping back onto the new
        // mark keeps that mark out of the formatting: "ab" and 13 put at (2,0) end at (3,0), and
        // the format stops at (2,2). If the text is 13 alone, the range is empty and nothing is
        // formatted.
        if (!text.empty() && text.back() == 13)
            formatEnd = Pos(end.Par - 1, ParLength(doc_, end.Par - 1) - 1);
        // Text put over a match in one format already has it.
        const bool uniform =
            replacedText && std::none_of(common_.W.begin(), common_.W.end(),
                                         [](int32_t w) { return w == UNDEFINED_VALUE; });
        if (!uniform && ComparePositions(start, formatEnd) < 0) {
            const TDocRange range{start, formatEnd};
            doc_.FormatFont(nullptr, &range, common_, 0);
        }
    }

    void Clipboard() {
        // Clipboard text takes the literal path, so it arrives as plain text in the match's format
        // and overwrites unreferenced pieces in the same way. An empty clipboard leaves the pieces
        // alone; DeleteLeftOver removes them later.
        const std::u16string text = engine_.Host().ClipboardText();
        if (text.empty()) return;
        std::u16string units;
        for (char16_t c : text)
            if (c != 10) units += c; // line ends arrive as CR LF
        Literal(units);
    }

    // An index of -1 stands for the whole match, others count into the find root's groups. An
    // index past the groups gives a null target, which equals no piece. The returned pointer stays
    // valid because pieces_ doesn't grow after BuildPieces.
    TPiece* PieceOf(const TToken& ref) {
        const TToken& find = engine_.Patterns.FindRoot;
        const TToken* target = ref.GroupIndex < 0 ? &find
                               : ref.GroupIndex < static_cast<int32_t>(find.Groups.size())
                                   ? find.Groups[static_cast<size_t>(ref.GroupIndex)]
                                   : nullptr;
        for (TPiece& p : pieces_)
            if (p.Token == target) return &p;
        return nullptr;
    }

    void Reference(const TToken& ref) {
        TPiece* piece = PieceOf(ref);
        if (!piece) return; // an empty match: nothing to place
        // Taken as a copy, because the edits below change the piece's own range through Follow.
        const TDocRange source = piece->Range;
        // The first reference uses up the original text; a second one to the same token leaves the
        // original where it is and adds a copy at the caret.
        if (piece->Placed) {
            Transfer(source, false);
            return;
        }
        const size_t index = static_cast<size_t>(piece - pieces_.data());
        // The piece is already next in line, so no edit is needed and the caret just steps over
        // it. For pieces A B and a replacement that names B then A, B is moved in front of A, and
        // A is then next and stays untouched.
        if (index == next_) {
            caret_ = source.End;
            // A range may end just past a paragraph mark. In a paragraph of 6 units, (4,6) is
            // rewritten as (5,0), so that what follows goes into the next paragraph.
            if (caret_.Offset >= ParLength(doc_, caret_.Par)) caret_ = Pos(caret_.Par + 1, 0);
            ++next_;
        } else {
            caret_ = Transfer(source, true, index);
            piece = &pieces_[index];
        }
        piece->Placed = true;
        piece->Token->Used = true;
    }

    // Copies a range to the caret with its formatting and objects, as it stands (no smart
    // spacing); the end of the copy.
    TDocPosition CopyToCaret(const TDocRange& source) {
        // The copy travels as a document saved to memory and pasted back, which is what carries
        // formatting and objects along. If saving fails or yields nothing, the caret is returned
        // unmoved.
        const TDocPosition at = caret_;
        TMemory rtf;
        TDocSavingOptions options;
        options.ToMemory = true;
        options.Memory = &rtf;
        options.Range = source;
        options.Format = 0;
        if (doc_.Save(options) != 0 || rtf.Size == 0) return at;
        TPasteData request;
        request.Kind = pkMemory;
        request.Command = pmPaste;
        request.Data = &rtf;
        request.Flags = 3; // at the caret, not whole words
        doc_.Caret = doc_.ClampPosition(at);
        if (doc_.Selection) doc_.Selection->Clear();
        doc_.Paste(request);
        // The end is derived from the shape of the source. (4,2) to (4,6) pasted at (1,10) ends at
        // (1,14); (4,2) to (5,3) pasted there ends at (2,3). This holds because the paste adds no
        // spacing of its own.
        const int32_t span = source.End.Par - source.Start.Par;
        const TDocPosition end =
            span == 0 ? Pos(at.Par, at.Offset + source.End.Offset - source.Start.Offset)
                      : Pos(at.Par + span, source.End.Offset);
        // A paste removes nothing, so both ends of the replaced range are the caret.
        Follow(at, at, end);
        caret_ = end;
        return end;
    }

    // A placed piece's text copied again, or an unplaced one moved to the caret.
    TDocPosition Transfer(const TDocRange& source, bool move, size_t index = 0) {
        // Take A at 0 to 2 and B at 2 to 5 with the caret at 0, and move B. The copy fills 0 to 3,
        // which pushes A to 3 to 5 and B's source to 5 to 8. The source is deleted, B's piece
        // becomes 0 to 3 and the caret ends at 3.
        const TDocPosition at = caret_;
        const TDocPosition end = CopyToCaret(source);
        if (!move) return end;
        // The source followed the insertion; it goes now, and the piece is where it went.
        const TDocRange gone = pieces_[index].Range;
        doc_.DeleteText(nullptr, gone.Start, gone.End, 0);
        // The piece must point at the copy before Follow runs for the deletion; with its old range
        // it would collapse onto the deletion point.
        pieces_[index].Range = {at, end};
        Follow(gone.Start, gone.End, gone.Start);
        // The deletion can also shift the copy if the source lay before it, so both ends go
        // through the same mapping. With the source behind the caret they come back unchanged.
        const TDocPosition placedStart = Shift(at, gone.Start, gone.End, gone.Start, false);
        caret_ = Shift(end, gone.Start, gone.End, gone.Start, false);
        pieces_[index].Range = {placedStart, caret_};
        return caret_;
    }

    void DeleteLeftOver() {
        // Takes whatever neither a literal nor a reference has used, in one deletion from the
        // first unplaced piece to the furthest end. Pieces before next_ are already settled and
        // aren't looked at.
        if (next_ >= pieces_.size()) return;
        TDocPosition from = pieces_[next_].Range.Start, to = from;
        bool any = false;
        for (size_t k = next_; k < pieces_.size(); ++k) {
            if (pieces_[k].Placed) continue;
            if (!any) from = pieces_[k].Range.Start;
            any = true;
            if (ComparePositions(pieces_[k].Range.End, to) > 0) to = pieces_[k].Range.End;
        }
        if (!any || ComparePositions(from, to) >= 0) return;
        doc_.DeleteText(nullptr, from, to, 0);
        // The caret is the end of the replacement that NewEnd reports, so it has to follow this
        // last deletion too.
        if (ComparePositions(caret_, from) > 0) caret_ = Shift(caret_, from, to, from, true);
    }

    TDoc& doc_;
    TFindEngine& engine_;
    const TFindResult& found_;
    TCharFormat common_;
    std::vector<TPiece> pieces_;
    // Where the next item goes; once Run has returned, the end of the new text.
    TDocPosition caret_;
    // Index of the first piece not yet settled in place. It only grows; a piece moved out of turn
    // lies beyond it and is recognised by Placed.
    size_t next_ = 0;
};

// Tells "leave the text and change its format" from "delete the match": an empty replacement text
// means the former as long as a non-empty replacement format is switched on, and the latter
// otherwise.
bool IsFormatOnly(const TFindEngine& e) {
    return e.ReplaceText.empty() && e.ReplaceFormatOn && !e.ReplaceFormat.IsEmpty();
}

// The style goes first so that the paragraph and character formats land on top of it. A style name
// the document doesn't know is skipped, and the other formats still apply.
void ApplyReplacementFormat(TDoc& doc, const TFindFormat& format, const TDocRange& range) {
    if (!format.StyleName.empty() && doc.Styles) {
        const int32_t style = doc.Styles->IndexOfDisplayName(format.StyleName);
        if (style >= 0) doc.ApplyStyle(nullptr, &range, style, true);
    }
    if (format.Par != UndefinedParFormat) doc.FormatParagraphs(nullptr, &range, format.Par);
    if (format.Char != UndefinedCharFormat) doc.FormatFont(nullptr, &range, format.Char, 0);
}

// An undo unit of find and replace, committed as Perform commits its operations.
class TFindOperation {
public:
    // Opens the operation on construction and commits it on destruction at the latest, so edits
    // made during its life form one undo unit. The document gets a plain pointer while this object
    // owns the operation; ownership passes to the document on commit.
    explicit TFindOperation(TDoc& doc) : doc_(doc) {
        operation_ = std::make_unique<TOperation>(&doc, unFindReplace);
        doc.BeginOperation(operation_.get());
        open_ = true;
    }
    ~TFindOperation() { Commit(); }
    TFindOperation(const TFindOperation&) = delete;
    TFindOperation& operator=(const TFindOperation&) = delete;

    // The serial of the committed unit, 0 when nothing was recorded.
    uint32_t Commit() {
        // The guard lets the destructor follow an explicit Commit without closing the document's
        // operation twice.
        if (!open_) return 0;
        open_ = false;
        doc_.EndOperation();
        // An operation that recorded nothing stays with this object and is destroyed with it, so
        // it adds no empty undo step.
        if (!operation_ || operation_->IsEmpty()) return 0;
        operation_->SaveFieldResultsAfter();
        doc_.ApplyPostActions();
        // Read before the move below, after which operation_ is null.
        const uint32_t serial = operation_->Serial;
        doc_.CommitOperation(std::move(operation_));
        return serial;
    }

private:
    TDoc& doc_;
    std::unique_ptr<TOperation> operation_;
    bool open_ = false;
};

} // namespace

// The state of one Replace All or Find & Select All run.
struct TFindEngine::TRun {
    bool Replace = false;
    // Total over the passes of the run; this is the number reported to the user.
    int32_t Count = 0;
    // Reset at the start of each pass and counted for replacements, not for selected matches.
    int32_t PassCount = 0;
    TCompoundFragment Selected;
    bool Full = false;
    // Serial of the first undo unit committed by the run. A later pass joins its unit to the
    // previous one, so that the run is undone as a whole.
    uint32_t FirstSerial = 0;
};

TFindEngine::TFindEngine() = default;
TFindEngine::~TFindEngine() = default;

TFindEngine& FindEngine() {
    static TFindEngine engine;
    return engine;
}

TPatternSettings TFindEngine::Settings() const {
    TPatternSettings s;
    s.FormatHasParagraphOrStyle = FindCriteriaInUse() && FindFormat.HasParagraphOrStyle();
    s.WholeWords = (Options & foWholeWords) != 0;
    s.WildcardOption = (Options & foWildcards) != 0;
    // A code page of 0 leaves the default of TPatternSettings in force. The OEM code page is not
    // set here and keeps its default as well.
    const uint32_t page = GetLangCodePage(EditorHost().KeyboardLanguage());
    if (page != 0) s.AnsiCodePage = page;
    return s;
}

// Empty text is accepted as long as format criteria are in use. On failure the window is shown
// even when `silent` is set; the flag suppresses the messages only.
bool TFindEngine::CompileFindPattern(TDoc&, bool silent) {
    if (FindText.empty() && !FindCriteriaInUse()) {
        host_->ShowWindow(0);
        if (silent) return false;
        if (!Expanded)
            ShowInfoMessage("Please specify text to find.");
        else if (!FindFormatOn)
            ShowInfoMessage("Please either specify text to find, or check \"Format\" below the "
                            "\"Find\" box and specify a format pattern to search for.");
        else
            ShowInfoMessage("Please either specify text to find, or use the buttons below the "
                            "\"Find\" box to specify a format pattern to search for.");
        return false;
    }
    if (Patterns.CompileFind(FindText, (Options & foWildcards) != 0, Settings())) return true;
    host_->ShowWindow(0);
    if (!silent) {
        std::string text = "The \"Find what\" pattern is invalid.";
        if (!Patterns.PatternError.empty()) text += "\n\n" + Patterns.PatternError;
        ShowWarningMessage(text);
    }
    return false;
}

// Has to run after CompileFindPattern, as both callers do: compiling the replacement also marks
// the find tokens it refers to, and TReplacement relies on those marks.
bool TFindEngine::CompileReplacePattern(TDoc&) {
    if (Patterns.CompileReplace(ReplaceText, (Options & foWildcards) != 0, Settings())) return true;
    host_->ShowWindow(1);
    std::string text = "The \"Replace with\" pattern is invalid.";
    if (!Patterns.PatternError.empty()) text += "\n\n" + Patterns.PatternError;
    ShowWarningMessage(text);
    return false;
}

std::u16string TFindEngine::TextAtCursor(const TDoc& doc) {
    // A selection qualifies when it is a single range within one paragraph and at most 64 units
    // long. Anything larger gives an empty string and does not fall back to the word at the caret.
    constexpr int32_t LONGEST = 64;
    if (doc.HasSelection()) {
        if (!doc.HasSingleRangeSelection()) return {};
        TDocRange range;
        doc.Selection->GetBounds(range);
        if (range.Start.Par != range.End.Par || range.End.Offset - range.Start.Offset > LONGEST)
            return {};
        return doc.GetRangeTextW(range, tmOneLine | tmFindCodes);
    }
    const TSpan word = doc.GetWordAt(doc.Caret);
    if (word.Length <= 0) return {};
    return doc.GetSpanTextW(word, tmOneLine | tmFindCodes);
}

void TFindEngine::AddToHistory(std::vector<std::u16string>& list,
                               const std::u16string& text) const {
    if (text.empty()) return;
    const bool exact = (Options & foExactMatch) != 0;
    auto same = [&](const std::u16string& entry) {
        return exact ? entry == text : LocaleCompare(LOCALE_USER_DEFAULT, entry, text, true) == 0;
    };
    auto it = std::find_if(list.begin(), list.end(), same);
    if (it != list.end()) list.erase(it);
    // A limit of zero or less still keeps one entry. With a limit of 10 and 10 entries the list is
    // cut to 9 and the new text goes in front; the same cut shortens a list left over from a
    // higher limit.
    const auto keep = static_cast<size_t>(std::max(1, HistoryLimit));
    if (list.size() >= keep) list.resize(keep - 1);
    list.insert(list.begin(), text);
}

// ---- scope ----

bool TFindEngine::OffersScopeChoice(TDoc& doc) {
    // Decides whether a selection looks like a place to search in or like something to search for.
    // Several ranges, several paragraphs, 128 units or six words count as a place; a selection
    // made by Find, one covering the whole text or one equal to the find text does not.
    if (!doc.HasSelection() || doc.SelectionMadeByFind) return false;
    TDocRange text, bounds;
    doc.GetTextStoriesRange(text);
    doc.Selection->GetBounds(bounds);
    if (ComparePositions(bounds.Start, text.Start) <= 0 &&
        ComparePositions(bounds.End, text.End) >= 0)
        return false;
    if (doc.Selection->GetCount() > 1 || bounds.Start.Par != bounds.End.Par) return true;
    const int32_t length = bounds.End.Offset - bounds.Start.Offset;
    if (length >= 128) return true;
    const std::u16string selected = doc.GetRangeTextW(bounds, tmFindCodes);
    if (selected == FindText) return false;
    int32_t words = 0;
    bool inWord = false;
    for (char16_t c : selected) {
        // Codes up to 32 and the non-breaking space separate words. "one two three four five"
        // counts 5 and offers no choice; a sixth word does.
        const bool wordChar = c > 32 && c != 0xA0;
        if (wordChar && !inWord) ++words;
        inWord = wordChar;
    }
    return words >= 6;
}

uint8_t TFindEngine::GetSelectionScope(TDoc& doc) {
    // A scope already in force wins over the current selection, which by then may just be the last
    // match.
    if (doc.FindScope != 0) return doc.FindScope;
    if (!OffersScopeChoice(doc)) return 0;
    return host_->ScopeChoice() == 0 ? 0 : 1;
}

void TFindEngine::SetUpScope(TDoc& doc) {
    const uint8_t mode = GetSelectionScope(doc);
    // A search in a selection or in the remainder that is still going on keeps its fragment. Mode
    // 0 falls through, so the whole-text fragment is rebuilt from the text's current size.
    if (mode == doc.FindScope && mode != 0) return;
    doc.FindScope = mode;
    TDocRange text;
    doc.GetTextStoriesRange(text);
    doc.PushFlagOn(flFindSelecting);
    if (mode == 1) {
        // The scope is a copy, because the live selection will be replaced by the matches found in
        // it.
        doc.Find.ScopeFragment = *doc.Selection;
        TDocRange bounds;
        doc.Selection->GetBounds(bounds);
        const TDocPosition at = (Options & foBackward) ? bounds.End : bounds.Start;
        doc.SetCaret(at.Par, at.Offset);
    } else {
        doc.Find.ScopeFragment.SetSingle(text.Start.Par, text.Start.Offset, text.End.Par,
                                         text.End.Offset);
    }
    doc.PopFlag();
}

std::string TFindEngine::ScopeLabel(const TDoc& doc) const {
    if (doc.FindScope == 1) return "Searching selection";
    if (doc.FindScope == 2) return "Searching document remainder";
    return "";
}

// ---- searching ----

TSearchEnd TFindEngine::Search(TDoc& doc, const TDocPosition& from, const TDocPosition& limit,
                               TFindResult& found) {
    TDocMatcher matcher(doc, Patterns);
    TSearchRequest request;
    request.Options = Options;
    request.Criteria = FindCriteriaInUse() ? &FindFormat : nullptr;
    request.StepBudget = StepBudget;
    request.PumpMessages = [this] {
        // Busy is true just while messages are pumped, which is when user input can call back into
        // the program in the middle of a search. A true result from the host cancels the search.
        Busy = true;
        const bool cancel = host_->PumpMessages();
        Busy = false;
        return cancel;
    };
    if (progressShown_) {
        const bool backward = (Options & foBackward) != 0;
        request.ParagraphReached = [this, backward](int32_t paragraph) {
            // The bar grows in both directions of search. With first paragraph 10 and a total of
            // 201, reaching paragraph 60 shows 50 going forward and 201 - 50 = 151 going backward.
            const int32_t passed = std::clamp(paragraph - progressFirst_, 0, progressTotal_);
            EditorHost().SetProgress(backward ? progressTotal_ - passed : passed);
        };
    }
    // The ending is also kept in lastEnd_, which FindNext and RunAll consult later to avoid a "not
    // found" message after a search that was too complex. Cancelled is not cleared here; the
    // commands do that when they start.
    lastEnd_ = matcher.FindFrom(from, limit, request, found);
    if (lastEnd_ == TSearchEnd::Cancelled) Cancelled = true;
    return lastEnd_;
}

void TFindEngine::BeginRunProgress(TDoc& doc) {
    constexpr int32_t LONG_SCOPE = 100; // paragraphs
    TDocRange scope;
    doc.Find.ScopeFragment.GetBounds(scope);
    const int32_t paragraphs = scope.End.Par - scope.Start.Par + 1;
    // If another progress display is running it is left alone. progressShown_ then stays false, so
    // EndRunProgress doesn't close a display this run didn't open.
    if (paragraphs <= LONG_SCOPE || EditorHost().ProgressRunning()) return;
    progressShown_ = true;
    progressFirst_ = scope.Start.Par;
    progressTotal_ = paragraphs + 1;
    EditorHost().BeginProgress(progressTotal_, "Searching... Press Esc to cancel.");
}

void TFindEngine::EndRunProgress() {
    if (!progressShown_) return;
    progressShown_ = false;
    EditorHost().EndProgress();
}

void TFindEngine::ReportTooComplex() {
    ShowWarningMessage(TooComplexMessage);
}

void TFindEngine::SelectFound(TDoc& doc, const TFindResult& found) {
    doc.PushFlagOn(flFindSelecting);
    doc.SetSelection(found.Start.Par, found.Start.Offset, found.End.Par, found.End.Offset, 0);
    doc.SetCaret(found.End.Par, found.End.Offset);
    doc.ScrollToCaret(host_->IsWindowVisible() ? 1 : 4);
    // This mark keeps OffersScopeChoice from taking the match for a search scope, and makes
    // ReplaceNext repeat its check from the whole match.
    doc.SelectionMadeByFind = 1;
    doc.PopFlag();
    host_->PlayFoundSound();
}

// Asks whether to go on after one end was reached and, on yes, sets up the next scope. The caller
// owns the counter of yes answers, which bounds how often one command can ask. A browsing or
// cancelled search isn't asked about.
bool TFindEngine::AskToContinue(TDoc& doc, bool browse, int32_t& yesAnswers) {
    if (yesAnswers >= MAX_WRAP_ANSWERS || browse || Cancelled) return false;
    TDocRange text;
    doc.GetTextStoriesRange(text);
    const bool backward = (Options & foBackward) != 0;
    // A text of at most two paragraphs whose first holds no more than one unit is practically
    // empty, so no question is asked.
    if (text.End.Par - text.Start.Par + 1 <= 2 && ParLength(doc, text.Start.Par) <= 1) return false;
    TDocRange scope;
    doc.Find.ScopeFragment.GetBounds(scope);
    // The caret is put at the end that was reached, and the document repainted, before the
    // question appears.
    const TDocPosition end = backward ? scope.Start : scope.End;
    doc.PushFlagOn(flFindSelecting);
    doc.ClearSelection(0);
    doc.SetCaret(end.Par, end.Offset);
    doc.PopFlag();
    doc.Repaint();
    const bool headerFooter = doc.EditedHeaderFooter != nullptr;
    std::string question;
    uint8_t index = 19;
    if (doc.FindScope == 1) {
        index = 37;
        question = headerFooter ? "Velmoran has finished searching the selection.\rWould you like "
                                  "to search the remainder of the Header/Footer?"
                                : "Velmoran has finished searching the selection.\rWould you like "
                                  "to search the remainder of this document?";
    } else {
        question = headerFooter
                       ? "Velmoran has reached one end of the Header/Footer.\rWould you like to "
                         "relaunch searching from the other end of the Header/Footer?"
                       : "Velmoran has reached one end of the document.\rWould you like to "
                         "relaunch searching from the other end of this document?";
    }
    if (ShowOptionalMessage(question, mtConfirmation, index) != mrYes) return false;
    ++yesAnswers;
    doc.PushFlagOn(flFindSelecting);
    // The scope moves from selection to remainder, from remainder to whole text, and stays at
    // whole text after that. A selection of paragraphs 5 to 8 in a text of 1 to 20 leaves a
    // remainder of two ranges, 1 to 4 and 9 to 20.
    if (doc.FindScope == 1) {
        doc.FindScope = 2;
        TCompoundFragment remainder = doc.Find.ScopeFragment;
        doc.InvertFragmentInRange(remainder, text);
        doc.Find.ScopeFragment = remainder;
    } else if (doc.FindScope == 2) {
        doc.FindScope = 0;
        doc.Find.ScopeFragment.SetSingle(text.Start.Par, text.Start.Offset, text.End.Par,
                                         text.End.Offset);
    } else {
        ++WrapCount;
    }
    doc.PopFlag();
    host_->ScopeChanged();
    return true;
}

bool TFindEngine::FindNext(TDoc& doc, bool browse) {
    if (!CompileFindPattern(doc, browse)) return false;
    Cancelled = false;
    doc.InitSearchStart();
    // Selection and caret are saved before SetUpScope, which may move the caret, so that a failed
    // search can put them back.
    const TCompoundFragment savedSelection =
        doc.HasSelection() ? *doc.Selection : TCompoundFragment();
    const TDocPosition savedCaret = doc.Caret;
    const bool wasFound = doc.SelectionMadeByFind != 0;
    WrapCount = 0;
    AddToHistory(FindHistory, FindText);
    SetUpScope(doc);
    host_->SearchStarted();
    const bool backward = (Options & foBackward) != 0;
    TDocRange bounds;
    if (doc.HasSelection())
        doc.Selection->GetBounds(bounds);
    else
        bounds = {doc.Caret, doc.Caret};
    // Going forward, the search starts behind the current selection; going backward, one character
    // before it. Either way the match just found isn't found again.
    TDocPosition from = backward ? Before(doc, bounds.Start) : bounds.End;
    TDocPosition limit = bounds.Start;
    TDocRange scope;
    doc.Find.ScopeFragment.GetBounds(scope);
    // True when the search starts at the edge of its scope, so that one pass covers it completely.
    // A miss then ends the search without a question, unless the scope is a selection, where the
    // rest of the text is still unsearched.
    bool atBoundary = backward ? ComparePositions(bounds.Start, scope.End) >= 0
                               : ComparePositions(bounds.End, scope.Start) <= 0;
    TFindResult found;
    int32_t yes = 0;
    bool result = false;
    while (true) {
        if (Search(doc, from, limit, found) == TSearchEnd::TooComplex) {
            ReportTooComplex();
            break;
        }
        if (found.Found) {
            SelectFound(doc, found);
            result = true;
            break;
        }
        if (Cancelled || (atBoundary && doc.FindScope != 1) || !AskToContinue(doc, browse, yes))
            break;
        TDocRange text;
        doc.GetTextStoriesRange(text);
        // After a yes the search restarts at the opposite end of the text; backward that is the
        // last character, the final paragraph mark. The scope fragment set by AskToContinue
        // decides which part counts.
        from = backward ? Pos(text.End.Par, ParLength(doc, text.End.Par) - 1) : text.Start;
        limit = backward ? text.End : from;
        atBoundary = true;
    }
    if (!result) {
        doc.PushFlagOn(flFindSelecting);
        // A selection that was itself a match is not restored, while one made by the user is.
        if (!wasFound && (doc.HasSelection() || !savedSelection.IsEmpty())) {
            *doc.Selection = savedSelection;
            doc.UpdateSelectionFormat();
        }
        doc.SetCaret(savedCaret.Par, savedCaret.Offset);
        doc.PopFlag();
        // A browsing search fails quietly, and one that was too complex has already shown its own
        // message. After a cancel the caret still returns to the start, but without the "not
        // found" message.
        if (!browse && lastEnd_ != TSearchEnd::TooComplex) {
            ReturnToSearchStart(doc);
            if (!Cancelled) ShowInfoMessage(NOT_FOUND);
        }
    }
    host_->SearchEnded();
    FindDone = true;
    LastAction = laFindNext;
    host_->ScopeChanged();
    return result;
}

void TFindEngine::ReturnToSearchStart(TDoc& doc) {
    if (!doc.Find.HasSearchStart()) return;
    TDocRange text;
    doc.GetTextStoriesRange(text);
    TDocPosition p = doc.Find.SearchStart.Start;
    // The text may have become shorter since the start was recorded, so paragraph and offset are
    // both limited to what exists. The inner max keeps the upper bound at 0 or more, because
    // std::clamp requires a range that isn't reversed.
    p.Par = std::clamp(p.Par, text.Start.Par, text.End.Par);
    p.Offset = std::clamp(p.Offset, 0, std::max(0, ParLength(doc, p.Par) - 1));
    doc.PushFlagOn(flFindSelecting);
    doc.ClearSelection(0);
    doc.SetCaret(p.Par, p.Offset);
    doc.ScrollToCaret(host_->IsWindowVisible() ? 1 : 4);
    doc.PopFlag();
    doc.Repaint();
}

// ---- replacing ----

bool TFindEngine::RefusedReplacement(TDoc& doc, const TDocRange& range, bool tell) {
    // A format-only replacement leaves the text in place, so the marks protected below are not at
    // risk.
    if (IsFormatOnly(*this)) return false;
    if (doc.RangeIncludesNoteEnd(range)) {
        if (tell)
            ShowWarningMessage("This operation is not possible when the selection includes the "
                               "last paragraph mark of a footnote/endnote.");
        return true;
    }
    const int32_t story = doc.GetStoryOfParagraph(range.Start.Par);
    const int32_t last = doc.GetStoryLastParagraph(story);
    // An end just past a paragraph mark counts as reaching the next paragraph. If the story's last
    // paragraph is 9 with 5 units, (9,5) gives 10 and is refused, since it would remove the
    // story's final mark; (9,4) is accepted.
    const int32_t endPar =
        range.End.Offset >= ParLength(doc, range.End.Par) ? range.End.Par + 1 : range.End.Par;
    if (endPar > last) {
        if (tell)
            ShowWarningMessage("Sorry but the selected paragraph end marks cannot be replaced.");
        return true;
    }
    return false;
}

bool TFindEngine::Replace(TDoc& doc, const TFindResult& found) {
    doc.BeginSensitiveOperation();
    TDocRange replaced{found.Start, found.End};
    TDocPosition newEnd = found.End;
    if (!IsFormatOnly(*this)) {
        TReplacement replacement(doc, *this, found);
        replacement.Run();
        newEnd = replacement.NewEnd();
        const TDocRange inserted{found.Start, newEnd};
        // The scope must follow the edit, or later searches of the same command would stop too
        // early or run past its end.
        doc.Find.ScopeFragment.AdjustForEdit(replaced, inserted);
        TCompoundFragment start;
        start.GetItem(0) = doc.Find.SearchStart;
        if (doc.Find.HasSearchStart()) {
            // The search start is wrapped in a one-item fragment so that the same adjustment
            // applies to it. RunAll depends on this when it uses the start as the stop of its
            // wrapped pass.
            start.AdjustForEdit(replaced, inserted);
            doc.Find.SearchStart = start.GetItem(0);
        }
    }
    // The format goes onto the finished text, so it overrides what TReplacement copied from the
    // match. An empty result has nothing to format.
    if (ReplaceFormatOn && !ReplaceFormat.IsEmpty() && ComparePositions(found.Start, newEnd) < 0)
        ApplyReplacementFormat(doc, ReplaceFormat, {found.Start, newEnd});
    // More than a courtesy to the user: ReplaceAllPass reads the caret as the end of the new text,
    // and ReplaceNext continues from it.
    doc.SetCaret(newEnd.Par, newEnd.Offset);
    doc.EndSensitiveOperation();
    return true;
}

// Replaces the current selection if it really is a match, then goes to the next one. With no
// selection, or one that doesn't match, it acts as a plain Find Next, so the first call usually
// just selects a match.
void TFindEngine::ReplaceNext(TDoc& doc) {
    if (!CompileFindPattern(doc, false)) return;
    if (!CompileReplacePattern(doc)) return;
    Cancelled = false;
    doc.InitSearchStart();
    WrapCount = 0;
    AddToHistory(FindHistory, FindText);
    AddToHistory(ReplaceHistory, ReplaceText);
    if (doc.HasSingleRangeSelection()) {
        TDocRange selection;
        doc.Selection->GetBounds(selection);
        TDocPosition from = selection.Start, limit = selection.Start;
        // The matched text can be wider than the selected part when the pattern has context
        // outside its bars, so the check starts from the whole match to find that context again.
        if (doc.SelectionMadeByFind) {
            from = doc.Find.LastWholeMatch.Start;
            limit = doc.Find.LastWholeMatch.End;
        }
        const uint8_t saved = Options;
        // The check must read the selection from its start, so the backward option is switched off
        // for this one search and restored right after.
        Options = static_cast<uint8_t>(Options & ~foBackward);
        TFindResult found;
        Search(doc, from, limit, found);
        Options = saved;
        // Both ends must agree. A selection that merely contains a match, or is part of one, is
        // left unchanged.
        if (found.Found && ComparePositions(found.Start, selection.Start) == 0 &&
            ComparePositions(found.End, selection.End) == 0 &&
            !RefusedReplacement(doc, selection, true)) {
            doc.PushFlagOn(flFindSelecting);
            {
                // The inner block commits the undo unit before the flag is popped and before
                // FindNext moves on, so the next search isn't part of it.
                TFindOperation unit(doc);
                Replace(doc, found);
            }
            doc.PopFlag();
            doc.ClearSelection(0);
        }
    }
    FindNext(doc);
    ReplaceDone = true;
    // Set after FindNext, which records itself as the last action; in the other order, Repeat
    // would find instead of replace.
    LastAction = laReplace;
}

// Walks the matches in one direction from `from`, either collecting them or replacing them under
// one undo unit. `stopAt`, given for a wrapped pass, ends it where the run began. The result tells
// whether this pass replaced anything.
bool TFindEngine::ReplaceAllPass(TDoc& doc, TRun& run, TDocPosition from,
                                 const TDocPosition* stopAt) {
    const bool backward = (Options & foBackward) != 0;
    TDocRange text;
    doc.GetTextStoriesRange(text);
    TDocPosition limit = backward ? text.End : from;
    TDocPosition stop = stopAt ? *stopAt : TDocPosition{};
    std::unique_ptr<TFindOperation> unit;
    if (run.Replace) unit = std::make_unique<TFindOperation>(doc);
    run.PassCount = 0;
    BeginRunProgress(doc);
    while (true) {
        TFindResult found;
        if (Search(doc, from, limit, found) == TSearchEnd::TooComplex) {
            ReportTooComplex();
            // Marked as cancelled so that RunAll neither starts a wrapped pass nor reports the
            // search as complete.
            Cancelled = true;
            break;
        }
        if (!found.Found) break;
        // A match that straddles the point where the run began was not reached by the
        // first pass (it searched from there on): the wrapped pass takes it.
        if (stopAt && (backward ? ComparePositions(found.Start, stop) < 0
                                : ComparePositions(found.Start, stop) >= 0))
            break;
        if (!run.Replace) {
            if (run.Selected.IsEmpty())
                run.Selected.GetItem(0) = {found.Start, found.End};
            else
                run.Selected.Insert(run.Selected.GetCount(), {found.Start, found.End});
            ++run.Count;
            if (run.Selected.GetCount() >= SELECT_ADD_MAX + 1) {
                run.Full = true;
                break;
            }
            from = backward ? Before(doc, found.Start) : found.End;
            limit = backward ? found.Start : from;
            // An empty match would leave the forward search at the same place for good, so the
            // collection ends here.
            if (!backward && ComparePositions(found.End, found.Start) <= 0) break;
            continue;
        }
        const TDocRange range{found.Start, found.End};
        // During Replace All a refused match is skipped without a message. If it ends past a
        // paragraph mark, the search goes on at the start of the next paragraph.
        if (RefusedReplacement(doc, range, false)) {
            from = backward                                            ? Before(doc, found.Start)
                   : found.End.Offset >= ParLength(doc, found.End.Par) ? Pos(found.End.Par + 1, 0)
                                                                       : found.End;
            limit = backward ? found.Start : from;
            continue;
        }
        const TDocRange before{found.Start, found.End};
        Replace(doc, found);
        // The stop moves with the edits made in front of it. Replacing 3 units by 5 in paragraph 2
        // turns a stop at (2,40) into (2,42); a fixed stop would leave the last matches out or go
        // over replaced text again.
        if (stopAt) {
            TCompoundFragment tracked;
            tracked.GetItem(0) = {stop, stop};
            tracked.AdjustForEdit(before, {found.Start, doc.Caret});
            stop = tracked.GetItem(0).Start;
        }
        ++run.Count;
        ++run.PassCount;
        // Going forward, the search continues behind the new text, so a replacement that contains
        // the find text isn't replaced again without end.
        from = backward ? Before(doc, found.Start) : doc.Caret;
        limit = backward ? found.Start : from;
    }
    EndRunProgress();
    if (unit) {
        // The run ends at its start: laying the pages out down to the last replacement
        // only to leave it again would cost a pagination of the whole document.
        if (run.Count > 0 && doc.Find.HasSearchStart())
            doc.GetPostActions().Caret = doc.ClampPosition(doc.Find.SearchStart.Start);
        const uint32_t serial = unit->Commit();
        if (serial != 0) {
            if (run.FirstSerial != 0) JoinToPrevious(doc, serial);
            if (run.FirstSerial == 0) run.FirstSerial = serial;
        }
    }
    return run.PassCount > 0;
}

int32_t TFindEngine::RunAll(TDoc& doc, bool replace) {
    if (!CompileFindPattern(doc, false)) return 0;
    if (replace && !CompileReplacePattern(doc)) return 0;
    Cancelled = false;
    doc.InitSearchStart();
    const TCompoundFragment savedSelection =
        doc.HasSelection() ? *doc.Selection : TCompoundFragment();
    const TDocPosition savedCaret = doc.Caret;
    SetUpScope(doc);
    const bool wasVisible = host_->IsWindowVisible();
    host_->HideWindow();
    host_->SearchStarted();
    AddToHistory(FindHistory, FindText);
    if (replace) AddToHistory(ReplaceHistory, ReplaceText);
    doc.PushFlagOn(flFindSelecting);
    const bool backward = (Options & foBackward) != 0;
    TDocRange scope;
    doc.Find.ScopeFragment.GetBounds(scope);
    TDocPosition from;
    if (!replace) {
        // Find & Select All covers its scope from end to end whatever the caret position, so it
        // needs no second pass. Replace All starts at the caret or at the selection's edge.
        from = backward ? Before(doc, scope.End) : scope.Start;
    } else {
        TDocRange bounds{doc.Caret, doc.Caret};
        if (doc.HasSelection()) doc.Selection->GetBounds(bounds);
        from = backward ? Before(doc, bounds.End) : bounds.Start;
    }
    const bool atBoundary = backward ? ComparePositions(from, Before(doc, scope.End)) >= 0
                                     : ComparePositions(from, scope.Start) <= 0;
    TRun run;
    run.Replace = replace;
    const TDocPosition runStart = from;
    ReplaceAllPass(doc, run, from, nullptr);
    int32_t yes = 0;
    // The second pass is offered for replacing, and not when the first already covered the whole
    // text from its edge. A selection or remainder scope still asks, since there is text outside
    // it.
    if (replace && !Cancelled && !(atBoundary && doc.FindScope == 0) &&
        AskToContinue(doc, false, yes)) {
        TDocRange text;
        doc.GetTextStoriesRange(text);
        const TDocPosition other =
            backward ? Pos(text.End.Par, ParLength(doc, text.End.Par) - 1) : text.Start;
        // The wrapped pass ends where the run began, so nothing is replaced twice.
        TDocPosition stop = doc.Find.HasSearchStart() ? doc.Find.SearchStart.Start : runStart;
        // The remainder scope already leaves out the selection that was searched, so its pass runs
        // to the end without a stop.
        ReplaceAllPass(doc, run, other, doc.FindScope == 2 ? nullptr : &stop);
    }
    doc.PopFlag();
    // Nothing was found or replaced, so selection and caret go back to what they were before the
    // scope was set up.
    if (run.Count == 0) {
        doc.PushFlagOn(flFindSelecting);
        if (!savedSelection.IsEmpty()) *doc.Selection = savedSelection;
        doc.SetCaret(savedCaret.Par, savedCaret.Offset);
        doc.PopFlag();
        if (!Cancelled && lastEnd_ != TSearchEnd::TooComplex) ShowInfoMessage(NOT_FOUND);
    } else if (replace) {
        ReturnToSearchStart(doc);
        if (!Cancelled)
            ShowInfoMessage("Search complete. Replaced " + std::to_string(run.Count) +
                            " occurrence(s).");
    } else {
        doc.PushFlagOn(flFindSelecting);
        *doc.Selection = run.Selected;
        doc.SelectionMadeByFind = 1;
        const TDocPosition first = run.Selected.GetItem(0).Start;
        doc.SetCaret(first.Par, first.Offset);
        doc.UpdateSelectionFormat();
        doc.ScrollToCaret(4);
        doc.PopFlag();
        doc.Repaint();
        if (!Cancelled) {
            if (run.Full)
                ShowInfoMessage("Velmoran found too many items. They cannot all be selected "
                                "together.\rOnly the first " +
                                std::to_string(MAX_SELECTED_FINDS) +
                                " items were actually selected.");
            else
                ShowInfoMessage("Search complete. Velmoran found and selected " +
                                std::to_string(run.Count) + " occurrence(s).");
        }
    }
    // Unlike FindNext, which keeps its scope for the next call, a run over everything ends it, and
    // the next command chooses afresh.
    doc.FindScope = 0;
    host_->SearchEnded();
    host_->ScopeChanged();
    if (replace) {
        ReplaceDone = true;
        LastAction = laReplaceAll;
        // The window was hidden for the run. It returns after a replacement if it was visible
        // before; after Find & Select All it stays hidden.
        if (wasVisible) host_->ShowWindow(1);
    }
    return run.Count;
}

// Kind 0 repeats the find, 1 the replace, 2 the last action and other values Replace All. Apart
// from kind 2, a command that hasn't been run yet opens the window instead. Kind 2 without an
// earlier replacement runs FindNext, which itself shows the window when there is nothing to search
// for.
void TFindEngine::Repeat(TDoc& doc, int32_t kind) {
    switch (kind) {
    case 0:
        if (FindDone)
            FindNext(doc);
        else
            host_->ShowWindow(0);
        break;
    case 1:
        if (ReplaceDone)
            ReplaceNext(doc);
        else
            host_->ShowWindow(1);
        break;
    case 2:
        if (LastAction == laReplace)
            ReplaceNext(doc);
        else if (LastAction == laReplaceAll)
            RunAll(doc, true);
        else
            FindNext(doc);
        break;
    default:
        if (ReplaceDone)
            RunAll(doc, true);
        else
            host_->ShowWindow(1);
        break;
    }
}

} // namespace vel
