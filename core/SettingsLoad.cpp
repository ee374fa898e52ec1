// Loading the options record at start-up, section by section in the order the settings
// have always been read; each step is named after what it loads.

#include "core/Settings.h"

#include "core/Compression.h"
#include "core/FrontCoding.h"
#include "core/NumberFormat.h"
#include "core/Paths.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/SettingsCodecs.h"
#include "core/SettingsStorage.h"
#include "core/SettingsValues.h"
#include "platform/system/Folders.h"
#include "platform/text/Hex.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace vel {

namespace {

// Sane limits for numbered entries behind a stored count (a damaged count is not trusted).
constexpr int32_t MaxUserSchemes = 1000;
constexpr int32_t MaxStoredLanguages = 1000;

class TOptionsLoader {
public:
    TOptionsLoader(TSettingsStorage& s, TOptions& o, TOptionsHolder& h)
        : S(s), O(o), H(h), Env(h.Env) {}

    void Run() {
        O = TOptions();
        LoadInternal();
        LoadTocAndEnvelopes();
        LoadMainWindowPlacement();
        LoadFindAndReplaceHistories();
        LoadNewDocumentsAndPreview();
        LoadFontHistoryAndFavouriteSymbols();
        LoadGeneral();
        LoadDefaultTemplates();
        LoadRecentFileLists();
        LoadView();
        LoadEdit();
        LoadLoadSave();
        LoadPrintAndPageNumbers();
        LoadHotKeys();
        LoadColours();
        LoadUserColourSchemes();
        LoadSpellcheckFlags();
        LoadAutocorrectWebAndClipLibrary();
        LoadDateTimeFormats();
        LoadOverusedWordsAndListGallery();
        LoadPerFileLists();
    }

private:
    void Section(const char* name) { ReadCatalogueSection(S, name, O, H); }
    void TopLevelLong(const char* key) { ReadSettingValue(S, SettingDef("", key), O, H); }

    // The run counter, the last version, the optional-message answers and the folders of
    // the record; the saved current folder becomes the process's current folder.
    void LoadInternal() {
        Section("Internal");
        TInternalOptions& in = O.Internal;
        in.RunCount = S.ReadInteger("RunCount", 0, INT32_MAX, 0);
        in.LastRunVer = S.ReadInteger("LastRunVer", INT32_MIN, INT32_MAX, 0);
        in.SaveSelAs_DefDocFmt = static_cast<uint8_t>(
            WritableFormatOfKeyword(S.ReadString("SaveSelAs_DefDocFmt", "RTF")));
        // Versions from 1 to 29999999 kept list pictures another way: the gallery is rebuilt.
        if (in.LastRunVer < 1 || in.LastRunVer > 29999999) {
            in.LastBulPic = DecodePortablePath(S.ReadString("LastBulPic", ""));
        } else {
            in.LastBulPic.clear();
            in.InternalFlags |= 1 << 9; // LstGal_Modified
        }
        in.NoteKind = static_cast<uint8_t>(S.ReadBool("NoteKind", false) ? 2 : 1);
        std::string optMsgs = S.ReadString("OptMsgs", "");
        while (optMsgs.size() <= 107)
            optMsgs += "00";
        in.OptMsgs = HexToBytes(optMsgs);
        if (in.OptMsgs.size() < 54) in.OptMsgs.resize(54, '\0');
        in.FavoritesFolder = GetDataFolder(4) + "Favorites/";
        in.AddressBookFolder = GetDataFolder(4) + "Address Books/";
        // The dialogs' filters and the toolbar layouts are taken by their owners when built.
        if (Env.ChangeCurrentFolder && FolderExists(in.InitDir)) {
            if (chdir(in.InitDir.c_str()) != 0) {
                // The folder went away meanwhile; the current folder stays.
            }
        }
    }

    // "AddrFont" is a long value below the envelopes section.
    void LoadTocAndEnvelopes() {
        Section("Internal\\TOC");
        Section("Internal\\Envelopes");
    }

