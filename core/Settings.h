#pragma once
// The global options record and its holder: which store the settings come from, loading
// them at start-up and writing them back at exit. The sections, keys, kinds, ranges and
// defaults are the settings catalogue (core/SettingsCatalogue.h); loading, saving and the
// defaults all go through it.
//
// Managers of later subsystems (main window, dispatcher, find window, toolbars, hot keys,
// font manager, colour palette) take their values from this record when they are built;
// the loader only fills the record.

#include "core/DateFormats.h"
#include "core/FileHistory.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TSettingsStorage;

struct TViewRecord {
    bool Ruler = false;
    bool VerRuler = false;
    uint8_t ScrollBars = 3; // bit 0 horizontal, bit 1 vertical
    bool StatusBar = true;
    uint8_t MouseMode = 0; // print preview only
};

struct TGenerateTOC_Options {
    bool PageNum = true, RightAlign = true;
    int8_t TabLeader = 1;
    int32_t Levels = 3;
    bool ShowTitle = true;
    std::u16string TitleW;
    std::string Template;
};

struct TEnvelopeOptions {
    std::string LastAddrBook, LastAddr;
    std::vector<std::string> CSVNames;
    std::string CSVTemplate;
    bool OmitRetAddr = false;
    std::string RetAddr;
    int32_t Width = 0, Height = 0, DA_Left = 0, DA_Top = 0, RA_Left = 0, RA_Top = 0;
    uint8_t FeedMethod = 0;
    bool FeedFace = false;
    std::string AddrFont; // long value below "Internal\Envelopes\"
};

struct TInternalOptions {
    int32_t RunCount = 0, LastRunVer = 0;
    int32_t InternalFlags = 0;
    uint8_t SectMan_PropCategories = 0, RevealCategories = 0;
    int32_t OpenDocDlgFilter = 0, OpenPictDlgFilter = 0, SavePictDlgFilter = 0;
    std::string InitDir;
    int32_t SavePict_Index = 0, SavePict_Digits = 0;
    std::string SavePict_Template, InsSymbol_Font;
    int32_t InsSymbol_Symbol = 0, LastFntScaleFactor = 0, PasteSpec_Fmt = 0;
    std::string LastUsedDocTemplate, ImportStyles_LastUsedFile;
    int32_t HiliteCol = 0, FontCol = 0, LastChkForUpd = 0;
    std::u16string INDEX_Instr;
    uint8_t OpenDlgPreview = 0, TemplateDlgPreview = 0;
    int32_t OpenDlgSize = 0;
    std::string LastFavSubfolder;
    uint8_t SaveSelAs_DefDocFmt = 0; // format code
    int32_t DefBulList = 0, DefNumList = 0, DefOutlList = 0;
    std::string LastBulPic;
    uint8_t NoteKind = 1; // 1 footnotes, 2 endnotes
    std::string Ftn_CustomMarkFont;
    int32_t Ftn_CustMarkSymb = 0, Ftn_CustomMarkLang = 0;
    std::string OptMsgs; // answers of the optional messages, at least 54 bytes
    int32_t SideBySide_Zoom = 0;
    uint8_t SideBySide_ZoomKind = 0, NavObjType = 0;
    int32_t InsTableCols = 0, InsTableRows = 0, SplitCellsCols = 0, SplitCellsRows = 0;
    int32_t TableToText_CellSep = 0, WritingTarget = 0;
    uint8_t WritingTargetType = 0;
    std::string HRProps;
    int32_t OpenDlg_ViewMode = 0;
    TGenerateTOC_Options TOC;
    TEnvelopeOptions Envelopes;
    std::string FavoritesFolder, AddressBookFolder;
};

struct TMainWindowPlacement {
    uint8_t State = 2; // 0 normal, 2 maximised
    int32_t X = 0, Y = 0, CX = 0, CY = 0;
};

// The find window takes these when it is built.
struct TFindReplaceState {
    int32_t X = 0, Y = 0;
    uint8_t Size = 0, FindTextFlags = 0;
    std::vector<std::u16string> FindHistory, ReplaceHistory; // most recent first
};

struct TDefDocTemplates {
    uint8_t DefDocFmt = 0;
    std::array<std::string, 5> Templates; // RTF, DOC, DOCX, COD, TXT
};

struct TGeneralOptions {
    uint8_t GeneralFlags = 0;
    int32_t NewDoc_Index = 1, DocsToKeep = 10;
    uint8_t Measurements = 0;
    std::string UsrName;
    std::vector<int32_t> FontSizes; // half-points
    TDefDocTemplates DefDocTemplates;
};

