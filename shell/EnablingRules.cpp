/*
 * Decides whether the command of a given id may run at this moment and, for most refusals, records
 * why. Install gives the command manager one rule for each block of ids. A block's method first
 * answers ids that need no document, then obtains the document queries through Doc and tests the
 * rest. Facts from outside the document come from the callbacks in Environment, several of which
 * InstallEnablingRules fills before it calls Install. The tests have the form "condition ||
 * Refuse(reason)" and rely on Refuse giving false. An id that no test singles out is enabled, so a
 * new command with a precondition needs its own case.
 */
#include "shell/EnablingRules.h"

#include "shell/CommandSupport.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "shell/Command.h"
#include "shell/DocBarCommands.h"
#include "shell/DocDisp.h"
#include "shell/NavigationCommands.h"
#include "shell/Projects.h"

namespace vel {

namespace {

// An Environment callback may be unset; the fallback then stands for its answer. It is true where
// the question is about something missing, such as an empty palette, so that the unset case
// refuses.
bool Ask(const std::function<bool()>& query, bool fallback = false) {
    return query ? query() : fallback;
}

// An unset query counts as 0, so a test for "fewer than two" then holds.
int32_t Count(const std::function<int32_t()>& query) {
    return query ? query() : 0;
}

// Both ends belong to the range.
bool In(int32_t id, int32_t first, int32_t last) {
    return id >= first && id <= last;
}

// View flag: the Document Bar is hidden while only one document is open.
constexpr uint16_t vfDocBarHiddenForOne = 0x100;
// Spelling option: Spellcheck As-You-Type.
constexpr uint16_t spAsYouType = 0x80;

// Zoom modes (TDoc::ZoomMode).
constexpr int32_t zmPageWidth = 1, zmTextWidth = 2;

// Compared with ViewMode() of the document. A mode with another value fails the tests for print
// layout but passes those that only rule out the wrapped draft.
constexpr int32_t vmPrintLayout = 0, vmDraftWrapped = 2;

// Commands of the first block that need nothing at all.
constexpr TIdRange FilesAlways[] = {
    {100, 100},   {105, 105},   {120, 120},   {122, 123},   {125, 125},   {233, 233},  {340, 340},
    {343, 343},   {345, 346},   {351, 352},   {620, 620},   {640, 646},   {650, 650},  {660, 660},
    {1000, 1099}, {1200, 1200}, {1245, 1245}, {1250, 1250}, {1270, 1270}, {1310, 1312}};

// The formatting commands that the Format Brush takes over while it is on.
constexpr int32_t ParagraphBrushCommands[] = {9020, 9100, 9120, 9140, 9160, 9170, 9235, 9240,
                                              9243, 9246, 9250, 9251, 9255, 9256, 9260, 9280,
                                              9300, 9310, 9315, 9320, 9321, 9322};
// The same for fonts. Font tests this list after the row-end check, so at a row end the user is
// given that reason and not the Format Brush.
constexpr int32_t FontBrushCommands[] = {12020, 12220, 12240, 12260, 12280, 12300,
                                         12320, 12340, 12360, 12380, 12400};

// The array size is deduced, so an id can be added to a list without changing a count.
template <size_t N> bool OneOf(const int32_t (&ids)[N], int32_t id) {
    for (int32_t i : ids)
        if (i == id) return true;
    return false;
}

// Does not own the rules; the static pointer in InstallEnablingRules does. Null until that
// function has run.
TEnablingRules* installedRules = nullptr;

} // namespace

TEnablingRules::TEnablingRules(TCommandManager& manager) : manager_(manager) {}

// The Document callback, when set, takes the place of the command document and leaves holder
// empty. Otherwise the queries are built for the command document and owned by holder, so the
// returned pointer is good only while the caller's holder lives. Null means that there is no
// document to ask about.
TCommandDocQueries* TEnablingRules::Doc(std::unique_ptr<TCommandDocQueries>& holder) {
    if (Document) return Document();
    TDoc* doc = GetCommandDocument();
    if (!doc) return nullptr;
    holder = MakeDocQueries(*doc);
    return holder.get();
}

// Passes the reason to the manager. Call it only on the path that refuses: in "a || Refuse(x)" the
// short circuit keeps a reason from being recorded for an enabled command.
bool TEnablingRules::Refuse(uint8_t reason) {
    return manager_.Refuse(reason);
}

// Besides testing the mode it records erFormatBrush, so a caller that gets false can return at
// once without a reason of its own.
bool TEnablingRules::FormatBrushOff() {
    return manager_.MainFormMode != mmFormatBrush || Refuse(erFormatBrush);
}

// The element's value is the number of its bit in FS_GUI: an element of value 3 would be tested
// with 1 << 3 = 8.
bool KeptInFullScreen(TFullScreenElement element) {
    return (static_cast<uint32_t>(Options().View.FS_GUI) & (1u << element)) != 0;
}

// Passes outside full screen, and in full screen for an element that the options keep; otherwise
// records erFullScreen.
bool TEnablingRules::FullScreenKeeps(TFullScreenElement element) {
    return !Ask(Environment.FullScreen) || KeptInFullScreen(element) || Refuse(erFullScreen);
}

// The lambdas hold this object's address, so it must stay alive and in place for as long as the
// manager can ask them.
void TEnablingRules::Install() {
    manager_.SetEnablingRule(cbFiles, [this](int32_t id) { return Files(id); });
    manager_.SetEnablingRule(cbEditing, [this](int32_t id) { return Editing(id); });
    manager_.SetEnablingRule(cbView, [this](int32_t id) { return View(id); });
    manager_.SetEnablingRule(cbParagraph, [this](int32_t id) { return Paragraph(id); });
    manager_.SetEnablingRule(cbFont, [this](int32_t id) { return Font(id); });
    manager_.SetEnablingRule(cbObjects, [this](int32_t id) { return Objects(id); });
    manager_.SetEnablingRule(cbWindows, [this](int32_t id) { return Windows(id); });
    manager_.SetEnablingRule(cbHelp, [this](int32_t id) { return Help(id); });
}

// ---------------------------------------------------------------------------------------
// 100-2999: documents, files, settings, editor modes, spelling

bool TEnablingRules::Files(int32_t id) {
    // These ids are answered before a document is looked for, so they stay enabled with no
    // document open.
    if (InIdRanges(FilesAlways, id)) return true;
    switch (id) {
    case 220:
        // Save-all needs no command document: one open document with changes is enough, or a
        // DavevuVode that is both loaded and in need of saving.
        return Ask(Environment.AnyDocumentNeedsSaving) ||
               (Ask(Environment.DavevuVodeLoaded) && Ask(Environment.DavevuVodeNeedsSaving)) ||
               Refuse(erNoDocumentToSave);
    case 360:
        return Ask(Environment.MainWindowEnabled, true);
    case 706:
        return FormatBrushOff();
    case 810:
    case 811:
        return false; // captions of the spelling menus
    case 828:
        return (Options().SpellcheckFlags2 & spAsYouType) != 0 || Refuse(erNoSpellAsYouType);
    case 1313:
    case 1314:
    case 1315:
    case 1316:
        return Ask(Environment.ProjectOpen) || Refuse(erNoProject);
    case 1401:
        // Either the kept data or the time of an open document is enough. Neither depends on the
        // command document, which is why the test stands before Doc.
        return Ask(Environment.WritingDataKept) || Ask(Environment.AnyWritingTime) ||
               Refuse(erNoWritingData);
    default:
        break;
    }
    std::unique_ptr<TCommandDocQueries> holder;
    TCommandDocQueries* doc = Doc(holder);
    // From here on the tests question the document. Without one the command is refused with
    // erNone, the code that stands for no particular reason.
    if (!doc) return Refuse(erNone);
    switch (id) {
    case 180:
        return doc->NeedsSaving() || Refuse(erNothingToSave);
    case 816:
        // A selection decides by its own text; only without one is the word at the caret asked
        // about.
        if (doc->HasSelection()) return Ask(Environment.SelectionMisspelt) || Refuse(erNotMisspelt);
        return Ask(Environment.CaretWordMisspelt) || Refuse(erNotMisspelt);
    case 845:
        return !doc->PrintPreview() || Refuse(erPrintPreview);
    case 864:
        if (!doc->HasSelection()) return Refuse(erNoSelection);
        return doc->SelectionLanguage() != UNDEFINED_VALUE || Refuse(erLanguagesMixed);
    case 880: {
        // The primary language of a Windows language id is its low ten bits; 9 is English.
        const int32_t language = doc->SelectionLanguage();
        // Regional variants pass: 0x0409 and 0x0809 both give 9 under the mask 0x3FF, while 0x040C
        // gives 12 and is refused. UNDEFINED_VALUE, the answer for mixed languages, is tested
        // apart because its low bits name no language.
        if (language == UNDEFINED_VALUE || (language & 0x3FF) != 9) return Refuse(erNotEnglish);
        return Ask(Environment.ThesaurusFound) || Refuse(erNoThesaurus);
    }
    case 1260:
        // An open project is enough, whatever the document is. Only without one must the document
        // be something other than a DavevuVode and have a file on disk.
        if (Ask(Environment.ProjectOpen)) return true;
        if (doc->IsDavevuVode()) return Refuse(erIsDavevuVode);
        return doc->HasFileOnDisk() || Refuse(erNoFile);
    case 1400:
        return Count(Environment.WritingSeconds) != 0 || Refuse(erNoWritingTime);
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------
// 3000-5999: editing, the clipboard, insertion, fields, notes, bookmarks, index

bool TEnablingRules::PasteAllowed(int32_t id, TCommandDocQueries& doc) {
    if (doc.OnlyRowEndsSelected()) return Refuse(erRowEnds);
    // The clipboard is probed only when sfReadClipboard says that the kept answers are out of
    // date. A successful probe stores both answers and clears the flag, so the many paste commands
    // of one update share a single probe.
    if ((manager_.StateFlags & sfReadClipboard) != 0 && Clipboard) {
        bool hasData = false;
        uint8_t kind = 255;
        // Probe fills local variables, so a failed attempt leaves the manager's last known answers
        // untouched, and the tests below go on with those.
        if (Clipboard->Probe(hasData, kind)) {
            manager_.ClipboardHasData = hasData;
            manager_.ClipboardTableKind = kind;
            manager_.StateFlags &= ~static_cast<uint32_t>(sfReadClipboard);
        } else if (RequestUIUpdate) {
            // Another program holds the clipboard: the flag stays, and the next update asks
            // again.
            RequestUIUpdate();
        }
    }
    // Other data can be pasted even when the clipboard is empty, so either source satisfies the
    // general test. The table commands below still need a table kind.
    const bool other = Clipboard && Clipboard->PastingOtherData();
    if (!manager_.ClipboardHasData && !other) return Refuse(erClipboardEmpty);
    // Only 3381 to 3384 paste a table into a table. They need a copied table (a kind other than
    // 255), no selection and the caret in a table, and the first condition that fails gives the
    // reason.
    if (!In(id, 3381, 3384)) return true;
    const uint8_t kind = manager_.ClipboardTableKind;
    if (kind == 255) return Refuse(erNoTableOnClipboard);
    if (doc.HasSelection()) return Refuse(erTextSelected);
    if (!doc.CaretInTable()) return Refuse(erNotInOneTable);
    if (id != 3382) return true;
    // Paste As New Columns adds the copied columns cell by cell beside the caret's column,
    // row after row. The number the table row keeps for it is the count of its cells that
    // take part in a vertical merge: the new cells would cut through such a merge, so a row
    // that holds one (a count of 1 or more) refuses the paste.
    if (kind != 1 && kind != 3) return Refuse(erNoTableOnClipboard);
    return doc.CaretRowMergedCells() < 1 || Refuse(erMergedCellEdges);
}

// Works in three stages: ids that need no document, ranges of related ids, then single ids. Each
// range block returns for the ids it matches, so such an id never reaches the final switch; a case
// added there for an id already covered by a range would have no effect.
bool TEnablingRules::Editing(int32_t id) {
    switch (id) {
    case 3370:
    case 3485:
    case 3486:
    case 4548:
    case 5105:
    case 5215:
        return true;
    case 3460:
        return (Ask(Environment.DavevuVodeLoaded) && Ask(Environment.DavevuVodeHasContent)) ||
               Refuse(erDavevuVodeEmpty);
    case 5205:
    case 5210:
    case 5212:
    case 5213:
        return Ask(Environment.ClipFolderShownWithClips) || Refuse(erNoClip);
    default:
        break;
    }
    std::unique_ptr<TCommandDocQueries> holder;
    TCommandDocQueries* doc = Doc(holder);
    if (!doc) return Refuse(erNone);
    const auto notes = [doc] { return doc->SelectedFootnotes() + doc->SelectedEndnotes(); };
    // A selection made up only of row-end marks holds no text to work on, so it is refused with
    // its own reason.
    const auto selectionOfText = [&] {
        if (!doc->HasSelection()) return Refuse(erNoSelection);
        return !doc->OnlyRowEndsSelected() || Refuse(erRowEnds);
    };
    const auto outsideHeaderFooter = [&] {
        return !doc->EditingHeaderFooter() || Refuse(erHeaderFooter);
    };

    // These commands are refused in a header or footer and while notes are selected. 3805 must
    // also be in print layout; for the others the id test ends the expression with true.
    if (In(id, 3080, 3083) || id == 3002 || id == 3022 || id == 3805 || id == 3810) {
        if (!outsideHeaderFooter()) return false;
        if (notes() > 0) return Refuse(erNotesSelected);
        return id != 3805 || doc->ViewMode() == vmPrintLayout || Refuse(erNotPrintLayout);
    }
    if (In(id, 3380, 3384) || id == 3360 || id == 3400) return PasteAllowed(id, *doc);
    // Multiples of 20 here are 3980, 4000, 4020 and 4040; 4025 and 4030 are added by name. Other
    // ids in the range go on to the switch.
    if (In(id, 3980, 4040) && (id % 20 == 0 || id == 4025 || id == 4030))
        return doc->HasSelection() || Refuse(erNoSelection); // change case
    // 4530, 4532 and 4536 need exactly one highlighted bookmark, 4533 at least one, and 4534, 4535
    // and 4538 only that bookmarks exist. 4531 and 4537 are left out because they need no existing
    // bookmark; the switch handles them.
    if (In(id, 4530, 4538) && id != 4531 && id != 4537) {
        if (!doc->HasBookmarks()) return Refuse(erNoBookmarks);
        if (id == 4536 && !doc->HasSelection()) return Refuse(erNoSelection);
        const int32_t highlighted =
            Environment.Highlighted ? Environment.Highlighted(bpBookmarks) : 0;
        if ((id == 4530 || id == 4532 || id == 4536) && highlighted > 1)
            return Refuse(erSeveralBookmarks);
        if ((id == 4530 || id == 4532 || id == 4533 || id == 4536) && highlighted < 1)
            return Refuse(erNoBookmarkHighlighted);
        return true;
    }
    // These commands need a selected table of contents; 4630 also needs one with page references.
    if (id == 4601 || id == 4620 || id == 4630 || id == 4640 || id == 4645 || id == 4650 ||
        id == 4655) {
        if (doc->SelectedTocs() == 0) return Refuse(erNoToc);
        return id != 4630 || doc->TocHasPageRefs() || Refuse(erNoPageRefs);
    }
    // Matches 5305, 5310, 5315, 5320 and 5316. Of these, 5305 and 5320 refuse more than one
    // highlighted entry but accept none at all.
    if (In(id, 5305, 5320) && (id % 5 == 0 || id == 5316)) {
        if (!doc->HasIndexEntries()) return Refuse(erNoIndexEntries);
        const int32_t highlighted = Environment.Highlighted ? Environment.Highlighted(bpIndex) : 0;
        return (id != 5305 && id != 5320) || highlighted <= 1 || Refuse(erSeveralIndexEntries);
    }
    // 5351 adds to the locked selections, so it needs a selection with a part not yet locked. 5352
    // to 5355 work on highlighted fragments and need at least one. The header and footer test
    // covers 5351 to 5353 only.
    if (In(id, 5351, 5355)) {
        if (id <= 5353 && !outsideHeaderFooter()) return false;
        if (!doc->HasLockedSelections()) return Refuse(erNoLockedSelections);
        const int32_t highlighted =
            Environment.Highlighted ? Environment.Highlighted(bpLockedSelections) : 0;
        if (id >= 5352 && highlighted < 1) return Refuse(erNoLockedFragmentHighlighted);
        if (id != 5351) return true;
        if (!doc->HasSelection()) return Refuse(erNoSelection);
        return doc->SelectionHasUnlockedFragment() || Refuse(erAlreadyLocked);
    }

    switch (id) {
    case 5200:
        return Ask(Environment.ClipSelected) || Refuse(erNoClip);
    case 3340:
    case 3420:
    case 3680:
    case 5250:
        return selectionOfText();
    case 3440:
    case 3445:
        if (doc->IsDavevuVode()) return Refuse(erIsDavevuVode);
        return selectionOfText();
    case 3480:
        if (doc->IsDavevuVode()) return Refuse(erIsDavevuVode);
        if (!Ask(Environment.DavevuVodeLoaded) || !Ask(Environment.DavevuVodeHasContent))
            return Refuse(erDavevuVodeEmpty);
        return !doc->OnlyRowEndsSelected() || Refuse(erRowEnds);
    case 3500:
        // The order of the tests decides which reason the user sees: a selection that includes a
        // note's end is reported as that, even if another test would fail too.
        if (!doc->HasSelection()) return Refuse(erNoSelection);
        if (doc->IncludesNoteEnd()) return Refuse(erNoteEnd);
        return !doc->OnlyRowEndsSelected() || Refuse(erRowEnds);
    case 3510:
        return FormatBrushOff();
    case 3511:
        if (!FormatBrushOff()) return false;
        return Ask(Environment.FontFormatCopied) || Ask(Environment.ParagraphFormatCopied) ||
               Refuse(erNoFormatCopied);
    case 3700:
        return doc->SelectedPictures() > 0 || Refuse(erNoPicture);
    case 3840:
    case 3880:
        return doc->CanUndo() || Refuse(erNothingToUndo);
    case 3860:
    case 3900:
        return doc->CanRedo() || Refuse(erNothingToRedo);
    case 3920: {
        if (!doc->HasSelection()) return Refuse(erNoSelection);
        if (!doc->SingleFragment()) return Refuse(erMultipleSelection);
        if (!doc->SpansParagraphs()) return Refuse(erOneParagraph);
        // A TableWord of UNDEFINED_VALUE is refused, and 1 passes only when the selection starts
        // and ends in the same cell. In the note story, start and end must also lie in the same
        // note.
        const int32_t table = doc->TableWord();
        if (table == UNDEFINED_VALUE || (table == 1 && doc->StartAndEndInDifferentCells()))
            return Refuse(erTableInSelection);
        return !doc->InNoteStory() || doc->StartAndEndInSameNote() || Refuse(erDifferentNotes);
    }
    case 3925:
        return doc->SingleFragment() || Refuse(erMultipleSelection);
    case 3930:
    case 3931:
        // Stricter than 3920: TableWord must be exactly 0, so a selection inside a single cell is
        // refused too, and so is one in the notes or one with complex fields, bookmarks or breaks.
        if (!doc->HasSelection()) return Refuse(erNoSelection);
        if (!doc->SingleFragment()) return Refuse(erMultipleSelection);
        if (!doc->SpansParagraphs()) return Refuse(erOneParagraph);
        if (doc->TableWord() != 0) return Refuse(erTableInSelection);
        if (doc->InNoteStory()) return Refuse(erInNotes);
        if (doc->HasComplexFieldsOrBookmarks()) return Refuse(erComplexFields);
        return !doc->HasBreaks() || Refuse(erBreaksInSelection);
    case 4225:
    case 4226:
        // Moving by page depends on print layout; other navigation objects pass in each view mode.
        return !(Options().Internal.NavObjType == boPage && doc->ViewMode() != vmPrintLayout) ||
               Refuse(erNotPrintLayout);
    case 4510:
    case 4511:
        if (doc->EditingHeaderFooter()) return Refuse(erHeaderFooter);
        return doc->HasBookmarks() || Refuse(erNoBookmarks);
    case 4531:
    case 4537:
    case 4600:
    case 5295:
    case 5300:
    case 5301:
    case 5303:
        if (doc->AtTableRowEnd()) return Refuse(erRowEnds);
        return outsideHeaderFooter();
    case 4541:
        return doc->SelectedHyperlinks() == 1 || Refuse(erOneHyperlink);
    case 4545:
    case 4550:
    case 4555:
    case 4560:
    case 4565:
        return doc->SelectedHyperlinks() > 0 || Refuse(erNoHyperlink);
    case 4546:
        return doc->HyperlinkBackAvailable() || Refuse(erNoHyperlinkHistory);
    case 4547:
        return doc->HyperlinkForwardAvailable() || Refuse(erNoHyperlinkHistory);
    case 4561:
        return doc->SomeHyperlinkShowsOtherText() || Refuse(erHyperlinkShowsUrl);
    case 5050:
    case 5051:
    case 5052:
    case 5074:
        return outsideHeaderFooter();
    case 5057:
    case 5064:
    case 5081:
    case 5086:
        // The other kind of note must be absent: two endnotes and one footnote selected together
        // are refused here, and under the footnote commands as well.
        return (doc->SelectedEndnotes() > 0 && doc->SelectedFootnotes() == 0) ||
               Refuse(erNoEndnote);
    case 5058:
    case 5063:
    case 5080:
    case 5085:
        return (doc->SelectedFootnotes() > 0 && doc->SelectedEndnotes() == 0) ||
               Refuse(erNoFootnote);
    case 5059:
    case 5062:
        return notes() > 0 || Refuse(erNoNotes);
    case 5075:
    case 5076: {
        // Exactly one note of the command's own kind is needed. Selected notes of the other kind
        // are not counted.
        const int32_t count = id == 5075 ? doc->SelectedFootnotes() : doc->SelectedEndnotes();
        if (count == 0) return Refuse(id == 5075 ? erNoFootnote : erNoEndnote);
        return count == 1 || Refuse(erSeveralNotes);
    }
    case 5330:
    case 5331:
    case 5332:
    case 5333:
    case 5334:
    case 5335:
        return doc->SelectedIndexes() > 0 || Refuse(erNoIndex);
    case 5350:
        if (!outsideHeaderFooter()) return false;
        // Without a selection the command is still enabled when the document already has locked
        // selections.
        return doc->HasSelection() || doc->HasLockedSelections() || Refuse(erNoSelection);
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------
// 6000-8999: bars, rulers, zoom, the Control Board, headers and footers, view modes

bool TEnablingRules::View6100(TCommandDocQueries* doc) {
    if (!doc) return false;
    // With the flag set and a single document open, the bar is hidden by choice, so its command is
    // refused before full screen is considered.
    if ((Options().View.ViewFlags & vfDocBarHiddenForOne) != 0 &&
        Count(Environment.OpenDocuments) < 2)
        return Refuse(erOneDocument);
    // A bar embedded in the window does not depend on the full-screen options; only a separate one
    // must be kept by them.
    return DocBarEmbedded() || FullScreenKeeps(fsDocBar);
}

// The ids of the first switch and the Document Map block are settled without a document. The
// commands after them need one, even where their own test only concerns full screen.
bool TEnablingRules::View(int32_t id) {
    switch (id) {
    case 6400:
    case 7000:
    case 8121:
        return true;
    case 6070:
    case 6071:
    case 6072:
        return FullScreenKeeps(fsToolbars);
    case 6075:
    case 6076:
    case 6077:
    case 6078:
    case 6079:
        if (Ask(Environment.ToolbarsHidden)) return Refuse(erToolbarsHidden);
        // What Show Toolbars (6071) asks, with its reason.
        if (!FullScreenKeeps(fsToolbars)) return false;
        // 6078 and 6079 pass with either toolbar style; 6075 to 6077 need the tool bands.
        return id >= 6078 || Ask(Environment.ToolBandsStyle) || Refuse(erClassicToolbars);
    case 6140:
        return FullScreenKeeps(fsStatusBar);
    case 6505:
    case 6506:
        // Takes over the manager's answer for 6500, so the two commands follow each condition set
        // there and need no copy of it.
        return Ask(Environment.ControlBoardShown) && manager_.IsEnabled(6500);
    default:
        break;
    }
    // Matches 6570, 6571, 6575 and 6580 to 6583; the ids between them go on to the document tests.
    if (In(id, 6570, 6583) && (id <= 6571 || id == 6575 || id >= 6580)) {
        if (!Ask(Environment.DocumentMapReady)) return Refuse(erNoDocumentMap);
        if (!Ask(Environment.DocumentMapHasHeadings)) {
            const int32_t levels = Count(Environment.DocumentMapLevels);
            // The reason follows the number of levels the map shows: 0 or 1 gives the first, 2 the
            // second, and 3 or more the general one.
            return Refuse(levels <= 1   ? erNoHeadingsLevel1
                          : levels == 2 ? erNoHeadingsLevel2
                                        : erNoHeadings);
        }
        if (id == 6582)
            return Ask(Environment.HeadingCanBePromoted) || Refuse(erCannotPromoteHeading);
        if (id == 6583)
            return Ask(Environment.HeadingCanBeDemoted) || Refuse(erCannotDemoteHeading);
        return true;
    }
    std::unique_ptr<TCommandDocQueries> holder;
    TCommandDocQueries* doc = Doc(holder);
    if (!doc) return Refuse(erNone);
    const auto noPreview = [doc, this] { return !doc->PrintPreview() || Refuse(erPrintPreview); };

    if (In(id, 7300, 8000)) {
        if (!doc->EditingHeaderFooter()) return Refuse(erNoHeaderFooter);
        // Within the header and footer commands, only 7340 is also refused while the current page
        // is in the first section.
        return id != 7340 || !doc->CurrentPageInFirstSection() || Refuse(erFirstSection);
    }
    if (In(id, 6120, 6125) || id == 6131 || id == 6132)
        return View6100(doc) && Ask(Environment.DocBarShown);
    if (In(id, 6470, 6495)) return !doc->PrintPreview() && FullScreenKeeps(fsControlBoard);

    switch (id) {
    case 6000:
    case 8100:
    case 8101:
    case 8102:
    case 8110:
    case 8120:
        return noPreview();
    case 6020:
        if (!noPreview()) return false;
        return doc->ViewMode() == vmPrintLayout || Refuse(erNotPrintLayout);
    case 6060:
    case 6065:
        if (doc->ViewMode() == vmDraftWrapped) return Refuse(erWrapToWindow);
        if (!FullScreenKeeps(fsRulers)) return Refuse(erFullScreen);
        // 6060 passes in each mode but the wrapped draft; 6065 needs print layout as well.
        return id == 6060 || doc->ViewMode() == vmPrintLayout || Refuse(erNotPrintLayout);
    case 6080: {
        if (!FullScreenKeeps(fsScrollBars)) return false;
        const int32_t zoomMode = doc->ZoomMode();
        // In the two width-fitting zoom modes the width is already in view, so there is nothing to
        // scroll sideways. In zoom mode 0 the view must be narrower than the page; the remaining
        // modes pass without that comparison.
        if (zoomMode == zmPageWidth || zoomMode == zmTextWidth) return Refuse(erPageWidthVisible);
        if (doc->ViewMode() == vmDraftWrapped) return Refuse(erWrapToWindow);
        return zoomMode != 0 || doc->ViewNarrowerThanPage() || Refuse(erPageWidthVisible);
    }
    case 6081:
        return FullScreenKeeps(fsScrollBars);
    case 6100:
        return View6100(doc);
    case 6170:
    case 6172:
    case 6173:
        return doc->ViewMode() == vmPrintLayout || Refuse(erNotPrintLayout);
    case 6171:
        return doc->ViewMode() != vmDraftWrapped || Refuse(erWrapToWindow);
    case 6500:
        if (!noPreview()) return false;
        return FullScreenKeeps(fsControlBoard) || Refuse(erFullScreen);
    case 6550:
    case 6551:
        if (!Ask(Environment.DocumentMapHasHeadings)) {
            const int32_t levels = Count(Environment.DocumentMapLevels);
            return Refuse(levels <= 1   ? erNoHeadingsLevel1
                          : levels == 2 ? erNoHeadingsLevel2
                                        : erNoHeadings);
        }
        return Count(Environment.DocumentMapLevels) > 1;
    case 8050:
        if (!doc->HasSelection()) return Refuse(erNoSelection);
        // Having a selection is not enough: the command is refused while the selection can already
        // be seen.
        return doc->SelectionOffScreen() || Refuse(erSelectionVisible);
    case 8122:
        return doc->SpotlightActive() || Refuse(erNoSpotlight);
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------
// 9000-11999: paragraph format, lists, styles

bool TEnablingRules::Paragraph(int32_t id) {
    std::unique_ptr<TCommandDocQueries> holder;
    TCommandDocQueries* doc = Doc(holder);
    if (!doc) return Refuse(erNone);
    // Apart from 9600 and 9625, the commands of this block are refused at a table row's end. This
    // comes before the Format Brush test, so it is the reason reported when both apply.
    if (id != 9600 && id != 9625 && doc->AtTableRowEnd()) return Refuse(erRowEnds);
    if (OneOf(ParagraphBrushCommands, id)) return FormatBrushOff();
    const auto listDefined = [&] { return doc->ListDefined() || Refuse(erNoList); };
    switch (id) {
    case 9040:
        if (!FormatBrushOff()) return false;
        return Ask(Environment.ParagraphFormatCopied) || Refuse(erNoParagraphFormatCopied);
    case 9330:
    case 9331:
    case 9333:
    case 9334:
    case 9335:
        // The five commands act on a list highlighted on the lists page, so the page must exist
        // first. 9333 is refused when that whole list is already selected, and 9331 when it is the
        // selection's own list.
        if (!Ask(Environment.ListsPageExists) || !Environment.Highlighted ||
            Environment.Highlighted(bpLists) < 1)
            return Refuse(erNoListHighlighted);
        if (id == 9333 && Ask(Environment.WholeHighlightedListSelected))
            return Refuse(erWholeListSelected);
        return id != 9331 || !Ask(Environment.HighlightedListIsSelections) || Refuse(erSameList);
    case 9332:
        return Ask(Environment.ListsPageExists);
    case 9340:
    case 9341:
    case 9342:
    case 9343: {
        const bool promote = id == 9340 || id == 9342;
        if (!doc->HasLists()) return Refuse(promote ? erCannotPromote : erCannotDemote);
        // Starts with the general reason, so there is one to report if CanMoveListLevel sets no
        // closer one. The || finishes that call before Refuse reads the variable.
        uint8_t reason = promote ? erCannotPromote : erCannotDemote;
        return doc->CanMoveListLevel(promote, reason) || Refuse(reason);
    }
    case 9350:
    case 9351: {
        if (!listDefined()) return false;
        if (doc->ListStyleControlled()) return Refuse(erStyleControlledList);
        uint8_t reason = id == 9350 ? erNoEarlierSameList : erNoEarlierMatchingList;
        return doc->CanRestartOrResumeList(id == 9351, reason) || Refuse(reason);
    }
    case 9370:
    case 9371:
    case 9372:
    case 9373: {
        // Indexed by id - 9370, so the order must match the ids. 9371 is below 9372 and odd: a
        // bullet that grows, with index 1, erBulletLargest. 9372 is a number that shrinks, with
        // index 2, erNumberSmallest.
        static constexpr uint8_t reasons[] = {erBulletSmallest, erBulletLargest, erNumberSmallest,
                                              erNumberLargest};
        const bool number = id >= 9372, grow = (id & 1) != 0;
        return doc->CanResizeListMarker(number, grow) || Refuse(reasons[id - 9370]);
    }
    case 9380:
    case 9381:
    case 9560:
    case 9561:
    case 9562:
    case 9563:
        return listDefined();
    case 9530:
    case 9531:
    case 9532:
        // The three facts are asked in this order because the level means something only in a
        // defined list, and its kind only when the level is defined.
        if (!doc->ListDefined() || !doc->ListLevelDefined() || !doc->IsBulletLevel())
            return Refuse(erNotBulletLevel);
        return id != 9532 || doc->HasPictureBullet() || Refuse(erNoPictureBullet);
    case 9564:
    case 9565:
        if (!listDefined()) return false;
        return doc->ListLevelDefined() || Refuse(erLevelMixed);
    case 9601:
    case 9609:
    case 9610:
    case 9615:
    case 9620:
        // Each of these commands needs a highlighted style. 9620 also needs paragraphs that use
        // it, and 9610 refuses the default style.
        if (!Environment.Highlighted || Environment.Highlighted(bpStyles) < 1)
            return Refuse(erNoStyleHighlighted);
        if (id == 9620 && !Ask(Environment.HighlightedStyleHasParagraphs))
            return Refuse(erNoStyleParagraphs);
        return id != 9610 || !Ask(Environment.HighlightedStyleIsDefault) || Refuse(erDefaultStyle);
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------
// 12000-14999: font format, language

bool TEnablingRules::Font(int32_t id) {
    // 12600 alone is enabled without a document.
    if (id == 12600) return true;
    std::unique_ptr<TCommandDocQueries> holder;
    TCommandDocQueries* doc = Doc(holder);
    if (!doc) return Refuse(erNone);
    if (doc->AtTableRowEnd()) return Refuse(erRowEnds);
    if (OneOf(FontBrushCommands, id)) return FormatBrushOff();
    if (id == 12040) {
        // Applying a copied font format needs the brush off first and then a format to apply;
        // FormatBrushOff has already recorded its reason.
        if (!FormatBrushOff()) return false;
        return Ask(Environment.FontFormatCopied) || Refuse(erNoFontFormatCopied);
    }
    if (id == 12310) {
        if (doc->ViewMode() != vmPrintLayout) return Refuse(erNotPrintLayout);
        // A count of one page is believed only once pagination is complete. Until then more pages
        // may still appear, so the command stays enabled.
        return !(doc->PaginationComplete() && doc->PageCount() == 1) || Refuse(erOnePage);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// 15000-17999: pictures, sections, the Format Palette, tables

bool TEnablingRules::Objects(int32_t id) {
    // The Format Palette commands of this switch need no document, only the state of the palette.
    switch (id) {
    case 16119:
        return true;
    case 15800:
        return FormatBrushOff();
    case 15810:
    case 15820:
    case 15835:
        if (!FormatBrushOff()) return false;
        // The fallback is true, so an unset query counts as an empty palette and the command is
        // refused.
        return !Ask(Environment.FormatPaletteEmpty, true) || Refuse(erPaletteEmpty);
    case 15825:
        if (!FormatBrushOff()) return false;
        return !Ask(Environment.FormatPaletteIsDefault, true) || Refuse(erPaletteIsDefault);
    case 15830:
        // Unlike its neighbours, 15830 stays enabled while the Format Brush is on, provided the
        // palette holds something.
        return !Ask(Environment.FormatPaletteEmpty, true) || Refuse(erPaletteEmpty);
    default:
        break;
    }
    std::unique_ptr<TCommandDocQueries> holder;
    TCommandDocQueries* doc = Doc(holder);
    if (!doc) return Refuse(erNone);
    const auto inOneTable = [&] { return doc->SelectionInOneTable() || Refuse(erNotInOneTable); };
    const auto sectionsHighlighted = [&] {
        return Environment.Highlighted ? Environment.Highlighted(bpSections) : 0;
    };

    if (In(id, 15050, 15057)) {
        if (doc->SelectedPictures() == 0) return Refuse(erNoPicture);
        // Reduce to 2^(id - 15049) colours: worth it only for a picture with more.
        const int64_t target = int64_t{1} << (id - 15049);
        // 15050 has the target 1 << 1 = 2 and 15057 has 1 << 8 = 256. The comparison is strict, so
        // a picture of exactly 256 colours is refused for 15057 but allowed for 15056, whose
        // target is 128.
        return doc->MostColoursOfSelectedPictures() > target || Refuse(erFewColours);
    }
    // Section break 0 is a valid answer; only a negative one means that there is none at the
    // caret.
    if (In(id, 15640, 15643) || In(id, 15650, 15653))
        return doc->CaretSectionBreak() >= 0 || Refuse(erNoSectionBreak);
    if (In(id, 15950, 15954)) return inOneTable();
    if (In(id, 16120, 16128)) {
        if (!inOneTable()) return false;
        // A selection must include some cell content, while a bare caret only has to stand
        // somewhere other than the row's end.
        if (doc->HasSelection()) return doc->HasCellContentFragment() || Refuse(erRowEnds);
        return !doc->AtTableRowEnd() || Refuse(erRowEnds);
    }
    if (In(id, 17000, 17002)) return !doc->AtTableRowEnd() || Refuse(erRowEnds);

    switch (id) {
    case 15000:
    case 15045:
    case 15046:
    case 15047:
    case 15049:
        return doc->SelectedPictures() > 0 || Refuse(erNoPicture);
    case 15110:
        return doc->SelectedHorizontalLines() > 0 || Refuse(erNoHorizontalLine);
    case 15500:
    case 15600:
    case 15670:
        return !doc->EditingHeaderFooter() || Refuse(erHeaderFooter);
    case 15660:
    case 15661:
    case 15675:
        return sectionsHighlighted() > 0 || Refuse(erNoSectionHighlighted);
    case 15662:
    case 15663:
    case 15664:
        // The section count is tested first, so a document with one section gets that reason even
        // when nothing is highlighted. 15662 is then refused on the first section and 15663 on the
        // last; 15664 has no such limit.
        if (doc->SectionCount() < 2) return Refuse(erOneSection);
        if (sectionsHighlighted() < 1) return Refuse(erNoSectionHighlighted);
        if (id == 15662 && Ask(Environment.SectionHighlightedIsFirst))
            return Refuse(erFirstSectionHighlighted);
        return id != 15663 || !Ask(Environment.SectionHighlightedIsLast) ||
               Refuse(erLastSectionHighlighted);
    case 15900:
        // With a selection TableWord must be 0, which also rules out a selection that is only
        // partly in a table. Without one, the caret must be outside tables.
        if (doc->HasSelection()) return doc->TableWord() == 0 || Refuse(erTableInSelection);
        return !doc->CaretInTable() || Refuse(erTableInSelection);
    case 15910:
    case 15911:
    case 15920:
    case 15921:
    case 15930:
    case 15940:
    case 16000:
    case 16112:
    case 16160:
    case 16170:
        return inOneTable();
    case 16100:
        return !doc->PrintPreview() || Refuse(erPrintPreview);
    case 16110: {
        // CanMergeCells supplies the reason itself; erNone is what remains if it sets none.
        uint8_t reason = erNone;
        return doc->CanMergeCells(reason) || Refuse(reason);
    }
    case 16150:
    case 16111:
    case 16180: {
        const int32_t kind = doc->TableSelectionKind();
        // Selection kinds 2 and 3 enable 16150 at once, without the test for a single table. For
        // other kinds it follows the same path as 16111 and 16180.
        if (id == 16150 && (kind == 2 || kind == 3)) return true;
        if (!inOneTable()) return false;
        return doc->HasSelection() || !doc->AtTableRowEnd() || Refuse(erRowEnds);
    }
    case 16155:
    case 16156: {
        if (!inOneTable()) return false;
        uint8_t reason = erNone;
        const bool ok =
            id == 16155 ? doc->CanDistributeRows(reason) : doc->CanDistributeColumns(reason);
        return ok || Refuse(reason);
    }
    case 16190:
        if (!inOneTable()) return false;
        return doc->HeaderRowsPossible() || Refuse(erNoHeaderRowStart);
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------
// 90000-92999: document windows; 100000-102999: help

bool TEnablingRules::Windows(int32_t id) {
    const int32_t open = Count(Environment.OpenDocuments);
    // One command for each of the first nine documents: 90105 needs more than 0 open and 90113
    // more than 8.
    if (In(id, 90105, 90113)) return open > id - 90105 || Refuse(erFewerDocuments);
    switch (id) {
    case 90060:
        return Ask(Environment.SomeWindowNotMinimised) || Refuse(erAllMinimised);
    case 90080:
        return Ask(Environment.SomeWindowMinimisedByAll) || Refuse(erNothingMinimisedByAll);
    case 90400:
        return open > 1 || Refuse(erOneDocument);
    default:
        break;
    }
    std::unique_ptr<TCommandDocQueries> holder;
    // Only the presence of a document matters here; its queries are not used.
    if (!Doc(holder)) return Refuse(erNone);
    // The ids stand for window states 0 to 2, and the command for the present state is disabled:
    // in state 2, 90162 is off while 90160 and 90161 are on.
    if (In(id, 90160, 90162)) return Count(Environment.ActiveWindowState) != id - 90160;
    return true;
}

// Only 101210 has a condition; the other help commands are enabled even with no document open.
bool TEnablingRules::Help(int32_t id) {
    return id != 101210 || Ask(Environment.InternetLibraryLoaded);
}

TEnablingRules* EnablingRules() {
    return installedRules;
}

// Call it before EnablingRules() is used. The static pointers own the rules and the clipboard
// probe after the function returns, because the manager's rules and rules->Clipboard go on
// referring to them. The manager is captured by reference and must outlive the rules.
void InstallEnablingRules(TCommandManager& manager) {
    static std::unique_ptr<TEnablingRules> rules;
    static std::unique_ptr<TPasteProbe> clipboard;
    rules = std::make_unique<TEnablingRules>(manager);
    clipboard = MakeManagerPasteProbe();
    rules->Clipboard = clipboard.get();
    TEnablingEnvironment& e = rules->Environment;
    // Reads the manager's own callback at each call, so one that is set or replaced after this
    // function has run is still honoured.
    e.FullScreen = [&manager] {
        return manager.Environment.FullScreen && manager.Environment.FullScreen();
    };
    e.OpenDocuments = [] {
        const TDocDispatcher* dispatcher = GetDocDispatcher();
        return dispatcher ? dispatcher->DocumentCount() : 0;
    };
    e.AnyDocumentNeedsSaving = [] {
        const TDocDispatcher* dispatcher = GetDocDispatcher();
        // The dispatcher is tested in the loop condition, so without one the loop does not run and
        // the answer is false.
        for (int32_t i = 0; dispatcher && i < dispatcher->DocumentCount(); ++i)
            if (dispatcher->GetDocument(i)->IsSaveNeeded()) return true;
        return false;
    };
    e.ProjectOpen = [] { return CurrentProject() != nullptr; };
    e.FontFormatCopied = [] { return CopiedFormats().Font; };
    e.ParagraphFormatCopied = [] { return CopiedFormats().Paragraph; };
    e.WritingDataKept = [] { return !Options().WritingData.empty(); };
    e.AnyWritingTime = [] {
        const TDocDispatcher* dispatcher = GetDocDispatcher();
        for (int32_t i = 0; dispatcher && i < dispatcher->DocumentCount(); ++i)
            if (dispatcher->WritingStatsOf(*dispatcher->GetDocument(i)).Seconds != 0) return true;
        return false;
    };
    e.WritingSeconds = [] {
        const TDocDispatcher* dispatcher = GetDocDispatcher();
        const TDoc* doc = GetCommandDocument();
        // Without a dispatcher or a command document the time is 0, which the rule for 1400 treats
        // as no writing time.
        return dispatcher && doc ? dispatcher->WritingStatsOf(*doc).Seconds : 0;
    };
    // Comes after the callbacks are filled in, so a rule asked right after its registration
    // already finds them.
    rules->Install();
    installedRules = rules.get();
}

} // namespace vel
