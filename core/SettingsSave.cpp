// Writing the options record at exit (or to an INI file for an export or a portable copy),
// in the order the settings have always been written; each step is named after what it
// writes.

#include "core/Settings.h"
#include "core/SettingsSavers.h"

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

namespace vel {

namespace {

// Writes the options record, section by section, into a settings store that may be the registry or
// an INI file. SaveAtExit picks the store from the switches and portable mode, SaveToRegistry or
// SaveToIniFile creates it, and SaveAll runs a TOptionsSaver over it. The catalogue drives most
// sections; a field that needs converting comes back to a callback, which picks it out by key. The
// store remembers the section opened last and puts values there, so the order of opening and
// writing matters. Savers registered by other layers follow the options into the same store. A
// failure clears the holder's flag bits and is passed on.
bool IsBuiltInFontSizes(const std::vector<int32_t>& sizes) {
    auto b = BuiltInFontSizes();
    return std::equal(sizes.begin(), sizes.end(), b.begin(), b.end());
}

// The list is a function-local static, built on first use, so a saver may register during static
// initialisation, whichever source file is initialised first.
std::vector<std::function<void(TSettingsStorage&)>>& SettingsSavers() {
    static std::vector<std::function<void(TSettingsStorage&)>> savers;
    return savers;
}

class TOptionsSaver {
public:
    // The saver works on its own copy: the catalogue hands out fields for writing.
    TOptionsSaver(TSettingsStorage& s, const TOptions& o, TOptionsHolder& h)
        : S(s), O(o), H(h), Env(h.Env) {}

    void Run() {
        // The stores put this prefix before each section name they open, so it must be set before
        // the first step. It stays set for the registered savers too.
        S.KeyPrefix = SettingsKeyPrefix;
        SaveInternal();
        SaveTocAndEnvelopes();
        SaveMainWindowPlacement();
        SaveDefaultTemplates();
        SaveRecentFileLists();
        SaveFindAndReplaceHistories();
        SaveNewDocumentsAndPreview();
        SaveGeneral();
        SaveView();
        SaveEdit();
        SaveLoadSave();
        SavePrintAndPageNumbers();
        SaveFontHistorySymbolsAndHotKeys();
        SaveColours();
        SaveUserColourSchemes();
        SaveSpellcheckFlags();
        SaveAutocorrectWebAndClipLibrary();
        SaveDateTimeFormats();
        SaveListGallery();
        SaveOverusedWords();
        SavePerFileLists();
        // These run in the order of registration. A saver must open a section of its own before it
        // writes: the first one still finds "EbookMeta" open from SavePerFileLists, and later ones
        // find whatever their predecessor left open.
        for (const auto& saver : SettingsSavers())
            saver(S);
    }

private:
    template <typename F> void Section(const char* name, F&& special) {
        WriteCatalogueSection(S, name, O, H, std::forward<F>(special));
    }
    // The callback here does nothing, so this form suits only sections whose fields the catalogue
    // can write by itself; a field handed over to it would be left out.
    void Section(const char* name) {
        Section(name, [](const TSettingDef&) {});
    }
    void TopLevelLong(const char* key) { WriteSettingValue(S, SettingDef("", key), O, H); }

    // The run counter counts this run; the version is this program's. "InitDir", as loading
    // made it current, comes from the record: start-up copies the current folder into it.
    void SaveInternal() {
        const TInternalOptions& in = O.Internal;
        Section("Internal", [&](const TSettingDef& d) {
            const std::string_view k = d.Key;
            // The sum is written but not kept in the options, so several saves in one run do not
            // count twice: with 41 in the record, an export and the save at exit both write 42.
            if (k == "RunCount")
                S.WriteInteger(k, in.RunCount + 1);
            else if (k == "LastRunVer")
                S.WriteInteger(k, ThisVersion);
            else if (k == "SaveSelAs_DefDocFmt")
                S.WriteString(k, FormatKeyword(in.SaveSelAs_DefDocFmt));
            else if (k == "LastBulPic")
                S.WriteString(k, EncodePortablePath(in.LastBulPic));
            else if (k == "NoteKind")
                S.WriteBool(k, in.NoteKind == 2);
            else if (k == "OptMsgs")
                S.WriteString(k, BytesToHex(in.OptMsgs));
        });
    }

