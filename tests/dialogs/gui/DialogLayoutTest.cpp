// Dialogs as the user sees them, on the offscreen platform: no label or button stands over
// another, none is cut (its text wider than the control, or the control outside the dialog),
// and a label's access key is shown as an underline, never as a literal "&".

#include "dialogs/gui/AboutForm.h"
#include "dialogs/gui/AddressBookDlgs.h"
#include "dialogs/gui/AssociateFrm.h"
#include "dialogs/gui/AutocorrectForm.h"
#include "dialogs/gui/AutocorrectOptionsForm.h"
#include "dialogs/gui/AutocorrectRulesForm.h"
#include "dialogs/gui/BackupDlgs.h"
#include "dialogs/gui/BatConvFrm.h"
#include "dialogs/gui/BookmarkDlgs.h"
#include "dialogs/gui/BulPicSizeFrm.h"
#include "dialogs/gui/ColumnsDlg.h"
#include "dialogs/gui/DateTimeDlgs.h"
#include "dialogs/gui/DocDialogs.h"
#include "dialogs/gui/EbookForm.h"
#include "dialogs/gui/EditStyleFrm.h"
#include "dialogs/gui/EditStyleListFrm.h"
#include "dialogs/gui/EdtFldrHistoryLst.h"
#include "dialogs/gui/EnvelopeForm.h"
#include "dialogs/gui/FactSettingsForm.h"
#include "dialogs/gui/FieldDlg.h"
#include "dialogs/gui/FindReplaceForm.h"
#include "dialogs/gui/FontFrmt.h"
#include "dialogs/gui/GoToForm.h"
#include "dialogs/gui/HyperlinkDlg.h"
#include "dialogs/gui/HyphDlgs.h"
#include "dialogs/gui/ImportCsvForm.h"
#include "dialogs/gui/ImportStylesFrm.h"
#include "dialogs/gui/IndexDlg.h"
#include "dialogs/gui/IndexEntryDlg.h"
#include "dialogs/gui/KeyLayoutDlg.h"
#include "dialogs/gui/ListFrm.h"
#include "dialogs/gui/NoteDlgs.h"
#include "dialogs/gui/OptionalMsgFrm.h"
#include "dialogs/gui/OptionsFrm.h"
#include "dialogs/gui/OrganiserDlgs.h"
#include "dialogs/gui/OverusedWordsForm.h"
#include "dialogs/gui/PageFrmt.h"
#include "dialogs/gui/PageNumDlg.h"
#include "dialogs/gui/ParFrmt.h"
#include "dialogs/gui/PasswordDlgs.h"
#include "dialogs/gui/PictFrmt.h"
#include "dialogs/gui/PrintDlg.h"
#include "dialogs/gui/SaveAsWebDlg.h"
#include "dialogs/gui/SmallDlgs.h"
#include "dialogs/gui/SpellcheckEditForm.h"
#include "dialogs/gui/SpellcheckForm.h"
#include "dialogs/gui/SpotlightForm.h"
#include "dialogs/gui/TableDlgs.h"
#include "dialogs/gui/TablePropsDlg.h"
#include "dialogs/gui/TabsFrmt.h"
#include "dialogs/gui/TargetForm.h"
#include "dialogs/gui/ThesaurusFrm.h"
#include "dialogs/gui/TocDlg.h"
#include "dialogs/gui/ZoomDlgs.h"

#include "core/FileHistory.h"
#include "dialogs/find/FindReplace.h"
#include "output/EpubSession.h"
#include "dialogs/SaveAsWeb.h"
#include "core/Settings.h"

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableQueries.h"
#include "engine/model/TableRow.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/NoteCommands.h"
#include "engine/ops/UndoSteps.h"
#include "engine/ops/PageNumbers.h"
#include "language/Hyphenation.h"
#include "engine/ops/ListGallery.h"
#include "language/AutocorrectRules.h"
#include "language/SpellcheckManager.h"
#include "ui/LangManager.h"
#include "tests/dialogs/gui/DialogGuiTools.h"
#include "tests/engine/RunBuilder.h"
#include "tests/ui/gui/LayoutFaults.h"
#include "ui/gui/DlgButtons.h"