struct TViewOptions {
    uint16_t ViewFlags = 0;
    uint8_t SpecSymbTypesEx = 0, FldShading = 0, Toolbars = 0, ToolbarStyle = 0, ToolbarAlign = 0;
    bool DocBar = true;
    uint8_t DocBarAlign = 0;
    int32_t DocBarWidth = 0, DocBarRows = 0, SBarPanels3 = 0;
    bool ControlBoard = true;
    uint8_t ControlBoardAlign = 0;
    int32_t ControlBoardWidthEx = 0;
    // Control Board page numbers (the settings store them by key, ControlBoardPageFromKey):
    // the current page, and the set of switched-off pages (bit n = page n).
    uint8_t ControlBoardTab = 0;
    int32_t DisabledControlBoardTabs = 0;
    int32_t DocMap_Lvls = 0;
    uint8_t DocMap_FntSize = 0, LstMan_ShowLists = 0, FS_GUI = 0;
    int32_t DefZoom = 0;
    uint16_t Spotlight = 0;
    int32_t SpotlightH = 0;
};

// Bits of the edit flags for the instances of a selected word: highlighting them (on while
// clear), matching them exactly, Enter selecting them, and hover previews (on while clear).
inline constexpr uint32_t efNoInstanceHighlighting = 0x10000, efInstancesExact = 0x20000,
                          efEnterSelectsInstances = 0x40000, efNoInstancePreviews = 0x80000;

struct TEditOptions {
    uint32_t EditFlags = 0;
    int32_t HLinkULine = 1, HLinkColor = 0, VozezAdid_SuggAddedLength = 2;
};

struct TLoadSaveOptions {
    uint16_t LoadSaveFlags = 0;
    int32_t Backup_MaxFiles = 0, Backup_MinDiff = 0, Backup_MaxAmount = 0;
    std::string DocsToReload, ReloadDoc_ToActivate;
    int32_t AutoSave = 0;
    std::string DocFolder;
    uint8_t ReuseEncPass = 0, EbookMargUnit = 0;
    std::string EbookMargL, EbookMargR, EbookMargT, EbookMargB;
    uint8_t EbookFntSave = 0;
    std::string EbookFntEmbedEx;
    bool EbookForceManualLists = false, Ebook300KB = true;
    std::string kindlegen_cmdline, Ebook_LastSavedDoc, BatConv_DestFmt;
};

struct TPrintOptions {
    uint8_t PrintFlags = 0;
    std::string PrnDuplexInfoEx;
    int32_t BookletSize = 0;
    uint8_t PageNumPos = 1, PageNumAlign = 2;
    bool FirstPage = true; // "1stPage"
};

struct TUserColorScheme {
    std::string Name, Data;
};

struct TSaveAsWebOptions {
    std::string KWrds, Author;
    bool SepFldr = true;
    int32_t BkClr = INT32_MIN; // no background colour, as the settings catalogue says
    std::string BkImg;
};

struct TClipLibraryOptions {
    uint8_t ClipLibFlags = 0;
    std::string RecentClip, AddTextClip_RecentFolder, AddGraphicClip_RecentFolder;
    std::string ClipLibraryFolder;
};

struct TWritingDataEntry {
    std::string Name;             // full path
    std::array<uint8_t, 12> Data; // editing seconds, typed characters, day stamp (LE 32-bit)
};

struct TEbookMetaEntry {
    std::string Name;
    std::string Data;
};

struct TOptions {
    TInternalOptions Internal;
    TMainWindowPlacement MainWnd;
    TFindReplaceState FindReplace;
    bool NewDocMaximize = true;
    uint8_t NewDocViewMode = 0;
    TGeneralOptions General;
    std::array<TFileList, 6> RecentLists{TFileList(0), TFileList(1), TFileList(1),
                                         TFileList(0), TFileList(1), TFileList(0)};
    TViewOptions View;
    TViewRecord NormalView;
    TEditOptions Edit;
    TLoadSaveOptions LoadSave;
    TPrintOptions Print;
    std::string Colors2;
    bool SmrtClrs = true;
    std::vector<uint32_t> CustomPalette; // the automatic colour first
    int32_t MoreCols = 0;
    std::array<uint32_t, 16> CustomColors{};
    std::vector<TUserColorScheme> UserSchemes;
    uint16_t SpellcheckFlags2 = 0;
    uint16_t AutocorrectFlags = 0;
    std::vector<std::string> FileExts;
    TSaveAsWebOptions SaveAsWeb;
    TClipLibraryOptions ClipLib;
    TDateTimeFormatInfo DateTime;
    uint8_t OverusedWordsFlags = 0;
    int32_t OverusedX = 0, OverusedY = 0, MinDistance = 0, SentSize = 0;
    std::string LangCustomData; // compressed per-language data of the overused-words tool
    // Values of managers that are built later, kept so a save writes them back whole.
    std::vector<std::string> FontHistory, FavSymbols;
    std::string ListGallery, HotKeyOverridesEx, SymbolHotKeys;
    std::string FormatPalette; // the Format Palette as RTF; empty for the built-in one
    std::array<std::string, 4> ComplexCmdHotKeys;
    std::vector<TWritingDataEntry> WritingData;
    std::vector<TEbookMetaEntry> EbookMeta;
};