    void SaveTocAndEnvelopes() {
        Section("Internal\\TOC");
        Section("Internal\\Envelopes");
    }

    void SaveMainWindowPlacement() {
        S.OpenSection("Internal\\MainWnd");
        S.WriteInteger("State", O.MainWnd.State);
        // The position and size keys depend on the environment, while "State" is one key for all
        // of them.
        S.WriteInteger(MainWindowKey("x", Env), O.MainWnd.X);
        S.WriteInteger(MainWindowKey("y", Env), O.MainWnd.Y);
        S.WriteInteger(MainWindowKey("cx", Env), O.MainWnd.CX);
        S.WriteInteger(MainWindowKey("cy", Env), O.MainWnd.CY);
    }

    void SaveDefaultTemplates() {
        // The callback does not look at the key, so it fits only while this section has a single
        // field handed over. A second one needs a test of d.Key, as in SaveInternal.
        Section("DefDocTemplates", [&](const TSettingDef&) {
            S.WriteString("DefDocFmt", FormatKeyword(O.General.DefDocTemplates.DefDocFmt));
        });
    }

    void SaveRecentFileLists() {
        // Section names and lists are matched by index alone, so RecentLists must have the same
        // order as RecentListSections and at least as many elements.
        for (size_t i = 0; i < RecentListSections.size(); ++i) {
            S.OpenSection(RecentListSections[i]);
            O.RecentLists[i].Save(S);
        }
    }

    // At most 30 entries of each history, newest first.
    void SaveFindAndReplaceHistories() {
        Section("Internal\\FindReplace", [&](const TSettingDef& d) {
            // The catalogue key itself receives the count; the entries follow under names of their
            // own. Any key other than "StringsToReplaceW" is taken for the find history.
            const bool replace = std::string_view(d.Key) == "StringsToReplaceW";
            const auto& list = replace ? O.FindReplace.ReplaceHistory : O.FindReplace.FindHistory;
            const size_t count = std::min<size_t>(list.size(), 30);
            S.WriteInteger(d.Key, static_cast<int32_t>(count));
            // The letter runs on past "Z" in character order: entry 0 is "Find_A", entry 25
            // "Find_Z", entry 26 "Find_[" and the last possible one, 29, "Find_^". Code that reads
            // the entries must build the names the same way.
            for (size_t i = 0; i < count; ++i)
                S.WriteString(std::string(replace ? "Replace_" : "Find_") + char('A' + i),
                              WideToHexText(list[i]));
        });
    }

    void SaveNewDocumentsAndPreview() {
        Section("NewDocParams");
        Section("Preview");
    }

    // The font sizes are written empty while they are the built-in list.
    void SaveGeneral() {
        Section("General", [&](const TSettingDef& d) {
            const std::string_view k = d.Key;
            if (k == "NewDoc_Index") {
                S.WriteInteger(k, O.General.NewDoc_Index);
            } else if (k == "FontSizes") {
                // Stays empty when the list equals the built-in one in length, order and values;
                // the same sizes in another order are written out in full.
                std::vector<uint32_t> sizes;
                if (!IsBuiltInFontSizes(O.General.FontSizes))
                    for (int32_t v : O.General.FontSizes)
                        sizes.push_back(static_cast<uint32_t>(v));
                S.WriteString(k, Le32ListToHex(sizes));
            }
        });
    }

