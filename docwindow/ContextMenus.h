#pragma once
// What the document window's context menus hold, decided without any widget: the named
// sections of the composed right-click menu, the right button's caret rules before the menu
// opens, and the plan of the spelling menu for a word the spelling checker marked. The
// window (docwindow/gui/DocFormButtons.cpp) turns the answers into Qt menus made from the
// program's "_MENU" resources.
//
// The spelling state comes from the spelling tools through TSpellingMenuSource. None is
// registered while the program has no spelling tools: then nothing counts as misspelt and
// the spelling menu says there is no spelling checker.

#include "docwindow/DocHitTest.h"
#include "engine/model/Document.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TField;

// The sections of the composed menu, one bit each, in the order they are shown.
enum TContextMenuSection : uint32_t {
    cmsClipboard = 0x1,
    cmsTextFormat = 0x2,
    cmsObject = 0x4,
    cmsHorizontalLine = 0x8,
    cmsField = 0x10,
    cmsHyperlink = 0x20,
    cmsToc = 0x40,
    cmsFootnote = 0x80,
    cmsEndnote = 0x100,
    cmsFootEndnote = 0x200,
    cmsBulletList = 0x400,
    cmsNumberList = 0x800,
    cmsTable = 0x1000,
    cmsIndex = 0x2000,
};
inline constexpr int32_t kContextMenuSectionCount = 14;
// The menu resources of the sections, by bit.
extern const char* const ContextMenuSectionNames[kContextMenuSectionCount];

// "No field" for the field-type arguments.
inline constexpr int32_t kNoFieldType = 255;

// "CLIPBRD", and the sections of the fields at the caret or selection by family: fields of
// the type (kNoFieldType: none asked) "FIELD", hyperlinks "HLINK", tables of contents "TOC",
// index fields "INDEX"; footnotes and endnotes together "FOOTENDNOTE", else "FOOTNOTE" or
// "ENDNOTE".
uint32_t CollectContextMenuSections(TDoc& doc, int32_t fieldType);
// "BLIST" or "NLIST" when the selection's paragraphs share a list (by the caret paragraph's
// level), "TABLE" when the selection lies in one table.
uint32_t CollectListAndTableSections(TDoc& doc);

// The entries of the composed menu: section names in bit order, with an empty entry (a
// separator line) before every section but the first, except before "HLINK" after "FIELD"
// and before "TOC" after "FIELD" or "HLINK". The list holds as many entries as apply.
std::vector<std::string> ComposeContextMenuSections(uint32_t mask);

// ---- spelling ----

// "No language" of a checked word.
inline constexpr int32_t kNoSpellingLanguage = 1024;

// A word the spelling checker looked at: where it is, what it found, what it offers.
struct TCheckedWord {
    int32_t Par = 0;
    int32_t Offset = 0;
    int32_t Length = 0;
    bool Misspelt = false;
    bool Doubled = false;
    bool NoChecker = false; // no spelling checker serves the word's language
    int32_t Language = kNoSpellingLanguage;
    std::vector<std::string> Suggestions; // UTF-8
};

class TSpellingMenuSource {
public:
    virtual ~TSpellingMenuSource() = default;
    virtual bool SpellsAsYouType() const = 0;
    virtual bool UnderlinesMisspellings() const = 0;
    // Words of the language can be checked (a checker or a word list stands for it).
    virtual bool IsLanguageCheckable(int32_t language) const = 0;
    // The word at the document's caret.
    virtual TCheckedWord CheckWordAtCaret(TDoc& doc) = 0;
    // The active checker's user dictionaries (file paths), in their order.
    virtual std::vector<std::string> UserDictionaries() const { return {}; }
    // The spelling languages used last, the latest first.
    virtual std::vector<int32_t> RecentLanguages() const { return {}; }
    virtual std::string LanguageName(int32_t language) const = 0;
    // A generated item of the spelling menu was chosen: a suggestion (812, tag -1 - i), an
    // AutoCorrect entry (818, tag -1 - i), a language (820, tag -id), or a user dictionary
    // to add the word to (816) or to edit (817), tag its index.
    virtual void RunMenuItem(int32_t command, int32_t tag) = 0;
};

// nullptr while the program has no spelling tools.
TSpellingMenuSource* SpellingMenuSource();
void SetSpellingMenuSource(TSpellingMenuSource* source); // the caller keeps ownership

// The caret lies in a word marked as misspelt or doubled, and that word is the selection's
// one range (an empty range at the caret included). On false the caret is where it was.
bool IsCaretInMisspelling(TDoc& doc, TCheckedWord* word = nullptr);

struct TSpellingMenuPlan {
    // "DBLDWRD", "NOSPELLCHECKER", "MSPLTWRD_NOSUGG" or "MSPLTWRD".
    std::string MenuName;
    // Inserted before the item 812; the i-th runs the replacement with tag -1 - i.
    std::vector<std::string> Suggestions;
    // Inserted before 818 (tag -1 - i).
    std::vector<std::string> AutoCorrect;
    struct Language {
        int32_t Id = 0;
        std::string Caption;
        bool Checked = false;
    };
    // Inserted before 820 (tag -Id).
    std::vector<Language> Languages;
    // The user dictionaries by name: with more than one, 816 and 817 become sub-menus of
    // them; with one, 817 opens it ("..." follows its caption).
    std::vector<std::string> Dictionaries;
    // Cut, copy, paste and delete follow (something is selected).
    bool ClipboardItems = false;
    // Sections appended after the spelling entries; "" is a separator line.
    std::vector<std::string> Sections;
};

// The plan of the spelling menu for the checked word, with the fields, notes and lists at
// the position the caret is put back to.
TSpellingMenuPlan PlanSpellingMenu(TDoc& doc, const TCheckedWord& word, const TDocPosition& back);

// ---- the right button ----

struct TRightClickContext {
    // What lies under the pointer, asked again after the caret or selection changed.
    std::function<TDocHitInfo()> HitTest;
    // Whether a command is enabled now (the command at a paragraph's end, 15650, keeps the
    // spelling menu away).
    std::function<bool(int32_t)> IsCommandEnabled;
};

struct TRightClick {
    enum Kind : uint8_t { None, Sections, Spelling };
    Kind Show = None;
    uint32_t Mask = 0;
    TDocPosition Pos{kNoPosition, 0, -1, 0}; // the press's position (FRightClickPos)
    TCheckedWord Word;                       // the misspelt word (Spelling)
};

// The right press's caret and selection changes and what its menu holds. A press that
// changes the caret or selection is handled again against the changed document, as often as
// the change needs (a few rounds at most).
TRightClick DecideRightClick(TDoc& doc, const TRightClickContext& context);

// The context-menu key: with a selection the caret not inside, the caret goes just inside
// the end of the selection's current range.
void PrepareKeyboardContextMenu(TDoc& doc);

} // namespace vel