// What the loader needs to know of the machine; start-up fills it, tests set it.
struct TSettingsEnvironment {
    int32_t ScreenWidth = 1920, ScreenHeight = 1080, PixelsPerInch = 96;
    int32_t InterfaceFontHeight = 13;
    std::string UserName;
    bool Metric = true;
    int32_t Today = 0;              // day stamp: year * 365 + month * 31 + day
    int32_t RtfClipboardFormat = 0; // id of the registered "Rich Text Format"
    int32_t StatusPanels = 0x0007C075;
    bool Restored = false, Maximized = false, PrintTo = false, ShutDown = false;
    bool ChangeCurrentFolder = true; // "InitDir" becomes the process's current folder
};

// Which switches of the command line choose the stores (start-up passes them in).
struct TStorageSwitches {
    bool DontLoadSettings = false, LoadSettingsFromIni = false, LoadSettingsFromReg = false;
    bool DontSaveSettings = false, SaveSettingsToIni = false, SaveSettingsToReg = false;
    std::string SettingsFileName; // empty: "Velmoran.ini"
    // Restored, Maximized, PrintTo and ShutDown are carried in TSettingsEnvironment.
};

// The switches as the parsed command line holds them.
TStorageSwitches StorageSwitchesFromCommandLine();

class TOptionsHolder {
public:
    TOptionsHolder();
    ~TOptionsHolder();

    uint8_t HolderFlags = 0; // bit 0 saving, bit 1 saving to an INI file
    std::string BackupFolder;
    int32_t PreviewZoom = 100;
    uint8_t PreviewZoomKind = 4;
    TViewRecord NormalViewFlags, PreviewViewFlags;
    TSettingsEnvironment Env;
    TStorageSwitches Switches;
    // Messages for the user ("Cannot open file "%s"."); the message box shows them.
    std::vector<std::string> Messages;

    // The load store, made on first use; its KeyPrefix is set on every call.
    TSettingsStorage& GetStorage();
    // Replaces the load store (tests, and the factory-settings command).
    void SetStorage(std::unique_ptr<TSettingsStorage> storage);
    void LoadAll(TOptions& options);
    // Every catalogue value at its default (also what a store with nothing in it gives).
    void SetDefaults(TOptions& options);
    // After the options dialog or the factory settings changed the record: the recent-file
    // lists and the Find and Replace histories keep at most "DocsToKeep" entries. (The
    // windows, bars and managers apply the rest when they take the record.)
    void ApplyOptions(TOptions& options);

    // Writes to the store the switches (or portable mode) choose; nothing with
    // DontSaveSettings.
    void SaveAtExit(const TOptions& options);
    void SaveToRegistry(const TOptions& options);
    // Throws std::system_error when the file cannot be written.
    void SaveToIniFile(const TOptions& options, const std::string& fileName);
    void SaveAll(const TOptions& options, TSettingsStorage& storage);

private:
    std::unique_ptr<TSettingsStorage> Storage_;
};

TOptionsHolder& OptionsHolder();
TOptions& Options();

// The INI file's name: unchanged when it names a folder, else in the user data folder.
std::string ResolveSettingsFileName(const std::string& name);
std::string GetDefaultDocFolder(const TOptions& options);
std::string GetDefaultTableFileName();
// The folder for backup copies ("BackupFolder", default the user data folder + "Backup").
std::string GetBackupFolder();
// The defaults of "BackupFolder" and "DocFolder" (stored empty while they are the default).
std::string DefaultBackupFolder();
std::string DefaultDocFolder();
// The main window's bounds are stored per screen size: "x" becomes "x_1920x1080".
std::string MainWindowKey(const char* name, const TSettingsEnvironment& env);
// The sections of the six recent-file lists, in the order of TOptions::RecentLists.
inline constexpr std::array<const char*, 6> RecentListSections = {
    "RecentDocs",      "OpenDoc_Files",         "SaveDocAs_Files",
    "InsertDoc_Files", "InsertPicture_Folders", "InsertPicture_Files"};
// 0 top when the classic toolbar style is chosen, else "ToolbarAlign".
int GetToolbarPosition(const TOptions& options);
// Control Board pages are stored by key (0, 1, 7, 2, 3, 4, 9, 8, 5, 6 for pages 0 to 9).
// The page stored under a key, 255 for a key that names no page; the key of a page; and sets
// (bit n for page or key n) from one to the other, keys without a page being dropped.
uint8_t ControlBoardPageFromKey(int32_t key);
uint8_t ControlBoardKeyOfPage(uint8_t page);
int32_t ControlBoardKeySetToPages(int32_t keys);
int32_t ControlBoardPagesToKeySet(int32_t pages);
// When all ten Control Board tabs are disabled, tab 0 is enabled again.
void EnsureControlBoardTab(TOptions& options);

inline constexpr const char* SettingsKeyPrefix = "\\Software\\Velmoran Word Processor\\";
inline constexpr int32_t ThisVersion = 30211000;

} // namespace vel