    // The window's state and its bounds for this screen size (a position saved on another
    // screen size is not used).
    void LoadMainWindowPlacement() {
        S.OpenSection("Internal\\MainWnd");
        const auto state = static_cast<uint8_t>(S.ReadInteger("State", 0, 2, 2));
        O.MainWnd.State = state == 1 || Env.Restored ? 0 : state;
        if (Env.Maximized) O.MainWnd.State = 2;
        const int32_t w = Env.ScreenWidth, ht = Env.ScreenHeight;
        const int32_t minSize = 370 * Env.PixelsPerInch / 96;
        O.MainWnd.X = S.ReadInteger(MainWindowKey("x", Env), INT32_MIN, INT32_MAX, w / 6);
        O.MainWnd.Y = S.ReadInteger(MainWindowKey("y", Env), INT32_MIN, INT32_MAX, ht / 6);
        O.MainWnd.CX = S.ReadInteger(MainWindowKey("cx", Env), std::min(minSize, w), w,
                                     std::clamp(4 * w / 6, std::min(minSize, w), w));
        O.MainWnd.CY = S.ReadInteger(MainWindowKey("cy", Env), std::min(minSize, ht), ht,
                                     std::clamp(4 * ht / 6, std::min(minSize, ht), ht));
    }

    // The find window's values and histories (it takes them when it is built), read from
    // the oldest entry to the newest.
    void LoadFindAndReplaceHistories() {
        Section("Internal\\FindReplace");
        for (int which = 0; which < 2; ++which) {
            auto& list = which ? O.FindReplace.ReplaceHistory : O.FindReplace.FindHistory;
            const int count =
                S.ReadInteger(which ? "StringsToReplaceW" : "StringsToFindW", 0, 30, 0);
            for (int i = count - 1; i >= 0; --i) {
                const std::string name = std::string(which ? "Replace_" : "Find_") + char('A' + i);
                std::u16string text = HexTextToWide(S.ReadString(name, ""));
                if (!text.empty()) list.insert(list.begin(), std::move(text));
            }
        }
    }

    void LoadNewDocumentsAndPreview() {
        Section("NewDocParams");
        Section("Preview");
    }

    void LoadFontHistoryAndFavouriteSymbols() {
        TopLevelLong("FontHistory");
        TopLevelLong("FavSymbols");
    }

    // "NewDoc_Index" counts on only while new documents are numbered on; the font sizes are
    // kept sorted, in range and without repeats, else the built-in list is used.
    void LoadGeneral() {
        Section("General");
        if (O.General.GeneralFlags & 4) { // NewDocsContNum
            O.General.NewDoc_Index = S.ReadInteger("NewDoc_Index", 1, 99, 1);
        } else {
            O.General.NewDoc_Index = 1;
            O.Internal.SavePict_Index = 1;
        }
        std::vector<int32_t>& sizes = O.General.FontSizes;
        for (uint32_t v : HexToLe32List(S.ReadString("FontSizes", "")))
            if (static_cast<int32_t>(v) >= 2 && static_cast<int32_t>(v) <= 2000)
                sizes.push_back(static_cast<int32_t>(v));
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        if (sizes.empty()) sizes.assign(BuiltInFontSizes().begin(), BuiltInFontSizes().end());
    }

    // A "Brouillon.rtf" whose file is gone from the templates folder gives way to
    // "Plain.rtf".
    void LoadDefaultTemplates() {
        Section("DefDocTemplates");
        TDefDocTemplates& t = O.General.DefDocTemplates;
        t.DefDocFmt =
            static_cast<uint8_t>(WritableFormatOfKeyword(S.ReadString("DefDocFmt", "RTF")));
        for (std::string& name : t.Templates)
            if (PathsEqual(name, "Brouillon.rtf") && !IsRegularFile(GetTemplatesFolder() + name))
                name = "Plain.rtf";
    }

    // The dispatcher takes the lists over when it is built.
    void LoadRecentFileLists() {
        for (size_t i = 0; i < RecentListSections.size(); ++i) {
            S.OpenSection(RecentListSections[i]);
            O.RecentLists[i].Load(S);
            O.RecentLists[i].Trim(O.General.DocsToKeep);
        }
    }