    // Control Board pages go back to their keys; the ordinary view has no mouse mode.
    void SaveView() {
        O.NormalView.MouseMode = 0;
        // H is the live holder, not a copy like O, so this assignment outlasts the save. It comes
        // before Section, which is given both O and H.
        H.NormalViewFlags = O.NormalView;
        // The conversion replaces page numbers by keys in the saver's copy only. The caller's
        // options keep their page numbers, so a later save can convert them again.
        O.View.ControlBoardTab = ControlBoardKeyOfPage(O.View.ControlBoardTab);
        O.View.DisabledControlBoardTabs =
            ControlBoardPagesToKeySet(O.View.DisabledControlBoardTabs);
        Section("View", [&](const TSettingDef& d) {
            const std::string_view k = d.Key;
            if (k == "Toolbars")
                S.WriteInteger(k, O.View.Toolbars);
            else if (k == "DocBarAlign")
                S.WriteInteger(k, O.View.DocBarAlign);
            else if (k == "MouseMode")
                S.WriteInteger(k, 0);
        });
    }

    void SaveEdit() { Section("Edit"); }

    // Folders at their defaults are written empty; the documents to reopen only while
    // reopening is on (the dispatcher fills the list from the open documents first).
    void SaveLoadSave() {
        const TLoadSaveOptions& ls = O.LoadSave;
        const bool reload = (ls.LoadSaveFlags & 0x40) != 0;
        Section("LoadSave", [&](const TSettingDef& d) {
            const std::string_view k = d.Key;
            if (k == "BackupFolder") {
                S.WriteString(
                    k, PathsEqual(H.BackupFolder, DefaultBackupFolder()) ? "" : H.BackupFolder);
            } else if (k == "DocsToReload") {
                // With reopening off, an empty value is still written rather than skipped, so that
                // it replaces a list stored by an earlier save.
                S.WriteString(k, reload ? ls.DocsToReload : "");
            } else if (k == "ReloadDoc_ToActivate") {
                S.WriteString(k, reload ? EncodePortablePath(ls.ReloadDoc_ToActivate) : "");
            } else if (k == "DocFolder") {
                S.WriteString(k, PathsEqual(ls.DocFolder, DefaultDocFolder())
                                     ? ""
                                     : EncodePortablePath(ls.DocFolder));
            }
        });
    }

    void SavePrintAndPageNumbers() {
        Section("Print",
                [&](const TSettingDef&) { S.WriteInteger("BookletSize", O.Print.BookletSize); });
        Section("PageNum");
    }

    void SaveFontHistorySymbolsAndHotKeys() {
        for (const char* key :
             {"FontHistory", "FavSymbols", "HotKeyOverridesEx", "ComplexCmdHotKeys0",
              "ComplexCmdHotKeys1", "ComplexCmdHotKeys2", "ComplexCmdHotKeys3", "SymbolHotKeys",
              "FormatPalette"})
            TopLevelLong(key);
    }

    // The custom palette without its leading automatic colour: "?" when empty, empty while
    // it is the built-in palette.
    void SaveColours() {
        Section("ColorScheme", [&](const TSettingDef& d) {
            const std::string_view k = d.Key;
            if (k == "ColPal") {
                // Skipping the first colour needs the test for an empty palette, as begin() + 1
                // would then lie beyond the end. A palette of one colour leaves nothing here and
                // is written as "?", just like an empty one.
                std::vector<uint32_t> rest(O.CustomPalette.begin() +
                                               (O.CustomPalette.empty() ? 0 : 1),
                                           O.CustomPalette.end());
                auto b = BuiltInPalette();
                // Three cases must stay distinct in the store: an empty value already stands for
                // the built-in palette, so a palette without colours needs a mark of its own.
                if (rest.empty())
                    S.WriteString(k, "?");
                else if (std::equal(rest.begin(), rest.end(), b.begin(), b.end()))
                    S.WriteString(k, "");
                else
                    S.WriteString(k, Le32ListToHex(rest));
            } else if (k == "ColDlg_CustCols") {
                S.WriteString(k, Le32ListToHex(O.CustomColors));
            }
        });
    }