#include <QApplication>
#include <QImage>
#include <QFontMetrics>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vel {
namespace {

using layout::ExpectTidy;
using layout::LayoutFaults;

// A dialog by the name the user knows it by, and how it is opened.
using TDialogMaker = std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>;

// The program's font made twice as large as the one it started with, as when the user picks
// a larger interface font; the start-up font comes back at the end of the scope.
class TLargerFontScope {
public:
    // The member saved_ is initialized before this body runs, so it holds the font from before the
    // change. A start-up font of 9 points becomes 18. The size has to be given in points, since Qt
    // reports -1 here for a font sized in pixels.
    TLargerFontScope() {
        QFont larger = saved_;
        larger.setPointSizeF(saved_.pointSizeF() * 2);
        QApplication::setFont(larger);
    }
    ~TLargerFontScope() { QApplication::setFont(saved_); }
    // A copy would put the start-up font back when it died, while the first scope still counts on
    // the larger one.
    TLargerFontScope(const TLargerFontScope&) = delete;
    TLargerFontScope& operator=(const TLargerFontScope&) = delete;

private:
    const QFont saved_ = QApplication::font();
};

// The checks of a test, in the start-up font and then in a larger one; the name of a fault
// found in the larger font says so.
void InBothFonts(const std::function<void(const std::string& font)>& check) {
    // The first check has to finish before the scope below is built, as that changes the font of
    // the whole program. The text passed on is added to the dialog's name in messages, so "Font"
    // becomes "Font, larger font".
    check("");
    TLargerFontScope larger;
    check(", larger font");
}

// Each dialog as it opens, then on each page of its tabs and panels, in the start-up font
// and in a larger one.
void ExpectEachTidy(std::span<const TDialogMaker> dialogs) {
    // The span is copied but the makers behind it are not, so the caller's array must live until
    // this call returns. The makers run inside the check, which builds each dialog anew under the
    // font being tested rather than changing the font of one already open.
    InBothFonts([dialogs](const std::string& font) {
        for (const auto& [title, make] : dialogs) {
            const std::string name = title + font;
            const std::unique_ptr<QWidget> dialog = make();
            // A maker may return null when it cannot set up its dialog. That is recorded as a
            // failure, and the loop goes on so that the remaining dialogs are still checked.
            if (!dialog) {
                ADD_FAILURE() << name << " does not open";
                continue;
            }
            ExpectTidy(*dialog, name);
            // The search goes through all levels of children, so it also finds the stack that a
            // QTabWidget keeps its pages in, and stacks nested in other pages.
            for (QStackedWidget* pages : dialog->findChildren<QStackedWidget*>()) {
                // This asks whether the stack would show if the dialog did, with no regard to the
                // dialog's own state. A stack on a page that is not in front is passed over,
                // because its controls are not laid out for the user at that moment.
                if (!pages->isVisibleTo(dialog.get())) continue;
                const int opened = pages->currentIndex();
                for (int page = 0; page < pages->count(); ++page) {
                    // The page the dialog opened on was already covered by ExpectTidy above. With
                    // three pages and page 1 in front, the loop visits 0 and 2.
                    if (page == opened) continue;
                    pages->setCurrentIndex(page);
                    // Switching a page only posts some of the layout work. Handling the events now
                    // lets the controls reach their final places before they are measured.
                    QApplication::processEvents();
                    for (const std::string& fault : LayoutFaults(*dialog))
                        ADD_FAILURE() << name << ", page " << page << ": " << fault;
                }
                // Puts the opening page back, so that the next stack is looked at with the rest of
                // the dialog as it opened, and the visibility test above gives the same answer for
                // stacks nested in this one.
                pages->setCurrentIndex(opened);
            }
        }
    });
}

TEST(DialogLayout, AutoCorrectOptionsShowTheirAccessKeysAndNothingOverlaps) {
    TBoxScope boxes;
    TAutocorrectLangOptions rules{0x409};
    InBothFonts([&rules](const std::string& font) {
        // Built inside the check, so that the form takes its sizes from the font in force; the
        // rules are shared by both passes.
        TAutocorrectOptionsForm form(nullptr, rules, "English (United States)");
        ExpectTidy(form, "AutoCorrect Options" + font);
    });
}

// The AutoCorrect prompt is wide enough for its title with the longest language names, so
// the title bar does not cut the language in the middle; the prompt itself is tidy.
TEST(DialogLayout, TheAutoCorrectPromptShowsItsWholeTitle) {
    InBothFonts([](const std::string& font) {
        TAutocorrectForm form(nullptr, nullptr);
        for (const char* language : {"English (United States)", "Portuguese (Brazil)",
                                     "Serbian (Latin, Bosnia and Herzegovina)"}) {
            form.setWindowTitle(QString("AutoCorrect: %1").arg(language));
            // The title is set before the prompt is shown, so that it is there to be counted when
            // the form settles its width. One form serves all three languages, so the width has to
            // suit each new title and not just the first.
            form.ShowPrompt(u"Capitalize the first letter of a sentence", u"The", u"The");
            QApplication::processEvents();
            // The title is measured in a bold copy of the form's own font, so the demand grows
            // with the larger font. The form must be at least 48 pixels wider than the text: a
            // title of 300 pixels needs a form of 348.
            QFont bold = form.font();
            bold.setBold(true);
            EXPECT_GE(form.width(),
                      QFontMetrics(bold).horizontalAdvance(form.windowTitle()) + 48)
                << language << font;
            for (const std::string& fault : LayoutFaults(form))
                ADD_FAILURE() << language << font << ": " << fault;
        }
    });
}

// Dialogs that stand alone, opened as the user first sees them.
TEST(DialogLayout, SmallDialogsAreTidy) {
    // Declared before the dialogs, so it is destroyed after them. A message box raised while a
    // dialog is built or closed goes to the recorder and does not hold up the test waiting for an
    // answer.
    TBoxScope boxes;
    TCharFormat plain;
    // Zero is the starting value for the whole format; the fields set below are the ones that need
    // something else, so they must come after the fill.
    plain.W.fill(0);
    plain[cfFont] = kUndefinedWord;
    plain[cfSize] = 24;
    plain[cfUnderlineColor] = plain[cfColor] = plain[cfHighlight] = AUTOMATIC_COLOR;
    plain[cfScale] = 100;
    // Each lambda returns a pointer to its own form type, which std::function converts to a
    // QWidget pointer. The forms are built only when ExpectEachTidy calls the makers, twice each,
    // so whatever a lambda captures by reference must still be alive then and must bear being used
    // again.
    const TDialogMaker dialogs[] = {
        {"Default Zoom", [] { return std::make_unique<TDefZoomForm>(100); }},
        {"Password for saving", [] { return std::make_unique<TEncPswdForSavingForm>(); }},
        {"Password for opening", [] { return std::make_unique<TEncPswdForOpeningForm>(); }},
        {"Delete Backup Files", [] { return std::make_unique<TDelBackupFilesForm>(); }},
        {"Tab stop", [] { return std::make_unique<TEditTabStopForm>(720); }},
        {"Date and Time", [] { return std::make_unique<TDateTimeForm>(); }},
        {"Font", [&plain] { return std::make_unique<TFontFormatForm>(plain, 0, 0); }},
    };
    ExpectEachTidy(dialogs);
}

// The larger dialogs, each opened on a plain document as the user first sees it.
TEST(DialogLayout, LargerDialogsAreTidy) {
    TBoxScope boxes;
    TDoc doc{true};
    TParFormat paragraph;
    // As with the character format, the fill comes first and the fields that must not be zero
    // follow it.
    paragraph.W.fill(0);
    paragraph[paLineSpacing] = 240;
    paragraph[paLineSpacingMultiple] = 1;
    paragraph[paOutlineLevel] = 9;
    paragraph[paTabs] = -1;
    TPageSetup setup;
    InitPageSetup(setup);
    TPrintDialogSetup print;
    print.PageCount = 10;
    print.Printers = {"Office"};
    print.DocumentName = "Report.pdf";
    THyphPatternList patterns(0x0413);
    TStyleList sheet{&doc};
    auto normal = std::make_unique<TStyle>(&sheet);
    normal->Name = normal->DisplayName = "Normal";
    normal->BuiltInId = 1;
    normal->BaseStyle = -1;
    // The sheet takes ownership here and leaves normal null, so the style is reached through the
    // sheet from now on. The copy below is what the two style dialogs get, and it leaves the
    // sheet's own entry alone.
    sheet.Add(std::move(normal));
    TStyle style(&sheet, *sheet.Get(0));
    TGenerateTOC_Options toc;
    // A copy, so that the Options dialog is opened on local settings and not on the ones the whole
    // program shares.
    TOptions options = Options();
    const TNoteSettings notes;
    // Finds no meanings for any word, which lets the Thesaurus dialog open without a dictionary on
    // the machine.
    const auto lookup = [](std::u16string_view) { return std::vector<TThesaurusMeaning>{}; };
    const TDialogMaker dialogs[] = {
        {"Paragraph", [&] { return std::make_unique<TParFormatForm>(paragraph, setup, 0, 0); }},
        {"Page Settings", [&] { return std::make_unique<TPageFormatForm>(nullptr, setup, 0); }},
        {"Page Settings of a document",
         [&] { return std::make_unique<TPageFormatForm>(&doc, setup, 0); }},
        {"Paragraph, outline",
         [&] { return std::make_unique<TParFormatForm>(paragraph, setup, kParModeOutlineFixed, 0); }},
        {"New Style", [&] { return std::make_unique<TEditStyleForm>(style, 0, esNewStyle); }},
        {"Print", [&] { return std::make_unique<TPrintForm>(print); }},
        {"Thesaurus", [&] { return std::make_unique<TThesaurusForm>(u"happy", true, lookup); }},
        {"Hyphenation patterns",
         [&] { return std::make_unique<TCustomizeHyphForm>(patterns, 0x0413, ""); }},
        {"Columns", [&] { return std::make_unique<TColumnEditForm>(doc, 0); }},
        {"Envelope", [] { return std::make_unique<TEnvelopeForm>(false, false); }},
        {"Page Numbers",
         [] { return std::make_unique<TPageNumForm>(TPageNumberPlacement{}); }},
        {"Bookmark", [&] { return std::make_unique<TBookmarkForm>(doc, u""); }},
        {"Index", [&] { return std::make_unique<TIndexForm>(doc, u"", true); }},
        {"Table of Contents", [&] { return std::make_unique<TTOCForm>(toc, TTocTemplates{}); }},
        {"Field", [&] { return std::make_unique<TFieldForm>(doc, 0, std::vector<std::u16string>{}); }},
        {"Footnotes", [&] {
             return std::make_unique<TFootnoteFrm>(&doc, notes, notes, false, false,
                                                   TInsertNote_Options{});
         }},
        {"Convert Notes", [&] { return std::make_unique<TConvertNotesForm>(doc); }},
        {"Edit Style", [&] { return std::make_unique<TEditStyleForm>(style, 0, 0); }},
        {"Options", [&] { return std::make_unique<TOptionsEditorForm>(options, 0); }},
    };
    ExpectEachTidy(dialogs);
}

// The other dialogs, opened empty or on a plain document.
TEST(DialogLayout, OtherDialogsAreTidy) {
    TBoxScope boxes;
    TDoc doc{true};
    TStyleList sheet{&doc};
    TAutocorrectLangOptions rules{0x409};
    TInsertTableRequest table;
    // The layouts come from this function, a fixed list of three, so the dialog does not depend on
    // the keyboards set up on the machine.
    TLayoutManager layouts({[] { return std::vector<std::string>{"us", "ru", "de"}; }, {}});
    TImportStylesInfo styles;
    TSaveAsWebSession web(doc, "/tmp/Report.htm");
    TEbookSession ebook(doc, "/tmp/Report.epub");
    // Neither folder is meant to exist, so the dialog opens the same way whatever dictionaries the
    // machine has.
    TSpellcheckManager spellcheckers("/nonexistent/spellcheck/", "/nonexistent/system/");
    // Stands in for the page renderer: it ignores the first three arguments and returns a white
    // image of exactly the size asked for, so the layout around it is real. The fill is needed
    // because a new QImage of a given size holds uninitialized pixels.
    const auto sample = [](uint16_t, int32_t, bool, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    };
    const TDialogMaker dialogs[] = {
        {"About", [] { return std::make_unique<TAboutForm>(); }},
        {"Address Books", [] { return std::make_unique<TManageAddrBookFrm>(); }},
        {"Edit Address",
         [] { return std::make_unique<TEditAddrForm>("Edit Address", "", "", true); }},
        {"Associate", [] { return std::make_unique<TAssociateForm>(); }},
        {"AutoCorrect rules",
         [&] { return std::make_unique<TAutocorrectRulesForm>(nullptr, rules); }},
        {"Language flags",
         [] { return std::make_unique<TLangSpecificFlagsForm>(nullptr, "Exceptions", 0, 0); }},
        {"Backup Files", [] { return std::make_unique<TBackupFilesForm>(TLoadSaveOptions{}); }},
        {"System folder", [] { return std::make_unique<TChangeSysFolderFrm>(); }},
        {"Batch Conversion", [] { return std::make_unique<TBatConvForm>(); }},
        {"Date format",
         [] { return std::make_unique<TEditDateFmtForm>("d MMMM yyyy", false, 0x409); }},
        {"Properties", [] { return std::make_unique<TDocPropertiesForm>(TDocProps{}); }},
        {"Page Numbering", [] { return std::make_unique<TPgnFmtForm>(TPageNumbering{}); }},
        {"Paste Special", [] { return std::make_unique<TPasteSpecialForm>(); }},
        {"Apply Template", [] { return std::make_unique<TApplyTemplateForm>(); }},
        {"Save as Web Page", [&] { return std::make_unique<TSaveAsWebForm>(web); }},
        {"Ebook", [&] { return std::make_unique<TEbookForm>(ebook); }},
        {"Dictionaries", [&] { return std::make_unique<TSpellcheckEditForm>(spellcheckers); }},
        {"Spotlight", [&] { return std::make_unique<TSpotlightForm>(3, 100, 1080, sample); }},
        {"Ebook margins", [] { return std::make_unique<TEbookPgMargForm>(); }},
        {"Ebook fonts", [] { return std::make_unique<TEbookEmbedForm>(); }},
        {"Factory Settings",
         [] { return std::make_unique<TFactSettingsForm>([] {}, [] { return false; }); }},
        {"Find and Replace", [] { return std::make_unique<TFindReplaceForm>(); }},
        {"Go To", [] { return std::make_unique<TGoToForm>(); }},
        {"Hyperlink", [&] { return std::make_unique<THyperlinkForm>(doc, 0); }},
        {"Hyphenation",
         [] { return std::make_unique<THyphOptForm>(THyphenationSettings{}, 0x0413); }},
        {"Manual hyphenation", [] {
             return std::make_unique<TManualHyphForm>(u"banana", 0x0413,
                                                      std::vector<int32_t>{2, 4}, 0, 0);
         }},
        {"Import CSV", [] { return std::make_unique<TImportCSVForm>(); }},
        {"Index Entry", [&] { return std::make_unique<TXEForm>(doc, u"", 0); }},
        {"Message", [] { return std::make_unique<TOptionalMsgForm>(""); }},
        {"Default Language", [] { return std::make_unique<TDefLangForm>(); }},
        {"Clip Library", [] { return std::make_unique<TOrganizeClipLibForm>(); }},
        {"Add to Favorites",
         [] { return std::make_unique<TAddToFavFrm>(std::vector<std::string>{}); }},
        {"Favorites", [] { return std::make_unique<TOrgFavForm>(); }},
        {"Status Bar", [] { return std::make_unique<TCustomizeStatusBar>(); }},
        {"Style Name", [&] { return std::make_unique<TStyleNameForm>(&sheet, "Normal"); }},
        {"Overused Words", [] { return std::make_unique<TOverusedWordsForm>(); }},
        {"Scale Font", [] { return std::make_unique<TScaleFontForm>(); }},
        {"Two-sided printing",
         [] { return std::make_unique<TTwoSidePrnOptFrm>("Office", TTwoSidedSettings{}); }},
        {"Font Sizes", [] { return std::make_unique<TFontSizesForm>(); }},
        {"Templates", [] { return std::make_unique<TDocFmtAssocForm>(TDefDocTemplates{}); }},
        {"Windows", [] { return std::make_unique<TDocListForm>("Windows", nullptr, 0); }},
        {"Text", [] { return std::make_unique<TStrEditForm>("text", "Caption", nullptr, nullptr); }},
        {"Spelling", [] { return std::make_unique<TSpellcheckForm>(); }},
        {"Word case", [] { return std::make_unique<TAdjustWordCaseFrm>(); }},
        {"Insert Table", [&] { return std::make_unique<TInsTableForm>(doc, table); }},
        {"Split Cells", [&] { return std::make_unique<TSplitCellsForm>(doc, 2, 1); }},
        {"Insert Cells", [] { return std::make_unique<TShiftCellsForm>(false, false); }},
        {"Table to Text", [] { return std::make_unique<TTableToTextForm>(44); }},
        {"Writing Target",
         [] { return std::make_unique<TTargetForm>(TWritingTargetChoice{}); }},
        {"Zoom", [] { return std::make_unique<TZoomForm>(TZoomChoice{100, 0}, 0, nullptr); }},
        {"Keyboard Layouts",
         [&] { return std::make_unique<TChooseKeyLayoutForm>(layouts, 0, 2); }},
        {"Import Styles", [&] { return std::make_unique<TImportStylesForm>(sheet, styles); }},
        {"Find and Replace, more", [] {
             // A maker may bring its form into another state before handing it over. The click
             // happens before the first check, so ExpectTidy measures the form with that button
             // already pressed.
             auto form = std::make_unique<TFindReplaceForm>();
             form->MoreLessSpdBtn->click();
             return form;
         }},
        {"Replace, more", [] {
             auto form = std::make_unique<TFindReplaceForm>();
             // The page is chosen before the button is clicked, so the click acts on the form as
             // it stands for Replace.
             form->ShowFindReplace(1);
             form->MoreLessSpdBtn->click();
             return form;
         }},
        {"Address book editor", [] {
             return std::make_unique<TEditAddrBookFrm>(false, true, "/nonexistent/Friends.txt",
                                                       "");
         }},
        {"Address book picker",
         [] { return std::make_unique<TEditAddrBookFrm>(true, false, "", ""); }},
    };
    ExpectEachTidy(dialogs);
    // The find engine outlives the forms, so its flag would carry over into tests that run later
    // in the same process. It is cleared once, after both font passes are over.
    FindEngine().Replacing = false; // as Replace left it
}

// The dialogs of a table, a picture and a rule, and of lists the user edits.
TEST(DialogLayout, TablePictureAndListDialogsAreTidy) {
    TBoxScope boxes;
    TDoc doc{true};
    // Empties the document first, so that the paragraphs added below get the indexes 0 to 3 and
    // the table starts the text.
    while (doc.ParagraphCount() > 0)
        doc.DeleteParagraph(0);
    // Appends a paragraph from ready-made run data. The companion is rebuilt last, once the run
    // buffer, format and index are in place; rebuilt any earlier, it would be working from an
    // unfinished paragraph.
    auto add = [&doc](const test::RunBuilder& run, const TParFormat& format) {
        TPar* p = doc.InsertParagraph(-1);
        p->RunBuffer = run.Memory();
        p->Format = format;
        p->Index = doc.ParagraphCount() - 1;
        p->RebuildCompanion();
    };
    doc.Rows.push_back(std::make_unique<TTableRow>(&doc));
    // The document owns the row; this pointer is only for filling it in and stays good while the
    // row remains in doc.Rows.
    TTableRow* row = doc.Rows.back().get();
    row->Format.CellCount = 2;
    TParFormat inTable = DefaultParFormat;
    inTable[paInTable] = 1;
    for (int32_t c = 0; c < 2; ++c) {
        // Right edges are measured from the start of the row and not from the cell before: the two
        // cells end at 1440 and 2880, so both are 1440 wide. Each cell gets one paragraph, which
        // holds nothing but its end mark.
        row->Format.Cells[static_cast<size_t>(c)].RightEdge = 1440 * (c + 1);
        add(test::RunBuilder().Rec(ccCellEnd, 0), inTable);
    }
    // The row's end mark carries the handle of the row, which ties these paragraphs to the cell
    // widths set above. It has to follow the paragraphs of both cells. The paragraph after it is
    // outside the table, as it uses the default format.
    add(test::RunBuilder().Rec(ccRowEnd, static_cast<int32_t>(row->Handle())), inTable);
    add(test::RunBuilder().Text("after").ParMark(), DefaultParFormat);
    doc.Selection->Clear();
    TDocObjFormatParams picture;
    picture.GoalWidth = 1440;
    picture.GoalHeight = 720;
    picture.ScaleX = picture.ScaleY = 100;
    TDocObjFormatParams rule = picture;
    TDocPicture bullet{nullptr};
    bullet.Params.GoalWidth = bullet.Params.GoalHeight = 24 * 15;
    TAutoList list;
    list.KindByte = 1;
    list.Levels[0].NumberFormat = 23;
    list.Levels[0].LevelText = u"\u2022";
    list.Levels[0].CharFormat[cfSize] = UNDEFINED_VALUE;
    // The level keeps a bare pointer to the local picture, so the picture is declared before the
    // list and outlives it.
    list.Levels[0].PictureBullet = &bullet;
    TTabManager tabs;
    TFileList history(1);
    history.Items = {"/home/alpha/", "/srv/zeta/"};
    const TDialogMaker dialogs[] = {
        {"Table Properties", [&]() -> std::unique_ptr<QWidget> {
             // The copies are moved into the form, so they are collected afresh at each opening;
             // the second font pass could not use them again. If nothing is collected, the null
             // result is reported as a dialog that does not open.
             TTableCopies table;
             if (!CollectTableCopies(doc, table)) return nullptr;
             return std::make_unique<TTablePropsForm>(doc, std::move(table));
         }},
        {"Picture", [&] {
             return std::make_unique<TObjectFormatForm>(std::vector<TDocObject*>{},
                                                        std::vector<TDocObjFormatParams>{picture});
         }},
        {"Horizontal Line", [&] { return std::make_unique<THRForm>(rule, 9360); }},
        {"Tabs", [&] { return std::make_unique<TEditTabsForm>(TTabsDialogData{}, tabs, 0); }},
        {"Folder history", [&] { return std::make_unique<TEdtFldrHistoryLstFrm>(history); }},
        {"Bullet picture size",
         [&] { return std::make_unique<TBulPicSizeFrm>(list, 0, nullptr, nullptr, 0); }},
    };
    ExpectEachTidy(dialogs);
}

// The field dialog on each field it inserts, each showing its own choices.
TEST(DialogLayout, TheFieldDialogOnEachField) {
    TBoxScope boxes;
    TDoc doc{true};
    InBothFonts([&doc](const std::string& font) {
        // One form goes through the whole list, so each field is shown after the one before it.
        // Controls left over from the previous choice would therefore turn up as faults too.
        TFieldForm form(doc, 0, {});
        ExpectTidy(form, "Field" + font);
        for (int row = 0; row < form.FieldLstBx->count(); ++row) {
            // Selecting the row in code makes the list announce the change just as a click would,
            // and the form can then swap the choices it shows. The events are handled before
            // measuring, as the new controls may still be waiting for their layout.
            form.FieldLstBx->setCurrentRow(row);
            QApplication::processEvents();
            for (const std::string& fault : LayoutFaults(form))
                ADD_FAILURE() << "Field" << font << ", "
                              << form.FieldLstBx->item(row)->text().toStdString() << ": "
                              << fault;
        }
    });
}

// Manual hyphenation places its controls itself: in a larger font its note under the word
// still fits.
TEST(DialogLayout, ManualHyphenationFitsItsNoteInALargerFont) {
    TBoxScope boxes;
    TManualHyphForm form(u"banana", 0x0413, {2, 4}, 0, 0);
    // Here the font is changed on the finished form, not on the program: a font of 10 points
    // becomes 15.
    QFont larger = form.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    form.setFont(larger);
    // The font came after the form was built, so the controls have to be placed again before they
    // are measured.
    form.Arrange();
    ExpectTidy(form, "Manual hyphenation, larger font");
}

// The button that changes the web page's file name keeps its dots whole in a larger font.
TEST(DialogLayout, SaveAsWebKeepsItsFileButtonWholeInALargerFont) {
    TBoxScope boxes;
    TDoc doc{true};
    TSaveAsWebSession web(doc, "/tmp/Report.htm");
    // Comes before the form, so that the form is built in the larger font and is gone again before
    // the start-up font returns.
    TLargerFontScope larger;
    TSaveAsWebForm form(web);
    // If the text needed more than the button's width, its end would be cut.
    EXPECT_LE(layout::NeededWidth(*form.ChangeFileNameBtn), form.ChangeFileNameBtn->width());
}

// The style organiser, as a list and as a tree.
TEST(DialogLayout, TheStyleOrganizerIsTidy) {
    TBoxScope boxes;
    TDoc doc{true};
    TStyleList sheet{&doc};
    for (const char* name : {"Normal", "Quote"}) {
        auto style = std::make_unique<TStyle>(&sheet);
        style->Name = style->DisplayName = name;
        // The count is taken before the style is added, so on an empty sheet Normal gets -1,
        // meaning no base, and Quote gets 0, the index of Normal. That gives the tree view a
        // parent and a child to show.
        style->BaseStyle = sheet.Count() - 1;
        sheet.Add(std::move(style));
    }
    InBothFonts([&sheet](const std::string& font) {
        TFormatStyleListInfo request;
        // Shows that the steps below really ran. Without it the test would pass even if the
        // organiser never opened, since the checks are all inside the lambda.
        bool opened = false;
        // OrganizeStyles does not return while its window is open, so the steps to take in that
        // window are handed over before the call.
        WhileModal({[&opened, &font] {
            auto* form = ModalWindow<TEditStyleListForm>();
            ASSERT_TRUE(form);
            opened = true;
            for (QRadioButton* view : {form->ViewAsTreeRadBtn, form->ViewAsLstRadBtn}) {
                view->click();
                QApplication::processEvents();
                for (const std::string& fault : LayoutFaults(*form))
                    ADD_FAILURE() << "style organiser" << font << ", "
                                  << view->text().toStdString() << ": " << fault;
            }
            // Closes the window, which lets OrganizeStyles return; Cancel leaves the styles as
            // they were for the second font pass.
            form->DlgButtons->Buttons[bkCancel]->click();
        }});
        OrganizeStyles(request, sheet, nullptr);
        EXPECT_TRUE(opened) << font;
    });
}

// The list dialog on each of its panels: no list, a bulleted level, a numbered outline level.
TEST(DialogLayout, TheListDialogOnEachOfItsPanels) {
    TBoxScope boxes;
    TDoc doc{true};
    // Saved before it is cleared. The gallery is then freed and loaded again, so that it is built
    // from the empty setting and not from lists that an earlier test or the user's settings left
    // in memory.
    const std::string savedGallery = Options().ListGallery;
    Options().ListGallery.clear();
    FreeListGallery();
    LoadListGallery(true);
    struct TRestore {
        std::string Gallery;
        // Runs on each way out of the test, also when one of the assertions below ends it early.
        // The gallery is freed along with the setting's return, so no list made for this test
        // stays behind.
        ~TRestore() {
            FreeListGallery();
            Options().ListGallery = Gallery;
        }
    } restore{savedGallery};
    // These pointers lead into the loaded gallery and own nothing. They hold until the gallery is
    // freed, which happens only when restore is destroyed at the end.
    const std::vector<const TAutoList*> bulleted = ListGalleryKind(0);
    const std::vector<const TAutoList*> outline = ListGalleryKind(2);
    // Both lists must have an entry before the first one is taken below; indexing an empty vector
    // is undefined.
    ASSERT_FALSE(bulleted.empty());
    ASSERT_FALSE(outline.empty());
    const std::pair<const char*, const TAutoList*> cases[] = {
        {"no list", nullptr}, {"bulleted", bulleted[0]}, {"outline", outline[0]}};
    InBothFonts([&](const std::string& font) {
        for (const auto& [name, list] : cases) {
            TGenerateListPreviewOptions options;
            TListFormatResult result;
            // The name is copied into a variable of the lambda's own, because it comes from a
            // structured binding, which not all compilers let a lambda capture by reference.
            WhileModal({[&, name = name] {
                auto* form = ModalWindow<TListForm>();
                ASSERT_TRUE(form);
                for (const std::string& fault : LayoutFaults(*form))
                    ADD_FAILURE() << "list dialog" << font << ", " << name << ": " << fault;
                // Compares the two rather than asking for both to be shown: a panel without levels
                // may hide them, but a label without its list, or a list without its label, is a
                // fault.
                EXPECT_EQ(form->LvlLbl->isVisible(), form->LvlLstBx->isVisible())
                    << name << ": the \"Level:\" label goes with its list";
                form->DlgButtons->Buttons[bkCancel]->click();
            }});
            // Blocks until the steps above press Cancel. The result is not looked at, as only the
            // layout matters here; options and result are new for each case, so nothing carries
            // over from one to the next.
            EditListFormat(list, false, 0, &doc, "List", options, lfShowGallery, result);
        }
    });
}

} // namespace
} // namespace vel
