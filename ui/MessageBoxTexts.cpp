/*
 * Supplies the fixed texts and button sets behind the optional messages, the ones a user can
 * silence. An index picks an entry, and the same index names the recorded answer byte, so position
 * in the table ties a question to its saved reply. ShowOptionalMessage takes its buttons from
 * here, but its text arrives from the caller already formatted. A change of wording therefore has
 * to be made in the caller's copy as well, or the settings dialog lists one text and the box shows
 * another. The data is constant and needs no setup call.
 */
#include "ui/MessageBox.h"

// Entries 11, 17 and 47 are unused; the texts are filled in by their callers.

namespace vel {

// An entry's position is its index, so unused slots stay as null text with no buttons: closing one
// up would shift later entries onto other messages' recorded answers. Code that walks the table
// must test Text for null. Buttons holds bit n for button n: 0x3 is Yes and No, 0xB adds Cancel (1
// + 2 + 8), 0x4 is OK alone, 0x42 is No and Ignore (2 + 64), 0x203 is Yes, No and Yes to All (1 +
// 2 + 512). Texts that name buttons must agree with these bits. Callers' arguments must match the
// placeholders in number, order and type; entry 44 takes %s, %s, %d.
const TOptionalMessage OptionalMessages[OPTIONAL_MESSAGE_COUNT] = {
    {"File \"%s\" is used by another program. Make a copy?", 0x3}, // 0
    {"You are trying to open \"%s\". This document is already being edited in Velmoran.\rDo you "
     "want to ignore all possible changes made to the currently open document and revert to the "
     "version of \"%s\" that was last saved on your hard drive?",
     0x3}, // 1
    {"\"%s\" contains formatting which will be lost as a result of converting to format "
     "\"%s\".%s\r\rPress \"Yes\" to save in format \"%s\".\rPress \"No\" to select another format.",
     0x3}, // 2
    {"Document \"%s\" has been edited by another application. Saving will discard all changes made "
     "to that document by the other application. Save document?",
     0xB},                                                            // 3
    {"Velmoran has found Safe Copies (%d). Restore documents?", 0x3}, // 4
    {"Your backup folder has reached its size limit. You can either delete some of the older "
     "backups, or increase the size of the current backup folder.\r\rClick \"Yes\" if you want "
     "Velmoran to automatically remove part of the older backups.\r\rClick \"No\" if you want to "
     "extend the backup folder size limit.\r\rClick \"Cancel\" if you want to review the Backup "
     "options, or remove backup files manually.",
     0xB},                                                     // 5
    {"Document \"%s\" has been modified. Save changes?", 0xB}, // 6
    {"You are about to apply new page settings to one or several sections ending with "
     "\"continuous\" section breaks. Such continuous sequences are always displayed using the same "
     "page settings. A change in the page settings of any such section will affect the whole "
     "sequence.\r\rPress \"Yes\" to apply the new page settings to the current continuous sequence "
     "of sections (%d sections will be affected).\r\rPress \"No\" to separate the selected "
     "section(s) with \"next page\" section breaks (other sections will not be affected by the new "
     "page settings).\r\rPress \"Cancel\" to return to the \"Page Settings\" dialog.",
     0xB}, // 7
    {"Velmoran has detected potential problems regarding the page size specified for this "
     "document. In order to print documents properly in two-sided mode, Velmoran needs to know the "
     "size of the paper sheets actually loaded in your printer tray.\r\rIf the format of the paper "
     "sheets in your printer tray and the document page size match, please click \"Ignore\".\r\rIf "
     "the format of the paper sheets in your printer tray and the document page size do not match, "
     "please click \"No\" to specify the size of the paper sheets actually loaded in your printer "
     "tray.",
     0x42}, // 8
    {"Style with name \"%s\" is absent from the document style list.\rAdd as new style to the "
     "document style list using the formatting of the selected text?",
     0x3},                                                                         // 9
    {"The \"%s\" font is unavailable on this system. Use this font anyway?", 0x3}, // 10
    {nullptr, 0},                                                                  // 11: unused
    {"The Windows clipboard contains uncoded data copied from an encrypted document. Do you want "
     "to leave that data available to other applications?",
     0xB}, // 12
    {"You have just created an envelope with the following delivery address:\r\r%s\r\rThis address "
     "is absent from your Velmoran Address Book(s).\rWould you like to add it to one of your "
     "Address Books?",
     0x3}, // 13
    {"Velmoran has finished checking the current selection. Would you like to spellcheck the "
     "remainder of this document?",
     0x3}, // 14
    {"Opening %s\r\rSome files can contain viruses or otherwise be harmful to your computer.\rIt "
     "is important to be certain that this file is from a trustworthy source.\r\rWould you like to "
     "open this file?",
     0x3}, // 15
    {"Velmoran is removing a Table of Contents.\r\rWould you like the corresponding bookmarks to "
     "be removed too?",
     0x3},        // 16
    {nullptr, 0}, // 17: unused
    {"The active document has envelope(s) attached. Would you like to print the attached "
     "envelope(s) too?",
     0x3}, // 18
    {"Velmoran has reached one end of the document.\rWould you like to relaunch searching from the "
     "other end of this document?",
     0x3}, // 19
    {"Do you want to remove this header/footer and use that of the previous section instead?",
     0x3},                                                                   // 20
    {"Are you sure that you want to delete the selected address(es)?", 0x3}, // 21
    {"Are you sure that you want to delete the \"%s\" clip?", 0x3},          // 22
    {"One or more margins are set outside the printable area of the default printer.\r\rIf you "
     "click \"Yes\", Velmoran will set minimal values for these margins, and return you to the "
     "\"Page Settings\" dialog.\r\rIf you click \"No\", the current margin values will be kept, "
     "and the \"Page Settings\" dialog will be closed.\r\rIf you click \"Cancel\", no change will "
     "be made to the current margin values and you will be returned to the \"Page Settings\" "
     "dialog.",
     0xB}, // 23
    {"The margins of section %d are set outside the printable area of your printer. Fragments of "
     "your document might not print correctly if you print it as is.\r\rClick \"Yes\" if you want "
     "Velmoran to print your document with additional scaling so that none of it gets cut off. "
     "Note that the page text and graphics will print with a slightly smaller size.\r\rClick "
     "\"No\" if you still want to print your document as is. Please bear in mind that some "
     "portions of your document might not print correctly.\r\rClick \"Cancel\" if you want to "
     "abort printing, and adjust your document margins manually.",
     0xB}, // 24
    {"One or more of your document page margins are too small for the current printing options. "
     "Fragments of your document might not print if you print it as is with the current printing "
     "options.\r\rClick \"Yes\" if you want Velmoran to print your document with additional "
     "scaling so that none of it gets cut off. Note that the page text and graphics will print "
     "with a slightly smaller size.\r\rClick \"No\" if you still want to print your document as "
     "is. Please bear in mind that some portions of your document might not print "
     "correctly.\r\rClick \"Cancel\" if you want to abort printing, and adjust your document "
     "margins manually.",
     0xB}, // 25
    {"The Velmoran hyphenation module is not installed. Please use the setup of Velmoran to "
     "install the hyphenation module.",
     0x4}, // 26
    {"Sorry but the Velmoran hyphenation module currently does not support the \"%s\" language.",
     0x4}, // 27
    {"Manual and Automatic hyphenation cannot be run concurrently. Automatic hyphenation will be "
     "switched off for this document if you choose to proceed with manual hyphenation.\r\rClick "
     "\"Yes\" if you still want to launch manual hyphenation.\r\rClick \"No\" to return to the "
     "hyphenation dialog.",
     0x3}, // 28
    {"Velmoran has finished checking the current selection. Would you like to spellcheck the "
     "remainder of this header/footer?",
     0x3}, // 29
    {"Velmoran has finished checking the body of this document. Would you like to spellcheck its "
     "headers and footers now?",
     0x3}, // 30
    {"Velmoran has finished checking the active header/footer. Would you like to spellcheck the "
     "other headers/footers of this document now?",
     0x3}, // 31
    {"The \"%s\" bookmark could not be found in this document.\r\rClick \"Yes\" if you still want "
     "to create a hyperlink to this non-existent bookmark.\r\rClick \"No\" to choose a target from "
     "the existing bookmarks.",
     0xB}, // 32
    {"Velmoran is about to paste clipboard data into the Davevu Vode.\r\rPress \"Yes\" if you want "
     "the clipboard data to be appended to the current Davevu Vode contents.\r\rPress \"No\" if "
     "you want the clipboard data to be inserted into the Davevu Vode at its current insertion "
     "point.",
     0xB}, // 33
    {"No calculable expression is currently selected in this document.\rWould you like Velmoran to "
     "try to detect, then select such an expression in the document?",
     0x3}, // 34
    {"A word of caution. You have associated the \"%s\" style with the highlighted list format. "
     "From now on, the list-formatting properties of the target style will automatically be used "
     "in combination with those of any other style(s) already associated with the chosen list "
     "format.\r\rOf course, you can use the top panel in this dialog to make changes to any level "
     "belonging to this list format. But be aware that such changes might affect other styles "
     "already associated with this list format.\r\rIf you want to adjust the list formatting "
     "options of the target style without affecting other related styles, you must first "
     "dissociate the target style from the highlighted list format. Use the dedicated buttons on "
     "the right (bottom half of this dialog).",
     0x4}, // 35
    {"File \"%s\" does not seem to be a valid text document in any of the formats supported by "
     "Velmoran. Would you still like to open it in Velmoran as a plain text document?",
     0x3}, // 36
    {"Velmoran has finished searching the selection.\rWould you like to search the remainder of "
     "this document?",
     0x3}, // 37
    {"One or several hyperlinks in this document are referring to bookmarks that no longer exist. "
     "Would you like Velmoran to select these hyperlinks?\r\rWhen they are selected, you can "
     "deactivate, or delete them all at one go.\r\rIf you want to deal with these hyperlinks one "
     "by one, do no forget to format the multiple selection in any suitable way first so that you "
     "do not lose track of the hyperlinks.",
     0x3}, // 38
    {"The Velmoran Vozez Adid feature needs Spellcheck-As-You-Type (Tools | Options > Spellcheck) "
     "to be active.\r\rDo you want to enable Spellcheck-As-You-Type?",
     0x3}, // 39
    {"Spellcheck-As-You-Type is required by the Velmoran Vozez Adid feature (Tools | Vozez Adid). "
     "Disabling Spellcheck-As-You-Type will also disable Vozez Adid.\r\rDo you still want to "
     "disable Spellcheck-As-You-Type?",
     0x3}, // 40
    {"Spellcheck-As-You-Type is now enabled. Would you like to also enable the Velmoran Vozez Adid "
     "feature (Tools | Vozez Adid)?",
     0x3},                                                                                    // 41
    {"Are you sure that you want close this dialog without adding \"%s\" to the list?", 0x3}, // 42
    {"The current selection includes several paragraphs with identical text. Would you like "
     "Velmoran to select all the duplicate items?",
     0x3}, // 43
    {"Currently, none of the document pages use this %s. Accordingly, it cannot be viewed or "
     "edited in the document window.\r\rTo view or edit this %s in the document window, please "
     "create the appropriate pages for Section %d, and try again. You might also need to adjust "
     "the settings at the bottom of the \"Section properties\" box.",
     0x3}, // 44
    {"The bookmark that you just renamed was the target of one or several hypertext links present "
     "in this document. As a consequence, these hyperlinks are now inoperative.\r\rWould you like "
     "Velmoran to update these hypertext links so that in the future they use the renamed bookmark "
     "as a target?",
     0x3}, // 45
    {"It seems that your sound card driver does not allow playing sounds in the so called "
     "asynchronous mode. Since you have sounds enabled for keystrokes in Velmoran, typed "
     "characters might appear on the screen with a delay.\r\rYou will have to disable part or all "
     "of the Velmoran background sounds.\r\rClick \"Yes\" to disable some of the keystroke sounds "
     "of Velmoran.\r\rClick \"Yes to All\" to disable all of the Velmoran background "
     "sounds.\r\rClick \"No\" if you do not want to disable any sounds in Velmoran.\r\rNote that "
     "you can always re-enable any sound in Velmoran through the \"Tools | Sounds...\" menu "
     "command of Velmoran.",
     0x203},                                                // 46
    {nullptr, 0},                                           // 47: unused
    {"Spellchecking complete.\r%d change(s) made.%s", 0x4}, // 48
    {"No spellchecker is installed for language %s.\r\rWould you like to download and install it "
     "now?",
     0x3}, // 49
    {"This document contains text that is potentially marked as belonging to a wrong language or "
     "dialect. As a result, the Velmoran AutoCorrect, spellchecker, and various tools might work "
     "incorrectly regarding this document.\r\rDoes this document contain text belonging "
     "exclusively to the following language/dialect:\r\r%s",
     0x3}, // 50
    {"Opening multiple hyperlinks at once may take a long time and cause your computer to respond "
     "slowly.\r\rDo you want to proceed?",
     0x3},                                                            // 51
    {"The \"%s\" command is currently unavailable because %s.", 0x4}, // 52
};

} // namespace vel
