/*
 * Describes stored settings as rows of one table, each giving a section, a key, a kind, a range, a
 * default and a way to reach the field that holds the value. The rows are put together by small
 * builder functions on the first call and do not change afterwards. A caller walks the table or
 * looks up a row, asks IntRule or TextDefault for the limits and default that hold on this
 * machine, and moves numbers in and out of the options record or its holder through GetIntField
 * and SetIntField. The built-in palette, font sizes and document format keywords that go with the
 * settings are kept here as well.
 */
#include "core/SettingsCatalogue.h"

#include "core/ProgramData.h"
#include "core/Settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <utility>

namespace vel {

namespace {

using K = TSettingKind;
using L = TLegacyMap;
// The full int32 range, for rows without a limit. Lo is also the default of a few rows, such as
// "BkClr", where it means that no value is set.
constexpr int32_t Lo = INT32_MIN, Hi = INT32_MAX;

// Makes a field reference from a member path in TOptions: a function that returns the member's
// address in whichever record it is given, and the member's size in bytes. The lambda captures
// nothing, so a row is tied to no particular record. GetIntField and SetIntField choose the width
// of their access by the size, so changing a member's type changes how its row is read and written
// without an edit to the table.
#define OPT(path)                                                                                  \
    TFieldRef {                                                                                    \
        [](TOptions& o, TOptionsHolder&) -> void* { return &o.path; },                             \
            static_cast<uint8_t>(sizeof(std::declval<TOptions&>().path))                           \
    }
// The same for members of TOptionsHolder, used by the preview zoom and the two sets of view flags,
// which live in the holder and not in the options record.
#define HLD(path)                                                                                  \
    TFieldRef {                                                                                    \
        [](TOptions&, TOptionsHolder& h) -> void* { return &h.path; },                             \
            static_cast<uint8_t>(sizeof(std::declval<TOptionsHolder&>().path))                     \
    }

// The arguments after the kind are minimum, maximum and default, in that order. When a TComputed
// value is given, IntRule replaces the default, and for DocBarWidth the range too, so the numbers
// in such a row are not the final ones.
TSettingDef Int(const char* s, const char* k, int32_t min, int32_t max, int32_t def, TFieldRef f,
                TComputed c = TComputed::None) {
    return {s, k, K::Int, min, max, def, nullptr, f, {}, c};
}
// The default is held as 0 or 1 so that a Bool row can pass through the same int32 functions as
// the numeric rows.
TSettingDef Bool(const char* s, const char* k, bool def, TFieldRef f) {
    return {s, k, K::Bool, 0, 1, def ? 1 : 0, nullptr, f, {}};
}
// Serves the text-like kinds: plain and wide strings, paths, lists, long values and blobs. The
// range is unused and left at 0. The default is kept as a pointer, so it must be a literal or
// another string that lives as long as the table.
TSettingDef Text(const char* s, const char* k, K kind, const char* def, TFieldRef f,
                 TComputed c = TComputed::None) {
    return {s, k, kind, 0, 0, 0, def, f, {}, c};
}
// One row stands for a whole set of bits stored under the key "Flags", while the legacy list ties
// single bits to key names of their own. The row keeps only a span of that list, so the list must
// have static storage. The minimum is negative here, which is why GetIntField has to test for this
// kind before it treats a byte as signed.
TSettingDef Flags(const char* s, int32_t builtIn, TFieldRef f, std::span<const TLegacyBit> legacy) {
    return {s, "Flags", K::Flags, Lo, Hi, builtIn, nullptr, f, legacy};
}
// For values that the common kinds do not describe fully. The field may be left out, as for
// "StringsToFindW", "FontSizes" or the "Count" rows; GetIntField and SetIntField must not be
// called for such a row, as there is no member to reach.
TSettingDef Special(const char* s, const char* k, int32_t min, int32_t max, int32_t def,
                    const char* text = nullptr, TFieldRef f = {}) {
    return {s, k, K::Special, min, max, def, text, f, {}};
}

// Each entry pairs a bit number with a key name and with the rule that turns the key's value into
// the bit. Bits 15 to 19 do not use the plain on/off rule, so a new entry needs its rule chosen
// with care. The built-in value 0x139F0 sets bits 4 to 8, 11 to 13 and 16. Bits 0 and 1 have no
// key.
const TLegacyBit InternalBits[] = {{2, "ForcePersonalization", L::Bool},
                                   {3, "OmitHRDlg", L::Bool},
                                   {4, "ChkForUpdts", L::Bool},
                                   {5, "RevealForDoc", L::Bool},
                                   {6, "RevealDirect", L::Bool},
                                   {7, "InsHLink_RelPaths", L::Bool},
                                   {8, "ApplyTemplatePreview", L::Bool},
                                   {9, "LstGal_Modified", L::Bool},
                                   {10, "FmtPal_ShowDesc", L::Bool},
                                   {11, "StlPal_ShowDesc", L::Bool},
                                   {12, "SideBySide_SyncScroll", L::Bool},
                                   {13, "DelCellsLeft", L::Bool},
                                   {14, "InsCellsDown", L::Bool},
                                   {15, "StyleListViewKind", L::SetWhen1},
                                   {16, "StyleManViewKind", L::ClearWhen0},
                                   {17, "BkmkSort", L::SetWhen0},
                                   {18, "XESort", L::SetWhen0},
                                   {19, "SideBySide_Orientation", L::SetWhenOff},
                                   {20, "InsSymbol_Hex", L::Bool}};
// The built-in value 0x25 sets bits 0, 2 and 5: a new document at start-up, continued numbering
// and field updating.
const TLegacyBit GeneralBits[] = {
    {0, "NewDocAtStartUp", L::Bool}, {1, "AlwaysShowTemplWnd", L::Bool},
    {2, "NewDocsContNum", L::Bool},  {3, "FullPaths", L::Bool},
    {4, "FavFonts", L::Bool},        {5, "UpdFlds", L::Bool}};
// Bit 4 has no key, so the numbers jump from 3 to 5 and must not be closed up. The built-in value
// 0x0326 sets bits 1, 2, 5, 8 and 9.
const TLegacyBit ViewBits[] = {
    {0, "PicPlchld", L::Bool},           {1, "CenteredDraft", L::Bool},
    {2, "TableGridLines", L::Bool},      {3, "HideWhiteSpace", L::Bool},
    {5, "MarginBorders", L::Bool},       {6, "SpecSymbols", L::Bool},
    {7, "DocBarFileExts", L::Bool},      {8, "DocBarHideForOneDoc", L::Bool},
    {9, "ControlBoardPreviews", L::Bool}};
// The built-in value 0xD5BF sets all of these bits except 6, 9, 11 and 13. The ef constants in
// Settings.h take bits 16 to 19 of the same field and have no key here; they are clear by default,
// which leaves instance highlighting and hover previews on.
const TLegacyBit EditBits[] = {{0, "Drag&Drop", L::Bool},
                               {1, "GroupUndo", L::Bool},
                               {2, "UndoAfterSave", L::Bool},
                               {3, "FindWordAtCursor", L::Bool},
                               {4, "SelWholeWords", L::Bool},
                               {5, "WiseCut&Paste", L::Bool},
                               {6, "DiscrVerScroll", L::Bool},
                               {7, "FmtWithoutSel", L::Bool},
                               {8, "TreatURLsAsWords", L::Bool},
                               {9, "DavevuVodeCollectsPlainText", L::Bool},
                               {10, "TabLstLvl", L::Bool},
                               {11, "ClprdHstr", L::Bool},
                               {12, "VozezAdid", L::Bool},
                               {13, "VozezAdid_AutoDisabled", L::Bool},
                               {14, "VozezAdid_DontCollectEncDoc", L::Bool},
                               {15, "CtrlClkToFollowHLink", L::Bool}};
// The built-in value 0x1AB3 sets bits 0, 1, 4, 5, 7, 9, 11 and 12. GetDefaultDocFolder tests bit 7
// directly as 0x80, so "UseDocFolder" cannot move to another bit without a change there.
const TLegacyBit LoadSaveBits[] = {
    {0, "SuperCmpctSave", L::Bool},       {1, "GetFileNameFromDoc", L::Bool},
    {2, "OfferDocProp", L::Bool},         {3, "SaveCaretPos", L::Bool},
    {4, "CreateBackup", L::Bool},         {5, "Backup_SepFolders", L::Bool},
    {6, "ReloadDocs", L::Bool},           {7, "UseDocFolder", L::Bool},
    {8, "OpenHLinksInPlace", L::Bool},    {9, "DnldImgsFromWeb", L::Bool},
    {10, "EbookSaveMarg", L::Bool},       {11, "EbookNoteContNum", L::Bool},
    {12, "EbookEncloseNoteRef", L::Bool}, {13, "BatConv_InclSubFldrs", L::Bool}};
// The built-in value 5 sets bits 0 and 2, so collating and the cut grid are on and two-sided
// printing is off.
const TLegacyBit PrintBits[] = {
    {0, "Collate", L::Bool}, {1, "TwoSided", L::Bool}, {2, "CutGrid", L::Bool}};
// The built-in value 0x1BFF sets every bit listed here except 10, "SplChkrAdds".
const TLegacyBit AutocorrectBits[] = {{0, "AsYouType", L::Bool},
                                      {1, "IniCaps", L::Bool},
                                      {2, "CapSent", L::Bool},
                                      {3, "CapsLock", L::Bool},
                                      {4, "RmvSpcs", L::Bool},
                                      {5, "ReplTxt", L::Bool},
                                      {6, "SuperscriptOrdinals", L::Bool},
                                      {7, "ScriptFract", L::Bool},
                                      {8, "FmtURL", L::Bool},
                                      {9, "AutoLists", L::Bool},
                                      {10, "SplChkrAdds", L::Bool},
                                      {11, "CorrectTables", L::Bool},
                                      {12, "HR", L::Bool}};
// The built-in value 3 turns on thumbnails and the preview and leaves "ReplaceAsYouType" off.
const TLegacyBit ClipLibBits[] = {
    {0, "Thumbnails", L::Bool}, {1, "Preview", L::Bool}, {2, "ReplaceAsYouType", L::Bool}};
// The built-in value 0x5B sets bits 0, 1, 3, 4 and 6; alphabetical sorting and the reporting of
// numerals start off.
const TLegacyBit OverusedBits[] = {
    {0, "ReportInflected", L::Bool}, {1, "ReportHomophones", L::Bool},
    {2, "AlphaSort", L::Bool},       {3, "BringUnwantedToTop", L::Bool},
    {4, "GroupInflected", L::Bool},  {5, "ReportNumerals", L::Bool},
    {6, "ReportPhrases", L::Bool}};

// The entries are parted by a double bar, and the compiler joins the source lines into one string.
// Each line but the last must therefore end with the bars: without them after "exe", that entry
// and the next would merge into "exegif".
const char FileExtsDefault[] =
    "asp||avi||bak||bat||bmp||cab||cfg||chm||cod||com||css||dat||dll||doc||docx||dot||emf||exe||"
    "gif||hlp||htm||html||inf||ini||jpeg||jpg||js||lnk||log||mp3||mpeg||mpg||ocx||pcx||pdf||php||"
    "pl||png||rar||rtf||shtml||tga||tif||tiff||tmp||ttf||txt||wav||wmf||wmv||wri||xhtml||xls||"
    "xml||zip";

// Short names for sections that many rows share. A backslash separates a section from its
// subsection, and a row with an empty section name has its key outside any named section.
const char* const In = "Internal";
const char* const Env = "Internal\\Envelopes";
const char* const Toc = "Internal\\TOC";
const char* const Fr = "Internal\\FindReplace";
const char* const Vw = "View";
const char* const Ls = "LoadSave";

// To add a setting, add its member and then one row here whose kind fits the member's type. An
// Int, Bool or Flags row has to point at an integer or bool of one, two or four bytes, because
// those are the widths that the field functions handle. The pair of section and key must be
// unique, since FindSetting returns the first match; a key alone may repeat, as "Flags" and
// "ScrollBars" do.
const std::vector<TSettingDef>& Table() {
    // Built on the first call and kept until the program ends, so row pointers and spans given out
    // stay valid. Building it inside the function also means that it is ready when another file's
    // static initialiser asks for it.
    static const std::vector<TSettingDef> table = {
        Special(In, "RunCount", 0, Hi, 0, nullptr, OPT(Internal.RunCount)),
        Special(In, "LastRunVer", Lo, Hi, 0, nullptr, OPT(Internal.LastRunVer)),
        Flags(In, 0x000139F0, OPT(Internal.InternalFlags), InternalBits),
        Int(In, "SectMan_PropCategories", 0, 255, 255, OPT(Internal.SectMan_PropCategories)),
        Int(In, "RevealCategories", 0, 255, 255, OPT(Internal.RevealCategories)),
        Int(In, "OpenDocDlgFilter", 1, 9, 8, OPT(Internal.OpenDocDlgFilter)),
        Int(In, "OpenPictDlgFilter", 1, 12, 11, OPT(Internal.OpenPictDlgFilter)),
        Int(In, "SavePictDlgFilter", 1, 7, 1, OPT(Internal.SavePictDlgFilter)),
        Text(In, "InitDir", K::Path, "", OPT(Internal.InitDir), TComputed::InitDir),
        Int(In, "SavePict_Index", 1, Hi, 1, OPT(Internal.SavePict_Index)),
        Int(In, "SavePict_Digits", 1, 10, 3, OPT(Internal.SavePict_Digits)),
        Text(In, "SavePict_Template", K::Str, "Picture%s.%s", OPT(Internal.SavePict_Template)),
        Text(In, "InsSymbol_Font", K::Str, "Symbol", OPT(Internal.InsSymbol_Font)),
        Int(In, "InsSymbol_Symbol", 32, 65535, 32, OPT(Internal.InsSymbol_Symbol)),
        Int(In, "LastFntScaleFactor", 1, 1000, 200, OPT(Internal.LastFntScaleFactor)),
        Int(In, "PasteSpec_Fmt", Lo, Hi, 0, OPT(Internal.PasteSpec_Fmt), TComputed::RtfFormat),
        Text(In, "LastUsedDocTemplate", K::Str, "", OPT(Internal.LastUsedDocTemplate)),
        Text(In, "ImportStyles_LastUsedFile", K::Str, "", OPT(Internal.ImportStyles_LastUsedFile)),
        Int(In, "HiliteCol", Lo, Hi, 65535, OPT(Internal.HiliteCol)),
        Int(In, "FontCol", Lo, Hi, 255, OPT(Internal.FontCol)),
        Int(In, "LastChkForUpd", 0, Hi, 0, OPT(Internal.LastChkForUpd), TComputed::Today),
        Text(In, "INDEX_Instr", K::Wide, "INDEX", OPT(Internal.INDEX_Instr)),
        Int(In, "OpenDlgPreview", 0, 3, 1, OPT(Internal.OpenDlgPreview)),
        Int(In, "TemplateDlgPreview", 0, 3, 2, OPT(Internal.TemplateDlgPreview)),
        Int(In, "OpenDlgSize", 0, 6226015, 4915275, OPT(Internal.OpenDlgSize)),
        Text(In, "LastFavSubfolder", K::Str, "", OPT(Internal.LastFavSubfolder)),
        Special(In, "SaveSelAs_DefDocFmt", 0, 6, 0, "RTF", OPT(Internal.SaveSelAs_DefDocFmt)),
        Int(In, "DefBulList", 0, Hi, 0, OPT(Internal.DefBulList)),
        Int(In, "DefNumList", 0, Hi, 0, OPT(Internal.DefNumList)),
        Int(In, "DefOutlList", 0, Hi, 0, OPT(Internal.DefOutlList)),
        Special(In, "LastBulPic", 0, 0, 0, "", OPT(Internal.LastBulPic)),
        Special(In, "NoteKind", 0, 1, 0, nullptr, OPT(Internal.NoteKind)),
        Text(In, "Ftn_CustomMarkFont", K::Str, "Wingdings", OPT(Internal.Ftn_CustomMarkFont)),
        Int(In, "Ftn_CustMarkSymb", 32, 65535, 61569, OPT(Internal.Ftn_CustMarkSymb)),
        Int(In, "Ftn_CustomMarkLang", Lo, Hi, 0, OPT(Internal.Ftn_CustomMarkLang)),
        Special(In, "OptMsgs", 0, 0, 0, "", OPT(Internal.OptMsgs)),
        Int(In, "SideBySide_Zoom", 10, 500, 100, OPT(Internal.SideBySide_Zoom)),
        Int(In, "SideBySide_ZoomKind", 0, 4, 2, OPT(Internal.SideBySide_ZoomKind)),
        Int(In, "NavObjType", 0, 12, 4, OPT(Internal.NavObjType)),
        Int(In, "InsTableCols", 1, 63, 5, OPT(Internal.InsTableCols)),
        Int(In, "InsTableRows", 1, 16384, 5, OPT(Internal.InsTableRows)),
        Int(In, "SplitCellsCols", 1, 63, 2, OPT(Internal.SplitCellsCols)),
        Int(In, "SplitCellsRows", 1, 63, 1, OPT(Internal.SplitCellsRows)),
        Int(In, "TableToText_CellSep", 0, 255, 2, OPT(Internal.TableToText_CellSep)),
        Int(In, "WritingTarget", 10, 1000000, 500, OPT(Internal.WritingTarget)),
        Int(In, "WritingTargetType", 0, 2, 2, OPT(Internal.WritingTargetType)),
        Text(In, "HRProps", K::Str,
             "{\\sp{\\sn fillColor}{\\sv 8421504}}{\\sp{\\sn alignHR}{\\sv 1}}",
             OPT(Internal.HRProps)),
        Int(In, "OpenDlg_ViewMode", 28713, 28718, 28715, OPT(Internal.OpenDlg_ViewMode)),

        Bool(Toc, "PageNum", true, OPT(Internal.TOC.PageNum)),
        Bool(Toc, "RightAlign", true, OPT(Internal.TOC.RightAlign)),
        Int(Toc, "TabLeader", -1, 3, 1, OPT(Internal.TOC.TabLeader)),
        Int(Toc, "Levels", 1, 9, 3, OPT(Internal.TOC.Levels)),
        Bool(Toc, "ShowTitle", true, OPT(Internal.TOC.ShowTitle)),
        Text(Toc, "TitleW", K::Wide, "Table Of Contents", OPT(Internal.TOC.TitleW)),
        Text(Toc, "Template", K::Str, "", OPT(Internal.TOC.Template)),

        Text(Env, "LastAddrBook", K::Path, "", OPT(Internal.Envelopes.LastAddrBook)),
        Text(Env, "LastAddr", K::Str, "", OPT(Internal.Envelopes.LastAddr)),
        Text(Env, "CSVNames", K::List, "", OPT(Internal.Envelopes.CSVNames)),
        Text(Env, "CSVTemplate", K::Str, "", OPT(Internal.Envelopes.CSVTemplate)),
        Bool(Env, "OmitRetAddr", false, OPT(Internal.Envelopes.OmitRetAddr)),
        Text(Env, "RetAddr", K::Str, "", OPT(Internal.Envelopes.RetAddr)),
        Int(Env, "Width", 1440, 31680, 9360, OPT(Internal.Envelopes.Width)),
        Int(Env, "Height", 1440, 31680, 5220, OPT(Internal.Envelopes.Height)),
        Int(Env, "DA_Left", 0, 8000, 4000, OPT(Internal.Envelopes.DA_Left)),
        Int(Env, "DA_Top", 4000, 8000, 5000, OPT(Internal.Envelopes.DA_Top)),
        Int(Env, "RA_Left", 0, 8000, 1000, OPT(Internal.Envelopes.RA_Left)),
        Int(Env, "RA_Top", 0, 2000, 1000, OPT(Internal.Envelopes.RA_Top)),
        Int(Env, "FeedMethod", 0, 5, 5, OPT(Internal.Envelopes.FeedMethod)),
        Bool(Env, "FeedFace", false, OPT(Internal.Envelopes.FeedFace)),
        Text(Env, "AddrFont", K::LongStr, "", OPT(Internal.Envelopes.AddrFont)),

        Special("Internal\\MainWnd", "State", 0, 2, 2, nullptr, OPT(MainWnd.State)),

        Int(Fr, "x", Lo, Hi, Lo, OPT(FindReplace.X)),
        Int(Fr, "y", Lo, Hi, Lo, OPT(FindReplace.Y)),
        Int(Fr, "Size", 0, 1, 0, OPT(FindReplace.Size)),
        Special(Fr, "StringsToFindW", 0, 30, 0),
        Special(Fr, "StringsToReplaceW", 0, 30, 0),
        Int(Fr, "FindTextFlags", 0, 255, 0, OPT(FindReplace.FindTextFlags)),

        Bool("NewDocParams", "Maximize", true, OPT(NewDocMaximize)),
        Int("NewDocParams", "ViewMode", 0, 2, 0, OPT(NewDocViewMode)),

        Int("Preview", "ZoomFactor", 10, 500, 100, HLD(PreviewZoom)),
        Int("Preview", "ZoomKind", 0, 4, 4, HLD(PreviewZoomKind)),
        Bool("Preview", "Ruler", false, HLD(PreviewViewFlags.Ruler)),
        Bool("Preview", "VerRuler", false, HLD(PreviewViewFlags.VerRuler)),
        Int("Preview", "ScrollBars", 0, 3, 2, HLD(PreviewViewFlags.ScrollBars)),
        Bool("Preview", "StatusBar", true, HLD(PreviewViewFlags.StatusBar)),
        Int("Preview", "MouseMode", 0, 6, 3, HLD(PreviewViewFlags.MouseMode)),

        Text("", "FontHistory", K::LongList, "Arial||Times New Roman||Verdana", OPT(FontHistory)),
        Text("", "FavSymbols", K::LongList, "", OPT(FavSymbols)),

        Flags("General", 0x25, OPT(General.GeneralFlags), GeneralBits),
        Special("General", "NewDoc_Index", 1, 99, 1, nullptr, OPT(General.NewDoc_Index)),
        Int("General", "DocsToKeep", 0, 30, 10, OPT(General.DocsToKeep)),
        Int("General", "Measurements", 0, 4, 0, OPT(General.Measurements), TComputed::Metric),
        Text("General", "UsrName", K::Str, "", OPT(General.UsrName), TComputed::UserName),
        Special("General", "FontSizes", 0, 0, 0, ""),

        Special("DefDocTemplates", "DefDocFmt", 0, 6, 0, "RTF",
                OPT(General.DefDocTemplates.DefDocFmt)),
        Text("DefDocTemplates", "Template_RTF", K::Str, "Normal.rtf",
             OPT(General.DefDocTemplates.Templates[0])),
        Text("DefDocTemplates", "Template_DOC", K::Str, "Normal.rtf",
             OPT(General.DefDocTemplates.Templates[1])),
        Text("DefDocTemplates", "Template_DOCX", K::Str, "Normal.rtf",
             OPT(General.DefDocTemplates.Templates[2])),
        Text("DefDocTemplates", "Template_COD", K::Str, "Normal.rtf",
             OPT(General.DefDocTemplates.Templates[3])),
        Text("DefDocTemplates", "Template_TXT", K::Str, "Plain.rtf",
             OPT(General.DefDocTemplates.Templates[4])),

        Flags(Vw, 0x0326, OPT(View.ViewFlags), ViewBits),
        Int(Vw, "SpecSymbTypesEx", 0, 255, 255, OPT(View.SpecSymbTypesEx)),
        Int(Vw, "FldShading", 0, 2, 2, OPT(View.FldShading)),
        Special(Vw, "Toolbars", 0, 2, 1, nullptr, OPT(View.Toolbars)),
        Int(Vw, "ToolbarStyle", 0, 1, 0, OPT(View.ToolbarStyle)),
        Int(Vw, "ToolbarAlign", 0, 2, 0, OPT(View.ToolbarAlign)),
        Bool(Vw, "DocBar", true, OPT(View.DocBar)),
        Special(Vw, "DocBarAlign", 0, 4, 2, nullptr, OPT(View.DocBarAlign)),
        Int(Vw, "DocBarWidth", 0, 0, 0, OPT(View.DocBarWidth), TComputed::DocBarWidth),
        Int(Vw, "DocBarRows", 1, 5, 1, OPT(View.DocBarRows)),
        Int(Vw, "SBarPanels3", Lo, Hi, 0, OPT(View.SBarPanels3), TComputed::StatusPanels),
        Bool(Vw, "ControlBoard", true, OPT(View.ControlBoard)),
        Int(Vw, "ControlBoardAlign", 0, 5, 3, OPT(View.ControlBoardAlign)),
        Int(Vw, "ControlBoardWidthEx", 0, Hi, 0, OPT(View.ControlBoardWidthEx)),
        Int(Vw, "ControlBoardTab", 0, 9, 0, OPT(View.ControlBoardTab)),
        Int(Vw, "DisabledControlBoardTabs", 0, Hi, 0, OPT(View.DisabledControlBoardTabs)),
        Int(Vw, "DocMap_Lvls", 0, 8, 8, OPT(View.DocMap_Lvls)),
        Int(Vw, "DocMap_FntSize", 0, 4, 2, OPT(View.DocMap_FntSize)),
        Int(Vw, "LstMan_ShowLists", 0, 3, 3, OPT(View.LstMan_ShowLists)),
        Int(Vw, "FS_GUI", 0, Hi, 128, OPT(View.FS_GUI)),
        Int(Vw, "DefZoom", -4, 500, 0, OPT(View.DefZoom)),
        Int(Vw, "Spotlight", 0, Hi, 201, OPT(View.Spotlight)),
        Int(Vw, "SpotlightH", 0, Hi, 0, OPT(View.SpotlightH), TComputed::SpotlightH),
        Bool(Vw, "Ruler", false, HLD(NormalViewFlags.Ruler)),
        Bool(Vw, "VerRuler", false, HLD(NormalViewFlags.VerRuler)),
        Int(Vw, "ScrollBars", 0, 3, 3, HLD(NormalViewFlags.ScrollBars)),
        Bool(Vw, "StatusBar", true, HLD(NormalViewFlags.StatusBar)),
        Special(Vw, "MouseMode", 0, 6, 0), // written as 0 from the ordinary view, never read

        Flags("Edit", 0xD5BF, OPT(Edit.EditFlags), EditBits),
        Int("Edit", "HLinkULine", Lo, Hi, 1, OPT(Edit.HLinkULine)),
        Int("Edit", "HLinkColor", Lo, Hi, 16711680, OPT(Edit.HLinkColor)),
        Int("Edit", "VozezAdid_SuggAddedLength", 1, 20, 2, OPT(Edit.VozezAdid_SuggAddedLength)),

        Flags(Ls, 0x1AB3, OPT(LoadSave.LoadSaveFlags), LoadSaveBits),
        Special(Ls, "BackupFolder", 0, 0, 0, ""),
        Int(Ls, "Backup_MaxFiles", 0, 9, 5, OPT(LoadSave.Backup_MaxFiles)),
        Int(Ls, "Backup_MinDiff", 0, 16, 2, OPT(LoadSave.Backup_MinDiff)),
        Int(Ls, "Backup_MaxAmount", 1, Hi, 100, OPT(LoadSave.Backup_MaxAmount)),
        Special(Ls, "DocsToReload", 0, 0, 0, "", OPT(LoadSave.DocsToReload)),
        Special(Ls, "ReloadDoc_ToActivate", 0, 0, 0, "", OPT(LoadSave.ReloadDoc_ToActivate)),
        Int(Ls, "AutoSave", 0, 120, 3, OPT(LoadSave.AutoSave)),
        Special(Ls, "DocFolder", 0, 0, 0, "", OPT(LoadSave.DocFolder)),
        Int(Ls, "ReuseEncPass", 0, 3, 0, OPT(LoadSave.ReuseEncPass)),
        Int(Ls, "EbookMargUnit", 0, 5, 2, OPT(LoadSave.EbookMargUnit)),
        Text(Ls, "EbookMargL", K::Str, "0.5", OPT(LoadSave.EbookMargL)),
        Text(Ls, "EbookMargR", K::Str, "0.5", OPT(LoadSave.EbookMargR)),
        Text(Ls, "EbookMargT", K::Str, "0.5", OPT(LoadSave.EbookMargT)),
        Text(Ls, "EbookMargB", K::Str, "0.5", OPT(LoadSave.EbookMargB)),
        Int(Ls, "EbookFntSave", 0, 2, 1, OPT(LoadSave.EbookFntSave)),
        Text(Ls, "EbookFntEmbedEx", K::Str, "", OPT(LoadSave.EbookFntEmbedEx)),
        Bool(Ls, "EbookForceManualLists", false, OPT(LoadSave.EbookForceManualLists)),
        Bool(Ls, "Ebook300KB", true, OPT(LoadSave.Ebook300KB)),
        Text(Ls, "kindlegen_cmdline", K::Str, "\"%1\"", OPT(LoadSave.kindlegen_cmdline)),
        Text(Ls, "Ebook_LastSavedDoc", K::Str, "", OPT(LoadSave.Ebook_LastSavedDoc)),
        Text(Ls, "BatConv_DestFmt", K::Str, "", OPT(LoadSave.BatConv_DestFmt)),

        Flags("Print", 5, OPT(Print.PrintFlags), PrintBits),
        Text("Print", "PrnDuplexInfoEx", K::Str, "", OPT(Print.PrnDuplexInfoEx)),
        Special("Print", "BookletSize", 4, Hi, Hi, nullptr, OPT(Print.BookletSize)),

        Int("PageNum", "PageNumPos", 0, 1, 1, OPT(Print.PageNumPos)),
        Int("PageNum", "PageNumAlign", 0, 4, 2, OPT(Print.PageNumAlign)),
        Bool("PageNum", "1stPage", true, OPT(Print.FirstPage)),

        Text("", "SymbolHotKeys", K::LongStr, "", OPT(SymbolHotKeys)),
        Text("", "FormatPalette", K::LongStr, "", OPT(FormatPalette)),
        Text("", "ComplexCmdHotKeys0", K::LongStr, "", OPT(ComplexCmdHotKeys[0])),
        Text("", "ComplexCmdHotKeys1", K::LongStr, "", OPT(ComplexCmdHotKeys[1])),
        Text("", "ComplexCmdHotKeys2", K::LongStr, "", OPT(ComplexCmdHotKeys[2])),
        Text("", "ComplexCmdHotKeys3", K::LongStr, "", OPT(ComplexCmdHotKeys[3])),
        Text("", "HotKeyOverridesEx", K::Blob, "", OPT(HotKeyOverridesEx)),

        Text("ColorScheme", "Colors2", K::Str, "", OPT(Colors2)),
        Bool("ColorScheme", "SmrtClrs", true, OPT(SmrtClrs)),
        Special("ColorScheme", "ColPal", 0, 0, 0, ""),
        Int("ColorScheme", "MoreCols", 0, 16777215, 0, OPT(MoreCols)),
        Special("ColorScheme", "ColDlg_CustCols", 0, 0, 0, ""),
        Special("ColorScheme\\UsrSchemes2", "Count", 0, Hi, 0),

        Special("Spellcheck", "Flags2", 0, 65535, 0x01F0, nullptr, OPT(SpellcheckFlags2)),

        Flags("Autocorrect", 0x1BFF, OPT(AutocorrectFlags), AutocorrectBits),
        Text("Autocorrect", "FileExts", K::List, FileExtsDefault, OPT(FileExts)),

        Text("SaveAsWeb", "KWrds", K::Str, "", OPT(SaveAsWeb.KWrds)),
        Text("SaveAsWeb", "Author", K::Str, "", OPT(SaveAsWeb.Author), TComputed::UserName),
        Bool("SaveAsWeb", "SepFldr", true, OPT(SaveAsWeb.SepFldr)),
        Int("SaveAsWeb", "BkClr", Lo, Hi, Lo, OPT(SaveAsWeb.BkClr)),
        Text("SaveAsWeb", "BkImg", K::Path, "", OPT(SaveAsWeb.BkImg)),

        Flags("ClipLib", 3, OPT(ClipLib.ClipLibFlags), ClipLibBits),
        Text("ClipLib", "RecentClip", K::Path, "", OPT(ClipLib.RecentClip)),
        Text("ClipLib", "AddTextClip_RecentFolder", K::Str, "",
             OPT(ClipLib.AddTextClip_RecentFolder)),
        Text("ClipLib", "AddGraphicClip_RecentFolder", K::Str, "Images",
             OPT(ClipLib.AddGraphicClip_RecentFolder)),

        Int("DateTime", "LastUsedDateTimeCaseFormat", 0, 4, 0,
            OPT(DateTime.LastUsedDateTimeCaseFormat)),
        Bool("DateTime", "UpdDtTm", false, OPT(DateTime.UpdDtTm)),
        Special("DateTime", "Count", 0, 65535, 0),

        Text("", "ListGallery", K::LongStr, "", OPT(ListGallery)),

        Flags("OverusedWords", 0x5B, OPT(OverusedWordsFlags), OverusedBits),
        Special("OverusedWords", "x", 0, Hi, Lo, nullptr, OPT(OverusedX)),
        Special("OverusedWords", "y", 0, Hi, Lo, nullptr, OPT(OverusedY)),
        Int("OverusedWords", "MinDistance", 1, 500, 15, OPT(MinDistance)),
        Int("OverusedWords", "SentSize", 2, 500, 25, OPT(SentSize)),
        Text("OverusedWords", "LangCustomData", K::Blob, "", OPT(LangCustomData)),

        Special("", "WritingData", 0, 0, 0, ""),
        Special("", "EbookMeta", 0, 0, 0, ""),
    };
    return table;
}

} // namespace

// The span follows the order in which the rows are written above. It shows the static defaults and
// ranges, so a caller still has to go through IntRule or TextDefault for the computed ones.
std::span<const TSettingDef> SettingsCatalogue() {
    return Table();
}

// A linear search with exact, case-sensitive comparison of both names. The result is null when no
// row matches, for instance for a section alone or for a key in different case, so the caller has
// to check it before use.
const TSettingDef* FindSetting(std::string_view section, std::string_view key) {
    for (const TSettingDef& d : Table())
        if (section == d.Section && key == d.Key) return &d;
    return nullptr;
}

// Starts from the numbers in the row and replaces those that depend on the machine. Most computed
// cases change the default alone and keep the range. The default is not forced into the range in
// general: "x" and "y" of "OverusedWords" have a minimum of 0 but the default Lo, which a clamp
// would turn into the ordinary position 0.
TIntRule IntRule(const TSettingDef& def, const TSettingsEnvironment& env) {
    TIntRule r{def.Min, def.Max, def.Default};
    switch (def.Computed) {
    case TComputed::Metric:
        // Of the measurement units 0 to 4, unit 0 is the default on a metric system and unit 1 on
        // others.
        r.Default = env.Metric ? 0 : 1;
        break;
    case TComputed::Today:
        r.Default = env.Today;
        break;
    case TComputed::RtfFormat:
        r.Default = env.RtfClipboardFormat;
        break;
    case TComputed::StatusPanels:
        r.Default = env.StatusPanels;
        break;
    case TComputed::SpotlightH:
        // Scales 72 by the interface font height relative to 13. A height of 26 gives 144, while a
        // height of 10 gives 55 and is raised to 72. The multiplication comes first because the
        // integer division 10 / 13 would lose everything.
        r.Default = std::max(72, 72 * env.InterfaceFontHeight / 13); // never below the design
        break;
    case TComputed::DocBarWidth:
        // The smallest width is 60 at 96 pixels per inch and grows with the resolution: 120 at 192
        // pixels per inch.
        r.Min = 60 * env.PixelsPerInch / 96;
        // A third of the screen, but never less than the minimum. On a narrow screen at high
        // resolution the third can fall below it, and std::clamp in the next step requires that
        // its lower bound does not exceed the upper one.
        r.Max = std::max(r.Min, env.ScreenWidth / 3);
        // A screen 1920 wide at 96 pixels per inch gives the range 60 to 640 and the default 170.
        // A screen 640 wide gives the range 60 to 213 and the default 160, a quarter of the width.
        // At 384 pixels per inch the minimum is 240, so on the wide screen the 170 is raised to
        // 240.
        r.Default = std::clamp(std::min(170, env.ScreenWidth / 4), r.Min, r.Max);
        break;
    // Covers rows with no computed part, and also the computed texts, which TextDefault handles.
    default:
        break;
    }
    return r;
}

// The text counterpart of IntRule. For the two computed cases the text in the row is ignored, so
// the empty strings given there are not what a caller receives.
std::string TextDefault(const TSettingDef& def, const TSettingsEnvironment& env) {
    switch (def.Computed) {
    case TComputed::UserName:
        return env.UserName;
    case TComputed::InitDir:
        // The same folder as DefaultDocFolder in Settings.cpp builds; the two have to be changed
        // together if they are to stay equal.
        return GetDataFolder(4) + "Documents/";
    default:
        // Rows made by Int, Bool and Flags have a null text, and constructing a std::string from a
        // null pointer is undefined, so null becomes the empty string.
        return def.Text ? def.Text : "";
    }
}

// Reads any numeric field as an int32, choosing the type of access by the field's size and the
// row's kind. The row must have a field, and that field must be a number or a bool. A size other
// than 1 or 2 is treated as four bytes, so a text row would yield the first bytes of its string
// object.
int32_t GetIntField(const TSettingDef& def, TOptions& o, TOptionsHolder& h) {
    void* p = def.Field.Get(o, h);
    switch (def.Field.Size) {
    case 1:
        // A bool is read through its own type and turned into exactly 0 or 1.
        if (def.Kind == TSettingKind::Bool) return *static_cast<bool*>(p) ? 1 : 0;
        // A negative minimum marks a signed byte: "TabLeader" ranges from -1 to 3, and its -1,
        // held as the byte 255, must come back as -1. Flags rows also have a negative minimum but
        // are bit sets, so they are left unsigned; otherwise a set with bit 7 on, such as 0x85,
        // would read as -123.
        return def.Min < 0 && def.Kind != TSettingKind::Flags ? *static_cast<int8_t*>(p)
                                                              : *static_cast<uint8_t*>(p);
    case 2:
        // Two-byte fields are all unsigned in the record, so 0xFFFF reads as 65535 and not as -1.
        // A signed 16-bit member would need a case of its own here.
        return *static_cast<uint16_t*>(p);
    default: {
        int32_t v = 0;
        // Copying the bytes serves signed and unsigned members alike, such as the uint32_t
        // EditFlags. A set with bit 31 on comes back negative with its bits unchanged.
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// The reverse of GetIntField, with the same demands on the row. Nothing is clamped here: 256
// written to a one-byte number becomes 0, so limits have to be applied before the call. Storing -1
// in "TabLeader" leaves the byte 255, which GetIntField turns back into -1.
void SetIntField(const TSettingDef& def, TOptions& o, TOptionsHolder& h, int32_t value) {
    void* p = def.Field.Get(o, h);
    switch (def.Field.Size) {
    case 1:
        // Any value other than 0 becomes true, so 2 is stored as true and reads back as 1. Writing
        // the raw byte instead could leave a bool with an invalid representation.
        if (def.Kind == TSettingKind::Bool)
            *static_cast<bool*>(p) = value != 0;
        else
            *static_cast<uint8_t*>(p) = static_cast<uint8_t>(value); // low 8 bits
        break;
    case 2:
        *static_cast<uint16_t*>(p) = static_cast<uint16_t>(value);
        break;
    default:
        // Writes exactly four bytes, so the member must be four bytes wide. On a larger object,
        // such as a string, this would overwrite part of its internals.
        std::memcpy(p, &value, 4);
    }
}

namespace {
// Swaps the red and blue bytes, turning the usual 0xRRGGBB notation into the Windows order with
// red in the lowest byte. For example, 0x708090 becomes 0x908070. Green stays in place, and
// applying the function twice gives the first value back.
constexpr uint32_t Rgb(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
// The colours are written in 0xRRGGBB notation and stored in the swapped order. The size is
// stated, so a surplus colour fails to compile, but a missing one would silently leave a 0, which
// is black, at the end.
const uint32_t Palette[72] = {
    Rgb(0x000000), Rgb(0x2F4F4F), Rgb(0x708090), Rgb(0x696969), Rgb(0x808080), Rgb(0xA9A9A9),
    Rgb(0xC0C0C0), Rgb(0xD3D3D3), Rgb(0x006400), Rgb(0x008000), Rgb(0x008080), Rgb(0x808000),
    Rgb(0x20B2AA), Rgb(0x66CDAA), Rgb(0x9ACD32), Rgb(0x00FF00), Rgb(0x000080), Rgb(0x0000FF),
    Rgb(0x7B68EE), Rgb(0x00BFFF), Rgb(0xADD8E6), Rgb(0x00FFFF), Rgb(0x7FFFD4), Rgb(0xE0FFFF),
    Rgb(0x7B68EE), Rgb(0x800080), Rgb(0x9932CC), Rgb(0xBA55D3), Rgb(0xFF00FF), Rgb(0xEE82EE),
    Rgb(0xDDA0DD), Rgb(0xE6E6FA), Rgb(0xC71585), Rgb(0xFF1493), Rgb(0xFF69B4), Rgb(0xFFC0CB),
    Rgb(0xFF7F50), Rgb(0xFF6347), Rgb(0xFF8C00), Rgb(0xFFA500), Rgb(0x8B0000), Rgb(0xB22222),
    Rgb(0xDC143C), Rgb(0xFF0000), Rgb(0xE9967A), Rgb(0xFA8072), Rgb(0xF08080), Rgb(0xFFA07A),
    Rgb(0x800000), Rgb(0xBC8F8F), Rgb(0xA52A2A), Rgb(0xD2691E), Rgb(0xF4A460), Rgb(0xF5DEB3),
    Rgb(0xFFE4C4), Rgb(0xFFF8DC), Rgb(0xBDB76B), Rgb(0xFFD700), Rgb(0xFFFF00), Rgb(0xF0E68C),
    Rgb(0xFFDAB9), Rgb(0xFFE4B5), Rgb(0xFAFAD2), Rgb(0xFFFFE0), Rgb(0xFFE4E1), Rgb(0xFFF0F5),
    Rgb(0xFAF0E6), Rgb(0xFFFFF0), Rgb(0xF5F5DC), Rgb(0xF0F8FF), Rgb(0xF0FFFF), Rgb(0xFFFFFF)};
// In half-points, like TGeneralOptions::FontSizes, so the list runs from 8 to 72 points.
const int32_t FontSizes[] = {16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144};
// The position of a keyword is its format code, so the order is fixed by the codes in use.
// WritableFormatOfKeyword compares against upper-case letters, so new keywords must be in
// capitals, and the counts in both functions below must grow with the list.
const char* const Keywords[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
} // namespace

// The span points at the constant array and its length follows the array, so callers need no count
// of their own. The colours have red in the lowest byte.
std::span<const uint32_t> BuiltInPalette() {
    return Palette;
}
// Points at the constant array; a caller that wants to change the list has to copy it first.
std::span<const int32_t> BuiltInFontSizes() {
    return FontSizes;
}
// A code outside 0 to 6 falls back to "RTF", which is also the default text of the two format rows
// in the table. The pointer refers to a literal and need not be freed.
const char* FormatKeyword(int code) {
    return code >= 0 && code <= 6 ? Keywords[code] : "RTF";
}

// Finds a format code by keyword without regard to case: "docx" gives 2 and "txt" gives 6. An
// unknown or empty keyword gives 0, which is RTF, so the result is usable as it is but does not
// tell a real "RTF" from a failed match. It is not a full inverse of FormatKeyword: code 3 gives
// "ODT", and "ODT" gives 0.
int WritableFormatOfKeyword(std::string_view keyword) {
    for (int i = 0; i < 7; ++i) {
        std::string_view k = Keywords[i];
        // Equal length is needed before the letters are compared. It keeps "DOC" from matching the
        // start of "DOCX", and it keeps the index j inside the keyword.
        if (k.size() != keyword.size()) continue;
        bool same = true;
        // The cast matters because std::toupper is undefined for negative values, which a plain
        // char can hold for characters outside ASCII.
        for (size_t j = 0; j < k.size(); ++j)
            if (std::toupper(static_cast<unsigned char>(keyword[j])) != k[j]) same = false;
        // ODT and Write files are read, never written.
        if (same) return i == 3 || i == 5 ? 0 : i;
    }
    return 0;
}

} // namespace vel