    void SaveUserColourSchemes() {
        S.OpenSection("ColorScheme\\UsrSchemes2");
        S.WriteInteger("Count", static_cast<int32_t>(O.UserSchemes.size()));
        // Names and data share an index from 0, so three schemes give "Name0" to "Name2" and
        // "Data0" to "Data2". Nothing here deletes higher numbers, so "Count" is what bounds the
        // list.
        for (size_t i = 0; i < O.UserSchemes.size(); ++i) {
            S.WriteString("Name" + std::to_string(i), O.UserSchemes[i].Name);
            S.WriteString("Data" + std::to_string(i), O.UserSchemes[i].Data);
        }
    }

    void SaveSpellcheckFlags() {
        S.OpenSection("Spellcheck");
        S.WriteInteger("Flags2", O.SpellcheckFlags2);
    }

    void SaveAutocorrectWebAndClipLibrary() {
        Section("Autocorrect");
        Section("SaveAsWeb");
        Section("ClipLib");
    }

    // Only the languages the user changed are stored, numbered from 0.
    void SaveDateTimeFormats() {
        Section("DateTime", [&](const TSettingDef&) {
            // Counted in a pass of its own, because "Count" belongs to "DateTime" itself and has
            // to be written before the loop below opens the numbered sections.
            int32_t stored = 0;
            for (const auto& e : O.DateTime.Items)
                stored += e->Stored ? 1 : 0;
            S.WriteInteger("Count", stored);
        });
        // Advances only for stored languages, so the section numbers have no gaps and agree with
        // "Count": if only the second and fourth of five are stored, they become "DateTime\0" and
        // "DateTime\1".
        int32_t n = 0;
        for (const auto& e : O.DateTime.Items) {
            if (!e->Stored) continue;
            S.OpenSection("DateTime\\" + std::to_string(n++));
            S.WriteInteger("Lang", static_cast<int32_t>(e->Lang));
            S.WriteInteger("DefDateFmt", e->DefDateFmt);
            S.WriteInteger("DefTimeFmt", e->DefTimeFmt);
            S.WriteInteger("LastDateFmt", e->LastDateFmt);
            S.WriteString("Overrides", JoinList(e->Overrides));
        }
    }

    // The list gallery keeps its RTF in the options' text as it changes (ListGallery.cpp);
    // unchanged, the text read at start-up is carried over, so an INI export is complete.
    void SaveListGallery() { TopLevelLong("ListGallery"); }

    // The window position is not written while it was never set.
    void SaveOverusedWords() {
        Section("OverusedWords", [&](const TSettingDef& d) {
            const int32_t v = std::string_view(d.Key) == "x" ? O.OverusedX : O.OverusedY;
            if (v != INT32_MIN) S.WriteInteger(d.Key, v);
        });
    }