    // The view values with the rules of older versions and of small screens; Control Board
    // tabs are stored by key and held as pages.
    void LoadView() {
        Section("View");
        TViewOptions& v = O.View;
        if (O.Internal.LastRunVer > 29999999 || Env.ScreenHeight > 767)
            v.Toolbars = static_cast<uint8_t>(S.ReadInteger("Toolbars", 0, 2, 1));
        else
            v.Toolbars = 2;
        if (O.Internal.LastRunVer > 30001999 || Env.ScreenWidth * 96 / Env.PixelsPerInch < 1301)
            v.DocBarAlign = static_cast<uint8_t>(S.ReadInteger("DocBarAlign", 0, 4, 2));
        else
            v.DocBarAlign = 0;
        const uint8_t page = ControlBoardPageFromKey(v.ControlBoardTab);
        v.ControlBoardTab = page == 255 ? 0 : page;
        v.DisabledControlBoardTabs = ControlBoardKeySetToPages(v.DisabledControlBoardTabs);
        if (v.DefZoom >= 1 && v.DefZoom <= 9) v.DefZoom = 0;
        v.SpotlightH = std::min(v.SpotlightH, Env.ScreenHeight);
        if (v.SpotlightH >= 1 && v.SpotlightH <= 15) v.SpotlightH = 0;
        EnsureControlBoardTab(O);
        H.NormalViewFlags.MouseMode = 0;
        O.NormalView = H.NormalViewFlags;
    }

    void LoadEdit() { Section("Edit"); }

    // The backup folder is created; the documents to reopen are read only when reopening is
    // on; a documents folder that is gone gives way to the default one.
    void LoadLoadSave() {
        Section("LoadSave");
        TLoadSaveOptions& ls = O.LoadSave;
        const std::string backup = S.ReadString("BackupFolder", "");
        H.BackupFolder = backup.empty() ? DefaultBackupFolder() : backup;
        AddTrailingBackslash(H.BackupFolder);
        ForceFolder(H.BackupFolder);
        if (ls.LoadSaveFlags & 0x40) { // ReloadDocs
            ls.DocsToReload = S.ReadString("DocsToReload", "");
            ls.ReloadDoc_ToActivate = DecodePortablePath(S.ReadString("ReloadDoc_ToActivate", ""));
        }
        std::string docs = DecodePortablePath(S.ReadString("DocFolder", ""));
        AddTrailingBackslash(docs);
        ls.DocFolder = docs.empty() || !FolderExists(docs) ? DefaultDocFolder() : docs;
        if (ls.LoadSaveFlags & 0x80) ForceFolder(ls.DocFolder); // UseDocFolder
        if (ls.kindlegen_cmdline.empty()) ls.kindlegen_cmdline = "\"%1\"";
    }

    // A booklet size other than "all pages" is a multiple of 4, at most 64.
    void LoadPrintAndPageNumbers() {
        Section("Print");
        int32_t booklet = S.ReadInteger("BookletSize", 4, INT32_MAX, INT32_MAX);
        if (booklet != INT32_MAX) booklet = std::min(booklet / 4 * 4, 64);
        O.Print.BookletSize = booklet;
        Section("PageNum");
    }

    void LoadHotKeys() {
        for (const char* key : {"SymbolHotKeys", "ComplexCmdHotKeys0", "ComplexCmdHotKeys1",
                                "ComplexCmdHotKeys2", "ComplexCmdHotKeys3", "HotKeyOverridesEx",
                                "FormatPalette"})
            TopLevelLong(key);
    }

    // The palette and the colour dialog take these when they are built. The automatic
    // colour leads the custom palette; "?" means no custom colours, a text that is not whole
    // colours the built-in palette.
    void LoadColours() {
        Section("ColorScheme");
        const std::string pal = S.ReadString("ColPal", "");
        O.CustomPalette = {0xFF000000};
        if (pal.size() == 1) {
            // "?": an empty custom palette
        } else if (pal.empty() || pal.size() % 8 != 0) {
            O.CustomPalette.insert(O.CustomPalette.end(), BuiltInPalette().begin(),
                                   BuiltInPalette().end());
        } else {
            for (uint32_t c : HexToLe32List(pal))
                O.CustomPalette.push_back(c);
        }
        const std::string cust = S.ReadString("ColDlg_CustCols", "");
        const std::vector<uint32_t> colors = HexToLe32List(cust);
        const bool whole = cust.size() == 128 && colors.size() == 16;
        for (size_t i = 0; i < 16; ++i)
            O.CustomColors[i] = whole ? colors[i] : 0xFFFFFFFF;
    }

    // Read from the last scheme to the first; an empty name skips its entry.
    void LoadUserColourSchemes() {
        S.OpenSection("ColorScheme\\UsrSchemes2");
        const int32_t schemes = TSettingsStorage::CountPresent(
            S.ReadInteger("Count", 0, INT32_MAX, 0), MaxUserSchemes,
            [&](int32_t i) { return S.HasValue("Name" + std::to_string(i)); });
        for (int32_t i = schemes - 1; i >= 0; --i) {
            std::string name = S.ReadString("Name" + std::to_string(i), "");
            if (name.empty()) continue;
            O.UserSchemes.push_back({name, S.ReadString("Data" + std::to_string(i), "")});
        }
    }

