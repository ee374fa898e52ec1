// The hyphenation commands: operation 50 and the manual hyphenation run over the probe
// layout (line formatting records, for the line named in TDoc::ManualHyphenation, the word
// it wrapped and how much of it fits).

#include "engine/ops/ManualHyphenation.h"

#include "core/HookSlots.h"
#include "core/Memory.h"
#include "engine/layout/HyphenationLookup.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace vel {

const char* const HyphenationCompleteText = "Hyphenation is complete.";
const char* const HyphenationSkippedText =
    "Hyphenation is complete.\r\rVelmoran skipped over %d paragraph(s) which had the \"Do not "
    "hyphenate\" attribute set. If you now want to hyphenate these paragraphs either "
    "automatically or manually, you must first toggle the \"Do not hyphenate\" attribute off "
    "for these paragraphs (\"Format | Paragraph...\" dialog, \"Line and Page Breaks\" tab).";
const char* const ManualHyphenationUnavailableText =
    "Manual hyphenation is not available: no hyphenation dialog or hyphenation patterns are "
    "installed. The document was not changed.";

namespace {

THookSlot<THyphenationAsker*> g_asker("SetHyphenationAsker");

// The plain-text byte typed for an optional hyphen.
constexpr char kTypedOptionalHyphen = 31;

// Holds the run flag for the run's lifetime, whatever ends it.
class TManualRunGuard {
public:
    explicit TManualRunGuard(TDoc& doc) : doc_(doc) { doc_.ManualHyphenation.Running = 1; }
    ~TManualRunGuard() { doc_.ManualHyphenation = {}; }
    TManualRunGuard(const TManualRunGuard&) = delete;
    TManualRunGuard& operator=(const TManualRunGuard&) = delete;

private:
    TDoc& doc_;
};

// What the probe layout found on one line.
struct TProbedWord {
    int32_t Start = 0;  // paragraph offset of the word
    int32_t Length = 0; // characters, optional hyphens included
    std::string Text;
    int32_t Language = 0;
    int32_t Overflow = 0; // the word's letters that fit on the line
};

// In place when it can, else through pagination. The run makes its changes between
// operations: the page an operation left to lay out was laid out when it ended.
void LayOutAgain(TDoc& doc, int32_t paragraph) {
    TPostActions& actions = doc.GetPostActions();
    actions.FirstPageToLayOut = UNDEFINED_VALUE;
    doc.RelayoutParagraph(paragraph);
    const TPar* p = doc.GetParagraph(paragraph);
    if (p && !p->IsLaidOut()) {
        doc.RequestRelayout(paragraph);
        const int32_t from = actions.FirstPageToLayOut;
        actions.FirstPageToLayOut = UNDEFINED_VALUE;
        if (from != UNDEFINED_VALUE) doc.Paginate(from, from + 1);
    }
    doc.EnsureParagraphLaidOut(paragraph);
}

bool ProbeLine(TDoc& doc, int32_t paragraph, int32_t line, TProbedWord& word) {
    TManualHyphenation& manual = doc.ManualHyphenation;
    manual.Active = 1;
    manual.WordMayBreak = 0;
    manual.Paragraph = paragraph;
    manual.Line = line;
    LayOutAgain(doc, paragraph);
    manual.Active = 0;
    const bool found = manual.WordMayBreak != 0;
    if (found) {
        word.Start = manual.Word.Position.Offset;
        word.Length = manual.Word.Length;
        word.Text = manual.WordText;
        word.Language = manual.Language;
        word.Overflow = manual.OverflowOffset;
    }
    manual.WordMayBreak = 0;
    manual.Paragraph = manual.Line = -1;
    LayOutAgain(doc, paragraph); // the lines as they really are
    return found;
}

// The offset in the paragraph after the word's first `letters` letters, optional hyphens
// passed over.
int32_t OffsetAfterLetters(const TPar& par, int32_t start, int32_t letters) {
    const uint8_t* companion = par.Companion.Bytes();
    int32_t i = start;
    for (int32_t n = 0; n < letters && i < par.CharCount(); ++i)
        if (companion[i] != scOptionalHyphen) ++n;
    return i;
}

} // namespace

void ChangeHyphenationOptionsCommand(TDoc& doc, const TOpParams& params) {
    if (const THyphenationSettings* settings = params.Get<THyphenationSettings>(0))
        doc.ChangeHyphenationOptions(*settings);
}

THyphenationAsker* HyphenationAsker() {
    return g_asker.Get();
}
void SetHyphenationAsker(THyphenationAsker* asker) {
    g_asker = asker;
}

void TDoc::ChangeHyphenationOptions(const THyphenationSettings& settings) {
    auto step = std::make_unique<TChangeHyphOptionsOperation>(this, settings);
    step->Redo();
    AddSubOperation(std::move(step));
    KeepCaretAndSelection(*this);
}