    // Entries of files that are gone are dropped (outside portable mode only those on the
    // program's drive, whose absence is certain), and writing data older than 180 days.
    void SavePerFileLists() {
        // True when an entry may be dropped. It takes the real path, so it has to be asked before
        // EncodePortablePath changes the name. The one fixed name is kept without looking for a
        // file.
        auto gone = [&](const std::string& name) {
            if (name == "Davevu Vode" || IsRegularFile(name)) return false;
            if (PortableMode()) return true;
            // The slash is part of the comparison: with the drive "/media/usb", a missing
            // "/media/usb/a.rtf" is dropped, but "/media/usb2/a.rtf" is kept. With an empty drive,
            // any missing file with an absolute path counts as gone.
            const std::string& drive = ProgramDrive();
            return drive.empty() ? name.size() > 0 && name[0] == '/'
                                 : name.compare(0, drive.size() + 1, drive + "/") == 0;
        };
        TNamedRecords writing, ebook;
        for (const TWritingDataEntry& e : O.WritingData) {
            // Exactly 12 bytes are copied, so e.Data must hold at least that many. The four at
            // offset 8 are a day number on the same scale as Env.Today.
            std::string data(reinterpret_cast<const char*>(e.Data.data()), 12);
            // An age of exactly 180 days is still kept: if today is 20000, day 19820 stays and day
            // 19819 goes. A day in the future gives a negative age and stays.
            if (gone(e.Name) || Env.Today - static_cast<int32_t>(Le32(data, 8)) > 180) continue;
            writing.emplace_back(EncodePortablePath(e.Name), std::move(data));
        }
        for (const TEbookMetaEntry& e : O.EbookMeta)
            if (!gone(e.Name)) ebook.emplace_back(EncodePortablePath(e.Name), e.Data);
        // WriteBinary opens a section of this name and stores hex digits in chunks of 512, so 700
        // bytes become 1400 digits in chunks of 512, 512 and 376. An empty list gives a "Count" of
        // 0 and no chunks.
        S.WriteBinary("WritingData",
                      writing.empty() ? "" : Deflate(EncodeNamedBlock(writing, true)));
        S.WriteBinary("EbookMeta", ebook.empty() ? "" : Deflate(EncodeNamedBlock(ebook, false)));
    }

    TSettingsStorage& S;
    TOptions O;
    TOptionsHolder& H;
    const TSettingsEnvironment& Env;
};

} // namespace

// Savers are never removed and run at each save, including exports, so whatever the function
// refers to must live until the last one. Registering it twice makes it run twice.
void AddSettingsSaver(std::function<void(TSettingsStorage&)> saver) {
    SettingsSavers().push_back(std::move(saver));
}

// Bit 1 of HolderFlags is set for as long as the options are being written, and is cleared on
// failure too, before the exception goes on to the caller.
void TOptionsHolder::SaveAll(const TOptions& options, TSettingsStorage& storage) {
    HolderFlags |= 1;
    try {
        TOptionsSaver(storage, options, *this).Run();
    } catch (...) {
        HolderFlags &= static_cast<uint8_t>(~1);
        throw;
    }
    HolderFlags &= static_cast<uint8_t>(~1);
}

void TOptionsHolder::SaveAtExit(const TOptions& options) {
    const TStorageSwitches& sw = Switches;
    if (sw.DontSaveSettings) return;
    const std::string ini =
        ResolveSettingsFileName(sw.SettingsFileName.empty() ? "Velmoran.ini" : sw.SettingsFileName);
    // The order of the tests is the precedence: the INI switch wins if both are set, and the
    // registry switch comes before the portable mode test so that it can override that mode.
    if (sw.SaveSettingsToIni) return SaveToIniFile(options, ini);
    if (sw.SaveSettingsToReg) return SaveToRegistry(options);
    if (PortableMode()) return SaveToIniFile(options, ini);
    SaveToRegistry(options);
}

// The registry is flushed when reg is destroyed, and that destructor swallows a std::system_error,
// so the caller does not learn of a failed flush.
void TOptionsHolder::SaveToRegistry(const TOptions& options) {
    TRegistryEx reg;
    SaveAll(options, reg);
}

// Bit 2 marks a save to an INI file. It surrounds SaveAll, so registered savers run with both bits
// set, and it also covers the writing of the file itself.
void TOptionsHolder::SaveToIniFile(const TOptions& options, const std::string& fileName) {
    HolderFlags |= 2;
    try {
        // In write mode the existing file is not read: the new text holds only what this save
        // writes, and any other sections or keys in the old file are not carried over.
        TIniFile ini(fileName, true);
        SaveAll(options, ini);
        // Called here rather than left to the destructor, which would swallow a std::system_error;
        // this way a failed write reaches the caller.
        ini.Save();
    } catch (...) {
        HolderFlags &= static_cast<uint8_t>(~2);
        throw;
    }
    HolderFlags &= static_cast<uint8_t>(~2);
}

} // namespace vel