    // Bit 5 is always on; without bit 7 the word completion is switched off (and marked as
    // switched off automatically when it was on).
    void LoadSpellcheckFlags() {
        S.OpenSection("Spellcheck");
        const auto flags2 = static_cast<uint16_t>(S.ReadInteger("Flags2", 0, 65535, 0x01F0) | 0x20);
        if (!(flags2 & 0x80)) {
            if (O.Edit.EditFlags & (1u << 12)) O.Edit.EditFlags |= 1u << 13; // auto-disabled
            O.Edit.EditFlags &= ~(1u << 12);
        }
        O.SpellcheckFlags2 = flags2;
    }

    void LoadAutocorrectWebAndClipLibrary() {
        Section("Autocorrect");
        Section("SaveAsWeb");
        Section("ClipLib");
        O.ClipLib.ClipLibraryFolder = GetDataFolder(4) + "Clip Library/";
    }

    // The stored languages of the date and time catalogue, each in a section of its own,
    // read from the last to the first; the count stops at the first section missing.
    void LoadDateTimeFormats() {
        Section("DateTime");
        const int32_t langs = TSettingsStorage::CountPresent(
            S.ReadInteger("Count", 0, 65535, 0), MaxStoredLanguages,
            [&](int32_t i) { return S.SectionExists("DateTime\\" + std::to_string(i)); });
        for (int32_t i = langs - 1; i >= 0; --i) {
            S.OpenSection("DateTime\\" + std::to_string(i));
            const int32_t defDate = S.ReadInteger("DefDateFmt", 0, INT32_MAX, -1);
            const int32_t defTime = S.ReadInteger("DefTimeFmt", 0, INT32_MAX, -1);
            const int32_t last = S.ReadInteger("LastDateFmt", 0, INT32_MAX, -1);
            std::string overrides;
            for (const std::string& item : SplitList(S.ReadString("Overrides", "")))
                overrides += item + "\n";
            const auto lang = static_cast<uint32_t>(S.ReadInteger("Lang", 0, INT32_MAX, 0));
            auto entry =
                std::make_unique<TLangDateTimeFormatInfo>(lang, overrides, last, defTime, defDate);
            entry->Stored = true;
            O.DateTime.Items.push_back(std::move(entry));
        }
    }

    // The list gallery's text is kept for an INI copy until the gallery document exists.
    void LoadOverusedWordsAndListGallery() {
        Section("OverusedWords");
        O.OverusedX = S.ReadInteger("x", 0, INT32_MAX, INT32_MIN);
        O.OverusedY = S.ReadInteger("y", 0, INT32_MAX, INT32_MIN);
        TopLevelLong("ListGallery");
    }

    // "WritingData" and "EbookMeta": compressed, front-coded lists of portable file names
    // with a record each. A value that does not inflate gives an empty list.
    void LoadPerFileLists() {
        for (auto& [name, data] : DecodeNamedBlock(Inflate(S.ReadBinary("WritingData")), true)) {
            TWritingDataEntry e{DecodePortablePath(name), {}};
            std::memcpy(e.Data.data(), data.data(), std::min<size_t>(data.size(), 12));
            O.WritingData.push_back(std::move(e));
        }
        std::sort(O.WritingData.begin(), O.WritingData.end(),
                  [](const auto& a, const auto& b) { return a.Name < b.Name; });
        for (auto& [name, data] : DecodeNamedBlock(Inflate(S.ReadBinary("EbookMeta")), false))
            O.EbookMeta.push_back({DecodePortablePath(name), std::move(data)});
    }

    TSettingsStorage& S;
    TOptions& O;
    TOptionsHolder& H;
    const TSettingsEnvironment& Env;
};

} // namespace

void TOptionsHolder::LoadAll(TOptions& options) {
    TOptionsLoader(GetStorage(), options, *this).Run();
}

void TOptionsHolder::SetDefaults(TOptions& options) {
    TSettingsStorage null; // every read gives its default
    null.KeyPrefix = SettingsKeyPrefix;
    TOptionsLoader(null, options, *this).Run();
}

} // namespace vel
