#include "engine/model/SpellingLookup.h"

#include "engine/model/Document.h"

namespace vel {

void TDoc::RestartBackgroundSpellcheck() {
    if (Flag(flRemovingProgramMarks)) return;
    Spelling.FoundMisspelling = Spelling.FoundUnknownLanguage = 0;
    if (Paint.BackgroundSpelling == bsNotStarted) Spelling.RepaintRequested = true;
    Paint.BackgroundSpelling = bsInProgress;
    TDocRange edited{};
    TDocRange stories{};
    if (GetEditedHeaderFooterRange(edited)) {
        Spelling.Paragraph = edited.Start.Par;
        Spelling.Offset = edited.Start.Offset;
    } else {
        GetTextStoriesRange(stories);
        Spelling.Paragraph = stories.Start.Par;
        Spelling.Offset = stories.Start.Offset;
    }
}

void TDoc::RepaintSpellingMarks() {
    if (Paint.BackgroundSpelling == bsNotStarted) return;
    Spelling.RepaintRequested = false;
    if (View) Repaint();
}

} // namespace vel