TManualHyphenationResult TDoc::HyphenateManually(const THyphenationSettings& settings) {
    TManualHyphenationResult result;
    THyphenationAsker* asker = HyphenationAsker();
    THyphenationLookup* lookup = HyphenationLookup();
    if (!asker || !lookup) {
        ShowInfoMessage(ManualHyphenationUnavailableText);
        return result;
    }
    TManualRunGuard guard(*this);
    THyphenationSettings applied = settings;
    Perform(otChangeHyphenationOptions, {&applied});

    std::vector<TDocRange> ranges;
    if (HasSelection() && Selection) {
        for (int32_t i = 0; i < Selection->GetCount(); ++i)
            ranges.push_back(Selection->GetItem(i));
    } else {
        TDocRange story;
        GetCurrentStoryRange(story);
        ranges.push_back(story);
    }

    bool cancelled = false;
    for (size_t r = 0; r < ranges.size() && !cancelled; ++r) {
        const TDocRange range = ranges[r];
        int32_t rangeEnd = range.End.Offset; // moves with the hyphens changed in its paragraph
        for (int32_t par = range.Start.Par; par <= range.End.Par && !cancelled; ++par) {
            TPar* p = GetParagraph(par);
            if (!p) break;
            if (p->Format[paNoHyphenation]) {
                ++result.Skipped;
                continue;
            }
            const bool last = par == range.End.Par;
            const int32_t from = par == range.Start.Par ? range.Start.Offset : 0;
            LayOutAgain(*this, par);
            const TLine* first = p->LineCount() > 0 ? p->FindLine(from, -1, false) : nullptr;
            for (int32_t line = first ? first->Index : 0; line < p->LineCount() && !cancelled;
                 ++line) {
                const int32_t lineStart = p->Lines[static_cast<size_t>(line)]->FirstChar;
                if (last && lineStart >= rangeEnd) break;
                TProbedWord word;
                if (!ProbeLine(*this, par, line, word)) continue;
                p = GetParagraph(par);
                if (line >= p->LineCount()) break;
                const uint8_t* companion = p->Companion.Bytes();
                int32_t leading = 0;
                for (int32_t i = word.Start; i < lineStart && i < p->CharCount(); ++i)
                    leading += companion[i] != scOptionalHyphen;
                const auto length = static_cast<int32_t>(word.Text.size());
                if (word.Overflow < leading + 1 || word.Overflow > length) continue;

                THyphenationQuestion question;
                question.Word = word.Text;
                question.Language = word.Language;
                lookup->HyphenateWord(word.Language, word.Text, question.Points);
                std::sort(question.Points.begin(), question.Points.end());
                question.Leading = leading;
                question.Trailing = length - word.Overflow;

                // The word's optional hyphens from the line's start on are replaced.
                std::vector<int32_t> hyphens;
                const int32_t wordEnd = std::min(word.Start + word.Length, p->CharCount());
                for (int32_t i = std::max(lineStart, word.Start); i < wordEnd; ++i)
                    if (companion[i] == scOptionalHyphen) hyphens.push_back(i);

                // The line's last character shows where the line ends now, when the word
                // can break at all; else the whole word is shown.
                const int32_t lineEnd = lineStart + p->Lines[static_cast<size_t>(line)]->CharCount;
                const bool lineEndShown = !question.Points.empty() && word.Start < lineEnd &&
                                          lineEnd > 0;
                const int32_t shownStart = lineEndShown ? lineEnd - 1 : word.Start;
                const int32_t shownEnd = lineEndShown ? lineEnd : word.Start + word.Length;
                SetSelection(par, shownStart, par, shownEnd, 0);
                // Selecting leaves the caret where it was: the view follows the caret, so
                // the caret goes to the word's end and then to what is shown, and the view
                // shows both (the wrapped word stands below the line's end) before the
                // question opens over it.
                SetCaret(par, std::min(word.Start + word.Length, p->CharCount()));
                ScrollToCaret(0);
                SetCaret(par, shownStart);
                ScrollToCaret(0);

                int32_t chosen = -1;
                ++result.Asked;
                if (!asker->AskBreak(question, chosen)) {
                    cancelled = true;
                    break;
                }
                for (auto it = hyphens.rbegin(); it != hyphens.rend(); ++it) {
                    const TDocPosition start{par, *it, 0, 0};
                    const TDocPosition end{par, *it + 1, 0, 0};
                    Perform(otDeleteText, {nullptr, &start, &end});
                    if (last) --rangeEnd;
                }
                if (chosen >= 0 && chosen <= length) {
                    p = GetParagraph(par);
                    const int32_t at = OffsetAfterLetters(*p, word.Start, chosen);
                    ClearSelection(0);
                    SetCaret(par, at);
                    TMemory text;
                    text.AppendByte(static_cast<uint8_t>(kTypedOptionalHyphen));
                    int32_t flags = 0;
                    Perform(otTypeText, {&text, &flags});
                    if (last) ++rangeEnd;
                }
                p = GetParagraph(par);
            }
        }
    }

    RelayoutAll();
    UpdateCaretShape();
    if (cancelled) return result;
    result.Completed = true;
    if (result.Skipped == 0) {
        ShowInfoMessage(HyphenationCompleteText);
    } else {
        char text[1024];
        std::snprintf(text, sizeof text, HyphenationSkippedText, result.Skipped);
        ShowInfoMessage(text);
    }
    return result;
}

} // namespace vel
