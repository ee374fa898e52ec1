// Find similar formatting: every text of the document formatted like the selection, and
// the found instances of a selected word as the selection.

#include "engine/layout/DocLayout.h"
#include "engine/layout/SelectionSupport.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <string>

namespace vel {

namespace {

bool SameFamily(int32_t a, int32_t b) {
    if (a == b) return true;
    const TFontManager* fonts = FontManager();
    const TRegFont* fa = fonts ? fonts->GetRegFont(a) : nullptr;
    const TRegFont* fb = fonts ? fonts->GetRegFont(b) : nullptr;
    return fa && fb && fa->Family >= 0 && fa->Family == fb->Family;
}

// The character words the selection sets (21 down to 0, not the character style) agree.
bool CharMatches(const TCharFormat& want, const TCharFormat& have) {
    for (int w = cfKerning; w >= 0; --w) {
        if (w == cfCharStyle || want[w] == UNDEFINED_VALUE) continue;
        if (w == cfFont ? !SameFamily(want[w], have[w]) : want[w] != have[w]) return false;
    }
    return true;
}

bool ParMatches(const TParFormat& want, const TParFormat& have) {
    for (int w = paInTable; w >= 0; --w) {
        if (want[w] == UNDEFINED_VALUE || w == paFirstIndent || w == paLineSpacingMultiple ||
            w == paStyle || w == paList || w == paListLevel || w == paInTable)
            continue;
        if (want[w] != have[w]) return false;
        if (w == paLeftIndent && want[paFirstIndent] != UNDEFINED_VALUE &&
            want[paFirstIndent] != have[paFirstIndent])
            return false;
        if (w == paLineSpacing && want[paLineSpacingMultiple] != UNDEFINED_VALUE &&
            want[paLineSpacingMultiple] != have[paLineSpacingMultiple])
            return false;
    }
    return true;
}

// Appends [from, to) to the fragment, joined to its last range when that ends there.
void AddRun(TCompoundFragment& out, const TDocPosition& from, const TDocPosition& to) {
    if (ComparePositions(from, to) >= 0) return;
    if (!out.IsEmpty()) {
        TDocRange& last = out.GetItem(out.GetCount() - 1);
        if (ComparePositions(last.End, from) == 0) {
            last.End = to;
            return;
        }
        out.Insert(out.GetCount(), {from, to});
        return;
    }
    out.GetItem(0) = {from, to};
}

} // namespace

void TDoc::FindSimilarFormatting(bool character, bool paragraph) {
    const TCharFormat wantChar = SelectionCharFormat;
    const TParFormat wantPar = SelectionParFormat;
    TDocRange text;
    GetTextStoriesRange(text);
    TCompoundFragment found;
    bool lastEnded = false; // the previous paragraph's run reached its end
    for (int32_t p = text.Start.Par; p <= text.End.Par; ++p) {
        const TPar* par = GetParagraph(p);
        if (!par || IsRowEndParagraph(p) || IsInMergedCell(p)) continue;
        const int32_t length = par->CharCount();
        if (paragraph && !ParMatches(wantPar, par->Format)) {
            lastEnded = false;
            continue;
        }
        if (!character) {
            AddRun(found, {p, 0, 0, 0}, {p, length, 0, 0});
            continue;
        }
        int32_t runStart = -1;
        for (int32_t i = 0; i < length; ++i) {
            TCharFormat f;
            GetParagraphCharFormat(p, i + 1, f);
            const bool ok = CharMatches(wantChar, f);
            if (ok && runStart < 0) runStart = i;
            if (!ok && runStart >= 0) {
                AddRun(found, {p, runStart, 0, 0}, {p, i, 0, 0});
                runStart = -1;
            }
        }
        if (runStart >= 0) {
            // A run reaching the paragraph's end goes on into the next paragraph's start.
            if (runStart == 0 && lastEnded && !found.IsEmpty())
                found.GetItem(found.GetCount() - 1).End = {p, length, 0, 0};
            else
                AddRun(found, {p, runStart, 0, 0}, {p, length, 0, 0});
        }
        lastEnded = runStart >= 0;
    }
    // Tidy: ends at offset 0 go back to the previous paragraph's end, starts at a
    // paragraph's end go on to the next paragraph.
    for (int32_t i = 0; i < found.GetCount(); ++i) {
        TDocRange& r = found.GetItem(i);
        if (r.End.Offset == 0 && r.End.Par > r.Start.Par)
            r.End = {r.End.Par - 1, ParLength(*this, r.End.Par - 1), 0, 0};
        if (r.Start.Offset >= ParLength(*this, r.Start.Par) && r.Start.Par < r.End.Par)
            r.Start = {r.Start.Par + 1, 0, 0, 0};
    }
    NormalizeFragment(found);
    TCompoundFragment current;
    if (HasSelection())
        current = *Selection;
    else if (paragraph && !character)
        current.SetSingle(Caret.Par, 0, Caret.Par, ParLength(*this, Caret.Par));
    else
        current.SetSingle(Caret.Par, Caret.Offset, Caret.Par, Caret.Offset);
    if (found.IsEmpty() || SameNormalizedFragments(found, current)) {
        ShowInfoMessage("The document contains no fragments formatted similarly to the current "
                        "selection.");
        return;
    }
    *Selection = found;
    UpdateSelectionFormat();
    const TDocPosition first = found.GetItem(0).Start;
    PushFlagOn(flKeepView);
    SetCaret(first.Par, first.Offset, 0, 0);
    PopFlag();
    if (IsSelectionOffScreen()) ScrollToCaret(4);
    Repaint();
    ShowInfoMessage(std::to_string(found.GetCount()) + " similarly formatted fragment(s) found.");
}

void TDoc::SelectHighlightedInstances() {
    if (!Instances || Instances->IsEmpty()) return;
    PushFlagOn(flHighlightChanging);
    *Selection = *Instances;
    UpdateSelectionFormat();
    PopFlag();
    InstanceState = -1;
    Repaint();
}

} // namespace vel
