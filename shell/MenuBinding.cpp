/*
 * Works out how menu items look at the moment a menu opens, and builds the item lists that are
 * made at run time. TMenuBinder::Update asks the command manager for the enabled and check states,
 * adjusts them by command id with answers about the command document, and then lets Captions
 * replace the texts that depend on the state. RepairAccelerators works on the captions of one menu
 * and settles clashes between access keys. The builders for favourites, recent documents and
 * windows return plain items whose tags lead back to a list position or a command id.
 */
#include "shell/MenuBinding.h"

#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "shell/Command.h"
#include "shell/DocBarCommands.h"
#include "shell/DocDisp.h"
#include "shell/EditCommands.h"
#include "shell/EnablingRules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

namespace vel {

namespace {

// With exactly two documents open, the file name (without its folder) of the one that is not
// the command document; empty otherwise.
std::string OtherSideBySideDocumentName() {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher || dispatcher->DocumentCount() != 2) return {};
    const TDoc* command = GetCommandDocument();
    if (!command) return {};
    const TDoc* other = dispatcher->GetDocument(dispatcher->GetDocument(0) == command ? 1 : 0);
    return other ? std::filesystem::path(other->FileName).filename().string() : std::string();
}

// A pair with equal ends stands for a single id. Outside these ranges a check state is shown only
// for the ids of MainMenuOnlyChecks, and only in the main menu.
constexpr TIdRange CheckedCommands[] = {
    {290, 291},    {700, 706},   {825, 825},   {828, 828},   {875, 875},   {3485, 3486},
    {4534, 4535},  {5315, 5316}, {5800, 5803}, {6000, 6000}, {6020, 6020}, {6070, 6072},
    {6075, 6079},  {6120, 6125}, {6131, 6132}, {6170, 6190}, {6470, 6495}, {6500, 6500},
    {6505, 6506},  {6510, 6510}, {6520, 6528}, {6560, 6564}, {7000, 7000}, {7200, 7200},
    {7300, 7300},  {7340, 7340}, {8100, 8102}, {8110, 8110}, {8120, 8120}, {9320, 9322},
    {16100, 16100}};
constexpr int32_t MainMenuOnlyChecks[] = {6060, 6065, 6080, 6081, 6100, 6140};

// The fields whose menu offers an update of their result (Word's type numbers).
constexpr TIdRange UpdatableFieldTypes[] = {{10, 10}, {15, 23}, {26, 29}, {31, 33},
                                            {37, 37}, {65, 66}, {69, 69}, {72, 72}};

// The note captions: singular and plural of each command.
struct TNoteCaption {
    int32_t Id;
    const char* One;
    const char* Many;
    // Tells which count chooses between One and Many. The conversions count the notes they start
    // from, so "Convert To Footnote" (5057) looks at the selected endnotes.
    bool CountsEndnotes;
};
constexpr TNoteCaption NoteCaptions[] = {
    {5080, "&Select Footnote Reference", "&Select Footnote References", false},
    {5081, "&Select Endnote Reference", "&Select Endnote References", true},
    {5085, "Se&lect Footnote", "Se&lect Footnotes", false},
    {5086, "Selec&t Endnote", "Selec&t Endnotes", true},
    {5057, "&Convert To Footnote", "&Convert To Footnotes", true},
    {5058, "&Convert To Endnote", "&Convert To Endnotes", false},
    {5063, "&Delete Footnote", "&Delete Footnotes", false},
    {5064, "&Delete Endnote", "&Delete Endnotes", true},
};

// Calling an empty std::function throws, so a query that was not installed gives the fallback
// instead.
bool Ask(const std::function<bool()>& query, bool fallback = false) {
    return query ? query() : fallback;
}

std::string Format(const char* pattern, int32_t n) {
    // The pattern must hold exactly one %d. A result longer than 127 characters would be cut, not
    // overflow the buffer.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

std::string Replace(std::string_view pattern, std::string_view value) {
    std::string text(pattern);
    // Only the first %s is replaced, and a pattern without one comes back unchanged.
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string CutAtTab(std::string_view caption) {
    // Without a tab, find gives npos and substr then takes the whole caption.
    return std::string(caption.substr(0, caption.find('\t')));
}

// Upper case of an ASCII letter; other characters stay (accelerators of the program's own
// menus are ASCII).
char32_t Upper(char32_t c) {
    // The range test also protects toupper, which is defined only for EOF and values that fit an
    // unsigned char.
    return c < 0x80 ? static_cast<char32_t>(std::toupper(static_cast<int>(c))) : c;
}

// The code point at `at` (UTF-8) and its length.
char32_t DecodeAt(std::string_view text, size_t at, size_t& length) {
    // `at` must lie inside the text. The lead byte gives the length and the first bits, and each
    // following byte adds six: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    const auto b = static_cast<unsigned char>(text[at]);
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text counts as one byte, so nothing is read past the
    // end and a caller that steps by `length` still moves forward.
    if (at + length > text.size()) {
        length = 1;
        return b;
    }
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

bool IsLetterOrDigit(char32_t c) {
    // Every code point from 0x80 up counts as a letter, so isalnum sees only ASCII values.
    return c >= 0x80 || std::isalnum(static_cast<int>(c));
}

// The offset of the access-key marker ("&" before a letter, "&&" being a plain "&"), or npos.
size_t AccessKeyMarker(std::string_view caption) {
    // The loop stops one character early because a marker needs a character after it; an "&" at
    // the very end marks nothing.
    for (size_t at = 0; at + 1 < caption.size(); ++at) {
        if (caption[at] != '&') continue;
        if (caption[at + 1] != '&') return at;
        ++at;
    }
    return std::string_view::npos;
}

// A caption made at run time keeps the access key its menu resource gives the item, where
// the new caption holds that letter: "Install to Removable Drive..." stays Alt+D.
std::string KeepAccessKey(std::string caption, std::string_view resource) {
    const std::string own = CutAtTab(caption);
    const size_t marker = AccessKeyMarker(resource);
    // The caption stays as it is when it already brings a key of its own or when the resource has
    // none to hand on.
    if (AccessKeyMarker(own) != std::string::npos || marker == std::string_view::npos ||
        marker + 1 >= resource.size())
        return caption;
    const char key = resource[marker + 1];
    auto find = [&](bool exact) {
        for (size_t at = 0; at < own.size(); ++at) {
            if (own[at] == '&') { // an escaped "&&" is no letter
                ++at;
                continue;
            }
            if (exact ? own[at] == key
                      : std::tolower(static_cast<unsigned char>(own[at])) ==
                            std::tolower(static_cast<unsigned char>(key)))
                return at;
        }
        return std::string::npos;
    };
    // The letter in its exact case wins over an earlier one in the other case: for the key D, "Add
    // Drive" is marked before "Drive" and not inside "Add".
    size_t at = find(true);
    if (at == std::string::npos) at = find(false);
    // `own` is the start of `caption` up to the tab, so an offset found in one holds in the other,
    // and the hot key text is never marked.
    if (at != std::string::npos) caption.insert(at, 1, '&');
    return caption;
}

} // namespace

bool ShowsCheckMark(int32_t id, bool mainMenu) {
    if (InIdRanges(CheckedCommands, id)) return true;
    return mainMenu && std::find(std::begin(MainMenuOnlyChecks), std::end(MainMenuOnlyChecks),
                                 id) != std::end(MainMenuOnlyChecks);
}

TMenuBinder::TMenuBinder(TCommandManager& manager) : manager_(manager) {}

// The tab separates the caption from the hot key. The caption passed in should hold no tab yet, or
// the item would end up with two; BoundCaption cuts the resource's hot key off first for this
// reason.
std::string TMenuBinder::WithHotKey(int32_t id, std::string caption) {
    const std::string hotKey = manager_.GetCommandHotKeyText(id);
    if (!hotKey.empty()) caption += "\t" + hotKey;
    return caption;
}

std::string TMenuBinder::BoundCaption(int32_t id, std::string_view resourceCaption) {
    std::string caption = CutAtTab(resourceCaption);
    // The nine window entries carry their digit as access key and get no hot key text. The range
    // matches the ids BuildWindowListItems hands out, miFirstWindow to miFirstWindow + 8.
    if (id >= miFirstWindow && id <= miFirstWindow + 8) return caption;
    return WithHotKey(id, std::move(caption));
}

// The enabled state is set first because later rules, and the undo captions, read it from
// `update`. The rules for single ids come next, then those for id ranges, and the captions last. A
// placeholder is only hidden and skips the rest.
TMenuItemUpdate TMenuBinder::Update(int32_t id, std::string_view resourceCaption, bool mainMenu) {
    TMenuItemUpdate update;
    if (IsMenuPlaceholder(id)) {
        update.Visible = false;
        return update;
    }
    update.Enabled = manager_.IsEnabled(id);
    const bool checked = [&] { return manager_.GetCheckState(id) == csChecked; }();
    if (ShowsCheckMark(id, mainMenu)) update.Checked = checked;
    if (id == 5800) update.Default = true;
    if (id == 5200) update.Default = true;

    // The installed Document hook takes precedence over the command document. Queries made here
    // belong to `holder`, which has to live until Captions has used the pointer. `doc` stays null
    // when there is no document, so each use below tests it.
    std::unique_ptr<TCommandDocQueries> holder;
    TCommandDocQueries* doc = nullptr;
    if (Document) {
        doc = Document();
    } else if (TDoc* active = GetCommandDocument()) {
        holder = MakeDocQueries(*active);
        doc = holder.get();
    }

    switch (id) {
    case 349:
    case 350:
    case 150315:
    case 150320:
        update.Visible = !Options().RecentLists[5].Items.empty();
        break;
    case 646:
    case 150333:
        update.Visible = DocBarEmbedded();
        break;
    case 814:
        update.Visible = Ask(Environment.IgnoredWordsExist);
        break;
    case 880:
    case 150330:
        // The spelling menus leave the thesaurus out where it cannot run; the main menu
        // keeps it, greyed with its reason.
        if (!mainMenu) update.Visible = id == 880 ? update.Enabled : manager_.IsEnabled(880);
        break;
    case 3720:
        // The tick means insert mode, the opposite of the overtype state the engine reports.
        update.Checked = !OvertypeModeOn();
        break;
    case 4510:
    case 4511:
        update.Visible = doc && doc->HasBookmarks();
        break;
    case 15000:
        update.Default = !mainMenu && update.Enabled && doc && doc->SelectedPictures() > 0;
        break;
    case 150205:
        update.Visible = manager_.IsEnabled(15050);
        break;
    case 150310:
    case 150311:
        update.Visible = manager_.IsEnabled(15650);
        break;
    default:
        break;
    }
    // With a default document format of 2, item 1002 is the default in a context menu; in the main
    // menu none of these ids is.
    if (id >= 1000 && id <= 1099)
        update.Default = !mainMenu && id == 1000 + Options().General.DefDocTemplates.DefDocFmt;
    // These items vanish when they cannot run instead of being greyed. This line must follow the
    // setting of Enabled.
    if ((id >= 3381 && id <= 3384) || (id >= 15050 && id <= 15057)) update.Visible = update.Enabled;
    if (id >= 3381 && id <= 3384) update.Default = id == manager_.GetPasteCommand();
    if (id >= 12600 && id <= 12602) update.Visible = Ask(Environment.RecentLanguagesExist);
    // The distance from 15650 is the kind of section break, so 15652 is ticked when the break at
    // the caret is of kind 2.
    if (id >= 15650 && id <= 15653)
        update.Checked = update.Enabled && doc && doc->CaretSectionBreak() == id - 15650;
    if (id == 4900 || id == 4930) {
        // Without a document the type is -1, which hides the item just as a type outside the
        // updatable ranges does.
        const int32_t type = doc ? doc->SelectedFields().FirstType : -1;
        update.Visible = type >= 0 && InIdRanges(UpdatableFieldTypes, type);
    }
    // Nine ids form a grid of three by three: the quotient by 3 is the vertical alignment and the
    // remainder the paragraph alignment. For 16125 the cell is 5, giving vertical 1 and paragraph
    // 2. Breaks go before 16121 and 16122, the first ids with remainders 1 and 2. The caption is
    // set to an empty text, which differs from leaving it unset.
    if (id >= 16120 && id <= 16128) {
        update.BreakBefore = id == 16121 || id == 16122;
        update.Caption = std::string();
        const int32_t cell = id - 16120;
        update.Checked = update.Enabled && doc && doc->CellsVerticalAlignment() == cell / 3 &&
                         doc->CellsParagraphAlignment() == cell % 3;
    }
    Captions(id, resourceCaption, doc, update);
    // Only a caption set during this update is treated; an unset one means that no new text was
    // made for the item.
    if (update.Caption) update.Caption = KeepAccessKey(*update.Caption, resourceCaption);
    // Outside tables the cells item turns into Insert Table: the main menu has that item of
    // its own, so there it would only stand beside it, disabled.
    if (id == 16150 && mainMenu && update.Caption)
        update.Visible = !update.Caption->starts_with("Insert Table") &&
                         !update.Caption->starts_with("Convert Text to Table");
    return update;
}

void TMenuBinder::Captions(int32_t id, std::string_view resource, TCommandDocQueries* doc,
                           TMenuItemUpdate& update) {
    // Without a document the count is 0, and 0 takes the plural caption like any number other than
    // 1.
    const auto notes = [doc](bool endnotes) {
        return !doc ? 0 : endnotes ? doc->SelectedEndnotes() : doc->SelectedFootnotes();
    };
    for (const TNoteCaption& c : NoteCaptions)
        if (c.Id == id) {
            update.Caption = WithHotKey(id, notes(c.CountsEndnotes) == 1 ? c.One : c.Many);
            return;
        }
    // The first switch holds captions that can be given without a document, so its cases test
    // `doc` themselves. Those after the null test further down may use it freely. An id found in
    // neither leaves the caption unset.
    const int32_t story = doc ? doc->CaretStory() : 0;
    switch (id) {
    case 660:
        // A portable copy installs to the PC; any other to a removable drive.
        update.Caption = !PortableMode() ? "Install to Removable Drive..." : "Install to PC...";
        return;
    case 811: {
        const std::string name =
            Environment.SpellLanguageName ? Environment.SpellLanguageName() : std::string();
        // The resource text serves as the pattern here, with the language name put in place of its
        // %s. Its hot key part is cut and none is added.
        update.Caption = Replace(CutAtTab(resource), name);
        return;
    }
    case 3360:
        update.Caption = WithHotKey(
            3360, TCommandManager::GetClipboardCommandCaption(manager_.GetPasteCommand()));
        return;
    case 3840:
    case 3860: {
        std::string caption = id == 3840 ? "&Undo" : "&Redo";
        // The action's name is added only while the command is enabled. Its ampersands are doubled
        // so that none of them turns into an access key.
        if (update.Enabled && doc) {
            const std::string name = doc->UndoName(id == 3860);
            if (!name.empty()) caption += " " + EscapeAmpersands(name);
        }
        update.Caption = WithHotKey(id, caption);
        return;
    }
    case 5075:
        // In story 1 the command leads back from the note to its reference; 5076 does the same for
        // story 2.
        update.Caption =
            WithHotKey(id, story == 1 ? "&Go To Footnote Reference" : "&Go To Footnote");
        return;
    case 5076:
        update.Caption = WithHotKey(id, story == 2 ? "&Go To Endnote Reference" : "&Go To Endnote");
        return;
    case 6400: {
        const auto& visible = manager_.Environment.DavevuVodeVisible;
        update.Caption = WithHotKey(id, visible && visible() ? "&Hide" : "&Show");
        return;
    }
    case 9240:
    case 9243:
    case 9246: {
        const int32_t before = doc ? doc->SpaceBefore() : 0;
        const int32_t after = doc ? doc->SpaceAfter() : 0;
        if (id == 9240) {
            update.Caption =
                WithHotKey(id, before == 240 ? "Remove Spacing &Before" : "Add Spacing &Before");
        } else if (id == 9243) {
            update.Caption =
                WithHotKey(id, after == 240 ? "Remove Spacing &After" : "Add Spacing &After");
        } else {
            // The combined item is hidden when exactly one side is 240, as the two single items
            // then say "Remove" and "Add". With 240 and 0 it is hidden; with 0 and 120 it is shown
            // as "Add"; with 240 on both sides it is shown as "Remove".
            update.Visible = before == after || (before != 240 && after != 240);
            update.Caption =
                WithHotKey(id, before == 240 && after == 240 ? "Remove &Spacing Before && After"
                                                             : "Add &Spacing Before && After");
        }
        return;
    }
    case 16150: {
        // The selection kinds 1 to 3 name what would be deleted. The texts for making a table come
        // up only when the caret is outside a table and TableWord is 0; any other state keeps
        // "Delete Cells...".
        const char* caption = "Delete Cells...";
        if (doc) {
            const int32_t kind = doc->TableSelectionKind();
            if (kind == 1)
                caption = "Delete Columns";
            else if (kind == 2)
                caption = "Delete Rows";
            else if (kind == 3)
                caption = "Delete Table";
            else if (!doc->CaretInTable() && doc->TableWord() == 0)
                caption = doc->HasSelection() ? "Convert Text to Table" : "Insert Table";
        }
        update.Caption = WithHotKey(id, caption);
        return;
    }
    case 90400: {
        std::string caption;
        const auto& sideBySide = manager_.Environment.SideBySide;
        // The name is empty unless exactly two documents are open, and the caption then falls back
        // to the dots, which leave the choice of partner open.
        const std::string other = OtherSideBySideDocumentName();
        if (sideBySide && sideBySide())
            caption = "Close Side by Side";
        else if (!other.empty())
            caption = "View Side by Side With \"" + EscapeAmpersands(other) + "\"";
        else
            caption = "View Side by Side With ...";
        update.Caption = WithHotKey(id, caption);
        return;
    }
    default:
        break;
    }
    if (!doc) return;
    switch (id) {
    case 150200: {
        // Only a count of exactly 1 gives the bare singular; otherwise the number is shown, as in
        // "Pictures (3)". The other selection items below follow the same rule.
        const int32_t n = doc->SelectedPictures();
        update.Caption = n == 1 ? "Pic&ture" : Format("Pic&tures (%d)", n);
        return;
    }
    case 150201: {
        const int32_t n = doc->SelectedHorizontalLines();
        update.Caption = n == 1 ? "Horizon&tal Line" : Format("Horizon&tal Lines (%d)", n);
        return;
    }
    case 150210:
        update.Caption = doc->ListSingleLevel() ? "Bulleted &List" : "Bulleted Outline &List";
        return;
    case 150211:
        update.Caption = doc->ListSingleLevel() ? "Numbered &List" : "Numbered Outline &List";
        return;
    case 150220: {
        // One field shows its type and, if present, its first argument in quotes. Several show the
        // type of the first and the total: a first type of DATE and a count of 3 give "Fields
        // (DATE) (3)".
        const TCommandDocQueries::TFieldSummary fields = doc->SelectedFields();
        std::string name = EscapeAmpersands(fields.FirstTypeName);
        if (fields.Count == 1) {
            if (!fields.FirstArgument.empty())
                name += " - \"" + EscapeAmpersands(fields.FirstArgument) + "\"";
            update.Caption = "&Field (" + name + ")";
        } else {
            update.Caption = "&Fields (" + name + ") " + Format("(%d)", fields.Count);
        }
        return;
    }
    case 150222: {
        const int32_t n = doc->SelectedHyperlinks();
        update.Caption = n == 1 ? "&Hyperlink" : Format("&Hyperlinks (%d)", n);
        return;
    }
    case 150224: {
        const int32_t n = doc->SelectedFootnotes();
        update.Caption = n == 1 ? "&Footnote" : Format("&Footnotes (%d)", n);
        return;
    }
    case 150225: {
        const int32_t n = doc->SelectedEndnotes();
        update.Caption = n == 1 ? "&Endnote" : Format("&Endnotes (%d)", n);
        return;
    }
    case 150226:
        // Only the first half carries an access key, because an item can have just one. The
        // doubled ampersand between the halves shows as a single one.
        update.Caption = Format("&Footnotes (%d)", doc->SelectedFootnotes()) + " && " +
                         Format("Endnotes (%d)", doc->SelectedEndnotes());
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Accelerators

char32_t AcceleratorOf(std::string_view caption) {
    // Returns 0 when the caption has no access key. A doubled "&" is stepped over as a pair, so
    // "R&&D &Notes" gives N and not D.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        size_t length = 0;
        return Upper(DecodeAt(caption, i + 1, length));
    }
    return 0;
}

std::vector<std::string> RepairAccelerators(std::vector<std::string> captions) {
    // Looks at the captions as they stand now, including keys already moved in this run.
    // Separators and the item itself are left out, otherwise every item would clash with itself.
    const auto taken = [&](size_t self, char32_t key) {
        for (size_t j = 0; j < captions.size(); ++j)
            if (j != self && captions[j] != "-" && AcceleratorOf(captions[j]) == key) return true;
        return false;
    };
    // Runs from the last item to the second, so in a clash the later item gives way and the first
    // item is never changed. With "&Cut" and "&Copy", C is taken by the first, so the second
    // becomes "C&opy".
    for (size_t i = captions.size(); i-- > 1;) {
        std::string& caption = captions[i];
        if (caption == "-") continue;
        const char32_t key = AcceleratorOf(caption);
        // An item without an access key is not given one; only clashes are settled.
        if (key == 0 || !taken(i, key)) continue;
        // Single "&"s go, doubled ones stay.
        std::string plain;
        for (size_t k = 0; k < caption.size(); ++k) {
            if (caption[k] == '&' && k + 1 < caption.size() && caption[k + 1] == '&') {
                plain += "&&";
                ++k;
            } else if (caption[k] != '&') {
                plain += caption[k];
            }
        }
        caption = plain;
        // The search ends at the tab so that the marker cannot land in the hot key text. If no
        // letter or digit before it is free, the item stays without an access key.
        const size_t tab = std::min(caption.find('\t'), caption.size());
        for (size_t k = 0; k < tab;) {
            if (caption[k] == '&') { // a doubled ampersand
                k += 2;
                continue;
            }
            size_t length = 0;
            const char32_t c = DecodeAt(caption, k, length);
            if (IsLetterOrDigit(c) && !taken(i, Upper(c))) {
                caption.insert(k, "&");
                break;
            }
            k += length;
        }
    }
    return captions;
}

// ---------------------------------------------------------------------------------------
// Favourites

namespace {

void ListLinks(const std::filesystem::path& folder, std::vector<std::string>& list) {
    std::error_code error;
    std::vector<std::filesystem::path> folders, links;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // The link test has to come first: is_directory follows links, so a link to a folder would
        // be entered, and one pointing back up could recurse without end. Entries that are neither
        // links nor folders are ignored.
        if (entry.is_symlink(error))
            links.push_back(entry.path());
        else if (entry.is_directory(error))
            folders.push_back(entry.path());
    }
    // The order of a directory iterator is unspecified. Sorting gives the same list for the same
    // folders, and the positions in that list become the tags of the favourites items.
    std::sort(folders.begin(), folders.end());
    std::sort(links.begin(), links.end());
    for (const auto& sub : folders) {
        // A subfolder that added nothing is recorded by its own path with a trailing "/", the mark
        // BuildFavoritesItems reads as an empty folder. A folder holding only an empty subfolder
        // gets no such mark, since the subfolder's entry already made the list grow.
        const size_t before = list.size();
        ListLinks(sub, list);
        if (list.size() == before) list.push_back(sub.string() + "/");
    }
    for (const auto& link : links)
        list.push_back(link.string());
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts are needed because tolower is undefined for negative values, which a plain
        // char can have for bytes above 0x7F.
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

void SortLevel(std::vector<TGeneratedItem>& items) {
    // Folders come before shortcuts, each group by caption without regard to case. Equal captions
    // keep their list order, and the tags move with the items, so sorting does not break the way
    // back to the list.
    std::stable_sort(items.begin(), items.end(),
                     [](const TGeneratedItem& a, const TGeneratedItem& b) {
                         const bool folderA = a.Tag == miFavoriteFolder;
                         const bool folderB = b.Tag == miFavoriteFolder;
                         if (folderA != folderB) return folderA;
                         return LessIgnoringCase(a.Caption, b.Caption);
                     });
    for (TGeneratedItem& item : items)
        SortLevel(item.Children);
}

} // namespace

std::vector<std::string> ListFavoriteFiles(const std::string& folder) {
    std::vector<std::string> list;
    if (!folder.empty()) ListLinks(folder, list);
    return list;
}

std::string ResolveShortcut(const std::string& path) {
    // Follows one link only and does not check that the target exists. A relative target counts
    // from the link's own folder: "../b.rtf" in "/f/a/x" gives "/f/b.rtf". An empty result means
    // the link could not be read.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return {};
    if (target.is_absolute()) return target.string();
    return (std::filesystem::path(path).parent_path() / target).lexically_normal().string();
}

// Turns the flat list into a tree. Under "/fav/", the entry "/fav/Work/a" has the parts "Work" and
// "a": the first finds or makes a folder item, the last becomes a shortcut inside it. Entries
// outside the folder are skipped but still count in the index, so tags stay true to `list`.
std::vector<TGeneratedItem> BuildFavoritesItems(const std::vector<std::string>& list,
                                                const std::string& folder) {
    std::string root = folder;
    if (!root.empty() && root.back() != '/') root += '/';
    std::vector<TGeneratedItem> top;
    for (size_t index = 0; index < list.size(); ++index) {
        const std::string& entry = list[index];
        if (entry.compare(0, root.size(), root) != 0) continue;
        std::string relative = entry.substr(root.size());
        const bool emptyFolder = !relative.empty() && relative.back() == '/';
        std::vector<std::string> parts;
        SplitPathToList(relative, parts);
        if (parts.empty()) continue;
        // An empty folder's own name is a folder too; a shortcut's is its leaf.
        const size_t folders = emptyFolder ? parts.size() : parts.size() - 1;
        // Points at the vector that takes the next part. An insertion can move the items of that
        // vector, so the pointer goes down to Children only after the insertion and starts again
        // at the top for each entry.
        std::vector<TGeneratedItem>* level = &top;
        for (size_t k = 0; k < folders; ++k) {
            // The stored captions are escaped, so the search must compare the escaped name;
            // otherwise a folder with "&" in its name would be made anew for each entry.
            const std::string caption = EscapeAmpersands(parts[k]);
            auto it = std::find_if(level->begin(), level->end(), [&](const TGeneratedItem& item) {
                return item.Tag == miFavoriteFolder && item.Caption == caption;
            });
            if (it == level->end()) {
                level->push_back({caption, miFavoriteFolder});
                it = level->end() - 1;
            }
            level = &it->Children;
        }
        if (emptyFolder) {
            level->push_back({"(Empty)", 0, false});
            continue;
        }
        const std::string target = ResolveShortcut(entry);
        // The item shows the file name of the link's target, or that of the link itself when the
        // target cannot be read.
        const std::string name =
            std::filesystem::path(target.empty() ? entry : target).filename().string();
        // The tag is the negated position in `list`: the entry at index 3 gets -3.
        level->push_back({EscapeAmpersands(name), -static_cast<int32_t>(index)});
    }
    SortLevel(top);
    return top;
}

// ---------------------------------------------------------------------------------------
// Recent documents and the window list

std::vector<TGeneratedItem> BuildRecentDocumentsItems(const std::vector<std::string>& files,
                                                      const TTextMeasure& measure, int32_t width) {
    std::vector<TGeneratedItem> items;
    if (files.empty()) return items;
    items.push_back({"-"});
    // The path is shortened before its ampersands are doubled, so the measured text is the one the
    // user sees. Tags are negated positions in `files`, as in the favourites.
    for (size_t i = 0; i < files.size(); ++i)
        items.push_back({EscapeAmpersands(ShortenPathToWidth(files[i], measure, width)),
                         -static_cast<int32_t>(i)});
    items.push_back({"-"});
    items.push_back({"Remove Obsolete", miRemoveObsolete});
    items.push_back({"Remove All", miRemoveAll});
    items.push_back({"-"});
    return items;
}

std::vector<TGeneratedItem> BuildWindowListItems(const std::vector<std::string>& captions,
                                                 int32_t active, const TTextMeasure& measure,
                                                 int32_t width) {
    std::vector<TGeneratedItem> items;
    if (captions.empty()) return items;
    items.push_back({"-"});
    const int32_t count = static_cast<int32_t>(captions.size());
    // Nine entries at most, because each has one digit from 1 to 9 as its access key. Further
    // windows are reached through the "Other" item below.
    for (int32_t i = 0; i < std::min(count, 9); ++i) {
        std::string shown = captions[static_cast<size_t>(i)];
        // Each round drops four bytes and adds three dots, so the text gets one shorter:
        // "Report12" becomes "Repo...", then "Rep...". The limit of four bytes ends the loop even
        // when the width is never met.
        if (measure && width > 0)
            while (shown.size() > 4 && measure(shown) > width)
                shown = shown.substr(0, shown.size() - 4) + "...";
        TGeneratedItem item{"&" + std::to_string(i + 1) + " " + EscapeAmpersands(shown),
                            miFirstWindow + i};
        item.Checked = i == active;
        items.push_back(item);
    }
    if (count > 9) {
        TGeneratedItem other{"O&ther...", miOtherWindows};
        // Ticked when the active window has no entry of its own: index 9 is the tenth window.
        other.Checked = active >= 9;
        items.push_back(other);
    }
    items.push_back({"-"});
    return items;
}

} // namespace vel
